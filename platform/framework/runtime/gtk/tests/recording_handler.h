#pragma once

// A stand-in for the system's default handler of a URI scheme (the mail program for "mailto"), for
// real-window tests that check what reached the system: a desktop entry of a program that records
// each address it is started with, made the default for the scheme in the XDG folders that the
// environment names (a test's scratch folder). The system starts it as it would start the user's
// mail program or browser. Test thread; any thread for reading.

#include <string>
#include <string_view>
#include <vector>

namespace fw::gtk::testing {

// Installs the handler of the scheme. Call it before the program under test first hands an address
// to the system: the system reads its list of handlers once. Throws std::runtime_error when a file
// cannot be written.
void install_recording_handler(std::string_view scheme);

// The addresses that the handler of the scheme was started with, in the order in which it wrote
// them down (one start each).
std::vector<std::string> recorded_addresses(std::string_view scheme);

}  // namespace fw::gtk::testing
