// The IOS trace switch: SABLON_IOS_TRACE (any value) turns on the trace lines of the executor, the router
// and the devices on standard error. Read once, so that no hot path looks at the environment.
#pragma once

namespace sablon::ios {

bool ios_trace();

}  // namespace sablon::ios
