// Symbolic links in tests. Making one takes a right or developer mode on Windows, and Wine cannot make
// one at all: there the test ends as skipped, with the reason, at its first link, after the steps
// before it ran. Elsewhere a link that cannot be made fails the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#define SABLON_LINK_OR_SKIP(made) \
  if (made) GTEST_SKIP() << "this Windows cannot make symbolic links: " << (made).message()
#else
#define SABLON_LINK_OR_SKIP(made) ASSERT_FALSE(made) << (made).message()
#endif

// Makes a symbolic link at `link` to the file or folder `target`.
#define SABLON_MAKE_LINK(target, link)                                     \
  do {                                                                     \
    std::error_code made_link_;                                            \
    if (std::filesystem::is_directory(target))                             \
      std::filesystem::create_directory_symlink(target, link, made_link_); \
    else                                                                   \
      std::filesystem::create_symlink(target, link, made_link_);           \
    SABLON_LINK_OR_SKIP(made_link_);                                       \
  } while (0)
