// IPv4 sockets: TCP and UDP handles that close themselves, blocking or not, readiness polling, host name
// lookup, and the description of the interface the host uses for outgoing traffic. Errors are reported by
// meaning (NetError), never as raw operating-system numbers, so that callers can map them onto whatever
// their own peers expect.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/types.hpp"

namespace sablon::platform {

enum class NetError : u8 {
  None,
  BadDescriptor,
  AccessDenied,
  InvalidArgument,
  WouldBlock,
  InProgress,
  AlreadyInProgress,
  NotSocket,
  MessageTooLong,
  FamilyUnsupported,
  AddressInUse,
  AddressUnavailable,
  NetworkDown,
  NetworkUnreachable,
  ConnectionAborted,
  ConnectionReset,
  NoBuffers,
  AlreadyConnected,
  NotConnected,
  TimedOut,
  ConnectionRefused,
  HostUnreachable,
  Other,
};

// The meaning of an operating-system error number.
NetError net_error_from_errno(int error_number);
const char* net_error_name(NetError error);

// An IPv4 address and port, both in host byte order.
struct Ipv4Endpoint {
  u32 address = 0;
  u16 port = 0;
  friend bool operator==(const Ipv4Endpoint&, const Ipv4Endpoint&) = default;
};

constexpr u32 kIpv4Loopback = 0x7F000001;
constexpr u32 kIpv4Any = 0;

enum class SocketType : u8 { Stream, Datagram };
enum class ShutdownHow : u8 { Receive, Send, Both };

struct SendFlags {
  bool out_of_band = false;
};
struct ReceiveFlags {
  bool out_of_band = false;
  bool peek = false;
};

// The outcome of a transfer: bytes moved, or an error. A datagram longer than the buffer is reported as
// `truncated` with the bytes that fitted, and its error is MessageTooLong.
struct IoResult {
  std::size_t bytes = 0;
  NetError error = NetError::None;
  bool truncated = false;
  bool ok() const { return error == NetError::None; }
};

class Socket {
 public:
  Socket() = default;
  ~Socket() { close(); }
  Socket(Socket&& other) noexcept : handle_(std::exchange(other.handle_, -1)), datagram_(other.datagram_) {}
  Socket& operator=(Socket&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, -1);
      datagram_ = other.datagram_;
    }
    return *this;
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // An IPv4 socket; `protocol` 0 takes the type's usual one. Created blocking unless `non_blocking`.
  static std::optional<Socket> create(SocketType type, int protocol, bool non_blocking, NetError& error);

  bool is_open() const { return handle_ != -1; }
  NetError set_non_blocking(bool non_blocking);
  NetError set_reuse_address(bool reuse);
  NetError bind(Ipv4Endpoint local);
  NetError listen(int backlog);
  std::optional<Socket> accept(NetError& error, Ipv4Endpoint* peer = nullptr);
  // On a non-blocking socket InProgress means the outcome is read later with pending_error.
  NetError connect(Ipv4Endpoint remote);
  // The socket's pending error (the outcome of a non-blocking connect), cleared by reading it.
  NetError pending_error();
  NetError shutdown(ShutdownHow how);
  std::optional<Ipv4Endpoint> local_endpoint(NetError& error) const;
  std::optional<Ipv4Endpoint> peer_endpoint(NetError& error) const;

  // Sending never raises a broken-pipe signal; a closed peer shows as ConnectionReset or NotConnected.
  IoResult send(std::span<const u8> data, SendFlags flags = {});
  IoResult send_to(std::span<const u8> data, Ipv4Endpoint remote, SendFlags flags = {});
  IoResult receive(std::span<u8> out, ReceiveFlags flags = {});
  IoResult receive_from(std::span<u8> out, Ipv4Endpoint& source, ReceiveFlags flags = {});

  void close();
  // A descriptor, or a Windows socket.
  std::intptr_t native_handle() const { return handle_; }

 private:
  Socket(std::intptr_t handle, bool datagram) : handle_(handle), datagram_(datagram) {}
  std::intptr_t handle_ = -1;
  bool datagram_ = false;
};

// Readiness of several sockets at once, waiting at most `timeout` (zero: a probe that never blocks).
struct PollEntry {
  const Socket* socket = nullptr;
  bool want_read = false;
  bool want_write = false;
  // Results.
  bool readable = false;
  bool writable = false;
  bool failed = false;  // an error or hang-up is pending on the socket
};
// The number of entries with any result, or nothing (and `error`) when the poll itself failed.
std::optional<int> poll_sockets(std::span<PollEntry> entries, std::chrono::milliseconds timeout, NetError& error);

// The first IPv4 address of a host name or dotted address (blocking; run it off latency-sensitive threads).
std::optional<u32> resolve_ipv4(const std::string& name);

// The host's view of its outgoing IPv4 interface, all zero when it has no usable (non-loopback) address.
struct InterfaceInfo {
  u32 address = 0;
  u32 netmask = 0;
  u32 broadcast = 0;
  u32 dns[2] = {0, 0};
};
// The address the host would use for outgoing traffic, the netmask of the interface that owns it, and the
// first two IPv4 name servers of the resolver configuration. When the interfaces cannot be listed the
// netmask stays 0 and the broadcast is 255.255.255.255.
InterfaceInfo host_interface();

// The IPv4 name servers of a resolver configuration text ("nameserver A.B.C.D" lines), in order.
std::vector<u32> parse_resolver_nameservers(std::string_view text);

}  // namespace sablon::platform
