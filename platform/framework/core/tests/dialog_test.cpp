// Message dialogs shown through the loop, and the dialog plugin.

#include "platform/framework/dialog.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/framework/core/tests/fixture.h"

namespace fw::testing {
namespace {

using headless::CallResult;
using headless::DialogAnswer;

// Registers only the dialog plugin, with one "main" window holding the local web view "rail".
class DialogTest : public AppTest {
 protected:
  void SetUp() override {
    register_plugin(builder, dialog_plugin());
    start();
    main = make_window("main");
    make_local_webview(*main, "rail");
  }

  // Shows the update question from a worker thread, as the update flow does.
  void ask_from_worker() {
    // The worker builds and shows the dialog off the loop thread. `join` waits only until it has
    // been handed over, and the dialog appears once the loop runs.
    std::thread worker([this] {
      MessageDialog dialog =
          new_message_box(dialog_state(handle()), "Version 0.5.0 ist da (du hast 0.4.4).");
      set_dialog_title(dialog, "Neue Version von Brindlemoor");
      set_dialog_buttons(dialog, "Jetzt aktualisieren", "Später");
      // The parent is set only when a window labelled "main" exists.
      if (auto parent = window_by_label(handle(), "main")) set_dialog_parent(dialog, *parent);
      // The callback maps accept to 1 and anything else to 0, and records whether it ran on the
      // loop thread.
      show_message_dialog(dialog_state(handle()), std::move(dialog), [this](bool accepted) {
        answer = accepted ? 1 : 0;
        answered_on_loop = runtime->on_loop_thread();
      });
    });
    worker.join();
  }

  std::optional<WindowRef> main;
  // -1 means not answered yet. Both fields are atomic because the callback can write them from a
  // different thread than the one that checks them.
  std::atomic<int> answer{-1};
  std::atomic<bool> answered_on_loop{false};
};

TEST_F(DialogTest, message_box_starts_with_the_product_name_and_one_ok_button) {
  MessageDialog dialog = new_message_box(dialog_state(handle()), "Text");
  EXPECT_EQ(dialog.title, "Brindlemoor");
  EXPECT_EQ(dialog.text, "Text");
  EXPECT_EQ(dialog.kind, MessageKind::Info);
  // No button pair means the default single OK button.
  EXPECT_FALSE(dialog.buttons);
  EXPECT_FALSE(dialog.parent);
}

TEST_F(DialogTest, dialog_from_a_background_thread_is_shown_by_the_loop_and_answered) {
  struct Row {
    const char* name;
    DialogAnswer given;
    int expected;
  };
  const Row rows[] = {{"accepting button", DialogAnswer::Accept, 1},
                      {"declining button", DialogAnswer::Decline, 0},
                      {"closed otherwise", DialogAnswer::Dismiss, 0}};
  // `dialogs()` keeps every dialog shown so far. The list grows with each row, so row `index`
  // waits for size `index + 1` and reads entry `index`.
  std::size_t index = 0;
  for (const Row& row : rows) {
    answer = -1;
    ask_from_worker();
    EXPECT_TRUE(runtime->run_until([&] { return runtime->dialogs().size() == index + 1; }))
        << row.name;
    auto shown = runtime->dialogs()[index];
    EXPECT_EQ(shown.parent_label, "main") << row.name;
    EXPECT_EQ(shown.title, "Neue Version von Brindlemoor") << row.name;
    EXPECT_EQ(shown.text, "Version 0.5.0 ist da (du hast 0.4.4).") << row.name;
    EXPECT_EQ(shown.buttons,
              std::make_pair(std::string("Jetzt aktualisieren"), std::string("Später")))
        << row.name;
    // Showing the dialog alone must not call back; only the simulated user's answer below does.
    EXPECT_EQ(answer, -1) << row.name << ": answered before the user";
    // Dismissing the dialog by closing it counts as not accepted and gives 0, the same as
    // declining.
    runtime->answer_dialog(index, row.given);
    EXPECT_EQ(answer, row.expected) << row.name;
    EXPECT_TRUE(answered_on_loop) << row.name;
    ++index;
  }
}

TEST_F(DialogTest, open_dialog_answers_false_when_the_loop_ends) {
  ask_from_worker();
  // One pass of the loop is enough to show the posted dialog.
  runtime->run_pending();
  ASSERT_EQ(runtime->dialogs().size(), 1u);
  // Ending the loop while the dialog is open answers it as not accepted.
  exit_app(handle(), 0);
  EXPECT_EQ(answer, 0);
}

TEST_F(DialogTest, dialog_after_the_loop_ended_answers_false) {
  exit_app(handle(), 0);
  // After the loop has ended, a new dialog is never shown and is answered false at once.
  ask_from_worker();
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(runtime->dialogs().empty());
}

TEST_F(DialogTest, page_alert_and_confirm_become_native_dialogs) {
  auto alert = runtime->invoke_async("rail", "plugin:dialog|message", {{"message", "Hallo"}});
  auto confirm = runtime->invoke_async("rail", "plugin:dialog|message",
                                       {{"message", "Sicher?"}, {"buttons", "OkCancel"}});
  auto cancelled = runtime->invoke_async("rail", "plugin:dialog|message",
                                         {{"message", "Wirklich?"}, {"buttons", "OkCancel"}});
  // All three page calls are still pending when the loop shows their dialogs. Each is parented to
  // "main", the window of the calling web view.
  runtime->run_pending();
  auto shown = runtime->dialogs();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].title, "Brindlemoor");
  EXPECT_EQ(shown[0].parent_label, "main");
  EXPECT_FALSE(shown[0].buttons);
  EXPECT_EQ(shown[1].buttons, std::make_pair(std::string("OK"), std::string("Cancel")));
  EXPECT_FALSE(confirm.settled());
  runtime->answer_dialog(0, DialogAnswer::Dismiss);
  runtime->answer_dialog(1, DialogAnswer::Accept);
  runtime->answer_dialog(2, DialogAnswer::Decline);
  runtime->run_pending();
  // Dismissing a one-button alert still gives "Ok". On an OK/Cancel dialog, accepting gives "Ok"
  // and declining gives "Cancel".
  EXPECT_EQ(alert.result().value, "Ok");
  EXPECT_EQ(confirm.result().value, "Ok");
  EXPECT_EQ(cancelled.result().value, "Cancel");
}

TEST_F(DialogTest, page_dialog_with_unknown_buttons_is_rejected) {
  // An unknown button set is rejected before any dialog is shown.
  CallResult result = runtime->invoke("rail", "plugin:dialog|message",
                                      {{"message", "x"}, {"buttons", "YesNoMaybe"}});
  EXPECT_EQ(result.kind, CallResult::Kind::Rejected);
  EXPECT_TRUE(runtime->dialogs().empty());
}

}  // namespace
}  // namespace fw::testing
