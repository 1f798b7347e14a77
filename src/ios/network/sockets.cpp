// "/dev/net/ip/top": the socket operations of the guest's network stack, on non-blocking host sockets.
// The guest's own blocking flag decides only whether a would-block outcome is returned or waited out by
// retrying the request. Host name lookups run on their own threads, at most four at a time.
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "base/big_endian.hpp"
#include "ios/ios_message.hpp"
#include "ios/network/network_device.hpp"

namespace sablon::ios {

namespace {

using platform::NetError;

// Counts constructed Resolver objects plus any place reserved just before construction.
// name_lookup raises it and ~Resolver lowers it on whichever thread drops the last reference, so
// it has to be atomic. It is process-wide: several network devices share the one kMaxResolvers
// limit.
std::atomic<u32> g_resolver_count{0};

constexpr u32 kMaxResolvers = 4;
constexpr u32 kHostEntrySize = 1120;
constexpr u32 kMaxNameSize = 256;
constexpr u16 kInterfaceLevel = 0xFFFE;
constexpr u32 kFlagOutOfBand = 0x1;
constexpr u32 kFlagPeek = 0x2;
constexpr u32 kFlagDontWait = 0x4;
constexpr u32 kMaxFlags = 7;
constexpr u32 kNonBlockingValue = 4;

// Results of the socket device's own checks.
constexpr s32 kBadShape = -28;
constexpr s32 kBadDescriptor = -8;
constexpr s32 kUnsupported = -5;
constexpr s32 kNoSlot = -33;
constexpr s32 kRuntimeDown = -38;
constexpr s32 kBadLevel = -51;
constexpr s32 kUnknownOption = -63;
// Shares its number with kWouldBlock, but name_lookup returns it directly and it never passes
// through wait_or_fail, so the device completes the request with it instead of retrying.
constexpr s32 kTooManyLookups = -6;
// This value and the next two must equal the WouldBlock, AlreadyInProgress and InProgress rows of
// kGuestErrors, because connect and wait_or_fail compare them with what net_error returns.
constexpr s32 kWouldBlock = -6;
constexpr s32 kAlready = -7;
constexpr s32 kInProgress = -26;

enum SocketIoctl : u32 {
  kBind = 2,
  kClose = 3,
  kConnect = 4,
  kDescriptorFlags = 5,
  kPeerAddress = 6,
  kLocalAddress = 7,
  kShutdown = 14,
  kCreate = 15,
  kHostAddress = 16,
  kHostByName = 17,
  kAddressFromText = 21,
  kRuntimeCheck = 31,
};
enum SocketIoctlv : u32 { kReceive = 12, kSend = 13, kRuntimeCheckV = 26, kCloseAll = 27, kInterfaceOption = 28 };

struct ErrorRow {
  NetError error;
  s32 guest;
};
// The guest's numbers for each meaning; every other failure is -29.
constexpr std::array kGuestErrors{
    ErrorRow{NetError::None, 0},
    ErrorRow{NetError::BadDescriptor, -8},
    ErrorRow{NetError::AccessDenied, -2},
    ErrorRow{NetError::InvalidArgument, -28},
    ErrorRow{NetError::WouldBlock, -6},
    ErrorRow{NetError::InProgress, -26},
    ErrorRow{NetError::AlreadyInProgress, -7},
    ErrorRow{NetError::NotSocket, -8},
    ErrorRow{NetError::MessageTooLong, -35},
    ErrorRow{NetError::FamilyUnsupported, -5},
    ErrorRow{NetError::AddressInUse, -3},
    ErrorRow{NetError::AddressUnavailable, -4},
    ErrorRow{NetError::NetworkDown, -38},
    ErrorRow{NetError::NetworkUnreachable, -40},
    ErrorRow{NetError::ConnectionAborted, -13},
    ErrorRow{NetError::ConnectionReset, -15},
    ErrorRow{NetError::NoBuffers, -42},
    ErrorRow{NetError::AlreadyConnected, -30},
    ErrorRow{NetError::NotConnected, -56},
    ErrorRow{NetError::TimedOut, -76},
    ErrorRow{NetError::ConnectionRefused, -14},
    ErrorRow{NetError::HostUnreachable, -23},
};

// NetError::None maps to 0, so a caller can return the translated outcome of a host call directly,
// for success and failure alike.
s32 net_error(NetError error) {
  for (const ErrorRow& row : kGuestErrors) {
    if (row.error == error) return row.guest;
  }
  return -29;
}

// Does no bounds check: the caller must already know that the buffer holds offset + 4 bytes.
u32 word_at(const Buffer& buffer, u32 offset) { return load_be32(buffer.data.data() + offset); }

// The guest socket address: length 8, family 2, port and address in network order.
std::optional<platform::Ipv4Endpoint> parse_address(const u8* bytes) {
  // The caller guarantees 8 readable bytes. A length byte above 8 is accepted, but only the first
  // 8 bytes count. For example 08 02 00 50 C0 A8 01 02 gives port 80 at 192.168.1.2.
  if (bytes[0] < 8 || bytes[1] != 2) return std::nullopt;
  return platform::Ipv4Endpoint{load_be32(bytes + 2 + 2), load_be16(bytes + 2)};
}

void put_address(Buffer& out, u32 offset, platform::Ipv4Endpoint endpoint) {
  std::array<u8, 8> bytes{8, 2};
  store_be16(bytes.data() + 2, endpoint.port);
  store_be32(bytes.data() + 4, endpoint.address);
  out.put(offset, bytes.data(), 8);
}

// The required zero byte lets name_lookup build a string from the raw pointer without running past
// the buffer, and the size limit makes the name fit its area in the host entry.
bool terminated_name(const Buffer& in) {
  return !in.data.empty() && in.data.size() <= kMaxNameSize &&
         std::find(in.data.begin(), in.data.end(), 0) != in.data.end();
}

// One attempt at one request. It holds only references; whatever must survive until the next
// attempt lives in the Request (the resolver) or in the socket slot (the connecting flag), so each
// retry starts again from the argument checks.
class SocketOperation {
 public:
  SocketOperation(WiiNetwork& network, Request& request) : network_(network), request_(request) {}

  s32 run() {
    if (request_.command == kIosIoctl) return ioctl();
    switch (request_.number) {
      case kRuntimeCheckV: return runtime_check();
      case kCloseAll: return close_all();
      case kInterfaceOption: return interface_option();
      case kSend: return send();
      default: return receive();
    }
  }

 private:
  // Neither accessor checks its index. The vector operations compare the vector counts before they
  // first use one.
  const Buffer& in(u32 i = 0) const { return request_.inputs[i]; }
  Buffer& out(u32 i = 0) { return request_.outputs[i]; }

  s32 runtime_check() const { return network_.runtime->started ? 0 : kRuntimeDown; }

  // The slot named by a socket descriptor word, or null for a bad descriptor.
  SocketSlot* slot(u32 descriptor) {
    // The descriptor is unsigned, so a negative guest value such as 0xFFFFFFFF fails the range
    // test before it can index the array.
    if (descriptor >= kSocketSlots || !network_.sockets[descriptor].socket) return nullptr;
    return &network_.sockets[descriptor];
  }

  s32 ioctl() {
    // These requests name no socket, so they are answered before word 0 is read as a descriptor.
    switch (request_.number) {
      case kRuntimeCheck: return runtime_check();
      case kHostAddress: return static_cast<s32>(network_.refreshed_interface().address);
      case kHostByName:
      case kAddressFromText: return name_lookup();
      default: break;
    }
    if (in().data.size() < 4) return kBadShape;
    // Must come before the slot lookup, because word 0 of a create request is the address family.
    if (request_.number == kCreate) return create();
    SocketSlot* s = slot(word_at(in(), 0));
    if (!s) return kBadDescriptor;
    switch (request_.number) {
      case kBind:
      case kConnect: {
        // The 16 bytes are the descriptor word, a word that is not read here, and the 8-byte
        // address from offset 8.
        if (in().data.size() < 16) return kBadShape;
        const auto endpoint = parse_address(in().data.data() + 8);
        if (!endpoint) return kUnsupported;
        if (request_.number == kBind) return net_error(s->socket->bind(*endpoint));
        return connect(*s, *endpoint);
      }
      case kClose: return close(word_at(in(), 0));
      case kDescriptorFlags: return descriptor_flags(*s);
      case kPeerAddress:
      case kLocalAddress: {
        if (out().data.size() < 8) return kBadShape;
        NetError error;
        const auto endpoint =
            request_.number == kPeerAddress ? s->socket->peer_endpoint(error) : s->socket->local_endpoint(error);
        if (!endpoint) return net_error(error);
        put_address(out(), 0, *endpoint);
        return 0;
      }
      case kShutdown: {
        // The limit of 2 is tested before the cast below, so only 0, 1 and 2 are ever converted.
        if (in().data.size() < 8 || word_at(in(), 4) > 2) return kBadShape;
        return net_error(s->socket->shutdown(static_cast<platform::ShutdownHow>(word_at(in(), 4))));
      }
      default: return kBadShape;
    }
  }

  s32 create() {
    if (in().data.size() < 12) return kBadShape;
    const u32 family = word_at(in(), 0);
    const u32 type = word_at(in(), 4);
    const u32 protocol = word_at(in(), 8);
    const bool stream = type == 1;
    // Protocol 0 goes with either type; otherwise type 1 needs 6 and type 2 needs 17. Type 2 with
    // protocol 6 is therefore refused.
    if (family != 2 || (type != 1 && type != 2) || (protocol != 0 && protocol != (stream ? 6u : 17u))) {
      return kUnsupported;
    }
    // Takes the lowest free slot, and its index becomes the guest's descriptor. A closed number
    // can thus be handed out again by the very next create.
    const auto free_slot =
        std::find_if(network_.sockets.begin(), network_.sockets.end(), [](const SocketSlot& s) { return !s.socket; });
    if (free_slot == network_.sockets.end()) return kNoSlot;
    NetError error;
    // The host socket is non-blocking whatever the guest wants. The slot's own flag starts false,
    // so the guest first sees a blocking socket.
    auto socket = platform::Socket::create(stream ? platform::SocketType::Stream : platform::SocketType::Datagram,
                                           static_cast<int>(protocol), /*non_blocking=*/true, error);
    if (!socket) return net_error(error);
    *free_slot = SocketSlot{std::move(*socket), false, false};
    return static_cast<s32>(free_slot - network_.sockets.begin());
  }

  s32 connect(SocketSlot& s, platform::Ipv4Endpoint endpoint) {
    // The first attempt starts the connection. Later ones, whether retries or a repeated connect
    // on a non-blocking socket, only ask if it has finished and ignore the endpoint they carry.
    if (!s.connecting) {
      const s32 outcome = net_error(s.socket->connect(endpoint));
      if (outcome != kWouldBlock && outcome != kAlready && outcome != kInProgress) return outcome;
      s.connecting = true;
      return s.non_blocking ? kInProgress : kNetworkRetry;
    }
    platform::PollEntry entry{.socket = &*s.socket, .want_write = true};
    NetError error;
    // The zero time-out makes this a pure query, so an attempt never holds up the service pass.
    const auto ready = platform::poll_sockets({&entry, 1}, std::chrono::milliseconds{0}, error);
    if (!ready) return net_error(error);
    if (*ready == 0) return s.non_blocking ? kInProgress : kNetworkRetry;
    // Writable means finished, not necessarily successful; the pending error tells which. The flag
    // is cleared in both cases so that another connect after a failure starts afresh.
    s.connecting = false;
    return net_error(s.socket->pending_error());
  }

  s32 close(u32 descriptor) {
    network_.sockets[descriptor] = SocketSlot{};
    // Without this, requests still waiting on the descriptor would be retried against whatever
    // socket create next puts in the slot. The closing request is passed along so that it does not
    // cancel itself.
    cancel_socket_requests(network_, request_, word_at(in(), 0));
    return 0;
  }

  s32 close_all() {
    for (SocketSlot& s : network_.sockets) s = SocketSlot{};
    // With no descriptor given, every other in-flight request that is not wireless is cancelled,
    // including name lookups, which use no socket.
    cancel_socket_requests(network_, request_, std::nullopt);
    return 0;
  }

  // Command 3 reads the guest's blocking flag and command 4 sets it from 0 or 4. The host socket
  // is not touched. Requests already waiting notice the change, since wait_or_fail reads the flag
  // on each attempt.
  s32 descriptor_flags(SocketSlot& s) {
    if (in().data.size() < 12) return kBadShape;
    const u32 command = word_at(in(), 4);
    if (command == 3) return s.non_blocking ? static_cast<s32>(kNonBlockingValue) : 0;
    if (command != 4) return kBadShape;
    const u32 value = word_at(in(), 8);
    if (value != 0 && value != kNonBlockingValue) return kBadShape;
    s.non_blocking = value == kNonBlockingValue;
    return 0;
  }

  // Only a would-block outcome on a blocking socket is waited out. With flags 0 it becomes
  // kNetworkRetry; with flags 4, or on a non-blocking socket, the guest gets -6 at once.
  s32 wait_or_fail(const SocketSlot& s, u32 flags, NetError error) const {
    const s32 outcome = net_error(error);
    const bool may_wait = !s.non_blocking && !(flags & kFlagDontWait);
    return outcome == kWouldBlock && may_wait ? kNetworkRetry : outcome;
  }

  s32 receive() {
    if (request_.inputs.size() != 1 || request_.outputs.empty() || request_.outputs.size() > 2) return kBadShape;
    if (in().data.size() < 8) return kBadShape;
    SocketSlot* s = slot(word_at(in(), 0));
    if (!s) return kBadDescriptor;
    const u32 flags = word_at(in(), 4);
    if (flags > kMaxFlags) return kBadShape;
    const bool with_source = request_.outputs.size() == 2;
    // Checked before receiving, because a datagram taken from the host socket could not be put
    // back if its source address then had nowhere to go.
    if (with_source && out(1).data.size() < 8) return kBadShape;
    platform::Ipv4Endpoint source;
    Buffer& data = out(0);
    const platform::IoResult got = s->socket->receive_from(
        data.data, source, {.out_of_band = (flags & kFlagOutOfBand) != 0, .peek = (flags & kFlagPeek) != 0});
    if (!got.ok()) return wait_or_fail(*s, flags, got.error);
    // The host wrote straight into the captured buffer without going through put, so the written
    // range is recorded by hand. 100 bytes received into a 1500-byte buffer record {0, 100}, and
    // the rest is not copied back.
    data.spans.push_back({0, static_cast<u32>(got.bytes)});
    if (with_source) put_address(out(1), 0, source);
    return static_cast<s32>(got.bytes);
  }

  // The payload is the first vector and the options the second, the reverse of where receive finds
  // its descriptor; uses_socket relies on the same layout.
  s32 send() {
    if (!request_.outputs.empty() || request_.inputs.size() != 2) return kBadShape;
    const Buffer& options = in(1);
    if (options.data.size() < 12) return kBadShape;
    SocketSlot* s = slot(word_at(options, 0));
    if (!s) return kBadDescriptor;
    const u32 flags = word_at(options, 4);
    if (flags > kMaxFlags) return kBadShape;
    // Only the out-of-band bit reaches the host call. The don't-wait bit takes effect in
    // wait_or_fail, and the peek bit is accepted without effect.
    const platform::SendFlags send_flags{.out_of_band = (flags & kFlagOutOfBand) != 0};
    platform::IoResult sent;
    // A non-zero word announces a destination address at offset 12, hence the 20 bytes required:
    // 12 plus 8.
    if (word_at(options, 8) != 0) {
      if (options.data.size() < 20) return kBadShape;
      const auto destination = parse_address(options.data.data() + 12);
      if (!destination) return kBadShape;
      sent = s->socket->send_to(in(0).data, *destination, send_flags);
    } else {
      sent = s->socket->send(in(0).data, send_flags);
    }
    if (!sent.ok()) return wait_or_fail(*s, flags, sent.error);
    // A short count is returned as it is; the remaining bytes are not retried.
    return static_cast<s32>(sent.bytes);
  }

  s32 interface_option() {
    if (request_.inputs.size() != 1 || in().data.size() < 8 || request_.outputs.size() != 2 || out(1).data.size() < 4) {
      return kBadShape;
    }
    if (word_at(in(), 0) != kInterfaceLevel) return kBadLevel;
    const InterfaceRecord& record = network_.refreshed_interface();
    Buffer& value = out(0);
    std::array<u8, 12> bytes{};
    u32 length = 0;
    // Each case only prepares bytes and length. The shared end checks that the value fits, writes
    // it and stores the length in the second output, so a new option needs just a case, with at
    // most 12 bytes.
    switch (word_at(in(), 4)) {
      case 0x1003: length = 4; break;
      case 0x1004:
        length = 6;
        std::copy(network_.mac.begin(), network_.mac.end(), bytes.begin());
        break;
      case 0x1005:
      case 0x4002:
        length = 4;
        store_be32(bytes.data(), record.address != 0 ? 1 : 0);
        break;
      case 0x4003:
        length = 12;
        store_be32(bytes.data(), record.address);
        store_be32(bytes.data() + 4, record.netmask);
        store_be32(bytes.data() + 8, record.broadcast);
        break;
      case 0xB003:
        length = 8;
        // Tests the size here too, so that a buffer that is too small still gets kBadShape from
        // the shared check, and only a large enough one learns that there is no name server.
        if (value.data.size() >= length && record.dns[0] == 0) return kRuntimeDown;
        store_be32(bytes.data(), record.dns[0]);
        store_be32(bytes.data() + 4, record.dns[1]);
        break;
      default: return kUnknownOption;
    }
    if (value.data.size() < length) return kBadShape;
    value.put(0, bytes.data(), length);
    out(1).word(0, length);
    return 0;
  }

  s32 name_lookup() {
    const bool by_name = request_.number == kHostByName;
    if (!terminated_name(in())) return kBadShape;
    const std::size_t out_size = out().data.size();
    if (by_name ? out_size != kHostEntrySize : out_size < 4) return kBadShape;
    // Only the first attempt starts a thread. Retries find the resolver in the request and go
    // straight to the done test.
    if (!request_.resolver) {
      u32 count = g_resolver_count.load();
      do {
        if (count >= kMaxResolvers) return kTooManyLookups;
      } while (!g_resolver_count.compare_exchange_weak(count, count + 1));
      std::shared_ptr<Resolver> resolver;
      try {
        resolver = std::make_shared<Resolver>(network_.runtime);
      } catch (...) {
        // No Resolver exists yet whose destructor would give the place back. Once construction
        // succeeds, ~Resolver does that.
        g_resolver_count.fetch_sub(1);
        throw;
      }
      request_.resolver = resolver;
      const std::string name{reinterpret_cast<const char*>(in().data.data())};
      // The thread owns a copy of the name and a share of the Resolver, so it can finish after the
      // request was cancelled or the device destroyed. Its place in the count stays taken until
      // then.
      std::thread([resolver, name] {
        resolver->address = platform::resolve_ipv4(name).value_or(0);
        // Pairs with the acquire load below: whoever sees done set also sees the address written
        // before it.
        resolver->done.store(true, std::memory_order_release);
      }).detach();
    }
    if (!request_.resolver->done.load(std::memory_order_acquire)) return kNetworkRetry;
    const u32 address = request_.resolver->address;
    // Address 0 stands for a failed lookup, reported as -1 by name and as 0 for the text form,
    // whose success value is 1.
    if (address == 0) return by_name ? -1 : 0;
    if (!by_name) {
      out().word(0, address);
      return 1;
    }
    // The entry holds pointers the guest will follow, so they are built from the buffer's guest
    // address. The name is at 0x010, the address at 0x110 and the address list at 0x340. The zero
    // word at 0x344 both ends that list and serves as the empty list that the second pointer
    // names.
    const u32 base = out().guest_address;
    std::array<u8, kHostEntrySize> entry{};
    store_be32(entry.data() + 0x000, base + 0x010);
    store_be32(entry.data() + 0x004, base + 0x344);
    store_be16(entry.data() + 0x008, 2);
    store_be16(entry.data() + 0x00A, 4);
    store_be32(entry.data() + 0x00C, base + 0x340);
    // Copies the whole input, not just the text. At the 256-byte limit it ends at 0x110, exactly
    // where the address begins.
    std::copy(in().data.begin(), in().data.end(), entry.begin() + 0x010);
    store_be32(entry.data() + 0x110, address);
    store_be32(entry.data() + 0x340, base + 0x110);
    out().put(0, entry.data(), kHostEntrySize);
    return 0;
  }

  WiiNetwork& network_;
  Request& request_;
};

// Knows where each operation keeps its descriptor: input 0 for the ioctls and receive, input 1 for
// send. A buffer shorter than a word yields no value and so matches no descriptor. A new operation
// that can wait on a socket must be added here, or closing the socket leaves it in flight.
bool uses_socket(const Request& request, u32 socket_word) {
  const auto first_word = [](const Buffer& buffer) -> std::optional<u32> {
    if (buffer.data.size() < 4) return std::nullopt;
    return word_at(buffer, 0);
  };
  if (request.command == kIosIoctl) {
    switch (request.number) {
      case kBind:
      case kConnect:
      case kDescriptorFlags:
      case kPeerAddress:
      case kLocalAddress:
      case kShutdown: return first_word(request.inputs[0]) == socket_word;
      default: return false;
    }
  }
  if (request.number == kReceive && !request.inputs.empty()) return first_word(request.inputs[0]) == socket_word;
  if (request.number == kSend && request.inputs.size() > 1) return first_word(request.inputs[1]) == socket_word;
  return false;
}

}  // namespace

Resolver::Resolver(std::shared_ptr<SocketRuntime> shared_runtime) : runtime(std::move(shared_runtime)) {}

Resolver::~Resolver() { g_resolver_count.fetch_sub(1); }

u32 resolver_count() { return g_resolver_count.load(); }

void cancel_socket_requests(WiiNetwork& network, const Request& closing, std::optional<u32> socket_word) {
  for (Request& request : network.requests) {
    // Requests are only flagged, not removed, so the list stays intact while the closing request,
    // itself possibly a member, is still running.
    if (&request == &closing || request.wireless) continue;
    if (!socket_word || uses_socket(request, *socket_word)) request.cancelled = true;
  }
}

s32 execute_socket(WiiNetwork& network, Request& request) { return SocketOperation{network, request}.run(); }

}  // namespace sablon::ios
