#include <gtest/gtest.h>

#include "guest_machine.hpp"
#include "support/links.hpp"
#include "support/nand_profile.hpp"
#include "tools.hpp"

namespace sablon::ios::testing {
namespace {

constexpr u32 kTable = kScratch + 0x400;

class Peripherals : public ::testing::Test {
 protected:
  std::string make(const std::string& name, u64 size) {
    const auto path = folder_.path() / name;
    {
      std::ofstream(path, std::ios::binary);
    }
    std::filesystem::resize_file(path, size);
    return path.string();
  }
  // Configures and returns the message (empty on success).
  std::string configure(WiiPeripheralsConfig config, WiiPeripheralsCommit commit = nullptr, void* context = nullptr) {
    char message[256] = "unset";
    const bool ok =
        wii_ios_native_configure_peripherals_commit(&m_.ios, &config, commit, context, message, sizeof message);
    EXPECT_EQ(ok, message[0] == '\0') << message;
    return message;
  }
  static WiiPeripheralsConfig sd(const std::string& path, bool read_only = false) {
    WiiPeripheralsConfig config{};
    config.usb1_kind = 1;
    config.sd_path = path.c_str();
    config.sd_read_only = read_only;
    return config;
  }
  WiiPeripheralsConfig current() {
    WiiPeripheralsConfig config;
    EXPECT_TRUE(wii_ios_native_get_peripherals(&m_.ios, &config));
    return config;
  }

  sablon::testing::TemporaryFolder folder_{"peripherals"};
  GuestMachine m_;
};

TEST_F(Peripherals, ImagesAreCheckedWithTheirUserFacingMessages) {
  const std::string good = make("good.img", 1 << 20);
  const std::string small = make("small.img", (1 << 20) - 1);
  const std::string ragged = make("ragged.img", (1 << 20) + 1);
  const std::string odd_sd = make("odd.img", (3 << 20) + 512);
  SABLON_MAKE_LINK(good, folder_.path() / "link.img");
  std::filesystem::create_directory(folder_.path() / "folder.img");
  const std::string missing = (folder_.path() / "missing.img").string();
  const std::string link = (folder_.path() / "link.img").string();
  const std::string folder = (folder_.path() / "folder.img").string();

  EXPECT_EQ(configure(sd(missing)), "The image file does not exist.");
  EXPECT_EQ(configure(sd(link)), "The image must not be a link.");
  EXPECT_EQ(configure(sd(folder)), "The image must be an existing regular file, not a link or device.");
  const char* kSizeRule = "Use a raw image of at least 1 MiB, with a whole number of 512-byte sectors (maximum 2 TiB).";
  EXPECT_EQ(configure(sd(small)), kSizeRule);
  EXPECT_EQ(configure(sd(ragged)), kSizeRule);
  EXPECT_EQ(configure(sd(odd_sd)), "SD images must be at most 32 GiB and aligned to SD card capacity units.");

  WiiPeripheralsConfig usb{};
  usb.usb1_kind = 2;
  usb.usb1_path = odd_sd.c_str();  // fine for USB
  EXPECT_EQ(configure(usb), "");
  usb.usb2_kind = 3;
  EXPECT_EQ(configure(usb), "Unknown USB device type.");
  usb.usb2_kind = 1;
  usb.usb2_path = good.c_str();
  EXPECT_EQ(configure(usb), "Only mass storage accepts an image file.");
  // The same file twice, through two names, is refused.
  const std::string other_name = (folder_.path() / "." / "good.img").string();
  WiiPeripheralsConfig twice{2, good.c_str(), 0, 2, other_name.c_str(), 0, nullptr, 0};
  EXPECT_EQ(configure(twice), "One image cannot be attached to more than one slot.");
  // Everything refused left the last good configuration in place.
  EXPECT_EQ(current().usb1_kind, 2u);
  EXPECT_EQ(std::string(current().usb1_path), std::filesystem::canonical(odd_sd).string());
  EXPECT_EQ(configure(sd(good)), "");
  EXPECT_EQ(std::string(current().sd_path), std::filesystem::canonical(good).string());
}

// A file that nobody can open for writing while this lives. On Linux permission bits do not stop the
// superuser; the immutable attribute does. On Windows the read-only attribute that the permissions set
// refuses every writer, administrators included.
class UnwritableFile {
 public:
  explicit UnwritableFile(std::filesystem::path path) : path_(std::move(path)) {
    std::filesystem::permissions(path_, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    if (!opens_for_writing()) return;
#ifndef _WIN32
    const ToolRun made = run_tool("chattr +i " + testing::quoted(path_));
    immutable_ = made.status == 0;
    EXPECT_TRUE(immutable_) << "chattr (e2fsprogs) is needed to keep the superuser from writing: " << made.output;
#endif
  }
  ~UnwritableFile() {
    if (immutable_) run_tool("chattr -i " + testing::quoted(path_));
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
  }
  UnwritableFile(const UnwritableFile&) = delete;
  UnwritableFile& operator=(const UnwritableFile&) = delete;

  bool opens_for_writing() const { return std::ofstream(path_, std::ios::binary | std::ios::app).is_open(); }

 private:
  std::filesystem::path path_;
  bool immutable_ = false;
};

TEST_F(Peripherals, AnImageThatCannotBeWrittenIsNotReopenedForWritingWhileAttached) {
  const std::string path = make("card.img", 1 << 20);
  {
    const UnwritableFile unwritable{path};
#ifdef _WIN32
    if (unwritable.opens_for_writing()) {
      GTEST_SKIP() << "Wine run by the superuser keeps the read-only attribute as permission bits, which the "
                      "superuser passes: no file here refuses it writing";
    }
#endif
    ASSERT_FALSE(unwritable.opens_for_writing());
    EXPECT_EQ(configure(sd(path, true)), "");
    EXPECT_EQ(configure(sd(path, false)), "This image cannot be reopened for writing while attached; eject it first.");
    EXPECT_TRUE(current().sd_read_only);
  }
  char message[128];
  ASSERT_TRUE(wii_ios_native_eject_peripheral(&m_.ios, 2, message, sizeof message));
  EXPECT_EQ(current().sd_path, nullptr);
  EXPECT_EQ(configure(sd(path, false)), "");
}

TEST_F(Peripherals, AttachedImagesAreSharedAndReopenedOnlyWithTheAccessTheyHave) {
  const std::string path = make("card.img", 1 << 20);
  char message[128];
  EXPECT_EQ(configure(sd(path, false)), "");
  // Opened writable, it is reused whatever the new flag says, and takes the flag.
  EXPECT_EQ(configure(sd(path, true)), "");
  EXPECT_TRUE(current().sd_read_only);
  EXPECT_EQ(configure(sd(path, false)), "");
  EXPECT_FALSE(current().sd_read_only);
  // Another holder of the file (here: a second instance) cannot attach it for writing meanwhile.
  GuestMachine other;
  WiiPeripheralsConfig config = sd(path);
  EXPECT_FALSE(wii_ios_native_configure_peripherals(&other.ios, &config, message, sizeof message));
  EXPECT_STREQ(message, "The image is unavailable, in use, or cannot be opened with this access.");
}

TEST_F(Peripherals, ARefusingCommitAndAnIdenticalRecordChangeNothing) {
  const std::string a = make("a.img", 1 << 20);
  WiiPeripheralsConfig config{1, nullptr, 0, 2, a.c_str(), 0, nullptr, 0};
  EXPECT_EQ(configure(config), "");
  const s32 fd = m_.open("/dev/usb/oh0/1209/5741");
  ASSERT_GE(fd, 0);
  // Reconfiguring with the same record keeps the descriptor usable (suspend answers 0, not -6).
  EXPECT_EQ(configure(config), "");
  EXPECT_EQ(m_.ioctl(static_cast<u32>(fd), 5, 0, 0, 0, 0), 0);
  auto refuse = [](void*, char* message, u32 capacity) {
    std::snprintf(message, capacity, "settings could not be saved");
    return false;
  };
  WiiPeripheralsConfig empty{1, nullptr, 0, 0, nullptr, 0, nullptr, 0};
  EXPECT_EQ(configure(empty, refuse), "settings could not be saved");
  EXPECT_EQ(current().usb2_kind, 2u);
  EXPECT_EQ(m_.ioctl(static_cast<u32>(fd), 5, 0, 0, 0, 0), 0);
  EXPECT_EQ(configure(empty), "");
  EXPECT_EQ(m_.ioctl(static_cast<u32>(fd), 5, 0, 0, 0, 0), -6);  // stale descriptor
  EXPECT_EQ(m_.open("/dev/usb/oh0/1209/5741"), -6);
  EXPECT_GE(m_.open("/dev/usb/oh0"), 0);
}

// The SD insertion and removal events a guest registers on the slot.
class SdEvents : public Peripherals {
 protected:
  // Writes the SD command record and the ioctl that carries it at `at`.
  void event(s32 fd, u32 command, u32 kind, u32 at = kRecord + 0x40) {
    const u32 input = at + 0x1000;
    for (u32 i = 0; i < 9; ++i) m_.put32(input + 4 * i, 0);
    m_.put32(input, command);
    m_.put32(input + 12, kind);
    m_.record(at, 6, static_cast<u32>(fd), {7, input, 36, 0, 0});
  }
};

TEST_F(SdEvents, RemovalWaitsForTheCardToGoAndASwappedCardCountsAsRemoved) {
  const std::string first = make("first.img", 1 << 20);
  const std::string second = make("second.img", 1 << 20);
  EXPECT_EQ(configure(sd(first)), "");
  const s32 fd = m_.open("/dev/sdio/slot0");
  // Insertion with a card present answers at once.
  event(fd, 0x40, 1);
  EXPECT_EQ(m_.call(kRecord + 0x40), 1);
  // Removal waits; swapping the card for another completes it with 2.
  event(fd, 0x40, 2);
  ASSERT_TRUE(m_.ring(kRecord + 0x40));
  m_.run_steps(300, 100);
  EXPECT_EQ(m_.get32(kRecord + 0x40), 6u);  // not replied
  EXPECT_EQ(configure(sd(second)), "");
  EXPECT_EQ(m_.await(kRecord + 0x40).result, 2);
  // With the new card in place, a new removal event waits again until an eject.
  event(fd, 0x40, 2);
  ASSERT_TRUE(m_.ring(kRecord + 0x40));
  m_.run_steps(300, 100);
  EXPECT_EQ(m_.get32(kRecord + 0x40), 6u);
  char message[128];
  ASSERT_TRUE(wii_ios_native_eject_peripheral(&m_.ios, 2, message, sizeof message));
  EXPECT_EQ(m_.await(kRecord + 0x40).result, 2);
}

TEST_F(SdEvents, UnregisteringCancelsTheWaitingEvent) {
  const s32 fd = m_.open("/dev/sdio/slot0");
  event(fd, 0x40, 3);
  EXPECT_EQ(m_.call(kRecord + 0x40), -4);
  event(fd, 0x41, 0);
  EXPECT_EQ(m_.call(kRecord + 0x40), -4);  // nothing registered
  event(fd, 0x40, 1);                      // waits: no card
  ASSERT_TRUE(m_.ring(kRecord + 0x40));
  m_.cpu.cycles += 7000;
  ASSERT_TRUE(m_.service());
  wii_ipc_write(&m_.ipc, kIpcPpcControl, 0x02, m_.cpu.cycles);
  event(fd, 0x40, 1, kRecord + 0x80);
  EXPECT_EQ(m_.call(kRecord + 0x80), -2);
  event(fd, 0x41, 0, kRecord + 0x80);
  EXPECT_EQ(m_.call(kRecord + 0x80), 0);
  // The cancelled event's reply went out first (device completions precede the executor's own reply).
  EXPECT_EQ(m_.get32(kRecord + 0x40), 8u);
  EXPECT_EQ(m_.get32(kRecord + 0x44), 0x0C210000u);
}

}  // namespace
}  // namespace sablon::ios::testing

namespace sablon::ios::testing {
namespace {

TEST_F(Peripherals, HooksWakeOnTheAttachmentsTheyWatch) {
  const std::string disk = make("disk.img", 1 << 20);
  const u32 root = static_cast<u32>(m_.open("/dev/usb/oh0"));
  const u32 port1 = static_cast<u32>(m_.open("/dev/usb/oh0/1209/5740"));
  // Insertion hook for mass storage only; removal hook on port 1.
  m_.host(kScratch)[0] = 8;
  m_.vectors(kTable, {{kScratch, 1}});
  m_.record(kRecord + 0x40, 7, root, {28, 1, 0, kTable});
  ASSERT_TRUE(m_.ring(kRecord + 0x40));
  m_.record(kRecord + 0x80, 6, port1, {26, 0, 0, 0, 0});
  ASSERT_TRUE(m_.ring(kRecord + 0x80));
  m_.run_steps(100, 1000);
  m_.record(kRecord, 6, port1, {26, 0, 0, 0, 0});
  EXPECT_EQ(m_.call(), -2);  // one waiting request per descriptor

  // A keyboard moves to port 2: the removal hook of port 1 wakes, the mass-storage hook does not.
  EXPECT_EQ(configure({0, nullptr, 0, 1, nullptr, 0, nullptr, 0}), "");
  m_.run_steps(20, 1000);
  EXPECT_EQ(m_.get32(kRecord + 0x80), 8u);
  EXPECT_EQ(m_.get32(kRecord + 0x84), 0u);
  EXPECT_EQ(m_.get32(kRecord + 0x40), 7u);
  m_.record(kRecord, 6, port1, {5, 0, 0, 0, 0});
  EXPECT_EQ(m_.call(), -6);  // opened before the change

  EXPECT_EQ(configure({2, disk.c_str(), 0, 1, nullptr, 0, nullptr, 0}), "");
  EXPECT_EQ(m_.await(kRecord + 0x40).result, 0);
  // Closing a descriptor with a waiting request completes it with -4.
  m_.record(kRecord + 0x40, 7, root, {28, 1, 0, kTable});
  ASSERT_TRUE(m_.ring(kRecord + 0x40));
  m_.run_steps(20, 1000);
  EXPECT_EQ(m_.close(root), 0);
  EXPECT_EQ(m_.get32(kRecord + 0x40), 8u);
  EXPECT_EQ(static_cast<s32>(m_.get32(kRecord + 0x44)), -4);
}

}  // namespace
}  // namespace sablon::ios::testing
