/*
 * Installs a letter into a message board volume and reads the result back, first on images in
 * memory and then on a container file inside a profile folder. The image tests build a volume,
 * hand its bytes to wii_menu_welcome_image and walk the folders of the returned image with Volume.
 * The file tests call wii_menu_welcome on a profile and check the container and its temporary
 * after success and failure. Results are 2 for installed, 1 for already present, 0 for switched
 * off and negative for refusals and errors. A marker file in the volume's root is what makes a
 * second installation do nothing.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/big_endian.hpp"
#include "native/menu/menu_welcome.hpp"
#include "native/menu/message_board_volume.hpp"
#include "platform/path_text.hpp"
#include "support/fault_injection.hpp"
#include "support/links.hpp"
#include "support/nand_profile.hpp"
#include "support/tool_outputs.hpp"

namespace sablon::menu {
namespace {

namespace fs = std::filesystem;
using testing::ProfileBuilder;
using testing::TemporaryFolder;

constexpr const char* kContainer = "/title/00000001/00000002/data/cdb.vff";
constexpr u64 kBoard = 0x0123456789ABCDEF;

// Works on a copy, so the caller's image stays as it was, and returns that copy after checking the
// result. A refusal can be expected as well.
std::vector<u8> installed(std::vector<u8> image, u64 seconds, s32 expected = WII_MENU_WELCOME_INSTALLED) {
  EXPECT_EQ(wii_menu_welcome_image(image.data(), image.size(), seconds, kBoard, true), expected);
  return image;
}

// Follows the folders by first cluster, and the last part of the path is the file. A missing file
// gives an empty vector, so callers check the size before they index into the record.
std::vector<u8> read_letter(const Volume& volume, const std::vector<std::string>& path) {
  u16 folder = kRootCluster;
  Entry entry;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    EXPECT_TRUE(volume.find(folder, name(path[i]), entry)) << path[i];
    folder = entry.first_cluster;
  }
  if (!volume.find(folder, name(path.back()), entry)) return {};
  return volume.read(entry);
}

// The folders are year, month counted from 0, day, hour and minute since the start of 2000, and
// the file is named after the seconds in eight hexadecimal digits. Clock 0 is therefore
// 2000/00/01/00/00 and 00000000.000.
TEST(WelcomeLetter, IsFiledUnderTheClockWithCounterAndMarker) {
  const auto image = installed(testing::message_board_image(8192), 0);
  const Volume volume(image.data(), image.size());
  const auto record = read_letter(volume, {"2000", "00", "01", "00", "00", "WELC_00", "TXT", "00000000.000"});
  ASSERT_EQ(record.size(), 0x5E0u);
  EXPECT_EQ(std::string(record.begin(), record.begin() + 7), "CDBFILE");
  EXPECT_EQ(load_be64(&record[8]), kBoard);
  EXPECT_EQ(load_be32(&record[0x70]), 0u);
  // The checksum stands straight after the 0x140 bytes it covers: 0x400 + 0x140 = 0x540.
  EXPECT_EQ(load_be32(&record[0x540]), static_cast<u32>(crc32(0, &record[0x400], 0x140)));
  EXPECT_EQ(load_be16(&record[0x548]), u16{'W'});
  Entry marker;
  ASSERT_TRUE(volume.find(kRootCluster, name("SABLON.WEL"), marker));
  // Byte 11 of a FAT directory entry holds the attributes; 0x06 is hidden and system.
  EXPECT_EQ(volume.image[marker.offset + 11], 0x06);
  const auto receipt = volume.read(marker);
  EXPECT_EQ(std::string(receipt.begin(), receipt.end()), "sablon-menu-welcome-v1\n");
  Entry counter;
  ASSERT_TRUE(volume.find(kRootCluster, name("CDB~1.CON"), counter));
  EXPECT_EQ(volume.read(counter), (std::vector<u8>{0, 0, 0, 0}));
  // A second installation changes nothing.
  auto again = image;
  // The later clock would file a letter under another name, so equal bytes show that the marker
  // decides and not the letter's path.
  EXPECT_EQ(wii_menu_welcome_image(again.data(), again.size(), 99, kBoard, true), WII_MENU_WELCOME_ALREADY_PRESENT);
  EXPECT_EQ(again, image);
}

// The largest 32-bit clock is 49710 days, 6 hours and 28 minutes after the start of 2000, which is
// 7 February 2136; February is folder 01. One second more no longer fits the record's 32 bits and
// is refused, as is a board number of 0. None of the three last calls touches the image.
TEST(WelcomeLetter, LatestClockAndBadArguments) {
  const auto image = installed(testing::message_board_image(8192), 0xFFFFFFFF);
  const Volume volume(image.data(), image.size());
  EXPECT_EQ(read_letter(volume, {"2136", "01", "07", "06", "28", "WELC_00", "TXT", "FFFFFFFF.000"}).size(), 0x5E0u);
  auto untouched = testing::message_board_image(8192);
  const auto copy = untouched;
  EXPECT_EQ(wii_menu_welcome_image(untouched.data(), untouched.size(), u64{1} << 32, kBoard, true), -2);
  EXPECT_EQ(wii_menu_welcome_image(untouched.data(), untouched.size(), 0, 0, true), -2);
  EXPECT_EQ(wii_menu_welcome_image(untouched.data(), untouched.size(), 0, kBoard, false), 0);
  EXPECT_EQ(untouched, copy);
}

// The counter holds the number of the last letter: 7 becomes 8 and the letter carries 8. Without a
// counter file the first letter is number 0, as in the first test. 1000 seconds are 16 minutes 40,
// hence folder 16 and the name 000003E8.
TEST(WelcomeLetter, CountsOnFromAnExistingCounter) {
  auto base = testing::message_board_image(8192);
  {
    Volume volume(base.data(), base.size());
    volume.add(kRootCluster, name("CDB~1.CON"), {0, 0, 0, 7}, false, "cdb.conf");
    base = volume.image;
  }
  const auto image = installed(base, 1000);
  const Volume volume(image.data(), image.size());
  Entry counter;
  ASSERT_TRUE(volume.find(kRootCluster, name("CDB~1.CON"), counter));
  EXPECT_EQ(volume.read(counter), (std::vector<u8>{0, 0, 0, 8}));
  const auto letter = read_letter(volume, {"2000", "00", "01", "00", "16", "WELC_00", "TXT", "000003E8.000"});
  ASSERT_EQ(letter.size(), 0x5E0u);
  EXPECT_EQ(load_be32(&letter[0x70]), 8u);
  // A counter at its largest value would wrap to 0, and one of five bytes is not a 32-bit number;
  // both are refused.
  for (const std::vector<u8>& bad : {std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF}, std::vector<u8>{0, 0, 0, 0, 1}}) {
    auto other = testing::message_board_image(8192);
    Volume with(other.data(), other.size());
    with.add(kRootCluster, name("CDB~1.CON"), bad, false, "cdb.conf");
    installed(with.image, 0, -2);
  }
}

// The three-digit extension counts letters of the same second. With 000 to 998 taken the letter
// gets 999; with 999 taken too there is no name left and the result is -4.
TEST(WelcomeLetter, NamesTheLetterAfterTheTakenOnesUpTo999) {
  for (const auto& [taken, expected] : {std::pair{999u, 2}, {1000u, -4}}) {
    auto base = testing::message_board_image(8192);
    Volume volume(base.data(), base.size());
    u16 folder = kRootCluster;
    for (const char* part : {"2000", "00", "01", "00", "00", "WELC_00", "TXT"}) folder = volume.directory(folder, part);
    for (u32 k = 0; k < taken; ++k) volume.add(folder, name("00000000." + digits(k, 3)), {}, false, nullptr);
    const auto image = installed(volume.image, 0, expected);
    if (expected == 2) {
      // `folder` is a cluster number from the volume before the installation. It is still right
      // here because existing folders keep their clusters.
      const Volume done(image.data(), image.size());
      Entry entry;
      EXPECT_TRUE(done.find(folder, name("00000000.999"), entry));
    }
  }
}

void write(const fs::path& path, const std::vector<u8>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The result is the raw status of std::system, used only as zero for success and anything else for
// failure.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::vector<u8> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What the FAT tools make of a volume: fsck's status, then each file that mcopy copies out, as a
// 32-bit big-endian length and its bytes (a length of all ones where mcopy failed).
constexpr std::array<const char*, 3> kCopiedOut = {"::/2000/01/01/05/07/WELC_00/TXT/00292674.000", "::/OLD/NOTE.TXT",
                                                   "::/cdb.conf"};
// `input` spells out the commands and the whole image, so a change to either asks for a new
// result. Keep it in step with the commands run below.
std::optional<std::vector<u8>> fat_tools_on(const fs::path& folder, const std::vector<u8>& image) {
  std::string input = "fsck.fat -n -V, mcopy -n";
  for (const char* name : kCopiedOut) input += std::string(" ") + name;
  input += "\n" + std::string(image.begin(), image.end());
  return testing::tool_output(input, [&]() -> std::optional<std::vector<u8>> {
    const fs::path volume = folder / "board.img";
    write(volume, image);
    std::vector<u8> out(4);
    store_be32(out.data(), static_cast<u32>(run("fsck.fat -n -V " + volume.string())));
    for (const char* name : kCopiedOut) {
      const fs::path copied = folder / "copied.bin";
      // Without this a failed copy could leave the file of the tool call before in place.
      fs::remove(copied);
      const bool ok = run("mcopy -n -i " + volume.string() + " " + name + " " + copied.string()) == 0;
      const auto bytes = ok ? read_bytes(copied) : std::vector<u8>{};
      out.resize(out.size() + 4);
      // All ones marks a failed copy, which a length of 0 could not: an empty file has that length
      // too.
      store_be32(out.data() + out.size() - 4, ok ? static_cast<u32>(bytes.size()) : ~0u);
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
  });
}

// The clock is 31 days, 5 hours and 7 minutes: 1 February 2000, 05:07, or 2696820 seconds,
// 0x292674. That gives the first path in kCopiedOut, so clock and path have to change together.
TEST(WelcomeLetter, OutsideToolsAcceptTheVolume) {
  TemporaryFolder folder("welcome-tools");
  ProfileBuilder profile(folder.path());
  // Files that were on the board before stay intact.
  auto base = testing::message_board_image(8192);
  {
    Volume volume(base.data(), base.size());
    const u16 older = volume.directory(kRootCluster, "OLD");
    volume.add(older, name("NOTE.TXT"), testing::pattern(1300, 5), false, nullptr);
    base = volume.image;
  }
  profile.file(kContainer, base);
  ASSERT_EQ(wii_menu_welcome(sablon::platform::path_to_utf8(folder.path()).c_str(), 86400 * 31 + 3600 * 5 + 60 * 7,
                             kBoard, true),
            2);
  const auto tools = fat_tools_on(folder.path(), testing::boot_sector_volume(profile.read(kContainer)));
  ASSERT_TRUE(tools);
  // Read in the order fat_tools_on wrote: the status of fsck, then a length and its bytes for each
  // name.
  BigEndianReader in{*tools};
  EXPECT_EQ(in.u32(), 0u) << "fsck.fat";
  std::vector<std::vector<u8>> copied;
  for (const char* name : kCopiedOut) {
    const u32 length = in.u32();
    ASSERT_NE(length, ~0u) << "mcopy " << name;
    const auto bytes = in.bytes(length);
    copied.emplace_back(bytes.begin(), bytes.end());
  }
  ASSERT_EQ(copied[0].size(), 0x5E0u);
  EXPECT_EQ(load_be32(&copied[0][0x7C]), 86400u * 31 + 3600 * 5 + 60 * 7);
  EXPECT_EQ(copied[1], testing::pattern(1300, 5));
  EXPECT_TRUE(in.ok() && in.at_end());
  // mtools reads the counter by its long name: the copy above.
}

TEST(WelcomeLetter, InstallsIntoAManagedProfileOnce) {
  TemporaryFolder folder("welcome");
  ProfileBuilder profile(folder.path());
  const auto base = testing::message_board_image(4086);
  // The container is not there yet, which has its own result, -1.
  EXPECT_EQ(wii_menu_welcome(sablon::platform::path_to_utf8(folder.path()).c_str(), 0, kBoard, true), -1);
  profile.file(kContainer, base);
  EXPECT_EQ(wii_menu_welcome(nullptr, 0, kBoard, true), -2);
  // The switch is looked at before the path, so a null path does no harm while the letter is off.
  EXPECT_EQ(wii_menu_welcome(nullptr, 0, kBoard, false), 0);
  // A leftover temporary blocks the write and leaves the container alone.
  const fs::path temporary = profile.host(kContainer).string() + ".sablon-welcome.tmp";
  write(temporary, {1});
  EXPECT_EQ(wii_menu_welcome(sablon::platform::path_to_utf8(folder.path()).c_str(), 0, kBoard, true), -5);
  EXPECT_EQ(profile.read(kContainer), base);
  fs::remove(temporary);
  EXPECT_EQ(wii_menu_welcome(sablon::platform::path_to_utf8(folder.path()).c_str(), 0, kBoard, true), 2);
  const auto first = profile.read(kContainer);
  EXPECT_NE(first, base);
  // Another clock, but the marker inside the container is found and the file stays byte for byte
  // the same.
  EXPECT_EQ(wii_menu_welcome(sablon::platform::path_to_utf8(folder.path()).c_str(), 5, kBoard, true), 1);
  EXPECT_EQ(profile.read(kContainer), first);
  EXPECT_FALSE(fs::exists(temporary));
}

TEST(WelcomeLetter, AFailedWriteTakesItsTemporaryAwaySoTheNextCallWorks) {
  TemporaryFolder folder("welcome");
  ProfileBuilder profile(folder.path());
  const auto base = testing::message_board_image(4086);
  profile.file(kContainer, base);
  {
    // Half the container's size lets the write start and then fail partway. The limit ends with
    // the block, so the last call can write the whole file.
    testing::FileSizeLimit limit(base.size() / 2);
    EXPECT_EQ(wii_menu_welcome(sablon::platform::path_to_utf8(folder.path()).c_str(), 0, kBoard, true), -5);
  }
  EXPECT_EQ(profile.read(kContainer), base);
  EXPECT_FALSE(fs::exists(profile.host(kContainer).string() + ".sablon-welcome.tmp"));
  EXPECT_EQ(wii_menu_welcome(sablon::platform::path_to_utf8(folder.path()).c_str(), 0, kBoard, true), 2);
}

// The container is replaced before its folder is synced. A failed sync is reported as -5 because
// the change may not survive a power loss, yet the new container is in place, so the next call
// finds the marker and returns 1.
TEST(WelcomeLetter, AFailedFolderCommitIsAFailure) {
  TemporaryFolder folder("welcome");
  ProfileBuilder profile(folder.path());
  profile.file(kContainer, testing::message_board_image(4086));
  {
    testing::ScopedFolderSyncFault failing;
    EXPECT_EQ(wii_menu_welcome(sablon::platform::path_to_utf8(folder.path()).c_str(), 0, kBoard, true), -5);
  }
  EXPECT_FALSE(fs::exists(profile.host(kContainer).string() + ".sablon-welcome.tmp"));
  EXPECT_EQ(wii_menu_welcome(sablon::platform::path_to_utf8(folder.path()).c_str(), 0, kBoard, true),
            1);  // the replacement itself was made
}

// The profile sits one level down so that its alias can lie beside it. Each step sets up one
// fault: another version in the profile's marker, a link as the root, a link on the way to the
// container, and a folder in the container's place.
TEST(WelcomeLetter, RefusesUnmanagedProfilesAndLinks) {
  TemporaryFolder folder("welcome");
  ProfileBuilder profile(folder.path() / "p");
  profile.file(kContainer, testing::message_board_image(4086));
  std::ofstream(profile.root() / ".sablon-nand-profile") << "sablon-copied-nand-v2\n";
  EXPECT_EQ(wii_menu_welcome(sablon::platform::path_to_utf8(profile.root()).c_str(), 0, kBoard, true), -2);
  // Puts the accepted version back; otherwise the refusals below would come from the marker and
  // prove nothing about links.
  std::ofstream(profile.root() / ".sablon-nand-profile") << "sablon-copied-nand-v1\n";
  SABLON_MAKE_LINK(profile.root(), folder.path() / "alias");
  EXPECT_EQ(wii_menu_welcome(sablon::platform::path_to_utf8((folder.path() / "alias")).c_str(), 0, kBoard, true), -2);
  fs::rename(profile.host("/title/00000001/00000002/data"), profile.host("/title/00000001/00000002/real"));
  SABLON_MAKE_LINK(profile.host("/title/00000001/00000002/real"), profile.host("/title/00000001/00000002/data"));
  EXPECT_EQ(wii_menu_welcome(sablon::platform::path_to_utf8(profile.root()).c_str(), 0, kBoard, true), -2);
  // Removes the link and not the folder it points to, so a real data folder can be made in its
  // place.
  fs::remove(profile.host("/title/00000001/00000002/data"));
  fs::create_directories(profile.host(kContainer));
  EXPECT_EQ(wii_menu_welcome(sablon::platform::path_to_utf8(profile.root()).c_str(), 0, kBoard, true), -2)
      << "a folder named cdb.vff";
}

}  // namespace
}  // namespace sablon::menu
