// The update flow on the headless runtime: what a check writes, which dialogs it shows, and what an
// accepted update downloads and starts. The HTTP client and the process control are the tests'.

#include "shell/src/updater/update_check.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/process_arguments.h"
#include "platform/framework/app.h"
#include "platform/framework/dialog.h"
#include "platform/framework/runtime/headless/headless_runtime.h"
#include "platform/framework/window.h"
#include "platform/updater/plugin.h"
#include "platform/updater/tests/fake_services.h"
#include "platform/updater/tests/signing_key.h"
#include "shell/config/app_config.h"
#include "shell/src/lib/instances/tests/test_files.h"

namespace brindlemoor {
namespace {

using fw::headless::DialogAnswer;
using fw::headless::ShownDialog;
using nlohmann::json;
using updater::testing::FakeAnswer;
using updater::testing::FakeHttp;
using updater::testing::FakeProcess;
using updater::testing::ProcessEnded;

// The manifest address that the fixture's ScopedVariable puts into kUpdateEndpointVariable; each
// test tells FakeHttp what to answer there.
constexpr const char* kEndpoint = "https://updates.test/latest.json";
constexpr const char* kPackageUrl = "https://updates.test/brindlemoor-0.4.5";
// The package body is signed once with the test key, so a test that serves any other body at
// kPackageUrl fails the signature check.
const std::string kPackage = "#!/bin/sh\necho installing\n";

using test_support::ScopedVariable;

// Each test gets a fresh headless app whose updater talks to FakeHttp and FakeProcess. It sees a
// program file reached through a symlink and an empty package-list folder. The test answers
// dialogs through the runtime while the checks run on their own threads.
class UpdateFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    key_ = new updater::testing::SigningKey();
    // Signed once, here: a test's body that runs as another user cannot use the key's folder.
    package_signature_ = new std::string(key_->sign(kPackage));
  }
  static void TearDownTestSuite() {
    delete key_;
    delete package_signature_;
  }

  // The program file and its link exist before start_program hands the link and the list folder to
  // the updater as its places. Each test has its own `files` folder, so create_symlink finds no
  // link left over.
  void SetUp() override {
    std::filesystem::create_directories(package_lists);
    std::filesystem::create_directories(program.parent_path());
    test_support::write_file(program, "the program");
    std::filesystem::create_symlink(program, program_link);
    start_program({program_link, package_lists});
  }

  // Joins the check threads: a std::thread still joinable when the fixture is destroyed would call
  // std::terminate.
  void TearDown() override { end_checks(); }

  // A start of the program whose file the link names: a fresh application with the test's HTTP
  // client and process control. Checks of an earlier start are ended first.
  void start_program(const updater::SystemPlaces& places) {
    // The previous start's checks end before that app and its runtime are replaced.
    end_checks();
    app.reset();
    runtime = fw::headless::new_headless_runtime();
    fw::AppBuilder builder = fw::new_app_builder(runtime);
    fw::register_plugin(builder, fw::dialog_plugin());
    // http and process are fixture members shared by every start, so recorded requests and started
    // installers add up across restarts.
    updater::UpdaterServices services{http.factory(), process};
    services.places = places;
    fw::register_plugin(builder, updater::updater_plugin(std::move(services)));
    fw::Context context;
    context.config = make_config();
    // The updater's key is the public half of the test key, so package_signature_ verifies against
    // kPackage.
    context.config.plugins["updater"]["pubkey"] = key_->pubkey();
    context.package_info = make_package_info();
    auto built = fw::build_app(std::move(builder), std::move(context));
    ASSERT_TRUE(built) << built.error().debug_text();
    app.emplace(std::move(built).value());
    runtime->start(*app);
  }

  // Answers what still waits (dialogs, held downloads), so that the checks' threads end.
  void end_checks() {
    // There is nothing to end before the first start, while runtime is still empty.
    if (!runtime) return;
    // Each round frees a held download and dismisses every open dialog. It reports done once each
    // started thread has finished; a thread never started counts as finished.
    pump_until([&] {
      http.let_go(kPackageUrl);
      const auto shown = runtime->dialogs();
      for (std::size_t i = 0; i < shown.size(); ++i) {
        if (!shown[i].answered) runtime->answer_dialog(i, DialogAnswer::Dismiss);
      }
      return (!check_thread.joinable() || check_done) && (!other_thread.joinable() || other_done);
    });
    if (check_thread.joinable()) check_thread.join();
    if (other_thread.joinable()) other_thread.join();
  }

  void make_main_window() {
    // A window labelled "main" makes the update dialogs name it as their parent, which the tests
    // check through parent_label.
    auto window = fw::build_window(fw::describe_window(app->handle(), "main"));
    ASSERT_TRUE(window);
  }

  void serve_update(const std::string& version = "0.4.5") {
    // A manifest that offers `version` (0.4.5 by default, above the 0.4.4 the dialogs name as
    // current). It has one linux-x86_64 entry pointing at kPackageUrl with the precomputed
    // signature.
    http.answer(
        kEndpoint,
        FakeAnswer{
            200,
            json{{"version", version},
                 {"platforms",
                  {{"linux-x86_64", {{"url", kPackageUrl}, {"signature", *package_signature_}}}}}}
                .dump()});
  }

  // Runs the loop's tasks until `done` holds (at most 20 seconds).
  bool pump_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // done is asked before each round, so a condition already true returns at once; false means
    // the 20 seconds ran out.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Runs the tasks queued on the loop; the test's thread stands in for the event loop while
      // the checks wait on it.
      runtime->run_pending();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // One check on a thread of its own, as the menu and the periodic thread run it; stderr is
  // captured until finish_check.
  void start_check(bool interactive) {
    ::testing::internal::CaptureStderr();
    // Reset before the thread starts, so a check that ended earlier does not count as this one's
    // end.
    check_done = false;
    check_thread = std::thread([this, interactive, handle = app->handle()] {
      try {
        // A process end asked of FakeProcess comes out of the check as ProcessEnded. Its code is
        // kept in ended, and the thread still marks itself done.
        check_for_updates(handle, interactive);
      } catch (const ProcessEnded& end) {
        ended = end.code;
      }
      check_done = true;
    });
  }
  // Waits for dialog number `index` (counting from 0) and returns it.
  ShownDialog dialog(std::size_t index) {
    // Waits until the dialog exists or the check has ended. In the second case the missing dialog
    // is a test failure, and an empty ShownDialog is returned so the test can go on.
    EXPECT_TRUE(pump_until([&] { return runtime->dialogs().size() > index || check_done; }))
        << "no dialog " << index;
    const auto shown = runtime->dialogs();
    if (shown.size() <= index) {
      ADD_FAILURE() << "the check ended without dialog " << index;
      return {};
    }
    return shown[index];
  }
  // Waits for the check's end; returns what it wrote to stderr.
  std::string finish_check() {
    // Each start_check must be paired with one finish_check. GetCapturedStderr ends the capture
    // begun there and holds whatever every thread wrote meanwhile.
    EXPECT_TRUE(pump_until([&] { return check_done.load(); })) << "the check did not end";
    if (check_thread.joinable()) check_thread.join();
    return ::testing::internal::GetCapturedStderr();
  }

  // The notice for a program that the installer could not replace, as the user sees it through
  // several starts of the program at `places`: a periodic check tells about a version once (also
  // after a new start), a manual check every time, a newer version again; nothing is ever
  // downloaded or started. The state folder is a fresh one.
  void expect_told_once_per_version_and_never_downloaded(const updater::SystemPlaces& places) {
    // A state folder of its own, shadowing the fixture's, so no record from an earlier call can
    // suppress the first notice.
    const test_support::TempDir state;
    const ScopedVariable state_here("XDG_STATE_HOME", state.path().c_str());
    // The package is served, so any download that was tried would succeed and show up in the
    // requests checked at the end.
    http.answer(kPackageUrl, FakeAnswer{200, kPackage});
    const std::string told_0_4_5 =
        "Version 0.4.5 ist da (du hast 0.4.4). Du bekommst sie \u00fcber die Paketverwaltung "
        "deines Systems.";
    struct Step {
      const char* name;
      bool new_start;
      bool interactive;
      const char* version;
      std::optional<std::string> told;
    };
    // Traced: the first periodic check tells about 0.4.5 and records it. The next periodic check,
    // and the one after a restart that keeps the state folder, stay silent. The manual check tells
    // again. 0.4.6 differs from the record and is told.
    const Step steps[] = {
        {"periodic, first start", true, false, "0.4.5", told_0_4_5},
        {"periodic again", false, false, "0.4.5", std::nullopt},
        {"periodic at the next start", true, false, "0.4.5", std::nullopt},
        {"manual", false, true, "0.4.5", told_0_4_5},
        {"periodic, a newer version", false, false, "0.4.6",
         "Version 0.4.6 ist da (du hast 0.4.4). Du bekommst sie \u00fcber die Paketverwaltung "
         "deines Systems."},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      // A restart builds a new runtime, so its dialog list begins empty and `before` below is 0.
      if (step.new_start) start_program(places);
      serve_update(step.version);
      const std::size_t before = runtime->dialogs().size();
      start_check(step.interactive);
      if (step.told) {
        const ShownDialog notice = dialog(before);
        EXPECT_EQ(notice.title, "Neue Version von Brindlemoor");
        EXPECT_EQ(notice.text, *step.told);
        EXPECT_EQ(notice.kind, fw::MessageKind::Info);
        EXPECT_FALSE(notice.buttons) << "nothing to accept";
        // The notice has a single button, so Accept just closes it and lets the check return.
        runtime->answer_dialog(before, DialogAnswer::Accept);
      }
      // Whether it told or not, the check writes the version it found.
      EXPECT_EQ(finish_check(), "Update-Pr\u00fcfung https://updates.test/latest.json: Ok(Some(\"" +
                                    std::string(step.version) + "\"))\n");
      EXPECT_EQ(runtime->dialogs().size(), before + (step.told ? 1 : 0));
    }
    // http is shared by every restart, so this covers all steps: not one request went to
    // kPackageUrl.
    for (const std::string& url : http.requested_urls()) EXPECT_EQ(url, kEndpoint);
    EXPECT_TRUE(process->started().empty());
    EXPECT_FALSE(ended);
  }

  static updater::testing::SigningKey* key_;
  static std::string* package_signature_;
  FakeHttp http;
  std::shared_ptr<FakeProcess> process = std::make_shared<FakeProcess>();
  std::shared_ptr<fw::headless::HeadlessRuntime> runtime;
  std::optional<fw::App> app;
  // Every check reads its endpoint from this variable unless a test sets its own over it.
  ScopedVariable endpoint{kUpdateEndpointVariable, kEndpoint};
  // Packages and the notice's record go into the state folder.
  test_support::TempDir state_home;
  ScopedVariable state_variable{"XDG_STATE_HOME", state_home.path().c_str()};
  // The running program as the updater sees it: a file this user may replace, which no package
  // of the package manager lists.
  test_support::TempDir files;
  // These paths use `files`, which is declared above them; members are initialised in declaration
  // order.
  const std::filesystem::path program = files.path() / "bin" / "brindlemoor";
  const std::filesystem::path program_link = files.path() / "exe";
  const std::filesystem::path package_lists = files.path() / "dpkg-info";
  std::thread check_thread;
  // Atomic because the check threads set these flags while the test thread polls them.
  std::atomic<bool> check_done{false};
  std::thread other_thread;  // a second check beside the first
  std::atomic<bool> other_done{false};
  // Written by the check thread and read only after finish_check has joined it.
  std::optional<int> ended;
};
updater::testing::SigningKey* UpdateFlowTest::key_ = nullptr;
std::string* UpdateFlowTest::package_signature_ = nullptr;

// A clock that only the test moves: a wait moves it on at once, and so does a check that takes
// its time (a slow server, a dialog left open).
class TestClock final : public base::MonotonicClock {
 public:
  // Time starts at 0 and moves only through sleep or through the test's own additions to elapsed.
  TimePoint now() override { return TimePoint(elapsed); }
  void sleep(std::chrono::milliseconds duration) override {
    // duration_cast truncates, so a wait of 1500 ms counts as 1 s in both elapsed and waits.
    elapsed += std::chrono::duration_cast<std::chrono::seconds>(duration);
    waits.push_back(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
  }
  std::chrono::seconds elapsed{0};
  std::vector<std::int64_t> waits;
};

// Thrown from the third check to leave run_periodic_checks.
struct EnoughChecks {};

TEST(PeriodicChecks, first_check_after_5_s_and_each_next_21600_s_after_the_last_one_ended) {
  TestClock clock;
  std::vector<std::int64_t> started;  // the clock's time at the start of each check
  try {
    run_periodic_checks(clock, [&] {
      started.push_back(clock.elapsed.count());
      if (started.size() == 3) throw EnoughChecks{};
      clock.elapsed += std::chrono::seconds(100 * started.size());  // 100 s, then 200 s
    });
  } catch (const EnoughChecks&) {
  }
  // Traced: wait 5 s; the first check runs at 5 for 100 s, to 105. Wait 21600 to 21705; the second
  // check runs 200 s, to 21905. Wait 21600 to 43505, where the third check stops the loop. Each
  // pause counts from the end of a check, not its start.
  EXPECT_EQ(started, (std::vector<std::int64_t>{5, 21705, 43505}));
  EXPECT_EQ(clock.waits, (std::vector<std::int64_t>{5, 21600, 21600}));
}

TEST_F(UpdateFlowTest, manual_check_without_update_shows_the_version_in_an_information_dialog) {
  make_main_window();
  // A 204 answer to the manifest comes out as Ok(None), no update.
  http.answer(kEndpoint, FakeAnswer{204});
  start_check(true);
  const ShownDialog shown = dialog(0);
  EXPECT_EQ(shown.title, "Brindlemoor");
  EXPECT_EQ(shown.text, "Du hast die neueste Version (0.4.4).");
  EXPECT_EQ(shown.kind, fw::MessageKind::Info);
  EXPECT_FALSE(shown.buttons);
  EXPECT_EQ(shown.parent_label, "main");
  runtime->answer_dialog(0, DialogAnswer::Accept);
  EXPECT_EQ(finish_check(), "Update-Pr\u00fcfung https://updates.test/latest.json: Ok(None)\n");
  // Closing the information box shows nothing more.
  EXPECT_EQ(runtime->dialogs().size(), 1u);
}

TEST_F(UpdateFlowTest, manual_check_that_fails_shows_a_warning_with_the_error) {
  make_main_window();
  // A 404 for the manifest becomes the updater's fetch error, shown in the warning and written
  // quoted in the line.
  http.answer(kEndpoint, FakeAnswer{404});
  start_check(true);
  const ShownDialog shown = dialog(0);
  EXPECT_EQ(shown.title, "Brindlemoor");
  EXPECT_EQ(shown.text,
            "Die Pr\u00fcfung auf Updates ging nicht: Could not fetch a valid release JSON from "
            "the remote");
  EXPECT_EQ(shown.kind, fw::MessageKind::Warning);
  EXPECT_FALSE(shown.buttons);
  runtime->answer_dialog(0, DialogAnswer::Dismiss);
  EXPECT_EQ(finish_check(),
            "Update-Pr\u00fcfung https://updates.test/latest.json: Err(\"Could not fetch a valid "
            "release JSON from the remote\")\n");
}

TEST_F(UpdateFlowTest, periodic_check_without_update_or_with_an_error_only_writes_the_line) {
  struct Row {
    const char* name;
    FakeAnswer answer;
    const char* line;
  };
  // The first manifest offers the running 0.4.4 itself, so there is no update. The second body is
  // not JSON and gives a decoding error.
  const Row rows[] = {
      {"no_update",
       FakeAnswer{200, R"({"version":"0.4.4","url":"https://e.test/","signature":"s"})"},
       "Update-Pr\u00fcfung https://updates.test/latest.json: Ok(None)\n"},
      {"error", FakeAnswer{200, "Wartung"},
       "Update-Pr\u00fcfung https://updates.test/latest.json: Err(\"error decoding response body "
       "for url (https://updates.test/latest.json)\")\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    http.answer(kEndpoint, row.answer);
    start_check(false);
    EXPECT_EQ(finish_check(), row.line);
  }
  EXPECT_TRUE(runtime->dialogs().empty());
}

TEST_F(UpdateFlowTest, an_update_is_offered_in_both_modes_and_a_declined_one_does_nothing_more) {
  make_main_window();
  serve_update();
  // Four checks in all: each mode once with "Später" (Decline) and once with the dialog closed
  // (Dismiss).
  for (const bool interactive : {false, true}) {
    for (const DialogAnswer answer : {DialogAnswer::Decline, DialogAnswer::Dismiss}) {
      SCOPED_TRACE(std::string(interactive ? "manual " : "periodic ") +
                   (answer == DialogAnswer::Decline ? "later" : "closed"));
      const std::size_t before = runtime->dialogs().size();
      start_check(interactive);
      const ShownDialog shown = dialog(before);
      EXPECT_EQ(shown.title, "Neue Version von Brindlemoor");
      EXPECT_EQ(shown.text,
                "Version 0.4.5 ist da (du hast 0.4.4). Jetzt aktualisieren? Die App startet danach "
                "neu.");
      EXPECT_EQ(shown.kind, fw::MessageKind::Info);
      EXPECT_EQ(shown.buttons,
                std::make_pair(std::string("Jetzt aktualisieren"), std::string("Sp\u00e4ter")));
      EXPECT_EQ(shown.parent_label, "main");
      runtime->answer_dialog(before, answer);
      EXPECT_EQ(finish_check(),
                "Update-Pr\u00fcfung https://updates.test/latest.json: Ok(Some(\"0.4.5\"))\n");
      // Declining or closing leaves the offer as the only dialog of that check.
      EXPECT_EQ(runtime->dialogs().size(), before + 1);
    }
  }
  // Only the manifest was ever asked for; nothing was downloaded or started.
  EXPECT_EQ(http.requested_urls(), std::vector<std::string>(4, kEndpoint));
  EXPECT_TRUE(process->started().empty());
  EXPECT_FALSE(ended);
}

TEST_F(UpdateFlowTest, an_accepted_update_whose_download_fails_is_reported_in_both_modes) {
  make_main_window();
  serve_update();
  // The manifest is served but the package is not, so the failure comes only after the offer is
  // accepted.
  http.answer(kPackageUrl, FakeAnswer{404});
  for (const bool interactive : {false, true}) {
    SCOPED_TRACE(interactive ? "manual" : "periodic");
    const std::size_t before = runtime->dialogs().size();
    start_check(interactive);
    (void)dialog(before);
    runtime->answer_dialog(before, DialogAnswer::Accept);
    // The second dialog of this round, after the offer, is the download warning.
    const ShownDialog warning = dialog(before + 1);
    EXPECT_EQ(warning.title, "Brindlemoor");
    EXPECT_EQ(warning.text,
              "Das Update ging nicht: Download request failed with status: 404 Not Found");
    EXPECT_EQ(warning.kind, fw::MessageKind::Warning);
    EXPECT_FALSE(warning.buttons);
    EXPECT_EQ(warning.parent_label, "main");
    runtime->answer_dialog(before + 1, DialogAnswer::Accept);
    (void)finish_check();
  }
  EXPECT_TRUE(process->started().empty());
  EXPECT_FALSE(ended);
}

TEST_F(UpdateFlowTest, a_tampered_package_is_not_installed) {
  serve_update();
  // A body longer than the signed kPackage, so the signature made in SetUpTestSuite no longer
  // matches.
  http.answer(kPackageUrl, FakeAnswer{200, kPackage + "echo more\n"});
  start_check(false);
  (void)dialog(0);
  runtime->answer_dialog(0, DialogAnswer::Accept);
  EXPECT_EQ(dialog(1).text, "Das Update ging nicht: The signature verification failed");
  runtime->answer_dialog(1, DialogAnswer::Accept);
  (void)finish_check();
  EXPECT_TRUE(process->started().empty());
  EXPECT_FALSE(ended);
}

TEST_F(UpdateFlowTest, an_accepted_good_package_is_started_passive_and_the_process_ends_with_0) {
  serve_update();
  http.answer(kPackageUrl, FakeAnswer{200, kPackage});
  start_check(false);
  (void)dialog(0);
  runtime->answer_dialog(0, DialogAnswer::Accept);
  (void)finish_check();
  // Starting the installer ended the check's process with code 0 through FakeProcess.
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(process->end_codes(), std::vector<int>{0});
  const auto started = process->started();
  ASSERT_EQ(started.size(), 1u);
  // The installer learns which program to replace and how to start it again.
  std::vector<std::string> arguments = base::process_arguments();
  // The first argument becomes the program's real file, not the link it was reached through, and
  // "--passive" goes in front.
  arguments[0] = program;
  arguments.insert(arguments.begin(), "--passive");
  EXPECT_EQ(started[0].arguments, arguments);
  EXPECT_EQ(started[0].content, kPackage);
  // The installer was written two levels below the updates folder of the identifier in the state
  // folder.
  EXPECT_EQ(started[0].program.parent_path().parent_path(),
            state_home.path() / kIdentifier / "updates");
  EXPECT_EQ(runtime->dialogs().size(), 1u);  // nothing more is shown
}

TEST_F(UpdateFlowTest, endpoints_refused_before_any_request) {
  struct Row {
    const char* name;
    const char* value;
    const char* error;
  };
  // The empty and the relative text fail when the endpoint is parsed; the http one is refused when
  // it is set on the checker.
  const Row rows[] = {
      {"empty", "", "Updater does not have any endpoints set."},
      {"relative", "download/latest.json", "Updater does not have any endpoints set."},
      {"http", "http://updates.test/latest.json",
       "The configured updater endpoint must use a secure protocol like `https`."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ScopedVariable variable(kUpdateEndpointVariable, row.value);
    const std::size_t before = runtime->dialogs().size();
    start_check(true);
    const ShownDialog warning = dialog(before);
    EXPECT_EQ(warning.text, std::string("Die Pr\u00fcfung auf Updates ging nicht: ") + row.error);
    EXPECT_EQ(warning.kind, fw::MessageKind::Warning);
    runtime->answer_dialog(before, DialogAnswer::Accept);
    // The line shows the variable's text as it is.
    EXPECT_EQ(finish_check(),
              "Update-Pr\u00fcfung " + std::string(row.value) + ": Err(\"" + row.error + "\")\n");
  }
  // Not one request was made for any row.
  EXPECT_TRUE(http.requests().empty());
}

TEST_F(UpdateFlowTest, the_endpoint_comes_from_the_variable_only_when_it_is_valid_utf8) {
  struct Row {
    const char* name;
    const char* value;  // nullptr: unset
    const char* requested;
    const char* written;
  };
  // Unset and non-UTF-8 values fall back to the default address. Blanks around a valid one stay in
  // the written line, while the request goes to the address without them.
  const Row rows[] = {
      {"unset", nullptr, "https://brindlemoor.de/download/latest.json",
       "https://brindlemoor.de/download/latest.json"},
      {"not_utf8", "https://updates.test/\xff", "https://brindlemoor.de/download/latest.json",
       "https://brindlemoor.de/download/latest.json"},
      {"blanks_kept_for_the_url_rules", "  https://updates.test/latest.json ", kEndpoint,
       "  https://updates.test/latest.json "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ScopedVariable variable(kUpdateEndpointVariable, row.value);
    http.answer(row.requested, FakeAnswer{204});
    // http keeps every request of the test, so each row counts from its own start.
    const std::size_t before = http.requests().size();
    start_check(false);
    EXPECT_EQ(finish_check(), "Update-Pr\u00fcfung " + std::string(row.written) + ": Ok(None)\n");
    ASSERT_EQ(http.requests().size(), before + 1);
    EXPECT_EQ(http.requests().back().url, row.requested);
  }
}

TEST_F(UpdateFlowTest, without_a_main_window_dialogs_have_no_owner) {
  http.answer(kEndpoint, FakeAnswer{204});
  start_check(true);
  EXPECT_EQ(dialog(0).parent_label, std::nullopt);
  runtime->answer_dialog(0, DialogAnswer::Accept);
  (void)finish_check();
}

TEST_F(UpdateFlowTest, an_update_that_cannot_be_asked_about_is_not_installed) {
  serve_update();
  http.answer(kPackageUrl, FakeAnswer{200, kPackage});
  // With the loop ended the offer cannot be shown, so the check ends after the manifest request
  // without downloading.
  fw::exit_app(app->handle(), 0);  // the loop has ended: no dialog can be shown
  start_check(true);
  (void)finish_check();
  EXPECT_TRUE(runtime->dialogs().empty());
  EXPECT_EQ(http.requested_urls(), std::vector<std::string>{kEndpoint});
  EXPECT_FALSE(ended);
}

TEST_F(UpdateFlowTest, two_checks_run_side_by_side_with_their_own_dialogs) {
  serve_update();
  start_check(true);
  other_thread = std::thread([this, handle = app->handle()] {
    check_for_updates(handle, true);
    other_done = true;
  });
  // Both offers must be open at once before either is answered.
  ASSERT_TRUE(pump_until([&] { return runtime->dialogs().size() == 2; }));
  for (const ShownDialog& shown : runtime->dialogs()) {
    EXPECT_EQ(shown.title, "Neue Version von Brindlemoor");
  }
  // Answering one question ends one check; the other still waits for its own answer.
  runtime->answer_dialog(1, DialogAnswer::Decline);
  ASSERT_TRUE(pump_until([&] { return check_done || other_done; }));
  // A short grace period: had the other check also ended on the first answer, it would be seen as
  // done here.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(check_done && other_done);
  runtime->answer_dialog(0, DialogAnswer::Decline);
  ASSERT_TRUE(pump_until([&] { return check_done && other_done; }));
  const std::string line =
      "Update-Pr\u00fcfung https://updates.test/latest.json: Ok(Some(\"0.4.5\"))\n";
  // The stderr capture takes both threads' writes, so two identical lines arrive.
  EXPECT_EQ(finish_check(), line + line);
}

TEST_F(UpdateFlowTest, an_update_for_a_program_this_user_cannot_replace_is_told_not_offered) {
  // Listed by the package manager: whoever runs it, the package manager would put its own back.
  test_support::write_file(package_lists / "brindlemoor-desktop.list",
                           "/.\n/usr\n" + program.string() + "\n");
  // The list names the program's file among its lines, so the updater treats the program as the
  // package manager's.
  expect_told_once_per_version_and_never_downloaded({program_link, package_lists});
  // Unlisted again, so the next case is not told for the same reason.
  std::filesystem::remove(package_lists / "brindlemoor-desktop.list");

  // In a folder that this user may not write: the installer could not put a new file there.
  test_support::run_without_privileges([this] {
    const test_support::TempDir mine;
    const std::filesystem::path locked = mine.path() / "bin" / "brindlemoor";
    std::filesystem::create_directories(locked.parent_path());
    test_support::write_file(locked, "the program");
    std::filesystem::create_symlink(locked, mine.path() / "exe");
    std::filesystem::create_directories(mine.path() / "dpkg-info");
    // Read and search only: this user cannot put a new file into the program's directory.
    ASSERT_EQ(::chmod(locked.parent_path().c_str(), 0555), 0);
    expect_told_once_per_version_and_never_downloaded(
        {mine.path() / "exe", mine.path() / "dpkg-info"});
    // Write permission comes back so the temporary folder can be removed.
    ASSERT_EQ(::chmod(locked.parent_path().c_str(), 0755), 0);
  });

  // Installed by the superuser outside the package manager (as under /usr/local or /opt) and run
  // by another user.
  if (::geteuid() != 0) return;  // only the superuser can make such a file
  const test_support::TempDir roots;
  // 0755 lets the unprivileged user reach the files below.
  ASSERT_EQ(::chmod(roots.path().c_str(), 0755), 0);
  const std::filesystem::path installed = roots.path() / "opt" / "brindlemoor";
  std::filesystem::create_directories(installed.parent_path());
  test_support::write_file(installed, "the program");
  // Root made the directory and the file with 0755, so the other user may run the program but not
  // replace it.
  std::filesystem::permissions(installed.parent_path(), std::filesystem::perms(0755));
  std::filesystem::permissions(installed, std::filesystem::perms(0755));
  std::filesystem::create_symlink(installed, roots.path() / "exe");
  std::filesystem::create_directories(roots.path() / "dpkg-info");
  std::filesystem::permissions(roots.path() / "dpkg-info", std::filesystem::perms(0755));
  test_support::run_without_privileges([&] {
    expect_told_once_per_version_and_never_downloaded(
        {roots.path() / "exe", roots.path() / "dpkg-info"});
  });
}

TEST_F(UpdateFlowTest, while_an_update_is_prepared_no_second_one_starts) {
  serve_update();
  http.answer(kPackageUrl, FakeAnswer{200, kPackage});
  // The download is held back, so the first accepted update stays in preparation until let_go.
  http.hold(kPackageUrl);
  // Two questions open at once; the first is accepted and its download takes its time.
  start_check(false);
  (void)dialog(0);
  other_thread = std::thread([this, handle = app->handle()] {
    check_for_updates(handle, true);
    other_done = true;
  });
  ASSERT_TRUE(pump_until([&] { return runtime->dialogs().size() == 2; }));
  runtime->answer_dialog(0, DialogAnswer::Accept);
  // One held download request is waiting before the second offer is accepted.
  ASSERT_TRUE(pump_until([&] { return http.waiting() == 1; }));
  // The second question accepted too: it is told, and nothing more is fetched.
  runtime->answer_dialog(1, DialogAnswer::Accept);
  // The third dialog (index 2) is the notice to the second check, which downloads nothing.
  ShownDialog told = dialog(2);
  EXPECT_EQ(told.title, "Brindlemoor");
  EXPECT_EQ(told.text, "Das Update auf Version 0.4.5 wird schon vorbereitet.");
  EXPECT_EQ(told.kind, fw::MessageKind::Info);
  runtime->answer_dialog(2, DialogAnswer::Accept);
  ASSERT_TRUE(pump_until([&] { return other_done.load(); }));
  other_thread.join();
  // A check from the menu says so at once; a periodic one waits for its next turn. Neither asks
  // the server.
  const std::size_t asked = http.requests().size();
  other_done = false;
  other_thread = std::thread([this, handle = app->handle()] {
    check_for_updates(handle, true);
    // The periodic check runs on the same thread, after the manual check's notice has been
    // answered.
    check_for_updates(handle, false);
    other_done = true;
  });
  EXPECT_EQ(dialog(3).text, "Das Update auf Version 0.4.5 wird schon vorbereitet.");
  runtime->answer_dialog(3, DialogAnswer::Accept);
  ASSERT_TRUE(pump_until([&] { return other_done.load(); }));
  // Four dialogs: the periodic check added none.
  EXPECT_EQ(runtime->dialogs().size(), 4u);
  EXPECT_EQ(http.requests().size(), asked);
  // The one download ends, and its installer alone starts.
  http.let_go(kPackageUrl);
  (void)finish_check();
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(process->started().size(), 1u);
  // One manifest request for each of the first two checks and a single package download.
  EXPECT_EQ(http.requested_urls(), (std::vector<std::string>{kEndpoint, kEndpoint, kPackageUrl}));
}

TEST_F(UpdateFlowTest, a_failed_update_frees_the_way_for_the_next) {
  serve_update();
  http.answer(kPackageUrl, FakeAnswer{404});
  // Each attempt gets the offer, accepts it and fails the download. The second is offered and
  // downloads again, so the first failure left nothing blocking it.
  for (const char* attempt : {"first", "second"}) {
    SCOPED_TRACE(attempt);
    const std::size_t before = runtime->dialogs().size();
    start_check(true);
    (void)dialog(before);
    runtime->answer_dialog(before, DialogAnswer::Accept);
    EXPECT_EQ(dialog(before + 1).text,
              "Das Update ging nicht: Download request failed with status: 404 Not Found");
    runtime->answer_dialog(before + 1, DialogAnswer::Accept);
    (void)finish_check();
  }
  EXPECT_EQ(http.requested_urls(),
            (std::vector<std::string>{kEndpoint, kPackageUrl, kEndpoint, kPackageUrl}));
}

TEST_F(UpdateFlowTest, a_program_file_replaced_under_the_running_program_is_never_handed_on) {
  // After a package upgrade the kernel's link to the running program reads "PATH (deleted)".
  std::filesystem::remove(program_link);
  // The link now points at a name that no file has, while the real program file stays in place.
  std::filesystem::create_symlink(program.string() + " (deleted)", program_link);
  serve_update();
  const std::string error = "The program file " + program.string() +
                            " was replaced or removed while the program ran; start the program "
                            "again";
  start_check(true);
  const ShownDialog warning = dialog(0);
  EXPECT_EQ(warning.text, "Die Pr\u00fcfung auf Updates ging nicht: " + error);
  EXPECT_EQ(warning.kind, fw::MessageKind::Warning);
  runtime->answer_dialog(0, DialogAnswer::Accept);
  EXPECT_EQ(finish_check(),
            "Update-Pr\u00fcfung https://updates.test/latest.json: Err(\"" + error + "\")\n");
  // A periodic check after that shows no dialog, and neither check reached the server.
  start_check(false);
  (void)finish_check();
  EXPECT_EQ(runtime->dialogs().size(), 1u);
  EXPECT_TRUE(http.requests().empty());
  EXPECT_TRUE(process->started().empty());
}

}  // namespace
}  // namespace brindlemoor
