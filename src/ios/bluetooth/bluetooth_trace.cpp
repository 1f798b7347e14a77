/*
 * Caches at the first call whether the trace variable exists, whatever its value.
 */
#include "ios/bluetooth/bluetooth_trace.hpp"

#include <cstdlib>

namespace sablon::ios {

bool bluetooth_trace_enabled() {
  static const bool enabled = std::getenv("SABLON_IOS_TRACE") != nullptr;
  return enabled;
}

}  // namespace sablon::ios
