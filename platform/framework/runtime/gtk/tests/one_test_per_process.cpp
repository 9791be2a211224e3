/*
 * Reruns the test program's own executable as child processes. It runs once with
 * --gtest_list_tests under the current filter to learn which tests are selected, then once per
 * test with a filter naming only that test. run_self forks and execs, can capture standard output
 * through a pipe, and reports the exit status. listed_tests turns the listing into "Suite.name"
 * strings. A pass and fail summary, and the name of each failed test, go to standard error.
 */
#include "platform/framework/runtime/gtk/tests/one_test_per_process.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fw::gtk::testing {
namespace {

constexpr const char* kSelf = "/proc/self/exe";

// Runs this program with the arguments; its standard output goes to `output` when given. Returns
// the exit status (-1 when it could not run or did not exit normally).
int run_self(const std::vector<std::string>& arguments, std::string* output) {
  int pipe_ends[2] = {-1, -1};
  // The pipe is made only when output is wanted. Otherwise the child writes to the parent's
  // standard output.
  if (output != nullptr && ::pipe(pipe_ends) != 0) return -1;
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (output != nullptr) {
      ::dup2(pipe_ends[1], STDOUT_FILENO);
      ::close(pipe_ends[0]);
      ::close(pipe_ends[1]);
    }
    // argv[0] is the executable's own path. The arguments are copied so that non-const char
    // pointers can be taken. execv returns only on failure, and exit status 127 then reads as a
    // failed run.
    std::vector<char*> argv;
    std::string self = kSelf;
    argv.push_back(self.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(kSelf, argv.data());
    ::_exit(127);
  }
  // The parent closes its write end before reading, so read reaches end of file once the child's
  // copy closes. Otherwise the loop would never end.
  if (output != nullptr) {
    ::close(pipe_ends[1]);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) {
      output->append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe_ends[0]);
  }
  int status = 0;
  // A child ended by a signal counts as -1, the same as one that could not start.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The tests of `--gtest_list_tests` output: "Suite." lines, then indented test names.
std::vector<std::string> listed_tests(const std::string& listing) {
  std::vector<std::string> tests;
  std::string suite;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    std::string_view line(listing.data() + start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    // Drops gtest's "  # GetParam() = ..." note on parameterised tests, so that the name can be
    // passed back as a filter.
    line = line.substr(0, line.find("  #"));  // parameter comments
    // Unindented lines are suite headers that already end in a dot. For example, "PageNotice."
    // followed by "  texts_and_address..." gives "PageNotice.texts_and_address...".
    if (line.front() != ' ') {
      suite = std::string(line);
    } else {
      std::size_t first = line.find_first_not_of(' ');
      if (first != std::string_view::npos) tests.push_back(suite + std::string(line.substr(first)));
    }
  }
  return tests;
}

}  // namespace

std::optional<std::string> single_selected_test() {
  std::string filter = ::testing::GTEST_FLAG(filter);
  // A wildcard, a list separator or a negative part makes the filter a pattern. "A.b" is returned,
  // while "A.*", "A.b:C.d" and "-A.b" are not.
  if (filter.empty() || filter.find_first_of("*?:-") != std::string::npos) return std::nullopt;
  if (filter.find('.') == std::string::npos) return std::nullopt;
  return filter;
}

int run_each_selected_test_in_own_process() {
  std::string filter = ::testing::GTEST_FLAG(filter);
  std::string listing;
  // gtest itself resolves the filter in a child, so patterns and negative parts select exactly
  // what a normal run would.
  if (run_self({"--gtest_list_tests", "--gtest_filter=" + filter}, &listing) != 0) {
    std::fprintf(stderr, "cannot list the tests\n");
    return 1;
  }
  std::vector<std::string> failed;
  std::vector<std::string> tests = listed_tests(listing);
  for (const std::string& test : tests) {
    std::fprintf(stderr, "=== %s (own process)\n", test.c_str());
    // Any non-zero status counts as a failure, including a child that could not run.
    if (run_self({"--gtest_filter=" + test}, nullptr) != 0) failed.push_back(test);
  }
  std::fprintf(stderr, "%zu passed, %zu failed\n", tests.size() - failed.size(), failed.size());
  for (const std::string& test : failed) std::fprintf(stderr, "FAILED %s\n", test.c_str());
  return failed.empty() ? 0 : 1;
}

}  // namespace fw::gtk::testing
