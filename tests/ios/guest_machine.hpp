// A guest processor with memory, the IPC block and an IOS executor, driven as the machine and a guest
// program drive them: requests are written into guest memory and rung in through the IPC registers, the
// service step runs as the timing domain runs it, and the guest clears acknowledges and replies.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/big_endian.hpp"
#include "ios/ios_native.hpp"
#include "ios/ipc.hpp"
#include "runtime/cpu_state.hpp"
#include "runtime/memory.hpp"

namespace sablon::ios::testing {

inline constexpr u32 kRecord = 0x80100000;   // where the fixture puts request records
inline constexpr u32 kScratch = 0x80200000;  // free guest memory for buffers

struct Reply {
  s32 result = 0;
  u64 acknowledged = 0;  // cycle of the acknowledge
  u64 replied = 0;       // cycle of the reply
};

class GuestMachine {
 public:
  GuestMachine() {
    EXPECT_TRUE(cpu_init(&cpu, 24u << 20, 16u << 20));
    wii_ipc_init(&ipc);
    wii_ios_native_init(&ios);
    cpu.pc = 0x80003000;
  }
  ~GuestMachine() {
    wii_ios_native_destroy(&ios);
    cpu_free(&cpu);
  }
  GuestMachine(const GuestMachine&) = delete;
  GuestMachine& operator=(const GuestMachine&) = delete;

  u8* host(u32 address) {
    u32 available = 0;
    return gcn_mem_resolve(&cpu, address, &available);
  }
  void put32(u32 address, u32 value) { store_be32(host(address), value); }
  u32 get32(u32 address) { return load_be32(host(address)); }
  void put(u32 address, std::span<const u8> bytes) { std::memcpy(host(address), bytes.data(), bytes.size()); }
  void put_text(u32 address, std::string_view text) {
    std::memcpy(host(address), text.data(), text.size());
    host(address)[text.size()] = 0;
  }
  std::vector<u8> get(u32 address, std::size_t length) { return {host(address), host(address) + length}; }

  // Writes a request record: command, descriptor and the five argument words.
  void record(u32 at, u32 command, u32 descriptor, std::array<u32, 5> arguments = {}) {
    std::memset(host(at), 0, 32);
    put32(at, command);
    put32(at + 8, descriptor);
    for (u32 i = 0; i < 5; ++i) put32(at + 12 + 4 * i, arguments[i]);
  }
  // Writes a vector table of {address, size} pairs.
  void vectors(u32 at, std::initializer_list<std::pair<u32, u32>> entries) {
    u32 offset = 0;
    for (auto [address, size] : entries) {
      put32(at + offset, address);
      put32(at + offset + 4, size);
      offset += 8;
    }
  }

  // The guest rings the doorbell for the record at `at`, as the bus decode passes it on.
  bool ring(u32 at) {
    EXPECT_TRUE(wii_ipc_write(&ipc, kIpcPpcMessage, at, cpu.cycles));
    EXPECT_TRUE(wii_ipc_write(&ipc, kIpcPpcControl, 1, cpu.cycles));
    return wii_ios_native_request(&ios, ipc.ppc_message, cpu.cycles);
  }

  // One service step of the DI/IOS/IPC domain at the current cycle.
  bool service() {
    const bool ok = wii_ios_native_tick(&ios, &ipc, &cpu);
    wii_ipc_tick(&ipc, cpu.cycles);
    return ok;
  }

  // Runs service steps every `interval` cycles, the guest clearing each acknowledge and reply at once,
  // until the record at `at` is replied; fails the test after `limit` cycles.
  Reply await(u32 at, u64 interval = 100, u64 limit = 1'000'000) {
    if (const auto reply = await_for(at, interval, limit)) return *reply;
    ADD_FAILURE() << "no reply to " << std::hex << at;
    return {};
  }
  // The same, without failing: no reply within `limit` cycles is none.
  std::optional<Reply> await_for(u32 at, u64 interval, u64 limit) {
    Reply reply;
    const u64 end = cpu.cycles + limit;
    while (cpu.cycles < end) {
      EXPECT_TRUE(service()) << "service step failed at cycle " << cpu.cycles;
      if (ipc.y_bits & kIpcBit2) {
        reply.acknowledged = cpu.cycles;
        wii_ipc_write(&ipc, kIpcPpcControl, 0x02, cpu.cycles);
      }
      if (ipc.y_bits & kIpcBit1) {
        const u32 replied = ipc.arm_message;
        wii_ipc_write(&ipc, kIpcPpcControl, 0x04, cpu.cycles);
        if (replied == at) {
          reply.replied = cpu.cycles;
          reply.result = static_cast<s32>(get32(at + 4));
          return reply;
        }
      }
      cpu.cycles += interval;
    }
    return std::nullopt;
  }

  // Rings the record at `at` and runs service steps until IOS has handed it to its device (the
  // acknowledge); a request that waits on the host is then in the device's hands.
  void hand_over(u32 at, u64 limit = 1'000'000) {
    EXPECT_TRUE(ring(at));
    for (const u64 end = cpu.cycles + limit; !(ipc.y_bits & kIpcBit2); cpu.cycles += 100) {
      if (cpu.cycles >= end) {
        ADD_FAILURE() << "no acknowledge of " << std::hex << at;
        return;
      }
      EXPECT_TRUE(service());
    }
    wii_ipc_write(&ipc, kIpcPpcControl, 0x02, cpu.cycles);
  }

  // Runs `steps` service steps `interval` cycles apart, the guest clearing acknowledges but leaving any
  // reply in place.
  void run_steps(int steps, u64 interval) {
    for (int i = 0; i < steps; ++i) {
      cpu.cycles += interval;
      EXPECT_TRUE(service());
      if (ipc.y_bits & kIpcBit2) wii_ipc_write(&ipc, kIpcPpcControl, 0x02, cpu.cycles);
    }
  }

  // Rings and awaits one request; its result.
  s32 call(u32 at = kRecord, u64 limit = 1'000'000) {
    EXPECT_TRUE(ring(at));
    return await(at, 100, limit).result;
  }
  s32 open(std::string_view path, u32 mode = 0) {
    put_text(kScratch + 0xF000, path);
    record(kRecord, 1, 0, {kScratch + 0xF000, mode});
    return call();
  }
  s32 close(u32 descriptor) {
    record(kRecord, 2, descriptor);
    return call();
  }
  s32 ioctl(u32 descriptor, u32 number, u32 in, u32 in_length, u32 out, u32 out_length) {
    record(kRecord, 6, descriptor, {number, in, in_length, out, out_length});
    return call();
  }
  s32 ioctlv(u32 descriptor, u32 number, u32 in_count, u32 io_count, u32 table) {
    record(kRecord, 7, descriptor, {number, in_count, io_count, table});
    return call();
  }
  // Executes the record through the router directly (no timing), for requests expected to end the run.
  bool step_fails(u32 at = kRecord) {
    EXPECT_TRUE(ring(at));
    for (int i = 0; i < 200; ++i) {
      if (!service()) return true;
      cpu.cycles += 100;
      if (ipc.y_bits & kIpcBit2) wii_ipc_write(&ipc, kIpcPpcControl, 0x02, cpu.cycles);
      if (ipc.y_bits & kIpcBit1) wii_ipc_write(&ipc, kIpcPpcControl, 0x04, cpu.cycles);
    }
    return false;
  }

  CPUState cpu{};
  WiiIpcState ipc{};
  WiiIosNativeState ios;
};

}  // namespace sablon::ios::testing
