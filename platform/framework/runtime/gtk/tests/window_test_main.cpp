// The main of real-window test programs that need no main of their own: the tests run inside a
// scratch folder that goes once the engine's helpers have ended (scratch_folder.h).

#include <gtest/gtest.h>

#include "platform/framework/runtime/gtk/tests/scratch_folder.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!::testing::GTEST_FLAG(list_tests)) fw::gtk::testing::enter_scratch_folder();
  return RUN_ALL_TESTS();
}
