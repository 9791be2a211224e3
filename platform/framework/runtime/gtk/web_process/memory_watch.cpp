/*
 * Watches this process's own resident set: a detached thread reads /proc/self/statm once a second
 * and sends the process SIGKILL once the resident bytes pass a limit. resident_bytes turns the
 * statm text into bytes and is pure, so it is tested apart from the file. own_resident_bytes
 * opens, reads and closes the file anew each round, so no descriptor stays open between reads.
 * watch_own_memory reads the page size once, before the thread starts, and hands it to the thread
 * by value together with the limit.
 */
#include "platform/framework/runtime/gtk/web_process/memory_watch.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace fw::gtk::web_process {

namespace {

// The sleep comes first in each round, so the first check happens one second after the watch
// starts.
constexpr std::chrono::seconds kInterval{1};

// This process's resident set, from /proc/self/statm; nothing when that cannot be read.
std::optional<std::uint64_t> own_resident_bytes(std::uint64_t page_size) {
  // The file is opened anew for each round; if the open fails, that round is skipped and the next
  // one tries again.
  int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[256];
  ssize_t length;
  // A read that a signal interrupts before any byte arrives is tried again, not taken as a
  // failure.
  do {
    length = ::read(fd, text, sizeof text);
  } while (length < 0 && errno == EINTR);
  ::close(fd);
  // Zero bytes or a failed read gives nothing, so the watch waits for the next round and does not
  // end the process.
  if (length <= 0) return std::nullopt;
  return resident_bytes(std::string_view(text, static_cast<std::size_t>(length)), page_size);
}

}  // namespace

std::optional<std::uint64_t> resident_bytes(std::string_view statm, std::uint64_t page_size) {
  // The second of the blank-separated numbers.
  std::size_t blank = statm.find(' ');
  // The text is refused when it has no blank at all, or when it starts with a blank so that the
  // size field is empty (" 2560 900").
  if (blank == std::string_view::npos || blank == 0) return std::nullopt;
  std::string_view rest = statm.substr(blank + 1);
  std::uint64_t pages = 0;
  // from_chars for an unsigned type does not accept '-', so "-1" fails here, and a number beyond
  // 64 bits fails with result_out_of_range.
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pages);
  if (error != std::errc{} || end == rest.data()) return std::nullopt;
  // The number must end at the end of the text, at a blank or at a newline; "25x0" stops at the x
  // and is refused.
  if (end != rest.data() + rest.size() && *end != ' ' && *end != '\n') return std::nullopt;
  // The product must fit in 64 bits. For example, 9223372036854775807 pages of 4096 bytes overflow
  // and give nothing. A page size of zero gives zero bytes.
  if (page_size != 0 && pages > UINT64_MAX / page_size) return std::nullopt;
  return pages * page_size;
}

void watch_own_memory(std::uint64_t limit_bytes) {
  long page = ::sysconf(_SC_PAGESIZE);
  // sysconf returns -1 when it cannot tell the page size; 4096 is then assumed.
  std::uint64_t page_size = page > 0 ? static_cast<std::uint64_t>(page) : 4096;
  try {
    // Everything the thread needs is captured by value, and the thread is detached, so it outlives
    // this call and runs until the process ends.
    std::thread([limit_bytes, page_size] {
      for (;;) {
        std::this_thread::sleep_for(kInterval);
        std::optional<std::uint64_t> resident = own_resident_bytes(page_size);
        // A round whose read failed is skipped and never counts as being over the limit.
        if (resident && *resident > limit_bytes) {
          // Shifting right by 20 turns bytes into whole MiB, rounded down; 1.5 GiB prints as 1536.
          std::fprintf(stderr,
                       "web process %d: a page held %llu MiB, more than the %llu MiB a page may "
                       "hold; it was ended\n",
                       static_cast<int>(::getpid()),
                       static_cast<unsigned long long>(*resident >> 20),
                       static_cast<unsigned long long>(limit_bytes >> 20));
          ::kill(::getpid(), SIGKILL);
        }
      }
    }).detach();
  } catch (const std::system_error& error) {
    // std::thread throws std::system_error when no thread can be started; the process then carries
    // on without a watch.
    std::fprintf(stderr, "web process %d: no watch on its memory: %s\n",
                 static_cast<int>(::getpid()), error.what());
  }
}

}  // namespace fw::gtk::web_process
