// The parts of sockets that are the same on every host: the errors' names, name lookup, the resolver
// configuration's name servers and the outgoing address.
#include "platform/socket.hpp"
#include "platform/socket_layer.hpp"

#ifdef _WIN32
#include <winsock2.h>
// After winsock2.h, which it needs.
#include <ws2tcpip.h>

#include "platform/win32/errors.hpp"
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <array>
#include <string>

#include "base/utf8.hpp"

namespace sablon::platform {

namespace {

// Indexed by NetError's value, so the names must follow the enum's order; the assertion below
// catches a missing or extra name but not two swapped ones.
constexpr std::array kNetErrorNames{
    "none",
    "bad descriptor",
    "access denied",
    "invalid argument",
    "would block",
    "in progress",
    "already in progress",
    "not a socket",
    "message too long",
    "family unsupported",
    "address in use",
    "address unavailable",
    "network down",
    "network unreachable",
    "connection aborted",
    "connection reset",
    "no buffers",
    "already connected",
    "not connected",
    "timed out",
    "connection refused",
    "host unreachable",
    "other",
};
static_assert(kNetErrorNames.size() == static_cast<std::size_t>(NetError::Other) + 1);

}  // namespace

const char* net_error_name(NetError error) { return kNetErrorNames[static_cast<std::size_t>(error)]; }

std::vector<u32> parse_resolver_nameservers(std::string_view text) {
  std::vector<u32> servers;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The line is cut off before any check, so each `continue` still moves on; a last line without
    // a newline empties the text.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    constexpr std::string_view kKeyword = "nameserver";
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line.substr(start, kKeyword.size()) != kKeyword) continue;
    line.remove_prefix(start + kKeyword.size());
    // The keyword must end here: "nameservers" or a bare "nameserver" is passed over.
    if (line.empty() || (line.front() != ' ' && line.front() != '\t')) continue;
    const auto value_start = line.find_first_not_of(" \t");
    if (value_start == std::string_view::npos) continue;
    line.remove_prefix(value_start);
    // Stopping at a carriage return accepts files with Windows line ends. The copy provides the
    // terminating null that inet_pton needs.
    const std::string value{line.substr(0, line.find_first_of(" \t\r#;"))};
    in_addr parsed{};
    // An IPv6 server fails this conversion and is left out.
    if (::inet_pton(AF_INET, value.c_str(), &parsed) == 1) servers.push_back(ntohl(parsed.s_addr));
  }
  return servers;
}

// The name is UTF-8; Windows takes it as UTF-16 (its narrow lookup would read the ANSI code page).
std::optional<u32> resolve_ipv4(const std::string& name) {
  if (!socket_layer_started()) return std::nullopt;
#ifdef _WIN32
  if (!is_valid_utf8(name)) return std::nullopt;
  ADDRINFOW hints{};
  ADDRINFOW* results = nullptr;
  const std::wstring wide = win32::to_utf16(name);
  const auto lookup = [&] { return ::GetAddrInfoW(wide.c_str(), nullptr, &hints, &results); };
  const auto release = [&] { ::FreeAddrInfoW(results); };
#else
  addrinfo hints{};
  addrinfo* results = nullptr;
  const auto lookup = [&] { return ::getaddrinfo(name.c_str(), nullptr, &hints, &results); };
  const auto release = [&] { ::freeaddrinfo(results); };
#endif
  // Set after the lambdas, which is fine because they capture by reference and run later. Naming
  // one socket type keeps the lookup from repeating each address per type.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  if (lookup() != 0 || results == nullptr) return std::nullopt;
  std::optional<u32> address;
  if (results->ai_family == AF_INET && results->ai_addrlen >= sizeof(sockaddr_in)) {
    // Copied out before release frees the list it points into.
    address = ntohl(reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr.s_addr);
  }
  release();
  return address;
}

// Asks the routing table by way of a throwaway socket, which closes itself on every return.
std::optional<u32> outgoing_ipv4() {
  NetError error;
  auto probe = Socket::create(SocketType::Datagram, 0, false, error);
  if (!probe) return std::nullopt;
  // Connecting a datagram socket sends nothing; it only picks the route, and so the local address.
  if (probe->connect({0xC0000201, 9}) != NetError::None) return std::nullopt;
  const auto local = probe->local_endpoint(error);
  // The top byte identifies loopback: 0x7F000001 >> 24 is 127. Such an address, like zero, is of
  // no use to other hosts.
  if (!local || local->address == 0 || (local->address >> 24) == 127) return std::nullopt;
  return local->address;
}

}  // namespace sablon::platform
