/*
 * Checks the controller mapping file: its name, the bytes written and how they are read back. A
 * file is a 32-byte header and 266-byte records, a single one for an ordinary gamepad or one per
 * port for an adapter, whose writer takes the old bytes and replaces one record. An ordinary
 * gamepad's record is followed by 5 bytes of rumble settings. The tests change or cut written
 * bytes and check the status that reading reports.
 */
#include "renderer/orlith/input/mapping_file.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orlith::input {
namespace {

MappingRecord sample_record(std::int32_t seed) {
  MappingRecord r;
  r.deadZones = {true, false, 7000, 9000, 30000, 31000};
  for (int i = 0; i < kPadButtonMappingCount; ++i) {
    r.buttons[static_cast<std::size_t>(i)] = {seed + i, static_cast<std::uint16_t>(1u << i), 0};
  }
  for (int i = 0; i < kPadAxisMappingCount; ++i) {
    r.axes[static_cast<std::size_t>(i)] = {seed + i, i % 2 == 0 ? 1 : -1, -1, static_cast<std::uint16_t>(i), 0};
  }
  return r;
}

TEST(MappingFileNameTest, KeepsTheNameInsideTheFolder) {
  struct Case {
    const char* name;
    const char* file;
  };
  // Slash, backslash and colon turn into underscores while dots stay; a null or empty name gives
  // unknown.
  for (const Case& c :
       {Case{"Pro Controller", "Pro Controller_057E_2009.controller"},
        Case{"../../etc/x", ".._.._etc_x_057E_2009.controller"}, Case{"C:\\pad:1", "C__pad_1_057E_2009.controller"},
        Case{nullptr, "unknown_057E_2009.controller"}, Case{"", "unknown_057E_2009.controller"}}) {
    EXPECT_EQ(mapping_file_name(c.name, 0x057E, 0x2009), c.file) << (c.name ? c.name : "null");
  }
  EXPECT_EQ(mapping_file_name("p", 0xab, 0xc), "p_00AB_000C.controller");
}

TEST(MappingFileTest, OrdinaryGamepadRoundTripsWithItsRumbleSettings) {
  const auto file = write_mapping_file({}, false, 2, sample_record(5), {0x1234, 0x5678, true});
  ASSERT_EQ(file.size(), 32u + 266u + 5u);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 9),
            (std::vector<std::uint8_t>{'C', 'T', 'R', 'L', 4, 0, 0, 0, 0}));
  // The dead-zone block is stored as it lies in memory: two flags, then the four zones.
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 32, file.begin() + 36),
            (std::vector<std::uint8_t>{1, 0, 0x58, 0x1B}));
  // Written for port 2 and read for port -1: an ordinary gamepad has a single record, whatever the
  // port.
  const MappingFileContents back = read_mapping_file(file, -1);
  EXPECT_EQ(back.status, MappingFileStatus::Ok);
  EXPECT_EQ(back.record, sample_record(5));
  EXPECT_EQ(back.lowIntensity, 0x1234);
  EXPECT_EQ(back.highIntensity, 0x5678);
  EXPECT_EQ(back.forceDeviceRumble, true);
}

TEST(MappingFileTest, VersionThreeHasNoForceSwitch) {
  auto file = write_mapping_file({}, false, 0, sample_record(1), {1, 2, true});
  // The switch byte is still in the data, but version 3 does not define it, so it must not be read
  // as set.
  file[4] = 3;
  const MappingFileContents back = read_mapping_file(file, 0);
  EXPECT_EQ(back.status, MappingFileStatus::Ok);
  EXPECT_EQ(back.lowIntensity, 1);
  EXPECT_FALSE(back.forceDeviceRumble);
}

TEST(MappingFileTest, AdapterPortsShareTheFileAndKeepEachOthersRecords) {
  // Writing port 2 into an empty file makes room for ports 0 and 1 as well, hence three records.
  auto file = write_mapping_file({}, true, 2, sample_record(20), {});
  ASSERT_EQ(file.size(), 32u + 3u * 266u);
  EXPECT_EQ(file[8], 1);
  // Two records of 266 bytes and the 10-byte dead-zone block (2 flags, 4 zones of 2 bytes) come
  // before it.
  EXPECT_EQ(file[32 + 532 + 10], 20);  // port 2's first button number
  file = write_mapping_file(file, true, 0, sample_record(40), {});
  // Port -1 has no record, so the bytes come back unchanged.
  EXPECT_EQ(write_mapping_file(file, true, -1, sample_record(60), {}), file);
  EXPECT_EQ(read_mapping_file(file, 2).record, sample_record(20));
  EXPECT_EQ(read_mapping_file(file, 0).record, sample_record(40));
  EXPECT_EQ(read_mapping_file(file, 3).status, MappingFileStatus::Short);
  EXPECT_EQ(read_mapping_file(file, 4).status, MappingFileStatus::Short);
  EXPECT_FALSE(read_mapping_file(file, 2).lowIntensity);
}

TEST(MappingFileTest, BadHeadersAndEveryTruncationAreReported) {
  const auto good = write_mapping_file({}, false, 0, sample_record(3), {});
  auto bad_magic = good;
  bad_magic[0] = 'X';
  EXPECT_EQ(read_mapping_file(bad_magic, 0).status, MappingFileStatus::BadMagic);
  // 2 and 5 are the neighbours of the accepted versions 3 and 4.
  for (std::uint8_t version : {2, 5}) {
    auto bad_version = good;
    bad_version[4] = version;
    EXPECT_EQ(read_mapping_file(bad_version, 0).status, MappingFileStatus::BadVersion);
  }
  // Sizes too small for the magic and version are reported as Short too, and not as a bad header.
  for (std::size_t size = 0; size < 32 + 266; ++size) {
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(read_mapping_file(cut, 0).status, MappingFileStatus::Short) << size;
  }
  // Without the trailing settings the record is still whole.
  const std::vector<std::uint8_t> bare(good.begin(), good.begin() + 32 + 266);
  const MappingFileContents back = read_mapping_file(bare, 0);
  EXPECT_EQ(back.status, MappingFileStatus::Ok);
  EXPECT_FALSE(back.lowIntensity);
}

}  // namespace
}  // namespace orlith::input
