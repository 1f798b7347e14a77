#include "renderer/orlith/environment_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/scoped_environment.hpp"

namespace {

// A setting's text is the UTF-8 that was set (on Windows std::getenv gives the ANSI code page's text for it),
// and text given out earlier still reads as it did once the variable changes or goes.
TEST(EnvironmentText, ReadsUtf8AndKeepsEarlierTextValid) {
  constexpr const char* kName = "MORVIK_ENVIRONMENT_TEXT_TEST";
  const std::string first = "C:\\Users\\Jos\u00e9\\\u65e5\u672c\\dumps";
  const std::string second = "/home/\u0416/\U0001F600";
  sablon::testing::set_environment(kName, first);
  const char* read_first = orlith::environment_text(kName);
  ASSERT_NE(read_first, nullptr);
  EXPECT_EQ(std::string{read_first}, first);
  EXPECT_EQ(orlith::environment_text(kName), read_first) << "an unchanged value is kept once";

  sablon::testing::set_environment(kName, second);
  const char* read_second = orlith::environment_text(kName);
  ASSERT_NE(read_second, nullptr);
  EXPECT_EQ(std::string{read_second}, second);
  EXPECT_EQ(std::string{read_first}, first);

  sablon::testing::unset_environment(kName);
  EXPECT_EQ(orlith::environment_text(kName), nullptr);
  EXPECT_EQ(std::string{read_second}, second);
}

}  // namespace
