/*
 * Holds a real UDP port and checks that the launcher's port functions treat it as taken, then runs
 * the endpoint text functions over tables of inputs. The port search counts its starting port as
 * the first candidate, so a search of one port from the held one finds nothing. The guest's bind
 * text is read back with launcher_endpoint_port, whose own rules the last test covers.
 */
#include "launcher/net/udp_port.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/socket.hpp"

namespace {

using namespace sablon::platform;

// A socket bound to a port the system chose, which `ss` lists as held.
struct HeldPort {
  HeldPort() {
    NetError error;
    socket = Socket::create(SocketType::Datagram, 0, false, error);
    EXPECT_TRUE(socket && socket->bind({kIpv4Any, 0}) == NetError::None);
    port = socket->local_endpoint(error)->port;
  }
  std::optional<Socket> socket;
  int port = 0;
};

#ifndef _WIN32
bool listed_by_ss(int port) {
  // -H drops the heading of ss, so a single line of output already means that a socket holds the
  // port.
  FILE* pipe = ::popen(("ss -lunH 'sport = :" + std::to_string(port) + "'").c_str(), "r");
  if (!pipe) return false;
  char line[512] = {};
  const bool any = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  return any;
}
#endif

TEST(UdpPort, AHeldPortIsSkipped) {
  HeldPort held;
#ifndef _WIN32
  // ss, which lists the port as held on its own account, is a Linux program.
  ASSERT_TRUE(listed_by_ss(held.port)) << held.port;
#endif
  EXPECT_FALSE(launcher_udp_port_available(held.port));
  const int next = launcher_udp_find_free_port(held.port, 32);
  EXPECT_GT(next, held.port);
  EXPECT_TRUE(launcher_udp_port_available(next));
  EXPECT_EQ(launcher_udp_find_free_port(held.port, 1), -1);
  for (int refused : {0, 65536, -1}) EXPECT_FALSE(launcher_udp_port_available(refused)) << refused;
}

TEST(UdpPort, GuestBindEndpoint) {
  char out[32];
  ASSERT_EQ(launcher_udp_prepare_guest_bind(out, sizeof out), 0);
  const int port = launcher_endpoint_port(out);
  EXPECT_EQ(std::string(out), "0.0.0.0:" + std::to_string(port));
  EXPECT_GE(port, 7778);
  EXPECT_LE(port, 7809);
  char small[15];
  EXPECT_EQ(launcher_udp_prepare_guest_bind(small, sizeof small), -1);
  EXPECT_EQ(launcher_udp_prepare_guest_bind(nullptr, 0), -1);
}

TEST(EndpointText, ReadsAndRewritesThePort) {
  struct Read {
    const char* text;
    int port;
  };
  // The port follows the last colon. A leading space, a plus sign and trailing letters are
  // tolerated, while 0, negative and too large numbers give the default 7777.
  for (const Read& r : {Read{"", 7777},
                        {nullptr, 7777},
                        {"lobby", 7777},
                        {"lobby:", 7777},
                        {"h:0", 7777},
                        {"h:70000", 7777},
                        {"a:b:7000", 7000},
                        {"h: +42x", 42},
                        {"h:-5", 7777},
                        {"h:99999999999999999999", 7777}})
    EXPECT_EQ(launcher_endpoint_port(r.text), r.port) << (r.text ? r.text : "(null)");

  struct Write {
    const char* before;
    unsigned size;
    int port;
    int result;
    const char* after;
  };
  // A result of -1 does not promise an untouched buffer: "host:65535" is cut to the seven
  // characters that fit in 8 bytes, while a size of 3 or port 0 leaves "h:1" as it was.
  for (const Write& w : {Write{":1234", 32, 9, 0, "0.0.0.0:9"},
                         {"", 32, 9, 0, "0.0.0.0:9"},
                         {"lobby", 32, 9, 0, "lobby:9"},
                         {"a:b:7000", 32, 80, 0, "a:b:80"},
                         {"host:1", 8, 65535, -1, "host:65"},
                         {"h:1", 3, 9, -1, "h:1"},
                         {"h:1", 32, 0, -1, "h:1"}}) {
    char buffer[64] = {};
    std::strcpy(buffer, w.before);
    EXPECT_EQ(launcher_endpoint_set_port(buffer, w.size, w.port), w.result) << w.before;
    EXPECT_STREQ(buffer, w.after) << w.before;
  }
  // A host of 100 characters is cut to 63 and the call still succeeds.
  char long_host[200];
  std::memset(long_host, 'h', 100);
  std::strcpy(long_host + 100, ":1");
  EXPECT_EQ(launcher_endpoint_set_port(long_host, sizeof long_host, 5), 0);
  EXPECT_EQ(std::string(long_host), std::string(63, 'h') + ":5");
}

}  // namespace
