/*
 * Tests UDP ports by binding a short-lived IPv4 socket to them, and reads or rewrites the port at
 * the end of "host:port" text. Both searches go upward through the same single-port test and take
 * the first port that binds. Nothing is reserved: a port reported free can be taken before it is
 * bound for real.
 */
#include "launcher/net/udp_port.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/socket.hpp"

namespace {

constexpr int kDefaultLobbyPort = 7777;
constexpr int kGuestFirstPort = 7778;
constexpr int kGuestPortCount = 32;
constexpr int kDefaultWindow = 32;
constexpr std::size_t kHostRoom = 63;
constexpr u64 kGuestEndpointRoom = 16;  // "0.0.0.0:65535" and its terminator

bool valid_port(long port) { return port >= 1 && port <= 65535; }

}  // namespace

void zav_net_startup() {}

bool launcher_udp_port_available(int port) {
  using namespace sablon::platform;
  if (!valid_port(port)) return false;
  NetError error = NetError::None;
  // No address reuse: a port another socket holds must not count as free.
  auto socket = Socket::create(SocketType::Datagram, 0, false, error);
  if (!socket) return false;
  return socket->bind({kIpv4Any, static_cast<u16>(port)}) == NetError::None;
}

int launcher_udp_find_free_port(int start, int count) {
  const int first = valid_port(start) ? start : kDefaultLobbyPort;
  const int window = count >= 1 ? count : kDefaultWindow;
  // The window is cut at the last port: start 65530 with count 32 tries only 65530 to 65535.
  for (long port = first; port <= 65535 && port < static_cast<long>(first) + window; ++port)
    if (launcher_udp_port_available(static_cast<int>(port))) return static_cast<int>(port);
  return -1;
}

int launcher_udp_prepare_guest_bind(char* out, u64 size) {
  for (int port = kGuestFirstPort; port < kGuestFirstPort + kGuestPortCount; ++port) {
    if (!launcher_udp_port_available(port)) continue;
    if (!out || size < kGuestEndpointRoom) return -1;
    const int length = std::snprintf(out, size, "0.0.0.0:%d", port);
    return length >= 1 && static_cast<u64>(length) < size ? 0 : -1;
  }
  return -1;
}

int launcher_endpoint_port(const char* endpoint) {
  if (!endpoint || !*endpoint) return kDefaultLobbyPort;
  const char* colon = std::strrchr(endpoint, ':');
  if (!colon || !colon[1]) return kDefaultLobbyPort;
  // strtol's reading: leading blanks and a sign, up to the first non-digit; digits past the range clamp.
  const long port = std::strtol(colon + 1, nullptr, 10);
  // Text such as "lobby:abc" or "lobby:0" reads as 0, out of range, and falls back to 7777.
  return valid_port(port) ? static_cast<int>(port) : kDefaultLobbyPort;
}

int launcher_endpoint_set_port(char* endpoint, u64 size, int port) {
  if (!endpoint || size < 4 || !valid_port(port)) return -1;
  const std::string_view text{endpoint, strnlen(endpoint, size)};
  const auto colon = text.rfind(':');
  std::string host(text.substr(0, colon == std::string_view::npos ? text.size() : colon).substr(0, kHostRoom));
  if (host.empty()) host = "0.0.0.0";
  const int length = std::snprintf(endpoint, size, "%s:%d", host.c_str(), port);
  return length >= 1 && static_cast<u64>(length) < size ? 0 : -1;
}
