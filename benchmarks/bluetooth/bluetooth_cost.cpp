// What the Bluetooth controller costs the emulation thread: four connected remotes reporting in mode
// 0x37 (buttons, accelerometer, IR and Nunchuk) every 5 ms, host input changing every frame, the
// guest's reads re-armed as they complete; and what recording one changed input sample costs.
#include <fmt/format.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics/input_recorder.hpp"
#include "ios/bluetooth/bluetooth.hpp"
#include "runtime/cpu_state.hpp"
#include "runtime/memory.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<u8>;

// Each address is the base of one request block, which submit() lays out. The bases are 0x100
// apart, so the header, table and inputs of one block must stay within that distance.
constexpr u32 kEventRecord = 0x80010000, kAclRecord = 0x80010100, kCommandRecord = 0x80010200;
constexpr u64 kCyclesPerSecond = 729'000'000;
// 729,000,000 / 60 = 12,150,000 cycles between two changes of host input.
constexpr u64 kCyclesPerFrame = kCyclesPerSecond / 60;

class Guest {
 public:
  Guest() {
    cpu_init(&cpu, 24u << 20, 0);
    // The controller is handed pointers to cpu and gpio, so the CPU state is set up first, and a
    // Guest has to stay where it was built. main() checks for a null controller.
    controller = wii_bluetooth_create(&cpu, &gpio, nullptr);
  }
  ~Guest() {
    // Reverse order of construction: the controller was created on this CPU state, so it goes
    // before the state is freed.
    wii_bluetooth_destroy(controller);
    cpu_free(&cpu);
  }

  void poke(u32 address, const Bytes& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) mem_write8_legacy(&cpu, address + static_cast<u32>(i), bytes[i]);
  }
  bool submit(u32 record, u32 request, const std::vector<Bytes>& inputs, const Bytes& io, u32 io_size) {
    // The table holds an address and a size, 8 bytes, for each input, then one more pair for the
    // data buffer. With the six inputs of hci() it ends at 0x40 + 7 * 8 = 0x78, below the inputs
    // at 0x80; those take 0x10 bytes each and end at 0xE0. An input longer than 16 bytes would run
    // into the next one.
    const u32 table = record + 0x40, data = record + 0x1000;
    mem_write32_legacy(&cpu, record, 7);
    mem_write32_legacy(&cpu, record + 0x0C, request);
    mem_write32_legacy(&cpu, record + 0x10, static_cast<u32>(inputs.size()));
    mem_write32_legacy(&cpu, record + 0x14, 1);
    mem_write32_legacy(&cpu, record + 0x18, table);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const u32 at = record + 0x80 + static_cast<u32>(i) * 0x10;
      poke(at, inputs[i]);
      mem_write32_legacy(&cpu, table + static_cast<u32>(i) * 8, at);
      mem_write32_legacy(&cpu, table + static_cast<u32>(i) * 8 + 4, static_cast<u32>(inputs[i].size()));
    }
    poke(data, io);
    mem_write32_legacy(&cpu, table + static_cast<u32>(inputs.size()) * 8, data);
    mem_write32_legacy(&cpu, table + static_cast<u32>(inputs.size()) * 8 + 4, io_size);
    return wii_bluetooth_submit(controller, record);
  }
  bool hci(const Bytes& packet) {
    // The length travels as one byte with a zero high byte, so a packet must be shorter than 256
    // bytes.
    const u8 n = static_cast<u8>(packet.size());
    return submit(kCommandRecord, 0, {{0x20}, {0x00}, {0, 0}, {0, 0}, {n, 0}, {0x00}}, packet, n);
  }
  bool acl(u16 handle, u16 channel, const Bytes& payload) {
    // The L2CAP length counts the payload alone, while the ACL length also counts the 4 bytes of
    // L2CAP header. An 8-byte payload gives 8 and 12, in a packet of 16 bytes. Only the low byte
    // of each length is written, which limits the payload to 251 bytes.
    const u16 l2 = static_cast<u16>(payload.size() + 4);
    Bytes packet = {static_cast<u8>(handle),
                    static_cast<u8>((handle >> 8) | 0x20),
                    static_cast<u8>(l2),
                    0,
                    static_cast<u8>(payload.size()),
                    0,
                    static_cast<u8>(channel),
                    static_cast<u8>(channel >> 8)};
    packet.insert(packet.end(), payload.begin(), payload.end());
    // The length input is big-endian here, unlike the little-endian one in hci(). The offset of
    // 0x2000 keeps this block apart from the HCI command block.
    return submit(kCommandRecord + 0x2000, 1, {{0x02}, {0x00, static_cast<u8>(packet.size())}}, packet,
                  static_cast<u32>(packet.size()));
  }
  // The input bytes 0x04, 0x00 are 1024 in big-endian order and must agree with the buffer size
  // passed last.
  bool arm_event() { return submit(kEventRecord, 2, {{0x81}, {0x04, 0x00}}, {}, 1024); }
  bool arm_acl() { return submit(kAclRecord, 1, {{0x82}, {0x04, 0x00}}, {}, 1024); }

  // Services the controller up to `until`, re-arming the reads; counts the ACL packets received.
  bool run_until(u64 until) {
    while (cpu.cycles < until) {
      // Drains every completion that is ready before time moves on. Completed outgoing packets
      // need no action; a completed read must be armed again, or nothing more can arrive through
      // it.
      for (;;) {
        u32 record = 0;
        s32 result = 0;
        bool ready = false;
        if (!wii_bluetooth_poll(controller, &record, &result, &ready)) return false;
        if (!ready) break;
        if (record == kEventRecord && !arm_event()) return false;
        if (record == kAclRecord) {
          ++acl_packets;
          if (!arm_acl()) return false;
        }
      }
      // Jumps straight to the controller's next deadline, cut off at `until` so that time never
      // passes it. The loop ends without a last poll, so a completion due exactly at `until` is
      // collected by the next call.
      cpu.cycles += std::min(wii_bluetooth_deadline(controller, cpu.cycles), until - cpu.cycles);
      if (cpu.cycles >= next_frame) {
        // Advances by a whole frame instead of restarting from the current cycle, so late steps do
        // not make the input rate drift. Since next_frame begins at 0, the first step always feeds
        // input.
        next_frame += kCyclesPerFrame;
        feed_input();
      }
    }
    return true;
  }

  void feed_input() {
    ++frame;
    for (u32 slot = 0; slot < 4; ++slot) {
      WiiBluetoothInput input;
      input.present = 1;
      input.pairing_request = paired ? 0 : 1;
      input.extension = 1;
      // Bit 3 of the frame count toggles the button every 8 frames: released in frames 0 to 7,
      // held in 8 to 15. The acceleration below changes every frame, from 500 up to 519 and round
      // again.
      input.buttons = static_cast<u16>((frame >> 3) & 1 ? 0x0008 : 0);
      input.accel_x = static_cast<u16>(500 + frame % 20);
      input.accel_y = 512, input.accel_z = 616;
      input.pointer_x = static_cast<u16>(300 + frame % 400), input.pointer_y = 384, input.pointer_visible = 1;
      input.nunchuk_stick_x = static_cast<u8>(frame);
      wii_bluetooth_set_input_indexed(controller, slot, &input);
    }
  }

  bool connect_four() {
    // Input comes first so that all four slots are present and asking to pair before any command.
    // Both reads are armed by hand once, because run_until() only re-arms reads that complete. The
    // two commands are HCI Reset and Write Scan Enable with page scan on.
    feed_input();
    if (!arm_event() || !arm_acl() || !hci({0x03, 0x0C, 0x00}) || !hci({0x1A, 0x0C, 0x01, 0x02})) return false;
    if (!run_until(cpu.cycles + 100000)) return false;
    for (u8 slot = 0; slot < 4; ++slot) {
      Bytes create = {0x05, 0x04, 13, 0x02, 0x53, 0x42, 0x4C, 0x4E, slot};
      // Create Connection has 13 parameter bytes after its 3-byte header. Only the address is
      // given, with the slot as its last byte to tell the remotes apart; the rest stays zero.
      create.resize(16, 0);
      // The handle is assumed, not read from the connection event: slot 2 must get 0x0102.
      const u16 handle = static_cast<u16>(0x0100 + slot);
      if (!hci(create) || !run_until(cpu.cycles + 100000)) return false;
      // The interrupt channel: the guest connects it and both sides configure it (the endpoint's id
      // for the first channel is 0x40; its own request needs only an answer).
      if (!acl(handle, 1, {0x02, 0x01, 4, 0, 0x13, 0x00, 0x41, 0x00})) return false;
      if (!acl(handle, 1, {0x04, 0x02, 4, 0, 0x40, 0x00, 0x00, 0x00})) return false;
      // 14,580,000 cycles are 20 ms of guest time, in which the endpoint can send its own
      // configuration request before the answer below goes out. That answer's identifier, 4, is
      // fixed here as well.
      if (!run_until(cpu.cycles + 4 * 3645000ull)) return false;
      if (!acl(handle, 1, {0x05, 0x04, 6, 0, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00})) return false;
      // IR camera on for basic objects, then continuous mode 0x37.
      for (const Bytes& report :
           {Bytes{0xA2, 0x13, 0x04}, Bytes{0xA2, 0x1A, 0x04}, Bytes{0xA2, 0x16, 0x04, 0xB0, 0x00, 0x30, 1, 0x08},
            Bytes{0xA2, 0x16, 0x04, 0xB0, 0x00, 0x33, 1, 0x01}, Bytes{0xA2, 0x12, 0x04, 0x37}}) {
        if (!acl(handle, 0x40, report)) return false;
      }
      if (!run_until(cpu.cycles + 100000)) return false;
    }
    // From the next frame on, feed_input() stops raising the pairing request.
    paired = true;
    return true;
  }

  CPUState cpu{};
  u32 gpio = 0x100;
  WiiBluetooth* controller = nullptr;
  u64 acl_packets = 0;
  // Cycle count at which the host input changes next.
  u64 next_frame = 0;
  u64 frame = 0;
  bool paired = false;
};

// Callers pass target / measured as the ratio, so 1 meets the target and larger is better.
void bench(const char* figure, double measured, double target, double ratio) {
  fmt::print("BENCH\t{}\t{:.6g}\t{:.6g}\t{:.3f}\n", figure, measured, target, ratio);
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = argc > 1 && std::strcmp(argv[1], "--brief") == 0;
  const u64 seconds = brief ? 2 : 20;

  Guest guest;
  if (!guest.controller || !guest.connect_four()) {
    fmt::print(stderr, "could not connect the remotes\n");
    return 1;
  }
  // Leaves the packets of the connection phase out of the report count.
  const u64 before = guest.acl_packets;
  const auto start = Clock::now();
  if (!guest.run_until(guest.cpu.cycles + seconds * kCyclesPerSecond)) return 1;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  // Wall seconds per guest second: 0.1 s spent on 20 s gives 0.005, half the 0.01 target and so a
  // ratio of 2.
  const double share = wall / static_cast<double>(seconds);
  const u64 reports = guest.acl_packets - before;
  // Keeps a stalled run from passing as a fast one. Four remotes at 5 ms intervals make 800
  // reports a second; the floor is 600, so a brief run needs 1,200 of its nominal 1,600.
  if (reports < seconds * 4 * 150) {
    fmt::print(stderr, "only {} reports in {} s of guest time\n", reports, seconds);
    return 1;
  }
  bench("Bluetooth controller, 4 remotes in mode 0x37 (share of real time; ratio = target/measured)", share, 0.01,
        0.01 / share);

  // One changed sample per call into a live recording; the writer's worker does the file output.
  const auto folder = std::filesystem::temp_directory_path() / "sablon-bench-recording";
  std::filesystem::create_directories(folder);
  wii_diagnostics_configure(folder.string().c_str());
  wii_diagnostics_begin("benchmark");
  const u64 samples = brief ? 20000 : 200000;
  WiiBluetoothInput input;
  input.present = 1;
  const auto record_start = Clock::now();
  for (u64 i = 0; i < samples; ++i) {
    // Slots take turns, so one slot sees every fourth sample: slot 1 gets 1, 5, 9 and so on. Its
    // acceleration thus differs from its previous sample each time, even across the wrap at 1024.
    input.accel_x = static_cast<u16>(i & 1023);
    input.buttons = static_cast<u16>(i & 0x1F);
    wii_diagnostics_input(1'000'000 + i * 12'000'000, static_cast<unsigned>(i & 3), &input);
  }
  const double ns =
      std::chrono::duration<double, std::nano>(Clock::now() - record_start).count() / static_cast<double>(samples);
  // Ends after the time was taken, so closing the recording is not charged to the samples, and
  // before its folder is deleted.
  wii_diagnostics_end();
  std::filesystem::remove_all(folder);
  bench("Recording one changed input sample (ns; ratio = target/measured)", ns, 2000.0, 2000.0 / ns);
  return 0;
}
