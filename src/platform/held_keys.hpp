// Keys held down at a moment, read from the desktop rather than from a window's events: a program that
// has no window yet (a start deciding whether to open one) asks here.
#pragma once

namespace sablon::platform {

// Whether either Shift key is held down now. False where the desktop cannot be asked (no display).
bool shift_held();

}  // namespace sablon::platform
