#pragma once

// Waiting for a program in a child process together with the engine's helper processes, which the
// test process inherits as their subreaper when the program ends.

#include <sys/types.h>

namespace brindlemoor::testing {

// Waits for `program` and then for the processes this one inherited as their subreaper (the
// engine's helpers write into the data folder until they are gone; 10 s at the most after the
// program). Returns the program's exit code; 1, with a line on standard error, when a signal ended
// it. The caller must have made itself a child subreaper before starting the program.
int wait_for_program_and_helpers(pid_t program);

}  // namespace brindlemoor::testing
