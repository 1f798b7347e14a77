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

// Values beyond ASCII, and beyond any one Windows code page, read back as the UTF-8 they were set as; the
// process's own block, which a child inherits, holds the same text.
TEST(Environment, ReadsValuesAsUtf8) {
  constexpr const char* kName = "SABLON_ENVIRONMENT_TEXT_TEST";
  const std::string value = "Jos\u00e9 \u65e5\u672c \u0416 \U0001F600";
  ASSERT_TRUE(set_environment_variable(kName, value));
  EXPECT_EQ(environment_variable(kName), value);
  const std::string long_value(3000, 'x');
  ASSERT_TRUE(set_environment_variable(kName, long_value + "\u00e9"));
  EXPECT_EQ(environment_variable(kName), long_value + "\u00e9");
  ASSERT_TRUE(set_environment_variable(kName, std::nullopt));
  EXPECT_EQ(environment_variable(kName), std::nullopt);
  EXPECT_EQ(environment_variable(""), std::nullopt);
  EXPECT_EQ(environment_variable("SABLON=ENVIRONMENT"), std::nullopt);
}

}  // namespace
}  // namespace sablon::platform
