/*
 * Speaks the USB bulk-only storage protocol to a disk backed by a host image file and checks the
 * image, the status and the sense data, partly with outside tools. A command goes out as a wrapper
 * on endpoint 0x02, its data follows in one or more transfers, and a 13-byte status comes back on
 * endpoint 0x81. The device tracks which of these steps is due, so an accepted command has to be
 * carried through to its status before the next one. MassStorage packs the steps and checks that
 * each status carries the latest tag.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "guest_machine.hpp"
#include "support/nand_profile.hpp"
#include "tools.hpp"

namespace sablon::ios::testing {
namespace {

constexpr u32 kTable = kScratch + 0x400;
constexpr u32 kEndpoint = kScratch + 0x500;
constexpr u32 kLength = kScratch + 0x504;
// Used for the outgoing wrapper and for the incoming status, so reading a status overwrites the
// wrapper sent before it.
constexpr u32 kWrapper = kScratch + 0x600;
constexpr u32 kData = 0x90000000;
constexpr u32 kSector = 512;

// Decoded form of the 13-byte status. A status of 0 means the command passed and 1 that it failed;
// residue counts the announced bytes that were not processed.
struct Status {
  u32 tag;
  u32 residue;
  u8 status;
};

class MassStorage {
 public:
  MassStorage(GuestMachine& m, const char* path) : m_(m) { fd_ = m.open(path); }

  // Moves one transfer and returns its byte count, or a negative refusal. The top bit of the
  // endpoint marks the direction towards the host. The length is stored high byte first in two
  // bytes, 1024 as 04 00, so a transfer must stay below 65536 bytes.
  s32 bulk(u8 endpoint, u32 address, u32 length) {
    m_.host(kEndpoint)[0] = endpoint;
    m_.host(kLength)[0] = static_cast<u8>(length >> 8);
    m_.host(kLength)[1] = static_cast<u8>(length);
    m_.vectors(kTable, {{kEndpoint, 1}, {kLength, 2}, {address, length}});
    return m_.ioctlv(fd_, 1, 2, 1, kTable);
  }
  // Sends a command block wrapper; lun, flags and cdb as given.
  s32 command(std::vector<u8> cdb, u32 data_length, bool to_host, u8 lun = 0, u32 size = 31) {
    // A wrapper is 31 bytes. The spare zero byte lets a test send 32 and have the size refused.
    // The cdb starts at byte 15 and may take up to 16 bytes.
    std::array<u8, 32> w{'U', 'S', 'B', 'C'};
    // The tag advances even when the wrapper is refused, so status() expects the tag of the latest
    // attempt.
    const u32 tag = ++tag_;
    // Wrapper fields are little-endian, unlike the numbers inside a cdb: tag 0x1001 is stored as
    // 01 10 00 00.
    for (int i = 0; i < 4; ++i) {
      w[4 + i] = static_cast<u8>(tag >> (8 * i));
      w[8 + i] = static_cast<u8>(data_length >> (8 * i));
    }
    w[12] = to_host ? 0x80 : 0;
    w[13] = lun;
    w[14] = static_cast<u8>(cdb.size());
    std::copy(cdb.begin(), cdb.end(), w.begin() + 15);
    m_.put(kWrapper, w);
    return bulk(0x02, kWrapper, size);
  }
  Status status() {
    // The status becomes due only after all announced data has moved; asked for earlier, this read
    // would not return 13.
    EXPECT_EQ(bulk(0x81, kWrapper, 13), 13);
    const auto s = m_.get(kWrapper, 13);
    auto le = [&](int at) { return u32{s[at]} | u32{s[at + 1]} << 8 | u32{s[at + 2]} << 16 | u32{s[at + 3]} << 24; };
    // The signature is the letters USBS read as a little-endian number.
    EXPECT_EQ(le(0), 0x53425355u);
    EXPECT_EQ(le(4), tag_);
    return {le(4), le(8), s[12]};
  }
  // A whole command: wrapper, data to the host in one transfer, status.
  std::vector<u8> read_command(std::vector<u8> cdb, u32 length, Status* out = nullptr) {
    // Also serves commands that are meant to fail, since the data is still transferred in full and
    // the failure appears in the status alone. A length of 0 skips the data step.
    EXPECT_EQ(command(std::move(cdb), length, true), 31);
    std::vector<u8> data;
    if (length) {
      EXPECT_EQ(bulk(0x81, kData, length), static_cast<s32>(length));
      data = m_.get(kData, length);
    }
    const Status s = status();
    if (out) *out = s;
    return data;
  }
  u8 write_sectors(u32 lba, std::span<const u8> bytes, u32 chunks = 1) {
    const u32 blocks = static_cast<u32>(bytes.size() / kSector);
    // WRITE(10) carries the sector number in bytes 2 to 5 and the block count in bytes 7 and 8,
    // high byte first.
    EXPECT_EQ(command({0x2A, 0, u8(lba >> 24), u8(lba >> 16), u8(lba >> 8), u8(lba), 0, u8(blocks >> 8), u8(blocks), 0},
                      static_cast<u32>(bytes.size()), false),
              31);
    // The size must divide evenly by chunks, or the remainder is never sent and the status does
    // not become due. 4096 bytes in 2 chunks are two transfers of 2048.
    const u32 chunk = static_cast<u32>(bytes.size()) / chunks;
    for (u32 i = 0; i < chunks; ++i) {
      m_.put(kData, bytes.subspan(i * chunk, chunk));
      EXPECT_EQ(bulk(0x02, kData, chunk), static_cast<s32>(chunk));
    }
    return status().status;
  }
  s32 fd() const { return fd_; }

 private:
  GuestMachine& m_;
  s32 fd_ = -1;
  u32 tag_ = 0x1000;
};

void attach_usb2(GuestMachine& m, const std::filesystem::path& image, bool read_only) {
  // Named so that the pointer stored in config stays valid through the configure call.
  const std::string path = image.string();
  WiiPeripheralsConfig config{};
  config.usb1_kind = 1;
  config.usb2_kind = 2;
  config.usb2_path = path.c_str();
  config.usb2_read_only = read_only;
  char message[256];
  ASSERT_TRUE(wii_ios_native_configure_peripherals(&m.ios, &config, message, sizeof message)) << message;
}

// Leaves a space after the last byte too, which expected strings have to include.
std::string hex(std::span<const u8> bytes) {
  std::string text;
  for (u8 b : bytes) text += fmt::format("{:02x} ", b);
  return text;
}

struct Images {
  explicit Images(u32 size) : folder("usb-storage") {
    disk = folder.path() / "disk.img";
    images = fat_images(size, {"NOTES.TXT", sablon::testing::pattern(9000, 3)});
    write_file(disk, images.blank);
  }
  sablon::testing::TemporaryFolder folder;
  // The file behind the disk, changed by guest writes; images.blank keeps the starting bytes.
  std::filesystem::path disk;
  FatImages images;
};

TEST(UsbMassStorage, BulkWritesBuildAFileSystemThatOutsideToolsAccept) {
  Images images{4 << 20};
  GuestMachine m;
  attach_usb2(m, images.disk, false);
  MassStorage disk{m, "/dev/usb/oh0/1209/5741"};
  ASSERT_GE(disk.fd(), 0);

  Status s;
  const auto capacity = disk.read_command({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, &s);
  // The answer is the last sector number, not the count, followed by the sector size: 4 MiB is
  // 8192 sectors, so 0x1FFF, then 0x200.
  EXPECT_EQ(hex(capacity), "00 00 1f ff 00 00 02 00 ");
  EXPECT_EQ(s.status, 0);

  // Taken before the first write, so the loop compares with the starting image and not with its
  // own progress.
  const auto before = file_bytes(images.disk);
  const auto& after = images.images.with_file;
  for (u32 sector = 0; sector < after.size() / kSector; ++sector) {
    const std::span<const u8> bytes{after.data() + sector * kSector, kSector};
    if (std::equal(bytes.begin(), bytes.end(), before.begin() + sector * kSector)) continue;
    // Each differing sector is a full command of its own, with wrapper, data and status.
    ASSERT_EQ(disk.write_sectors(sector, bytes), 0) << sector;
  }
  const auto written = file_bytes(images.disk);
  EXPECT_EQ(written, after);
  const KeptToolRun check = run_kept_tool("fsck.fat -n disk.img", {{"disk.img", written}});
  EXPECT_EQ(check.status, 0) << check.output;
  const KeptToolRun listed = run_kept_tool("mdir -b -i disk.img ::", {{"disk.img", written}});
  EXPECT_NE(listed.output.find("NOTES.TXT"), std::string::npos) << listed.output;

  // Reads come back chunk by chunk, one transfer each.
  EXPECT_EQ(disk.command({0x28, 0, 0, 0, 0, 0, 0, 0, 8, 0}, 8 * kSector, true), 31);
  // Four transfers of 1024 bytes make up the 4096 announced. One fewer would leave data due, and
  // the status read would not succeed.
  for (u32 i = 0; i < 4; ++i) {
    ASSERT_EQ(disk.bulk(0x81, kData + i * 1024, 1024), 1024);
  }
  EXPECT_EQ(disk.status().status, 0);
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + 8 * kSector, m.host(kData)));
}

TEST(UsbMassStorage, InquiryAndSenseDataDecodeWithSgUtils) {
  Images images{1 << 20};
  GuestMachine m;
  attach_usb2(m, images.disk, false);
  MassStorage disk{m, "/dev/usb/oh0/1209/5741"};

  const auto inquiry = disk.read_command({0x12, 0, 0, 0, 36, 0}, 36);
  const std::string inquiry_hex = hex(inquiry) + "\n";
  const KeptToolRun decoded =
      run_kept_tool("sg_inq --inhex=inquiry.hex", {{"inquiry.hex", {inquiry_hex.begin(), inquiry_hex.end()}}});
  EXPECT_EQ(decoded.status, 0) << "sg3-utils is needed: " << decoded.output;
  EXPECT_NE(decoded.output.find("sablon"), std::string::npos) << decoded.output;
  EXPECT_NE(decoded.output.find("Image Disk"), std::string::npos) << decoded.output;
  EXPECT_NE(decoded.output.find("RMB=1"), std::string::npos) << decoded.output;

  // INQUIRY announcing 40 bytes for a 36-byte response fails; the guest still moves its 40 bytes.
  Status failed;
  // The cdb asks for 36 bytes and the wrapper announces 40. Zeros fill the whole transfer, and the
  // residue of 40 says that none of them count as data.
  const auto zeros = disk.read_command({0x12, 0, 0, 0, 36, 0}, 40, &failed);
  EXPECT_EQ(zeros, std::vector<u8>(40, 0));
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.residue, 40u);
  // Has to follow the failure directly, because reading the sense data also clears it.
  const auto sense = disk.read_command({0x03, 0, 0, 0, 18, 0}, 18);
  const KeptToolRun explained = run_kept_tool("sg_decode_sense " + hex(sense), {});
  EXPECT_EQ(explained.status, 0) << explained.output;
  EXPECT_NE(explained.output.find("Illegal Request"), std::string::npos) << explained.output;
  EXPECT_NE(explained.output.find("Invalid field in cdb"), std::string::npos) << explained.output;
  // REQUEST SENSE cleared it.
  EXPECT_EQ(disk.read_command({0x03, 0, 0, 0, 18, 0}, 18)[2], 0);

  // Eject: no medium until loaded again.
  disk.read_command({0x1B, 0, 0, 0, 2, 0}, 0);
  Status absent;
  // TEST UNIT READY moves no data, so its status alone tells whether a medium is present.
  disk.read_command({0x00, 0, 0, 0, 0, 0}, 0, &absent);
  EXPECT_EQ(absent.status, 1);
  const auto no_medium = disk.read_command({0x03, 0, 0, 0, 18, 0}, 18);
  const KeptToolRun medium = run_kept_tool("sg_decode_sense " + hex(no_medium), {});
  EXPECT_NE(medium.output.find("Not Ready"), std::string::npos) << medium.output;
  EXPECT_NE(medium.output.find("Medium not present"), std::string::npos) << medium.output;
  // In byte 4 of START STOP UNIT, bit 1 asks for the medium to be moved and bit 0 selects loading:
  // 2 ejected it, 3 brings it back without attaching the image again.
  disk.read_command({0x1B, 0, 0, 0, 3, 0}, 0);
  Status present;
  disk.read_command({0x00, 0, 0, 0, 0, 0}, 0, &present);
  EXPECT_EQ(present.status, 0);
}

TEST(UsbMassStorage, TransportMisuseIsRefusedAndLeavesTheStateAlone) {
  Images images{1 << 20};
  const auto before = file_bytes(images.disk);
  GuestMachine m;
  attach_usb2(m, images.disk, true);
  MassStorage disk{m, "/dev/usb/oh0/1209/5741"};
  EXPECT_EQ(disk.command({0x00, 0, 0, 0, 0, 0}, 0, false, 0, 30), -4);
  EXPECT_EQ(disk.command({0x00, 0, 0, 0, 0, 0}, 0, false, 0, 32), -4);
  // Guest memory still holds the wrapper of the previous call, so with the right size given the
  // signature is the one thing wrong.
  m.host(kWrapper)[0] = 'X';
  EXPECT_EQ(disk.bulk(0x02, kWrapper, 31), -4);
  EXPECT_EQ(disk.bulk(0x81, kWrapper, 13), -4);  // no status is due: still waiting for a command

  // A logical unit other than 0 fails the command.
  EXPECT_EQ(disk.command({0x00, 0, 0, 0, 0, 0}, 0, false, 1), 31);
  // A status read must be exactly 13 bytes on the inbound endpoint. Neither refusal uses the
  // status up, since the proper read below still receives it.
  EXPECT_EQ(disk.bulk(0x81, kWrapper, 12), -4);
  EXPECT_EQ(disk.bulk(0x02, kWrapper, 13), -4);
  EXPECT_EQ(disk.status().status, 1);

  // Read-only: MODE SENSE says so, WRITE(10) fails with DATA PROTECT and the image is unchanged.
  EXPECT_EQ(disk.read_command({0x1A, 0, 0x3F, 0, 4, 0}, 4)[2], 0x80);
  // The sector is still accepted as a transfer; the refusal comes with the status.
  EXPECT_EQ(disk.write_sectors(0, std::vector<u8>(kSector, 0x55)), 1);
  EXPECT_EQ(disk.read_command({0x03, 0, 0, 0, 18, 0}, 18)[2], 0x07);
  // A READ(10) past the end fails with 5/0x21.
  Status beyond;
  // 1 MiB has 2048 sectors, so 0x7FF is the last one and a count of 2 ends one sector past the
  // image.
  disk.read_command({0x28, 0, 0, 0, 0x07, 0xFF, 0, 0, 2, 0}, 2 * kSector, &beyond);
  EXPECT_EQ(beyond.status, 1);
  // Byte 12 of the sense data is the additional sense code; byte 2, read above, holds the sense
  // key.
  EXPECT_EQ(disk.read_command({0x03, 0, 0, 0, 18, 0}, 18)[12], 0x21);
  EXPECT_EQ(file_bytes(images.disk), before);
}

TEST(UsbMassStorage, AWriteReachesTheImageOnlyWithItsLastChunk) {
  Images images{1 << 20};
  GuestMachine m;
  attach_usb2(m, images.disk, false);
  MassStorage disk{m, "/dev/usb/oh0/1209/5741"};
  const auto data = sablon::testing::pattern(8 * kSector, 9);
  const auto before = file_bytes(images.disk);
  EXPECT_EQ(disk.command({0x2A, 0, 0, 0, 0, 16, 0, 0, 8, 0}, 8 * kSector, false), 31);
  m.put(kData, {data.data(), 2048});
  EXPECT_EQ(disk.bulk(0x02, kData, 2048), 2048);
  // Half of the announced 4096 bytes has arrived, yet the file is unchanged, so an unfinished
  // write leaves no partial sectors behind.
  EXPECT_EQ(file_bytes(images.disk), before);
  m.put(kData, {data.data() + 2048, 2048});
  EXPECT_EQ(disk.bulk(0x02, kData, 2048), 2048);
  EXPECT_EQ(disk.status().status, 0);
  const auto after = file_bytes(images.disk);
  // Sector 16 starts at byte 8192, so the data must fill bytes 8192 to 12287.
  EXPECT_TRUE(std::equal(data.begin(), data.end(), after.begin() + 16 * kSector));
}

}  // namespace
}  // namespace sablon::ios::testing
