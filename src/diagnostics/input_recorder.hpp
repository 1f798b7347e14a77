// The input recorder: a plain-text log of every change of the Wii Remote input that the host feeds to
// the emulated remotes while a title runs, written off the emulation thread by a replay writer. The
// on/off choice lives in "diagnostics.cfg" in the user folder; recordings go to its "diagnostics" folder.
// All entry points run on the main thread and share one process-wide state without locks.
#pragma once

#include "base/types.hpp"
#include "diagnostics/wii_bluetooth_input.hpp"

// Sets the user folder (UTF-8; null counts as empty). False for an empty or malformed text, which
// changes nothing. A different folder closes the current recording and re-reads the setting.
bool wii_diagnostics_configure(const char* user_folder);
bool wii_diagnostics_enabled();
// The last failure message, empty when there is none.
const char* wii_diagnostics_error();
// Persists and applies the choice; false with "Cannot save diagnostics settings" when it cannot be saved.
bool wii_diagnostics_set_enabled(bool on);
// Starts a title run's recording; `identity` (null: "development") goes into the header.
void wii_diagnostics_begin(const char* identity);
void wii_diagnostics_end();
// Records one sample when it differs from the controller's last one.
void wii_diagnostics_input(u64 cycles, unsigned controller, const WiiBluetoothInput* input);
// Closes any recording and returns the recorder to its state at process start.
void wii_diagnostics_reset();

namespace trelk::diagnostics {

// Sample lines of one recording may total at most this many bytes.
inline constexpr u64 kRecordingLimit = 16ull << 20;

}  // namespace trelk::diagnostics
