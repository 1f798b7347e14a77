/*
 * Holds the server's setup and the calls that handlers use to answer; the sending itself happens
 * in diag_server_poll. Reply and write calls pick a slot through target() and append to its
 * LineStream, so true means queued, not delivered. Disconnect and close-after-reply requests only
 * set flags that the poll acts on. Nothing here locks, so calls must not overlap across threads.
 */
#include "diagnostics/diag_server.hpp"

#include <cstring>
#include <new>

#include "diagnostics/diag_server_state.hpp"

using namespace trelk::diagnostics;
using sablon::platform::NetError;
using sablon::platform::Socket;
using sablon::platform::SocketType;

namespace trelk::diagnostics {

// Failure is sticky: once `failed` is set, the reply and write calls refuse this client and its
// next step in the poll closes it.
bool LineStream::queue(const void* bytes, u64 length, bool newline) {
  const u64 limit = output_limit();
  const u64 total = length + (newline ? 1 : 0);
  // Testing `length` against the limit also covers a length so large that adding the newline wraps
  // `total` to 0. The subtraction cannot wrap, since accepted appends keep the buffer within the
  // limit. With a limit of 100 and 90 bytes held, 9 bytes plus a newline fit and 10 plus a newline
  // do not.
  if ((bytes == nullptr && length != 0) || length > limit || total > limit - output.size()) {
    failed = true;
    return false;
  }
  try {
    const u8* in = static_cast<const u8*>(bytes);
    if (length) output.insert(output.end(), in, in + length);
    if (newline) output.push_back('\n');
  } catch (const std::bad_alloc&) {
    failed = true;
    return false;
  }
  queued_total += total;
  return true;
}

// Replacing the stream also zeroes its totals, which after_reply_mark is measured against. A
// callback still waiting is dropped without being called.
void ClientSlot::reset() {
  socket.close();
  stream = LineStream{};
  disconnect = false;
  close_after_reply = false;
  after_reply = nullptr;
  after_reply_context = nullptr;
  after_reply_mark = 0;
}

}  // namespace trelk::diagnostics

// Outside a poll `current` is null, so the lowest open slot is taken, even one already marked for
// disconnect; callers test that flag themselves.
ClientSlot* DiagServer::target() {
  if (current) return current;
  for (u32 i = 0; i < limit; ++i) {
    if (clients[i].open()) return &clients[i];
  }
  return nullptr;
}

bool DiagServer::any_connected() const {
  for (u32 i = 0; i < limit; ++i) {
    if (clients[i].connected()) return true;
  }
  return false;
}

DiagServer* diag_server_create(u16 port) {
  auto* server = new (std::nothrow) DiagServer;
  if (!server) return nullptr;
  NetError error = NetError::None;
  // Without an address-reuse option another process cannot bind the same loopback port meanwhile.
  auto listener = Socket::create(SocketType::Stream, 0, true, error);
  if (listener && listener->bind({sablon::platform::kIpv4Loopback, port}) == NetError::None &&
      listener->listen(8) == NetError::None) {
    // Port 0 is only replaced by a real number at bind, so the port is read back from the socket
    // instead of copied from the argument.
    if (const auto local = listener->local_endpoint(error)) {
      server->port = local->port;
      server->bound_address = local->address;
      server->listener = std::move(*listener);
      return server;
    }
  }
  delete server;
  return nullptr;
}

void diag_server_destroy(DiagServer* server) { delete server; }

u16 diag_server_port(const DiagServer* server) { return server ? server->port : 0; }

u32 diag_server_bound_address(const DiagServer* server) { return server ? server->bound_address : 0; }

bool diag_server_client_limit(DiagServer* server, u32 limit) {
  if (!server || limit < 1 || limit > kMaxClients || server->any_connected()) return false;
  server->limit = limit;
  return true;
}

// Line limits run from 1 byte to 16 MiB and output limits from 1 byte to 64 MiB. Slots copy these
// values when they accept a client. A null handler is allowed and makes framing errors close the
// connection.
bool diag_server_protocol(DiagServer* server, u64 max_line, u64 max_output, DiagFramingHandler handler, void* context) {
  if (!server || max_line < 1 || max_line > kMaxLineLimit || max_output < 1 || max_output > kDefaultMaxOutput ||
      server->any_connected()) {
    return false;
  }
  server->max_line = max_line;
  server->max_output = max_output;
  server->framing_handler = handler;
  server->framing_context = context;
  return true;
}

bool diag_server_register(DiagServer* server, const char* name, DiagCommandHandler handler, void* context) {
  // The name "capabilities" is reserved because dispatch answers it before it looks at the
  // registered commands.
  if (!server || !name || !handler || *name == '\0' || std::strcmp(name, "capabilities") == 0) return false;
  for (const char* c = name; *c; ++c) {
    // Dispatch cuts the name at the first space, and reply_capabilities puts names into JSON
    // without escaping, so spaces, quotes and backslashes must stay out.
    const bool allowed =
        (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '-' || *c == '_';
    if (!allowed) return false;
  }
  for (const CommandNode& node : server->commands) {
    if (node.name == name) return false;
  }
  server->commands.push_front({name, handler, context});
  return true;
}

bool diag_server_raw_handler(DiagServer* server, DiagLineHandler handler, void* context) {
  if (!server || !handler) return false;
  server->raw_handler = handler;
  server->raw_context = context;
  return true;
}

bool diag_server_reply(DiagServer* server, const char* text) {
  ClientSlot* client = server ? server->target() : nullptr;
  if (!client || !text || client->disconnect || client->stream.failed) return false;
  return client->stream.queue(text, std::strlen(text), true);
}

bool diag_server_write(DiagServer* server, const void* bytes, u64 length) {
  ClientSlot* client = server ? server->target() : nullptr;
  if (!client || client->disconnect || client->stream.failed || (bytes == nullptr && length != 0)) return false;
  // An empty write succeeds without touching the stream.
  return length == 0 || client->stream.queue(bytes, length, false);
}

void diag_server_disconnect(DiagServer* server) {
  if (ClientSlot* client = server ? server->target() : nullptr) client->disconnect = true;
}

void diag_server_close_after_reply(DiagServer* server) {
  if (ClientSlot* client = server ? server->target() : nullptr) client->close_after_reply = true;
}

// One callback can wait per client. The mark is the total queued so far: with 300 bytes queued
// since the connection opened, the callback runs once 300 are sent, however much is queued later.
bool diag_server_after_reply(DiagServer* server, DiagCallback callback, void* context) {
  if (!server || !server->current || !callback || server->current->after_reply) return false;
  server->current->after_reply = callback;
  server->current->after_reply_context = context;
  server->current->after_reply_mark = server->current->stream.queued_total;
  return true;
}

bool diag_server_connected(const DiagServer* server) {
  if (!server) return false;
  // While a client is being served the answer concerns that client alone, so a handler sees false
  // right after it asks for a disconnect.
  if (server->current) return server->current->connected();
  return server->any_connected();
}

u64 diag_server_pending_output(const DiagServer* server) {
  if (!server) return 0;
  u64 pending = 0;
  for (u32 i = 0; i < server->limit; ++i) pending += server->clients[i].stream.unsent();
  return pending;
}
