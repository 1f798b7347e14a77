// The host's sound library. On a machine without a sound device it reports its failed configuration on
// standard error itself, line after line, before the caller can say in one sentence that the run is silent.
#pragma once

namespace sablon::platform {

// Silences the sound library's own reports for the rest of the process; call it before the audio
// subsystem loads the library. Does nothing where the library is not installed.
void quiet_sound_library();

}  // namespace sablon::platform
