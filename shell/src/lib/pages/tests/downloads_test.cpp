// Downloads of instance web views and viewer windows, played through the headless runtime: where
// the file goes, and that a viewer window goes away after requesting one.

#include "shell/src/lib/pages/downloads.h"

#include <chrono>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
  // The base SetUp starts the application first; the Downloads folder is then made empty, so each
  // test sees only the files it writes.
  void SetUp() override {
    test_support::PagesAppTest::SetUp();
    std::filesystem::create_directory(downloads());
  }
  std::filesystem::path downloads() const { return home_dir.path() / "Downloads"; }
  // Opens viewer-0 as the user would: after a user action, the marked navigation is cancelled
  // (navigate returns false) and a viewer window opens in its place.
  void open_viewer() {
    engine().user_acts("inst-a");
    ASSERT_FALSE(engine().navigate("inst-a", "https://h.example/files?app_window=1"));
    ASSERT_TRUE(window_exists("viewer-0"));
  }
  // A download that the user clicked for in the web view.
  fw::DownloadDecision download_on_click(std::string_view label, std::string_view address,
                                         std::string proposed) {
    // The user action comes first, so the engine counts the request as the user's click.
    engine().user_acts(label);
    return engine().request_download(label, address, std::move(proposed));
  }
  // Lets every close thread started so far run to its end.
  void outlast_close_threads() {
    // The predicate never holds, so this always runs the loop for the whole close delay plus a 400
    // ms margin.
    engine().run_until([] { return false; }, kViewerCloseDelay + 400ms);
  }

  TempDir home_dir;
  // HOME points at the temporary folder, so the fallback Downloads folder is home_dir/Downloads.
  ScopedVariable home{"HOME", home_dir.path().c_str()};
  // Unset, so no user-dirs configuration of the machine can pick another folder.
  ScopedVariable config_home{"XDG_CONFIG_HOME", nullptr};
};

TEST_F(DownloadsTest, requested_download_is_saved_in_downloads_under_a_free_name) {
  struct Row {
    const char* name;
    std::string proposed;
    std::vector<std::string> taken;
    std::string saved_as;
  };
  // Destinations given here are never reported finished, so their names stay held from row to row.
  // Each row's names either differ from the earlier rows' or are taken anyway, so the expectations
  // hold in this order.
  const std::vector<Row> rows = {
      {"engine_folder_is_replaced", "/var/tmp/engine/report.pdf", {}, "report.pdf"},
      {"taken_name_is_numbered",
       "/var/tmp/engine/report.pdf",
       {"report.pdf", "report (1).pdf"},
       "report (2).pdf"},
      {"relative_proposal", "plan.txt", {"plan.txt"}, "plan (1).txt"},
      {"name_bytes_that_are_no_text", "/tmp/caf\xE9.txt", {}, "caf\xEF\xBF\xBD.txt"},
      // The engine saves under the name and its suffix until the download is complete.
      {"long_name_leaves_room_for_the_engines_suffix",
       "/x/" + std::string(296, 'r') + ".pdf",
       {},
       std::string(255 - fw::kDownloadSuffixBytes - 4, 'r') + ".pdf"},
  };
  for (const Row& row : rows) {
    for (const auto& taken : row.taken) write_file(downloads() / taken, "old");
    auto decision = download_on_click("inst-a", "https://h.example/f", row.proposed);
    EXPECT_TRUE(decision.allow) << row.name;
    // Only the proposal's file name is kept. "caf\xE9" is not UTF-8, so that byte becomes the
    // replacement character EF BF BD. The long row's stem is cut so that the name plus the
    // engine's suffix fits in 255 bytes.
    EXPECT_EQ(decision.destination, (downloads() / row.saved_as).string()) << row.name;
    // Removing the old files leaves an empty folder for the next row.
    for (const auto& taken : row.taken) std::filesystem::remove(downloads() / taken);
  }
}

TEST_F(DownloadsTest, configured_download_folder_of_the_user_is_used) {
  std::filesystem::create_directories(home_dir.path() / "config");
  // The $HOME in the value is expanded to the home folder, as the expected destination shows.
  write_file(home_dir.path() / "config" / "user-dirs.dirs",
             "XDG_DOWNLOAD_DIR=\"$HOME/Heruntergeladen\"\n");
  ScopedVariable config{"XDG_CONFIG_HOME", (home_dir.path() / "config").c_str()};
  auto decision = download_on_click("inst-a", "https://h.example/f", "/x/report.pdf");
  EXPECT_EQ(decision.destination, (home_dir.path() / "Heruntergeladen" / "report.pdf").string());
}

// The umask can only be read by setting it, so it is set to 0 and put back at once.
mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// A missing folder, parents included, is made with mode 0755 less the umask before the free name
// is chosen in it.
TEST_F(DownloadsTest, missing_downloads_folder_is_made_before_the_name_is_chosen) {
  struct Row {
    const char* name;
    std::string configured;                 // XDG_DOWNLOAD_DIR, or empty for $HOME/Downloads
    std::filesystem::path expected_folder;  // under $HOME
  };
  const std::vector<Row> rows = {
      {"home_downloads", "", "Downloads"},
      {"configured_with_missing_parents", "$HOME/Ablage/Heruntergeladen", "Ablage/Heruntergeladen"},
  };
  for (const Row& row : rows) {
    // Each row starts without a Downloads folder; an empty user-dirs.dirs leaves the HOME
    // fallback.
    std::filesystem::remove_all(downloads());
    const std::filesystem::path config = home_dir.path() / "config";
    std::filesystem::create_directories(config);
    write_file(config / "user-dirs.dirs",
               row.configured.empty() ? "" : "XDG_DOWNLOAD_DIR=\"" + row.configured + "\"\n");
    ScopedVariable config_home{"XDG_CONFIG_HOME", config.c_str()};

    auto decision = download_on_click("inst-a", "https://h.example/f", "/x/report.pdf");
    const std::filesystem::path folder = home_dir.path() / row.expected_folder;
    EXPECT_TRUE(decision.allow) << row.name;
    EXPECT_EQ(decision.destination, (folder / "report.pdf").string()) << row.name;
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0) << row.name;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << row.name;
    EXPECT_EQ(info.st_mode & 0777, 0755 & ~current_umask()) << row.name;
  }
}

// Making the folder fails, so the download is still allowed but keeps the engine's proposed
// destination.
TEST_F(DownloadsTest, downloads_folder_that_cannot_be_made_leaves_the_proposal) {
  // $HOME names a plain file, so no folder can be made inside it.
  write_file(home_dir.path() / "plain", "x");
  ScopedVariable file_home{"HOME", (home_dir.path() / "plain").c_str()};
  auto decision = download_on_click("inst-a", "https://h.example/f", "/x/report.pdf");
  EXPECT_TRUE(decision.allow);
  EXPECT_EQ(decision.destination, "/x/report.pdf");
}

// Without HOME no Downloads folder is known, and "/" and "/var/tmp/.." have no file name to keep;
// either way the proposal stands.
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
    // A null value unsets HOME for this row only.
    ScopedVariable unset_home{"HOME", row.with_home ? home_dir.path().c_str() : nullptr};
    auto decision = download_on_click("inst-a", "https://h.example/f", row.proposed);
    EXPECT_TRUE(decision.allow) << row.name;
    EXPECT_EQ(decision.destination, row.proposed) << row.name;
  }
}

// Timed from the request: the window must outlast run_pending and close no sooner than
// kViewerCloseDelay, while "main" stays.
TEST_F(DownloadsTest, viewer_window_closes_about_600_ms_after_requesting_a_download) {
  open_viewer();
  auto requested = std::chrono::steady_clock::now();
  auto decision = download_on_click("viewer-0", "https://h.example/f", "/x/report.pdf");
  EXPECT_TRUE(decision.allow);
  EXPECT_EQ(decision.destination, (downloads() / "report.pdf").string());
  // Nothing waits for the download; the window is still there right after the request.
  engine().run_pending();
  EXPECT_TRUE(window_exists("viewer-0"));
  ASSERT_TRUE(wait_until_closed("viewer-0"));
  EXPECT_GE(std::chrono::steady_clock::now() - requested, kViewerCloseDelay);
  EXPECT_TRUE(window_exists("main"));
}

// The close is started for a requested download whether or not a Downloads folder is found.
TEST_F(DownloadsTest, viewer_without_a_downloads_folder_closes_all_the_same) {
  open_viewer();
  ScopedVariable unset_home{"HOME", nullptr};
  auto decision = download_on_click("viewer-0", "https://h.example/f", "/x/report.pdf");
  EXPECT_TRUE(decision.allow);
  EXPECT_EQ(decision.destination, "/x/report.pdf");
  EXPECT_TRUE(wait_until_closed("viewer-0"));
}

// Each request starts its own close thread; once both have run, only "main" and "inst-a" remain.
TEST_F(DownloadsTest, two_downloads_in_a_viewer_close_that_window_and_nothing_else) {
  open_viewer();
  (void)download_on_click("viewer-0", "https://h.example/a", "/x/a.pdf");
  (void)download_on_click("viewer-0", "https://h.example/b", "/x/b.pdf");
  ASSERT_TRUE(wait_until_closed("viewer-0"));
  // The second thread finds no viewer, or (waking at the same moment) asks a closing window to
  // close once more, which changes nothing.
  outlast_close_threads();
  EXPECT_THAT(engine().window_labels(), ::testing::ElementsAre("main"));
  EXPECT_THAT(engine().webview_labels(), ::testing::ElementsAre("inst-a"));
}

// Once the user has closed viewer-0, the waiting thread issues no close_window for it, as the
// engine's log shows.
TEST_F(DownloadsTest, viewer_closed_by_the_user_meanwhile_is_not_looked_for_again) {
  open_viewer();
  (void)download_on_click("viewer-0", "https://h.example/a", "/x/a.pdf");
  engine().user_close("viewer-0");
  outlast_close_threads();
  EXPECT_THAT(engine().log(), Not(Contains("close_window viewer-0")));
  EXPECT_TRUE(window_exists("main"));
}

// The file name that a download of `name` from the instance page, clicked for, is given.
std::string requested_name(fw::headless::HeadlessRuntime& engine, const std::string& name) {
  engine.user_acts("inst-a");
  return std::filesystem::path(
             engine.request_download("inst-a", "https://h.example/" + name, "/x/" + name)
                 .destination)
      .filename()
      .string();
}

// Trace: four unfinished requests get same.txt, then (1), (2) and (3). The first then succeeds
// with its file written and the second fails. The next request finds (1) free again; the one after
// it finds same.txt (a file) and (1) to (3) (held) taken, so it gets (4).
TEST_F(DownloadsTest, downloads_running_at_once_get_names_of_their_own_until_each_ends) {
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) names.push_back(requested_name(engine(), "same.txt"));
  EXPECT_THAT(names,
              ::testing::ElementsAre("same.txt", "same (1).txt", "same (2).txt", "same (3).txt"));
  // The first is saved (its file is there), the second fails (nothing is left of it): the
  // second's name is free again, the first's is taken by its file, the others' by their downloads.
  write_file(downloads() / "same.txt", "saved");
  // Success releases the held name, but the file written just before keeps it taken.
  engine().finish_download("inst-a", "https://h.example/same.txt",
                           (downloads() / "same.txt").string(), true);
  engine().finish_download("inst-a", "https://h.example/same.txt",
                           (downloads() / "same (1).txt").string(), false);
  EXPECT_EQ(requested_name(engine(), "same.txt"), "same (1).txt");
  EXPECT_EQ(requested_name(engine(), "same.txt"), "same (4).txt");
}

// Only the failure is told: a warning titled "Brindlemoor" with the file's name, owned by "main".
TEST_F(DownloadsTest, failed_download_is_told_once_and_a_saved_one_is_not) {
  const std::string saved = (downloads() / requested_name(engine(), "a.pdf")).string();
  const std::string lost = (downloads() / requested_name(engine(), "vertrag.pdf")).string();
  engine().finish_download("inst-a", "https://h.example/a.pdf", saved, true);
  EXPECT_TRUE(engine().dialogs().empty());
  engine().finish_download("inst-a", "https://h.example/vertrag.pdf", lost, false);
  // The dialog is counted only after pending tasks run.
  engine().run_pending();
  ASSERT_EQ(engine().dialogs().size(), 1u);
  const fw::headless::ShownDialog told = engine().dialogs()[0];
  EXPECT_EQ(told.text, "Der Download ging nicht: vertrag.pdf");
  EXPECT_EQ(told.title, "Brindlemoor");
  EXPECT_EQ(told.kind, fw::MessageKind::Warning);
  EXPECT_EQ(told.parent_label, "main");
  EXPECT_FALSE(told.buttons);
}

TEST_F(DownloadsTest, download_of_a_viewer_closed_meanwhile_holds_its_name_and_tells_its_failure) {
  open_viewer();
  // The viewer's id is read while the viewer exists, so the finish can still be reported after its
  // label is gone.
  const fw::WebviewId viewer = engine().webview_id("viewer-0");
  const std::string destination =
      download_on_click("viewer-0", "https://h.example/r", "/x/report.pdf").destination;
  ASSERT_EQ(destination, (downloads() / "report.pdf").string());
  ASSERT_TRUE(wait_until_closed("viewer-0"));
  // Until the finish is reported, report.pdf stays held even though its window has closed.
  EXPECT_EQ(requested_name(engine(), "report.pdf"), "report (1).pdf");
  engine().finish_download(viewer, "https://h.example/r", destination, false);
  engine().run_pending();
  ASSERT_EQ(engine().dialogs().size(), 1u);
  EXPECT_EQ(engine().dialogs()[0].text, "Der Download ging nicht: report.pdf");
  // After the failure is reported, the name is free again.
  EXPECT_EQ(requested_name(engine(), "report.pdf"), "report.pdf");
}

// Finishes that match no request neither put anything in the Downloads folder nor start a close,
// so viewer-0 stays; the second finish has no destination at all.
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
