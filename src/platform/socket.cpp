/*
 * Implements the socket handle, readiness polling and the host interface description over POSIX
 * calls. Endpoints stay in host byte order and are converted by to_sockaddr and from_sockaddr at
 * the system call. Transfers run through retry_interrupted, which hides EINTR, and then
 * finish_transfer, which turns the raw count into an IoResult. Failures pass from errno through
 * last_error into a NetError, so errno must still be intact when a result is examined.
 */
#include "platform/socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/socket_layer.hpp"

namespace sablon::platform {

namespace {

struct ErrnoMeaning {
  int number;
  NetError meaning;
};

// Searched from the top, first match winning, so names that share a number on some host (EAGAIN
// and EWOULDBLOCK on Linux) may both stand here; as case labels of a switch they would clash.
constexpr std::array kErrnoMeanings{
    ErrnoMeaning{EBADF, NetError::BadDescriptor},
    ErrnoMeaning{EACCES, NetError::AccessDenied},
    ErrnoMeaning{EPERM, NetError::AccessDenied},
    ErrnoMeaning{EINVAL, NetError::InvalidArgument},
    ErrnoMeaning{EAGAIN, NetError::WouldBlock},
    ErrnoMeaning{EWOULDBLOCK, NetError::WouldBlock},
    ErrnoMeaning{EINPROGRESS, NetError::InProgress},
    ErrnoMeaning{EALREADY, NetError::AlreadyInProgress},
    ErrnoMeaning{ENOTSOCK, NetError::NotSocket},
    ErrnoMeaning{EMSGSIZE, NetError::MessageTooLong},
    ErrnoMeaning{EAFNOSUPPORT, NetError::FamilyUnsupported},
    ErrnoMeaning{EPFNOSUPPORT, NetError::FamilyUnsupported},
    ErrnoMeaning{EADDRINUSE, NetError::AddressInUse},
    ErrnoMeaning{EADDRNOTAVAIL, NetError::AddressUnavailable},
    ErrnoMeaning{ENETDOWN, NetError::NetworkDown},
    ErrnoMeaning{ENETUNREACH, NetError::NetworkUnreachable},
    ErrnoMeaning{ECONNABORTED, NetError::ConnectionAborted},
    ErrnoMeaning{ECONNRESET, NetError::ConnectionReset},
    // A write to a stream that has no connection (never made, or gone after a reset).
    ErrnoMeaning{EPIPE, NetError::NotConnected},
    ErrnoMeaning{ENOBUFS, NetError::NoBuffers},
    ErrnoMeaning{ENOMEM, NetError::NoBuffers},
    ErrnoMeaning{EISCONN, NetError::AlreadyConnected},
    ErrnoMeaning{ENOTCONN, NetError::NotConnected},
    ErrnoMeaning{EDESTADDRREQ, NetError::NotConnected},
    ErrnoMeaning{ETIMEDOUT, NetError::TimedOut},
    ErrnoMeaning{ECONNREFUSED, NetError::ConnectionRefused},
    ErrnoMeaning{EHOSTUNREACH, NetError::HostUnreachable},
    ErrnoMeaning{EHOSTDOWN, NetError::HostUnreachable},
};

// Call it directly after the failing call, before anything else can overwrite errno.
NetError last_error() { return net_error_from_errno(errno); }

// Port and address go to network order here: port 80 (0x0050) is stored as the bytes 00 50.
sockaddr_in to_sockaddr(Ipv4Endpoint endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.port);
  address.sin_addr.s_addr = htonl(endpoint.address);
  return address;
}

Ipv4Endpoint from_sockaddr(const sockaddr_in& address) {
  return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

// Without MSG_NOSIGNAL, writing to a stream whose peer has gone would raise SIGPIPE, which by
// default ends the process; with it the call fails with EPIPE, reported as NotConnected.
int send_flags(SendFlags flags) { return MSG_NOSIGNAL | (flags.out_of_band ? MSG_OOB : 0); }

// MSG_TRUNC makes a datagram socket report a datagram's full length; on a stream it would discard data.
int receive_flags(ReceiveFlags flags, bool datagram) {
  return (flags.out_of_band ? MSG_OOB : 0) | (flags.peek ? MSG_PEEK : 0) | (datagram ? MSG_TRUNC : 0);
}

// A count of 0 is a success: on a stream receive into a non-empty buffer it means the peer has
// finished sending, on a datagram socket an empty datagram. For a 150-byte datagram read into 100
// bytes, n is 150 and the result is 100 bytes, MessageTooLong, truncated.
IoResult finish_transfer(ssize_t n, std::size_t capacity) {
  if (n < 0) return {0, last_error(), false};
  // With MSG_TRUNC a datagram socket reports the datagram's full length, which exceeds what fitted.
  if (static_cast<std::size_t>(n) > capacity) return {capacity, NetError::MessageTooLong, true};
  return {static_cast<std::size_t>(n), NetError::None, false};
}

// Repeats the whole call, so `call` must be harmless to run again after EINTR. errno is consulted
// only for a negative result, since a successful call leaves an old value in it.
template <typename Call>
auto retry_interrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace

bool socket_layer_started() { return true; }

// Serves both errno and the value SO_ERROR yields, where 0 means that nothing went wrong. Numbers
// absent from the table become Other.
NetError net_error_from_errno(int error_number) {
  if (error_number == 0) return NetError::None;
  for (const auto& row : kErrnoMeanings) {
    if (row.number == error_number) return row.meaning;
  }
  return NetError::Other;
}

void Socket::close() {
  // The handle is set to -1 as it is closed, so a repeated close, or the destructor after it,
  // cannot close a descriptor number that has since been given to something else.
  if (handle_ >= 0) ::close(std::exchange(handle_, -1));
}

std::optional<Socket> Socket::create(SocketType type, int protocol, bool non_blocking, NetError& error) {
  // Setting close-on-exec at creation leaves no moment in which a program started by another
  // thread could inherit the descriptor.
  int kind = (type == SocketType::Stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC;
  if (non_blocking) kind |= SOCK_NONBLOCK;
  const int handle = ::socket(AF_INET, kind, protocol);
  if (handle < 0) {
    error = last_error();
    return std::nullopt;
  }
  error = NetError::None;
  // The datagram mark is kept because receive_flags later needs it to choose MSG_TRUNC.
  return Socket{handle, type == SocketType::Datagram};
}

NetError Socket::set_non_blocking(bool non_blocking) {
  // The current flags are read first because F_SETFL replaces the whole set; only O_NONBLOCK may
  // change.
  const int flags = ::fcntl(handle_, F_GETFL);
  if (flags < 0) return last_error();
  const int wanted = non_blocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return ::fcntl(handle_, F_SETFL, wanted) == 0 ? NetError::None : last_error();
}

// Has to come before bind, which is where the option is consulted.
NetError Socket::set_reuse_address(bool reuse) {
  const int value = reuse ? 1 : 0;
  return ::setsockopt(handle_, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value) == 0 ? NetError::None : last_error();
}

NetError Socket::bind(Ipv4Endpoint local) {
  const sockaddr_in address = to_sockaddr(local);
  return ::bind(handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? NetError::None
                                                                                           : last_error();
}

NetError Socket::listen(int backlog) { return ::listen(handle_, backlog) == 0 ? NetError::None : last_error(); }

// `peer` is written only on success. The new socket starts out blocking on Linux even when the
// listener is not, since accept4 is given no SOCK_NONBLOCK; call set_non_blocking on it if needed.
std::optional<Socket> Socket::accept(NetError& error, Ipv4Endpoint* peer) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  const int handle = retry_interrupted(
      [&] { return ::accept4(handle_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC); });
  if (handle < 0) {
    error = last_error();
    return std::nullopt;
  }
  error = NetError::None;
  if (peer) *peer = from_sockaddr(address);
  return Socket{handle, false};
}

// Deliberately outside retry_interrupted: a repeated connect would report the attempt already
// under way instead of its outcome.
NetError Socket::connect(Ipv4Endpoint remote) {
  const sockaddr_in address = to_sockaddr(remote);
  if (::connect(handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return NetError::None;
  // An interrupted connect goes on in the background, as a non-blocking one does.
  return errno == EINTR ? NetError::InProgress : last_error();
}

// Two kinds of error come back the same way: a failure of getsockopt itself, and the error it read
// from the socket. None means neither occurred.
NetError Socket::pending_error() {
  int value = 0;
  socklen_t length = sizeof value;
  if (::getsockopt(handle_, SOL_SOCKET, SO_ERROR, &value, &length) != 0) return last_error();
  return net_error_from_errno(value);
}

NetError Socket::shutdown(ShutdownHow how) {
  // Indexed by ShutdownHow, so the order must stay Receive, Send, Both.
  static constexpr int kHow[] = {SHUT_RD, SHUT_WR, SHUT_RDWR};
  return ::shutdown(handle_, kHow[static_cast<int>(how)]) == 0 ? NetError::None : last_error();
}

namespace {

using NameQuery = int (*)(int, sockaddr*, socklen_t*);

// getsockname and getpeername share one signature, which lets both endpoint methods use this body.
std::optional<Ipv4Endpoint> query_name(int handle, NameQuery query, NetError& error) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (query(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error = last_error();
    return std::nullopt;
  }
  error = NetError::None;
  return from_sockaddr(address);
}

}  // namespace

std::optional<Ipv4Endpoint> Socket::local_endpoint(NetError& error) const {
  return query_name(handle_, ::getsockname, error);
}

std::optional<Ipv4Endpoint> Socket::peer_endpoint(NetError& error) const {
  return query_name(handle_, ::getpeername, error);
}

// A stream may accept only part of the data, which still counts as success: `bytes` says how much
// went, and the caller must send the rest.
IoResult Socket::send(std::span<const u8> data, SendFlags flags) {
  const ssize_t n = retry_interrupted([&] { return ::send(handle_, data.data(), data.size(), send_flags(flags)); });
  return finish_transfer(n, data.size());
}

IoResult Socket::send_to(std::span<const u8> data, Ipv4Endpoint remote, SendFlags flags) {
  const sockaddr_in address = to_sockaddr(remote);
  const ssize_t n = retry_interrupted([&] {
    return ::sendto(handle_, data.data(), data.size(), send_flags(flags), reinterpret_cast<const sockaddr*>(&address),
                    sizeof address);
  });
  return finish_transfer(n, data.size());
}

IoResult Socket::receive(std::span<u8> out, ReceiveFlags flags) {
  const ssize_t n =
      retry_interrupted([&] { return ::recv(handle_, out.data(), out.size(), receive_flags(flags, datagram_)); });
  return finish_transfer(n, out.size());
}

IoResult Socket::receive_from(std::span<u8> out, Ipv4Endpoint& source, ReceiveFlags flags) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  const ssize_t n = retry_interrupted([&] {
    return ::recvfrom(handle_, out.data(), out.size(), receive_flags(flags, datagram_),
                      reinterpret_cast<sockaddr*>(&address), &length);
  });
  // A connected stream may report no source at all.
  source = length >= sizeof(sockaddr_in) && address.sin_family == AF_INET ? from_sockaddr(address) : Ipv4Endpoint{};
  return finish_transfer(n, out.size());
}

std::optional<int> poll_sockets(std::span<PollEntry> entries, std::chrono::milliseconds timeout, NetError& error) {
  // Up to 32 entries are polled from the stack; the heap is used only beyond that.
  constexpr std::size_t kInline = 32;
  std::array<pollfd, kInline> inline_fds{};
  std::vector<pollfd> heap_fds;
  std::span<pollfd> fds{inline_fds.data(), entries.size()};
  if (entries.size() > kInline) {
    heap_fds.resize(entries.size());
    fds = heap_fds;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // POLLPRI makes urgent (out-of-band) data count as readable as well.
    const short events =
        static_cast<short>((entries[i].want_read ? POLLIN | POLLPRI : 0) | (entries[i].want_write ? POLLOUT : 0));
    // poll ignores a negative descriptor and reports nothing for it, so an entry with no socket,
    // or with a closed one, keeps its place and the indices of both arrays stay aligned.
    fds[i] = {entries[i].socket ? static_cast<int>(entries[i].socket->native_handle()) : -1, events, 0};
  }
  const int n = retry_interrupted(
      [&] { return ::poll(fds.data(), static_cast<nfds_t>(fds.size()), static_cast<int>(timeout.count())); });
  if (n < 0) {
    error = last_error();
    return std::nullopt;
  }
  error = NetError::None;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].readable = (fds[i].revents & (POLLIN | POLLPRI)) != 0;
    entries[i].writable = (fds[i].revents & POLLOUT) != 0;
    // poll reports these three conditions unasked, so an entry that wants neither reading nor
    // writing can still come back as failed.
    entries[i].failed = (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
  }
  return n;
}

// Builds on outgoing_ipv4: without an address everything stays zero. The interface that owns the
// address then supplies the netmask, and the resolver configuration the name servers.
InterfaceInfo host_interface() {
  InterfaceInfo info;
  const auto outgoing = outgoing_ipv4();
  if (!outgoing) return info;
  info.address = *outgoing;

  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) != 0) {
    // This early return also leaves the name servers at zero.
    info.broadcast = 0xFFFFFFFF;
    return info;
  }
  for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
    // An interface may be listed without an address, so the pointer is tested before its family is
    // read.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask) continue;
    const u32 address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    if (address == info.address) {
      info.netmask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
    }
  }
  ::freeifaddrs(interfaces);
  // Sets all host bits: 0xC0A80114 with netmask 0xFFFFFF00 gives 0xC0A801FF. If no interface
  // matched, the netmask is 0 and the result is 0xFFFFFFFF.
  info.broadcast = info.address | ~info.netmask;

  std::ifstream config("/etc/resolv.conf", std::ios::binary);
  // A file that cannot be opened reads as empty text, which leaves the name servers at zero.
  const std::string text{std::istreambuf_iterator<char>(config), {}};
  const auto servers = parse_resolver_nameservers(text);
  for (std::size_t i = 0; i < servers.size() && i < 2; ++i) info.dns[i] = servers[i];
  return info;
}

}  // namespace sablon::platform
