// Windows by label.

#include "platform/framework/window.h"

#include <utility>

#include "platform/framework/core/app_core.h"

namespace fw {
namespace {

using detail::AppCore;
using detail::WindowRecord;

// Builds the WindowNotFound error used whenever the core has been destroyed or the record is no
// longer alive.
Error window_gone(const WindowRecord& record) {
  return Error{ErrorKind::WindowNotFound, "the window '" + record.label + "' is gone"};
}

// Runs `op` with the runtime and the window's id on the loop thread; value-returning operations
// wait for it, the others only post.
template <class T, class F>
Result<T> on_window(const WindowRef& window, F op) {
  WindowRecord& record = window.record();
  auto core = record.app.lock();
  if (!core || !core->window_alive(record)) return base::unexpected(window_gone(record));
  // As with web views, the task holds the core and a shared_ptr to the record, and it re-checks
  // liveness on the loop thread, because the window may close before the posted work runs.
  auto body = [core, shared = record.shared_from_this(), op]() -> Result<T> {
    if (!core->window_alive(*shared)) return base::unexpected(window_gone(*shared));
    return op(core->runtime(), shared->id);
  };
  if constexpr (std::is_void_v<T>) {
    return core->run_or_post(std::move(body));
  } else {
    return core->template call_on_loop<T>(std::move(body));
  }
}

}  // namespace

const std::string& WindowRef::label() const { return record_->label; }

WindowBuilder describe_window(const ApplicationHandle& app, std::string label) {
  // The title starts empty and the four optional fields start absent; the setters below fill them
  // in.
  return WindowBuilder{app,          std::move(label), "",          std::nullopt,
                       std::nullopt, std::nullopt,     std::nullopt};
}

void set_window_title(WindowBuilder& builder, std::string title) {
  builder.title = std::move(title);
}

void set_window_inner_size(WindowBuilder& builder, double width, double height) {
  builder.inner_size = LogicalSize{width, height};
}

void set_window_min_inner_size(WindowBuilder& builder, double width, double height) {
  builder.min_inner_width = width;
  builder.min_inner_height = height;
}

void set_window_background(WindowBuilder& builder, std::uint32_t rgb) {
  // Only the low 24 bits are kept: 0xAA112233 becomes 0x112233, so any high byte is ignored.
  builder.background = rgb & 0xffffffu;
}

Result<WindowRef> build_window(WindowBuilder&& builder) {
  auto core = detail::shared_core(builder.app);
  // Creation waits for the loop through call_on_loop and returns the new reference or
  // create_window_now's error.
  return core->call_on_loop<WindowRef>(
      [core, builder = std::move(builder)] { return core->create_window_now(builder); });
}

std::optional<WindowRef> window_by_label(const ApplicationHandle& app, std::string_view label) {
  // The lookup is done under the registry lock and sees only labels the registry still holds.
  auto registry = app.core().registry().lock_or_panic();
  auto found = registry->windows_by_label.find(label);
  if (found == registry->windows_by_label.end()) return std::nullopt;
  return WindowRef(found->second);
}

Result<PhysicalSize> window_inner_size(const WindowRef& window) {
  return on_window<PhysicalSize>(
      window, [](Runtime& runtime, WindowId id) { return runtime.window_inner_size(id); });
}

Result<double> window_scale_factor(const WindowRef& window) {
  return on_window<double>(
      window, [](Runtime& runtime, WindowId id) { return runtime.window_scale_factor(id); });
}

Result<double> window_text_scale(const WindowRef& window) {
  return on_window<double>(
      window, [](Runtime& runtime, WindowId id) { return runtime.window_text_scale(id); });
}

Result<void> focus_window(const WindowRef& window) {
  return on_window<void>(window,
                         [](Runtime& runtime, WindowId id) { return runtime.focus_window(id); });
}

Result<void> close_window(const WindowRef& window) {
  return on_window<void>(window,
                         [](Runtime& runtime, WindowId id) { return runtime.close_window(id); });
}

bool is_single_webview_window(const WindowRef& window) {
  WindowRecord& record = window.record();
  auto core = record.app.lock();
  // A destroyed core counts as single.
  if (!core) return true;
  auto registry = core->registry().lock_or_panic();
  for (const auto& [id, webview] : registry->webviews) {
    // Every web view in the registry is scanned under the lock. A window "main" whose only web
    // view is also labelled "main" gives true, as does one with no web views. Adding a child web
    // view "side" makes it false.
    if (webview->window.get() == &record && webview->label != record.label) return false;
  }
  return true;
}

void watch_window_events(const WindowRef& window, WindowEventHandler handler) {
  WindowRecord& record = window.record();
  auto core = record.app.lock();
  // With the core gone the handler is dropped without notice.
  if (!core) return;
  auto shared = std::make_shared<const WindowEventHandler>(std::move(handler));
  auto registry = core->registry().lock_or_panic();
  // A window that is gone has no events left to tell.
  if (record.alive) record.event_handlers.push_back(std::move(shared));
}

}  // namespace fw
