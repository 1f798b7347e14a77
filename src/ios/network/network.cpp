/*
 * Carries out the guest's socket and wireless requests without blocking the machine. Submitting
 * parses the record, copies its guest buffers into a Request on the network's list and attempts it
 * at once. A request that answers kNetworkRetry stays listed, and wii_network_poll attempts it
 * again until it has an outcome. Attempts work on the host copies, and publish() then stores the
 * parts they wrote into guest memory. The guest address of the record identifies a request
 * throughout, so it must be unique in the list.
 */
#include "ios/network/network.hpp"

#include <cstring>
#include <new>

#include "base/big_endian.hpp"
#include "ios/guest_memory.hpp"
#include "ios/ios_message.hpp"
#include "ios/network/network_device.hpp"
#include "platform/clock.hpp"
#include "runtime/cpu_state.hpp"

using namespace sablon::ios;

namespace {

constexpr u64 kServiceInterval = 1'000'000;        // one pass per millisecond at most
constexpr u64 kInterfaceLifetime = 1'000'000'000;  // the interface description is kept for a second
constexpr u64 kRequestTimeout = 29'999'999'999;    // a socket request still waiting after 30 s times out
constexpr u32 kSocketIoctls = 0x8023C0FC;          // 2..7, 14..17, 21, 31
constexpr s32 kBusy = -2;
constexpr s32 kInvalid = -4;
constexpr s32 kHostFailure = -49;
constexpr s32 kTimedOut = -76;
constexpr s32 kSocketCancelled = -11;
constexpr s32 kWirelessCancelled = static_cast<s32>(0x80008000u);
// Two per side make at most four vectors, well within the limit of read_vectors().
constexpr u32 kMaxVectorsPerSide = 2;

bool socket_number_accepted(u32 command, u32 number) {
  // The range test comes before the shift, since shifting a 32-bit mask by 32 or more is
  // undefined. Number 12 is refused here but accepted as an ioctlv.
  if (command == kIosIoctl) return number < 32 && ((kSocketIoctls >> number) & 1) != 0;
  if (command == kIosIoctlv) return number == 12 || number == 13 || (number >= 26 && number <= 28);
  return false;
}

bool wireless_number_accepted(u32 command, u32 number) {
  return command == kIosIoctlv && ((number >= 0x1000 && number <= 0x1010) || number == 0x8000 || number == 0x8001);
}

// Copies the bytes so that later attempts do not depend on what the guest does with its buffer
// meanwhile. An empty buffer succeeds without its address being looked at.
bool capture(const GuestMemory& guest, u32 address, u32 length, Buffer& buffer) {
  if (length > kCaptureLimit) return false;
  buffer.guest_address = address;
  if (length == 0) return true;
  const auto bytes = guest.buffer(address, length);
  if (!bytes) return false;
  buffer.data.assign(bytes->begin(), bytes->end());
  return true;
}

bool capture_request(const GuestMemory& guest, const IosRequest& record, Request& request) {
  if (record.command == kIosIoctl) {
    request.inputs.resize(1);
    request.outputs.resize(1);
    return capture(guest, record.in_address(), record.in_length(), request.inputs[0]) &&
           capture(guest, record.out_address(), record.out_length(), request.outputs[0]);
  }
  const u32 in = record.in_count();
  const u32 io = record.io_count();
  if (in > kMaxVectorsPerSide || io > kMaxVectorsPerSide) return false;
  // The table lists the inputs first, so output i is entry in + i.
  const auto vectors = read_vectors(guest, record.table(), in + io);
  if (!vectors) return false;
  request.inputs.resize(in);
  request.outputs.resize(io);
  for (u32 i = 0; i < in; ++i) {
    if (!capture(guest, (*vectors)[i].address, (*vectors)[i].size, request.inputs[i])) return false;
  }
  for (u32 i = 0; i < io; ++i) {
    if (!capture(guest, (*vectors)[in + i].address, (*vectors)[in + i].size, request.outputs[i])) return false;
  }
  return true;
}

// Checks all outputs before storing any, so a refused buffer leaves guest memory untouched. Only
// the recorded spans are stored; the other bytes of an output keep whatever the guest has there
// now.
bool publish(GuestMemory& guest, const Request& request) {
  for (const Buffer& out : request.outputs) {
    if (!guest.buffer(out.guest_address, out.data.size())) return false;
  }
  for (const Buffer& out : request.outputs) {
    for (const Buffer::Span& span : out.spans) {
      guest.store(out.guest_address + span.offset, {out.data.data() + span.offset, span.length});
    }
  }
  return true;
}

s32 attempt(WiiNetwork& network, Request& request, u64 cycles) {
  // Spans left from an earlier attempt would otherwise be published along with those of this one.
  for (Buffer& out : request.outputs) out.spans.clear();
  if (request.cancelled) return request.wireless ? kWirelessCancelled : kSocketCancelled;
  return request.wireless ? execute_wireless(network, request, cycles) : execute_socket(network, request);
}

// kNetworkNotHandled leaves the result unset and means the request was not taken on.
// kNetworkCompleted comes with a result, errors included, and kNetworkPending means a later poll
// delivers it.
u32 submit(WiiNetwork* network, CPUState* cpu, u32 address, s32* result, bool wireless) {
  if (!network || !cpu || !result) return kNetworkNotHandled;
  GuestMemory guest{cpu};
  const auto bytes = guest.buffer(address, kIosMessageSize);
  if (!bytes) return kNetworkNotHandled;
  const IosRequest record = IosRequest::parse(*bytes, address);
  const bool accepted = wireless ? wireless_number_accepted(record.command, record.number())
                                 : socket_number_accepted(record.command, record.number());
  if (!accepted) return kNetworkNotHandled;
  *result = kInvalid;
  if (network->requests.size() >= kMaxInFlight) {
    *result = kBusy;
    return kNetworkCompleted;
  }
  // A second request at the same address could not be told apart from the first when its
  // completion is reported.
  for (const Request& in_flight : network->requests) {
    if (in_flight.guest_address == address) {
      *result = kBusy;
      return kNetworkCompleted;
    }
  }
  try {
    Request request;
    request.guest_address = address;
    request.command = record.command;
    request.descriptor = record.descriptor;
    request.number = record.number();
    request.wireless = wireless;
    if (!capture_request(guest, record, request)) return kNetworkCompleted;
    request.started = network->now_ns();
    // Queued before the first attempt, so that the request being worked on already has its lasting
    // place in the list.
    network->requests.push_back(std::move(request));
    Request& queued = network->requests.back();
    const s32 outcome = attempt(*network, queued, cpu->cycles);
    if (outcome == kNetworkRetry) return kNetworkPending;
    *result = publish(guest, queued) ? outcome : kInvalid;
    network->requests.pop_back();
    return kNetworkCompleted;
  } catch (const std::exception&) {
    // Removal by address works whether the exception came before or after the request was queued,
    // and the duplicate check above ensures that no other request matches.
    network->requests.remove_if([&](const Request& r) { return r.guest_address == address; });
    *result = kHostFailure;
    return kNetworkCompleted;
  }
}

}  // namespace

namespace sablon::ios {

// Writes into the host copy and notes the range for publish(); bytes changed in data without a
// span never reach the guest. The caller keeps offset + length within data.
void Buffer::put(u32 offset, const void* bytes, u32 length) {
  std::memcpy(data.data() + offset, bytes, length);
  spans.push_back({offset, length});
}

void Buffer::word(u32 offset, u32 value) {
  store_be32(data.data() + offset, value);
  spans.push_back({offset, 4});
}

}  // namespace sablon::ios

// An installed clock replaces the host's monotonic one for timeouts, poll pacing and interface
// expiry alike.
u64 WiiNetwork::now_ns() const { return clock ? clock(clock_context) : sablon::platform::monotonic_ns(); }

// The returned reference is to the cached member, so a later refresh changes what it shows.
const InterfaceRecord& WiiNetwork::refreshed_interface() {
  const u64 now = now_ns();
  if (now >= interface_expiry) {
    interface = sablon::platform::host_interface();
    interface_expiry = now + kInterfaceLifetime;
  }
  return interface;
}

WiiNetwork* wii_network_create(const u8* mac) {
  try {
    auto* network = new WiiNetwork{};
    network->runtime = std::make_shared<SocketRuntime>();
    if (mac) std::memcpy(network->mac.data(), mac, network->mac.size());
    return network;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void wii_network_destroy(WiiNetwork* network) { delete network; }

u32 wii_network_submit(WiiNetwork* network, CPUState* cpu, u32 request, s32* result) {
  return submit(network, cpu, request, result, false);
}

u32 wii_network_wireless_submit(WiiNetwork* network, CPUState* cpu, u32 request, s32* result) {
  return submit(network, cpu, request, result, true);
}

// Reports at most one finished request per call and returns false when none has finished; the
// output arguments are then left alone.
bool wii_network_poll(WiiNetwork* network, CPUState* cpu, u32* address, u32* command, s32* result) {
  if (!network || !cpu || network->requests.empty()) return false;
  const u64 now = network->now_ns();
  if (now < network->next_service) return false;
  // Set even when the pass finds nothing finished, which keeps frequent calls from attempting
  // every request each time.
  network->next_service = now + kServiceInterval;
  GuestMemory guest{cpu};
  for (auto it = network->requests.begin(); it != network->requests.end(); ++it) {
    s32 outcome;
    try {
      outcome = attempt(*network, *it, cpu->cycles);
    } catch (const std::exception&) {
      outcome = kHostFailure;
    }
    if (outcome == kNetworkRetry) {
      // Wireless requests wait without limit. A socket request times out once its age exceeds
      // 29,999,999,999 ns, so at exactly 30 seconds.
      if (it->wireless || now - it->started <= kRequestTimeout) continue;
      outcome = kTimedOut;
    }
    *address = it->guest_address;
    *command = it->command;
    *result = publish(guest, *it) ? outcome : kInvalid;
    // Erasing invalidates the iterator, so the address and command are copied out first and the
    // loop ends here.
    network->requests.erase(it);
    return true;
  }
  return false;
}

// Only marks the socket requests of this descriptor. Each stays listed until a poll reports it
// with kSocketCancelled, and as a poll finishes one request, several take several polls.
void wii_network_close_device(WiiNetwork* network, s32 descriptor) {
  if (!network) return;
  for (Request& request : network->requests) {
    if (!request.wireless && static_cast<s32>(request.descriptor) == descriptor) request.cancelled = true;
  }
}

// Start times and deadlines already stored came from the previous clock, so a switch while
// requests wait compares times from two different clocks.
void wii_network_set_clock(WiiNetwork* network, WiiNetworkClock clock, void* context) {
  if (!network) return;
  network->clock = clock;
  network->clock_context = context;
}
