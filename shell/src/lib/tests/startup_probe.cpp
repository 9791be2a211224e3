// The application entry on the headless runtime with one fault, for the start-up tests. The
// argument names the fault:
//   context-panics  the start-up thread's context builder panics
//   build-fails     the updater settings lack "pubkey", so building the application fails
//   window-fails    the main window cannot be created, so the setup hook fails
//   thread-refused  the system refuses every new thread, so the start-up thread cannot be made
// Whatever way the process ends, it writes "windows:" and the labels of the windows that exist
// to standard output last.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include "platform/base/panic.h"
#include "platform/framework/runtime/headless/headless_runtime.h"
#include "shell/config/app_context.h"
#include "shell/src/lib/app/run.h"

#include "embedded/brindlemoor_assets.h"

namespace {

// Kept to the end of the process: the exit report reads it.
std::shared_ptr<fw::headless::HeadlessRuntime>* probe_runtime = nullptr;

void report_windows() {
  std::string line = "windows:";
  for (const std::string& label : (*probe_runtime)->window_labels()) line += " " + label;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// From here on every clone and clone3 of this process fails with EAGAIN, as when the system is
// out of threads or memory for a stack. A filter is the only way to refuse a thread to a process
// that may run as root, for which thread limits do not count.
void refuse_new_threads() {
#if defined(__x86_64__)
  constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture for this target"
#endif
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAGAIN & SECCOMP_RET_DATA)),
  };
  sock_fprog program{.len = sizeof filter / sizeof filter[0], .filter = filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    std::perror("cannot install the thread filter");
    std::exit(3);
  }
}

fw::Context program_context() {
  return brindlemoor::build_app_context(embedded::brindlemoor_assets());
}

int probe(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string_view fault = argv[1];
  probe_runtime = new std::shared_ptr(fw::headless::new_headless_runtime());
  std::atexit(report_windows);
  std::shared_ptr<fw::headless::HeadlessRuntime> runtime = *probe_runtime;
  if (fault == "context-panics") {
    brindlemoor::run_application(
        runtime, []() -> fw::Context { base::panic("the embedded asset table is damaged"); });
  }
  if (fault == "build-fails") {
    brindlemoor::run_application(runtime, [] {
      fw::Context context = program_context();
      context.config.plugins["updater"].erase("pubkey");
      return context;
    });
  }
  if (fault == "window-fails") {
    runtime->fail(fw::headless::Operation::CreateWindow);
    brindlemoor::run_application(runtime, program_context);
  }
  if (fault == "thread-refused") {
    refuse_new_threads();
    brindlemoor::run_application(runtime, program_context);
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) { return base::run_main(probe, argc, argv); }
