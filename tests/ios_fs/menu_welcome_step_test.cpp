/*
 * Runs the step that puts a welcome letter on the message board, against a small System Menu
 * profile built on disk, and reads the letter back out of the container file. The profile combines
 * a packed settings file with a board image; a test damages or adds one piece, mounts it and calls
 * wii_fs_menu_welcome. The answer is 2 when the letter was added, 1 when the call is repeated, and
 * negative when the step refuses.
 */
#include <gtest/gtest.h>

#include "base/big_endian.hpp"
#include "ios/fs/wii_side_files.hpp"
#include "mounted_profile.hpp"
#include "native/menu/message_board_volume.hpp"

namespace sablon::testing {
namespace {

constexpr u64 kMenu = 0x0000000100000002;
constexpr const char* kContainer = "/title/00000001/00000002/data/cdb.vff";

struct Item {
  u8 type;
  std::string name;
  std::vector<u8> value;
};

// Packs the items as a count, a table of 16-bit offsets with one extra for the end, then the items
// themselves. The first item follows the table: with three items that is 4 + 2 + 3 * 2 + 2 = 14
// bytes, the same as 2 * (3 + 4).
std::vector<u8> sysconf(const std::vector<Item>& items) {
  std::vector<u8> file(16384, 0);
  std::copy_n("SCv0", 4, file.begin());
  store_be16(&file[4], static_cast<u16>(items.size()));
  std::size_t at = 2 * (items.size() + 4);
  for (std::size_t i = 0; i < items.size(); ++i) {
    store_be16(&file[6 + 2 * i], static_cast<u16>(at));
    // The top three bits hold the type and the low five the name length less one, so type 2 with
    // the seven letters of "IPL.NIK" gives 0x46. A name must therefore have 1 to 32 characters.
    file[at++] = static_cast<u8>(items[i].type << 5 | (items[i].name.size() - 1));
    std::copy(items[i].name.begin(), items[i].name.end(), file.begin() + at);
    at += items[i].name.size();
    // The value is copied as it is, so a type that carries its own length needs that length inside
    // the value.
    std::copy(items[i].value.begin(), items[i].value.end(), file.begin() + at);
    at += items[i].value.size();
  }
  store_be16(&file[6 + 2 * items.size()], static_cast<u16>(at));
  std::copy_n("SCed", 4, file.begin() + 16380);
  return file;
}

// The damaged-file test edits these items by position: IPL.AR must stay at index 1 and IPL.CB at
// index 2.
std::vector<Item> good_items(u32 bias) {
  return {{2, "IPL.NIK", {3, 'a', 'b', 'c', 'd'}},
          {3, "IPL.AR", {1}},
          {5, "IPL.CB", {u8(bias >> 24), u8(bias >> 16), u8(bias >> 8), u8(bias)}}};
}

// The folder member must stay above the profile member, because members are initialised in
// declaration order and the profile is built on the folder's path.
struct MenuProfile {
  TemporaryFolder folder{"menu"};
  ProfileBuilder profile{folder.path()};
  MenuProfile() {
    TitleSpec menu;
    menu.title_id = kMenu;
    menu.group_id = 1;
    menu.contents = {{.content_id = 1, .index = 0, .data = pattern(64)}};
    profile.title(menu).uid(kMenu, 0x1000).file(kContainer, message_board_image(4086));
    profile.file("/shared2/sys/SYSCONF", sysconf(good_items(0x20)));
  }
  MountedFs mounted() { return mount(folder.path(), 0x1000, 1); }
  // The clock written into the installed letter.
  u32 letter_clock() {
    // The container is read from disk on every call, so the result shows what the step really
    // stored.
    const auto image = profile.read(kContainer);
    menu::Volume volume(image.data(), image.size());
    u16 folder_cluster = menu::kRootCluster;
    menu::Entry entry;
    for (std::string_view part : {"2000", "00", "01", "00", "00", "WELC_00", "TXT"}) {
      if (!volume.find(folder_cluster, menu::name(part), entry)) return 0xFFFFFFFF;
      // Each folder found becomes the place where the next part is looked up.
      folder_cluster = entry.first_cluster;
    }
    volume.find(folder_cluster, menu::name("00000010.000"), entry);
    const auto record = volume.read(entry);
    return load_be32(&record[0x7C]);
  }
  u64 letter_board() {
    const auto image = profile.read(kContainer);
    menu::Volume volume(image.data(), image.size());
    u16 folder_cluster = menu::kRootCluster;
    menu::Entry entry;
    for (std::string_view part : {"2000", "00", "01", "00", "00", "WELC_00", "TXT"}) {
      volume.find(folder_cluster, menu::name(part), entry);
      folder_cluster = entry.first_cluster;
    }
    volume.find(folder_cluster, menu::name("00000010.000"), entry);
    return load_be64(&volume.read(entry)[8]);
  }
};

TEST(MenuWelcomeStep, AddsTheClockBiasModulo32Bits) {
  MenuProfile m;
  auto nand = m.mounted();
  // The settings hold a bias of 0x20, and 0xFFFFFFF0 + 0x20 wraps past 32 bits to 0x10.
  ASSERT_EQ(wii_fs_menu_welcome(nand.get(), 0xFFFFFFF0), 2);
  EXPECT_EQ(m.letter_clock(), 0x10u);
  EXPECT_EQ(wii_fs_menu_welcome(nand.get(), 0xFFFFFFF0), 1);
}

TEST(MenuWelcomeStep, BoardIdComesFromItsFileOrTheNetworkAddress) {
  MenuProfile a;
  auto nand = a.mounted();
  std::vector<u8> id_file(40, 0);
  store_be64(id_file.data(), 0x1122334455667788);
  a.profile.file("/title/00000001/00000002/data/nocopy/cdbwiiid.dat", id_file);
  ASSERT_EQ(wii_fs_menu_welcome(nand.get(), 0xFFFFFFF0), 2);
  EXPECT_EQ(a.letter_board(), 0x1122334455667788u);

  // Without the file, the same network address gives the same id on every run.
  MenuProfile b, c;
  b.profile.file("/.sablon-network-mac", std::vector<u8>{0x02, 1, 2, 3, 4, 5});
  c.profile.file("/.sablon-network-mac", std::vector<u8>{0x02, 1, 2, 3, 4, 5});
  auto nb = b.mounted();
  auto nc = c.mounted();
  ASSERT_EQ(wii_fs_menu_welcome(nb.get(), 0xFFFFFFF0), 2);
  ASSERT_EQ(wii_fs_menu_welcome(nc.get(), 0xFFFFFFF0), 2);
  EXPECT_EQ(b.letter_board(), c.letter_board());
  EXPECT_NE(b.letter_board(), 0u);
}

TEST(MenuWelcomeStep, RefusesDamagedSysconfAndIdFiles) {
  auto wrong_type = good_items(0x20);
  // Three kinds of damage: a bias of another type and width, a bias given twice, and a missing
  // IPL.AR.
  wrong_type[2] = {4, "IPL.CB", {0, 0x20}};
  auto twice = good_items(0x20);
  twice.push_back({5, "IPL.CB", {0, 0, 0, 1}});
  auto no_aspect = good_items(0x20);
  no_aspect.erase(no_aspect.begin() + 1);
  for (const auto& items : {wrong_type, twice, no_aspect}) {
    MenuProfile m;
    m.profile.file("/shared2/sys/SYSCONF", sysconf(items));
    auto nand = m.mounted();
    const auto before = m.profile.read(kContainer);
    EXPECT_EQ(wii_fs_menu_welcome(nand.get(), 0), -2);
    EXPECT_EQ(m.profile.read(kContainer), before);
  }
  MenuProfile m;
  // One byte shorter than the 40-byte id file accepted above.
  m.profile.file("/title/00000001/00000002/data/nocopy/cdbwiiid.dat", std::vector<u8>(39));
  auto nand = m.mounted();
  EXPECT_EQ(wii_fs_menu_welcome(nand.get(), 0), -2);
  MenuProfile other;
  auto not_menu = mount(other.folder.path(), 0x2000, 1);
  EXPECT_EQ(wii_fs_menu_welcome(not_menu.get(), 0), -2) << "the profile does not boot the System Menu";
  // A missing container has its own answer, -1, distinct from the -2 for damaged input.
  std::filesystem::remove(other.profile.host(kContainer));
  auto no_board = other.mounted();
  EXPECT_EQ(wii_fs_menu_welcome(no_board.get(), 0), -1);
}

}  // namespace
}  // namespace sablon::testing
