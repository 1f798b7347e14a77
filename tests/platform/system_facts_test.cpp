#include "platform/system_facts.hpp"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <objbase.h>
#endif

#include <optional>
#include <string>
#include <thread>

namespace sablon::platform {
namespace {

// The processor's name comes back with no failure; where asking takes steps, a thread whose COM is
// already in the other mode fails the first one and names it.
TEST(SystemFacts, TheProcessorNameOrTheStepThatFailed) {
  std::string failure = "untouched";
  std::optional<std::string> name;
  std::thread([&] { name = cpu_model_name(&failure); }).join();
  EXPECT_TRUE(name) << failure;
  EXPECT_EQ(failure, "");
#ifdef _WIN32
  bool initialised = false;
  std::thread([&] {
    initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    name = cpu_model_name(&failure);
    if (initialised) CoUninitialize();
  }).join();
  ASSERT_TRUE(initialised);
  EXPECT_FALSE(name);
  EXPECT_EQ(failure, "COM initialization failed");
#endif
}

}  // namespace
}  // namespace sablon::platform
