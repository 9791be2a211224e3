// The window tests' entry: the program runs in this process, started from the situation that the
// selected test's suite names.

#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"

int main(int argc, char** argv) {
  return brindlemoor::testing::run_program_tests(
      argc, argv, brindlemoor::testing::prepare_start_state,
      brindlemoor::testing::starts_on_session_bus, brindlemoor::testing::adjust_runtime_options);
}
