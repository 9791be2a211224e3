// A program that restarts itself once. Started again it finds BM_RESTARTED set and ends with 7
// when its arguments came back unchanged; arguments: "loop" (restart from the loop thread) or
// "thread" (from another thread), then "extra-argument".

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/base/panic.h"
#include "platform/framework/app.h"
#include "platform/framework/runtime/headless/headless_runtime.h"

namespace {

int probe(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[2], "extra-argument") != 0) return 5;
  if (std::getenv("BM_RESTARTED") != nullptr) return 7;
  ::setenv("BM_RESTARTED", "1", 1);
  bool from_loop = std::strcmp(argv[1], "loop") == 0;
  auto runtime = fw::headless::new_headless_runtime();
  fw::AppBuilder builder = fw::new_app_builder(runtime);
  fw::set_setup_hook(builder, [from_loop](fw::ApplicationHandle& app) -> fw::Result<void> {
    if (from_loop) fw::restart_app(app);
    std::thread([app] { fw::restart_app(app); }).detach();
    return {};
  });
  auto built = fw::build_app(std::move(builder), fw::Context{});
  if (!built) return 6;
  fw::run_app(std::move(built).value());
}

}  // namespace

int main(int argc, char** argv) { return base::run_main(probe, argc, argv); }
