/*
 * Runs the real application on a headless runtime for tests, with the store in a temporary folder
 * that the constructor names through the configuration-folder variable before anything is built.
 * `start` builds on first use and then runs setup, so `handle`, `state` and `view` panic or fail
 * until then. Queries that touch the store file first wait on the store saver, so they see every
 * save asked for so far. `command` goes through the rail page's channel, then drains the saver and
 * the runtime's pending work, so its effects are in place when it returns.
 */
#include "shell/src/lib/tests/shell_app.h"

#include <thread>

#include <gtest/gtest.h>

#include "shell/config/app_context.h"
#include "shell/src/lib/app/run.h"
#include "shell/src/lib/instances/store_dir.h"
#include "shell/src/lib/instances/store_file.h"
#include "shell/src/lib/instances/store_saver.h"
#include "shell/src/lib/instances/store_writer.h"
#include "shell/src/lib/tests/update_check_double.h"

#include "embedded/brindlemoor_assets.h"

namespace brindlemoor::test_support {

ShellApp::ShellApp()
    : variable_(kConfigDirVariable, dir_.path().c_str()),
      runtime_(fw::headless::new_headless_runtime()) {}

ShellApp::~ShellApp() {
  // The store folder goes with this object: no save may still be on its way into it.
  store_saver().finish();
  // The application is dropped explicitly so that it is gone before forget_update_checks runs,
  // rather than after it during member destruction.
  app_.reset();
  forget_update_checks();
}

void ShellApp::write_store(const Store& store) {
  write_file(dir_.path() / kStoreFileName, write_store_text(store));
}

void ShellApp::build() {
  auto built = fw::build_app(assemble_application(runtime_, recording_update_checks()),
                             build_app_context(embedded::brindlemoor_assets()));
  // A build failure panics with the error's debug text, so no test goes on without an application.
  if (!built) base::panic("the application was not built: " + built.error().debug_text());
  app_.emplace(std::move(built).value());
}

void ShellApp::start() {
  // An application made earlier by `build` is reused, so a test can build, adjust the runtime and
  // only then start.
  if (!app_) build();
  runtime_->start(*app_);
}

fw::ApplicationHandle ShellApp::handle() const {
  if (!app_) base::panic("the application is not built");
  return app_->handle();
}

AppState& ShellApp::state() const { return app_state(handle()); }

fw::headless::CallResult ShellApp::command(std::string_view name, const nlohmann::json& args) {
  auto answer = runtime_->invoke("rail", name, args);
  // The command's save has been written and its outcome told (which posts to the loop).
  store_saver().finish();
  // Runs after `finish`, so whatever the finished saves posted to the loop is already queued and
  // runs here.
  runtime_->run_pending();
  return answer;
}

void ShellApp::listen_to_view() {
  auto subscribed = runtime_->invoke("rail", "plugin:event|listen",
                                     {{"event", "view"}, {"handler", 1}, {"target", nullptr}});
  ASSERT_EQ(subscribed.kind, fw::headless::CallResult::Kind::Resolved) << subscribed.value;
}

std::vector<std::string> ShellApp::view_events() const {
  std::vector<std::string> payloads;
  for (const auto& event : runtime_->delivered_events("rail")) {
    if (event.event == "view") payloads.push_back(event.payload_json);
  }
  return payloads;
}

std::optional<std::string> ShellApp::store_file() const {
  store_saver().finish();
  return read_file(dir_.path() / kStoreFileName);
}

void ShellApp::remove_store_file() {
  store_saver().finish();
  std::error_code error;
  std::filesystem::remove(dir_.path() / kStoreFileName, error);
}

View ShellApp::view() const { return snapshot_view(handle()); }

std::string ShellApp::add_instance(std::string_view name, std::string_view address) {
  auto answer = command("add_instance", {{"name", name}, {"address", address}});
  if (answer.kind != fw::headless::CallResult::Kind::Resolved) {
    ADD_FAILURE() << "add_instance " << address << " refused: " << answer.value;
    return {};
  }
  // The id comes from the answer's "active" field of the returned View.
  return answer.value["active"].get<std::string>();
}

nlohmann::json view_value(const Store& store, bool expanded) {
  nlohmann::json instances = nlohmann::json::array();
  for (const Instance& instance : store.instances) {
    instances.push_back(
        {{"id", instance.id}, {"name", instance.name}, {"address", instance.address}});
  }
  return {{"instances", std::move(instances)}, {"active", store.active}, {"expanded", expanded}};
}

void expect_synced(const ShellApp& shell, const fw::headless::CallResult& answer,
                   const Store& store, bool expanded, std::string_view row) {
  ASSERT_EQ(answer.kind, fw::headless::CallResult::Kind::Resolved) << row << ": " << answer.value;
  EXPECT_EQ(answer.value, view_value(store, expanded)) << row;
  std::vector<std::string> events = shell.view_events();
  ASSERT_FALSE(events.empty()) << row << ": no event \"view\"";
  EXPECT_EQ(events.back(), answer.response.body) << row;
  EXPECT_EQ(shell.store_file(), write_store_text(store)) << row;
}

Instance sample_instance(char letter) {
  std::string text(1, letter);
  return Instance{"i0000000" + text, std::string(1, static_cast<char>(letter - 'a' + 'A')),
                  "https://" + text + ".example/"};
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    // The deadline is checked only after `done` fails, so a condition that already holds returns
    // true even with a zero timeout.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace brindlemoor::test_support
