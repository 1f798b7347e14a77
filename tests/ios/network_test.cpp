#include "ios/network/network.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "guest_machine.hpp"
#include "ios/network/network_device.hpp"
#include "platform/socket.hpp"

namespace sablon::ios::testing {
namespace {

using platform::Ipv4Endpoint;
using platform::kIpv4Loopback;

constexpr u32 kIn = kScratch + 0x100;
constexpr u32 kOut = kScratch + 0x800;
constexpr u32 kTable = kScratch + 0x1000;
constexpr u32 kData = kScratch + 0x2000;
constexpr u32 kOptions = kScratch + 0x3000;
constexpr u32 kSource = kScratch + 0x3100;
constexpr u32 kPeek = 0x2;
constexpr u32 kDontWait = 0x4;

// The device's clock runs a millisecond for every 100 cycles the test steps the guest on, so that each
// step of the usual await is one service pass and the 30 s time-out lies 30,000 steps away, however
// often the device reads the clock and however fast the host runs.
u64 stepped_clock(void* context) { return static_cast<const CPUState*>(context)->cycles * 10'000; }

// Waits, in host time and without a deadline, until bytes wait at the host socket behind the guest's
// `socket`: the device has them to read at its next pass, however the host's stack moves them there.
void wait_until_readable(const WiiNetwork& network, s32 socket) {
  const SocketSlot& slot = network.sockets.at(static_cast<std::size_t>(socket));
  ASSERT_TRUE(slot.socket);
  platform::PollEntry entry{.socket = &*slot.socket, .want_read = true};
  platform::NetError error;
  while (!entry.readable) {
    ASSERT_TRUE(platform::poll_sockets({&entry, 1}, std::chrono::seconds(1), error)) << static_cast<int>(error);
    ASSERT_FALSE(entry.failed);
  }
}

// A host stream socket listening on the loopback interface, and where.
std::pair<platform::Socket, Ipv4Endpoint> loopback_listener() {
  platform::NetError error;
  auto listener = platform::Socket::create(platform::SocketType::Stream, 0, false, error);
  EXPECT_EQ(listener->bind({kIpv4Loopback, 0}), platform::NetError::None);
  EXPECT_EQ(listener->listen(1), platform::NetError::None);
  const Ipv4Endpoint at = *listener->local_endpoint(error);
  return {std::move(*listener), at};
}

class Network : public ::testing::Test {
 protected:
  void SetUp() override {
    fd_ = static_cast<u32>(m_.open("/dev/net/ip/top"));
    EXPECT_EQ(m_.ios.network, nullptr);  // made by the first request, not by the open
    EXPECT_EQ(ioctl(31, {}), 0);         // the socket runtime is up
    ASSERT_NE(m_.ios.network, nullptr);
    wii_network_set_clock(m_.ios.network, stepped_clock, &m_.cpu);
  }

  s32 ioctl(u32 number, std::initializer_list<u32> words, u32 out_length = 0, u32 at = kRecord) {
    u32 offset = 0;
    for (u32 word : words) {
      m_.put32(kIn + offset, word);
      offset += 4;
    }
    m_.record(at, 6, fd_, {number, kIn, offset, kOut, out_length});
    return m_.call(at);
  }
  // Puts a guest socket address (length 8, family 2, port, address) at `at`.
  void address(u32 at, Ipv4Endpoint endpoint) {
    m_.host(at)[0] = 8;
    m_.host(at)[1] = 2;
    store_be16(m_.host(at + 2), endpoint.port);
    store_be32(m_.host(at + 4), endpoint.address);
  }
  s32 create(u32 type) { return ioctl(15, {2, type, 0}); }
  void connect_record(s32 socket, Ipv4Endpoint to) {
    m_.put32(kIn, static_cast<u32>(socket));
    m_.put32(kIn + 4, 0);
    address(kIn + 8, to);
    m_.record(kRecord, 6, fd_, {4, kIn, 16, 0, 0});
  }
  s32 connect(s32 socket, Ipv4Endpoint to) {
    connect_record(socket, to);
    return m_.call();
  }
  s32 bind(s32 socket, Ipv4Endpoint to) {
    m_.put32(kIn, static_cast<u32>(socket));
    address(kIn + 8, to);
    m_.record(kRecord, 6, fd_, {2, kIn, 16, 0, 0});
    return m_.call();
  }
  void send_record(s32 socket, std::string_view data, std::optional<Ipv4Endpoint> to = {}, u32 flags = 0) {
    m_.put(kData, {reinterpret_cast<const u8*>(data.data()), data.size()});
    m_.put32(kOptions, static_cast<u32>(socket));
    m_.put32(kOptions + 4, flags);
    m_.put32(kOptions + 8, to ? 1 : 0);
    if (to) address(kOptions + 12, *to);
    m_.vectors(kTable, {{kData, static_cast<u32>(data.size())}, {kOptions, 20}});
    m_.record(kRecord, 7, fd_, {13, 2, 0, kTable});
  }
  s32 send(s32 socket, std::string_view data, std::optional<Ipv4Endpoint> to = {}) {
    send_record(socket, data, to);
    return m_.call();
  }
  void receive_record(s32 socket, u32 flags, u32 at) {
    m_.put32(kOptions + 0x40, static_cast<u32>(socket));
    m_.put32(kOptions + 0x44, flags);
    m_.vectors(kTable + 0x40, {{kOptions + 0x40, 8}, {kOut, 64}, {kSource, 8}});
    m_.record(at, 7, fd_, {12, 1, 2, kTable + 0x40});
  }
  // Waits in host time, with no deadline, until bytes or a datagram wait at the guest's `socket`: until
  // then a receive that peeks and does not wait answers would-block.
  void wait_readable(s32 socket) {
    do receive_record(socket, kPeek | kDontWait, kRecord);
    while (m_.call() == -6);
  }
  std::string received(s32 n) { return {reinterpret_cast<const char*>(m_.host(kOut)), static_cast<std::size_t>(n)}; }

  GuestMachine m_;
  u32 fd_ = 0;
  u64 clock_ = 0;
};

TEST_F(Network, TcpEchoesWithARealLoopbackPeer) {
  auto [listener, server] = loopback_listener();
  platform::NetError error;

  const s32 socket = create(1);
  ASSERT_GE(socket, 0);
  // The connection waits on the host's stack: the device is stepped on once the host has made it.
  connect_record(socket, server);
  m_.hand_over(kRecord);
  auto peer = listener.accept(error);
  ASSERT_TRUE(peer);
  EXPECT_EQ(m_.await(kRecord).result, 0);

  EXPECT_EQ(send(socket, "ping over tcp"), 13);
  std::array<u8, 64> buffer{};
  const auto got = peer->receive(buffer);
  ASSERT_EQ(got.bytes, 13u);
  // A blocking receive waits until the echo arrives.
  receive_record(socket, 0, kRecord + 0x40);
  m_.hand_over(kRecord + 0x40);
  m_.run_steps(100, 100);
  EXPECT_EQ(m_.get32(kRecord + 0x40), 7u);  // still waiting after 100 service passes
  ASSERT_EQ(peer->send({buffer.data(), got.bytes}).bytes, 13u);
  wait_until_readable(*m_.ios.network, socket);
  const s32 n = m_.await(kRecord + 0x40).result;
  ASSERT_EQ(n, 13);
  EXPECT_EQ(received(n), "ping over tcp");

  // Peer and local addresses in the guest's form.
  EXPECT_EQ(ioctl(6, {static_cast<u32>(socket)}, 8), 0);
  EXPECT_EQ(m_.get(kOut, 8), (std::vector<u8>{8, 2, u8(server.port >> 8), u8(server.port), 127, 0, 0, 1}));
}

TEST_F(Network, NonBlockingSocketsAndTheDontWaitFlagGiveWouldBlockAtOnce) {
  auto [listener, server] = loopback_listener();
  const s32 socket = create(1);
  EXPECT_EQ(ioctl(5, {static_cast<u32>(socket), 4, 4}), 0);
  EXPECT_EQ(ioctl(5, {static_cast<u32>(socket), 3, 0}), 4);
  EXPECT_EQ(ioctl(5, {static_cast<u32>(socket), 4, 1}), -28);
  s32 outcome = connect(socket, server);
  while (outcome == -26) outcome = connect(socket, server);  // in progress until the connection is up
  EXPECT_EQ(outcome, 0);
  receive_record(socket, 0, kRecord);
  EXPECT_EQ(m_.call(), -6);
  EXPECT_EQ(ioctl(5, {static_cast<u32>(socket), 4, 0}), 0);
  receive_record(socket, 0x4, kRecord);  // blocking socket, do-not-wait flag
  EXPECT_EQ(m_.call(), -6);
  receive_record(socket, 8, kRecord);
  EXPECT_EQ(m_.call(), -28);
}

TEST_F(Network, UdpEchoesAndReportsTheSource) {
  platform::NetError error;
  auto host = platform::Socket::create(platform::SocketType::Datagram, 0, false, error);
  ASSERT_EQ(host->bind({kIpv4Loopback, 0}), platform::NetError::None);
  const Ipv4Endpoint at_host = *host->local_endpoint(error);
  const s32 socket = create(2);
  ASSERT_EQ(bind(socket, {kIpv4Loopback, 0}), 0);
  ASSERT_EQ(ioctl(7, {static_cast<u32>(socket)}, 8), 0);
  const Ipv4Endpoint at_guest{load_be32(m_.host(kOut + 4)), load_be16(m_.host(kOut + 2))};

  EXPECT_EQ(send(socket, "datagram", at_host), 8);
  std::array<u8, 64> buffer{};
  Ipv4Endpoint source;
  ASSERT_EQ(host->receive_from(buffer, source).bytes, 8u);
  EXPECT_EQ(source, at_guest);
  ASSERT_EQ(host->send_to({buffer.data(), 8}, at_guest).bytes, 8u);
  wait_readable(socket);
  receive_record(socket, 0, kRecord);
  const s32 n = m_.call();
  ASSERT_EQ(n, 8);
  EXPECT_EQ(received(n), "datagram");
  EXPECT_EQ(m_.get(kSource, 8), (std::vector<u8>{8, 2, u8(at_host.port >> 8), u8(at_host.port), 127, 0, 0, 1}));
  // A datagram longer than the buffer is reported as too long.
  ASSERT_EQ(host->send_to(std::vector<u8>(100, 1), at_guest).bytes, 100u);
  wait_readable(socket);
  receive_record(socket, 0, kRecord);
  EXPECT_EQ(m_.call(), -35);
}

TEST_F(Network, ClosingASocketCancelsItsPendingReceive) {
  const s32 socket = create(2);
  ASSERT_EQ(bind(socket, {kIpv4Loopback, 0}), 0);
  receive_record(socket, 0, kRecord + 0x40);
  ASSERT_TRUE(m_.ring(kRecord + 0x40));
  m_.run_steps(100, 1000);
  EXPECT_EQ(m_.get32(kRecord + 0x40), 7u);  // still waiting
  EXPECT_EQ(ioctl(3, {static_cast<u32>(socket)}, 0, kRecord + 0x80), 0);
  EXPECT_EQ(m_.get32(kRecord + 0x40), 8u);
  EXPECT_EQ(static_cast<s32>(m_.get32(kRecord + 0x44)), -11);
  EXPECT_EQ(ioctl(3, {static_cast<u32>(socket)}), -8);  // closed
}

TEST_F(Network, NamesResolveOnTheirOwnThreads) {
  // The lookups take host time, on the host's clock; the guest keeps running meanwhile.
  wii_network_set_clock(m_.ios.network, nullptr, nullptr);
  constexpr u64 kPatience = 100'000'000'000;
  m_.put_text(kIn, "localhost");
  m_.record(kRecord, 6, fd_, {21, kIn, 10, kOut, 4});
  EXPECT_EQ(m_.call(kRecord, kPatience), 1);
  EXPECT_EQ(m_.get32(kOut), 0x7F000001u);
  m_.record(kRecord, 6, fd_, {17, kIn, 10, kOut, 1120});
  EXPECT_EQ(m_.call(kRecord, kPatience), 0);
  EXPECT_EQ(m_.get32(kOut), kOut + 0x10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_.host(kOut + 0x10))), "localhost");
  EXPECT_EQ(m_.get32(kOut + 0x110), 0x7F000001u);
  EXPECT_EQ(m_.get32(kOut + 0x340), kOut + 0x110);
  EXPECT_EQ(m_.get32(kOut + 0x344), 0u);
  m_.record(kRecord, 6, fd_, {17, kIn, 10, kOut, 1119});
  EXPECT_EQ(m_.call(kRecord, kPatience), -28);
  m_.put_text(kIn, "no-such-host.invalid");
  m_.record(kRecord, 6, fd_, {21, kIn, 21, kOut, 4});
  EXPECT_EQ(m_.call(kRecord, kPatience), 0);
  m_.record(kRecord, 6, fd_, {17, kIn, 21, kOut, 1120});
  EXPECT_EQ(m_.call(kRecord, kPatience), -1);
}

TEST_F(Network, SocketSlotsRunOutAfterTwentyFour) {
  for (int i = 0; i < 24; ++i) ASSERT_EQ(create(2), i);
  EXPECT_EQ(create(2), -33);
  EXPECT_EQ(ioctl(15, {2, 3, 0}), -5);
  EXPECT_EQ(ioctl(15, {2, 1, 17}), -5);
  EXPECT_EQ(ioctl(3, {24}), -8);
  m_.vectors(kTable, {});
  m_.record(kRecord, 7, fd_, {27, 0, 0, kTable});
  EXPECT_EQ(m_.call(), 0);  // close all
  EXPECT_EQ(create(2), 0);
}

TEST_F(Network, InterfaceOptionsDescribeTheHostInTheGuestsLayout) {
  const platform::InterfaceInfo host = platform::host_interface();
  // Runs option `number` at `level` with an io 0 of `size` bytes (pre-filled with EE) and io 1 for the length.
  auto option = [&](u32 level, u32 number, u32 size) {
    m_.put32(kIn, level);
    m_.put32(kIn + 4, number);
    std::memset(m_.host(kOut), 0xEE, 16);
    std::memset(m_.host(kSource), 0xEE, 4);
    m_.vectors(kTable, {{kIn, 8}, {kOut, size}, {kSource, 4}});
    m_.record(kRecord, 7, fd_, {28, 1, 2, kTable});
    return m_.call();
  };
  EXPECT_EQ(option(0xFFFF, 0x4003, 12), -51);
  EXPECT_EQ(option(0xFFFE, 0x9999, 12), -63);
  EXPECT_EQ(option(0xFFFE, 0x4003, 8), -28);
  EXPECT_EQ(load_be32(m_.host(kSource)), 0xEEEEEEEEu);  // nothing written

  ASSERT_EQ(option(0xFFFE, 0x4003, 16), 0);
  EXPECT_EQ(load_be32(m_.host(kOut)), host.address);
  EXPECT_EQ(load_be32(m_.host(kOut + 4)), host.netmask);
  EXPECT_EQ(load_be32(m_.host(kOut + 8)), host.address != 0 ? (host.address | ~host.netmask) : 0u);
  EXPECT_EQ(load_be32(m_.host(kOut + 12)), 0xEEEEEEEEu);
  EXPECT_EQ(load_be32(m_.host(kSource)), 12u);

  ASSERT_EQ(option(0xFFFE, 0x1005, 4), 0);
  EXPECT_EQ(load_be32(m_.host(kOut)), host.address != 0 ? 1u : 0u);
  ASSERT_EQ(option(0xFFFE, 0x1004, 8), 0);  // the MAC: six zero bytes without a profile
  EXPECT_EQ(m_.get(kOut, 8), (std::vector<u8>{0, 0, 0, 0, 0, 0, 0xEE, 0xEE}));
  EXPECT_EQ(load_be32(m_.host(kSource)), 6u);

  if (host.dns[0] == 0) {
    EXPECT_EQ(option(0xFFFE, 0xB003, 8), -38);
    EXPECT_EQ(load_be32(m_.host(kOut)), 0xEEEEEEEEu);
    EXPECT_EQ(load_be32(m_.host(kSource)), 0xEEEEEEEEu);
  } else {
    ASSERT_EQ(option(0xFFFE, 0xB003, 8), 0);
    EXPECT_EQ(load_be32(m_.host(kOut)), host.dns[0]);
    EXPECT_EQ(load_be32(m_.host(kOut + 4)), host.dns[1]);
    EXPECT_EQ(load_be32(m_.host(kSource)), 8u);
  }
}

TEST_F(Network, BuffersAreTakenUpTo64KiBAndOutputsAreCheckedWhenTheyArePublished) {
  const s32 socket = create(2);
  ASSERT_EQ(bind(socket, {kIpv4Loopback, 0}), 0);
  auto receive = [&](u32 size) {
    m_.put32(kOptions, static_cast<u32>(socket));
    m_.put32(kOptions + 4, 0x4);  // do not wait
    m_.vectors(kTable, {{kOptions, 8}, {kData, size}});
    m_.record(kRecord, 7, fd_, {12, 1, 1, kTable});
    return m_.call();
  };
  EXPECT_EQ(receive(0x10000), -6);  // taken, and nothing to receive
  EXPECT_EQ(receive(0x10001), -4);
  // An empty output outside guest memory passes the submission but not the publication.
  m_.record(kRecord, 6, fd_, {16, 0, 0, 0x70000000, 0});
  EXPECT_EQ(m_.call(), -4);
  m_.record(kRecord, 6, fd_, {16, 0, 0, kOut, 0});
  EXPECT_EQ(m_.call(), static_cast<s32>(platform::host_interface().address));
}

TEST_F(Network, TheWirelessDeviceFindsTheAccessPointWhenTheHostHasAnAddress) {
  const bool online = platform::host_interface().address != 0;
  const s32 wireless = m_.open("/dev/net/wd/command", 0x10003);
  if (!online) {
    EXPECT_EQ(wireless, -6);
    return;
  }
  ASSERT_GE(wireless, 0);
  EXPECT_EQ(m_.open("/dev/net/wd/command", 3), static_cast<s32>(0x80008002u));
  std::array<u8, 78> scan{};
  scan[1] = 0x02;  // report the networks
  scan[3] = 100;   // dwell 100 ms
  std::fill(scan.begin() + 4, scan.begin() + 10, 0xFF);
  m_.put(kIn, scan);
  m_.vectors(kTable, {{kIn, 78}, {kOut, 128}});
  m_.record(kRecord, 7, static_cast<u32>(wireless), {0x100A, 1, 1, kTable});
  ASSERT_TRUE(m_.ring(kRecord));
  const u64 start = m_.cpu.cycles;
  const Reply reply = m_.await(kRecord, 100'000, 200'000'000);
  EXPECT_EQ(reply.result, 0);
  EXPECT_GE(reply.replied - start, 72'900'000u);
  EXPECT_EQ(load_be16(m_.host(kOut)), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_.host(kOut + 2 + 0x0C))), "sablon");
  // Without the report flag the scan finishes at once with nothing found.
  scan[1] = 0;
  m_.put(kIn, scan);
  m_.record(kRecord, 7, static_cast<u32>(wireless), {0x100A, 1, 1, kTable});
  EXPECT_EQ(m_.call(), 0);
  EXPECT_EQ(load_be16(m_.host(kOut)), 0);
}

}  // namespace
}  // namespace sablon::ios::testing

namespace sablon::ios::testing {
namespace {

u64 held_clock(void* context) { return *static_cast<u64*>(context); }

TEST_F(Network, AWaitingReceiveTimesOutAfterThirtySecondsAndTheInFlightListIsBounded) {
  wii_network_set_clock(m_.ios.network, held_clock, &clock_);
  const s32 socket = create(2);
  ASSERT_EQ(bind(socket, {kIpv4Loopback, 0}), 0);
  // 24 receives in flight fill the list; the 25th, and any resubmission, is refused at once.
  for (u32 i = 0; i < 24; ++i) {
    receive_record(socket, 0, kRecord + 0x40 * (i + 1));
    ASSERT_TRUE(m_.ring(kRecord + 0x40 * (i + 1)));
  }
  m_.run_steps(24 * 3, 7000);
  receive_record(socket, 0, kRecord);
  EXPECT_EQ(m_.call(), -2);
  clock_ += 29'999'999'999;  // not yet
  m_.cpu.cycles += 7000;
  ASSERT_TRUE(m_.service());
  EXPECT_EQ(m_.get32(kRecord + 0x40), 7u);
  clock_ += 2'000'000;
  EXPECT_EQ(m_.await(kRecord + 0x40).result, -76);
}

}  // namespace
}  // namespace sablon::ios::testing
