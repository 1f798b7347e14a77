// What the host forms of the socket layer share inside the platform layer.
#pragma once

#include <optional>

#include "base/types.hpp"

namespace sablon::platform {

// True once the host's socket library is ready for use (Winsock is started once; elsewhere it always is).
bool socket_layer_started();

// The address the host would use for outgoing traffic, or nothing when it has no usable (non-loopback) one.
std::optional<u32> outgoing_ipv4();

}  // namespace sablon::platform
