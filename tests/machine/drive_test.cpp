// The DVD interface: commands started through the registers take the drive's time, move disc bytes into
// guest memory by DMA, and end in transfer complete or a device error whose word the drive reports.
#include <gtest/gtest.h>

#include <fstream>

#include "base/big_endian.hpp"
#include "machine/disc.hpp"
#include "machine_fixture.hpp"
#include "runtime/reservation.hpp"
#include "support/nand_profile.hpp"

namespace sablon::machine {
namespace {

constexpr u32 kDi = 0xCD006000;

class DriveTest : public testing::MachineFixture {
 protected:
  // A disc image of 1 MiB: the Wii mark in its header, bytes 0, 1, 2... from 0x8000.
  void insert_disc() {
    std::vector<u8> image(1u << 20, 0);
    sablon::store_be32(&image[kWiiDiscMagicOffset], kWiiDiscMagic);
    // Each byte is the low 8 bits of its disc offset, so data that reaches memory shows where it
    // was read.
    for (u32 i = 0x8000; i < image.size(); ++i) image[i] = static_cast<u8>(i);
    const auto path = folder_.path() / "disc.iso";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is opened below.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    std::string reason;
    disc_ = DiscImage::open(path.string(), reason);
    ASSERT_TRUE(disc_) << reason;
    // The drive is given a plain pointer; disc_ owns the image and has to outlive its use.
    machine()->di.set_disc(disc_.get());
  }
  // Loads the command words, DMA address and length first and writes the control register last,
  // since that write starts the command with whatever the registers then hold. The control value
  // is 3 with DMA and 1 without.
  void command(u32 word0, u32 word1, u32 word2, u32 address, u32 length, bool dma = true) {
    write32(kDi + 0x00, kDiStatusTransferMask | kDiStatusDeviceErrorMask);
    write32(kDi + 0x08, word0);
    write32(kDi + 0x0C, word1);
    write32(kDi + 0x10, word2);
    write32(kDi + 0x14, address);
    write32(kDi + 0x18, length);
    write32(kDi + 0x1C, dma ? 3 : 1);
  }

  // Declared before disc_, so the image is destroyed while its folder still exists.
  sablon::testing::TemporaryFolder folder_{"drive-test"};
  std::unique_ptr<DiscImage> disc_;
};

TEST_F(DriveTest, ReadsDiscBytesIntoMemoryAfterTheDrivesTime) {
  insert_disc();
  write32(0xCC003004, kPiCauseDi);
  // Taken through the uncached mirror; the line at physical 0x00100020 lies inside the 0x40 bytes
  // that the DMA fills.
  runtime::reservation_take(cpu(), 0xC0100030);
  // The command gives the disc offset in units of 4 bytes, hence the shift, while the length stays
  // in bytes.
  command(0xA8000000, 0x8040 >> 2, 0x40, 0x00100000, 0x40);
  EXPECT_TRUE(machine()->di.busy());
  const u64 done = kDriveCommandCycles + kDriveCyclesPerByte * 0x40;
  advance_to(done - 1);
  EXPECT_EQ(read32(kDi) & kDiStatusTransferComplete, 0u) << "not yet";
  // The bytes land at completion, not bit by bit while the drive is busy.
  EXPECT_EQ(read32(0x80100000), 0u);
  advance_to(done);
  EXPECT_FALSE(machine()->di.busy());
  EXPECT_EQ(read32(kDi) & kDiStatusTransferComplete, kDiStatusTransferComplete);
  EXPECT_EQ(read32(kDi + 0x1C) & kDiControlStart, 0u);
  EXPECT_EQ(read32(kDi + 0x18), 0u) << "the DMA length counts down to 0";
  // Disc offset 0x8040 holds 0x40, and the last word, 0x3C further on, starts with 0x7C.
  EXPECT_EQ(read32(0x80100000), 0x40414243u);
  EXPECT_EQ(read32(0x8010003C), 0x7C7D7E7Fu);
  EXPECT_EQ(cpu()->reserve_valid, 0) << "the DMA wrote the reserved line";
  EXPECT_EQ(cpu()->external_interrupt, 1);
  write32(kDi, kDiStatusTransferComplete | kDiStatusTransferMask);
  EXPECT_EQ(cpu()->external_interrupt, 0) << "acknowledged";
}

TEST_F(DriveTest, ReportsErrorsThroughTheRequestErrorCommand) {
  struct Case {
    const char* what;
    bool disc;
    u32 word0, word1, address, length;
    u32 error;
  };
  // The read past the end starts exactly at 1 MiB, the first offset that is not on the disc. The
  // DMA from 0x017FFFE0 would end at 0x01800020, beyond MEM1. The huge one would wrap to
  // 0x000FFFE0 in 32-bit arithmetic and pass a careless check of its end.
  const std::vector<Case> cases = {
      {"no disc", false, 0xA8000000, 0, 0x00100000, 0x20, kDriveErrorNoMedium},
      {"past the end of the disc", true, 0xA8000000, (1u << 20) >> 2, 0x00100000, 0x20, kDriveErrorOutOfRange},
      {"DMA past the end of MEM1", true, 0xA8000000, 0, 0x017FFFE0, 0x40, kDriveErrorOutOfRange},
      {"huge DMA", true, 0xA8000000, 0, 0x00100000, 0xFFFFFFE0, kDriveErrorOutOfRange},
      {"report key", true, 0xA4000000, 0, 0x00100000, 0x20, kDriveErrorInvalidCommand},
  };
  for (const Case& c : cases) {
    if (c.disc && !disc_) insert_disc();
    machine()->di.set_disc(c.disc ? disc_.get() : nullptr);
    command(c.word0, c.word1, 0x20, c.address, c.length);
    // The length is widened first, because 0xFFFFFFE0 bytes times the cycles per byte can exceed
    // 32 bits.
    advance_to(cpu()->cycles + kDriveCommandCycles + kDriveCyclesPerByte * u64{c.length});
    EXPECT_EQ(read32(kDi) & kDiStatusDeviceError, kDiStatusDeviceError) << c.what;
    // This command runs without DMA: its answer comes in the register at 0x20.
    command(0xE0000000, 0, 0, 0, 0, false);
    advance_to(cpu()->cycles + kDriveCommandCycles);
    EXPECT_EQ(read32(kDi + 0x20), c.error) << c.what;
    // Both status bits are written as 1 to clear them, so the next case starts without the old
    // error.
    write32(kDi, kDiStatusDeviceError | kDiStatusTransferComplete);
  }
}

TEST_F(DriveTest, InquiryAnswersTheDriveRevision) {
  runtime::reservation_take(cpu(), 0x80100020);
  // Succeeds with no disc inserted, unlike a read.
  command(0x12000000, 0, 0, 0x00100000, 0x20);
  advance_to(kDriveCommandCycles + kDriveCyclesPerByte * 0x20);
  EXPECT_EQ(read32(kDi) & kDiStatusTransferComplete, kDiStatusTransferComplete);
  EXPECT_EQ(read32(0x80100000) >> 16, 2u);
  // The answer fills 0x00100000 to 0x0010001F and stops just before the reserved line.
  EXPECT_EQ(cpu()->reserve_valid, 1) << "the line after the answer";
  EXPECT_EQ(read32(kDi + 0x04) & kDiCoverOpen, kDiCoverOpen) << "no disc: the cover reads open";
}

TEST(DiscImage, RefusesFilesThatAreNotWiiDiscs) {
  sablon::testing::TemporaryFolder folder("disc-image");
  std::string reason;
  EXPECT_FALSE(DiscImage::open((folder.path() / "missing.iso").string(), reason));
  EXPECT_NE(reason.find("cannot be opened"), std::string::npos) << reason;
  const auto path = folder.path() / "blank.iso";
  // Long enough to hold the header, but without the Wii mark, so this fails on the mark and not on
  // the length.
  std::ofstream(path, std::ios::binary) << std::string(0x1000, '\0');
  EXPECT_FALSE(DiscImage::open(path.string(), reason));
  EXPECT_NE(reason.find("not a Wii disc image"), std::string::npos) << reason;
  // Opening the same path for output truncates it, so only these 5 bytes remain.
  std::ofstream(path, std::ios::binary) << "short";
  EXPECT_FALSE(DiscImage::open(path.string(), reason));
  EXPECT_NE(reason.find("too short"), std::string::npos) << reason;
}

}  // namespace
}  // namespace sablon::machine
