#pragma once

// Windows by label.
//
// A WindowRef is a shared reference to a window record: copying is cheap, dropping one closes
// nothing, and operations on a window that has since closed fail with ErrorKind::WindowNotFound.
// Window labels are unique among windows (web views have a label space of their own).
//
// Threading: every function may be called from any thread. Off the event-loop thread, operations
// are posted to the loop; those that return a value (sizes, scale factor, created windows) wait for
// the answer, the others return once posted. Lookups by label read the registry directly.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/app.h"
#include "platform/framework/geometry.h"

namespace fw {

namespace detail {
struct WindowRecord;
struct WebviewRecord;
}  // namespace detail

class WebviewRef;

class WindowRef {
 public:
  explicit WindowRef(std::shared_ptr<detail::WindowRecord> record) : record_(std::move(record)) {}
  const std::string& label() const;
  detail::WindowRecord& record() const { return *record_; }
  friend bool operator==(const WindowRef& a, const WindowRef& b) { return a.record_ == b.record_; }

 private:
  std::shared_ptr<detail::WindowRecord> record_;
};

// What a window builder describes; every attribute not set keeps the framework's default
// (800 × 600, resizable, decorated, no minimum, the application menu and default icon, the
// theme's background).
struct WindowBuilder {
  ApplicationHandle app;
  std::string label;
  std::string title;
  std::optional<LogicalSize> inner_size;
  std::optional<double> min_inner_width;
  std::optional<double> min_inner_height;
  std::optional<std::uint32_t> background;
};

WindowBuilder describe_window(const ApplicationHandle& app, std::string label);
void set_window_title(WindowBuilder& builder, std::string title);
void set_window_inner_size(WindowBuilder& builder, double width, double height);
void set_window_min_inner_size(WindowBuilder& builder, double width, double height);
// The colour (0xRRGGBB) of the client area wherever no web view covers it, or a transparent page
// lets it show; from the window's first frame on, before any page has drawn.
void set_window_background(WindowBuilder& builder, std::uint32_t rgb);

// Creates the window (waits for the loop). Errors: LabelTaken, Refused, EventLoopGone.
[[nodiscard]] Result<WindowRef> build_window(WindowBuilder&& builder);

std::optional<WindowRef> window_by_label(const ApplicationHandle& app, std::string_view label);

// The inner (client) size in physical pixels, and the scale factor. Errors: WindowNotFound.
[[nodiscard]] Result<PhysicalSize> window_inner_size(const WindowRef& window);
[[nodiscard]] Result<double> window_scale_factor(const WindowRef& window);
// How much the engine enlarges every page in the window for the user's text size (the desktop's
// font resolution over the standard 96 dots per inch: 1.25 with large text): one CSS pixel of a
// page covers that many logical units, so a page laid out for W CSS pixels needs W × factor.
// Errors: WindowNotFound.
[[nodiscard]] Result<double> window_text_scale(const WindowRef& window);

// Raises the window and gives it the input focus.
Result<void> focus_window(const WindowRef& window);
// Asks the window to close as if the user closed it; does not wait.
Result<void> close_window(const WindowRef& window);

// True when every web view in the window carries the window's own label (also when it holds none).
bool is_single_webview_window(const WindowRef& window);

struct WindowEvent {
  enum class Kind {
    Resized,             // size: the new physical inner size
    ScaleFactorChanged,  // scale_factor and size
    Moved,
    CloseRequested,
    Destroyed,
    Focused,  // focused: gained (true) or lost (false)
    ThemeChanged,
    DragDrop,
    TextScaleChanged,  // the user's text size changed (window_text_scale tells the new factor)
  };
  Kind kind;
  PhysicalSize size;
  double scale_factor = 1.0;
  bool focused = false;
};

// Called on the event-loop thread for every event of the window, after those registered before.
using WindowEventHandler = std::function<void(const WindowEvent&)>;
void watch_window_events(const WindowRef& window, WindowEventHandler handler);

}  // namespace fw
