/*
 * Runs the diagnostics server against real TCP clients on one thread. The server makes progress
 * only inside diag_server_poll, so each test alternates polling with non-blocking reads until the
 * expected bytes or a close arrive. Handlers are called from within a poll and queue their replies
 * on the server they are given. Limits and handlers are set before the clients connect, and some
 * calls are expected to be refused because of when they are made.
 */
#include "diagnostics/diag_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/socket.hpp"

namespace {

using sablon::platform::NetError;
using sablon::platform::Socket;
using sablon::platform::SocketType;

// A real TCP client on the loopback interface, non-blocking so that the test drives both ends.
class Client {
 public:
  // Connects while the socket still blocks, so the connection is complete when the constructor
  // returns. The system's listen backlog takes it without any poll by the server. Switching to
  // non-blocking comes last, because a non-blocking connect may return before it has finished.
  explicit Client(u16 port) {
    NetError error = NetError::None;
    socket_ = Socket::create(SocketType::Stream, 0, false, error);
    EXPECT_TRUE(socket_);
    EXPECT_EQ(socket_->connect({sablon::platform::kIpv4Loopback, port}), NetError::None);
    EXPECT_EQ(socket_->set_non_blocking(true), NetError::None);
  }
  // Repeats until the system has taken the whole text, counting partial sends and retrying failed
  // ones. The server is not polled meanwhile, so the text must fit into the socket buffers.
  void send(const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
      const auto result = socket_->send({reinterpret_cast<const u8*>(text.data()) + sent, text.size() - sent});
      if (result.ok()) sent += result.bytes;
    }
  }
  // Reads what has arrived; `closed` reports an orderly close by the server.
  std::string receive(bool* closed = nullptr) {
    std::string text;
    u8 buffer[4096];
    for (;;) {
      const auto result = socket_->receive({buffer, sizeof buffer});
      // Having nothing to read yet ends the loop here and leaves `closed` untouched. Only a
      // successful read of zero bytes means that the peer has closed.
      if (!result.ok()) break;
      if (result.bytes == 0) {
        if (closed) *closed = true;
        break;
      }
      text.append(reinterpret_cast<const char*>(buffer), result.bytes);
    }
    return text;
  }
  void close() { socket_->close(); }

 private:
  std::optional<Socket> socket_;
};

// Gives each test its own server. Port 0 lets the system pick a free port, so tests must ask
// diag_server_port where to connect.
class DiagnosticsServer : public ::testing::Test {
 protected:
  DiagnosticsServer() : server(diag_server_create(0)) {}
  ~DiagnosticsServer() override { diag_server_destroy(server); }

  // Polls until `client` has received `expected` bytes or was closed, however many rounds that takes.
  std::string exchange(Client& client, std::size_t expected, bool* closed = nullptr) {
    std::string text;
    // The loop has no time limit, so `expected` must be the exact reply length, or `closed` must
    // be given where the server is to hang up.
    while (text.size() < expected) {
      EXPECT_TRUE(diag_server_poll(server));
      text += client.receive(closed);
      if (closed && *closed) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return text;
  }
  void poll_rounds(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      EXPECT_TRUE(diag_server_poll(server));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  DiagServer* server;
};

// The brackets make the exact argument text visible, including inner spaces. The newline that
// clients see after it is added by diag_server_reply.
void echo(void*, DiagServer* server, const char* arguments) {
  diag_server_reply(server, (std::string("[") + arguments + "]").c_str());
}

TEST_F(DiagnosticsServer, ListensOnLoopbackOnly) {
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(diag_server_bound_address(server), sablon::platform::kIpv4Loopback);
  EXPECT_NE(diag_server_port(server), 0);
  const auto outward = sablon::platform::host_interface();
  // A host without an outward interface reports address 0, and there is then nothing to probe.
  if (outward.address != 0) {
    NetError error = NetError::None;
    auto probe = Socket::create(SocketType::Stream, 0, false, error);
    ASSERT_TRUE(probe);
    EXPECT_NE(probe->connect({outward.address, diag_server_port(server)}), NetError::None);
  }
}

TEST_F(DiagnosticsServer, AnswersCapabilitiesRegisteredAndUnknownCommands) {
  ASSERT_TRUE(diag_server_register(server, "a", echo, nullptr));
  ASSERT_TRUE(diag_server_register(server, "b", echo, nullptr));
  // Three names are refused: the built-in command, one with a space, which would clash with the
  // separator before the arguments, and one already registered.
  EXPECT_FALSE(diag_server_register(server, "capabilities", echo, nullptr));
  EXPECT_FALSE(diag_server_register(server, "with space", echo, nullptr));
  EXPECT_FALSE(diag_server_register(server, "a", echo, nullptr));
  Client client{diag_server_port(server)};
  // The blank lines, with or without a carriage return, get no reply. The run of spaces after "b"
  // is skipped, while the one inside "a b" is kept.
  client.send("capabilities\r\n\n\r\nb   a b\nnope x\n");
  // The newest registration is listed first, so "b" precedes "a".
  const std::string expected = "{\"commands\":[\"b\",\"a\"]}\n[a b]\n{\"error\":\"unsupported command\"}\n";
  EXPECT_EQ(exchange(client, expected.size()), expected);
}

TEST_F(DiagnosticsServer, DispatchesTheLongestLineAndDropsTheRestOfALongerOne) {
  std::string message;
  // The line limit is 8191 bytes, and the framing handler stores its message through the context
  // pointer.
  ASSERT_TRUE(diag_server_protocol(
      server, 8191, 1 << 20,
      [](void* context, DiagServer*, const char* text) { *static_cast<std::string*>(context) = text; }, &message));
  // The raw handler answers with the length of each line it gets, which shows which lines arrive
  // and whether they are whole.
  ASSERT_TRUE(diag_server_raw_handler(
      server,
      [](void*, DiagServer* s, const char* line) {
        diag_server_reply(s, std::to_string(std::string(line).size()).c_str());
      },
      nullptr));
  Client client{diag_server_port(server)};
  // The first line just fits. The second is 9000 bytes and only reaches the framing handler, and
  // reading resumes after its newline, so the replies are 8191 and 5.
  client.send(std::string(8191, 'x') + "\n" + std::string(9000, 'y') + "\nshort\n");
  EXPECT_EQ(exchange(client, 7), "8191\n5\n");
  EXPECT_EQ(message, "command line too long");
}

TEST_F(DiagnosticsServer, ClosesOnAFramingErrorWithoutAHandler) {
  Client client{diag_server_port(server)};
  // The explicit length of 14 keeps the zero byte and what follows it. Without it the string would
  // end after "cap".
  client.send(std::string("cap\0abilities\n", 14));
  bool closed = false;
  // No reply byte is expected, so the loop ends through `closed`.
  exchange(client, 1, &closed);
  EXPECT_TRUE(closed);
}

TEST_F(DiagnosticsServer, ServesASecondClientOnlyWithinTheLimit) {
  // No limit is set here, so the server's default of one client at a time applies.
  ASSERT_TRUE(diag_server_register(server, "a", echo, nullptr));
  {
    Client first{diag_server_port(server)};
    Client second{diag_server_port(server)};
    first.send("a 1\n");
    second.send("a 2\n");
    EXPECT_EQ(exchange(first, 4), "[1]\n");
    // Twenty rounds give the server ample chance to answer the second client if it had wrongly
    // accepted it.
    poll_rounds(20);
    EXPECT_EQ(second.receive(), "");                    // waits in the backlog
    EXPECT_FALSE(diag_server_client_limit(server, 2));  // someone is connected
    first.close();
    // The command sent earlier has been waiting in the socket's buffer, so it is answered once the
    // first client's place is free.
    EXPECT_EQ(exchange(second, 4), "[2]\n");
  }
  // The limit can be set once the server has seen both clients leave, however many rounds that takes.
  while (!diag_server_client_limit(server, 2)) poll_rounds(1);
  Client third{diag_server_port(server)};
  Client fourth{diag_server_port(server)};
  third.send("a 3\n");
  fourth.send("a 4\n");
  std::string got3, got4;
  // Both clients are read in the same loop, because exchange() drains only one and would not show
  // that they are served side by side.
  while (got3.size() < 4 || got4.size() < 4) {
    ASSERT_TRUE(diag_server_poll(server));
    got3 += third.receive();
    got4 += fourth.receive();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(got3, "[3]\n");
  EXPECT_EQ(got4, "[4]\n");
}

TEST_F(DiagnosticsServer, SendsAReplyQueuedBeforeCloseAfterReply) {
  ASSERT_TRUE(diag_server_register(
      server, "bye",
      [](void*, DiagServer* s, const char*) {
        // Asking for the close before queuing the reply must not lose the reply.
        diag_server_close_after_reply(s);
        diag_server_reply(s, "farewell");
      },
      nullptr));
  Client client{diag_server_port(server)};
  client.send("bye\nbye\n");
  bool closed = false;
  // The 100 bytes are never reached, so the loop runs until the close. The single "farewell" shows
  // that the second "bye" was not carried out.
  EXPECT_EQ(exchange(client, 100, &closed), "farewell\n");
  EXPECT_TRUE(closed);
}

TEST_F(DiagnosticsServer, AStalledClientNeitherBlocksNorStopsTheServer) {
  // The last number limits a client's pending output to 1 MiB. The eight floods below ask for
  // 2,400,000 bytes, more than that limit.
  ASSERT_TRUE(diag_server_protocol(server, 100, 1 << 20, nullptr, nullptr));
  ASSERT_TRUE(diag_server_register(
      server, "flood",
      [](void*, DiagServer* s, const char*) { diag_server_write(s, std::string(300000, 'z').data(), 300000); },
      nullptr));
  ASSERT_TRUE(diag_server_client_limit(server, 2));
  Client stalled{diag_server_port(server)};
  // The client does not read, so once the socket buffers are full the remaining output has to wait
  // in the server.
  for (int i = 0; i < 8; ++i) stalled.send("flood\n");  // never reads
  poll_rounds(50);
  // Its output beyond the limit failed: it was dropped, and a new client is served at once.
  Client fresh{diag_server_port(server)};
  fresh.send("capabilities\n");
  EXPECT_EQ(exchange(fresh, 23), "{\"commands\":[\"flood\"]}\n");
}

TEST_F(DiagnosticsServer, AVanishedClientIsForgotten) {
  ASSERT_TRUE(diag_server_register(server, "a", echo, nullptr));
  {
    Client gone{diag_server_port(server)};
    gone.send("a 1\na 2\n");
    poll_rounds(2);
    gone.close();  // replies are still queued or in flight
  }
  while (diag_server_connected(server)) poll_rounds(1);  // however many rounds the server takes to see it
  EXPECT_EQ(diag_server_pending_output(server), 0u);
  Client next{diag_server_port(server)};
  next.send("a 3\n");
  EXPECT_EQ(exchange(next, 4), "[3]\n");
}

TEST_F(DiagnosticsServer, RefusesNestedPollsAndCallsAfterReplyOnceSent) {
  // Lambdas without captures are needed as plain function pointers, so the count has to be static.
  // The reset below keeps repeated runs in one process independent.
  static int calls = 0;
  calls = 0;
  ASSERT_TRUE(diag_server_register(
      server, "nest",
      [](void*, DiagServer* s, const char*) {
        // The handler already runs inside a poll, so polling again from here is refused.
        EXPECT_FALSE(diag_server_poll(s));
        diag_server_reply(s, "done");
        // One command can hold one after-reply call. The second is refused and does not replace
        // the first.
        EXPECT_TRUE(diag_server_after_reply(s, [](void*) { ++calls; }, nullptr));
        EXPECT_FALSE(diag_server_after_reply(s, [](void*) {}, nullptr));
      },
      nullptr));
  EXPECT_FALSE(diag_server_after_reply(server, [](void*) {}, nullptr));  // outside a poll
  Client client{diag_server_port(server)};
  client.send("nest\n");
  EXPECT_EQ(exchange(client, 5), "done\n");
  // Further rounds let the call run after the reply has gone out, and would expose a second call.
  poll_rounds(3);
  EXPECT_EQ(calls, 1);
}

}  // namespace
