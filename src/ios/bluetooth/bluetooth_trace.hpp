// Whether SABLON_IOS_TRACE asks for the Bluetooth trace lines on standard error. Read once, so that
// the hot paths never look at the environment.
#pragma once

namespace sablon::ios {

bool bluetooth_trace_enabled();

}  // namespace sablon::ios
