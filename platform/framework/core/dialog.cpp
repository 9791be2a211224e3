// Message dialogs through the event loop, and the dialog plugin.

#include "platform/framework/dialog.h"

#include <mutex>
#include <utility>

#include "platform/framework/command.h"
#include "platform/framework/core/app_core.h"
#include "platform/framework/core/command_args.h"
#include "platform/framework/core/facilities.h"
#include "platform/framework/core/page_api.h"
#include "platform/framework/webview.h"

namespace fw {
namespace {

// Calls its callback once: with the answer, or with false when it is dropped unanswered (the
// dialog could not be shown, or the loop ended while it was open).
class OnceAnswer {
 public:
  // The callback runs at most once: whichever comes first of an explicit answer or destruction
  // takes it, and later calls find it empty.
  explicit OnceAnswer(std::function<void(bool)> callback) : callback_(std::move(callback)) {}
  OnceAnswer(const OnceAnswer&) = delete;
  OnceAnswer& operator=(const OnceAnswer&) = delete;
  // Dropping the last owner unanswered reports false, so a dialog that never showed, or a loop
  // that ended, still gets its one answer.
  ~OnceAnswer() { answer(false); }

  void answer(bool accepted) {
    std::function<void(bool)> callback;
    {
      std::lock_guard hold(mutex_);
      // Taking the callback out under the lock means two answers arriving at once cannot both run
      // it; it is then called after the lock is released.
      callback = std::exchange(callback_, nullptr);
    }
    if (callback) callback(accepted);
  }

 private:
  std::mutex mutex_;
  std::function<void(bool)> callback_;
};

constexpr std::string_view kOkCancel = "OkCancel";

// Returns false only for a command other than plugin:dialog|message, so other handlers may try it;
// when an argument cannot be read it returns true at once, before any dialog is built.
bool handle_dialog_command(CommandRequest& request) {
  if (request.command() != "plugin:dialog|message") return false;
  auto message = read_command_argument<std::string>(request, "message");
  if (!message) return true;
  // Null counts as text so that a title or kind sent as null acts like one left out.
  auto is_text = [](const nlohmann::json& v) { return v.is_string() || v.is_null(); };
  auto title =
      detail::read_argument(request, "title", "a string", is_text, detail::Presence::Optional);
  if (!title) return true;
  auto kind =
      detail::read_argument(request, "kind", "a string", is_text, detail::Presence::Optional);
  if (!kind) return true;
  auto buttons = detail::read_argument(
      request, "buttons", "\"Ok\" or \"OkCancel\"",
      [](const nlohmann::json& v) { return v.is_null() || v == "Ok" || v == kOkCancel; },
      detail::Presence::Optional);
  if (!buttons) return true;

  const DialogState& state = dialog_state(request.app());
  MessageDialog dialog = new_message_box(state, *message);
  if (title->is_string()) set_dialog_title(dialog, title->get<std::string>());
  // Only "warning" and "error" change the kind; any other string, or null, keeps the default kind.
  if (*kind == "warning" || *kind == "error") dialog.kind = MessageKind::Warning;
  bool ok_cancel = *buttons == kOkCancel;
  if (ok_cancel) set_dialog_buttons(dialog, "OK", "Cancel");
  // A sender whose web view is already gone leaves the dialog without a parent window.
  if (auto sender = webview_by_label(request.app(), request.webview_label())) {
    set_dialog_parent(dialog, window_of_webview(*sender));
  }
  // The request is moved into a shared pointer so the copyable callback can carry it until the
  // answer arrives.
  auto pending = std::make_shared<CommandRequest>(std::move(request));
  show_message_dialog(state, std::move(dialog), [pending, ok_cancel](bool accepted) {
    // With one button every outcome answers "Ok", even false from a dropped dialog; with OkCancel,
    // false (declined, or never shown) answers "Cancel".
    std::string_view answer = accepted || !ok_cancel ? "Ok" : "Cancel";
    pending->answer(CommandReply::resolve(nlohmann::json(answer).dump()));
  });
  return true;
}

}  // namespace

MessageDialog new_message_box(const DialogState& state, std::string text) {
  MessageDialog dialog;
  dialog.title = state.default_title();
  dialog.text = std::move(text);
  return dialog;
}

void set_dialog_title(MessageDialog& dialog, std::string title) { dialog.title = std::move(title); }

void set_dialog_buttons(MessageDialog& dialog, std::string accept, std::string decline) {
  dialog.buttons = std::make_pair(std::move(accept), std::move(decline));
}

void set_dialog_parent(MessageDialog& dialog, const WindowRef& parent) { dialog.parent = parent; }

void show_message_dialog(const DialogState& state, MessageDialog dialog,
                         std::function<void(bool)> on_answer) {
  // Shared by this function, the loop task and the runtime's callback, so whichever copy dies last
  // unanswered reports false.
  auto once = std::make_shared<OnceAnswer>(std::move(on_answer));
  auto core = state.app();
  // With the application gone, `once` is destroyed on return and `on_answer` gets false.
  if (!core) return;  // `once` answers false as it goes
  (void)core->run_or_post([core, dialog = std::move(dialog), once]() -> Result<void> {
    std::optional<WindowId> parent;
    // The parent is used only if its window is still alive when the task runs on the loop;
    // otherwise the dialog has no parent.
    if (dialog.parent && core->window_alive(dialog.parent->record())) {
      parent = dialog.parent->record().id;
    }
    core->runtime().show_message_dialog(dialog, parent,
                                        [once](bool accepted) { once->answer(accepted); });
    return {};
  });
}

Plugin dialog_plugin() {
  Plugin plugin;
  plugin.name = "dialog";
  plugin.page_script = std::string(detail::dialog_plugin_script());
  plugin.init = [](const ApplicationHandle& app,
                   const nlohmann::json&) -> Result<std::shared_ptr<void>> {
    const Context& context = app_context(app);
    // Message boxes are titled with the package's name, the product's when it has none.
    std::string title =
        context.package_info.name.empty() ? context.config.product_name : context.package_info.name;
    // shared_core's pointer is kept as a weak link, so this state does not keep the application
    // alive.
    return std::shared_ptr<void>(std::make_shared<DialogState>(detail::shared_core(app), title));
  };
  plugin.command_handler = handle_dialog_command;
  return plugin;
}

}  // namespace fw
