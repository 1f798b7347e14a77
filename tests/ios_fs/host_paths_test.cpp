/*
 * Checks how a guest path turns into a host path, with and without redirects, and how an entry's
 * modes answer a permission request. Each test runs a table of cases through one loop, so a
 * further rule is one more row. The path test uses a single HostFileSystem whose redirects are set
 * halfway, so the order of its two tables matters.
 */
#include <gtest/gtest.h>

#include "ios/fs/host_file_system.hpp"
#include "support/nand_profile.hpp"

namespace sablon::nand {
namespace {

using testing::TemporaryFolder;

TEST(HostPaths, RedirectsCoverWholeComponentsAndTheFirstMatchWins) {
  TemporaryFolder folder("host-paths");
  const std::string root = folder.path().generic_string();
  HostFileSystem nand(root + "//", {});
  EXPECT_EQ(nand.GetFstFilePath(), root + "/fst.bin") << "trailing slashes of the root are dropped";
  struct Case {
    std::string path;
    std::string host_path;
    bool redirected;
  };
  const auto check = [&](const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      const HostFilename built = nand.BuildFilename(c.path);
      EXPECT_EQ(built.host_path, c.host_path) << c.path;
      EXPECT_EQ(built.redirected, c.redirected) << c.path;
    }
  };
  check(
      {{"/", root + "/", false}, {"", root, false}, {"title/x", root, false}, {"/a/x:y", root + "/a/x__3a__y", false}});

  // "/a" stands before "/a/b", so it takes "/a/b" as well and the second target is never used.
  // "/abc" begins with the text of both "/a" and "/ab" but is a different component, so it stays
  // below the root.
  nand.SetNandRedirects({{"/a", "/elsewhere/one"}, {"/a/b", "/elsewhere/two"}, {"/ab", "/elsewhere/three"}});
  check({{"/a", "/elsewhere/one", true},
         {"/a/b", "/elsewhere/one/b", true},
         {"/a/x:y", "/elsewhere/one/x__3a__y", true},
         {"/ab", "/elsewhere/three", true},
         {"/abc", root + "/abc", false},
         {"/b/a", root + "/b/a", false}});
}

TEST(HostPaths, PermissionTakesOwnerThenGroupThenOther) {
  FstEntry entry;
  entry.data.uid = 1000;
  entry.data.gid = 1;
  entry.data.modes = {kModeReadWrite, kModeRead, kModeNone};
  struct Case {
    u32 uid;
    u16 gid;
    Mode requested;
    bool allowed;
  };
  // Uid 5 matches group 1 and may read; asking for read and write together fails because one of
  // the two is missing. Uid 0 passes whatever the modes are.
  const Case cases[] = {
      {1000, 1, kModeRead, true}, {1000, 1, kModeWrite, true}, {1000, 7, kModeReadWrite, true},
      {5, 1, kModeRead, true},    {5, 1, kModeWrite, false},   {5, 1, kModeReadWrite, false},
      {5, 2, kModeRead, false},   {5, 2, kModeWrite, false},   {0, 9, kModeReadWrite, true},
      {5, 1, kModeNone, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(entry.CheckPermission(c.uid, c.gid, c.requested), c.allowed)
        << c.uid << "/" << c.gid << "/" << +c.requested;
  entry.data.modes = {kModeNone, kModeNone, kModeNone};
  EXPECT_FALSE(entry.CheckPermission(1000, 1, kModeRead)) << "the owner has no rights beyond its mode";
  EXPECT_TRUE(entry.CheckPermission(0, 0, kModeReadWrite));
}

}  // namespace
}  // namespace sablon::nand
