/*
 * Looks the variable up on the first call and keeps that answer for the process.
 */
#include "ios/trace.hpp"

#include <cstdlib>

namespace sablon::ios {

bool ios_trace() {
  static const bool enabled = std::getenv("SABLON_IOS_TRACE") != nullptr;
  return enabled;
}

}  // namespace sablon::ios
