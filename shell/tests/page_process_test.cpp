// Web processes that end (killed here as a crash or the system's memory killer would): every view
// of the program loads its page again by itself, the rail's popup no longer covers the window and
// its form works, and a page that is killed again right after its restart shows a notice until the
// user loads it again.

#include <csignal>

#include <X11/keysym.h>
#include <unistd.h>

#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "platform/framework/window.h"
#include "shell/tests/engine_processes.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/test_sites.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

using nlohmann::json;

// The web process that runs the web view's page: the one that works while the page spins.
std::optional<pid_t> web_process_of(const std::string& label) {
  return busy_during(web_processes_below(::getpid()), [&] {
    (void)in_page(label, "const end = performance.now() + 400; while (performance.now() < end) {}");
  });
}

// Kills the web view's web process as the system's memory killer would, after marking its page.
::testing::AssertionResult kill_web_process_of(const std::string& label) {
  if (in_page(label, "window.vorher = true; return true") != true) {
    return ::testing::AssertionFailure() << label << " runs no script";
  }
  // Asked again while another process happens to work as well (a busy machine).
  std::optional<pid_t> pid;
  for (int attempt = 0; attempt < 5 && !pid; ++attempt) pid = web_process_of(label);
  if (!pid) return ::testing::AssertionFailure() << "no web process stands out for " << label;
  if (::kill(*pid, SIGKILL) != 0) return ::testing::AssertionFailure() << "cannot kill " << *pid;
  return ::testing::AssertionSuccess();
}

// Whether the web view shows a new document of its page, loaded after the mark.
::testing::AssertionResult loaded_again(const std::string& label, const std::string& title) {
  json state = in_page(label, R"(
    return [window.vorher === true, document.readyState, document.title];)");
  if (state != json::array({false, "complete", title})) {
    return ::testing::AssertionFailure() << label << ": " << state.dump();
  }
  return ::testing::AssertionSuccess();
}

// Whether the middle of the web view shows the site's background colour, as the user sees it.
::testing::AssertionResult shows_background(const std::string& label, const TestSite& site) {
  auto box = box_of(label);
  if (!box) return ::testing::AssertionFailure() << label << " is not shown";
  auto pixel = screen_pixel(box->x + box->width / 2, box->y + box->height - 40);
  if (pixel != rgb_of(site.background)) {
    return ::testing::AssertionFailure() << label << " shows " << ::testing::PrintToString(pixel);
  }
  return ::testing::AssertionSuccess();
}

TEST_F(StoredInstances, every_view_whose_web_process_is_killed_loads_its_page_again) {
  const std::string eins = instance_label(kEinsId);
  const std::string zwei = instance_label(kZweiId);
  ASSERT_TRUE(eventually([&] { return page_loaded(eins, "Eins"); }));
  ASSERT_TRUE(eventually([] { return rail_state()["buttons"].size() == 3; }));

  // A background instance: Zwei is killed while Eins is shown, and is whole when switched to.
  ASSERT_TRUE(click_element("rail", "#leiste .inst:nth-child(2)"));
  ASSERT_TRUE(eventually([&] { return page_loaded(zwei, "Zwei"); }));
  ASSERT_TRUE(click_element("rail", "#leiste .inst:nth-child(1)"));
  ASSERT_TRUE(comes_true([&] { return shown_beside_the_rail(eins); }));
  ASSERT_TRUE(kill_web_process_of(zwei));
  ASSERT_TRUE(click_element("rail", "#leiste .inst:nth-child(2)"));
  EXPECT_TRUE(comes_true([&] { return loaded_again(zwei, "Zwei"); }));
  EXPECT_TRUE(comes_true([&] { return shows_background(zwei, site_zwei()); }));

  // The active instance.
  ASSERT_TRUE(click_element("rail", "#leiste .inst:nth-child(1)"));
  ASSERT_TRUE(comes_true([&] { return shown_beside_the_rail(eins); }));
  ASSERT_TRUE(kill_web_process_of(eins));
  EXPECT_TRUE(comes_true([&] { return loaded_again(eins, "Eins"); }));
  EXPECT_TRUE(comes_true([&] { return shows_background(eins, site_eins()); }));

  // A viewer window, opened from the page by a link for a new tab.
  ASSERT_EQ(in_page(eins, R"(
    const link = document.createElement('a');
    link.id = 'neu';
    link.href = '/?viewer=1';
    link.target = '_blank';
    link.textContent = 'Neuer Tab';
    link.style.cssText = 'display: block; font-size: 40px; margin: 20px;';
    document.body.append(link);
    return true;)"),
            true);
  ASSERT_TRUE(click_element(eins, "#neu"));
  ASSERT_TRUE(eventually([] { return page_loaded("viewer-0", "Eins"); }));
  ASSERT_TRUE(kill_web_process_of("viewer-0"));
  EXPECT_TRUE(comes_true([] { return loaded_again("viewer-0", "Eins"); }));
  EXPECT_TRUE(comes_true([] { return shows_background("viewer-0", site_eins()); }));
  // The user closes it: it lies over the main window.
  auto viewer = fw::window_by_label(program(), "viewer-0");
  ASSERT_TRUE(viewer);
  ASSERT_TRUE(fw::close_window(*viewer));
  ASSERT_TRUE(eventually([] { return !fw::window_by_label(program(), "viewer-0"); }));

  // The rail, killed while its popup covers the window: it comes back as the narrow rail beside
  // the instance, and its form still adds an instance.
  ASSERT_TRUE(click_element("rail", "#leiste .inst:nth-child(1)", Button::Right));
  ASSERT_TRUE(eventually([] { return rail_state()["popup"].is_string(); }));
  ASSERT_TRUE(eventually([] { return box_of("rail") == client_box(); }));
  ASSERT_TRUE(kill_web_process_of("rail"));
  EXPECT_TRUE(comes_true([] { return loaded_again("rail", "Brindlemoor"); }));
  EXPECT_TRUE(comes_true([&] { return shown_beside_the_rail(eins); }));
  EXPECT_TRUE(comes_true([&] { return shows_background(eins, site_eins()); }));
  ASSERT_TRUE(eventually([] { return rail_state()["buttons"].size() == 3; }))
      << rail_state().dump();
  ASSERT_TRUE(click_element("rail", "#leiste .plus"));
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("n"); })) << rail_state().dump();
  ASSERT_TRUE(submit_form("Drei", "drei.example"));
  EXPECT_TRUE(eventually([] { return store_json()["instances"].size() == 3; })) << *store_text();
  EXPECT_TRUE(eventually([] { return rail_state()["buttons"].size() == 4; }))
      << rail_state().dump();
}

TEST_F(StoredInstances, page_killed_again_right_after_its_restart_shows_a_notice_until_reloaded) {
  const std::string eins = instance_label(kEinsId);
  ASSERT_TRUE(eventually([&] { return page_loaded(eins, "Eins"); }));
  ASSERT_TRUE(kill_web_process_of(eins));
  ASSERT_TRUE(comes_true([&] { return loaded_again(eins, "Eins"); }));

  ASSERT_TRUE(kill_web_process_of(eins));
  constexpr std::string_view kNotice = R"(
    return [document.title, document.querySelector('p').textContent,
            document.querySelector('a').textContent];)";
  EXPECT_TRUE(eventually([&] {
    return in_page(eins, kNotice) ==
           json::array({"Die Seite ist abgestürzt",
                        "Sie ist nach dem Neuladen gleich wieder abgestürzt. Mit dem Link unten "
                        "lädst du sie noch einmal.",
                        "Seite neu laden"});
  })) << in_page(eins, kNotice).dump();
  EXPECT_TRUE(comes_true([&] { return shown_beside_the_rail(eins); }));

  // Its link loads the page again; so does Ctrl+R.
  ASSERT_TRUE(click_element(eins, "a"));
  EXPECT_TRUE(comes_true([&] { return loaded_again(eins, "Eins"); }));
}

}  // namespace
}  // namespace brindlemoor::testing
