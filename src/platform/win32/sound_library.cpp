#include "platform/sound_library.hpp"

namespace sablon::platform {

// Windows' audio services report nothing on standard error of their own accord.
void quiet_sound_library() {}

}  // namespace sablon::platform
