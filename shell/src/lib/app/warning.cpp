/*
 * Shows a warning message box and returns without waiting. The box is titled Brindlemoor and has
 * the window "main" as its parent when that window exists, and its completion callback ignores the
 * answer.
 */
#include "shell/src/lib/app/warning.h"

#include <utility>

#include "platform/framework/dialog.h"
#include "platform/framework/window.h"

namespace brindlemoor {

void show_warning(const fw::ApplicationHandle& app, std::string text) {
  fw::MessageDialog dialog = fw::new_message_box(fw::dialog_state(app), std::move(text));
  fw::set_dialog_title(dialog, "Brindlemoor");
  dialog.kind = fw::MessageKind::Warning;
  // When there is no window labelled "main", the dialog is shown without a parent.
  if (const auto main = fw::window_by_label(app, "main")) fw::set_dialog_parent(dialog, *main);
  fw::show_message_dialog(fw::dialog_state(app), std::move(dialog), [](bool) {});
}

}  // namespace brindlemoor
