// The diagnostics server's record: the listener, eight client slots with their line streams, the
// registered commands and the protocol settings.
#pragma once

#include <array>
#include <forward_list>
#include <string>
#include <vector>

#include "diagnostics/diag_server.hpp"
#include "platform/socket.hpp"

namespace trelk::diagnostics {

inline constexpr u32 kMaxClients = 8;
inline constexpr u64 kDefaultMaxLine = 8191;
// 64 MiB, which is both the default and the highest value that diag_server_protocol accepts.
inline constexpr u64 kDefaultMaxOutput = 0x4000000;
inline constexpr u64 kMaxLineLimit = 0x1000000;
inline constexpr std::size_t kReceiveChunk = 4096;
inline constexpr std::size_t kSendChunk = 65536;

// One client's input line and output buffer. While the stream has not failed, queued_total equals
// sent_total plus unsent().
struct LineStream {
  std::string line;
  std::vector<u8> output;
  // Bytes of `output` already sent; it never exceeds output.size(), so unsent() cannot wrap.
  std::size_t send_position = 0;
  u64 queued_total = 0;
  u64 sent_total = 0;
  bool failed = false;
  // Set after a framing error until the next newline arrives.
  bool discarding = false;
  // Zero in either maximum selects the default.
  u64 max_line = 0;
  u64 max_output = 0;
  bool has_framing_handler = false;

  u64 line_limit() const { return max_line ? max_line : kDefaultMaxLine; }
  u64 output_limit() const { return max_output ? max_output : kDefaultMaxOutput; }
  u64 unsent() const { return output.size() - send_position; }
  // Queues bytes (and a newline when asked); marks the stream failed when they do not fit.
  bool queue(const void* bytes, u64 length, bool newline);
};

struct ClientSlot {
  sablon::platform::Socket socket;
  LineStream stream;
  bool disconnect = false;
  bool close_after_reply = false;
  DiagCallback after_reply = nullptr;
  void* after_reply_context = nullptr;
  u64 after_reply_mark = 0;

  bool open() const { return socket.is_open(); }
  // A slot marked for disconnect is still open but no longer counts as connected, until the poll
  // resets it.
  bool connected() const { return open() && !disconnect; }
  void reset();
};

// The name is an owned copy; `context` is passed back as given and never freed by the server.
struct CommandNode {
  std::string name;
  DiagCommandHandler handler;
  void* context;
};

}  // namespace trelk::diagnostics

struct DiagServer {
  sablon::platform::Socket listener;
  u16 port = 0;
  u32 bound_address = 0;
  std::array<trelk::diagnostics::ClientSlot, trelk::diagnostics::kMaxClients> clients;
  // Slots at or past this index are neither filled nor scanned.
  u32 limit = 1;
  // Non-null only while the poll serves a client; it directs replies and blocks nested polls.
  trelk::diagnostics::ClientSlot* current = nullptr;
  std::forward_list<trelk::diagnostics::CommandNode> commands;  // newest first
  DiagLineHandler raw_handler = nullptr;
  void* raw_context = nullptr;
  u64 max_line = 0;
  u64 max_output = 0;
  DiagFramingHandler framing_handler = nullptr;
  void* framing_context = nullptr;

  trelk::diagnostics::ClientSlot* target();
  bool any_connected() const;
};
