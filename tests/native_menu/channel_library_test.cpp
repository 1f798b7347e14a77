// The channel library on a managed profile: the multiplier, the library file, the shortcut list and
// the installed channels appended to free positions, with the running menu's places in guest memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/big_endian.hpp"
#include "native/menu/menu_grid.hpp"
#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"
#include "runtime/memory.hpp"
#include "support/nand_profile.hpp"
#include "support/temporary_folder.hpp"
#include "support/tool_outputs.hpp"

namespace {

using namespace sablon::testing;
using sablon::menu::channel_library;

// Each test builds a small profile on disk and the running menu's tables in guest memory, then
// checks which title ends up at which library position and what the library file holds. The order
// is fixed: write the inputs, call attach() to mount the profile and load any stored order, then
// call library_catalog() with the CPU state to fill the places. Positions 0 to 47 belong to the
// menu itself and extra places start at 48. The library is reached through free functions and
// outlives a single test, so the fixture configures it before each test and resets it afterwards.
constexpr u64 kChannelA = 0x0001000148414141;
constexpr u64 kChannelB = 0x0001000148424242;
constexpr u64 kChannelC = 0x0001000248434343;
constexpr u64 kGame = 0x0001000053554d45;  // a disc title: not a channel class
// Guest addresses picked by the fixture; the code under test finds them through the two pointers
// that SetUp stores.
constexpr u32 kManager = 0x80500000;
constexpr u32 kRecords = 0x80600000;

// Lets unique_ptr unmount the file system, so replacing or destroying nand releases the old mount.
struct Unmount {
  void operator()(WiiFs* fs) const { wii_fs_unmount(fs); }
};

// Member order matters: profile is built from the folder's path, and destruction runs in reverse,
// so the mount goes before the folder that it reads.
struct ChannelLibraryTest : ::testing::Test {
  TemporaryFolder folder{"channels"};
  ProfileBuilder profile{folder.path()};
  std::unique_ptr<WiiFs, Unmount> nand;
  CPUState cpu{};

  void SetUp() override {
    for (u64 id : {kChannelA, kChannelB, kChannelC, kGame}) {
      profile.title({.title_id = id, .contents = {{.content_id = 1, .data = pattern(64)}}});
    }
    ASSERT_TRUE(cpu_init(&cpu, kGcnMem1Size, kGcnMem2Size));
    put32(0x8108908C, kManager);
    // The stored pointer lies 48 bytes before the records, so place 0's record is at pointer + 48,
    // which is kRecords.
    put32(0x8108909C, kRecords - 48);
    // Marks all 48 places ready. Each place has a 112-byte entry, the first at manager + 12, with
    // its state word 76 bytes in; the catalog waits unless the states are 2.
    for (u32 i = 0; i < 48; ++i) put32(kManager + 12 + 112 * i + 76, 2);
    // The menu's own place 0 holds channel A.
    put32(kRecords, 3u << 24);
    // The title id is stored as two big-endian words, high half first, at +8 and +12 of the
    // record.
    put32(kRecords + 4, 14);
    put32(kRecords + 8, static_cast<u32>(kChannelA >> 32));
    put32(kRecords + 12, static_cast<u32>(kChannelA));
    ASSERT_TRUE(sablon::platform::set_environment_variable("SABLON_MENU_CHANNEL_MULTIPLIER", std::nullopt));
    // A multiplier of 2 gives 2 x 48 = 96 positions, so 48 to 95 are the extra places in tests
    // that don't change it.
    ASSERT_EQ(wii_menu_grid_library_configure(2), 1);
  }
  void TearDown() override {
    // Detach first: the library was given the raw mount pointer, and nand unmounts it when the
    // fixture is destroyed after TearDown.
    wii_menu_grid_library_attach(nullptr);
    wii_menu_grid_library_configure(1);
    sablon::platform::set_environment_variable("SABLON_MENU_CHANNEL_MULTIPLIER", std::nullopt);
    cpu_free(&cpu);
  }

  // Stores in the guest's big-endian order whatever the host's. The address must lie in the memory
  // that cpu_init set up.
  void put32(u32 address, u32 value) {
    u32 available = 0;
    sablon::store_be32(gcn_mem_resolve(&cpu, address, &available), value);
  }
  // Can be called repeatedly: reset takes the new mount before it unmounts the old one, and the
  // library is then pointed at the new one. A failed ASSERT here leaves only this helper, not the
  // calling test.
  void attach() {
    nand.reset(wii_fs_mount(sablon::platform::path_to_utf8(folder.path()).c_str(), 0, 0));
    ASSERT_NE(nand, nullptr);
    wii_menu_grid_library_attach(nand.get());
  }
  std::filesystem::path side() const { return folder.path() / ".sablon-channel-library"; }
  u64 id_at(u32 position) const { return channel_library().ids[position]; }
  u8 type_at(u32 position) const { return channel_library().slots[position][0]; }
};

TEST_F(ChannelLibraryTest, TheEnvironmentNamesTheMultiplierOnlyWhenWhollyValid) {
  // Not a power of two, zero, too large, trailing text, empty, and signed either way: each leaves
  // the configured 2, hence 96.
  for (const char* text : {"3", "0", "256", "4x", "", "-2", "+4"}) {
#ifdef _WIN32
    if (*text == 0) continue;  // Windows cannot hold a variable with an empty value
#endif
    ASSERT_TRUE(sablon::platform::set_environment_variable("SABLON_MENU_CHANNEL_MULTIPLIER", std::string(text)));
    attach();
    EXPECT_EQ(channel_library().capacity, 96u) << '"' << text << '"';
  }
  ASSERT_TRUE(sablon::platform::set_environment_variable("SABLON_MENU_CHANNEL_MULTIPLIER", std::string("128")));
  attach();
  EXPECT_EQ(channel_library().capacity, 6144u);
  // It stays the configured one for later attaches.
  ASSERT_TRUE(sablon::platform::set_environment_variable("SABLON_MENU_CHANNEL_MULTIPLIER", std::nullopt));
  attach();
  EXPECT_EQ(channel_library().capacity, 6144u);
  for (unsigned bad : {0u, 3u, 256u}) EXPECT_EQ(wii_menu_grid_library_configure(bad), 0);
}

TEST_F(ChannelLibraryTest, WithoutExtraPlacesNothingIsReadOrWritten) {
  wii_menu_grid_library_configure(1);
  // Three bytes could not be a valid library file, so an empty error text and unchanged bytes show
  // that it was left alone.
  profile.file("/.sablon-channel-library", pattern(3));
  attach();
  EXPECT_EQ(channel_library().capacity, 48u);
  EXPECT_STREQ(wii_menu_grid_library_error(), "");
  sablon::menu::library_catalog(&cpu);
  EXPECT_EQ(channel_library().catalog_built, 0);
  EXPECT_EQ(profile.read("/.sablon-channel-library"), pattern(3));
}

TEST_F(ChannelLibraryTest, AppendsInstalledChannelsAndKeepsTheOrderInTheLibraryFile) {
  attach();
  EXPECT_EQ(channel_library().persist, 1);  // a missing file reads as empty
  sablon::menu::library_catalog(&cpu);
  ASSERT_EQ(channel_library().catalog_built, 1);
  EXPECT_STREQ(wii_menu_grid_library_error(), "");
  // A is in the menu's own place 0; B and C go to the first free positions; the game is no channel.
  EXPECT_EQ(id_at(48), kChannelB);
  EXPECT_EQ(id_at(49), kChannelC);
  EXPECT_EQ(id_at(50), 0u);
  EXPECT_EQ(type_at(48), 3);
  EXPECT_EQ(channel_library().populated, 3u);
  EXPECT_EQ(channel_library().omitted, 0u);

  const std::vector<u8> file = profile.read("/.sablon-channel-library");
  // A 16-byte header (magic, position, count) and 6144 ids of 8 bytes: 16 + 49152 = 49168. The
  // file has the full size even though the capacity here is 96.
  ASSERT_EQ(file.size(), 49168u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "SBLNCH01");
  EXPECT_EQ(sablon::load_be64(file.data() + 16 + 8 * 48), kChannelB);

  // Built once: a second call changes nothing.
  std::filesystem::remove(side());
  sablon::menu::library_catalog(&cpu);
  EXPECT_FALSE(std::filesystem::exists(side()));
}

TEST_F(ChannelLibraryTest, ARestartKeepsTheOrderAndThePageAsAnOutsideReaderSees) {
  attach();
  // Set before the catalog so that a value other than the default has to survive the detach and
  // the new mount.
  channel_library().stored_position = 12;
  sablon::menu::library_catalog(&cpu);
  wii_menu_grid_library_attach(nullptr);
  attach();
  EXPECT_EQ(channel_library().stored_position, 12u);
  EXPECT_EQ(id_at(48), kChannelB);  // read back before any catalog
  sablon::menu::library_catalog(&cpu);
  EXPECT_EQ(id_at(48), kChannelB);
  EXPECT_EQ(id_at(49), kChannelC);

  const auto answer = folder.path() / "reader.txt";
  const std::string script =
      "import struct,sys\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "magic,pos,count=d[:8],*struct.unpack('>II',d[8:16])\n"
      "ids=struct.unpack('>%dQ'%count,d[16:])\n"
      "print(magic.decode(),pos,count,len(d),'%016x'%ids[48],'%016x'%ids[49],'%016x'%ids[50])\n";
  // The reader's line, kept by the script and the file it read.
  std::error_code error;
  const auto library = sablon::platform::read_file(side(), error);
  ASSERT_TRUE(library) << error.message();
  const auto line = sablon::testing::tool_output(
      "python3\n" + script + std::string(library->begin(), library->end()), [&]() -> std::optional<std::vector<u8>> {
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before python3 runs.
        std::ofstream(folder.path() / "reader.py") << script;
        const std::string command = "python3 '" + (folder.path() / "reader.py").string() + "' '" + side().string() +
                                    "' > '" + answer.string() + "'";
        if (std::system(command.c_str()) != 0) {
          ADD_FAILURE() << "python3 (from scripts/setup) failed";
          return std::nullopt;
        }
        std::ifstream in(answer);
        std::string first;
        std::getline(in, first);
        return std::vector<u8>(first.begin(), first.end());
      });
  ASSERT_TRUE(line);
  // Id 50 is still zero, so the second catalog recognised B and C in their stored places and did
  // not append them again. The script's unpack also fails unless the ids fill the file exactly.
  EXPECT_EQ(std::string(line->begin(), line->end()),
            "SBLNCH01 12 6144 49168 0001000148424242 0001000248434343 0000000000000000");
}

TEST_F(ChannelLibraryTest, WaitsForTheMenusPlacesToBeReady) {
  attach();
  // One unready place, here the last, holds back the whole catalog, and catalog_built stays 0 so
  // that a later call tries again.
  put32(kManager + 12 + 112 * 47 + 76, 1);
  sablon::menu::library_catalog(&cpu);
  EXPECT_EQ(channel_library().catalog_built, 0);
  put32(kManager + 12 + 112 * 47 + 76, 2);
  sablon::menu::library_catalog(&cpu);
  EXPECT_EQ(channel_library().catalog_built, 1);
}

TEST_F(ChannelLibraryTest, AppliesOnlyWellFormedShortcutLines) {
  const std::string b = "0001000148424242", c = "0001000248434343";
  // The negative number would also wrap onto 48, as 2^32 - 4294967248 = 48. The last two lines are
  // accepted despite a carriage return, leading blanks, a plus sign and a tab. A refused line does
  // not use up its title: B fails at 47 and 60 and is still placed at 71.
  const std::string cfg =
      "\xEF\xBB\xBF"
      "47 " +
      b +
      "\n"      // below the extra places
      "48 -\n"  // cleared for good
      "60 " +
      b +
      " extra\n"  // a third field
      "4294967344 " +
      c +
      "\n"  // 2^32 + 48: refused, not wrapped onto 48
      "-4294967248 " +
      c +
      "\n"
      "61 " +
      std::string(20, '0') +
      "\n"
      "62 00010001FFFFFFFF\n"  // not installed
      "63 0001000053554d45\n"  // not a channel
      "70 " +
      c +
      "\r\n"
      "  +71\t" +
      b + "\n";
  profile.text("/channels.cfg", cfg);
  attach();
  sablon::menu::library_catalog(&cpu);
  ASSERT_EQ(channel_library().catalog_built, 1);
  EXPECT_STREQ(wii_menu_grid_library_error(), "");
  EXPECT_EQ(channel_library().cleared[48], 1);
  EXPECT_EQ(id_at(48), 0u);
  EXPECT_EQ(type_at(48), 0);
  for (u32 p : {47u, 60u, 61u, 62u, 63u}) EXPECT_EQ(id_at(p), 0u) << p;
  EXPECT_EQ(id_at(70), kChannelC);
  EXPECT_EQ(id_at(71), kChannelB);
  EXPECT_EQ(id_at(49), 0u);  // both were placed by the list, nothing appended
}

TEST_F(ChannelLibraryTest, AnOverlongLineStopsTheList) {
  const std::string c = "0001000248434343";
  // The line must not be longer than the wanted length, since the subtraction is unsigned.
  auto padded = [](std::string line, std::size_t length) { return line + std::string(length - line.size(), ' '); };
  // 159 characters are still accepted and 160 are too many, so the list ends at the second line
  // with only position 50 applied.
  profile.text("/channels.cfg", padded("50 " + c, 159) + "\n" + padded("51 0001000148424242", 160) + "\n52 -\n");
  attach();
  sablon::menu::library_catalog(&cpu);
  EXPECT_STREQ(wii_menu_grid_library_error(), "Shortcut configuration contains an overlong line.");
  EXPECT_EQ(id_at(50), kChannelC);
  EXPECT_EQ(channel_library().cleared[52], 0);  // after the stop
  EXPECT_EQ(id_at(48), kChannelB);              // appended as usual
}

TEST_F(ChannelLibraryTest, AFullLibraryOnlyCountsWhatItCannotPlace) {
  std::vector<u8> file(49168);
  std::memcpy(file.data(), "SBLNCH01", 8);
  sablon::store_be32(file.data() + 12, 6144);
  // Fills every extra place with a distinct channel-class id that is not installed; position 48
  // gets 0x0001000100000030.
  for (u32 p = 48; p < 6144; ++p) sablon::store_be64(file.data() + 16 + 8 * p, 0x0001000100000000ull | p);
  profile.file("/.sablon-channel-library", file);
  attach();
  ASSERT_EQ(channel_library().persist, 1);
  sablon::menu::library_catalog(&cpu);
  EXPECT_EQ(channel_library().omitted, 2u);  // B and C; the uninstalled titles keep their places
  // Only channel A counts, because titles that are not installed hold a place without being
  // populated.
  EXPECT_EQ(channel_library().populated, 1u);
  EXPECT_EQ(id_at(48), 0x0001000100000030u);
}

TEST_F(ChannelLibraryTest, ADamagedLibraryFileIsNeverOverwritten) {
  // One byte short of the 49168 that a library file has.
  const std::vector<u8> damaged = pattern(49167);
  profile.file("/.sablon-channel-library", damaged);
  attach();
  EXPECT_EQ(channel_library().persist, 0);
  EXPECT_STREQ(wii_menu_grid_library_error(), "Channel order could not be read; existing sidecar preserved.");
  sablon::menu::library_catalog(&cpu);
  // With persist at 0 the catalog is still built in memory, but the file is not written and the
  // first error text remains.
  EXPECT_EQ(channel_library().catalog_built, 1);
  EXPECT_EQ(id_at(48), kChannelB);  // the grid still works
  EXPECT_EQ(profile.read("/.sablon-channel-library"), damaged);
  EXPECT_STREQ(wii_menu_grid_library_error(), "Channel order could not be read; existing sidecar preserved.");
}

}  // namespace
