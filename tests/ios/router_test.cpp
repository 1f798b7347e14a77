#include <gtest/gtest.h>

#include <map>

#include "guest_machine.hpp"
#include "ios/fs/wii_es.hpp"
#include "ios/fs/wii_fs.hpp"
#include "platform/path_text.hpp"
#include "platform/socket.hpp"
#include "support/nand_profile.hpp"

namespace sablon::ios::testing {
namespace {

using sablon::testing::ProfileBuilder;
using sablon::testing::TemporaryFolder;
using sablon::testing::TitleSpec;

constexpr u64 kChannel = 0x00010001534E4C45;
constexpr u64 kMenu = 0x0000000100000002;
constexpr u32 kChannelUid = 0x1001;

// A profile with the System Menu and one channel installed, mounted for the channel's user.
struct Profile {
  Profile() {
    TitleSpec channel;
    channel.title_id = kChannel;
    channel.boot_index = 1;
    channel.contents = {{.content_id = 0, .index = 0, .shared = true, .data = sablon::testing::pattern(3000, 1)},
                        {.content_id = 7, .index = 1, .data = sablon::testing::pattern(7000, 2)}};
    TitleSpec menu;
    menu.title_id = kMenu;
    menu.group_id = 1;
    menu.contents = {{.content_id = 0x97, .index = 0, .data = sablon::testing::pattern(512, 3)}};
    builder.title(menu).title(channel).uid(kMenu, 0x1000).uid(kChannel, kChannelUid).folder("/shared2");
    fs = wii_fs_mount(sablon::platform::path_to_utf8(folder.path()).c_str(), kChannelUid, 0x3031);
    EXPECT_NE(fs, nullptr);
    view = sablon::testing::ticket_view(sablon::testing::ticket_bytes(kChannel, 1, channel.version));
  }
  ~Profile() { wii_fs_unmount(fs); }
  TemporaryFolder folder{"router"};
  ProfileBuilder builder{folder.path()};
  WiiFs* fs = nullptr;
  std::vector<u8> view;
};

class Router : public ::testing::Test {
 protected:
  void mount() { m_.ios.file_system = profile_.fs; }
  Profile profile_;
  GuestMachine m_;
};

TEST_F(Router, ANandFileIsCreatedWrittenAndReadWithTheRepliesAtTheirCycles) {
  mount();
  const s32 fs = m_.open("/dev/fs");
  ASSERT_GE(fs, 0);
  // Create /shared2/save.bin: owner 0, group 0, read and write for all.
  std::array<u8, 74> attributes{};
  std::memcpy(attributes.data() + 6, "/shared2/save.bin", 17);
  attributes[70] = attributes[71] = attributes[72] = 3;
  m_.put(kScratch, attributes);
  EXPECT_EQ(m_.ioctl(static_cast<u32>(fs), 9, kScratch, 74, 0, 0), 0);

  const s32 file = m_.open("/shared2/save.bin", 3);
  ASSERT_GE(file, 0);
  const auto data = sablon::testing::pattern(300, 5);
  m_.put(kScratch + 0x1000, data);
  m_.record(kRecord, 4, static_cast<u32>(file), {kScratch + 0x1000, 300});
  // The acknowledge comes 6000 cycles after the doorbell and raises the enabled interrupt 1200 later.
  wii_ipc_write(&m_.ipc, kIpcPpcInterruptMask, kIpcPpcInterrupt, m_.cpu.cycles);
  const u64 rung = m_.cpu.cycles;
  ASSERT_TRUE(m_.ring(kRecord));
  wii_ipc_write(&m_.ipc, kIpcPpcControl, 0x30, rung);  // IY1 and IY2, X1 cleared
  m_.cpu.cycles = rung + 5999;
  ASSERT_TRUE(m_.service());
  EXPECT_EQ(m_.ipc.y_bits, 0);
  m_.cpu.cycles = rung + 6000;
  ASSERT_TRUE(m_.service());
  EXPECT_EQ(m_.ipc.y_bits, kIpcBit2);
  m_.cpu.cycles = rung + 7199;
  ASSERT_TRUE(m_.service());
  EXPECT_FALSE(wii_ipc_ppc_interrupt(&m_.ipc));
  m_.cpu.cycles = rung + 7200;
  ASSERT_TRUE(m_.service());
  EXPECT_TRUE(wii_ipc_ppc_interrupt(&m_.ipc));
  wii_ipc_write(&m_.ipc, kIpcPpcInterruptFlags, kIpcPpcInterrupt, m_.cpu.cycles);
  const Reply written = m_.await(kRecord, 1);
  EXPECT_EQ(written.result, 300);
  EXPECT_EQ(written.replied, rung + 12000);

  m_.record(kRecord, 5, static_cast<u32>(file), {0, 0});
  EXPECT_EQ(m_.call(), 0);
  m_.record(kRecord, 3, static_cast<u32>(file), {kScratch + 0x2000, 300});
  EXPECT_EQ(m_.call(), 300);
  EXPECT_EQ(m_.get(kScratch + 0x2000, 300), data);
  EXPECT_EQ(profile_.builder.read("/shared2/save.bin"), data);
  // A read of nothing from a null buffer is passed on.
  m_.record(kRecord, 3, static_cast<u32>(file), {0, 0});
  EXPECT_EQ(m_.call(), 0);
  // A buffer outside guest memory is an invalid file-system argument.
  m_.record(kRecord, 3, static_cast<u32>(file), {0x0C000000, 16});
  EXPECT_EQ(m_.call(), -101);
  EXPECT_EQ(m_.close(static_cast<u32>(file)), 0);
  EXPECT_EQ(m_.close(static_cast<u32>(file)), -4);
}

TEST_F(Router, DescriptorsOpenByPathAndRunOut) {
  mount();
  EXPECT_EQ(m_.open("/dev/es", 4), -4);
  // Any mode reaches the wireless device, which refuses this one (or has no host address to offer).
  const s32 wireless = m_.open("/dev/net/wd/command", 5);
  EXPECT_TRUE(wireless == static_cast<s32>(0x80008002u) || wireless == -6) << wireless;
  for (int i = static_cast<int>(
           std::count_if(m_.ios.device_kinds.begin(), m_.ios.device_kinds.end(), [](u8 k) { return k != 0; }));
       i < 24; ++i) {
    ASSERT_EQ(m_.open("/dev/stm/immediate"), i);
  }
  EXPECT_EQ(m_.open("/dev/stm/immediate"), -5);
  EXPECT_EQ(m_.close(30), -4);
  EXPECT_EQ(m_.close(3), 0);
  EXPECT_EQ(m_.close(3), -4);
  EXPECT_EQ(m_.open("/dev/usb/oh0/1209/5741"), -6);  // port 2 holds nothing
  EXPECT_EQ(m_.open("/dev/usb/oh0"), 3);
}

TEST_F(Router, UnknownPathsAndUnservedRequestsEndTheRun) {
  {
    GuestMachine m;  // no profile: /dev/fs is an unknown path
    m.put_text(kScratch, "/dev/fs");
    m.record(kRecord, 1, 0, {kScratch, 0});
    EXPECT_TRUE(m.step_fails());
  }
  // A NAND path of 64 characters has no NUL within the 64 bytes the router reads, though one follows.
  const std::string long_nand_path = "/shared2/" + std::string(55, 'a');
  for (const std::string& path : {std::string("/dev/unknown"), long_nand_path}) {
    GuestMachine m;
    m.ios.file_system = profile_.fs;
    std::memset(m.host(kScratch), 'a', 80);
    m.put(kScratch, {reinterpret_cast<const u8*>(path.data()), path.size()});
    m.host(kScratch + path.size())[0] = path.size() < 64 ? 0 : 'a';  // the 64-char path: NUL only after 80
    m.host(kScratch + 80)[0] = 0;
    m.record(kRecord, 1, 0, {kScratch, 0});
    EXPECT_TRUE(m.step_fails()) << path;
  }
  {
    // One character shorter, the NUL falls inside: a NAND file that does not exist, answered, not fatal.
    GuestMachine m;
    m.ios.file_system = profile_.fs;
    EXPECT_LT(m.open(long_nand_path.substr(0, 63)), 0);
  }
  mount();
  const s32 es = m_.open("/dev/es");
  m_.record(kRecord, 6, static_cast<u32>(es), {1, 0, 0, 0, 0});
  EXPECT_TRUE(m_.step_fails());  // no ioctl on ES
  GuestMachine other;
  other.ios.file_system = profile_.fs;
  const s32 fs = other.open("/dev/fs");
  other.record(kRecord, 3, static_cast<u32>(fs), {kScratch, 4});
  EXPECT_TRUE(other.step_fails());  // no read on /dev/fs
}

TEST_F(Router, EsAnswersTitleQueriesAndHandsOffALaunch) {
  mount();
  const u32 es = static_cast<u32>(m_.open("/dev/es"));
  // Ticket view count of the channel.
  store_be64(m_.host(kScratch), kChannel);
  m_.vectors(kScratch + 0x100, {{kScratch, 8}, {kScratch + 0x10, 4}});
  EXPECT_EQ(m_.ioctlv(es, 18, 1, 1, kScratch + 0x100), 0);
  EXPECT_EQ(m_.get32(kScratch + 0x10), 1u);
  // The title's data folder, terminated, into a larger buffer; a 29-byte buffer gets the whole path
  // without its terminator rather than a shortened path.
  std::memset(m_.host(kScratch + 0x20), 0xEE, 40);
  m_.vectors(kScratch + 0x100, {{kScratch, 8}, {kScratch + 0x20, 40}});
  EXPECT_EQ(m_.ioctlv(es, 29, 1, 1, kScratch + 0x100), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_.host(kScratch + 0x20))), "/title/00010001/534e4c45/data");
  EXPECT_EQ(m_.host(kScratch + 0x20 + 30)[0], 0xEE);
  std::memset(m_.host(kScratch + 0x20), 0xEE, 40);
  m_.vectors(kScratch + 0x100, {{kScratch, 8}, {kScratch + 0x20, 29}});
  EXPECT_EQ(m_.ioctlv(es, 29, 1, 1, kScratch + 0x100), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_.host(kScratch + 0x20)), 30),
            std::string("/title/00010001/534e4c45/data\xEE", 30));
  EXPECT_EQ(m_.ioctlv(es, 69, 0, 0, kScratch + 0x100), -1017);
  // A count beyond what 32 bits can size is refused.
  m_.put32(kScratch + 0x10, 0x20000000);
  m_.vectors(kScratch + 0x100, {{kScratch + 0x10, 4}, {kScratch + 0x40, 0}});
  EXPECT_EQ(m_.ioctlv(es, 15, 1, 1, kScratch + 0x100), -1017);

  // Launch: acknowledged, never replied; the processor stops at once and the step does nothing more.
  static bool validated = false;
  m_.ios.launch_validator = [](void*, const WiiEsLaunchState* launch) {
    validated = launch->title_id == kChannel && launch->boot_content != nullptr;
    return true;
  };
  m_.put(kScratch + 0x200, profile_.view);
  m_.vectors(kScratch + 0x100, {{kScratch, 8}, {kScratch + 0x200, 216}});
  m_.record(kRecord, 7, es, {8, 2, 0, kScratch + 0x100});
  ASSERT_TRUE(m_.ring(kRecord));
  m_.cpu.deadline = ~u64{0};
  m_.run_steps(200, 100);
  EXPECT_TRUE(validated);
  EXPECT_TRUE(m_.ios.launch_pending);
  EXPECT_EQ(m_.ios.launch.title_id, kChannel);
  EXPECT_LT(m_.cpu.deadline, m_.cpu.cycles);
  EXPECT_EQ(m_.get32(kRecord), 7u);  // no reply
  // ES ioctlv 24 is not offered: the run ends.
  GuestMachine other;
  other.ios.file_system = profile_.fs;
  const u32 other_es = static_cast<u32>(other.open("/dev/es"));
  other.record(kRecord, 7, other_es, {24, 0, 0, kScratch});
  EXPECT_TRUE(other.step_fails());
}

TEST_F(Router, TheSystemMenuWithoutViewsOnTheBoundSessionAsksToReturn) {
  TemporaryFolder empty{"router-empty"};
  ProfileBuilder builder{empty.path()};
  WiiFs* fs = wii_fs_mount(sablon::platform::path_to_utf8(empty.path()).c_str(), 0, 0);
  ASSERT_NE(fs, nullptr);
  m_.ios.file_system = fs;
  wii_host_session_bind(&m_.ios);
  const u32 es = static_cast<u32>(m_.open("/dev/es"));
  store_be64(m_.host(kScratch), kMenu);
  m_.vectors(kScratch + 0x100, {{kScratch, 8}, {kScratch + 0x10, 4}});
  const s32 result = m_.ioctlv(es, 18, 1, 1, kScratch + 0x100);
  EXPECT_TRUE(wii_host_session_menu_requested(&m_.ios)) << result;
  wii_host_session_bind(nullptr);
  m_.ios.file_system = nullptr;
  wii_fs_unmount(fs);
}

// The machine's drive as the executor sees it: registers, a busy flag, a disc.
class Drive : public WiiDrive, public WiiDisc {
 public:
  bool busy() const override { return busy_; }
  bool disc_inserted() const override { return true; }
  u32 read_register(CPUState*, u32 address) override { return registers[address]; }
  void write_register(CPUState*, u32 address, u32 value) override {
    // The status register's interrupt bits are cleared by writing ones.
    registers[address] = address == kDiStatus ? registers[address] & ~value : value;
    if (address == kDiControl && (value & 1)) busy_ = true;  // the command runs until the test ends it
    writes.push_back({address, value});
  }
  void reset_drive(bool) override {}
  bool read(u64 offset, std::span<u8> out) override {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<u8>(offset + i);
    return true;
  }
  bool busy_ = false;
  std::map<u32, u32> registers;
  std::vector<std::pair<u32, u32>> writes;
};

TEST_F(Router, ABusyDriveHoldsTheQueueUntilItIsFree) {
  Drive drive;
  m_.ios.di = &drive;
  m_.ios.disc = &drive;
  const u32 di = static_cast<u32>(m_.open("/dev/di"));
  EXPECT_EQ(drive.writes.front(), (std::pair<u32, u32>{kDiStatus, 0x1E}));
  // Disc read of 64 bytes at word offset 0x10.
  const u32 in = kScratch;
  m_.put32(in, 0x71000000);
  m_.put32(in + 4, 64);
  m_.put32(in + 8, 0x10);
  drive.busy_ = true;
  m_.record(kRecord, 6, di, {0x71, in, 32, kScratch + 0x100, 64});
  ASSERT_TRUE(m_.ring(kRecord));
  // A request rung behind it waits too.
  m_.put_text(kScratch + 0x800, "/dev/stm/immediate");
  m_.record(kRecord + 0x40, 1, 0, {kScratch + 0x800, 0});
  ASSERT_TRUE(m_.ring(kRecord + 0x40));
  m_.run_steps(300, 100);
  EXPECT_EQ(m_.ipc.y_bits, 0);  // never acknowledged
  EXPECT_EQ(m_.ios.request_state, IosRequestState::Taken);
  EXPECT_EQ(m_.get32(kRecord + 0x40), 1u);
  drive.busy_ = false;
  EXPECT_EQ(m_.await(kRecord).result, 1);
  EXPECT_GE(m_.await(kRecord + 0x40).result, 0);
  EXPECT_EQ(m_.host(kScratch + 0x100)[0], 0x40);
  EXPECT_EQ(m_.host(kScratch + 0x100)[63], 0x7F);
  // An input of 31 bytes is invalid whatever the number; a misaligned output too.
  m_.record(kRecord, 6, di, {0x71, in, 31, kScratch + 0x100, 64});
  EXPECT_EQ(m_.call(), 32);
  m_.record(kRecord, 6, di, {0x71, in, 32, kScratch + 0x104, 64});
  EXPECT_EQ(m_.call(), 32);
  // An unencrypted read past the readable window is refused.
  m_.put32(in, 0x8D000000);
  m_.put32(in + 4, 32);
  m_.put32(in + 8, 0x4FFF0 / 4);
  m_.record(kRecord, 6, di, {0x8D, in, 32, kScratch + 0x100, 32});
  EXPECT_EQ(m_.call(), 32);
  m_.put32(in + 8, 0x4FFE0 / 4);
  m_.record(kRecord, 6, di, {0x8D, in, 32, kScratch + 0x100, 32});
  ASSERT_TRUE(m_.ring(kRecord));
  m_.run_steps(200, 100);
  EXPECT_EQ(m_.ios.di_in_flight, DiInFlight::Command);  // the drive runs the command
  drive.registers[kDiStatus] = kDiStatusTransferComplete;
  drive.busy_ = false;
  EXPECT_EQ(m_.await(kRecord).result, 1);
  EXPECT_EQ(drive.registers[kDiCommand0], 0xA8000000u);
  EXPECT_EQ(drive.registers[kDiCommand2], 32u);
  EXPECT_EQ(drive.registers[kDiControl], 3u);
}

TEST_F(Router, StmAndNetworkTimeRequestsFollowTheirArgumentRules) {
  mount();
  u32 gpio = 0xFFFFFFFF;
  m_.ios.gpio_output = &gpio;
  const u32 stm = static_cast<u32>(m_.open("/dev/stm/immediate"));
  m_.put32(kScratch, 3);
  EXPECT_EQ(m_.ioctl(stm, 0x6002, kScratch, 32, kScratch + 0x40, 32), -4);
  m_.put32(kScratch, 1);
  EXPECT_EQ(m_.ioctl(stm, 0x6002, kScratch, 32, kScratch + 0x40, 32), 0);
  EXPECT_EQ(gpio, 0xFFFFFFFFu);
  m_.put32(kScratch, 0);
  EXPECT_EQ(m_.ioctl(stm, 0x6002, kScratch, 32, kScratch + 0x40, 32), 0);
  EXPECT_EQ(gpio, 0xFFFFFFDFu);
  EXPECT_EQ(m_.ioctl(stm, 0x3002, 0, 0, 0, 0), -6);  // no hook to release

  const u32 time = static_cast<u32>(m_.open("/dev/net/kd/time"));
  EXPECT_EQ(m_.ioctl(time, 0x18, 0, 0, kScratch + 0x40, 12), -4);  // the RTC was never set
  m_.put32(kScratch, 0);
  m_.put32(kScratch + 4, 1000);
  m_.put32(kScratch + 8, 0);
  EXPECT_EQ(m_.ioctl(time, 0x15, kScratch, 12, kScratch + 0x40, 4), 0);
  m_.cpu.cycles += 729'000'000ull * 5;
  EXPECT_EQ(m_.ioctl(time, 0x14, 0, 0, kScratch + 0x40, 12), 0);
  EXPECT_EQ(m_.get32(kScratch + 0x48), 1005u);
  m_.put32(kScratch, 400);
  m_.put32(kScratch + 4, 0);
  EXPECT_EQ(m_.ioctl(time, 0x17, kScratch, 8, kScratch + 0x40, 4), 0);
  EXPECT_EQ(m_.ioctl(time, 0x18, 0, 0, kScratch + 0x40, 12), 0);
  EXPECT_EQ(m_.get32(kScratch + 0x48), 605u);

  const u32 request = static_cast<u32>(m_.open("/dev/net/kd/request"));
  m_.ios.scheduler_counter = 0x7FFFFFFF;
  EXPECT_EQ(m_.ioctl(request, 1, 0, 0, kScratch + 0x40, 32), 0);
  EXPECT_EQ(static_cast<s32>(m_.get32(kScratch + 0x40)), -3);
  m_.ios.scheduler_counter = 0;
  EXPECT_EQ(m_.ioctl(request, 3, 0, 0, kScratch + 0x40, 32), 0);
  EXPECT_EQ(m_.get32(kScratch + 0x40), 0u);

  const u32 ncd = static_cast<u32>(m_.open("/dev/net/ncd/manage"));
  m_.vectors(kScratch + 0x100, {{kScratch + 0x40, 8}});
  EXPECT_EQ(m_.ioctlv(ncd, 1, 0, 1, kScratch + 0x100), 0);
  const u32 id = m_.get32(kScratch + 0x44);
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(m_.ioctlv(ncd, 1, 0, 1, kScratch + 0x100), 0);
  EXPECT_EQ(static_cast<s32>(m_.get32(kScratch + 0x40)), -4);  // already locked
  m_.put32(kScratch + 0x60, id + 1);
  m_.vectors(kScratch + 0x100, {{kScratch + 0x60, 4}, {kScratch + 0x70, 4}});
  EXPECT_EQ(m_.ioctlv(ncd, 2, 1, 1, kScratch + 0x100), 0);
  EXPECT_EQ(static_cast<s32>(m_.get32(kScratch + 0x70)), -3);
}

}  // namespace
}  // namespace sablon::ios::testing

namespace sablon::ios::testing {
namespace {

TEST_F(Router, LinkStatusFollowsTheSelectedConnectionAndTheHostsLink) {
  mount();
  const u32 ncd = static_cast<u32>(m_.open("/dev/net/ncd/manage"));
  const bool online = platform::host_interface().address != 0;
  const u32 config = 0x90000000;
  auto link_status = [&](u8 selector, u8 flags, std::string_view ssid, u8 encryption) {
    std::vector<u8> bytes(7004, 0);
    bytes[4] = selector;
    bytes[8] = flags;
    std::copy(ssid.begin(), ssid.end(), bytes.begin() + 8 + 1988);
    bytes[8 + 2021] = encryption;
    m_.put(config, bytes);
    m_.vectors(kScratch + 0x100, {{config, 7004}, {kScratch + 0x40, 4}});
    EXPECT_EQ(m_.ioctlv(ncd, 6, 1, 1, kScratch + 0x100), 0);  // stored in the profile and cached
    m_.vectors(kScratch + 0x100, {{kScratch + 0x50, 8}});
    EXPECT_EQ(m_.ioctlv(ncd, 7, 0, 1, kScratch + 0x100), 0);
    return m_.get32(kScratch + 0x54);
  };
  EXPECT_EQ(link_status(1, 0x80, "sablon", 6), online ? 5u : 4u);
  EXPECT_EQ(link_status(1, 0x80, "sablon", 4), 4u);  // not our network's encryption
  EXPECT_EQ(link_status(1, 0x80, "other!", 6), 4u);
  EXPECT_EQ(link_status(1, 0x00, "sablon", 6), 4u);  // not in use
  EXPECT_EQ(link_status(2, 0x81, "", 0), online ? 3u : 2u);
  EXPECT_EQ(link_status(3, 0x81, "", 0), 2u);
  // What was written reads back, from the profile's file through a fresh read.
  m_.vectors(kScratch + 0x100, {{config + 0x2000, 7004}, {kScratch + 0x60, 32}});
  EXPECT_EQ(m_.ioctlv(ncd, 5, 0, 2, kScratch + 0x100), 0);
  EXPECT_EQ(m_.host(config + 0x2000)[4], 3);
}

}  // namespace
}  // namespace sablon::ios::testing

namespace sablon::ios::testing {
namespace {

TEST_F(Router, EsAndFileSystemRequestsCheckTheirShapes) {
  mount();
  const u32 es = static_cast<u32>(m_.open("/dev/es"));
  const u32 fs = static_cast<u32>(m_.open("/dev/fs"));
  const u32 table = kScratch + 0x100;
  const u32 title = kScratch;
  const u32 word = kScratch + 0x10;
  const u32 big = 0x90000000;
  store_be64(m_.host(title), kChannel);
  struct Case {
    const char* what;
    u32 descriptor;
    u32 number;
    u32 word_value;
    std::vector<std::pair<u32, u32>> in;
    std::vector<std::pair<u32, u32>> io;
    s32 expected;
  };
  const std::vector<Case> cases = {
      {"views count above the 32-bit limit", es, 19, 19884108, {{title, 8}, {word, 4}}, {{big, 0}}, -1017},
      {"TMD size word differs from the buffer", es, 21, 100, {{title, 8}, {word, 4}}, {{big, 99}}, -1017},
      {"a 675-byte ticket", es, 27, 0, {{big, 675}}, {{big + 0x1000, 216}}, -1017},
      {"an empty ticket builds the view of the installed one", es, 27, 0, {{big, 0}}, {{big + 0x1000, 216}}, 0},
      {"titles with a zero count and no buffer", es, 15, 0, {{word, 4}}, {{big, 0}}, 0},
      {"directory listing with one input and two outputs", fs, 4, 0, {{big, 64}}, {{word, 4}, {word, 4}}, -101},
  };
  for (const Case& c : cases) {
    m_.put32(word, c.word_value);
    std::vector<std::pair<u32, u32>> all = c.in;
    all.insert(all.end(), c.io.begin(), c.io.end());
    u32 offset = 0;
    for (auto [address, size] : all) {
      m_.put32(table + offset, address);
      m_.put32(table + offset + 4, size);
      offset += 8;
    }
    EXPECT_EQ(m_.ioctlv(c.descriptor, c.number, static_cast<u32>(c.in.size()), static_cast<u32>(c.io.size()), table),
              c.expected)
        << c.what;
  }
  // An ioctl with a 100-byte output gets back only the 74 bytes the file system may write.
  std::memset(m_.host(big), 0, 200);
  std::memcpy(m_.host(big), "/shared2", 8);
  std::memset(m_.host(big + 0x100), 0xEE, 100);
  EXPECT_EQ(m_.ioctl(fs, 6, big, 64, big + 0x100, 100), 0);  // attributes of /shared2
  EXPECT_EQ(m_.host(big + 0x100 + 74)[0], 0xEE);
  EXPECT_NE(m_.get(big + 0x100 + 6, 8), std::vector<u8>(8, 0xEE));
}

}  // namespace
}  // namespace sablon::ios::testing

namespace sablon::ios::testing {
namespace {

TEST_F(Router, TheEventHookIsRepliedWhenReleasedAndVideoDimmingAsksTheMachine) {
  const u32 hook = static_cast<u32>(m_.open("/dev/stm/eventhook"));
  const u32 stm = static_cast<u32>(m_.open("/dev/stm/immediate"));
  m_.put32(kScratch + 0x40, 0xAAAAAAAA);
  m_.record(kRecord + 0x40, 6, hook, {0x1000, 0, 0, kScratch + 0x40, 4});
  ASSERT_TRUE(m_.ring(kRecord + 0x40));
  m_.run_steps(200, 100);
  EXPECT_EQ(m_.ioctl(hook, 0x1000, 0, 0, kScratch + 0x40, 4), -2);
  EXPECT_EQ(m_.get32(kRecord + 0x40), 6u);
  EXPECT_EQ(m_.ioctl(stm, 0x3002, 0, 0, 0, 0), 0);
  EXPECT_EQ(m_.get32(kRecord + 0x40), 8u);  // replied before the release itself
  EXPECT_EQ(m_.get32(kScratch + 0x40), 0u);
  EXPECT_EQ(m_.ioctl(stm, 0x3002, 0, 0, 0, 0), -6);
  // An event from the machine fires a registered hook with its code; codes outside 0x20800 do not.
  m_.record(kRecord + 0x40, 6, hook, {0x1000, 0, 0, kScratch + 0x40, 4});
  ASSERT_TRUE(m_.ring(kRecord + 0x40));
  m_.run_steps(200, 100);
  EXPECT_FALSE(wii_ios_native_stm_event(&m_.ios, &m_.cpu, 0x1));
  EXPECT_TRUE(wii_ios_native_stm_event(&m_.ios, &m_.cpu, 0x800));
  EXPECT_FALSE(wii_ios_native_stm_event(&m_.ios, &m_.cpu, 0x800));  // already fired
  EXPECT_EQ(m_.await(kRecord + 0x40).result, 0);
  EXPECT_EQ(m_.get32(kScratch + 0x40), 0x800u);

  struct Consent {
    int calls = 0;
    bool last = false;
  } consent;
  WiiVideoDimming block{{0x12, 7, 9},
                        [](void* context, bool dimmed) {
                          auto* c = static_cast<Consent*>(context);
                          ++c->calls;
                          c->last = dimmed;
                          return true;
                        },
                        &consent};
  m_.ios.video_dimming = &block;
  const u32 in = kScratch + 0x100;
  const u32 out = kScratch + 0x200;
  const std::array<u32, 8> dim{0x92, 0, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0};
  for (u32 i = 0; i < 8; ++i) m_.put32(in + 4 * i, dim[i]);
  EXPECT_EQ(m_.ioctl(stm, 0x5001, in, 32, out, 32), 0);
  EXPECT_EQ(block.words[0], 0x92u);
  EXPECT_EQ(consent.calls, 1);
  EXPECT_TRUE(consent.last);
  EXPECT_EQ(m_.get(out, 16), (std::vector<u8>{0, 0, 0, 0x12, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0, 1}));
  // A change that touches the other words is not one this machine offers: the run ends.
  m_.put32(in + 4, 8);  // word 1 would become 15
  m_.record(kRecord, 6, stm, {0x5001, in, 32, out, 32});
  EXPECT_TRUE(m_.step_fails());
}

}  // namespace
}  // namespace sablon::ios::testing
