#include "platform/base/stack_guard.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace base {
namespace {

constexpr std::size_t kAlternateStackSize = 20480;

// The lowest address of the main thread's stack; a fault within a few pages below it is an
// overflow into the guard area.
std::uintptr_t stack_low = 0;
std::uintptr_t guard_span = 0;

void on_fault(int signal_number, siginfo_t* info, void*) {
  auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (stack_low != 0 && address < stack_low && address + guard_span >= stack_low) {
    static constexpr char kReport[] =
        "\nthread 'main' has overflowed its stack\nfatal runtime error: stack overflow\n";
    ssize_t written = write(STDERR_FILENO, kReport, sizeof kReport - 1);
    (void)written;
  }
  // Die of the signal: the faulting instruction runs again with the default action.
  signal(signal_number, SIG_DFL);
}

}  // namespace

void install_stack_overflow_handler() {
  std::size_t size = std::max<std::size_t>(kAlternateStackSize, static_cast<std::size_t>(SIGSTKSZ));
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t alternate{};
  alternate.ss_sp = memory;
  alternate.ss_size = size;
  if (sigaltstack(&alternate, nullptr) != 0) return;

  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void* low = nullptr;
    std::size_t stack_size = 0;
    pthread_attr_getstack(&attributes, &low, &stack_size);
    pthread_attr_destroy(&attributes);
    stack_low = reinterpret_cast<std::uintptr_t>(low);
    guard_span = 16 * static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  }

  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
  sigaction(SIGBUS, &action, nullptr);
}

}  // namespace base
