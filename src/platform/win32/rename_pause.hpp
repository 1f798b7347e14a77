// The pause between the tries of a rename that another program's open handle refused.
#pragma once

#include <functional>

namespace sablon::platform {

// The pause that this thread's ScopedRenamePause set, or an empty one for a real wait.
const std::function<void(int)>& rename_pause();

}  // namespace sablon::platform
