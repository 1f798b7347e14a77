/*
 * Drives the SD slot device through guest ioctl and ioctlv requests, then judges the result by the
 * host image file and by outside FAT tools. Tests that need a card attach an image first, open the
 * slot through SdCard, and run its power-up sequence where they depend on it. Requests share fixed
 * guest addresses for the command record, the response and the data, so a response has to be read
 * before the next command replaces it. A result of 0 means success and a negative one a refusal.
 */
#include <gtest/gtest.h>

#include "guest_machine.hpp"
#include "ios/storage/sd_capacity.hpp"
#include "support/nand_profile.hpp"
#include "tools.hpp"

namespace sablon::ios::testing {
namespace {

// The record takes 36 bytes and the response 16, so neither reaches the next scratch area, nor the
// vector table that vectored() builds at kScratch + 0x300.
constexpr u32 kCommandRecord = kScratch + 0x100;
constexpr u32 kResponse = kScratch + 0x200;
constexpr u32 kData = 0x90000000;  // MEM2, room for a whole test image
constexpr u32 kSector = 512;

// A formatted card image and a copy of it with one file added: the sectors that differ are what a
// guest's FAT driver would have written.
struct CardImages {
  explicit CardImages(u32 size) : folder("sd-card") {
    blank = folder.path() / "card.img";
    // 5000 bytes are nine full sectors and 392 bytes of a tenth, so the file's length is not a
    // whole number of sectors.
    content = sablon::testing::pattern(5000, 7);
    images = fat_images(size, {"SAVE.BIN", content});
    write_file(blank, images.blank);
  }
  sablon::testing::TemporaryFolder folder;
  // The host file the card is backed by. Guest writes change it, while images.blank keeps the
  // bytes it started with.
  std::filesystem::path blank;
  std::vector<u8> content;
  FatImages images;
};

// Keeps a reference to the machine, which must outlive it. The slot is opened once, in the
// constructor, and a failed open shows as a negative fd().
class SdCard {
 public:
  explicit SdCard(GuestMachine& m) : m_(m) { fd_ = m.open("/dev/sdio/slot0"); }

  s32 command(u32 index, u32 argument, u32 blocks = 0, u32 data = 0) {
    // The record holds the index in word 0, the argument in word 3, then block count, block size
    // and data address in words 4 to 6. Commands without data leave the last three at zero.
    const std::array<u32, 9> words{index, 0, 0, argument, blocks, blocks ? kSector : 0, data, 0, 0};
    for (u32 i = 0; i < words.size(); ++i) m_.put32(kCommandRecord + 4 * i, words[i]);
    return m_.ioctl(fd_, 7, kCommandRecord, 36, kResponse, 16);
  }
  // The same command as an ioctlv, with the data as its own vector.
  s32 vectored(u32 index, u32 argument, u32 blocks, u32 data, u32 data_size) {
    // Word 6, the data address, stays zero because the data travels as the second vector. Record
    // and data are passed as the two input vectors and the response as the one output vector.
    const std::array<u32, 9> words{index, 0, 0, argument, blocks, kSector, 0, 0, 0};
    for (u32 i = 0; i < words.size(); ++i) m_.put32(kCommandRecord + 4 * i, words[i]);
    m_.vectors(kScratch + 0x300, {{kCommandRecord, 36}, {data, data_size}, {kResponse, 16}});
    return m_.ioctlv(fd_, 7, 2, 1, kScratch + 0x300);
  }
  u32 response(u32 word = 0) { return m_.get32(kResponse + 4 * word); }
  s32 fd() const { return fd_; }

  // The power-up a guest driver performs.
  void initialise() {
    // The order matters: 55 must come directly before 41, which is refused without that prefix,
    // and 7 selects the card by the address that 3 has just returned in the upper half of its
    // response.
    EXPECT_EQ(command(0, 0), 0);
    EXPECT_EQ(command(8, 0x1AA), 0);
    EXPECT_EQ(response(), 0x1AAu);
    EXPECT_EQ(command(55, 0), 0);
    EXPECT_EQ(command(41, 0x40FF8000), 0);
    EXPECT_EQ(command(3, 0), 0);
    EXPECT_EQ(response(), 0x00010000u);
    EXPECT_EQ(command(7, 0x00010000), 0);
    EXPECT_EQ(response(), 0x00000700u);
    EXPECT_EQ(command(16, 512), 0);
  }

 private:
  GuestMachine& m_;
  s32 fd_ = -1;
};

void attach_sd(GuestMachine& m, const std::filesystem::path& image, bool read_only) {
  // config holds a bare pointer into this string, so the string has to live until the configure
  // call returns.
  const std::string path = image.string();
  WiiPeripheralsConfig config{};
  config.usb1_kind = 1;
  config.sd_path = path.c_str();
  config.sd_read_only = read_only;
  char message[256];
  ASSERT_TRUE(wii_ios_native_configure_peripherals(&m.ios, &config, message, sizeof message)) << message;
}

// Writes every sector where the reference differs, runs of them with one multi-block command.
void write_differences(GuestMachine& m, SdCard& card, const std::vector<u8>& before, const std::vector<u8>& after) {
  // Both images must have the same length, in whole sectors. The addresses below are byte offsets,
  // which suits cards up to 2 GiB.
  const u32 sectors = static_cast<u32>(after.size() / kSector);
  u32 written = 0;
  for (u32 s = 0; s < sectors;) {
    auto differs = [&](u32 i) {
      return !std::equal(after.begin() + i * kSector, after.begin() + (i + 1) * kSector, before.begin() + i * kSector);
    };
    if (!differs(s)) {
      ++s;
      continue;
    }
    // Sectors 3, 4 and 5 differing give a run of 3, sent as command 25 at byte 1536. The bound is
    // tested before differs(), which would otherwise read past the last sector.
    u32 run = 1;
    while (s + run < sectors && differs(s + run)) ++run;
    m.put(kData, {after.data() + s * kSector, run * kSector});
    // A lone sector goes through the ioctl form and a longer run through the ioctlv form, so the
    // image's layout decides which path is used.
    const s32 result =
        run == 1 ? card.command(24, s * kSector, 1, kData) : card.vectored(25, s * kSector, run, kData, run * kSector);
    ASSERT_EQ(result, 0) << "sector " << s;
    written += run;
    s += run;
  }
  // Identical images would otherwise pass without a single write, as would the empty ones
  // fat_images returns when the tools fail.
  EXPECT_GT(written, 0u);
}

TEST(SdCard, SectorsWrittenByTheGuestMakeAFileSystemThatOutsideToolsAccept) {
  CardImages images{8 << 20};
  GuestMachine m;
  attach_sd(m, images.blank, false);
  SdCard card{m};
  ASSERT_GE(card.fd(), 0);
  card.initialise();

  // The whole card read back through one multi-block read equals the host file.
  const auto blank = file_bytes(images.blank);
  // 8 MiB is 16384 blocks in one command. This runs before the writes, so it compares against the
  // untouched image.
  ASSERT_EQ(card.command(18, 0, static_cast<u32>(blank.size() / kSector), kData), 0);
  EXPECT_EQ(m.get(kData, blank.size()), blank);

  write_differences(m, card, blank, images.images.with_file);
  // The file is read while the machine still runs and the slot is open, so the writes must have
  // reached the host by now.
  const auto written = file_bytes(images.blank);
  EXPECT_EQ(written, images.images.with_file);
  // With -n fsck.fat only reports and repairs nothing, so damage shows in its status.
  const KeptToolRun check = run_kept_tool("fsck.fat -n card.img", {{"card.img", written}});
  EXPECT_EQ(check.status, 0) << check.output;
  const KeptToolRun typed = run_kept_tool("mtype -i card.img ::SAVE.BIN", {{"card.img", written}});
  EXPECT_EQ(typed.status, 0) << typed.output;
  // Standard error is joined to the output, so a warning from mtype would also break this
  // comparison.
  EXPECT_TRUE(std::vector<u8>(typed.output.begin(), typed.output.end()) == images.content)
      << "mtype read back other bytes than were written";
}

TEST(SdCard, AReadOnlyImageRefusesWritesAndStaysIdentical) {
  CardImages images{8 << 20};
  const auto before = file_bytes(images.blank);
  GuestMachine m;
  attach_sd(m, images.blank, true);
  SdCard card{m};
  card.initialise();
  // The fill differs from the boot sector in block 0, so a write that slipped through would show
  // in the final comparison.
  m.put(kData, std::vector<u8>(kSector, 0xAA));
  EXPECT_EQ(card.command(24, 0, 1, kData), -13);
  EXPECT_EQ(card.vectored(25, 0, 1, kData, kSector), -13);
  EXPECT_EQ(m.ioctl(card.fd(), 11, 0, 0, kResponse, 4), 0);
  EXPECT_EQ(m.get32(kResponse), 0x00010005u);  // inserted, write protected
  EXPECT_EQ(file_bytes(images.blank), before);
}

TEST(SdCard, CommandsRefuseWhatTheCardDoesNotOffer) {
  CardImages images{8 << 20};
  GuestMachine m;
  attach_sd(m, images.blank, false);
  SdCard card{m};
  // This test skips initialise(), so the application-command prefix is not already set here.
  EXPECT_EQ(card.command(41, 0), -4);  // no application-command prefix
  EXPECT_EQ(card.command(55, 0), 0);
  EXPECT_EQ(card.command(13, 0), 0);  // consumes the prefix
  EXPECT_EQ(card.command(41, 0), -4);
  EXPECT_EQ(card.command(6, 2), -4);  // switch function is not offered
  EXPECT_EQ(card.command(17, 0, 2, kData), -4);
  EXPECT_EQ(card.command(17, 100, 1, kData), -4);              // not a multiple of 512 on a standard card
  EXPECT_EQ(card.command(17, (8 << 20) - 512, 2, kData), -4);  // CMD17 takes one block
  EXPECT_EQ(card.command(18, (8 << 20) - 512, 2, kData), -4);  // the last block would end past the image
  // The card answers to address 1, the one command 3 hands out. This argument names address 2.
  EXPECT_EQ(card.command(7, 0x20000), -4);
  // The check pattern 0xAA is the same as in the power-up, but the voltage field holds 2 instead
  // of 1.
  EXPECT_EQ(card.command(8, 0x2AA), -4);
  // The data may not overlap the response.
  EXPECT_EQ(card.command(17, 0, 1, kResponse - 8), -4);
  // Unoffered command indices are not handled: the run ends.
  const std::array<u32, 9> words{5, 0, 0, 0, 0, 0, 0, 0, 0};
  for (u32 i = 0; i < words.size(); ++i) m.put32(kCommandRecord + 4 * i, words[i]);
  // The request is recorded by hand because m.ioctl() expects an answer, and here the step itself
  // has to fail.
  m.record(kRecord, 6, static_cast<u32>(card.fd()), {7, kCommandRecord, 36, kResponse, 16});
  EXPECT_TRUE(m.step_fails());
}

TEST(SdCard, RegistersKeepOneSlotPerOffsetWithClockAndResetRules) {
  GuestMachine m;
  SdCard card{m};
  // Request 1 writes a register and request 2 reads one into kResponse. Offset, width and value go
  // in words 0, 3 and 4.
  auto access = [&](u32 number, u32 offset, u32 width, u32 value) {
    const std::array<u32, 6> words{offset, 0, 0, width, value, 0};
    for (u32 i = 0; i < words.size(); ++i) m.put32(kCommandRecord + 4 * i, words[i]);
    return number == 1 ? m.ioctl(card.fd(), 1, kCommandRecord, 24, 0, 0)
                       : m.ioctl(card.fd(), 2, kCommandRecord, 24, kResponse, 4);
  };
  EXPECT_EQ(access(1, 0x2C, 2, 0x1), 0);
  EXPECT_EQ(access(2, 0x2C, 4, 0), 0);
  // Enabling the clock with bit 0 also reports it stable in bit 1, so 0x1 reads back as 0x3.
  EXPECT_EQ(m.get32(kResponse), 0x3u);
  EXPECT_EQ(access(1, 0x2F, 1, 0xFF), 0);
  EXPECT_EQ(access(2, 0x2F, 1, 0), 0);
  // Reset bits read back as zero, as if the reset had already finished.
  EXPECT_EQ(m.get32(kResponse), 0u);
  EXPECT_EQ(access(1, 0x10, 1, 0x12345678), 0);
  EXPECT_EQ(access(2, 0x10, 4, 0), 0);
  // A one-byte write keeps the low byte of the value, 0x78, even when read back with width 4.
  EXPECT_EQ(m.get32(kResponse), 0x78u);
  EXPECT_EQ(access(2, 0x11, 4, 0), 0);
  EXPECT_EQ(m.get32(kResponse), 0u);  // neighbours untouched
  EXPECT_EQ(access(1, 64, 4, 0), -4);
  EXPECT_EQ(access(1, 0, 3, 0), -4);
  // Without a card every command answers "no device", unless its response buffer is too short.
  EXPECT_EQ(card.command(0, 0), -6);
  for (u32 i = 0; i < 9; ++i) m.put32(kCommandRecord + 4 * i, 0);
  // Three bytes cannot hold a response word. The answer is -4 and not -6, so the buffer check
  // comes before the card check.
  EXPECT_EQ(m.ioctl(card.fd(), 7, kCommandRecord, 36, kResponse, 3), -4);
}

// Up to 2 GiB a card is addressed in bytes, above it in blocks, and it says which in its conditions.
TEST(SdCard, CardsAbove2GiBAddressBlocksAndSaySo) {
  sablon::testing::TemporaryFolder folder{"sd-capacity"};
  struct Case {
    u64 size;
    u32 conditions;
    u32 status;
  };
  for (const Case& c :
       {Case{u64{2} << 30, 0x80FF8000, 0x00010001}, Case{(u64{2} << 30) + (512 << 10), 0xC0FF8000, 0x00110001}}) {
    const auto image = folder.path() / ("card-" + std::to_string(c.size) + ".img");
    // The file must exist before resize_file can extend it; the added range reads as zeros.
    std::ofstream(image, std::ios::binary).close();
    std::filesystem::resize_file(image, c.size);
    // A marked sector just below 2 GiB: block 0x3FFFFF, byte offset 0x7FFFFE00.
    constexpr u64 kMarked = 0x7FFFFE00;
    {
      // Opening with both in and out keeps the contents. With out alone the file would be cut to
      // zero length.
      std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(static_cast<std::streamoff>(kMarked));
      file.write("marked sector", 13);
    }
    GuestMachine m;
    attach_sd(m, image, false);
    SdCard card{m};
    card.initialise();
    EXPECT_EQ(m.ioctl(card.fd(), 12, 0, 0, kResponse, 4), 0);
    EXPECT_EQ(m.get32(kResponse), c.conditions) << c.size;
    EXPECT_EQ(m.ioctl(card.fd(), 11, 0, 0, kResponse, 4), 0);
    EXPECT_EQ(m.get32(kResponse), c.status) << c.size;
    const bool blocks = c.conditions == 0xC0FF8000;
    // Both cards contain this sector, and its byte offset still fits the 32-bit argument. Taken as
    // a block number, that offset would lie far past the end.
    ASSERT_EQ(card.command(17, blocks ? static_cast<u32>(kMarked / kSector) : static_cast<u32>(kMarked), 1, kData), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.host(kData)), 13), "marked sector") << c.size;
  }
}

TEST(SdCard, CapacityRegisterStatesTheImageSize) {
  // 1 MiB: class 0, C_SIZE 511.
  const std::array<u8, 16> one_mib{0x80, 0x0A, 0x40, 0x00, 0x7F, 0xC0, 0x00, 0x7F,
                                   0x32, 0x1B, 0x59, 0x00, 0x00, 0x00, 0x0E, 0x00};
  EXPECT_EQ(sd_capacity_response(1 << 20), one_mib);
  // The capacity of a version-1 register: (C_SIZE + 1) << (C_SIZE_MULT + 2 + READ_BL_LEN).
  auto stated = [](const std::array<u8, 16>& r) {
    // Puts the register's bytes back in order, highest first, from a response that stores its
    // words lowest first. r[12] holds none of them and is left out.
    const std::array<u8, 15> c{r[13], r[14], r[15], r[8], r[9], r[10], r[11], r[4],
                               r[5],  r[6],  r[7],  r[0], r[1], r[2],  r[3]};
    // The version-2 form counts units of 512 KiB: 2 GiB + 512 KiB is 4097 units, so C_SIZE is
    // 4096.
    if (c[0] == 0x40) return (u64{(c[7] & 0x3Fu) << 16 | u32{c[8]} << 8 | c[9]} + 1) * 512 * 1024;
    // For the 1 MiB response, 0x7F << 2 | 0xC0 >> 6 gives 511, mult is 0 and READ_BL_LEN is 9, so
    // 512 << 11 is 1048576.
    const u32 c_size = (c[6] & 3u) << 10 | u32{c[7]} << 2 | c[8] >> 6;
    const u32 mult = (c[9] & 3u) << 1 | c[10] >> 7;
    return u64{c_size + 1} << (mult + 2 + (c[5] & 0xF));
  };
  for (u64 size : {u64{1} << 20, u64{8} << 20, u64{64} << 20, u64{1} << 30, u64{2} << 30, (u64{2} << 30) + (512 << 10),
                   u64{32} << 30}) {
    const auto response = sd_capacity_response(size);
    ASSERT_TRUE(response) << size;
    EXPECT_EQ(stated(*response), size) << size;
  }
  // The smallest step a version-1 register can state with 512-byte blocks is 2048 bytes, so the
  // extra 512 bytes have no encoding.
  EXPECT_FALSE(sd_capacity_response((3 << 20) + 512));
  EXPECT_FALSE(sd_size_acceptable((3 << 20) + 512));
  EXPECT_FALSE(sd_size_acceptable((u64{32} << 30) + (512 << 10)));
  EXPECT_TRUE(sd_high_capacity((u64{2} << 30) + (512 << 10)));
  EXPECT_FALSE(sd_high_capacity(u64{2} << 30));
}

}  // namespace
}  // namespace sablon::ios::testing
