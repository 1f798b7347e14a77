// Sends the input to the diagnostics server over a real loopback connection, a piece per poll, with a
// small line limit and a framing handler, so that framing errors, long lines and replies all occur.
#include <cstddef>
#include <cstdint>

#include "diagnostics/diag_server.hpp"
#include "platform/socket.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DiagServer* server = [] {
    DiagServer* s = diag_server_create(0);
    diag_server_protocol(s, 64, 4096, [](void*, DiagServer*, const char*) {}, nullptr);
    diag_server_register(
        s, "echo", [](void*, DiagServer* target, const char* arguments) { diag_server_reply(target, arguments); },
        nullptr);
    diag_server_register(
        s, "bye", [](void*, DiagServer* target, const char*) { diag_server_close_after_reply(target); }, nullptr);
    return s;
  }();
  if (!server) return 0;
  using namespace sablon::platform;
  NetError error = NetError::None;
  auto client = Socket::create(SocketType::Stream, 0, false, error);
  if (!client || client->connect({kIpv4Loopback, diag_server_port(server)}) != NetError::None) return 0;
  client->set_non_blocking(true);
  u8 sink[4096];
  for (std::size_t at = 0; at < size; at += 97) {
    const std::size_t piece = size - at < 97 ? size - at : 97;
    client->send({data + at, piece});
    diag_server_poll(server);
    while (client->receive({sink, sizeof sink}).bytes > 0) {
    }
  }
  client->close();
  for (int i = 0; i < 3; ++i) diag_server_poll(server);
  return 0;
}
