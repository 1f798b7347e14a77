// Guest requests of any shape through the whole IOS road: doorbell, queue, router and every device behind
// it (a mounted profile, a drive and disc, an SD card, USB mass storage and keyboard, the keyboard device,
// network sockets, the wireless device and the Bluetooth controller). The input is a series of requests:
// each a 32-byte record followed by up to 1 KiB of bytes laid out after it in guest memory, which its
// pointers may name. A request the system deliberately stops on re-creates the instance; the host must
// never crash, hang or reach outside the guest's memory.
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/big_endian.hpp"
#include "ios/bluetooth/bluetooth_controller.hpp"
#include "ios/fs/wii_fs.hpp"
#include "ios/ios_native.hpp"
#include "ios/ipc.hpp"
#include "ios/router.hpp"
#include "runtime/cpu_state.hpp"
#include "runtime/memory.hpp"
#include "support/nand_profile.hpp"

namespace {

using namespace sablon;

constexpr u32 kRecord = 0x80100000;
constexpr u32 kPayloadLimit = 1024;

class Drive : public WiiDrive, public WiiDisc {
 public:
  bool busy() const override { return false; }
  bool disc_inserted() const override { return true; }
  u32 read_register(CPUState*, u32 address) override {
    // A command always ends with its transfer complete.
    return address == kDiStatus ? kDiStatusTransferComplete : registers_[address];
  }
  void write_register(CPUState*, u32 address, u32 value) override {
    if (registers_.size() < 64) registers_[address] = value;
  }
  void reset_drive(bool) override {}
  bool read(u64 offset, std::span<u8> out) override {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<u8>(offset + i);
    return offset < (u64{1} << 32);
  }

 private:
  std::map<u32, u32> registers_;
};

struct World {
  World() {
    if (!cpu_init(&cpu, 24u << 20, 16u << 20)) std::abort();
    testing::TitleSpec title;
    title.title_id = 0x00010001534E4C45;
    title.contents = {{.content_id = 0, .index = 0, .data = testing::pattern(600, 1)}};
    profile.title(title).uid(title.title_id, 0x1001).folder("/shared2");
    fs = wii_fs_mount(folder.path().c_str(), 0x1001, 0);
    for (const char* name : {"sd.img", "usb.img"}) {
      const auto path = folder.path() / name;
      {
        std::ofstream(path, std::ios::binary);
      }
      std::filesystem::resize_file(path, 1 << 20);
    }
    sd_path = (folder.path() / "sd.img").string();
    usb_path = (folder.path() / "usb.img").string();
    reset();
  }

  void reset() {
    wii_ios_native_destroy(&ios);
    wii_ios_native_init(&ios);
    wii_ipc_init(&ipc);
    ios.file_system = fs;
    ios.di = &drive;
    ios.disc = &drive;
    ios.gpio_output = &gpio;
    ios.bluetooth_factory = kWiiBluetoothFactory;
    ios::WiiPeripheralsConfig config{1, nullptr, 0, 2, usb_path.c_str(), 0, sd_path.c_str(), 0};
    char message[256];
    wii_ios_native_configure_peripherals(&ios, &config, message, sizeof message);
  }

  // Requests that would reach other hosts: outgoing connections, datagrams and name lookups.
  bool reaches_out(u32 command, u32 descriptor, u32 number) const {
    constexpr u32 kConnect = 4;
    constexpr u32 kHostByName = 17;
    constexpr u32 kAddressFromText = 21;
    constexpr u32 kSend = 13;
    if (descriptor >= kIosDescriptors || ios.device_kinds[descriptor] != ios::kKindSocket) return false;
    return (command == ios::kIosIoctl && (number == kConnect || number == kHostByName || number == kAddressFromText)) ||
           (command == ios::kIosIoctlv && number == kSend);
  }

  void run(std::span<const u8> record, std::span<const u8> payload) {
    u32 available = 0;
    u8* guest = gcn_mem_resolve(&cpu, kRecord, &available);
    std::memcpy(guest, record.data(), 32);
    std::memcpy(guest + 32, payload.data(), payload.size());
    if (reaches_out(load_be32(guest), load_be32(guest + 8), load_be32(guest + 12))) return;
    wii_ipc_write(&ipc, kIpcPpcMessage, kRecord, cpu.cycles);
    wii_ipc_write(&ipc, kIpcPpcControl, 1, cpu.cycles);
    if (!wii_ios_native_request(&ios, kRecord, cpu.cycles)) return reset();
    for (int step = 0; step < 8; ++step) {
      cpu.cycles += 6000;
      if (!wii_ios_native_tick(&ios, &ipc, &cpu) || ios.launch_pending) return reset();
      wii_ipc_tick(&ipc, cpu.cycles);
      if (ipc.y_bits) wii_ipc_write(&ipc, kIpcPpcControl, 0x06, cpu.cycles);
      if (ipc.ppc_interrupt_flags) wii_ipc_write(&ipc, kIpcPpcInterruptFlags, ~0u, cpu.cycles);
    }
  }

  CPUState cpu{};
  WiiIpcState ipc{};
  WiiIosNativeState ios;
  testing::TemporaryFolder folder{"ios-fuzz"};
  testing::ProfileBuilder profile{folder.path()};
  WiiFs* fs = nullptr;
  Drive drive;
  u32 gpio = 0;
  std::string sd_path;
  std::string usb_path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  world.reset();
  BigEndianReader in{{data, size}};
  while (in.remaining() >= 34) {
    const auto record = in.bytes(32);
    const u16 length = std::min<u16>(in.u16(), kPayloadLimit);
    const auto payload = in.bytes(std::min<std::size_t>(length, in.remaining()));
    world.run(record, payload);
  }
  return 0;
}
