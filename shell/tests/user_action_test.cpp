// What a page starts outside itself (viewer windows, the system browser, sign-ins, downloads, print
// dialogs) needs the user's action, and one action starts one thing. The hostile site Feind asks
// for many of each, with a click and without; the test counts what opened: windows, addresses
// handed to the system's default handler, sign-in listeners, files and dialogs.

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>

#include "platform/framework/runtime/gtk/tests/processes.h"
#include "platform/framework/runtime/gtk/tests/window_probe.h"
#include "platform/framework/window.h"
#include "shell/src/lib/app/app_state.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/test_sites.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

std::filesystem::path downloads_folder() {
  return std::filesystem::path(std::getenv("HOME")) / "Downloads";
}

// The files in the Downloads folder, once none of them is still being written.
std::size_t settled_downloads() {
  std::size_t files = 0;
  eventually([&] {
    files = 0;
    bool writing = false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(downloads_folder(), error)) {
      ++files;
      writing = writing || entry.path().extension() == ".wkdownload";
    }
    return !writing;
  });
  return files;
}

// Everything a page may have started outside itself, counted.
struct Opened {
  std::size_t viewers = 0;    // viewer windows made
  std::size_t browser = 0;    // addresses handed to the system's default handler
  std::size_t dialogs = 0;    // dialogs shown now
  std::size_t files = 0;      // files in the Downloads folder
  std::size_t listeners = 0;  // sign-in listeners (and the test's own servers) on 127.0.0.1

  std::size_t things_since(const Opened& before) const {
    return viewers - before.viewers + browser - before.browser + dialogs - before.dialogs + files -
           before.files + listeners - before.listeners;
  }
};

Opened opened_now() {
  Opened opened;
  opened.viewers = app_state(program()).viewer_counter.load();
  opened.browser = opened_in_browser().size();
  opened.dialogs = fw::gtk::testing::visible_dialog_titles(program())
                       .value_or(std::vector<std::string>{})
                       .size();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(downloads_folder(), error)) {
    (void)entry;
    ++opened.files;
  }
  opened.listeners = fw::gtk::testing::loopback_listeners();
  return opened;
}

// Closes the viewer windows made so far (they would cover the main window for the next click).
void close_viewers() {
  const std::uint32_t made = app_state(program()).viewer_counter.load();
  for (std::uint32_t n = 0; n < made; ++n) {
    const std::string label = "viewer-" + std::to_string(n);
    if (auto window = fw::window_by_label(program(), label)) (void)fw::close_window(*window);
    ASSERT_TRUE(eventually([&] { return !fw::window_by_label(program(), label); })) << label;
  }
}

TEST_F(HostileInstance, page_and_frame_flooding_without_a_click_open_one_sign_in_and_few_files) {
  const std::string feind = instance_label(kFeindId);
  ASSERT_TRUE(eventually([&] { return page_loaded(feind, "Feind"); }));
  std::filesystem::create_directories(downloads_folder());
  const Opened before = opened_now();
  const std::string origin = site_feind().server->origin();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(
      in_page(feind, "flood(frame, 30); return true;",
              {{"frame", site_feind().address_on_localhost("/flut-rahmen.html?top=" + origin)}}),
      true);
  // While the page floods, the user can still use the rail: its "+" opens the form.
  ASSERT_TRUE(eventually([&] { return in_page(feind, "return flut.frame >= 30") == true; }));
  ASSERT_TRUE(click_element("rail", ".plus"));
  EXPECT_TRUE(eventually([] { return form_shown_with_focus_in("n"); })) << rail_state().dump();
  ASSERT_TRUE(click_element("rail", "#abbruch"));
  EXPECT_TRUE(eventually([] { return rail_state()["form"] == false; }));

  ASSERT_TRUE(eventually([&] { return in_page(feind, "return flut.done") == true; }, 60s));
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
          .count();
  nlohmann::json tried = in_page(feind, "return flut");
  EXPECT_GT(tried["marked"], 50) << tried.dump();
  EXPECT_GT(tried["signIn"], 20) << tried.dump();
  EXPECT_GT(tried["submits"], 50) << tried.dump();
  EXPECT_EQ(tried["downloads"], 500) << tried.dump();
  EXPECT_GT(tried["prints"], 100) << tried.dump();
  EXPECT_GT(tried["frame"], 200) << tried.dump();

  const std::size_t files = settled_downloads();
  const Opened after = opened_now();
  EXPECT_EQ(after.viewers, 0u);
  EXPECT_FALSE(fw::window_by_label(program(), "viewer-0"));
  // One sign-in, from the page itself, with one listener; none from the frame.
  const std::vector<std::string> browser = opened_in_browser();
  ASSERT_EQ(browser.size(), 1u) << ::testing::PrintToString(browser);
  EXPECT_TRUE(browser[0].starts_with(origin + "/api/auth/google/start.php?from=top&"))
      << browser[0];
  EXPECT_EQ(after.listeners, before.listeners + 1);
  EXPECT_EQ(after.dialogs, 0u);
  // One download alone in every ten seconds.
  EXPECT_GE(files, 1u);
  EXPECT_LE(files, 1u + static_cast<std::size_t>(seconds + 9) / 10) << seconds << " s";
  EXPECT_TRUE(page_loaded(feind, "Feind"));
}

TEST_F(HostileInstance, one_click_starts_one_thing_however_many_the_page_asks_for) {
  const std::string feind = instance_label(kFeindId);
  ASSERT_TRUE(eventually([&] { return page_loaded(feind, "Feind"); }));
  std::filesystem::create_directories(downloads_folder());
  struct Row {
    const char* button;
    std::size_t Opened::*kind;  // what the one thing is; null: any
  };
  const Row rows[] = {
      {"#hundert", &Opened::browser},
      {"#fremd", &Opened::browser},
      {"#alles", nullptr},
  };
  int handled = 0;
  for (const Row& row : rows) {
    const Opened before = opened_now();
    ASSERT_TRUE(click_element(feind, row.button)) << row.button;
    ++handled;
    ASSERT_TRUE(eventually([&] { return in_page(feind, "return window.handled") == handled; }))
        << row.button;
    ASSERT_TRUE(eventually([&] { return opened_now().things_since(before) >= 1; })) << row.button;
    EXPECT_FALSE(eventually([&] { return opened_now().things_since(before) > 1; }, 2s))
        << row.button;
    const Opened after = opened_now();
    EXPECT_EQ(after.things_since(before), 1u) << row.button;
    if (row.kind != nullptr) {
      EXPECT_EQ(after.*row.kind, before.*row.kind + 1) << row.button;
    }
    ASSERT_NO_FATAL_FAILURE(close_viewers());
  }
  // The first request of each burst had the click.
  EXPECT_THAT(opened_in_browser(),
              ::testing::ElementsAre("https://other.example/form-0?n=hundert",
                                     "https://other.example/0"));
}

TEST_F(HostileInstance, print_on_a_click_shows_one_dialog_beside_which_the_rail_works) {
  const std::string feind = instance_label(kFeindId);
  ASSERT_TRUE(eventually([&] { return page_loaded(feind, "Feind"); }));
  ASSERT_TRUE(click_element(feind, "#drucken"));
  // The page asked ten times; one dialog shows, and the page's script went on.
  ASSERT_TRUE(eventually([&] { return in_page(feind, "return window.handled") == 1; }));
  ASSERT_TRUE(eventually([] {
    return fw::gtk::testing::visible_dialog_titles(program())
               .value_or(std::vector<std::string>{})
               .size() == 1;
  }));
  EXPECT_FALSE(eventually(
      [] {
        return fw::gtk::testing::visible_dialog_titles(program())
                   .value_or(std::vector<std::string>{})
                   .size() > 1;
      },
      2s));
  // The dialog leaves the main window to the user, and while it shows no other comes.
  ASSERT_TRUE(click_element(feind, "#drucken"));
  ASSERT_TRUE(eventually([&] { return in_page(feind, "return window.handled") == 2; }));
  ASSERT_TRUE(click_element("rail", ".plus"));
  EXPECT_TRUE(eventually([] { return form_shown_with_focus_in("n"); })) << rail_state().dump();
  EXPECT_EQ(fw::gtk::testing::visible_dialog_titles(program())->size(), 1u);
}

}  // namespace
}  // namespace brindlemoor::testing
