// The update question in a real window (Xvfb): it comes up unasked while the user may be typing
// elsewhere, so Return and Escape must not install; only a deliberate choice of "Jetzt
// aktualisieren" does. The periodic check runs against the tests' HTTP client and process control;
// the keys are real key presses. The tests run on a thread of their own beside the event loop, as
// the program's update threads do.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/framework/app.h"
#include "platform/framework/dialog.h"
#include "platform/framework/runtime/gtk/gtk_runtime.h"
#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "platform/framework/runtime/gtk/tests/scratch_folder.h"
#include "platform/framework/runtime/gtk/tests/tests_beside_loop.h"
#include "platform/framework/runtime/gtk/tests/window_probe.h"
#include "platform/framework/window.h"
#include "platform/updater/plugin.h"
#include "platform/updater/tests/fake_services.h"
#include "platform/updater/tests/signing_key.h"
#include "shell/config/app_config.h"
#include "shell/src/updater/update_check.h"

namespace brindlemoor {
namespace {

using namespace std::chrono_literals;
using fw::gtk::testing::Key;
using updater::testing::FakeAnswer;

constexpr const char* kEndpoint = "https://updates.test/latest.json";
constexpr const char* kPackageUrl = "https://updates.test/brindlemoor-0.4.5";
const std::string kPackage = "#!/bin/sh\necho installing\n";

// Shared by the loop thread (the updater's services) and the test thread.
struct World {
  std::optional<fw::ApplicationHandle> app;
  updater::testing::FakeHttp http;
  std::shared_ptr<updater::testing::FakeProcess> process =
      std::make_shared<updater::testing::FakeProcess>();
};
World& world() {
  static World instance;
  return instance;
}

// One periodic check on a thread of its own; whether it ended the process (the installer started).
class PeriodicCheck {
 public:
  PeriodicCheck()
      : thread_([this] {
          try {
            check_for_updates(*world().app, false);
          } catch (const updater::testing::ProcessEnded&) {
            installed_ = true;
          }
          done_ = true;
        }) {}
  ~PeriodicCheck() { thread_.join(); }
  bool ended_within(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done_ && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    return done_;
  }
  bool installed() const { return installed_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<bool> installed_{false};
  std::thread thread_;
};

TEST(UpdateQuestionGtk, return_and_escape_on_the_periodic_question_do_not_install) {
  struct Row {
    const char* name;
    std::vector<Key> keys;
    bool installs;
  };
  const Row rows[] = {
      {"return", {Key::Enter}, false},
      {"escape", {Key::Escape}, false},
      // The keys do reach the question: moving to "Jetzt aktualisieren" and pressing it installs.
      {"tab to the accepting button, then return", {Key::Tab, Key::Enter}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t started_before = world().process->started().size();
    const std::size_t asked_before = world().http.requests().size();
    PeriodicCheck check;
    // The question comes up; a window manager gives a new dialog the keyboard.
    ASSERT_TRUE(fw::gtk::testing::focus_message_dialog(*world().app));
    const auto shown = fw::gtk::testing::open_message_dialog(*world().app);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, "Neue Version von Brindlemoor");
    EXPECT_EQ(shown->text,
              "Version 0.4.5 ist da (du hast 0.4.4). Jetzt aktualisieren? Die App startet danach "
              "neu.");
    EXPECT_EQ(shown->focused_button, "Sp\u00e4ter");
    for (Key key : row.keys) fw::gtk::testing::press_key(key);
    ASSERT_TRUE(check.ended_within(20s));
    EXPECT_EQ(check.installed(), row.installs);
    EXPECT_EQ(world().process->started().size(), started_before + (row.installs ? 1 : 0));
    const auto requests = world().http.requested_urls();
    const std::vector<std::string> asked(requests.begin() + static_cast<long>(asked_before),
                                         requests.end());
    const std::vector<std::string> expected = row.installs
                                                  ? std::vector<std::string>{kEndpoint, kPackageUrl}
                                                  : std::vector<std::string>{kEndpoint};
    EXPECT_EQ(asked, expected) << "only an accepted update is downloaded";
    EXPECT_FALSE(fw::gtk::testing::open_message_dialog(*world().app));
  }
}

fw::Result<void> setup(fw::ApplicationHandle& app) {
  auto window = fw::build_window(fw::describe_window(app, "main"));
  if (!window) return base::unexpected(window.error());
  world().app = app;
  return {};
}

}  // namespace
}  // namespace brindlemoor

int main(int argc, char** argv) {
  using namespace brindlemoor;
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  const std::filesystem::path folder = fw::gtk::testing::enter_scratch_folder();
  // The running program as the updater sees it: a file this user may replace, which no package of
  // the package manager lists.
  const std::filesystem::path program = folder / "bin" / "brindlemoor";
  std::filesystem::create_directories(program.parent_path());
  std::ofstream(program) << "the program";
  std::filesystem::create_symlink(program, folder / "exe");
  std::filesystem::create_directories(folder / "dpkg-info");
  ::setenv(kUpdateEndpointVariable, kEndpoint, 1);

  const updater::testing::SigningKey key;
  World& shared = world();
  shared.http.answer(
      kEndpoint,
      FakeAnswer{200,
                 nlohmann::json{{"version", "0.4.5"},
                                {"platforms",
                                 {{"linux-x86_64",
                                   {{"url", kPackageUrl}, {"signature", key.sign(kPackage)}}}}}}
                     .dump()});
  shared.http.answer(kPackageUrl, FakeAnswer{200, kPackage});

  auto runtime = fw::new_gtk_runtime({});
  fw::AppBuilder builder = fw::new_app_builder(runtime);
  fw::register_plugin(builder, fw::dialog_plugin());
  updater::UpdaterServices services{shared.http.factory(), shared.process};
  services.places = {folder / "exe", folder / "dpkg-info"};
  fw::register_plugin(builder, updater::updater_plugin(std::move(services)));
  fw::Context context;
  context.config = make_config();
  context.config.plugins["updater"]["pubkey"] = key.pubkey();
  context.package_info = make_package_info();
  return fw::gtk::testing::run_tests_beside_loop(std::move(builder), std::move(context), setup,
                                                 folder);
}
