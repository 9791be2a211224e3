#pragma once

// The standard descriptors 0, 1 and 2 of a program started with one of them closed ("2>&-"). The
// next file, socket or event descriptor that the process opens would take the closed number, and
// whatever the program then writes to standard error (or reads from standard input) would go into
// that unrelated descriptor.
//
// Call once, at the top of main, before anything opens a descriptor. Main thread only.

namespace base {

// Opens each of 0, 1 and 2 that is closed on /dev/null (0 for reading, 1 and 2 for writing);
// open ones stay as they are. When /dev/null cannot be opened the process ends at once with exit
// code 1: it could not run without writing into descriptors that are not its streams.
void open_closed_standard_descriptors();

}  // namespace base
