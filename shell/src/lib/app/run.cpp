/*
 * Assembles the framework application and runs it. assemble_application puts the plugins, the
 * managed AppState, the command dispatcher, the setup hook and the menu handler on a builder.
 * run_application then runs the caller's context builder on its own thread with an 8 MiB stack and
 * waits for it. It builds the application from the builder and that context, and hands the calling
 * thread to the event loop.
 */
#include "shell/src/lib/app/run.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/thread.h"
#include "platform/framework/app.h"
#include "platform/framework/dialog.h"
#include "platform/framework/opener.h"
#include "platform/updater/plugin.h"
#include "shell/src/lib/app/app_state.h"
#include "shell/src/lib/app/menu_commands.h"
#include "shell/src/lib/app/setup.h"
#include "shell/src/lib/commands/page_commands.h"

namespace brindlemoor {
namespace {

constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;
constexpr const char kContextThreadName[] = "builds the generated app context";
constexpr const char kContextPanicLine[] =
    "the generated application context panicked on creation\n";

// The caller blocks in join until build_context has returned, so the context is complete before
// build_app receives it.
fw::Context build_context_on_thread(ContextBuilder build_context) {
  auto thread = base::spawn_thread(
      base::ThreadOptions{.name = kContextThreadName, .stack_size = kContextStackSize},
      std::move(build_context));
  if (!thread) {
    base::panic("unable to create thread with 8MiB stack: " + base::debug_text(thread.error()));
  }
  auto context = thread->join();
  // A failed join means the thread panicked. The fixed line is written and flushed before
  // std::exit, and the process ends with the panic exit code.
  if (!context) {
    std::fputs(kContextPanicLine, stderr);
    std::fflush(stderr);
    std::exit(base::kExitPanic);
  }
  return std::move(context).value();
}

}  // namespace

fw::AppBuilder assemble_application(std::shared_ptr<fw::Runtime> runtime, UpdateChecks checks) {
  auto builder = fw::new_app_builder(std::move(runtime));
  fw::register_plugin(builder, fw::opener_plugin());
  fw::register_plugin(builder, fw::dialog_plugin());
  fw::register_plugin(builder, updater::updater_plugin());
  fw::manage_state<AppState>(builder);
  fw::set_command_handler(builder, invoke_dispatch);
  // Each handler captures its own check, moved out of checks: the setup hook takes the periodic
  // one and the menu handler takes the manual one.
  fw::set_setup_hook(builder, [periodic = std::move(checks.periodic)](fw::ApplicationHandle& app) {
    return setup(app, periodic);
  });
  fw::add_menu_event_handler(builder,
                             [manual = std::move(checks.manual)](const fw::ApplicationHandle& app,
                                                                 const fw::MenuEvent& event) {
                               handle_menu_command(app, event, manual);
                             });
  return builder;
}

void run_application(std::shared_ptr<fw::Runtime> runtime, ContextBuilder build_context) {
  // The builder is made before the context thread starts, with the default argument
  // program_update_checks().
  auto builder = assemble_application(std::move(runtime));

  fw::Context context = build_context_on_thread(std::move(build_context));

  // A failure here panics with the error's debug text, so run_app is reached only with a built
  // application.
  auto app = fw::build_app(std::move(builder), std::move(context));
  if (!app) {
    base::panic("Brindlemoor konnte nicht gestartet werden: " + app.error().debug_text());
  }
  fw::run_app(std::move(app).value());
}

}  // namespace brindlemoor
