// Downloads of instance web views and viewer windows, played through the headless runtime: where
// the file goes, and that a viewer window goes away after requesting one.

#include "shell/src/lib/pages/downloads.h"

#include <chrono>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/src/lib/instances/tests/test_files.h"
#include "shell/src/lib/pages/tests/pages_app.h"
#include "shell/src/lib/pages/viewer_window.h"

namespace brindlemoor {
namespace {

using namespace std::chrono_literals;
using test_support::ScopedVariable;
using test_support::TempDir;
using test_support::write_file;
using ::testing::Contains;
using ::testing::Not;

// $HOME is a fresh folder with an empty Downloads folder; no XDG configuration folder is set.
class DownloadsTest : public test_support::PagesAppTest {
 protected:
  void SetUp() override {
    test_support::PagesAppTest::SetUp();
    std::filesystem::create_directory(downloads());
  }
  std::filesystem::path downloads() const { return home_dir.path() / "Downloads"; }
  void open_viewer() {
    ASSERT_FALSE(engine().navigate("inst-a", "https://h.example/files?app_window=1"));
    ASSERT_TRUE(window_exists("viewer-0"));
  }
  // Lets every close thread started so far run to its end.
  void outlast_close_threads() {
    engine().run_until([] { return false; }, kViewerCloseDelay + 400ms);
  }

  TempDir home_dir;
  ScopedVariable home{"HOME", home_dir.path().c_str()};
  ScopedVariable config_home{"XDG_CONFIG_HOME", nullptr};
};

TEST_F(DownloadsTest, requested_download_is_saved_in_downloads_under_a_free_name) {
  struct Row {
    const char* name;
    std::string proposed;
    std::vector<std::string> taken;
    std::string saved_as;
  };
  const std::vector<Row> rows = {
      {"engine_folder_is_replaced", "/var/tmp/engine/report.pdf", {}, "report.pdf"},
      {"taken_name_is_numbered",
       "/var/tmp/engine/report.pdf",
       {"report.pdf", "report (1).pdf"},
       "report (2).pdf"},
      {"relative_proposal", "plan.txt", {"plan.txt"}, "plan (1).txt"},
      {"name_bytes_that_are_no_text", "/tmp/caf\xE9.txt", {}, "caf\xEF\xBF\xBD.txt"},
  };
  for (const Row& row : rows) {
    for (const auto& taken : row.taken) write_file(downloads() / taken, "old");
    auto decision = engine().request_download("inst-a", "https://h.example/f", row.proposed);
    EXPECT_TRUE(decision.allow) << row.name;
    EXPECT_EQ(decision.destination, (downloads() / row.saved_as).string()) << row.name;
    for (const auto& taken : row.taken) std::filesystem::remove(downloads() / taken);
  }
}

TEST_F(DownloadsTest, configured_download_folder_of_the_user_is_used) {
  std::filesystem::create_directories(home_dir.path() / "config");
  write_file(home_dir.path() / "config" / "user-dirs.dirs",
             "XDG_DOWNLOAD_DIR=\"$HOME/Heruntergeladen\"\n");
  ScopedVariable config{"XDG_CONFIG_HOME", (home_dir.path() / "config").c_str()};
  auto decision = engine().request_download("inst-a", "https://h.example/f", "/x/report.pdf");
  EXPECT_EQ(decision.destination, (home_dir.path() / "Heruntergeladen" / "report.pdf").string());
}

TEST_F(DownloadsTest, proposal_stands_without_a_folder_or_a_file_name) {
  struct Row {
    const char* name;
    bool with_home;
    std::string proposed;
  };
  const std::vector<Row> rows = {
      {"no_downloads_folder", false, "/var/tmp/engine/report.pdf"},
      {"bare_root", true, "/"},
      {"parent_folder_reference", true, "/var/tmp/.."},
  };
  for (const Row& row : rows) {
    ScopedVariable unset_home{"HOME", row.with_home ? home_dir.path().c_str() : nullptr};
    auto decision = engine().request_download("inst-a", "https://h.example/f", row.proposed);
    EXPECT_TRUE(decision.allow) << row.name;
    EXPECT_EQ(decision.destination, row.proposed) << row.name;
  }
}

TEST_F(DownloadsTest, viewer_window_closes_about_600_ms_after_requesting_a_download) {
  open_viewer();
  auto requested = std::chrono::steady_clock::now();
  auto decision = engine().request_download("viewer-0", "https://h.example/f", "/x/report.pdf");
  EXPECT_TRUE(decision.allow);
  EXPECT_EQ(decision.destination, (downloads() / "report.pdf").string());
  // Nothing waits for the download; the window is still there right after the request.
  engine().run_pending();
  EXPECT_TRUE(window_exists("viewer-0"));
  ASSERT_TRUE(wait_until_closed("viewer-0"));
  EXPECT_GE(std::chrono::steady_clock::now() - requested, kViewerCloseDelay);
  EXPECT_TRUE(window_exists("main"));
}

TEST_F(DownloadsTest, viewer_without_a_downloads_folder_closes_all_the_same) {
  open_viewer();
  ScopedVariable unset_home{"HOME", nullptr};
  auto decision = engine().request_download("viewer-0", "https://h.example/f", "/x/report.pdf");
  EXPECT_TRUE(decision.allow);
  EXPECT_EQ(decision.destination, "/x/report.pdf");
  EXPECT_TRUE(wait_until_closed("viewer-0"));
}

TEST_F(DownloadsTest, two_downloads_in_a_viewer_close_that_window_and_nothing_else) {
  open_viewer();
  (void)engine().request_download("viewer-0", "https://h.example/a", "/x/a.pdf");
  (void)engine().request_download("viewer-0", "https://h.example/b", "/x/b.pdf");
  ASSERT_TRUE(wait_until_closed("viewer-0"));
  // The second thread finds no viewer, or (waking at the same moment) asks a closing window to
  // close once more, which changes nothing.
  outlast_close_threads();
  EXPECT_THAT(engine().window_labels(), ::testing::ElementsAre("main"));
  EXPECT_THAT(engine().webview_labels(), ::testing::ElementsAre("inst-a"));
}

TEST_F(DownloadsTest, viewer_closed_by_the_user_meanwhile_is_not_looked_for_again) {
  open_viewer();
  (void)engine().request_download("viewer-0", "https://h.example/a", "/x/a.pdf");
  engine().user_close("viewer-0");
  outlast_close_threads();
  EXPECT_THAT(engine().log(), Not(Contains("close_window viewer-0")));
  EXPECT_TRUE(window_exists("main"));
}

TEST_F(DownloadsTest, finished_download_changes_nothing_and_closes_nothing) {
  open_viewer();
  engine().finish_download("inst-a", "https://h.example/a", (downloads() / "a.pdf").string(), true);
  engine().finish_download("viewer-0", "https://h.example/a", std::nullopt, false);
  outlast_close_threads();
  EXPECT_TRUE(window_exists("viewer-0"));
  EXPECT_TRUE(std::filesystem::is_empty(downloads()));
}

}  // namespace
}  // namespace brindlemoor
