// Lays out one HCI event in place: code, parameter length, then the parameters in order (little-endian).
#pragma once

#include <array>
#include <cstring>

#include "ios/bluetooth/bluetooth_emu_device.hpp"

namespace IOS::HLE {

// Lays out an event: code, parameter length, then parameters written in order.
class EventWriter {
 public:
  EventWriter(u8 code, u32 size, u16 handle) : event_(size, handle) {
    event_.data[0] = code;
    event_.data[1] = static_cast<u8>(size - 2);
  }
  EventWriter& u8v(u8 v) {
    event_.data[at_++] = v;
    return *this;
  }
  EventWriter& u16v(u16 v) { return u8v(static_cast<u8>(v)).u8v(static_cast<u8>(v >> 8)); }
  EventWriter& bytes(const u8* data, std::size_t size) {
    std::memcpy(&event_.data[at_], data, size);
    at_ += size;
    return *this;
  }
  template <std::size_t N>
  EventWriter& bytes(const std::array<u8, N>& data) {
    return bytes(data.data(), N);
  }
  const SQueuedEvent& event() const { return event_; }

 private:
  SQueuedEvent event_;
  std::size_t at_ = 2;
};

}  // namespace IOS::HLE
