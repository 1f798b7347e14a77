// The diagnostics server: a small line-oriented command server on a loopback TCP port. A client sends one
// command per line; the server calls the handler registered for the command's name, which answers with
// reply lines (typically JSON). Everything is non-blocking and happens inside diag_server_poll, on the
// thread that polls; a stalled or vanished client never blocks or stops the server.
#pragma once

#include "base/types.hpp"

struct DiagServer;

using DiagCommandHandler = void (*)(void* context, DiagServer* server, const char* arguments);
using DiagLineHandler = void (*)(void* context, DiagServer* server, const char* line);
using DiagFramingHandler = void (*)(void* context, DiagServer* server, const char* message);
using DiagCallback = void (*)(void* context);

// Listens on 127.0.0.1:port (0: the host chooses); null on any failure, leaving nothing open.
DiagServer* diag_server_create(u16 port);
void diag_server_destroy(DiagServer* server);
u16 diag_server_port(const DiagServer* server);
// The IPv4 address the listener is bound to (host byte order); 0 for null.
u32 diag_server_bound_address(const DiagServer* server);

// Both need that no client is connected.
bool diag_server_client_limit(DiagServer* server, u32 limit);
bool diag_server_protocol(DiagServer* server, u64 max_line, u64 max_output, DiagFramingHandler handler, void* context);

bool diag_server_register(DiagServer* server, const char* name, DiagCommandHandler handler, void* context);
// Every line goes to `handler` instead of the command dispatch from now on.
bool diag_server_raw_handler(DiagServer* server, DiagLineHandler handler, void* context);

// Reply to the target client: the one being served during a poll, else the first open slot.
bool diag_server_reply(DiagServer* server, const char* text);
bool diag_server_write(DiagServer* server, const void* bytes, u64 length);
void diag_server_disconnect(DiagServer* server);
void diag_server_close_after_reply(DiagServer* server);
// During a poll: calls `callback` once everything queued so far has been sent.
bool diag_server_after_reply(DiagServer* server, DiagCallback callback, void* context);
bool diag_server_connected(const DiagServer* server);
u64 diag_server_pending_output(const DiagServer* server);

// Accepts, sends and receives without blocking; false for a null server, a nested poll or a failure of
// the listener (a failed control transport).
bool diag_server_poll(DiagServer* server);
