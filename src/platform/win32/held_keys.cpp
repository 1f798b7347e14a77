/*
 * Polls Shift's state at the moment of the call.
 */
#include "platform/held_keys.hpp"

#include <windows.h>

namespace sablon::platform {

// Bit 15 is set while either Shift is down.
bool shift_held() { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }

}  // namespace sablon::platform
