// Assembling an application: the builder's settings, build_app, and the accessors of what it
// built (managed state, facilities, context).

#include <array>
#include <cstdint>
#include <utility>

#include "platform/base/panic.h"
#include "platform/base/random.h"
#include "platform/base/z85.h"
#include "platform/framework/app.h"
#include "platform/framework/core/app_core.h"
#include "platform/framework/core/facilities.h"

namespace fw {

// The builder's settings, kept behind a pointer so moving a builder is cheap. build_app copies the
// runtime pointer and moves every other field into the application core.
struct AppBuilder::Parts {
  std::shared_ptr<Runtime> runtime;
  std::string page_command_key;
  std::vector<Plugin> plugins;
  // Keyed by the C++ type, so each type holds at most one value. app_state gets its real type back
  // by casting with the same T.
  std::map<std::type_index, std::shared_ptr<void>> managed_states;
  CommandHandler command_handler;
  SetupHook setup_hook;
  std::vector<MenuEventHandler> menu_handlers;
};

AppBuilder::AppBuilder(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;
AppBuilder& AppBuilder::operator=(AppBuilder&&) noexcept = default;
AppBuilder::~AppBuilder() = default;

namespace {

// Z85 writes each 4 bytes as 5 characters, so the 16 bytes become 20 characters. build_app moves
// the key into the core, which writes it into the first page API script.
std::string draw_page_command_key() {
  std::array<std::uint8_t, 16> bytes{};
  base::random_bytes(bytes);
  return base::z85_encode(bytes);
}

}  // namespace

AppBuilder new_app_builder(std::shared_ptr<Runtime> runtime) {
  if (!runtime) base::panic("new_app_builder needs a runtime");
  auto parts = std::make_unique<AppBuilder::Parts>();
  parts->runtime = std::move(runtime);
  parts->page_command_key = draw_page_command_key();
  // These defaults let build_app move working functions into the core. A command handler that
  // returns false leaves the framework to reject the call.
  parts->command_handler = [](CommandRequest&) { return false; };
  parts->setup_hook = [](ApplicationHandle&) -> Result<void> { return {}; };
  return AppBuilder(std::move(parts));
}

void register_plugin(AppBuilder& builder, Plugin plugin) {
  // Commands of these names address the framework itself, so a plugin may not take them.
  if (plugin.name == "core" || plugin.name == "shell") {
    base::panic("plugin name '" + plugin.name + "' is reserved by the framework");
  }
  builder.parts().plugins.push_back(std::move(plugin));
}

std::vector<std::string> plugin_names(AppBuilder& builder) {
  std::vector<std::string> names;
  for (const Plugin& plugin : builder.parts().plugins) names.push_back(plugin.name);
  return names;
}

void detail::manage_state_erased(AppBuilder& builder, std::type_index type,
                                 std::string_view type_path, std::shared_ptr<void> value) {
  // emplace keeps the first value when the type is already present. The panic therefore fires
  // without replacing the value, and the new value is simply dropped.
  auto [place, inserted] = builder.parts().managed_states.emplace(type, std::move(value));
  if (!inserted) {
    base::panic("state for type '" + std::string(type_path) + "' is already being managed");
  }
}

void set_command_handler(AppBuilder& builder, CommandHandler handler) {
  builder.parts().command_handler = std::move(handler);
}

void set_setup_hook(AppBuilder& builder, SetupHook hook) {
  builder.parts().setup_hook = std::move(hook);
}

void add_menu_event_handler(AppBuilder& builder, MenuEventHandler handler) {
  builder.parts().menu_handlers.push_back(std::move(handler));
}

App::App(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}
App::App(App&&) noexcept = default;
// Before taking the other App's core, this releases the core this App held, just as destruction
// would. Self-assignment is skipped, so an App never releases the core it goes on holding.
App& App::operator=(App&& other) noexcept {
  if (this != &other) {
    if (core_) core_->release_all();
    core_ = std::move(other.core_);
  }
  return *this;
}
// A moved-from App has no core and releases nothing.
App::~App() {
  if (core_) core_->release_all();
}

ApplicationHandle App::handle() const {
  if (!core_) base::panic("handle() of an App that was moved from");
  return ApplicationHandle(core_);
}

// The order matters: the runtime starts before any plugin's init runs. Every failure path calls
// release_all, so the half-built core drops its handlers and states before the error returns.
Result<App> build_app(AppBuilder&& builder, Context&& context) {
  AppBuilder::Parts& parts = builder.parts();
  auto core = std::make_shared<detail::AppCore>(parts.runtime, std::move(context));
  core->page_command_key = std::move(parts.page_command_key);
  core->plugins = std::move(parts.plugins);
  core->managed_states = std::move(parts.managed_states);
  core->command_handler = std::move(parts.command_handler);
  core->setup_hook = std::move(parts.setup_hook);
  core->menu_handlers = std::move(parts.menu_handlers);
  core->paths = std::make_unique<PathService>(core->context().config.identifier);

  if (auto started = core->runtime().initialise(core->context()); !started) {
    core->release_all();
    return base::unexpected(started.error());
  }
  // A context without an asset table skips the start hook.
  if (core->context().assets) {
    // The context holds the table as const for every reader; the start hook is the one call
    // meant for its owner, which the framework is from here on.
    const_cast<Assets&>(*core->context().assets).start_hook();
  }

  ApplicationHandle handle = core->handle();
  const auto& settings = core->context().config.plugins;
  // Plugins initialise in registration order, and the first failure stops the loop, so later
  // plugins never run init. Example: a "dialog" init failing with "bad settings" gives the
  // PluginInit message "dialog: bad settings".
  for (const Plugin& plugin : core->plugins) {
    // A plugin without init gets no entry in plugin_states, so plugin_state_erased returns nullptr
    // for it, just as for an unregistered name.
    if (!plugin.init) continue;
    auto found = settings.find(plugin.name);
    nlohmann::json plugin_settings = found == settings.end() ? nlohmann::json() : found->second;
    auto state = plugin.init(handle, plugin_settings);
    if (!state) {
      Error error{ErrorKind::PluginInit, plugin.name + ": " + state.error().message};
      core->release_all();
      return base::unexpected(std::move(error));
    }
    core->plugin_states[plugin.name] = std::move(state).value();
  }
  return App(std::move(core));
}

// Returns the stored pointer untouched. The static_cast in app_state matches because the map key
// is typeid of that same T.
void* detail::app_state_erased(const ApplicationHandle& app, std::type_index type) {
  auto& states = app.core().managed_states;
  auto found = states.find(type);
  return found == states.end() ? nullptr : found->second.get();
}

PathService& path_service(const ApplicationHandle& app) {
  if (!app.core().paths) base::panic("the path service of a released application");
  return *app.core().paths;
}

void* detail::plugin_state_erased(const ApplicationHandle& app, std::string_view name) {
  auto& states = app.core().plugin_states;
  auto found = states.find(name);
  return found == states.end() ? nullptr : found->second.get();
}

namespace {

// Panics where plugin_state_erased would return nullptr. The cast assumes the named plugin's init
// made a State.
template <class State>
State& plugin_state(const ApplicationHandle& app, std::string_view name) {
  void* state = detail::plugin_state_erased(app, name);
  if (state == nullptr) base::panic("the " + std::string(name) + " plugin is not registered");
  return *static_cast<State*>(state);
}

}  // namespace

OpenerState& opener_state(const ApplicationHandle& app) {
  return plugin_state<OpenerState>(app, "opener");
}

DialogState& dialog_state(const ApplicationHandle& app) {
  return plugin_state<DialogState>(app, "dialog");
}

const Context& app_context(const ApplicationHandle& app) { return app.core().context(); }

}  // namespace fw
