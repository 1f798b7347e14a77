/*
 * Checks and formats direct join addresses and words join failures. The functions share no state,
 * and formatting does not repeat the port check, so callers run join_direct_allowed first.
 */
#include "launcher/screens/frame/join_rules.hpp"

#include <cstdio>

bool join_direct_allowed(const char* host, const char* port) {
  if (host == nullptr || host[0] == '\0' || port == nullptr || port[0] == '\0') return false;
  long value = 0;
  for (const char* c = port; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
    // Tested after each digit, so a long string of digits cannot overflow: the value never passes
    // 655359.
    if (value > 65535) return false;
  }
  return value >= 1;
}

bool join_direct_address(const char* host, const char* port, char* out, u64 size) {
  const char* h = host != nullptr && host[0] != '\0' ? host : "127.0.0.1";
  const char* p = port != nullptr && port[0] != '\0' ? port : "7777";
  const int n = std::snprintf(out, size, "lan:%s:%s", h, p);
  // snprintf returns the full length needed, so a result equal to size already means a cut
  // address.
  return n >= 0 && static_cast<u64>(n) < size;
}

const char* join_error_text(int code, bool direct) {
  if (code == -2) return "Incorrect password.";
  if (direct) {
    return code == -3 ? "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, "
                        "and the firewall allows the game port."
                      : "Could not join (lobby full, already started, or game/version mismatch).";
  }
  return code == -3 ? "No LAN/Direct IP lobby at that address." : "Could not join lobby.";
}
