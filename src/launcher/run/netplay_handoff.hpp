// A netplay match negotiated by another process and handed to this one through a launch record: the file
// that TRELK_NETPLAY_LAUNCH names. The game's netplay table reads and settles it; the answer goes to the
// record's ".status" file as one line of JSON, so no window is ever opened for it.
#pragma once

#include <string>
#include <string_view>

#include "base/types.hpp"

struct LauncherSettings;
struct TrelkLauncherCConfig;

namespace sablon::launcher {

// The environment variable naming the launch record.
inline constexpr const char* kNetplayLaunchVariable = "TRELK_NETPLAY_LAUNCH";

// The answer line: {"ok":true} or {"ok":false,"why":"..."}, with control bytes as blanks.
std::string netplay_status_line(bool ok, std::string_view why);

// Runs the hand-off of the record at `record_path`: 0 when the game accepted and settled the match (the
// match goes into the settings record and the game path into `out`), 1 when it did not.
int netplay_handoff(const char* record_path, LauncherSettings* settings, const TrelkLauncherCConfig* host,
                    const char* game_path, char* out, u64 out_size);

}  // namespace sablon::launcher
