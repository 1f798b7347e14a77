// The rules behind the lobby join dialogs: which direct addresses may be tried, the address a direct
// join sends, and the user's text for a refused join.
#pragma once

#include "base/types.hpp"

// A non-empty host and a port of decimal digits from 1 to 65535.
bool join_direct_allowed(const char* host, const char* port);
// "lan:<host>:<port>", with "127.0.0.1" and "7777" for empty fields; false when it does not fit.
bool join_direct_address(const char* host, const char* port, char* out, u64 size);
// The sentence for a nonzero join result; `direct` for the by-address dialog.
const char* join_error_text(int code, bool direct);
