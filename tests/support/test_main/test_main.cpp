// The main of every test program: a child started to run one piece of a test's work runs only that.
#include <gtest/gtest.h>

#include "platform/process_faults.hpp"

int main(int argc, char** argv) {
  sablon::platform::run_child_work_if_asked();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
