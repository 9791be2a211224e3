#pragma once

// Assembling and running a framework application.
//
//   auto builder = fw::new_app_builder(runtime);
//   fw::register_plugin(builder, fw::opener_plugin());
//   fw::manage_state<MyState>(builder);
//   fw::set_command_handler(builder, dispatch);
//   fw::set_setup_hook(builder, setup);
//   fw::add_menu_event_handler(builder, on_menu);
//   auto app = fw::build_app(std::move(builder), std::move(context));
//   fw::run_app(std::move(app).value());   // never returns
//
// The builder and the App belong to the thread that made them (the main thread). An
// ApplicationHandle is a cheap, copyable reference to the running application, usable from any
// thread; operations on windows, web views, menus and dialogs called off the event-loop thread are
// posted to it, and only those that return a value wait for the answer.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/framework/context.h"
#include "platform/framework/error.h"

namespace fw {

class Runtime;
class CommandRequest;
class PathService;
class OpenerState;
class DialogState;
struct MenuEvent;
namespace detail {
class AppCore;
}

// A reference to the application. Copies share one application; dropping one closes nothing.
class ApplicationHandle {
 public:
  explicit ApplicationHandle(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}
  detail::AppCore& core() const { return *core_; }

 private:
  std::shared_ptr<detail::AppCore> core_;
};

// An independent copy that may outlive the caller.
inline ApplicationHandle clone_app_handle(const ApplicationHandle& app) { return app; }

// A page command handler answers whether it took the request (see command.h).
using CommandHandler = std::function<bool(CommandRequest&)>;
// Runs once on the event-loop thread when the loop is ready; an error ends the process with
// "Failed to setup app: error encountered during setup hook: " + the error's message, exit 101.
using SetupHook = std::function<Result<void>(ApplicationHandle&)>;
// Called on the event-loop thread for every menu event, with the item's identifier.
using MenuEventHandler = std::function<void(const ApplicationHandle&, const MenuEvent&)>;

// A framework plugin: a name, an optional page script for local pages, settings read when the
// application is built, and a handler for its page commands ("plugin:NAME|command").
struct Plugin {
  std::string name;
  std::optional<std::string> page_script;
  // Reads the plugin's settings (the context's config.plugins[name], null when absent) and makes
  // the plugin's state; an error fails build_app with ErrorKind::PluginInit.
  std::function<Result<std::shared_ptr<void>>(const ApplicationHandle&, const nlohmann::json&)>
      init;
  // Takes a command of the plugin that passed the access check; false when it has none by that
  // name.
  std::function<bool(CommandRequest&)> command_handler;
};

class AppBuilder {
 public:
  AppBuilder(AppBuilder&&) noexcept;
  AppBuilder& operator=(AppBuilder&&) noexcept;
  ~AppBuilder();

  struct Parts;  // the builder's settings; see app_builder.cpp
  Parts& parts() { return *parts_; }

 private:
  friend AppBuilder new_app_builder(std::shared_ptr<Runtime> runtime);
  explicit AppBuilder(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

// A built application, ready to run. Destroying an App that never ran releases every window,
// web view, handler and managed state it holds (tests rely on it).
class App {
 public:
  App(App&&) noexcept;
  App& operator=(App&&) noexcept;
  ~App();

  ApplicationHandle handle() const;

 private:
  friend Result<App> build_app(AppBuilder&& builder, Context&& context);
  explicit App(std::shared_ptr<detail::AppCore> core);
  std::shared_ptr<detail::AppCore> core_;
};

// A builder with the defaults: no plugins, no state, a command handler that takes nothing, a
// setup hook that does nothing, no menu handler. Draws the page-command key: 16 bytes from the
// secure random source, written as 20 characters of Z85.
AppBuilder new_app_builder(std::shared_ptr<Runtime> runtime);

// Appends a plugin. The names "core" and "shell" are reserved: registering one panics.
void register_plugin(AppBuilder& builder, Plugin plugin);
// The names of the registered plugins in the order of registration, which is the order in which
// build_app initialises them.
[[nodiscard]] std::vector<std::string> plugin_names(AppBuilder& builder);

// Registers one value of T as managed state, constructed in place from `args`. T names itself for
// messages through `static constexpr std::string_view type_path`. A second value of one type
// panics with "state for type '{type_path}' is already being managed".
template <class T, class... Args>
void manage_state(AppBuilder& builder, Args&&... args);

void set_command_handler(AppBuilder& builder, CommandHandler handler);
void set_setup_hook(AppBuilder& builder, SetupHook hook);
void add_menu_event_handler(AppBuilder& builder, MenuEventHandler handler);

// Builds the application: creates the runtime's event loop and initialises the plugins in their
// order. An error (a plugin refusing its settings, the runtime failing to start) carries a debug
// text. Must be called on the thread that will run the loop.
[[nodiscard]] Result<App> build_app(AppBuilder&& builder, Context&& context);

// Runs the event loop on the calling thread, which becomes the event-loop thread. Runs the setup
// hook once when the loop is ready. Never returns: the process ends inside (exit code of the
// loop's end; 101 after a panic on the loop thread; a restart execs the program again). A runtime
// that finds another copy of the application running in the user's session (the GTK runtime, on
// the session bus) hands over to it instead: no loop, no setup hook, exit code 0.
[[noreturn]] void run_app(App&& app);

// The managed value of T, or nullptr when none was registered.
template <class T>
T* app_state(const ApplicationHandle& app);

// Ends the application and starts the program again with the same arguments. From the loop thread
// it leaves the loop at once; from another thread it asks the loop to exit and waits for the end.
[[noreturn]] void restart_app(const ApplicationHandle& app);

// Ends the application with the exit code (the predefined quit item uses 0).
void exit_app(const ApplicationHandle& app, int code);

// Runs a task of the program's own on the event-loop thread: at once when called there, else
// posted, returning once it is queued. A task that must see and change state in step with the
// loop's handlers (the views, the store) goes this way from other threads. EventLoopGone when the
// loop has ended: the task is dropped without running.
[[nodiscard]] Result<void> run_on_event_loop(const ApplicationHandle& app,
                                             std::function<void()> task);

// Facilities every application has.
PathService& path_service(const ApplicationHandle& app);
// The state of the opener and dialog plugins; panics when the plugin was not registered.
OpenerState& opener_state(const ApplicationHandle& app);
DialogState& dialog_state(const ApplicationHandle& app);
// The context the application was built from.
const Context& app_context(const ApplicationHandle& app);

namespace detail {
void manage_state_erased(AppBuilder& builder, std::type_index type, std::string_view type_path,
                         std::shared_ptr<void> value);
void* app_state_erased(const ApplicationHandle& app, std::type_index type);
// The state that the named plugin's init made, for the plugin's own typed accessor (e.g.
// updater::updater_settings); nullptr when no plugin of that name is registered. Any thread.
void* plugin_state_erased(const ApplicationHandle& app, std::string_view name);
}  // namespace detail

template <class T, class... Args>
void manage_state(AppBuilder& builder, Args&&... args) {
  detail::manage_state_erased(builder, typeid(T), T::type_path,
                              std::make_shared<T>(std::forward<Args>(args)...));
}

template <class T>
T* app_state(const ApplicationHandle& app) {
  return static_cast<T*>(detail::app_state_erased(app, typeid(T)));
}

}  // namespace fw
