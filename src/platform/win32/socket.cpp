/*
 * Carries IPv4 stream and datagram sockets, readiness polling and a lookup of the host's own
 * interface over Winsock. Socket::create starts Winsock on first use, so the calls on an open
 * socket rely on it having gone before. Endpoints are kept in host byte order and change to
 * network order only at the system call. Failures come back as NetError values, read from Winsock
 * right after the failing call and translated through one table. A Socket holds its handle as a
 * signed integer in which -1 means closed.
 */
#include "platform/socket.hpp"

#include <winsock2.h>

#include "platform/socket_layer.hpp"
// After winsock2.h, which they need.
#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <utility>

namespace sablon::platform {

namespace {

// One row of the translation. Several numbers may share a meaning, as WSAEHOSTUNREACH and
// WSAEHOSTDOWN do, so the table can be read from number to meaning but not back.
struct ErrorMeaning {
  int number;
  NetError meaning;
};

// Winsock's own numbers, and the C runtime's for the same conditions.
constexpr std::array kErrorMeanings{
    ErrorMeaning{WSAEBADF, NetError::BadDescriptor},
    ErrorMeaning{WSAEACCES, NetError::AccessDenied},
    ErrorMeaning{WSAEINVAL, NetError::InvalidArgument},
    ErrorMeaning{WSAEFAULT, NetError::InvalidArgument},
    ErrorMeaning{WSAEWOULDBLOCK, NetError::WouldBlock},
    ErrorMeaning{WSAEINPROGRESS, NetError::InProgress},
    ErrorMeaning{WSAEALREADY, NetError::AlreadyInProgress},
    ErrorMeaning{WSAENOTSOCK, NetError::NotSocket},
    ErrorMeaning{WSAEMSGSIZE, NetError::MessageTooLong},
    ErrorMeaning{WSAEAFNOSUPPORT, NetError::FamilyUnsupported},
    ErrorMeaning{WSAEPFNOSUPPORT, NetError::FamilyUnsupported},
    ErrorMeaning{WSAEADDRINUSE, NetError::AddressInUse},
    ErrorMeaning{WSAEADDRNOTAVAIL, NetError::AddressUnavailable},
    ErrorMeaning{WSAENETDOWN, NetError::NetworkDown},
    ErrorMeaning{WSAENETUNREACH, NetError::NetworkUnreachable},
    ErrorMeaning{WSAECONNABORTED, NetError::ConnectionAborted},
    ErrorMeaning{WSAECONNRESET, NetError::ConnectionReset},
    ErrorMeaning{WSAENOBUFS, NetError::NoBuffers},
    ErrorMeaning{WSAEISCONN, NetError::AlreadyConnected},
    ErrorMeaning{WSAENOTCONN, NetError::NotConnected},
    ErrorMeaning{WSAESHUTDOWN, NetError::NotConnected},
    ErrorMeaning{WSAEDESTADDRREQ, NetError::NotConnected},
    ErrorMeaning{WSAETIMEDOUT, NetError::TimedOut},
    ErrorMeaning{WSAECONNREFUSED, NetError::ConnectionRefused},
    ErrorMeaning{WSAEHOSTUNREACH, NetError::HostUnreachable},
    ErrorMeaning{WSAEHOSTDOWN, NetError::HostUnreachable},
    ErrorMeaning{EBADF, NetError::BadDescriptor},
    ErrorMeaning{EACCES, NetError::AccessDenied},
    ErrorMeaning{EPERM, NetError::AccessDenied},
    ErrorMeaning{EINVAL, NetError::InvalidArgument},
    ErrorMeaning{EAGAIN, NetError::WouldBlock},
    ErrorMeaning{EWOULDBLOCK, NetError::WouldBlock},
    ErrorMeaning{EINPROGRESS, NetError::InProgress},
    ErrorMeaning{EALREADY, NetError::AlreadyInProgress},
    ErrorMeaning{ENOTSOCK, NetError::NotSocket},
    ErrorMeaning{EMSGSIZE, NetError::MessageTooLong},
    ErrorMeaning{EAFNOSUPPORT, NetError::FamilyUnsupported},
    ErrorMeaning{EADDRINUSE, NetError::AddressInUse},
    ErrorMeaning{EADDRNOTAVAIL, NetError::AddressUnavailable},
    ErrorMeaning{ENETDOWN, NetError::NetworkDown},
    ErrorMeaning{ENETUNREACH, NetError::NetworkUnreachable},
    ErrorMeaning{ECONNABORTED, NetError::ConnectionAborted},
    ErrorMeaning{ECONNRESET, NetError::ConnectionReset},
    ErrorMeaning{EPIPE, NetError::NotConnected},
    ErrorMeaning{ENOBUFS, NetError::NoBuffers},
    ErrorMeaning{ENOMEM, NetError::NoBuffers},
    ErrorMeaning{EISCONN, NetError::AlreadyConnected},
    ErrorMeaning{ENOTCONN, NetError::NotConnected},
    ErrorMeaning{EDESTADDRREQ, NetError::NotConnected},
    ErrorMeaning{ETIMEDOUT, NetError::TimedOut},
    ErrorMeaning{ECONNREFUSED, NetError::ConnectionRefused},
    ErrorMeaning{EHOSTUNREACH, NetError::HostUnreachable},
};

// Older SDK headers lack the name.
constexpr DWORD kUdpConnectionReset = _WSAIOW(IOC_VENDOR, 12);

// Has to follow the failing call directly, since a later Winsock call on the same thread may
// overwrite the number.
NetError last_error() { return net_error_from_errno(WSAGetLastError()); }

// INVALID_SOCKET has all bits set, so the -1 of a closed Socket converts to it and Winsock refuses
// the call instead of acting on some other socket.
SOCKET as_socket(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

sockaddr_in to_sockaddr(Ipv4Endpoint endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.port);
  address.sin_addr.s_addr = htonl(endpoint.address);
  return address;
}

// Undoes to_sockaddr. The family is not looked at here, so a caller that may get another family
// has to test it first, as receive_from does.
Ipv4Endpoint from_sockaddr(const sockaddr_in& address) {
  return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

int receive_flags(ReceiveFlags flags) { return (flags.out_of_band ? MSG_OOB : 0) | (flags.peek ? MSG_PEEK : 0); }

// A datagram longer than the buffer fills it and fails with WSAEMSGSIZE.
IoResult finish_transfer(int n, std::size_t capacity, bool datagram) {
  // A count of zero is passed on as success; on a stream receive it means that the peer has ended
  // its side.
  if (n != SOCKET_ERROR) return {static_cast<std::size_t>(n), NetError::None, false};
  const int why = WSAGetLastError();
  // With a 512-byte buffer and a 1500-byte datagram the result is 512 bytes, MessageTooLong and
  // the last field true: the bytes that did fit are valid, the rest is lost.
  if (why == WSAEMSGSIZE && datagram) return {capacity, NetError::MessageTooLong, true};
  return {0, net_error_from_errno(why), false};
}

// Winsock takes lengths as int. A span of 3 GiB would turn negative in a bare cast; it is offered
// as 2147483647 bytes instead, and the returned count tells a stream's caller how far it got.
int clamp_length(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, 0x7FFFFFFF)); }

}  // namespace

// Winsock works only between a start and a cleanup; it is started once and left running.
bool socket_layer_started() {
  // The initialiser of a local static runs once even if several threads arrive together. Its
  // outcome is kept, so a failed start is not tried again.
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

NetError net_error_from_errno(int error_number) {
  // Zero reaches this from pending_error, where it says that the socket has no error waiting.
  if (error_number == 0) return NetError::None;
  // Winsock's numbers begin at 10000, far above the C runtime's, so one list can serve both
  // without a clash.
  for (const auto& row : kErrorMeanings) {
    if (row.number == error_number) return row.meaning;
  }
  return NetError::Other;
}

void Socket::close() {
  // The handle becomes -1 before closesocket runs, so a second close does nothing and cannot hit a
  // socket that has been given the same number since.
  if (handle_ != -1) closesocket(as_socket(std::exchange(handle_, -1)));
}

// An empty result comes with the reason in error; a socket comes with error set to None, whatever
// it held before.
std::optional<Socket> Socket::create(SocketType type, int protocol, bool non_blocking, NetError& error) {
  if (!socket_layer_started()) {
    error = NetError::NetworkDown;
    return std::nullopt;
  }
  // Without the no-inherit flag, a child process could hold a copy of the handle and keep the port
  // or the connection open after this process has closed it.
  const SOCKET handle = WSASocketW(AF_INET, type == SocketType::Stream ? SOCK_STREAM : SOCK_DGRAM, protocol, nullptr, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (handle == INVALID_SOCKET) {
    error = last_error();
    return std::nullopt;
  }
  // The second value marks a datagram socket. Receives use it to treat WSAEMSGSIZE as a cut-off
  // datagram, and send uses it to limit its peer check to streams.
  Socket socket{static_cast<std::intptr_t>(handle), type == SocketType::Datagram};
  if (type == SocketType::Datagram) {
    // A datagram refused by the peer's port would otherwise fail the socket's next receive.
    BOOL report = FALSE;
    // WSAIoctl requires this address when it is given no overlapped structure, though the count
    // itself is not used.
    DWORD returned = 0;
    WSAIoctl(handle, kUdpConnectionReset, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
  }
  // The assignment inside the condition hands the cause of a failed mode change to the caller. A
  // blocking socket needs no call, as Winsock creates sockets in that mode.
  if (non_blocking && (error = socket.set_non_blocking(true)) != NetError::None) return std::nullopt;
  error = NetError::None;
  return socket;
}

NetError Socket::set_non_blocking(bool non_blocking) {
  u_long value = non_blocking ? 1 : 0;
  return ioctlsocket(as_socket(handle_), FIONBIO, &value) == 0 ? NetError::None : last_error();
}

// Winsock's SO_REUSEADDR lets another socket take a port that is in active use; its closest match to
// the rebinding of a port in TIME_WAIT is the default behaviour. Exclusive use keeps ports apart.
NetError Socket::set_reuse_address(bool reuse) {
  // The sense is inverted: asking for reuse switches exclusive use off. The option has to be set
  // before bind to have an effect.
  const BOOL exclusive = reuse ? FALSE : TRUE;
  return setsockopt(as_socket(handle_), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                    sizeof exclusive) == 0
             ? NetError::None
             : last_error();
}

NetError Socket::bind(Ipv4Endpoint local) {
  const sockaddr_in address = to_sockaddr(local);
  // The leading :: picks Winsock's function, as the bare name would find this member. With port 0
  // Windows chooses a free port, which local_endpoint can then report.
  return ::bind(as_socket(handle_), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? NetError::None
                                                                                                      : last_error();
}

NetError Socket::listen(int backlog) {
  return ::listen(as_socket(handle_), backlog) == 0 ? NetError::None : last_error();
}

// The peer pointer may be null when the caller does not want the address. On failure it is left
// untouched, and error tells why, WouldBlock being the plain case of a non-blocking listener with
// nobody waiting.
std::optional<Socket> Socket::accept(NetError& error, Ipv4Endpoint* peer) {
  sockaddr_in address{};
  int length = sizeof address;
  const SOCKET handle = ::accept(as_socket(handle_), reinterpret_cast<sockaddr*>(&address), &length);
  if (handle == INVALID_SOCKET) {
    error = last_error();
    return std::nullopt;
  }
  // Keeps a child process started later from inheriting the connection and holding it open.
  SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
  // An accepted socket inherits the listener's non-blocking mode here; elsewhere it starts blocking.
  u_long blocking = 0;
  ioctlsocket(handle, FIONBIO, &blocking);
  error = NetError::None;
  if (peer) *peer = from_sockaddr(address);
  // Only stream sockets accept connections, so the datagram mark is false.
  return Socket{static_cast<std::intptr_t>(handle), false};
}

NetError Socket::connect(Ipv4Endpoint remote) {
  const sockaddr_in address = to_sockaddr(remote);
  if (::connect(as_socket(handle_), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return NetError::None;
  }
  // A non-blocking connect under way reports that it would block.
  const int why = WSAGetLastError();
  // This translation stays out of the table because WSAEWOULDBLOCK has to remain WouldBlock for
  // sends and receives. After InProgress, the caller can wait with poll_sockets until the socket
  // is writable or failed, then read the outcome from pending_error.
  return why == WSAEWOULDBLOCK ? NetError::InProgress : net_error_from_errno(why);
}

// Gives the outcome of work that finished in the background, such as a non-blocking connect.
// Reading SO_ERROR also clears it, so asking again does not repeat the same failure.
NetError Socket::pending_error() {
  int value = 0;
  int length = sizeof value;
  if (getsockopt(as_socket(handle_), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&value), &length) != 0) {
    return last_error();
  }
  return net_error_from_errno(value);
}

NetError Socket::shutdown(ShutdownHow how) {
  // Indexed by the value of ShutdownHow, so the order here (receive, send, both, from 0) and the
  // enum's order have to change together.
  static constexpr int kHow[] = {SD_RECEIVE, SD_SEND, SD_BOTH};
  return ::shutdown(as_socket(handle_), kHow[static_cast<int>(how)]) == 0 ? NetError::None : last_error();
}

namespace {

using NameQuery = int(WSAAPI*)(SOCKET, sockaddr*, int*);

// Serves getsockname and getpeername, which share a signature. For a socket without a peer,
// getpeername fails with WSAENOTCONN; send depends on that arriving here as NotConnected.
std::optional<Ipv4Endpoint> query_name(std::intptr_t handle, NameQuery query, NetError& error) {
  sockaddr_in address{};
  int length = sizeof address;
  if (query(as_socket(handle), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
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

IoResult Socket::send(std::span<const u8> data, SendFlags flags) {
  const int n = ::send(as_socket(handle_), reinterpret_cast<const char*>(data.data()), clamp_length(data.size()),
                       flags.out_of_band ? MSG_OOB : 0);
  // False even on a datagram socket: a datagram that is too long is not sent at all, so the count
  // has to be 0, not the size of the data.
  IoResult result = finish_transfer(n, data.size(), false);
  // A stream without a peer, never connected or gone, reports it as a broken pipe does elsewhere; the
  // system may call it a reset or an abort.
  if (!datagram_ && (result.error == NetError::ConnectionReset || result.error == NetError::ConnectionAborted)) {
    // The question to getpeername has an error variable of its own, so that it does not replace
    // the send's. If a peer is still known, or the query fails in another way, the reset or abort
    // is reported unchanged.
    NetError peer_error = NetError::None;
    if (!peer_endpoint(peer_error) && peer_error == NetError::NotConnected) result.error = NetError::NotConnected;
  }
  return result;
}

IoResult Socket::send_to(std::span<const u8> data, Ipv4Endpoint remote, SendFlags flags) {
  const sockaddr_in address = to_sockaddr(remote);
  const int n = ::sendto(as_socket(handle_), reinterpret_cast<const char*>(data.data()), clamp_length(data.size()),
                         flags.out_of_band ? MSG_OOB : 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  return finish_transfer(n, data.size(), false);
}

IoResult Socket::receive(std::span<u8> out, ReceiveFlags flags) {
  const int n =
      ::recv(as_socket(handle_), reinterpret_cast<char*>(out.data()), clamp_length(out.size()), receive_flags(flags));
  return finish_transfer(n, out.size(), datagram_);
}

IoResult Socket::receive_from(std::span<u8> out, Ipv4Endpoint& source, ReceiveFlags flags) {
  // Zeroed so that the family test below fails when the call writes no address, as length alone
  // would still look complete. The source is then an empty endpoint.
  sockaddr_in address{};
  int length = sizeof address;
  const int n = ::recvfrom(as_socket(handle_), reinterpret_cast<char*>(out.data()), clamp_length(out.size()),
                           receive_flags(flags), reinterpret_cast<sockaddr*>(&address), &length);
  // A connected stream may report no source at all.
  source = length >= static_cast<int>(sizeof(sockaddr_in)) && address.sin_family == AF_INET ? from_sockaddr(address)
                                                                                            : Ipv4Endpoint{};
  return finish_transfer(n, out.size(), datagram_);
}

// Returns how many sockets had something to report, 0 when the time ran out and nothing when the
// poll itself failed. The findings are written into the entries.
std::optional<int> poll_sockets(std::span<PollEntry> entries, std::chrono::milliseconds timeout, NetError& error) {
  // WSAPoll refuses entries without a socket, and a call with none at all: those are left out.
  std::vector<WSAPOLLFD> fds;
  // The index in entries from which each polled socket came. If the second of three entries is
  // closed, owners is {0, 2}, and the result in fds[1] belongs to entries[2].
  std::vector<std::size_t> owners;
  fds.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Cleared before the skip, so an entry that is left out does not keep the flags of an earlier
    // poll.
    entries[i].readable = entries[i].writable = entries[i].failed = false;
    if (!entries[i].socket || !entries[i].socket->is_open()) continue;
    // Errors and hang-ups are reported without being asked for; WSAPoll rejects a request that
    // names them.
    const short events = static_cast<short>((entries[i].want_read ? POLLRDNORM | POLLRDBAND : 0) |
                                            (entries[i].want_write ? POLLWRNORM : 0));
    fds.push_back({as_socket(entries[i].socket->native_handle()), events, 0});
    owners.push_back(i);
  }
  if (fds.empty()) {
    // As poll with no descriptors: it waits out the timeout, a negative one for ever.
    if (timeout.count() != 0) Sleep(timeout.count() < 0 ? INFINITE : static_cast<DWORD>(timeout.count()));
    error = NetError::None;
    return 0;
  }
  // A negative timeout waits without limit and zero returns at once.
  const int n = WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), static_cast<INT>(timeout.count()));
  if (n == SOCKET_ERROR) {
    error = last_error();
    return std::nullopt;
  }
  error = NetError::None;
  for (std::size_t k = 0; k < fds.size(); ++k) {
    PollEntry& entry = entries[owners[k]];
    // The peer's end of its stream shows as a hang-up here; a read returns at once, as from a readable one.
    entry.readable =
        (fds[k].revents & (POLLRDNORM | POLLRDBAND)) != 0 || (entry.want_read && (fds[k].revents & POLLHUP));
    entry.writable = (fds[k].revents & POLLWRNORM) != 0;
    // An entry that wants to read can be readable and failed together after a hang-up: the peer is
    // gone, but bytes it sent earlier may still be waiting.
    entry.failed = (fds[k].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
  }
  return n;
}

// Fills in as much as can be learnt: nothing beyond the defaults without an outgoing address, the
// address and a general broadcast if the adapters cannot be listed, otherwise the netmask and name
// servers too.
InterfaceInfo host_interface() {
  InterfaceInfo info;
  const auto outgoing = outgoing_ipv4();
  if (!outgoing) return info;
  info.address = *outgoing;

  // The adapter that owns the address gives its prefix length and its name servers.
  ULONG size = 16 << 10;
  std::vector<u8> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // When the buffer is too small, the call writes the size it needs into size, and the next round
  // allocates that much. The list can grow between two calls, hence more than one retry; the
  // starting value of result lets the first round run.
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) {
    info.broadcast = 0xFFFFFFFF;
    return info;
  }
  // The list and what its pointers lead to lie inside buffer, which therefore must not be resized
  // or freed during the walk.
  for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next) {
    bool owns = false;
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      const sockaddr* address = unicast->Address.lpSockaddr;
      if (!address || address->sa_family != AF_INET) continue;
      if (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) != info.address) continue;
      const ULONG prefix = std::min<ULONG>(unicast->OnLinkPrefixLength, 32);
      // A prefix of 24 shifts the ones left by 8 and gives 0xFFFFFF00. Prefix 0 is handled apart
      // because shifting a 32-bit value by 32 is undefined, and the cap at 32 keeps the
      // subtraction from wrapping.
      info.netmask = prefix == 0 ? 0 : ~u32{0} << (32 - prefix);
      owns = true;
    }
    if (!owns) continue;
    std::size_t found = 0;
    // Takes the first two IPv4 servers in the adapter's order; a skipped entry does not use up a
    // place.
    for (auto* server = adapter->FirstDnsServerAddress; server && found < 2; server = server->Next) {
      const sockaddr* address = server->Address.lpSockaddr;
      if (!address || address->sa_family != AF_INET) continue;
      info.dns[found++] = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    }
    break;
  }
  info.broadcast = info.address | ~info.netmask;
  return info;
}

}  // namespace sablon::platform
