// The inside of the network device: its record, the in-flight requests with their captured buffers, and
// the operations of the socket and wireless devices, each one attempt that either finishes with an IOS
// result or asks to be tried again.
#pragma once

#include <array>
#include <atomic>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "base/types.hpp"
#include "ios/network/network.hpp"
#include "platform/socket.hpp"

namespace sablon::ios {

// An attempt's result when the operation is not finished yet.
inline constexpr s32 kNetworkRetry = static_cast<s32>(0x80000000u);
inline constexpr u32 kSocketSlots = 24;
inline constexpr u32 kMaxInFlight = 24;
inline constexpr u32 kCaptureLimit = 0x10000;

// Whether the host's socket layer is up. On this platform it needs no start-up step and always is;
// every resolver thread holds a share, so it outlives the device when lookups are still running.
struct SocketRuntime {
  bool started = true;
};

struct Buffer {
  struct Span {
    u32 offset;
    u32 length;
  };
  u32 guest_address = 0;
  std::vector<u8> data;
  std::vector<Span> spans;

  // The caller has checked that [offset, offset + length) lies inside data.
  void put(u32 offset, const void* bytes, u32 length);
  void word(u32 offset, u32 value);
};

struct Resolver {
  explicit Resolver(std::shared_ptr<SocketRuntime> shared_runtime);
  ~Resolver();
  std::shared_ptr<SocketRuntime> runtime;
  std::atomic<bool> done{false};
  u32 address = 0;  // host order; written before done
};

struct Request {
  u32 guest_address = 0;
  u32 command = 0;
  u32 descriptor = 0;
  u32 number = 0;
  std::vector<Buffer> inputs;
  std::vector<Buffer> outputs;
  u64 started = 0;
  std::shared_ptr<Resolver> resolver;
  bool cancelled = false;
  bool wireless = false;
  bool deadline_armed = false;
  u64 deadline = 0;
};

struct SocketSlot {
  std::optional<platform::Socket> socket;
  bool non_blocking = false;
  bool connecting = false;
};

// Host order, all zero when the host has no usable address.
using InterfaceRecord = platform::InterfaceInfo;

}  // namespace sablon::ios

struct WiiNetwork {
  std::shared_ptr<sablon::ios::SocketRuntime> runtime;
  std::array<sablon::ios::SocketSlot, sablon::ios::kSocketSlots> sockets;
  std::list<sablon::ios::Request> requests;
  std::array<u8, 6> mac{};
  u64 next_service = 0;
  sablon::ios::InterfaceRecord interface{};
  u64 interface_expiry = 0;
  s32 wireless_descriptor = -1;
  s32 wireless_status = 0;
  bool wireless_enabled = false;
  WiiNetworkClock clock = nullptr;
  void* clock_context = nullptr;

  u64 now_ns() const;
  // The cached interface description, refreshed when a second has passed.
  const sablon::ios::InterfaceRecord& refreshed_interface();
};

namespace sablon::ios {

s32 execute_socket(WiiNetwork& network, Request& request);
s32 execute_wireless(WiiNetwork& network, Request& request, u64 cycles);
// Marks the in-flight non-wireless requests that use socket descriptor `socket_word` (as stored) cancelled.
void cancel_socket_requests(WiiNetwork& network, const Request& closing, std::optional<u32> socket_word);

// Live Resolver records of the process.
u32 resolver_count();

}  // namespace sablon::ios
