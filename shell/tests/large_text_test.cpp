// The rail at GNOME's larger text sizes, started at 1.5 (GDK_DPI_SCALE) and then switched to 1.25
// as the desktop's settings would: the strip grows with the text, the rail shows whole (the active
// mark and its ring in full, inside the strip), and opening the popup moves nothing in it.

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

using fw::gtk::testing::Key;
using nlohmann::json;

constexpr std::string_view kBackground = "#17191c";
constexpr std::string_view kAccent = "#579dff";

bool near(const Rgb& a, const Rgb& b, int steps = 2) {
  auto close = [&](int x, int y) { return std::abs(x - y) <= steps; };
  return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

// The rail's pixels where the user looks for the active instance, at text scale `f` (one CSS pixel
// of the page is f screen pixels): the white mark left of the button along its whole height and
// across its whole width, the blue ring on each side, and the rail's background beyond the ring
// to the strip's last column.
::testing::AssertionResult mark_and_ring_whole(double f) {
  json button = box_in_rail(".inst.aktiv");
  auto rail = box_of("rail");
  if (!button.is_object() || !rail) return ::testing::AssertionFailure() << "no active button";
  auto left = button["left"].get<double>();
  auto top = button["top"].get<double>();
  auto right = button["right"].get<double>();
  auto bottom = button["bottom"].get<double>();
  auto at = [&](int x, int y) { return screen_pixel(rail->x + x, rail->y + y); };
  auto expect = [&](int x, int y, std::string_view colour,
                    const char* what) -> ::testing::AssertionResult {
    auto seen = at(x, y);
    if (!seen || !near(*seen, rgb_of(colour))) {
      return ::testing::AssertionFailure()
             << what << " at (" << x << ", " << y << ") shows " << ::testing::PrintToString(seen);
    }
    return ::testing::AssertionSuccess();
  };
  // The screen pixels wholly inside [from, to) of the page.
  auto first = [&](double from) { return static_cast<int>(std::ceil(from * f)); };
  auto end = [&](double to) { return static_cast<int>(std::floor(to * f)); };

  // The mark: 4 px wide, 12 px left of the button, from 10 px below its top to 10 px above its
  // bottom; its left corners are square (the engine smooths the first and last row).
  for (int y = first(top + 10) + 1; y < end(bottom - 10) - 1; ++y) {
    if (auto r = expect(first(left - 12), y, "#ffffff", "the mark's left edge"); !r) return r;
  }
  int middle = static_cast<int>(std::floor((top + bottom) / 2 * f));
  for (int x = first(left - 12); x < end(left - 8); ++x) {
    if (auto r = expect(x, middle, "#ffffff", "the mark's width"); !r) return r;
  }
  // The ring, 2 to 4 px out, in the middle of each side; beyond it the rail to its last column.
  int centre = static_cast<int>(std::floor((left + right) / 2 * f));
  const struct {
    int x, y;
    std::string_view colour;
    const char* what;
  } points[] = {
      {static_cast<int>(std::floor((left - 3) * f)), middle, kAccent, "the ring's left side"},
      {static_cast<int>(std::floor((right + 3) * f)), middle, kAccent, "the ring's right side"},
      {centre, static_cast<int>(std::floor((top - 3) * f)), kAccent, "the ring's top"},
      {centre, static_cast<int>(std::floor((bottom + 3) * f)), kAccent, "the ring's bottom"},
      {end(right + 5), middle, kBackground, "the rail beyond the ring"},
      {rail->width - 1, middle, kBackground, "the strip's last column"},
  };
  for (const auto& point : points) {
    if (auto r = expect(point.x, point.y, point.colour, point.what); !r) return r;
  }
  return ::testing::AssertionSuccess();
}

// The strip's rows from the top down to `rows`, `width` px wide, as the screen shows them.
std::vector<std::vector<Rgb>> strip_rows(int rows, int width) {
  std::vector<std::vector<Rgb>> seen;
  auto client = client_box();
  if (!client) return seen;
  for (int y = 0; y < rows; ++y) {
    seen.push_back(fw::gtk::testing::screen_row(program(), client->x, client->y + y, width)
                       .value_or(std::vector<Rgb>{}));
  }
  return seen;
}

// Where two pictures of the strip first differ by more than the engine's own unevenness from one
// drawing to the next (a few steps at the smoothed edges, where the page is drawn over a
// transparent background once the popup is open); nothing when they match. A rail that moves
// changes its pixels by far more.
std::optional<std::string> first_difference(const std::vector<std::vector<Rgb>>& a,
                                            const std::vector<std::vector<Rgb>>& b) {
  if (a.size() != b.size()) return "the pictures differ in height";
  for (std::size_t y = 0; y < a.size(); ++y) {
    if (a[y].size() != b[y].size()) return "the pictures differ in width";
    for (std::size_t x = 0; x < a[y].size(); ++x) {
      if (!near(a[y][x], b[y][x], 8)) {
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ") was " +
               ::testing::PrintToString(a[y][x]) + ", is " + ::testing::PrintToString(b[y][x]);
      }
    }
  }
  return std::nullopt;
}

TEST_F(LargeText, rail_shows_whole_at_1_5_and_1_25_and_the_popup_does_not_move_it) {
  std::string eins = instance_label(kEinsId);
  ASSERT_TRUE(eventually([&] { return page_loaded(eins, "Eins"); }));
  auto client = client_box();
  ASSERT_TRUE(client);
  // The pointer away from the rail, so that nothing there is hovered or has a tooltip.
  fw::gtk::testing::move_pointer(client->x + client->width - 20, client->y + client->height - 20);

  // Started at 1.5; then the desktop's own font resolution becomes 80 dpi, times 1.5: 1.25.
  const struct {
    const char* name;
    double dpi;  // the desktop's, before GDK_DPI_SCALE; 0: as started
    double f;
  } rows[] = {{"started_at_1_5", 0, 1.5}, {"switched_to_1_25", 80, 1.25}};
  for (const auto& row : rows) {
    if (row.dpi > 0) {
      ASSERT_TRUE(fw::gtk::testing::set_desktop_font_dpi(program(), row.dpi));
    }
    int strip = static_cast<int>(std::lround(68 * row.f));
    EXPECT_TRUE(comes_true([&] { return shown_beside_the_rail(eins, strip); })) << row.name;
    EXPECT_TRUE(eventually([] { return rail_state()["width"] == 68; }))
        << row.name << ": the rail page is " << rail_state()["width"] << " CSS px wide";
    EXPECT_TRUE(comes_true([&] { return mark_and_ring_whole(row.f); })) << row.name;
  }

  // The popup of the second button (Shift+F10) lays the rail over the window; the rows above that
  // button, with the active one, its mark and its ring, stay as they were.
  // Shift+Tab into the page reaches the "+" button, the next one the second button: the active
  // one never has the focus (the engine may leave a trace of a focus ring until it draws anew).
  ASSERT_TRUE(activate_main_window());
  fw::gtk::testing::press_shift_key(Key::Tab);
  ASSERT_TRUE(focus_comes_to("Brindlemoor hinzufügen"));
  fw::gtk::testing::press_shift_key(Key::Tab);
  ASSERT_TRUE(focus_comes_to("Zwei"));
  json zwei = box_in_rail("#leiste .inst:nth-child(2)");
  ASSERT_TRUE(zwei.is_object());
  int rows_above = static_cast<int>(std::floor((zwei["top"].get<double>() - 8) * 1.25));
  int strip = static_cast<int>(std::lround(68 * 1.25));
  std::vector<std::vector<Rgb>> before = strip_rows(rows_above, strip);
  fw::gtk::testing::press_shift_key(Key::F10);
  ASSERT_TRUE(eventually([] { return rail_state()["popup"] == "Umbenennen …Entfernen"; }));
  ASSERT_TRUE(eventually([&] { return box_of("rail") == client_box(); }));
  std::optional<std::string> moved;
  EXPECT_TRUE(eventually(
      [&] {
        moved = first_difference(before, strip_rows(rows_above, strip));
        return !moved;
      },
      5s))
      << "the rail moved when the popup opened: " << moved.value_or("");
}

}  // namespace
}  // namespace brindlemoor::testing
