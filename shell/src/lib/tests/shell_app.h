#pragma once

// One run of the program's application on the headless runtime, for the application library's
// tests: the real assembly (plugins, AppState, invoke_dispatch, setup, handle_menu_command) and
// the compiled-in context (configuration, access data, rail page), with the store in a private
// temporary folder named by BRINDLEMOOR_CONFIG_DIR. The update checks are the recording ones of
// update_check_double.h.
//
// Threading: the thread that calls `start` is the loop thread from then on; the players and
// queries below belong to it.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/framework/app.h"
#include "platform/framework/runtime/headless/headless_runtime.h"
#include "shell/src/lib/app/app_state.h"
#include "shell/src/lib/commands/view.h"
#include "shell/src/lib/instances/store.h"
#include "shell/src/lib/instances/tests/test_files.h"

namespace brindlemoor::test_support {

class ShellApp {
 public:
  ShellApp();
  ~ShellApp();
  ShellApp(const ShellApp&) = delete;
  ShellApp& operator=(const ShellApp&) = delete;

  // "instances.json" in the store folder, written as the program writes it (call before start).
  void write_store(const Store& store);

  // Builds the application; the setup hook has not run yet.
  void build();
  // Builds when that has not happened, then runs the setup hook on this thread.
  void start();

  fw::ApplicationHandle handle() const;
  AppState& state() const;
  fw::headless::HeadlessRuntime& runtime() const { return *runtime_; }
  const std::filesystem::path& store_folder() const { return dir_.path(); }

  // A page command of the rail page, through the framework's command channel; returns once the
  // saves it asked for are written and what their outcome posted to the loop has run.
  fw::headless::CallResult command(std::string_view name,
                                   const nlohmann::json& args = nlohmann::json::object());
  // Subscribes the rail page to the event "view", as the page does once it has loaded.
  void listen_to_view();
  // The payloads of the events "view" that reached the rail page's listener, in order.
  std::vector<std::string> view_events() const;
  // The store file's content once the saves asked for so far are written; nothing when there is
  // no file.
  std::optional<std::string> store_file() const;
  // Deletes the store file, so that a test sees whether the next step saves.
  void remove_store_file();
  // The View as the commands see it now.
  View view() const;
  // Adds an instance through the page command (which must accept it); returns the new id.
  std::string add_instance(std::string_view name, std::string_view address);

 private:
  TempDir dir_;
  ScopedVariable variable_;
  std::shared_ptr<fw::headless::HeadlessRuntime> runtime_;
  std::optional<fw::App> app_;
};

// The JSON value of a View as the rail page receives it.
nlohmann::json view_value(const Store& store, bool expanded);

// Checks one synchronisation's outcome after a command: the command's answer is the View of
// `store` and `expanded`, the rail's last event "view" carries the answer's bytes, and the store
// file holds `store`. `row` names the case in every failure.
void expect_synced(const ShellApp& shell, const fw::headless::CallResult& answer,
                   const Store& store, bool expanded, std::string_view row);

// A stored instance for tests: id "i0000000" + letter, name the letter in upper case, address
// "https://" + letter + ".example/".
Instance sample_instance(char letter);

// Waits until `done` holds (true) or the time is up (false), looking every millisecond; for
// outcomes on threads other than the loop thread.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace brindlemoor::test_support
