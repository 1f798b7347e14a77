// The game panel's choices and texts: which variant it shows, the game-file line of the system-media
// variant, and the browse captions and picker titles of the single-image variant.
#pragma once

#include <string>

struct LauncherModel;

namespace launcher_game_panel {

enum class Variant { SystemMedia, SeveralImages, SingleImage, Ps2Facts };

// The host that labels its imported game files gets the system-media variant; one with image sources the
// several-images variant; the PlayStation 2 profile its facts; every other the single image.
Variant variant(const LauncherModel& m);

enum class Tone { Text, Good, Muted };

struct FileLine {
  std::string text;
  std::string tooltip;  // the full path, empty when none
  Tone tone = Tone::Text;
};

// The game-file line: the file waiting for its key, else the one remembered from an earlier run, else
// whether the game is ready.
FileLine game_file_line(const LauncherModel& m);
// True while a game file chosen before the key waits for it.
bool waiting_for_key(const LauncherModel& m);

const char* game_file_heading(const LauncherModel& m);
const char* game_file_help(const LauncherModel& m);
const char* import_button(const LauncherModel& m);
// The import buttons work only when no job runs, the game is not running and the host imports.
bool import_enabled(const LauncherModel& m);
// The "Original system data" block: offered by the host and switched on.
bool system_data_shown(const LauncherModel& m);
// The system-files section's status sentence.
const char* system_files_status(const LauncherModel& m);

// "Browse For <noun>[ <disc>][ / SBI]", at most 47 characters; `translate` has already been applied to the
// words. A disc number of 0 or less means none.
std::string browse_caption(const char* browse_for, const char* noun, int disc, bool sbi);
// "Select <noun> <disc>", else "Select <noun> / SBI" with an SBI, else empty; at most 63 characters.
std::string browse_title(const char* noun, int disc, bool sbi);
// The host's word for a game image, "ROM" when it gives none.
const char* noun(const LauncherModel& m);

}  // namespace launcher_game_panel
