#pragma once

// For test programs whose process can hold one test only (a program under test that starts once
// per process, GTK's process-wide state): CTest runs each test of such a program on its own, and a
// bare run of the program goes through here to do the same.

#include <optional>
#include <string>

namespace fw::gtk::testing {

// The one test the command line selects, as "Suite.name" (a filter naming exactly one test, as
// CTest passes it); nothing when the filter is a pattern, a list or absent. Call after
// ::testing::InitGoogleTest.
std::optional<std::string> single_selected_test();

// Runs every test that the command line's filter selects in a child process of its own, one after
// the other, and returns 0 when all passed, else 1. Call after ::testing::InitGoogleTest, when
// single_selected_test() gave nothing.
int run_each_selected_test_in_own_process();

}  // namespace fw::gtk::testing
