#include "platform/environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace sablon::platform {
namespace {

// What std::getenv reads of `name`, or "(unset)".
std::string read(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "(unset)";
}

TEST(Environment, SetsRemovesAndRefusesWhatTheSystemCannotHold) {
  constexpr const char* kName = "SABLON_ENVIRONMENT_TEST";
  ASSERT_TRUE(set_environment_variable(kName, std::string("on 1")));
  EXPECT_EQ(read(kName), "on 1");
#ifdef _WIN32
  // Windows would remove the variable and call that success: the value stays, and the caller hears no.
  EXPECT_FALSE(set_environment_variable(kName, std::string()));
  EXPECT_EQ(read(kName), "on 1");
#else
  EXPECT_TRUE(set_environment_variable(kName, std::string()));
  EXPECT_EQ(read(kName), "");
#endif
  EXPECT_TRUE(set_environment_variable(kName, std::nullopt));
  EXPECT_EQ(read(kName), "(unset)");
  EXPECT_FALSE(set_environment_variable("", std::string("x")));
}

}  // namespace
}  // namespace sablon::platform
