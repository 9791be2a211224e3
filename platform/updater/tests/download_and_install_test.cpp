#include "platform/updater/download_and_install.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/updater/install_update.h"
#include "platform/updater/tests/fake_services.h"
#include "platform/updater/tests/signing_key.h"

namespace updater {
namespace {

using testing::FakeAnswer;
using testing::FakeHttp;
using testing::FakeProcess;
using testing::ProcessEnded;

constexpr const char* kPackageUrl = "https://updates.test/brindlemoor-0.4.5";
const std::string kPackage = "#!/bin/sh\necho installing \"$@\"\n";

class DownloadAndInstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { key_ = new testing::SigningKey(); }
  static void TearDownTestSuite() { delete key_; }

  AvailableUpdate update(std::string signature) {
    AvailableUpdate update;
    update.version = "0.4.5";
    update.current_version = "0.4.4";
    update.download_url = *url::url_parse(kPackageUrl);
    update.signature = std::move(signature);
    update.target = "linux";
    update.download.public_key = key_->public_key();
    update.download.install_mode = InstallMode::Passive;
    update.download.services = UpdaterServices{http.factory(), process};
    return update;
  }

  // Runs the operation; the number in the result is the exit code when the process "ended".
  struct Run {
    base::Result<void, UpdateError> result = {};
    std::optional<int> ended;
  };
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
  FakeHttp http;
  std::shared_ptr<FakeProcess> process = std::make_shared<FakeProcess>();
  std::size_t received = 0;
  int finished = 0;
};
testing::SigningKey* DownloadAndInstallTest::key_ = nullptr;

TEST_F(DownloadAndInstallTest, a_verified_package_is_started_passive_and_the_process_ends_with_0) {
  http.answer(kPackageUrl, FakeAnswer{200, kPackage});
  const Run outcome = run(update(key_->sign(kPackage)));
  ASSERT_EQ(outcome.ended, 0);
  EXPECT_EQ(process->end_codes(), std::vector<int>{0});

  const auto started = process->started();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].arguments, std::vector<std::string>{"--passive"});
  EXPECT_EQ(started[0].content, kPackage);
  EXPECT_TRUE(started[0].regular_file);
  EXPECT_EQ(started[0].file_mode, std::filesystem::perms::owner_all);
  EXPECT_EQ(started[0].folder_mode, std::filesystem::perms::owner_all);

  const auto requests = http.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].url, kPackageUrl);
  EXPECT_EQ(received, kPackage.size());
  EXPECT_EQ(finished, 1);
}

TEST_F(DownloadAndInstallTest, failures_install_nothing_and_say_why) {
  struct Row {
    const char* name;
    FakeAnswer answer;
    std::string signature;
    const char* text;
  };
  const Row rows[] = {
      {"not_found", FakeAnswer{404, "missing"}, key_->sign(kPackage),
       "Download request failed with status: 404 Not Found"},
      {"server_error", FakeAnswer{503}, key_->sign(kPackage),
       "Download request failed with status: 503 Service Unavailable"},
      {"unregistered_status", FakeAnswer{599}, key_->sign(kPackage),
       "Download request failed with status: 599 <unknown status code>"},
      {"connection_lost", FakeAnswer{200, "", HttpError::Kind::Send}, key_->sign(kPackage),
       "error sending request for url (https://updates.test/brindlemoor-0.4.5)"},
      {"body_broken", FakeAnswer{200, "", HttpError::Kind::Body}, key_->sign(kPackage),
       "request or response body error for url (https://updates.test/brindlemoor-0.4.5)"},
      {"tampered_package", FakeAnswer{200, kPackage + "rm -rf ~\n"}, key_->sign(kPackage),
       "The signature verification failed"},
      {"signed_by_another_key", FakeAnswer{200, kPackage}, testing::SigningKey().sign(kPackage),
       "The signature verification failed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    http.answer(kPackageUrl, row.answer);
    const Run outcome = run(update(row.signature));
    EXPECT_FALSE(outcome.ended);
    ASSERT_FALSE(outcome.result);
    EXPECT_EQ(outcome.result.error().text, row.text);
  }
  EXPECT_TRUE(process->started().empty());
  EXPECT_TRUE(process->end_codes().empty());
}

TEST_F(DownloadAndInstallTest, an_installer_that_cannot_start_leaves_the_process_running) {
  http.answer(kPackageUrl, FakeAnswer{200, kPackage});
  process->refuse_start("Permission denied");
  const Run outcome = run(update(key_->sign(kPackage)));
  EXPECT_FALSE(outcome.ended);
  ASSERT_FALSE(outcome.result);
  EXPECT_EQ(outcome.result.error().text, "Could not start the installer: Permission denied");
}

TEST(InstallUpdate, a_folder_that_cannot_be_made_is_an_error_before_anything_starts) {
  const char* old = std::getenv("TMPDIR");
  const std::optional<std::string> kept = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("TMPDIR", "/nonexistent/folder", 1);
  auto process = std::make_shared<FakeProcess>();
  DownloadSettings settings;
  settings.services.process = process;
  const std::string package = "x";
  const auto result = install_update(
      std::span(reinterpret_cast<const std::uint8_t*>(package.data()), package.size()), settings);
  if (kept) {
    ::setenv("TMPDIR", kept->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text,
            "Could not make a folder for the update: No such file or directory");
  EXPECT_TRUE(process->started().empty());
}

TEST(InstallUpdate, each_mode_has_its_installer_arguments) {
  EXPECT_EQ(installer_arguments(InstallMode::Passive), std::vector<std::string>{"--passive"});
  EXPECT_EQ(installer_arguments(InstallMode::Quiet), std::vector<std::string>{"--quiet"});
  EXPECT_TRUE(installer_arguments(InstallMode::BasicUi).empty());
}

}  // namespace
}  // namespace updater
