/*
 * Tests the small files the emulated system keeps in a profile: Bluetooth store, network address
 * and settings, channel library, menu switch and WiiConnect24 id. Each test starts from a fresh
 * mounted profile, calls the read and write functions, and compares their results with the bytes
 * on the host. Damaged files are planted directly through the profile builder, past the checks of
 * the write functions. The recurring demand is that a refused call leaves the stored file as it
 * was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/big_endian.hpp"
#include "ios/fs/nwc24_constants.hpp"
#include "ios/fs/wii_side_files.hpp"
#include "mounted_profile.hpp"
#include "support/fault_injection.hpp"
#include "support/links.hpp"

namespace sablon::testing {
namespace {

namespace fs = std::filesystem;

// Members are built in this order and destroyed in reverse: the folder must exist before the
// profile and the mount use it, and the mount must go before its folder does.
struct SideFiles : ::testing::Test {
  TemporaryFolder folder{"side"};
  ProfileBuilder profile{folder.path()};
  MountedFs nand = mount(folder.path());
  fs::path side(std::string_view name) const { return folder.path() / name; }
};

TEST_F(SideFiles, BluetoothStoreReadsAbsentAsEmptyAndRefusesOversize) {
  std::array<u8, 512> buffer{};
  // Starts at 99 so that the 0 expected for an absent store must have been written by the call.
  u32 size = 99;
  ASSERT_TRUE(wii_fs_bt_read(nand.get(), buffer.data(), buffer.size(), &size));
  EXPECT_EQ(size, 0u);
  const auto store = pattern(9 + 39);
  ASSERT_TRUE(wii_fs_bt_write(nand.get(), store.data(), static_cast<u32>(store.size())));
  ASSERT_TRUE(wii_fs_bt_read(nand.get(), buffer.data(), buffer.size(), &size));
  EXPECT_EQ(std::vector<u8>(buffer.begin(), buffer.begin() + size), store);
  const auto big = pattern(513);
  EXPECT_FALSE(wii_fs_bt_write(nand.get(), big.data(), 513));
  // The write function has just refused 513 bytes, so the oversized store is planted directly to
  // reach the check in the read.
  profile.file("/.sablon-bluetooth", big);
  EXPECT_FALSE(wii_fs_bt_read(nand.get(), buffer.data(), buffer.size(), &size));
  fs::remove(side(".sablon-bluetooth"));
  // A folder under the store's name is a failure, not an absent store that would read as empty.
  fs::create_directory(side(".sablon-bluetooth"));
  EXPECT_FALSE(wii_fs_bt_read(nand.get(), buffer.data(), buffer.size(), &size));
}

TEST_F(SideFiles, ALeftoverTemporaryNoLongerBlocksWritesButLinksAndFoldersStillDo) {
  const auto store = pattern(48);
  profile.file("/.sablon-bluetooth.tmp", pattern(7));
  ASSERT_TRUE(wii_fs_bt_write(nand.get(), store.data(), 48));
  EXPECT_EQ(profile.read("/.sablon-bluetooth"), store);
  EXPECT_FALSE(fs::exists(side(".sablon-bluetooth.tmp")));

  TemporaryFolder outside("outside");
  // The link's target does not exist, so a write that followed the link would create it, which the
  // check for the victim would show.
  SABLON_MAKE_LINK(outside.path() / "victim", side(".sablon-bluetooth.tmp"));
  EXPECT_FALSE(wii_fs_bt_write(nand.get(), store.data(), 48));
  EXPECT_FALSE(fs::exists(outside.path() / "victim"));
  fs::remove(side(".sablon-bluetooth.tmp"));
  fs::create_directory(side(".sablon-bluetooth.tmp"));
  EXPECT_FALSE(wii_fs_bt_write(nand.get(), store.data(), 48));
  EXPECT_EQ(profile.read("/.sablon-bluetooth"), store);
}

TEST_F(SideFiles, AFailedWriteKeepsTheOldContentAndTheNextWriteWorks) {
  const auto old_store = pattern(40, 1);
  ASSERT_TRUE(wii_fs_bt_write(nand.get(), old_store.data(), 40));
  const auto new_store = pattern(300, 2);
  {
    // The limit lies between the two sizes: the 40 old bytes are already stored, and the 300 new
    // ones cannot be written in full. The block ends the limit before the retry below.
    FileSizeLimit limit(100);
    EXPECT_FALSE(wii_fs_bt_write(nand.get(), new_store.data(), 300));
  }
  EXPECT_EQ(profile.read("/.sablon-bluetooth"), old_store);
  EXPECT_FALSE(fs::exists(side(".sablon-bluetooth.tmp")));
  ASSERT_TRUE(wii_fs_bt_write(nand.get(), new_store.data(), 300));
  EXPECT_EQ(profile.read("/.sablon-bluetooth"), new_store);
}

TEST_F(SideFiles, NetworkAddressIsMadeOnceAndValidated) {
  std::array<u8, 6> first{}, again{};
  ASSERT_TRUE(wii_fs_network_mac(nand.get(), first.data()));
  EXPECT_EQ(first[0] & 3, 2) << "locally administered, individual";
  ASSERT_TRUE(wii_fs_network_mac(nand.get(), again.data()));
  EXPECT_EQ(first, again);
  // One fault each: seven bytes where six belong, a first byte of 3 with the group bit set, and a
  // first byte of 0 without the locally administered bit. The file is refused and kept, not
  // replaced by a new address.
  for (const std::vector<u8>& bad :
       {pattern(7), std::vector<u8>{3, 0, 0, 0, 0, 0}, std::vector<u8>{0, 0, 0, 0, 0, 0}}) {
    profile.file("/.sablon-network-mac", bad);
    EXPECT_FALSE(wii_fs_network_mac(nand.get(), again.data()));
    EXPECT_EQ(profile.read("/.sablon-network-mac"), bad);
  }
  // An empty file is not refused like the damaged ones above: the call succeeds.
  profile.file("/.sablon-network-mac", {});
  ASSERT_TRUE(wii_fs_network_mac(nand.get(), again.data()));
  EXPECT_EQ(again[0] & 3, 2);
}

TEST_F(SideFiles, NetworkConfigurationDefaultsAndSizeChecks) {
  std::vector<u8> config(kWiiNetworkConfigSize);
  ASSERT_EQ(wii_fs_network_config(nand.get(), config.data()), 0);
  EXPECT_EQ((std::array{config[4], config[8], config[34], config[35]}), (std::array<u8, 4>{0x02, 0x87, 0x05, 0xDC}));
  EXPECT_EQ(attributes(nand.get(), "/shared2/sys/net/02").owner, 0u);
  // Reading the absent configuration also stored the defaults, and the file matches what the
  // caller received.
  EXPECT_EQ(profile.read("/shared2/sys/net/02/config.dat"), config);
  const auto custom = pattern(kWiiNetworkConfigSize, 9);
  ASSERT_EQ(wii_fs_network_config_write(nand.get(), custom.data()), 0);
  ASSERT_EQ(wii_fs_network_config(nand.get(), config.data()), 0);
  EXPECT_EQ(config, custom);
  profile.file("/shared2/sys/net/02/config.dat", pattern(kWiiNetworkConfigSize - 1));
  EXPECT_EQ(wii_fs_network_config(nand.get(), config.data()), -117);
  // The new data has the right size; the write is refused because of the file already there, which
  // is one byte short.
  EXPECT_EQ(wii_fs_network_config_write(nand.get(), custom.data()), -117);
  // A file of the right size that holds only zeros counts as unset, and the read returns the
  // defaults.
  profile.file("/shared2/sys/net/02/config.dat", std::vector<u8>(kWiiNetworkConfigSize, 0));
  ASSERT_EQ(wii_fs_network_config(nand.get(), config.data()), 0);
  EXPECT_EQ(config[8], 0x87);
}

TEST_F(SideFiles, ChannelLibraryRoundTripAndRefusals) {
  // Sevens here and the 9 below show that reading an absent library overwrites both outputs with
  // zero.
  std::vector<u64> slots(kWiiChannelSlots, 7);
  u32 position = 9;
  ASSERT_TRUE(wii_fs_menu_library_read(nand.get(), slots.data(), &position));
  EXPECT_EQ(position, 0u);
  EXPECT_TRUE(std::all_of(slots.begin(), slots.end(), [](u64 s) { return s == 0; }));
  slots[0] = 0x0001000148414241;
  slots[6143] = 0x0001000148414242;
  ASSERT_TRUE(wii_fs_menu_library_write(nand.get(), slots.data(), 48));
  const auto image = profile.read("/.sablon-channel-library");
  // A 16-byte header and 6144 slots of 8 bytes: 16 + 49152 = 49168. Slot i starts at 16 + 8 * i,
  // so slot 6143 fills the last eight bytes.
  ASSERT_EQ(image.size(), 49168u);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 8), "SBLNCH01");
  EXPECT_EQ(load_be64(&image[16 + 8 * 6143]), 0x0001000148414242u);
  std::vector<u64> back(kWiiChannelSlots);
  ASSERT_TRUE(wii_fs_menu_library_read(nand.get(), back.data(), &position));
  EXPECT_EQ(back, slots);
  EXPECT_EQ(position, 48u);
  // Positions run from 0 to 6143, so 6144 is the first one refused.
  EXPECT_FALSE(wii_fs_menu_library_write(nand.get(), slots.data(), 6144));
  EXPECT_EQ(profile.read("/.sablon-channel-library"), image);
  // The header holds the position at byte 8 and the slot count at byte 12. Each image below has
  // one fault: position out of range, count one too low, or last byte missing.
  auto bad_position = image;
  store_be32(&bad_position[8], 6144);
  auto bad_count = image;
  store_be32(&bad_count[12], 6143);
  for (const auto& bytes : {bad_position, bad_count, std::vector<u8>(image.begin(), image.end() - 1)}) {
    profile.file("/.sablon-channel-library", bytes);
    back.assign(kWiiChannelSlots, 5);
    EXPECT_FALSE(wii_fs_menu_library_read(nand.get(), back.data(), &position));
    EXPECT_EQ(back[0], 5u) << "outputs untouched";
  }
  std::vector<u8> shortcuts(0xF0000);
  u32 size = 1;
  ASSERT_TRUE(wii_fs_menu_library_config(nand.get(), shortcuts.data(), 0xF0000, &size));
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(wii_fs_menu_library_config(nand.get(), shortcuts.data(), 0xF0001, &size));
}

TEST_F(SideFiles, WelcomeSwitchAcceptsOnlyItsTwoForms) {
  bool enabled = false;
  ASSERT_TRUE(wii_fs_menu_welcome_enabled(nand.get(), &enabled));
  EXPECT_TRUE(enabled) << "absent means on";
  ASSERT_TRUE(wii_fs_menu_welcome_set_enabled(nand.get(), 0));
  ASSERT_TRUE(wii_fs_menu_welcome_enabled(nand.get(), &enabled));
  EXPECT_FALSE(enabled);
  EXPECT_EQ(wii_fs_menu_welcome(nand.get(), 0), 0) << "switched off: nothing else is read";
  for (const std::string_view bad :
       {"sablon-menu-mods-v1\nwelcome-letter=2\n", "sablon-menu-mods-v1\r\nwelcome-letter=1\n", ""}) {
    profile.text("/.sablon-menu-mods", bad);
    EXPECT_FALSE(wii_fs_menu_welcome_enabled(nand.get(), &enabled)) << bad;
    // Setting the switch does not repair a damaged file; it fails just as reading it does.
    EXPECT_FALSE(wii_fs_menu_welcome_set_enabled(nand.get(), 1));
    EXPECT_EQ(wii_fs_menu_welcome(nand.get(), 0), -2);
  }
}

// setting.txt as the console scrambles it: each byte XORed with a key word that rotates per byte.
std::vector<u8> scrambled_setting(std::string_view text) {
  std::vector<u8> stored(256, 0);
  u32 key = nand::nwc24::kSettingSeed;
  for (std::size_t i = 0; i < 256; ++i) {
    if (i < text.size()) stored[i] = static_cast<u8>(text[i] ^ static_cast<u8>(key));
    // Rotates left by one bit, so 0x80000001 becomes 0x00000003. Only the low byte of the key is
    // used for each character, and the bytes after the text stay zero.
    key = key << 1 | key >> 31;
  }
  return stored;
}

// Builds a 1024-byte configuration whose checksum is right, so that a test can alter one thing at
// a time. Numbers are stored high byte first.
std::vector<u8> wc24_config(u32 version, u64 id, u32 counter, u32 stage) {
  std::vector<u8> config(1024, 0);
  std::copy_n("WcCf", 4, config.begin());
  store_be32(&config[4], version);
  store_be64(&config[8], id);
  store_be32(&config[16], counter);
  store_be32(&config[20], stage);
  u32 sum = 0;
  // Adds the 255 words before the checksum, modulo 2^32, so it must run after the fields are set.
  // For version 8 and counter 31 with the rest zero, the sum is 0x57634366 + 8 + 31 = 0x5763438D.
  for (int at = 0; at < 1020; at += 4) sum += load_be32(&config[at]);
  store_be32(&config[1020], sum);
  return config;
}

TEST_F(SideFiles, WiiConnect24IdIsMadeOnceFromTheProfile) {
  profile.file("/title/00000001/00000002/data/setting.txt",
               scrambled_setting("AREA=USA\r\nMODEL=RVL-001(USA)\r\nSERNO=123\r\n"));
  profile.file("/shared2/wc24/nwc24msg.cfg", wc24_config(8, 0, 31, 0));
  u64 id = 0;
  u32 stage = 0;
  ASSERT_EQ(wii_fs_wc24_generate_id(nand.get(), &id, &stage), 0);
  EXPECT_EQ(stage, 1u);
  EXPECT_LT(id, u64{1} << 53);
  const auto stored = profile.read("/shared2/wc24/nwc24msg.cfg");
  EXPECT_EQ(stored, profile.read("/shared2/wc24/nwc24msg.cbk"));
  EXPECT_EQ(load_be64(&stored[8]), id);
  EXPECT_EQ(load_be32(&stored[16]), 0u) << "the counter wraps at 32";
  // The console id file did not exist before; generating the id created it.
  u32 console = load_be32(profile.read("/.sablon-console-id").data());
  u64 expected = 0;
  // The id is made from the counter as it was before the call, 31, and not from the 0 stored
  // afterwards.
  wii_nwc24_make_id(&expected, console, 31, 1, 1);
  EXPECT_EQ(id, expected);
  u64 again = 0;
  // A second request reports -35 but still hands back the id already stored.
  EXPECT_EQ(wii_fs_wc24_generate_id(nand.get(), &again, &stage), -35);
  EXPECT_EQ(again, id);
  // A fresh configuration with the same counter gives the same id from the kept console id.
  profile.file("/shared2/wc24/nwc24msg.cfg", wc24_config(8, 0, 31, 0));
  ASSERT_EQ(wii_fs_wc24_generate_id(nand.get(), &again, &stage), 0);
  EXPECT_EQ(again, id);
}

TEST_F(SideFiles, WiiConnect24RefusesDamagedInputsAndWritesNothing) {
  // One row gives the contents of the three input files and the code expected for them. An empty
  // console value means that the file is absent.
  struct Case {
    const char* name;
    std::vector<u8> config;
    std::string setting;
    std::vector<u8> console;
    s32 expected;
  };
  auto bad_sum = wc24_config(9, 0, 0, 0);
  bad_sum[1020] ^= 1;
  const std::string good = "AREA=USA\r\nMODEL=RVL-001\r\n";
  const Case cases[] = {
      {"checksum before version", bad_sum, good, {}, -14},
      {"version", wc24_config(9, 0, 0, 0), good, {}, -27},
      {"stage 1 without id", wc24_config(8, 0, 0, 1), good, {}, -14},
      {"registered", wc24_config(8, 1234, 0, 2), good, {}, -36},
      {"two areas", wc24_config(8, 0, 0, 0), "AREA=USA\r\nAREA=JPN\r\nMODEL=RVL\r\n", {}, -1},
      {"lower-case area", wc24_config(8, 0, 0, 0), "AREA=usa\r\nMODEL=RVL\r\n", {}, -1},
      {"unknown model", wc24_config(8, 0, 0, 0), "AREA=USA\r\nMODEL=RVA-001\r\n", {}, -1},
      {"short console id", wc24_config(8, 0, 0, 0), good, {1, 2, 3}, -14},
      {"long console id", wc24_config(8, 0, 0, 0), good, {1, 2, 3, 4, 5}, -18},
      {"short config", std::vector<u8>(1023), good, {}, -18},
  };
  for (const Case& c : cases) {
    profile.file("/shared2/wc24/nwc24msg.cfg", c.config);
    profile.file("/title/00000001/00000002/data/setting.txt", scrambled_setting(c.setting));
    // Removes the console id left by the row before, which would otherwise decide this row's
    // result. Removing an absent file is no error.
    fs::remove(side(".sablon-console-id"));
    if (!c.console.empty()) profile.file("/.sablon-console-id", c.console);
    u64 id = 0;
    u32 stage = 0;
    EXPECT_EQ(wii_fs_wc24_generate_id(nand.get(), &id, &stage), c.expected) << c.name;
    EXPECT_EQ(profile.read("/shared2/wc24/nwc24msg.cfg"), c.config) << c.name;
    EXPECT_FALSE(fs::exists(profile.host("/shared2/wc24/nwc24msg.cbk"))) << c.name;
  }
}

TEST(WiiConnect24Id, IsAPureFunctionBelow53Bits) {
  u64 a = 0, b = 0, c = 0;
  wii_nwc24_make_id(&a, 0xDEADBEEF, 5, 1, 2);
  wii_nwc24_make_id(&b, 0xDEADBEEF, 5, 1, 2);
  // Only the counter differs from the two calls above, and that alone must change the id.
  wii_nwc24_make_id(&c, 0xDEADBEEF, 6, 1, 2);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_LT(a, u64{1} << 53);
}

}  // namespace
}  // namespace sablon::testing
