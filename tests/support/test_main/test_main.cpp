// The main of every test program: a child started to run one piece of a test's work runs only that, and
// a child started again to come back to a test's run_in_child call runs only that test, in the folders
// its parent made.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/environment.hpp"
#include "platform/process.hpp"
#include "platform/process_faults.hpp"
#include "support/temporary_folder.hpp"

namespace {

constexpr char kFoldersVariable[] = "SABLON_CHILD_FOLDERS";

// Each test counts its run_in_child calls and its folders from its own start.
class TestStarts : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    sablon::platform::restart_child_calls();
    sablon::testing::FoldersOfThisTest::get().begin_test();
  }
};

// The running test alone, without a report file of its own, and the folders it has made so far.
sablon::platform::ChildReturn this_test_again() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  sablon::platform::ChildReturn again;
  if (test == nullptr) return again;
  again.arguments = {"--gtest_filter=" + std::string(test->test_suite_name()) + "." + test->name(),
                     "--gtest_also_run_disabled_tests", "--gtest_output=", "--gtest_repeat=1", "--gtest_shuffle=0"};
  const std::string folders = sablon::testing::FoldersOfThisTest::get().listing();
  if (!folders.empty()) again.environment.emplace_back(kFoldersVariable, folders);
  return again;
}

}  // namespace

int main(int argc, char** argv) {
  sablon::platform::run_child_work_if_asked();
  const bool started_again = sablon::platform::awaiting_child_call();
  if (started_again) {
    if (const auto folders = sablon::platform::environment_variable(kFoldersVariable)) {
      sablon::platform::set_environment_variable(kFoldersVariable, std::nullopt);
      sablon::testing::FoldersOfThisTest::get().take(*folders);
    }
  }
  sablon::platform::set_child_return(this_test_again);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TestStarts);
  const int status = RUN_ALL_TESTS();
  if (started_again) {
    std::fputs("This program was started again for a call of its test's that it never came to.\n", stderr);
    return sablon::platform::kChildCallMissed;
  }
  return status;
}
