// The permission bits that keep a user's files to their owner. On Windows the same files are kept from
// other users by the access list they inherit from the user's own folders, and there are no bits to read:
// the check holds on Linux alone.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace sablon::testing {

inline void expect_permission_bits(const std::filesystem::path& path, unsigned bits) {
#ifdef _WIN32
  (void)path, (void)bits;
#else
  const auto permissions = std::filesystem::symlink_status(path).permissions() & std::filesystem::perms::all;
  EXPECT_EQ(static_cast<unsigned>(permissions), bits) << path;
#endif
}

}  // namespace sablon::testing
