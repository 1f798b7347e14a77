// One poll of the diagnostics server: accept, then for each client flush, receive, frame lines and
// dispatch them, and flush again. Nothing here waits.
#include <string>

#include "diagnostics/diag_server.hpp"
#include "diagnostics/diag_server_state.hpp"

using namespace trelk::diagnostics;
using sablon::platform::IoResult;
using sablon::platform::NetError;

namespace {

constexpr const char* kNulByte = "NUL byte in command line";
constexpr const char* kLineTooLong = "command line too long";

enum class Step { Keep, Close };

// Gives each free slot at most one pending connection. A would-block means that nobody else is
// waiting and counts as success; other accept errors fail the poll. When all slots are taken,
// accept is not called.
bool accept_clients(DiagServer& server) {
  for (u32 i = 0; i < server.limit; ++i) {
    ClientSlot& slot = server.clients[i];
    if (slot.open()) continue;
    NetError error = NetError::None;
    auto socket = server.listener.accept(error);
    if (!socket) return error == NetError::WouldBlock;
    if (socket->set_non_blocking(true) != NetError::None) return false;
    // The reset must come before the socket is stored, because it closes the slot's socket and
    // clears the old stream, flags and callback.
    slot.reset();
    slot.socket = std::move(*socket);
    slot.stream.max_line = server.max_line;
    slot.stream.max_output = server.max_output;
    slot.stream.has_framing_handler = server.framing_handler != nullptr;
  }
  return true;
}

// Sends what is queued; Close when the peer is gone. `blocked` reports a would-block.
Step flush(ClientSlot& client, bool& blocked) {
  LineStream& stream = client.stream;
  blocked = false;
  while (stream.unsent() > 0) {
    // Partial sends only move send_position forward. With 100000 bytes queued, the first call
    // offers 65536 and, if all are taken, the next offers 34464.
    const std::size_t chunk = std::min<std::size_t>(stream.unsent(), kSendChunk);
    const IoResult sent = client.socket.send({stream.output.data() + stream.send_position, chunk});
    if (sent.error == NetError::WouldBlock) {
      blocked = true;
      return Step::Keep;
    }
    // A send that takes nothing without an error would repeat this loop forever, so it counts as a
    // lost peer.
    if (!sent.ok() || sent.bytes == 0) return Step::Close;
    stream.send_position += sent.bytes;
    stream.sent_total += sent.bytes;
  }
  // The buffer is emptied only when everything is out. Until then, bytes already sent still count
  // against the output limit in queue().
  stream.output = {};
  stream.send_position = 0;
  return Step::Keep;
}

// Lists the newest command first: after registering "a" and then "b" the reply is
// {"commands":["b","a"]}. With no commands the list is empty.
void reply_capabilities(DiagServer& server) {
  std::string text = "{\"commands\":[";
  bool first = true;
  for (const CommandNode& node : server.commands) {
    if (!first) text += ',';
    text += '"' + node.name + '"';
    first = false;
  }
  text += "]}";
  diag_server_reply(&server, text.c_str());
}

void dispatch(DiagServer& server, const std::string& line) {
  ClientSlot* client = server.current;
  // One received chunk may hold several lines; those after a disconnect or close-after-reply
  // request are skipped.
  if (!client || client->disconnect || client->close_after_reply) return;
  if (server.raw_handler) {
    server.raw_handler(server.raw_context, &server, line.c_str());
    return;
  }
  const std::size_t space = line.find(' ');
  const std::string name = line.substr(0, space);
  // "seek  12" gives the name "seek" and the arguments "12". Both "ping" and "ping  " give empty
  // arguments that point at the terminator. The pointer refers into `line`, so a handler must copy
  // what it wants to keep.
  const std::size_t args_at = space == std::string::npos ? line.size() : line.find_first_not_of(' ', space);
  const char* arguments = line.c_str() + (args_at == std::string::npos ? line.size() : args_at);
  if (name == "capabilities") {
    try {
      reply_capabilities(server);
    } catch (const std::bad_alloc&) {
      client->stream.failed = true;
    }
    return;
  }
  for (const CommandNode& node : server.commands) {
    if (node.name == name) {
      node.handler(node.context, &server, arguments);
      return;
    }
  }
  diag_server_reply(&server, "{\"error\":\"unsupported command\"}");
}

// A framing error: without a handler the connection closes; with one the rest of the line is dropped.
Step framing_error(DiagServer& server, LineStream& stream, const char* message) {
  if (!stream.has_framing_handler || !server.framing_handler) return Step::Close;
  server.framing_handler(server.framing_context, &server, message);
  // The flag makes take_bytes skip everything up to the next newline, so one bad line is reported
  // once.
  stream.line.clear();
  stream.discarding = true;
  return Step::Keep;
}

Step take_bytes(DiagServer& server, ClientSlot& client, const u8* bytes, std::size_t count) {
  LineStream& stream = client.stream;
  for (std::size_t i = 0; i < count; ++i) {
    const u8 byte = bytes[i];
    if (byte == '\n') {
      if (stream.discarding) {
        stream.discarding = false;
        stream.line.clear();
        continue;
      }
      // One trailing carriage return is removed, so both line endings work. Lines that are then
      // empty are ignored.
      if (!stream.line.empty() && stream.line.back() == '\r') stream.line.pop_back();
      if (!stream.line.empty()) {
        // The text moves into a local string that stays alive while the handler uses it; clear()
        // then puts the moved-from member into a known state.
        const std::string line = std::move(stream.line);
        stream.line.clear();
        dispatch(server, line);
      }
      stream.line.clear();
    } else if (stream.discarding) {
      continue;
    } else if (byte == 0) {
      // A NUL would end the C string that handlers receive and hide the rest of the line, so it is
      // a framing error.
      if (framing_error(server, stream, kNulByte) == Step::Close) return Step::Close;
    } else if (stream.line.size() >= stream.line_limit()) {
      if (framing_error(server, stream, kLineTooLong) == Step::Close) return Step::Close;
    } else {
      try {
        if (stream.line.capacity() == stream.line.size()) {
          const std::size_t limit = static_cast<std::size_t>(stream.line_limit() + 1);
          // Capacity starts at 8192 or at the limit plus one, whichever is smaller, then doubles
          // up to that cap. With the default limit of 8191 the first growth already reaches the
          // cap.
          stream.line.reserve(
              std::min(limit, std::max<std::size_t>(std::min<std::size_t>(8192, limit), stream.line.capacity() * 2)));
        }
        stream.line.push_back(static_cast<char>(byte));
      } catch (const std::bad_alloc&) {
        return Step::Close;
      }
    }
  }
  return Step::Keep;
}

// Handles at most one receive of 4096 bytes per client and poll, so a busy client cannot hold up
// the others. The flush at the end lets replies leave in the same poll.
Step stream_step(DiagServer& server, ClientSlot& client) {
  if (client.stream.failed) return Step::Close;
  bool blocked = false;
  if (flush(client, blocked) == Step::Close) return Step::Close;
  if (blocked) return Step::Keep;  // a client that does not read is not read from
  u8 buffer[kReceiveChunk];
  const IoResult got = client.socket.receive({buffer, sizeof buffer});
  // Zero bytes without an error means that the peer has ended its side of the connection.
  if (got.ok() && got.bytes == 0) return Step::Close;
  if (!got.ok() && got.error != NetError::WouldBlock) return Step::Close;
  if (got.ok() && take_bytes(server, client, buffer, got.bytes) == Step::Close) return Step::Close;
  if (client.stream.failed) return Step::Close;
  return flush(client, blocked);
}

}  // namespace

bool diag_server_poll(DiagServer* server) {
  // A non-null `current` means that a handler or callback is calling back into the poll.
  if (!server || server->current) return false;
  if (server->limit == 0) return true;
  if (!accept_clients(*server)) return false;
  for (u32 i = 0; i < server->limit; ++i) {
    ClientSlot& client = server->clients[i];
    if (!client.open()) continue;
    server->current = &client;
    // A disconnect requested before this poll closes at once and drops unsent output. One
    // requested by a handler during the step still gets the flush at the end of stream_step first.
    bool close = client.disconnect || stream_step(*server, client) == Step::Close || client.disconnect;
    if (!close && client.after_reply && client.stream.sent_total >= client.after_reply_mark) {
      const DiagCallback callback = client.after_reply;
      // Cleared before the call so that the callback can register a successor, which a later poll
      // will run.
      client.after_reply = nullptr;
      callback(client.after_reply_context);
      close = client.disconnect;
    }
    // Unsent output keeps the client open, so the close may happen several polls after the
    // request.
    if (!close && client.close_after_reply && client.stream.unsent() == 0) close = true;
    if (close) client.reset();
  }
  server->current = nullptr;
  return true;
}
