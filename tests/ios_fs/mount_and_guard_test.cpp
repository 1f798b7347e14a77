/*
 * Checks which profiles may be mounted, which guest paths are turned away before they reach the
 * file system, and whether owner, group and other modes are enforced. The tests build a profile on
 * disk, mount it under some uid and gid, and compare the numeric answers. Across the cases, -101
 * stands for a refused path or argument, -102 for missing rights and -106 for a path that was
 * allowed but not found. Where rights are tested, one mount prepares the tree and later mounts act
 * as other users.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mounted_profile.hpp"
#include "support/links.hpp"

namespace sablon::testing {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\n" and "\r\n" as written on every host, which the marker cases depend on.
// Opening also empties the file, so an earlier marker is replaced completely.
void write_text(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TEST(NandMount, AcceptsOnlyAnExactMarkerLine) {
  const std::pair<std::string_view, bool> cases[] = {
      {"sablon-copied-nand-v1\n", true},  {"sablon-copied-nand-v1\r\nextra lines are ignored\n", true},
      {"sablon-copied-nand-v1", true},    {"sablon-copied-nand-v1 \n", false},
      {"sablon-copied-nand-v2\n", false}, {"", false},
  };
  // The first line has to match to the last character. A carriage return before the line end, a
  // missing line end and further lines are accepted; a trailing space is not.
  for (const auto& [marker, mounts] : cases) {
    TemporaryFolder folder("mount");
    ProfileBuilder profile(folder.path());
    write_text(folder.path() / ".sablon-nand-profile", marker);
    EXPECT_EQ(mount(folder.path()) != nullptr, mounts) << '"' << marker << '"';
  }
  TemporaryFolder bare("mount");
  EXPECT_EQ(mount(bare.path()), nullptr);
  EXPECT_EQ(mount(bare.path() / "missing"), nullptr);
}

TEST(NandMount, RefusesAProfileWithALinkAnywhere) {
  TemporaryFolder folder("mount");
  ProfileBuilder profile(folder.path() / "real");
  profile.folder("/shared2/deep/er");
  SABLON_MAKE_LINK(folder.path() / "real", folder.path() / "alias");
  EXPECT_EQ(mount(folder.path() / "alias"), nullptr);
  // Shows that the same folder mounts by its real path, so the refusal above comes from the link
  // alone.
  ASSERT_NE(mount(folder.path() / "real"), nullptr);

  SABLON_MAKE_LINK("/etc/passwd", profile.host("/shared2/deep/er/passwd"));
  EXPECT_EQ(mount(folder.path() / "real"), nullptr);
  fs::remove(profile.host("/shared2/deep/er/passwd"));

  ProfileBuilder inner(folder.path() / "outer-link-target" / "profile");
  // Here the link is neither the profile nor inside it but a folder above it, and the mount is
  // still refused.
  SABLON_MAKE_LINK(folder.path() / "outer-link-target", folder.path() / "outer");
  EXPECT_EQ(mount(folder.path() / "outer" / "profile"), nullptr);
}

TEST(NandMount, ResetsTmpButKeepsItsFiles) {
  TemporaryFolder folder("mount");
  ProfileBuilder(folder.path()).text("/tmp/keep.bin", "kept");
  {
    auto nand = mount(folder.path());
    ASSERT_NE(nand, nullptr);
    // Leaves /tmp readable by its owner only. If these modes survived, the next mount, acting as
    // uid 0x1000, could not read the file inside.
    const auto record = attribute_record("/tmp", 0, 0, 1, 0, 0);
    ASSERT_EQ(ioctl(nand.get(), kWiiFsIoctlSetAttributes, record), 0);
  }
  auto nand = mount(folder.path(), 0x1000, 1);
  const Attributes tmp = attributes(nand.get(), "/tmp");
  EXPECT_EQ(tmp.result, 0);
  EXPECT_EQ(tmp.owner, 0u);
  EXPECT_EQ((std::array{tmp.owner_mode, tmp.group_mode, tmp.other_mode}), (std::array<u8, 3>{3, 3, 3}));
  s32 error = 0;
  const auto kept = read_file(nand.get(), "/tmp/keep.bin", &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "kept");
}

TEST(NandPathGuard, RefusesWhatAHostOrTheProfileCannotSafelyHold) {
  TemporaryFolder folder("guard");
  ProfileBuilder(folder.path()).text("/shared2/file", "x");
  auto nand = mount(folder.path());
  ASSERT_NE(nand, nullptr);
  // -106 means the guard let the path through to the file system, which found nothing.
  const std::pair<const char*, s32> cases[] = {
      {"/shared2/file", 0},
      {"/com0", -106},
      {"/lpt", -106},
      {"/a/lpt10", -106},
      {"/con", -101},
      {"/dir/Com1.bin", -101},
      {"/x/LPT9", -101},
      {"/aux.dat", -101},
      {"/NUL", -101},
      {"/name.", -101},
      {"/a/b ", -101},
      {"/abcdefghijklm", -101},
      {"/a//b", -101},
      {"/a/", -101},
      {"/a/./b", -101},
      {"/a/../b", -101},
      {"relative", -101},
      {"/fst.bin", -101},
      {"/FST.BIN", -101},
      {"/fst.bin.tmp", -101},
      {"/Channels.CFG", -101},
      {"/shared2/fst.bin", -106},
      {"/.sablon-nand-profile", -101},
  };
  // Device names such as con and com1 are refused in any case, in any folder and with any
  // extension, but com0, lpt and lpt10 are ordinary names. Names may not end in a dot or a space,
  // and 13 characters are one too many. The host's own file names are reserved at the root only,
  // so "/shared2/fst.bin" passes.
  for (const auto& [path, expected] : cases) {
    const s32 fd = wii_fs_open(nand.get(), path, 1);
    EXPECT_EQ(fd < 0 ? fd : 0, expected) << path;
    if (fd >= 0) wii_fs_close(nand.get(), static_cast<u32>(fd));
  }
}

TEST(NandPathGuard, TheHostsOwnFilesCannotBeReachedOrReplaced) {
  TemporaryFolder folder("guard");
  ProfileBuilder(folder.path());
  auto nand = mount(folder.path());
  ASSERT_EQ(create_directory(nand.get(), "/shared2"), 0);
  // Read after /shared2 was created, so the comparison at the end covers just the refused calls.
  const auto table = ProfileBuilder(folder.path()).read("/fst.bin");
  for (const char* path : {"/fst.bin", "/fst.bin.tmp", "/channels.cfg"}) {
    EXPECT_EQ(create_file(nand.get(), path), -101) << path;
    EXPECT_EQ(delete_entry(nand.get(), path), -101) << path;
    // The source exists, so the refusal is due to the destination.
    EXPECT_EQ(rename_entry(nand.get(), "/shared2", path), -101) << path;
  }
  EXPECT_EQ(ProfileBuilder(folder.path()).read("/fst.bin"), table);
  EXPECT_FALSE(fs::exists(folder.path() / "channels.cfg"));
}

TEST(NandPathGuard, NoPathFollowsALinkOutOfTheTree) {
  TemporaryFolder folder("guard");
  TemporaryFolder outside("outside");
  ProfileBuilder profile(folder.path());
  profile.folder("/shared2");
  auto nand = mount(folder.path());
  ASSERT_NE(nand, nullptr);
  // A link made by the host after the mount, to a folder and to a file outside the profile.
  std::ofstream(outside.path() / "secret") << "secret";
  // The links have to come after the mount, because a profile that already contains one does not
  // mount.
  SABLON_MAKE_LINK(outside.path(), profile.host("/shared2/out"));
  SABLON_MAKE_LINK(outside.path() / "secret", profile.host("/shared2/sec"));
  for (const char* path : {"/shared2/out/secret", "/shared2/sec"}) {
    EXPECT_EQ(wii_fs_open(nand.get(), path, 3), -101) << path;
    EXPECT_EQ(delete_entry(nand.get(), path), -101) << path;
    EXPECT_EQ(attributes(nand.get(), path).result, -101) << path;
  }
  EXPECT_EQ(create_file(nand.get(), "/shared2/out/new"), -101);
  s32 error = 0;
  list(nand.get(), "/shared2/out", &error);
  EXPECT_EQ(error, -101);
  // A listing of the folder that holds the links refuses to walk past them.
  list(nand.get(), "/shared2", &error);
  EXPECT_EQ(error, -117);
  // The file outside must still hold its text after the attempts to open, delete and create
  // through the links.
  std::ifstream secret(outside.path() / "secret");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(secret), {}), "secret");
}

TEST(NandAccess, OpenHonoursOwnerGroupAndOtherModes) {
  TemporaryFolder folder("access");
  ProfileBuilder(folder.path());
  {
    auto root = mount(folder.path());
    ASSERT_EQ(create_directory(root.get(), "/shared2"), 0);
    ASSERT_EQ(create_file(root.get(), "/shared2/save"), 0);
    const auto owned = attribute_record("/shared2/save", 1000, 1, 3, 1, 0);
    ASSERT_EQ(ioctl(root.get(), kWiiFsIoctlSetAttributes, owned), 0);
  }
  struct Case {
    u32 uid;
    u16 gid;
    u32 mode;
    s32 expected;
  };
  // Uid 5 is judged by the group mode when its gid is 1 and by the other mode when it is 2. Modes
  // 0 and 4 answer -101 even for the owner, so an invalid mode is told apart from a lack of
  // rights.
  for (const Case c : {Case{1000, 1, 3, 0}, Case{5, 1, 1, 0}, Case{5, 1, 2, -102}, Case{5, 2, 1, -102},
                       Case{0, 9, 3, 0}, Case{1000, 1, 0, -101}, Case{1000, 1, 4, -101}}) {
    auto nand = mount(folder.path(), c.uid, c.gid);
    const s32 fd = wii_fs_open(nand.get(), "/shared2/save", c.mode);
    EXPECT_EQ(fd < 0 ? fd : 0, c.expected) << c.uid << "/" << c.gid << " mode " << c.mode;
  }
  // Others may not change what they do not own, nor give it away.
  auto stranger = mount(folder.path(), 5, 2);
  const auto takeover = attribute_record("/shared2/save", 5, 2, 3, 3, 3);
  EXPECT_EQ(ioctl(stranger.get(), kWiiFsIoctlSetAttributes, takeover), -102);
  // Deleting depends on the modes of the folder, not of the file. It comes last because it removes
  // the file used above.
  EXPECT_EQ(delete_entry(stranger.get(), "/shared2/save"), 0) << "the parent folder grants write to all";
}

TEST(NandAccess, EveryOperationHonoursTheFolderModes) {
  TemporaryFolder folder("access");
  ProfileBuilder(folder.path());
  {
    auto root = mount(folder.path());
    ASSERT_EQ(create_directory(root.get(), "/locked"), 0);
    ASSERT_EQ(create_file(root.get(), "/locked/f"), 0);
    ASSERT_EQ(create_directory(root.get(), "/locked/sub"), 0);
    ASSERT_EQ(create_directory(root.get(), "/open"), 0);
    // Owned by 1000, group 1: the owner may read and write, the group only read, others nothing.
    const auto owned = attribute_record("/locked", 1000, 1, 3, 1, 0);
    ASSERT_EQ(ioctl(root.get(), kWiiFsIoctlSetAttributes, owned), 0);
  }
  struct Case {
    const char* name;
    s32 (*run)(WiiFs*);
    s32 owner, group, other;
  };
  // Creating, deleting and moving out change the folder and need write, which the group lacks.
  // Reading attributes, opening and listing need read, which the group has.
  const Case cases[] = {
      {"create", [](WiiFs* n) { return create_file(n, "/locked/new"); }, 0, -102, -102},
      {"delete", [](WiiFs* n) { return delete_entry(n, "/locked/sub"); }, 0, -102, -102},
      {"move out", [](WiiFs* n) { return rename_entry(n, "/locked/f", "/open/f"); }, 0, -102, -102},
      {"attributes", [](WiiFs* n) { return attributes(n, "/locked/f").result; }, 0, 0, -102},
      {"open",
       [](WiiFs* n) {
         const s32 fd = wii_fs_open(n, "/locked/f", 1);
         if (fd >= 0) wii_fs_close(n, static_cast<u32>(fd));
         return fd < 0 ? fd : 0;
       },
       0, 0, -102},
      {"list",
       [](WiiFs* n) {
         s32 error = 0;
         list(n, "/locked", &error);
         return error;
       },
       0, 0, -102},
  };
  // The first identity has gid 9 rather than the folder's group 1, so its rights can come only
  // from being the owner.
  for (const auto& [uid, gid, column] : {std::tuple{1000u, u16{9}, 0}, {5u, u16{1}, 1}, {5u, u16{2}, 2}}) {
    for (const Case& c : cases) {
      // Several cases change the tree, so each one runs on its own copy; otherwise a deleted or
      // moved entry would alter the answers of the cases after it.
      TemporaryFolder copy("access-copy");
      const fs::path root = copy.path() / "nand";
      fs::copy(folder.path(), root, fs::copy_options::recursive);
      auto nand = mount(root, uid, gid);
      const s32 expected = column == 0 ? c.owner : column == 1 ? c.group : c.other;
      EXPECT_EQ(c.run(nand.get()), expected) << c.name << " as " << uid << "/" << gid;
    }
  }
}

}  // namespace
}  // namespace sablon::testing
