#include "shell/src/updater/update_dialogs.h"

#include <future>
#include <memory>
#include <utility>

#include "platform/framework/window.h"

namespace brindlemoor {
namespace {

// A channel of one slot. Whoever drops the last copy of the sending side unanswered sends false,
// so the waiting thread always wakes.
class AnswerSlot {
 public:
  AnswerSlot() = default;
  AnswerSlot(const AnswerSlot&) = delete;
  AnswerSlot& operator=(const AnswerSlot&) = delete;
  ~AnswerSlot() { send(false); }

  void send(bool answer) {
    if (sent_) return;
    sent_ = true;
    promise_.set_value(answer);
  }
  std::future<bool> receiver() { return promise_.get_future(); }

 private:
  std::promise<bool> promise_;
  bool sent_ = false;  // only the one callback touches it
};

}  // namespace

void show_message(const fw::ApplicationHandle& app, std::string text, fw::MessageKind kind) {
  fw::MessageDialog dialog = fw::new_message_box(fw::dialog_state(app), std::move(text));
  fw::set_dialog_title(dialog, "Brindlemoor");
  dialog.kind = kind;
  (void)show_dialog_and_wait(app, std::move(dialog));
}

bool show_dialog_and_wait(const fw::ApplicationHandle& app, fw::MessageDialog dialog) {
  // 1. Owned by the main window when there is one.
  if (const auto main = fw::window_by_label(app, "main")) fw::set_dialog_parent(dialog, *main);

  // 2. Shown by way of the event loop; this thread waits for the one answer.
  auto slot = std::make_shared<AnswerSlot>();
  std::future<bool> answer = slot->receiver();
  fw::show_message_dialog(fw::dialog_state(app), std::move(dialog),
                          [slot = std::move(slot)](bool accepted) { slot->send(accepted); });

  // 3. A callback dropped unanswered has sent false.
  return answer.get();
}

}  // namespace brindlemoor
