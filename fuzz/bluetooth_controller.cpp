// Feeds the Bluetooth controller a stream of guest operations taken from the input: HCI commands, ACL
// writes, reads of both endpoints, host input and the passing of guest time. A refusal stops the
// controller, as it would end the run; the controller is then made afresh. Nothing may read or write
// outside the buffers it was given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ios/bluetooth/bluetooth.hpp"
#include "runtime/cpu_state.hpp"
#include "runtime/memory.hpp"

namespace {

constexpr u32 kRecord = 0x80010000;
constexpr u32 kTable = 0x80010100;
constexpr u32 kVectors = 0x80010200;
constexpr u32 kData = 0x80020000;

struct Fuzzer {
  Fuzzer() { cpu_init(&cpu, 24u << 20, 0); }
  CPUState cpu{};
  u32 gpio = 0x100;
};

void poke(CPUState* cpu, u32 address, const u8* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) mem_write8_legacy(cpu, address + static_cast<u32>(i), bytes[i]);
}

// Lays out an ioctlv with the given inputs and one input-output vector.
u32 request(CPUState* cpu, u32 usb_request, const std::vector<std::vector<u8>>& inputs, const u8* io, u32 io_size) {
  mem_write32_legacy(cpu, kRecord, 7);
  mem_write32_legacy(cpu, kRecord + 0x0C, usb_request);
  mem_write32_legacy(cpu, kRecord + 0x10, static_cast<u32>(inputs.size()));
  mem_write32_legacy(cpu, kRecord + 0x14, 1);
  mem_write32_legacy(cpu, kRecord + 0x18, kTable);
  u32 at = kVectors;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    poke(cpu, at, inputs[i].data(), inputs[i].size());
    mem_write32_legacy(cpu, kTable + static_cast<u32>(i) * 8, at);
    mem_write32_legacy(cpu, kTable + static_cast<u32>(i) * 8 + 4, static_cast<u32>(inputs[i].size()));
    at += 0x10;
  }
  if (io) poke(cpu, kData, io, io_size);
  mem_write32_legacy(cpu, kTable + static_cast<u32>(inputs.size()) * 8, kData);
  mem_write32_legacy(cpu, kTable + static_cast<u32>(inputs.size()) * 8 + 4, io_size);
  return kRecord;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fuzzer fuzzer;
  CPUState* cpu = &fuzzer.cpu;
  cpu->cycles = 0;
  WiiBluetooth* controller = wii_bluetooth_create(cpu, &fuzzer.gpio, nullptr);
  std::size_t at = 0;
  const auto take = [&](std::size_t n) {
    const u8* p = data + at;
    at += n;
    return p;
  };
  while (controller && at + 2 <= size) {
    const u8 op = *take(1);
    const u8 length = *take(1);
    if (at + length > size) break;
    const u8* bytes = take(length);
    bool ok = true;
    switch (op % 6) {
      case 0: {  // an HCI command
        const u8 wlength[2] = {length, 0};
        ok = wii_bluetooth_submit(
            controller, request(cpu, 0, {{0x20}, {0x00}, {0, 0}, {0, 0}, {wlength[0], wlength[1]}}, bytes, length));
        break;
      }
      case 1:  // an ACL write
        ok = wii_bluetooth_submit(controller, request(cpu, 1, {{0x02}, {0x00, length}}, bytes, length));
        break;
      case 2: ok = wii_bluetooth_submit(controller, request(cpu, 2, {{0x81}, {0x01, 0x00}}, nullptr, 256)); break;
      case 3: ok = wii_bluetooth_submit(controller, request(cpu, 1, {{0x82}, {0x01, 0x00}}, nullptr, 256)); break;
      case 4: {  // host input for a remote
        WiiBluetoothInput input;
        const u8 b0 = length > 0 ? bytes[0] : 0;
        input.present = b0 & 1;
        input.pairing_request = (b0 >> 1) & 1;
        input.extension = (b0 >> 2) & 1;
        input.buttons = static_cast<u16>(length > 1 ? bytes[1] & 0x1F : 0);
        input.pointer_visible = 1;
        if (length > 2) wii_bluetooth_pair_remote(controller, bytes[2] & 3);
        ok = wii_bluetooth_set_input_indexed(controller, (b0 >> 3) & 3, &input);
        break;
      }
      case 5: {  // guest time passes
        cpu->cycles += u64{length} * 100000;
        u32 record = 0;
        s32 result = 0;
        bool ready = false;
        for (int i = 0; i < 4 && ok; ++i) ok = wii_bluetooth_poll(controller, &record, &result, &ready);
        break;
      }
    }
    if (!ok) {
      wii_bluetooth_destroy(controller);
      controller = wii_bluetooth_create(cpu, &fuzzer.gpio, nullptr);
    }
  }
  wii_bluetooth_destroy(controller);
  return 0;
}
