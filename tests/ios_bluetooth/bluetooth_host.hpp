// A small Bluetooth host of our own, playing the guest's part: it lays out IOS USB requests in guest
// memory, submits them to the controller, services it as the executor would, and collects the events
// and ACL data the guest's pending reads receive. Everything it exchanges can be kept as a capture.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ios/bluetooth/bluetooth.hpp"
#include "ios/bluetooth/bluetooth_controller.hpp"
#include "ios/bluetooth/bluetooth_emu_device.hpp"
#include "ios/guest_machine.hpp"
#include "runtime/cpu_state.hpp"
#include "runtime/memory.hpp"

namespace sablon::testing {

using Bytes = std::vector<u8>;

inline Bytes le16(u16 v) { return {static_cast<u8>(v), static_cast<u8>(v >> 8)}; }
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An in-memory pairing record, standing in for the profile's side file.
struct MemoryStore {
  Bytes record;
  bool fail_reads = false;
  bool fail_writes = false;
  int writes = 0;
  WiiBluetoothStore store() {
    return {reinterpret_cast<WiiFs*>(this),
            [](WiiFs* fs, u8* buffer, u32 capacity, u32* size) {
              auto* self = reinterpret_cast<MemoryStore*>(fs);
              if (self->fail_reads || self->record.size() > capacity) return false;
              std::copy(self->record.begin(), self->record.end(), buffer);
              *size = static_cast<u32>(self->record.size());
              return true;
            },
            [](WiiFs* fs, const u8* data, u32 size) {
              auto* self = reinterpret_cast<MemoryStore*>(fs);
              if (self->fail_writes) return false;
              self->record.assign(data, data + size);
              ++self->writes;
              return true;
            }};
  }
};

// One packet as a capture of the HCI transport sees it.
struct CapturedPacket {
  enum Type : u8 { Command = 1, Acl = 2, Event = 4 } type;
  bool from_controller;
  Bytes bytes;
};

// Long enough for a request rung in now, its events and their re-armed reads to have gone through.
inline constexpr u64 kSettle = 400000;

class BluetoothHost {
 public:
  static constexpr u32 kRequests = 0x80010000;  // IOS request records, 0x100 apart
  static constexpr u32 kBuffers = 0x80020000;   // their data, 0x1000 apart
  static constexpr u32 kEventRead = 0;
  static constexpr u32 kAclRead = 1;

  // How requests reach the controller: handed to it directly, or rung in through the IPC registers and
  // taken, acknowledged and replied by the IOS executor.
  enum class Transport { Direct, Ipc };

  explicit BluetoothHost(const WiiBluetoothStore* store = nullptr, Transport transport = Transport::Direct)
      : transport_(transport) {
    if (transport == Transport::Direct) {
      controller = wii_bluetooth_create(&cpu, &gpio, store);
      return;
    }
    machine_.ios.bluetooth_factory = kWiiBluetoothFactory;
    machine_.ios.gpio_output = &gpio;
    descriptor_ = machine_.open("/dev/usb/oh1/57e/305");
    EXPECT_GE(descriptor_, 0);
    controller = wii_bluetooth_of(machine_.ios.bluetooth.get());
  }
  ~BluetoothHost() {
    if (transport_ == Transport::Direct) wii_bluetooth_destroy(controller);
  }
  BluetoothHost(const BluetoothHost&) = delete;

  // Writes guest bytes the way the guest would (plain stores).
  void poke(u32 address, const Bytes& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) mem_write8_legacy(&cpu, address + static_cast<u32>(i), bytes[i]);
  }
  void poke32(u32 address, u32 value) { mem_write32_legacy(&cpu, address, value); }
  Bytes peek(u32 address, u32 size) {
    Bytes out(size);
    for (u32 i = 0; i < size; ++i) out[i] = mem_read8_legacy(&cpu, address + i);
    return out;
  }

  // Lays out an ioctlv with the given input vectors and one input-output vector of `io_length` bytes.
  u32 prepare(u32 slot, u32 request, const std::vector<Bytes>& inputs, const Bytes& io, u32 io_length) {
    const u32 record = kRequests + slot * 0x100;
    const u32 table = record + 0x40;
    const u32 data = kBuffers + slot * 0x1000;
    poke(record, Bytes(32, 0));
    poke32(record + 0x00, 7);
    poke32(record + 0x08, static_cast<u32>(descriptor_));
    poke32(record + 0x0C, request);
    poke32(record + 0x10, static_cast<u32>(inputs.size()));
    poke32(record + 0x14, 1);
    poke32(record + 0x18, table);
    u32 at = data + 0x800;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      poke(at, inputs[i]);
      poke32(table + static_cast<u32>(i) * 8, at);
      poke32(table + static_cast<u32>(i) * 8 + 4, static_cast<u32>(inputs[i].size()));
      at += 0x10;
    }
    poke(data, io);
    poke32(table + static_cast<u32>(inputs.size()) * 8, data);
    poke32(table + static_cast<u32>(inputs.size()) * 8 + 4, io_length);
    return record;
  }

  bool command(const Bytes& packet) {
    capture.push_back({CapturedPacket::Command, false, packet});
    const u32 record = prepare(2 + (next_command_++ % 8), 0,
                               {{0x20}, {0x00}, le16(0), le16(0), le16(static_cast<u16>(packet.size())), {0x00}},
                               packet, static_cast<u32>(packet.size()));
    return submit(record);
  }
  bool hci(u16 opcode, const Bytes& parameters = {}) {
    return command(cat({le16(opcode), {static_cast<u8>(parameters.size())}, parameters}));
  }
  bool arm_event_read(u16 length = 1024) {
    return wii_bluetooth_submit(
        controller,
        prepare(kEventRead, 2, {{0x81}, {static_cast<u8>(length >> 8), static_cast<u8>(length)}}, {}, length));
  }
  bool arm_acl_read(u16 length = 1024) {
    return wii_bluetooth_submit(
        controller,
        prepare(kAclRead, 1, {{0x82}, {static_cast<u8>(length >> 8), static_cast<u8>(length)}}, {}, length));
  }
  // One ACL packet carrying one whole L2CAP frame on `handle`.
  bool acl(u16 handle, u16 channel, const Bytes& payload) {
    const Bytes l2cap = cat({le16(static_cast<u16>(payload.size())), le16(channel), payload});
    const Bytes packet = cat({le16(static_cast<u16>(handle | 0x2000)), le16(static_cast<u16>(l2cap.size())), l2cap});
    capture.push_back({CapturedPacket::Acl, false, packet});
    const u32 record = prepare(10 + (next_acl_++ % 4), 1,
                               {{0x02}, {static_cast<u8>(packet.size() >> 8), static_cast<u8>(packet.size())}}, packet,
                               static_cast<u32>(packet.size()));
    return wii_bluetooth_submit(controller, record);
  }

  // Services the controller as the executor does, for `cycles` guest cycles, re-arming both reads.
  bool run(u64 cycles) {
    const u64 end = cpu.cycles + cycles;
    if (transport_ == Transport::Ipc) {
      while (cpu.cycles < end) {
        if (!machine_.service()) return false;
        auto& ipc = machine_.ipc;
        if (ipc.y_bits & kIpcBit2) wii_ipc_write(&ipc, kIpcPpcControl, 0x02, cpu.cycles);
        if (ipc.y_bits & kIpcBit1) {
          const u32 record = ipc.arm_message;
          wii_ipc_write(&ipc, kIpcPpcControl, 0x04, cpu.cycles);
          take_completion(record, static_cast<s32>(mem_read32_legacy(&cpu, record + 4)));
        }
        cpu.cycles += 500;
      }
      return true;
    }
    while (cpu.cycles < end) {
      for (;;) {
        u32 record = 0;
        s32 result = 0;
        bool ready = false;
        if (!wii_bluetooth_poll(controller, &record, &result, &ready)) return false;
        if (!ready) break;
        take_completion(record, result);
      }
      const u64 step = std::min<u64>(wii_bluetooth_deadline(controller, cpu.cycles), 100000);
      cpu.cycles += step;
    }
    return true;
  }

  // The oldest event not yet looked at whose code is `code` (removing everything before it).
  std::optional<Bytes> next_event(u8 code) {
    while (!events.empty()) {
      Bytes e = events.front();
      events.pop_front();
      if (e[0] == code) return e;
    }
    return std::nullopt;
  }

  // What was exchanged, as a pcap file of the Bluetooth H4 link type with direction headers.
  Bytes capture_file() const {
    Bytes file;
    const auto put32 = [&](u32 v) { file.insert(file.end(), {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)}); };
    put32(0xA1B2C3D4);
    file.insert(file.end(), {2, 0, 4, 0});  // version 2.4
    put32(0);
    put32(0);
    put32(65535);
    put32(201);  // Bluetooth HCI H4 with a 4-byte direction header
    u32 t = 0;
    for (const CapturedPacket& p : capture) {
      const u32 length = static_cast<u32>(p.bytes.size()) + 5;
      put32(t / 1000000);
      put32(t % 1000000);
      put32(length);
      put32(length);
      file.insert(file.end(), {0, 0, 0, static_cast<u8>(p.from_controller ? 1 : 0), static_cast<u8>(p.type)});
      file.insert(file.end(), p.bytes.begin(), p.bytes.end());
      t += 1000;
    }
    return file;
  }

  sablon::ios::testing::GuestMachine machine_;
  CPUState& cpu = machine_.cpu;
  u32 gpio = 0x100;  // sensor bar lit
  WiiBluetooth* controller = nullptr;
  std::deque<Bytes> events;
  std::deque<Bytes> acl_in;  // ACL packets received (with their 4-byte header)
  std::vector<CapturedPacket> capture;
  int completions = 0;
  bool rearm = true;

 private:
  void take_completion(u32 record, s32 result) {
    ++completions;
    const u32 slot = (record - kRequests) / 0x100;
    const u32 data = kBuffers + slot * 0x1000;
    if (slot == kEventRead) {
      const Bytes e = peek(data, static_cast<u32>(result));
      events.push_back(e);
      capture.push_back({CapturedPacket::Event, true, e});
      if (rearm) {
        EXPECT_TRUE(arm_event_read());
      }
    } else if (slot == kAclRead) {
      const Bytes a = peek(data, static_cast<u32>(result));
      acl_in.push_back(a);
      capture.push_back({CapturedPacket::Acl, true, a});
      if (rearm) {
        EXPECT_TRUE(arm_acl_read());
      }
    }
  }
  bool submit(u32 record) {
    if (transport_ == Transport::Direct) return wii_bluetooth_submit(controller, record);
    return machine_.ring(record);
  }

  Transport transport_;
  s32 descriptor_ = 0;
  u32 next_command_ = 0;
  u32 next_acl_ = 0;
};

}  // namespace sablon::testing
