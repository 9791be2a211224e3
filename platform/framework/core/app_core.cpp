// The application object: registries of windows and web views, their creation, and the runtime's
// lifecycle callbacks (ready, window and web-view destruction, menu events, quit).

#include "platform/framework/core/app_core.h"

#include <utility>

#include "platform/base/panic.h"
#include "platform/framework/app_origin.h"
#include "platform/framework/core/facilities.h"
#include "platform/framework/core/page_api.h"

namespace fw::detail {

// Returned wherever an operation finds the registry closed by release_all.
Error loop_gone_error() { return Error{ErrorKind::EventLoopGone, "the event loop has ended"}; }

namespace {

// Handlers taken out of records under the registry lock, destroyed after it is released: their
// captures may call back into the core.
struct Graveyard {
  // Type-erased shared pointers, so handlers of every kind share one list. Each handler dies with
  // its last shared pointer, which may be a copy that a running call still holds.
  std::vector<std::shared_ptr<const void>> handlers;

  // Marks the window dead for window_alive and takes its event handlers out. The record itself
  // stays valid for anyone still holding it.
  void bury(WindowRecord& window) {
    window.alive = false;
    for (auto& handler : window.event_handlers) handlers.push_back(std::move(handler));
    window.event_handlers.clear();
  }
  // Moves all four handlers out, some of which may be null, and drops the page's listeners. alive
  // turns false under the caller's registry lock, which is where webview_alive reads it.
  void bury(WebviewRecord& webview) {
    webview.alive = false;
    handlers.push_back(std::move(webview.navigation_handler));
    handlers.push_back(std::move(webview.new_window_handler));
    handlers.push_back(std::move(webview.download_handler));
    handlers.push_back(std::move(webview.page_process_handler));
    webview.listeners.clear();
  }
};

std::string start_url(const WebviewUrl& url) {
  if (url.kind == WebviewUrl::Kind::External) return url.value;
  std::string_view path = url.value;
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return std::string(kAppOrigin) + "/" + std::string(path);
}

}  // namespace

AppCore::AppCore(std::shared_ptr<Runtime> runtime, Context context)
    : runtime_(std::move(runtime)), context_(std::move(context)) {}

// The registry is marked closed under the lock, so creation refuses from then on. Records are
// buried and the maps moved into old, so the records, maps and handlers are destroyed only after
// the lock is released. Handlers and states kept outside the registry are cleared last.
void AppCore::release_all() {
  // Ending the loop first drops tasks that still wait in it (and the handles they hold).
  runtime_->request_exit(0);
  Graveyard graveyard;
  Registry old;
  {
    auto registry = registry_.lock().into_guard();
    registry->closed = true;
    for (auto& [id, window] : registry->windows) graveyard.bury(*window);
    for (auto& [id, webview] : registry->webviews) graveyard.bury(*webview);
    old.windows = std::move(registry->windows);
    old.windows_by_label = std::move(registry->windows_by_label);
    old.webviews = std::move(registry->webviews);
    old.webviews_by_label = std::move(registry->webviews_by_label);
    old.app_menu = std::move(registry->app_menu);
    old.running_downloads = std::move(registry->running_downloads);
    // A moved-from container is valid but unspecified, so these clears leave the registry's maps
    // certainly empty.
    registry->running_downloads.clear();
    registry->windows.clear();
    registry->windows_by_label.clear();
    registry->webviews.clear();
    registry->webviews_by_label.clear();
  }
  command_handler = nullptr;
  setup_hook = nullptr;
  menu_handlers.clear();
  plugins.clear();
  plugin_states.clear();
  managed_states.clear();
}

// Returns a shared pointer, so the record stays usable even if it is forgotten meanwhile. Unknown
// or forgotten ids give nullptr.
std::shared_ptr<WindowRecord> AppCore::window_record(WindowId id) {
  auto registry = registry_.lock_or_panic();
  auto found = registry->windows.find(id);
  return found == registry->windows.end() ? nullptr : found->second;
}

std::shared_ptr<WebviewRecord> AppCore::webview_record(WebviewId id) {
  auto registry = registry_.lock_or_panic();
  auto found = registry->webviews.find(id);
  return found == registry->webviews.end() ? nullptr : found->second;
}

// alive is read under the registry lock because bury sets it under that same lock.
bool AppCore::window_alive(const WindowRecord& record) {
  auto registry = registry_.lock_or_panic();
  return record.alive;
}

bool AppCore::webview_alive(const WebviewRecord& record) {
  auto registry = registry_.lock_or_panic();
  return record.alive;
}

// The counter advances under the lock, so two calls never get one identifier; successive calls
// give, e.g., "menu-3" then "menu-4".
std::string AppCore::next_menu_id() {
  auto registry = registry_.lock_or_panic();
  return "menu-" + std::to_string(registry->next_menu_id++);
}

// The order is: the framework's page API scripts, then plugin scripts for local pages, then the
// web view's own scripts. Only the first framework script has the page-command key filled in.
std::vector<std::string> AppCore::page_start_scripts(bool local,
                                                     const std::vector<std::string>& own) const {
  std::vector<std::string> scripts;
  bool first = true;
  for (std::string_view script : context_.page_api_scripts) {
    std::string text(script);
    if (first) text = fill_page_api_placeholders(std::move(text), page_command_key);
    first = false;
    scripts.push_back(std::move(text));
  }
  // Plugin scripts change how local pages behave (alert, links); remote pages keep their own.
  if (local) {
    for (const Plugin& plugin : plugins) {
      if (plugin.page_script) scripts.push_back(*plugin.page_script);
    }
  }
  scripts.insert(scripts.end(), own.begin(), own.end());
  return scripts;
}

// The label check, the id and the insertion happen under one lock, so two creations cannot both
// take one label. The record is registered before the runtime makes the native window; if the
// runtime fails, forget_window removes it again.
Result<WindowRef> AppCore::create_window_now(const WindowBuilder& builder) {
  auto record = std::make_shared<WindowRecord>();
  record->label = builder.label;
  record->app = weak_from_this();
  WindowSpec description;
  description.label = builder.label;
  description.title = builder.title;
  if (builder.inner_size) description.inner_size = *builder.inner_size;
  description.min_inner_width = builder.min_inner_width;
  description.min_inner_height = builder.min_inner_height;
  description.background = builder.background;
  // Every window gets the context's default icon, which may be absent.
  description.icon = context_.default_window_icon;
  {
    auto registry = registry_.lock_or_panic();
    if (registry->closed) return base::unexpected(loop_gone_error());
    if (registry->windows_by_label.contains(builder.label)) {
      return base::unexpected(
          Error{ErrorKind::LabelTaken, "a window with the label '" + builder.label + "' exists"});
    }
    record->id = registry->next_object_id++;
    registry->windows_by_label.emplace(record->label, record);
    registry->windows.emplace(record->id, record);
    // The window takes whatever application menu the registry holds at registration.
    description.menu = registry->app_menu;
  }
  if (auto created = runtime_->create_window(record->id, description); !created) {
    forget_window(record->id);
    return base::unexpected(created.error());
  }
  return WindowRef(record);
}

Result<WebviewRef> AppCore::create_webview_now(const std::shared_ptr<WindowRecord>& window,
                                               WebviewBuilder&& builder, LogicalPosition position,
                                               LogicalSize size, bool fills_window) {
  auto record = std::make_shared<WebviewRecord>();
  record->label = builder.label;
  record->window = window;
  // Only a web view started from an app URL counts as local. That choice decides whether plugin
  // scripts are added, and it is passed on to the runtime.
  record->local = builder.url.kind == WebviewUrl::Kind::App;
  record->app = weak_from_this();
  if (builder.navigation_handler) {
    // Each handler is wrapped in a shared pointer to const, so callers can copy it out under the
    // lock and call it after releasing the lock, as on_page_process_ended does.
    record->navigation_handler =
        std::make_shared<const NavigationHandler>(std::move(builder.navigation_handler));
  }
  if (builder.new_window_handler) {
    record->new_window_handler =
        std::make_shared<const NewWindowHandler>(std::move(builder.new_window_handler));
  }
  record->download_handler = std::move(builder.download_handler);
  if (builder.page_process_handler) {
    record->page_process_handler =
        std::make_shared<const PageProcessHandler>(std::move(builder.page_process_handler));
  }

  WebviewSpec description;
  description.label = builder.label;
  description.start_url = start_url(builder.url);
  description.local = record->local;
  // Assembled before taking the lock; it reads only the context, the key and the plugins.
  description.page_start_scripts = page_start_scripts(record->local, builder.page_start_scripts);
  description.native_drop_handler = builder.native_drop_handler;
  description.transparent_background = builder.transparent_background;
  description.position = position;
  description.size = size;
  description.fills_window = fills_window;
  {
    auto registry = registry_.lock_or_panic();
    if (registry->closed) return base::unexpected(loop_gone_error());
    // The window may have been destroyed while the description was built. Checking alive under the
    // lock keeps a web view from being registered into a dead window.
    if (!window->alive) {
      return base::unexpected(
          Error{ErrorKind::WindowNotFound, "the window '" + window->label + "' is gone"});
    }
    if (registry->webviews_by_label.contains(builder.label)) {
      return base::unexpected(
          Error{ErrorKind::LabelTaken, "a web view with the label '" + builder.label + "' exists"});
    }
    record->id = registry->next_object_id++;
    registry->webviews_by_label.emplace(record->label, record);
    registry->webviews.emplace(record->id, record);
  }
  if (auto created = runtime_->create_webview(window->id, record->id, description); !created) {
    forget_webview(record->id);
    return base::unexpected(created.error());
  }
  return WebviewRef(record);
}

// Forgetting a window also buries and forgets every web view whose record points at it. Unknown
// ids do nothing.
void AppCore::forget_window(WindowId id) {
  Graveyard graveyard;
  auto registry = registry_.lock_or_panic();
  auto found = registry->windows.find(id);
  if (found == registry->windows.end()) return;
  std::shared_ptr<WindowRecord> window = found->second;
  graveyard.bury(*window);
  registry->windows.erase(found);
  registry->windows_by_label.erase(window->label);
  for (auto it = registry->webviews.begin(); it != registry->webviews.end();) {
    if (it->second->window == window) {
      graveyard.bury(*it->second);
      registry->webviews_by_label.erase(it->second->label);
      it = registry->webviews.erase(it);
    } else {
      ++it;
    }
  }
  // `registry` is released before `graveyard` is destroyed (reverse order of declaration).
}

// An unknown or already forgotten id does nothing, so a runtime callback that arrives after
// forget_window is harmless.
void AppCore::forget_webview(WebviewId id) {
  Graveyard graveyard;
  auto registry = registry_.lock_or_panic();
  auto found = registry->webviews.find(id);
  if (found == registry->webviews.end()) return;
  graveyard.bury(*found->second);
  registry->webviews_by_label.erase(found->second->label);
  registry->webviews.erase(found);
}

void AppCore::on_ready() {
  // Copied so the hook stays alive while it runs, even if release_all clears setup_hook. A failing
  // hook panics, and the panic ends the process.
  SetupHook hook = setup_hook;
  if (!hook) return;
  ApplicationHandle app = handle();
  auto outcome = hook(app);
  if (!outcome) {
    base::panic("Failed to setup app: error encountered during setup hook: " +
                outcome.error().message);
  }
}

void AppCore::on_menu_event(std::string_view item_id) {
  // Copied so the handlers run over a stable list even if menu_handlers is cleared during the
  // calls. Every handler sees the same event.
  std::vector<MenuEventHandler> handlers = menu_handlers;
  ApplicationHandle app = handle();
  MenuEvent event{std::string(item_id)};
  for (const MenuEventHandler& handler : handlers) handler(app, event);
}

// Handlers are copied under the lock and called after it is released, so a handler may call back
// into the core, which takes the lock again.
void AppCore::on_window_event(WindowId window, const WindowEvent& event) {
  std::vector<std::shared_ptr<const WindowEventHandler>> handlers;
  {
    auto registry = registry_.lock_or_panic();
    auto found = registry->windows.find(window);
    if (found == registry->windows.end()) return;
    handlers = found->second->event_handlers;
  }
  for (const auto& handler : handlers) (*handler)(event);
}

// last is decided before forget_window removes the window. Closing the only registered window ends
// the loop with code 0, while an unknown id never counts as last.
void AppCore::on_window_destroyed(WindowId window) {
  bool known = false;
  bool last = false;
  {
    auto registry = registry_.lock_or_panic();
    known = registry->windows.contains(window);
    last = known && registry->windows.size() == 1;
  }
  forget_window(window);
  // The application ends with its last window.
  if (last) runtime_->request_exit(0);
}

void AppCore::on_webview_destroyed(WebviewId webview) { forget_webview(webview); }

// A new document starting in the web view drops the listeners the previous document registered.
void AppCore::on_document_started(WebviewId webview) {
  auto registry = registry_.lock_or_panic();
  auto found = registry->webviews.find(webview);
  if (found != registry->webviews.end()) found->second->listeners.clear();
}

// The handler is read under the lock because bury moves it out under that lock. If bury got there
// first, the copy is null and nothing is called.
void AppCore::on_page_process_ended(WebviewId webview, PageProcessEnd end) {
  auto record = webview_record(webview);
  if (!record) return;
  std::shared_ptr<const PageProcessHandler> handler;
  {
    auto registry = registry_.lock_or_panic();
    handler = record->page_process_handler;
  }
  if (handler) (*handler)(WebviewRef(record), end);
}

// A quit request from the runtime ends the loop with exit code 0, the same as closing the last
// window.
void AppCore::on_quit_requested() { runtime_->request_exit(0); }

}  // namespace fw::detail
