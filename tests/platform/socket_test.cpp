/*
 * Runs the socket layer against the host's own network stack over loopback, and checks its error
 * mapping, name lookup, resolver parsing and interface facts. Both ends of a connection live on
 * one thread, so order matters: a blocking call comes only after the other end has connected or
 * sent, and a non-blocking socket is polled before a read that expects data. Each listener or
 * datagram socket gets its port from the system, and the other end takes the address from there.
 */
#include "platform/socket.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace sablon::platform {
namespace {

using namespace std::chrono_literals;

Socket make(SocketType type, bool non_blocking = false) {
  NetError error;
  auto socket = Socket::create(type, 0, non_blocking, error);
  EXPECT_TRUE(socket) << net_error_name(error);
  return std::move(*socket);
}

// Port 0 lets the system pick a free port, so no test depends on a fixed one; the real port is
// known only by reading the local endpoint back after the bind.
Ipv4Endpoint bound_loopback(Socket& socket) {
  EXPECT_EQ(socket.bind({kIpv4Loopback, 0}), NetError::None);
  NetError error;
  const auto local = socket.local_endpoint(error);
  EXPECT_TRUE(local);
  EXPECT_EQ(local->address, kIpv4Loopback);
  EXPECT_NE(local->port, 0);
  return *local;
}

// A failed poll counts as zero ready sockets, so an error and the two-second timeout both come
// back as false.
bool wait_readable(const Socket& socket) {
  PollEntry entry{.socket = &socket, .want_read = true};
  NetError error;
  return poll_sockets({&entry, 1}, 2000ms, error).value_or(0) == 1 && entry.readable;
}

TEST(Socket, TcpEchoesOverLoopbackBlockingAndNot) {
  Socket listener = make(SocketType::Stream);
  ASSERT_EQ(listener.set_reuse_address(true), NetError::None);
  const Ipv4Endpoint server = bound_loopback(listener);
  ASSERT_EQ(listener.listen(4), NetError::None);

  // With a non-blocking client, connect returns before anything is accepted; over loopback it may
  // also finish at once, so both results are right.
  Socket client = make(SocketType::Stream, /*non_blocking=*/true);
  const NetError connecting = client.connect(server);
  ASSERT_TRUE(connecting == NetError::None || connecting == NetError::InProgress) << net_error_name(connecting);
  PollEntry ready{.socket = &client, .want_write = true};
  NetError error;
  ASSERT_EQ(poll_sockets({&ready, 1}, 2000ms, error), 1);
  EXPECT_TRUE(ready.writable);
  // Writable only says that the attempt has ended, a failed one included; the pending error tells
  // which.
  EXPECT_EQ(client.pending_error(), NetError::None);

  Ipv4Endpoint peer;
  auto accepted = listener.accept(error, &peer);
  ASSERT_TRUE(accepted) << net_error_name(error);
  EXPECT_EQ(peer.address, kIpv4Loopback);

  // Nothing sent yet: the non-blocking side would block, peeking leaves data in place.
  std::array<u8, 16> buffer{};
  EXPECT_EQ(client.receive(buffer).error, NetError::WouldBlock);
  const std::array<u8, 5> hello{'h', 'e', 'l', 'l', 'o'};
  ASSERT_EQ(client.send(hello).bytes, 5u);
  std::array<u8, 5> echoed{};
  ASSERT_EQ(accepted->receive(echoed).bytes, 5u);  // blocking side waits for it
  ASSERT_EQ(accepted->send(echoed).bytes, 5u);
  ASSERT_TRUE(wait_readable(client));
  EXPECT_EQ(client.receive(buffer, {.peek = true}).bytes, 5u);
  const IoResult got = client.receive(buffer);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + got.bytes), "hello");

  EXPECT_EQ(client.peer_endpoint(error)->port, server.port);
  // Only the sending half is closed; the client sees that as a readable socket that yields zero
  // bytes.
  EXPECT_EQ(accepted->shutdown(ShutdownHow::Send), NetError::None);
  ASSERT_TRUE(wait_readable(client));
  EXPECT_EQ(client.receive(buffer).bytes, 0u);  // orderly end of stream
}

TEST(Socket, WritingToAClosedPeerReportsResetWithoutASignal) {
  Socket listener = make(SocketType::Stream);
  const Ipv4Endpoint server = bound_loopback(listener);
  ASSERT_EQ(listener.listen(1), NetError::None);
  Socket client = make(SocketType::Stream);
  ASSERT_EQ(client.connect(server), NetError::None);
  NetError error;
  {
    // The accepted socket lives only in this block, so the server's end is gone before the first
    // send.
    auto accepted = listener.accept(error);
    ASSERT_TRUE(accepted);
  }
  const std::array<u8, 1024> data{};
  NetError last = NetError::None;
  // The first sends may succeed, since they only fill the local buffer. A later one meets the
  // reset, or a broken pipe, which maps to NotConnected; a SIGPIPE would end the whole test
  // process instead.
  while (last == NetError::None) {  // until the peer's reset has come back, however long that takes
    last = client.send(data).error;
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(last == NetError::ConnectionReset || last == NetError::NotConnected) << net_error_name(last);
}

TEST(Socket, UdpEchoReportsSourcesAndTruncatedDatagrams) {
  Socket a = make(SocketType::Datagram);
  Socket b = make(SocketType::Datagram, /*non_blocking=*/true);
  const Ipv4Endpoint at_a = bound_loopback(a);
  const Ipv4Endpoint at_b = bound_loopback(b);

  std::array<u8, 8> small{};
  Ipv4Endpoint source;
  EXPECT_EQ(b.receive_from(small, source).error, NetError::WouldBlock);

  const std::array<u8, 12> datagram{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_EQ(a.send_to(datagram, at_b).bytes, 12u);
  ASSERT_TRUE(wait_readable(b));
  // Twelve bytes meet a buffer of eight: the first eight are delivered, so the last slot holds 8,
  // and the call reports both a count and an error.
  const IoResult cut = b.receive_from(small, source);
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(cut.error, NetError::MessageTooLong);
  EXPECT_EQ(cut.bytes, 8u);
  EXPECT_EQ(small[7], 8);
  EXPECT_EQ(source, at_a);

  ASSERT_EQ(b.send_to({datagram.data(), 4}, at_a).bytes, 4u);
  std::array<u8, 64> whole{};
  const IoResult got = a.receive_from(whole, source);
  EXPECT_TRUE(got.ok());
  EXPECT_FALSE(got.truncated);
  EXPECT_EQ(got.bytes, 4u);
  EXPECT_EQ(source, at_b);
}

TEST(Socket, RefusedConnectionsAndMisuseMapByMeaning) {
  // Binding without listening yields a port that was free a moment ago, which makes a refusal
  // likely to be the real answer.
  Socket unused = make(SocketType::Stream);
  const Ipv4Endpoint nobody = bound_loopback(unused);
  unused.close();  // the port is now closed: nothing listens there
  Socket client = make(SocketType::Stream);
  EXPECT_EQ(client.connect(nobody), NetError::ConnectionRefused);

  Socket fresh = make(SocketType::Stream);
  std::array<u8, 4> buffer{};
  EXPECT_EQ(fresh.send(buffer).error, NetError::NotConnected);
  NetError error;
  EXPECT_FALSE(fresh.peer_endpoint(error));
  EXPECT_EQ(error, NetError::NotConnected);

  Socket first = make(SocketType::Datagram);
  const Ipv4Endpoint taken = bound_loopback(first);
  Socket second = make(SocketType::Datagram);
  // The first socket is still open and neither asked to reuse addresses, so the same address and
  // port must be refused.
  EXPECT_EQ(second.bind(taken), NetError::AddressInUse);
}

TEST(Socket, ErrnoMeaningsCoverTheStandardCases) {
  const std::pair<int, NetError> cases[] = {
      {0, NetError::None},
      {EAGAIN, NetError::WouldBlock},
      {EINPROGRESS, NetError::InProgress},
      {EALREADY, NetError::AlreadyInProgress},
      {ECONNREFUSED, NetError::ConnectionRefused},
      {EPIPE, NetError::NotConnected},
      {EMSGSIZE, NetError::MessageTooLong},
      {ETIMEDOUT, NetError::TimedOut},
      {ENOTCONN, NetError::NotConnected},
      {EISCONN, NetError::AlreadyConnected},
      {ENOENT, NetError::Other},
  };
  // EPIPE and ENOTCONN share one meaning, and a number with no network meaning, such as ENOENT,
  // becomes Other.
  for (auto [number, meaning] : cases) EXPECT_EQ(net_error_from_errno(number), meaning) << number;
}

TEST(Socket, LocalhostResolvesToLoopbackAndUnknownNamesDoNot) {
  EXPECT_EQ(resolve_ipv4("localhost"), kIpv4Loopback);
  EXPECT_EQ(resolve_ipv4("10.1.2.3"), 0x0A010203u);
  EXPECT_FALSE(resolve_ipv4("no-such-host.invalid"));
}

TEST(Socket, ResolverConfigurationYieldsIpv4ServersInOrder) {
  const auto servers = parse_resolver_nameservers(
      "# comment\nnameserver 10.0.0.1\n  nameserver\t192.168.1.254 # router\nnameserver ::1\n"
      "nameservers 1.1.1.1\nsearch example.org\nnameserver 8.8.8.8");
  // Leading blanks, a tab and a trailing comment are accepted, as is a last line without a
  // newline; the IPv6 server and the longer keyword "nameservers" are passed over.
  EXPECT_EQ(servers, (std::vector<u32>{0x0A000001, 0xC0A801FE, 0x08080808}));
  EXPECT_TRUE(parse_resolver_nameservers("").empty());
}

TEST(Socket, HostInterfaceIsConsistentWhenTheHostHasAnAddress) {
  const InterfaceInfo info = host_interface();
  if (info.address == 0) {
    EXPECT_EQ(info.netmask, 0u);
    EXPECT_EQ(info.broadcast, 0u);
    return;
  }
  EXPECT_NE(info.address >> 24, 127u);
  if (info.netmask != 0) {
    EXPECT_EQ(info.broadcast, info.address | ~info.netmask);
    EXPECT_EQ(~info.netmask & (~info.netmask + 1), 0u) << "netmask bits must be contiguous";
  }
}

}  // namespace
}  // namespace sablon::platform
