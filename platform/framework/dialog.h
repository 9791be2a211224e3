#pragma once

// The dialog facility: native message dialogs, shown through the event loop from any thread.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/framework/app.h"
#include "platform/framework/window.h"

namespace fw {

enum class MessageKind { Info, Warning };

struct MessageDialog {
  std::string title;
  std::string text;
  MessageKind kind = MessageKind::Info;
  // Absent: one OK button with the platform's caption. Present: accepting and declining captions.
  std::optional<std::pair<std::string, std::string>> buttons;
  std::optional<WindowRef> parent;
};

// A dialog with the text, the product name as title, kind information, one OK button, no owner.
MessageDialog new_message_box(const DialogState& state, std::string text);
void set_dialog_title(MessageDialog& dialog, std::string title);
void set_dialog_buttons(MessageDialog& dialog, std::string accept, std::string decline);
void set_dialog_parent(MessageDialog& dialog, const WindowRef& parent);

// Shows the dialog (modal to its parent) by way of the event loop and returns at once. The
// callback runs once: true only for the accepting or the only OK button, false for the declining
// button, any other way of closing, or when the dialog cannot be shown (the loop has ended).
// With two buttons the declining one is the default and has the focus: Return and Escape both
// decline, so only a deliberate choice of the accepting button accepts.
void show_message_dialog(const DialogState& state, MessageDialog dialog,
                         std::function<void(bool)> on_answer);

// The dialog plugin ("dialog"), whose page script replaces alert and confirm in local pages.
Plugin dialog_plugin();

}  // namespace fw
