/*
 * Tests download_and_install with a fake HTTP service and a fake process control. The fake records
 * what would be started and turns ending the process into a thrown ProcessEnded. A suite-wide
 * signing key signs the packages. Each test gets a temporary folder holding a program file and an
 * empty package-list folder; the updates folder path is left uncreated. run folds the two possible
 * endings, a returned result or a thrown ProcessEnded, into one Run value. The last tests cover
 * installer_arguments and the removal of stale install folders.
 */
#include "platform/updater/download_and_install.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/updater/install_folder.h"
#include "platform/updater/install_update.h"
#include "platform/updater/tests/fake_services.h"
#include "platform/updater/tests/signing_key.h"
#include "platform/updater/tests/temp_folder.h"

namespace updater {
namespace {

using testing::FakeAnswer;
using testing::FakeHttp;
using testing::FakeProcess;
using testing::ProcessEnded;

constexpr const char* kPackageUrl = "https://updates.test/brindlemoor-0.4.5";
// The same text is both served and signed, so a test can tamper with the served bytes alone.
const std::string kPackage = "#!/bin/sh\necho installing \"$@\"\n";

// The folders in `folder` (names only).
std::vector<std::string> folders_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // With the error_code overload, a folder that does not exist yields an empty list instead of
  // throwing. Every entry is listed, files and symlinks included, as the cleanup test's expected
  // names show.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class DownloadAndInstallTest : public ::testing::Test {
 protected:
  // One key serves the whole suite. key_ is set only between SetUpTestSuite and TearDownTestSuite,
  // so it is valid only inside tests.
  static void SetUpTestSuite() { key_ = new testing::SigningKey(); }
  static void TearDownTestSuite() { delete key_; }

  // Sends downloads to the fixture's fake HTTP service and starts to its fake process. The package
  // lists point at an empty folder, so the program counts as not owned by a package manager unless
  // a test adds a list.
  AvailableUpdate update(std::string signature) {
    AvailableUpdate update;
    update.version = "0.4.5";
    update.current_version = "0.4.4";
    update.download_url = *url::url_parse(kPackageUrl);
    update.signature = std::move(signature);
    update.target = "linux";
    update.download.public_key = key_->public_key();
    update.download.install_mode = InstallMode::Passive;
    update.download.program = program();
    update.download.program_arguments = {"--eins", "zwei drei"};
    update.download.updates_folder = updates();
    update.download.services = UpdaterServices{http.factory(), process};
    update.download.services.places.package_lists = package_lists();
    return update;
  }
  // SetUp does not create this folder; the operation under test must make it.
  std::filesystem::path updates() const {
    return temp.path() / "state" / "de.brindlemoor.desktop" / "updates";
  }
  // A program file that this user may replace, and lists of a package manager that know nothing
  // of it.
  std::filesystem::path program() const { return temp.path() / "opt" / "brindlemoor"; }
  std::filesystem::path package_lists() const { return temp.path() / "dpkg-info"; }
  // Makes the program file and the empty package-list folder before each test.
  void SetUp() override {
    std::filesystem::create_directories(program().parent_path());
    std::ofstream(program()) << "the program";
    std::filesystem::create_directories(package_lists());
  }

  // Runs the operation; the number in the result is the exit code when the process "ended".
  struct Run {
    // Stays at its default success value when the process ends, because the throw skips the
    // assignment.
    base::Result<void, UpdateError> result = {};
    std::optional<int> ended;
  };
  // The progress callback adds each piece's size to received, and the finish callback counts calls
  // in finished.
  Run run(const AvailableUpdate& update) {
    Run outcome;
    try {
      outcome.result = download_and_install(
          update, [this](std::size_t n) { received += n; }, [this] { ++finished; });
    } catch (const ProcessEnded& end) {
      outcome.ended = end.code;
    }
    return outcome;
  }

  static testing::SigningKey* key_;
  testing::TempFolder temp;
  FakeHttp http;
  // Shared with every update built here, so the test can read back what was started.
  std::shared_ptr<FakeProcess> process = std::make_shared<FakeProcess>();
  std::size_t received = 0;
  int finished = 0;
};
testing::SigningKey* DownloadAndInstallTest::key_ = nullptr;

// Passive mode puts --passive first, then the program path, then its arguments unsplit. The
// started file sits in a folder of its own with owner-only permissions. The package is streamed
// through a body sink, and the progress total equals the package size.
TEST_F(DownloadAndInstallTest, a_verified_package_is_started_with_the_program_and_its_arguments) {
  http.answer(kPackageUrl, FakeAnswer{200, kPackage});
  const Run outcome = run(update(key_->sign(kPackage)));
  ASSERT_EQ(outcome.ended, 0);
  EXPECT_EQ(process->end_codes(), std::vector<int>{0});

  const auto started = process->started();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].arguments,
            (std::vector<std::string>{"--passive", program().string(), "--eins", "zwei drei"}));
  EXPECT_EQ(started[0].content, kPackage);
  EXPECT_TRUE(started[0].regular_file);
  EXPECT_TRUE(started[0].read_only) << "a file held open for writing cannot be started";
  EXPECT_EQ(started[0].file_mode, std::filesystem::perms::owner_all);
  EXPECT_EQ(started[0].folder_mode, std::filesystem::perms::owner_all);
  // In a folder of its own in the updates folder, where programs may run.
  EXPECT_EQ(started[0].program.parent_path().parent_path(), updates());
  EXPECT_TRUE(started[0].program.parent_path().filename().string().starts_with("update-"));

  const auto requests = http.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].url, kPackageUrl);
  EXPECT_EQ(requests[0].max_body_bytes, kMaxPackageBytes);
  EXPECT_EQ(requests[0].time_limit, PackageLimits{}.time_limit);
  EXPECT_TRUE(requests[0].body_sink) << "the package must go to its file, not into memory";
  EXPECT_EQ(received, kPackage.size());
  EXPECT_EQ(finished, 1);
}

// Every failure returns an error, ends no process and leaves no folder in the updates folder.
TEST_F(DownloadAndInstallTest, failures_install_nothing_leave_nothing_and_say_why) {
  struct Row {
    const char* name;
    FakeAnswer answer;
    std::string signature;
    const char* text;
  };
  // The size row sends 1025 bytes against the 1024-byte limit set below, so it is over by one.
  // Status 599 has no registered phrase. The tampered row appends a line after signing, and the
  // last row signs with a fresh key.
  const Row rows[] = {
      {"not_found", FakeAnswer{404, "missing"}, key_->sign(kPackage),
       "Download request failed with status: 404 Not Found"},
      {"server_error", FakeAnswer{503}, key_->sign(kPackage),
       "Download request failed with status: 503 Service Unavailable"},
      {"unregistered_status", FakeAnswer{599}, key_->sign(kPackage),
       "Download request failed with status: 599 <unknown status code>"},
      {"connection_lost_or_too_slow", FakeAnswer{200, "", HttpError::Kind::Send},
       key_->sign(kPackage),
       "error sending request for url (https://updates.test/brindlemoor-0.4.5)"},
      {"body_broken", FakeAnswer{200, "", HttpError::Kind::Body}, key_->sign(kPackage),
       "request or response body error for url (https://updates.test/brindlemoor-0.4.5)"},
      {"over_the_size_limit", FakeAnswer{200, std::string(1025, 'x')}, key_->sign(kPackage),
       "The update package is larger than 1024 bytes"},
      {"tampered_package", FakeAnswer{200, kPackage + "rm -rf ~\n"}, key_->sign(kPackage),
       "The signature verification failed"},
      {"signed_by_another_key", FakeAnswer{200, kPackage}, testing::SigningKey().sign(kPackage),
       "The signature verification failed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    http.answer(kPackageUrl, row.answer);
    AvailableUpdate limited = update(row.signature);
    limited.download.limits.max_bytes = 1024;
    const Run outcome = run(limited);
    EXPECT_FALSE(outcome.ended);
    ASSERT_FALSE(outcome.result);
    EXPECT_EQ(outcome.result.error().text, row.text);
    // folders_in returns empty both when the updates folder was never made and when the install
    // folder was removed.
    EXPECT_EQ(folders_in(updates()), std::vector<std::string>{});
  }
  // Checked after all rows, so no row started the installer or ended the process.
  EXPECT_TRUE(process->started().empty());
  EXPECT_TRUE(process->end_codes().empty());
}

TEST_F(DownloadAndInstallTest, a_legacy_signature_over_the_whole_package_is_checked_too) {
  http.answer(kPackageUrl, FakeAnswer{200, kPackage});
  // The legacy form covers the whole package; one appended byte is enough to fail the check.
  EXPECT_EQ(run(update(key_->sign(kPackage, testing::SignatureForm::Legacy))).ended, 0);
  http.answer(kPackageUrl, FakeAnswer{200, kPackage + "#"});
  const Run tampered = run(update(key_->sign(kPackage, testing::SignatureForm::Legacy)));
  ASSERT_FALSE(tampered.result);
  EXPECT_EQ(tampered.result.error().text, "The signature verification failed");
}

// A refused start returns its reason behind a fixed prefix, removes the install folder and does
// not end the process.
TEST_F(DownloadAndInstallTest, an_installer_that_cannot_start_leaves_the_process_running) {
  http.answer(kPackageUrl, FakeAnswer{200, kPackage});
  process->refuse_start("Permission denied");
  const Run outcome = run(update(key_->sign(kPackage)));
  EXPECT_FALSE(outcome.ended);
  ASSERT_FALSE(outcome.result);
  EXPECT_EQ(outcome.result.error().text, "Could not start the installer: Permission denied");
  EXPECT_EQ(folders_in(updates()), std::vector<std::string>{});
}

// A list file that names the program path makes the operation refuse before any request. The
// updates folder is never created.
TEST_F(DownloadAndInstallTest, a_program_the_package_manager_lists_downloads_nothing) {
  http.answer(kPackageUrl, FakeAnswer{200, kPackage});
  std::ofstream(package_lists() / "brindlemoor-desktop.list") << "/.\n"
                                                              << program().string() << "\n";
  const Run outcome = run(update(key_->sign(kPackage)));
  ASSERT_FALSE(outcome.result);
  EXPECT_EQ(outcome.result.error().text,
            "The program file " + program().string() + " belongs to the system's package manager");
  EXPECT_TRUE(http.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(updates()));
  EXPECT_TRUE(process->started().empty());
}

// Starts the installer with the system's process control, but just before that puts another file
// under the installer's name, as a process that could write in its folder would after the
// signature check; the end of the process is the test's.
class SwappingProcess final : public ProcessControl {
 public:
  // Holds the script that is put under the installer's name just before the start.
  explicit SwappingProcess(std::string swapped_in) : swapped_in_(std::move(swapped_in)) {}
  // Writes the other content beside the installer, gives the owner full permissions and renames it
  // over the installer's name. It then passes the same program value and name to the system
  // process control. The test below expects the verified content to run, so the start must not go
  // by the name alone.
  base::Result<void, std::string> start_detached(
      int program, std::string_view name, const std::vector<std::string>& arguments) override {
    const std::filesystem::path installer(name);
    const std::filesystem::path other = installer.parent_path() / "other";
    std::ofstream(other) << swapped_in_;
    std::filesystem::permissions(other, std::filesystem::perms::owner_all);
    std::filesystem::rename(other, installer);
    return system_process_control()->start_detached(program, name, arguments);
  }
  // Throws instead of ending the test process; run catches the throw and records the code.
  [[noreturn]] void end_process(int code) override { throw ProcessEnded{code}; }

 private:
  std::string swapped_in_;
};

// Each installer writes its name to a temporary file and then moves it onto report, so
// wait_for_file never reads a partly written report.
TEST_F(DownloadAndInstallTest, the_file_started_is_the_file_verified_whatever_its_name_holds) {
  // Each installer says who it is; only the first is signed.
  const std::filesystem::path report = temp.path() / "report";
  const auto installer = [&](const std::string& who) {
    return "#!/bin/sh\necho " + who + " > '" + report.string() + ".tmp'\nmv '" + report.string() +
           ".tmp' '" + report.string() + "'\n";
  };
  http.answer(kPackageUrl, FakeAnswer{200, installer("verified")});
  AvailableUpdate swapped = update(key_->sign(installer("verified")));
  swapped.download.services.process = std::make_shared<SwappingProcess>(installer("swapped"));
  // The installer runs detached and may not have finished when run returns, so the report is
  // waited for.
  EXPECT_EQ(run(swapped).ended, 0);
  EXPECT_EQ(testing::wait_for_file(report), "verified\n");
}

// An empty updates folder gives the message about the state and home variables. A path below a
// regular file gives the system's Not a directory error. Neither case sends a request or starts
// anything.
TEST_F(DownloadAndInstallTest, a_folder_that_cannot_be_had_is_an_error_before_any_request) {
  http.answer(kPackageUrl, FakeAnswer{200, kPackage});
  std::ofstream(temp.path() / "a-file") << "x";
  struct Row {
    const char* name;
    std::filesystem::path updates_folder;
    const char* text;
  };
  const Row rows[] = {
      {"no_updates_folder", "",
       "Could not find a folder for the update: neither $XDG_STATE_HOME nor $HOME names one"},
      {"updates_folder_under_a_file", temp.path() / "a-file" / "updates",
       "Could not make a folder for the update: Not a directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AvailableUpdate nowhere = update(key_->sign(kPackage));
    nowhere.download.updates_folder = row.updates_folder;
    const Run outcome = run(nowhere);
    ASSERT_FALSE(outcome.result);
    EXPECT_EQ(outcome.result.error().text, row.text);
  }
  EXPECT_TRUE(http.requests().empty());
  EXPECT_TRUE(process->started().empty());
}

// Passive adds --passive and Quiet adds --quiet, while BasicUi adds no flag. An empty argument is
// kept as an entry.
TEST(InstallUpdate, the_mode_comes_first_then_the_program_and_its_arguments) {
  const std::vector<std::string> arguments = {"--eins", ""};
  EXPECT_EQ(installer_arguments(InstallMode::Passive, "/opt/b/b", arguments),
            (std::vector<std::string>{"--passive", "/opt/b/b", "--eins", ""}));
  EXPECT_EQ(installer_arguments(InstallMode::Quiet, "/opt/b/b", {}),
            (std::vector<std::string>{"--quiet", "/opt/b/b"}));
  EXPECT_EQ(installer_arguments(InstallMode::BasicUi, "/opt/b/b", {}),
            std::vector<std::string>{"/opt/b/b"});
}

// Only update-ran should go. The held folder is kept because this process holds it. keep-me lacks
// the prefix, update-file is a file and update-link is a symlink, so all three stay.
TEST(InstallFolders, a_start_removes_the_folders_that_no_running_process_holds) {
  testing::TempFolder updates;
  // Held by this process, as by a download in progress in another start of the program.
  auto held = InstallFolder::make(updates.path());
  ASSERT_TRUE(held) << held.error().text;
  std::ofstream(held->path() / "installer") << "in use";
  // Left by a process that has ended: nobody holds it.
  std::filesystem::create_directory(updates.path() / "update-ran");
  std::ofstream(updates.path() / "update-ran" / "installer") << "ran";
  // Not install folders.
  std::filesystem::create_directory(updates.path() / "keep-me");
  std::ofstream(updates.path() / "update-file") << "a file";
  std::filesystem::create_directory_symlink(updates.path() / "keep-me",
                                            updates.path() / "update-link");

  remove_stale_install_folders(updates.path());
  std::vector<std::string> expected = {"keep-me", held->path().filename().string(), "update-file",
                                       "update-link"};
  std::vector<std::string> names = folders_in(updates.path());
  // Directory order is unspecified, so both lists are sorted before comparing.
  std::sort(expected.begin(), expected.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(std::filesystem::exists(held->path() / "installer"));
}

}  // namespace
}  // namespace updater
