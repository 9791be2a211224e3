// Mail links that would have a mail program attach local files: the user clicks each on a hostile
// page, and the system's mail program (a recording stand-in) is started with the address as it may
// go, or not at all.

#include <optional>

#include "platform/framework/runtime/gtk/tests/recording_handler.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

using fw::gtk::testing::recorded_addresses;

// A link of its own for each address, below the ones before, that opens apart and counts the
// clicks it gets in `window.clicks` (a click asks for its new window in the same task).
constexpr std::string_view kAddMailLink = R"(
  const link = document.createElement('a');
  link.id = id;
  link.target = '_blank';
  link.href = address;
  link.textContent = 'Schreiben Sie uns';
  link.style.cssText = 'display: block; margin: 8px 80px; font-size: 20px';
  link.addEventListener('click', () => { window.clicks = (window.clicks || 0) + 1; });
  document.body.append(link);
  return true;)";

TEST_F(HostileInstanceBesideMailProgram,
       mail_links_reach_the_mail_program_without_fragment_or_attachment_fields) {
  std::string feind = instance_label(kFeindId);
  ASSERT_TRUE(eventually([&] { return page_loaded(feind, "Feind"); }));
  struct Row {
    const char* link;
    std::optional<std::string> handed_on;  // nothing: the mail program is not started
  };
  // A refused row is followed by one that starts the program: what it records then shows that the
  // refused one started nothing.
  const Row rows[] = {
      {"mailto:a@b.example#?attach=/etc/passwd", "mailto:a@b.example"},
      {"mailto:a@b.example?subject=x#&attach=/etc/passwd", "mailto:a@b.example?subject=x"},
      {"mailto:a@b.example%3Fattach=/etc/passwd", std::nullopt},
      {"mailto:a@b.example?subject=Hallo&ATTACH=%2Fetc%2Fpasswd&body=x",
       "mailto:a@b.example?subject=Hallo&body=x"},
      {"mailto:a@b.example?subject=x%26attach%3D%2Fetc%2Fpasswd", "mailto:a@b.example"},
      {"mailto:ende@b.example?subject=Ende", "mailto:ende@b.example?subject=Ende"},
  };
  std::vector<std::string> expected;
  int clicks = 0;
  for (const Row& row : rows) {
    const std::string id = "post-" + std::to_string(++clicks);
    ASSERT_EQ(in_page(feind, kAddMailLink, {{"id", id}, {"address", row.link}}), true) << row.link;
    ASSERT_TRUE(click_element(feind, "#" + id)) << row.link;
    ASSERT_TRUE(eventually([&] { return in_page(feind, "return window.clicks") == clicks; }))
        << row.link;
    if (!row.handed_on) continue;
    expected.push_back(*row.handed_on);
    EXPECT_TRUE(eventually([&] { return recorded_addresses("mailto").size() >= expected.size(); }))
        << row.link;
    EXPECT_EQ(recorded_addresses("mailto"), expected) << row.link;
  }
  // The page stays where it was.
  EXPECT_TRUE(page_loaded(feind, "Feind"));
}

}  // namespace
}  // namespace brindlemoor::testing
