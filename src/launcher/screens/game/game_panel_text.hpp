// The game panel's choices and texts: which variant it shows, the game-file line of the system-media
// variant, and the browse captions and picker titles of the single-image variant.
#pragma once

#include <string>

#include "launcher/screens/game/system_media_text.hpp"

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
// Why the game file the line names cannot be read (it was moved, emptied or grew too large since it was
// chosen), which is also why Play stays off; null when it reads.
const char* game_file_problem(const LauncherModel& m);

// Whether the model's error is an import's (or a command's) failure, which the game panel says; a build's
// is said where the build was started.
bool error_is_import(const LauncherModel& m);
// The failure's heading beside the game, `heading` being its translated word: it names the file refused
// while the error shown is that import's own failure. Empty without an error.
std::string import_failure(const LauncherModel& m, const char* heading);
// What a person can do about the failure, written under its heading, by the rule of every refused file
// (`launcher_system_media::refusal_action`). Empty without an error. These texts come translated by `tr`.
std::string failure_action(const LauncherModel& m, launcher_system_media::Translate tr);
// Under a failure that left an earlier install in place, the word that Play still runs that game; empty
// when no install stays, or Play is not lit (by the button's own rule) or runs another file.
std::string failure_keeps_game(const LauncherModel& m, launcher_system_media::Translate tr);
// The help of a game file waiting for the key.
const char* waiting_help();
// Why Play cannot run yet, where the panel says it nowhere else: while the required key is missing, the
// key and where it is chosen (then the game file, when none is installed); for a file waiting for the
// key, its help. Empty otherwise.
std::string first_steps(const LauncherModel& m, launcher_system_media::Translate tr);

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

// The single-image variant's room for everything but the artwork, from what the panel will show below it;
// the wrapped heights of the texts are measured by the caller.
struct SingleImageRoom {
  bool gallery = false;
  int discs = 0;
  bool tabbed = false;
  bool dlc = false;
  bool dlc_file = false;
  float dlc_status_height = 0;  // 0 without a status
  float line_height = 0;        // one text line with its spacing
  bool native_save = false;
  bool password = false;
  bool bios_missing = false;
  bool msu1 = false;
  bool builtin_picker = false;  // the desktop picker does not work
  float error_height = 0;       // 0 without an error; else its wrapped height with the item spacing
  float detail_height = 0;      // 0 without a detail; else its wrapped height
};
float single_image_reserved(const SingleImageRoom& room);
// The artwork's height in the single-image variant: what is left of the page, at most 368; below 96 none
// is drawn (answered as 0).
float single_image_artwork(float visible_height, float window_padding_y, float reserved);

// The several-images variant's artwork height: `save` when the source has a save import, `offers_save` when
// the host offers native saves and the source is primary; 0 when too little is left to draw it.
float sources_artwork(float visible_height, float message_height, bool save, bool offers_save, bool builtin_picker);

// One source's status line and its tone: the host's message, else a sentence for its state.
enum class SourceTone { Good, Refused, Muted };
struct SourceLine {
  std::string text;
  SourceTone tone = SourceTone::Muted;
};
SourceLine source_line(const char* message, int state);
SourceTone source_tone(int state);
// The number of sources the panel shows: 1 to 8, anything else none.
int shown_sources(int count);

}  // namespace launcher_game_panel
