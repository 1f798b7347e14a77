// Symbolic links in tests. Making one takes a right or developer mode on Windows, and Wine cannot make
// one at all (it answers success and makes nothing): there the test ends as skipped, with the reason, at
// its first link, after the steps before it ran. Elsewhere a link that cannot be made fails the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace sablon::testing {

// Makes a symbolic link at `link` to the file or folder `target`: the error, or none.
std::error_code make_link(const std::filesystem::path& target, const std::filesystem::path& link);

}  // namespace sablon::testing

#ifdef _WIN32
#define SABLON_LINK_OR_SKIP(made)                                                                                   \
  if (made)                                                                                                         \
  GTEST_SKIP() << "this system made no symbolic link: "                                                             \
               << ((made) == std::errc::operation_not_supported ? "the call answered success, but no link is there" \
                                                                : (made).message())
#else
#define SABLON_LINK_OR_SKIP(made) ASSERT_FALSE(made) << (made).message()
#endif

// Makes a symbolic link at `link` to the file or folder `target`.
#define SABLON_MAKE_LINK(target, link)                                                 \
  do {                                                                                 \
    const std::error_code made_link_ = ::sablon::testing::make_link((target), (link)); \
    SABLON_LINK_OR_SKIP(made_link_);                                                   \
  } while (0)
