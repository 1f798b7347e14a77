// The first-run setup's decisions and texts: which console family the host's platform names, the headings
// and notes of each step, and why a button is held back. The wizard draws what these answer.
#pragma once

#include <string>
#include <vector>

struct LauncherModel;

// True when `needle` occurs in `haystack`, ASCII letters compared without case and every other byte exactly;
// an empty haystack contains nothing.
bool setup_plat_contains_ci(const char* haystack, const char* needle);
// ASCII case-insensitive equality of two texts.
bool lps_streq_ci(const char* a, const char* b);

namespace launcher_setup {

enum class Platform { Other = 0, PlayStation = 1, GameBoyAdvance = 2, SuperNintendo = 3 };

// The web pages behind the setup's links: the toolchain's repository and its releases page, and the
// disc-dumping tool's project page. This build names none, and a link without an address is drawn as its text.
inline constexpr const char* kToolchainRepositoryAddress = "";
inline constexpr const char* kToolchainReleasesAddress = "";
inline constexpr const char* kDumpingToolAddress = "";

// The patterns of a disc slot's picker.
inline const std::vector<std::string> kDiscPatterns = {"*.cue", "*.bin", "*.img", "*.iso", "*.car", "*.chd"};

Platform platform(const LauncherModel& m);
// The game's title, or "this game".
std::string game(const LauncherModel& m);
// The host's name for the game image, or "ROM".
std::string noun(const LauncherModel& m);

struct Text {
  std::string heading;
  std::string body;
};

// The build tools step: its heading and note, and whether an update is on offer.
bool toolchain_update_offered(const LauncherModel& m);
Text toolchain_heading(const LauncherModel& m);

// The media step's heading. `rebuild` is set when the step ends with the rebuild buttons.
struct MediaHeading {
  Text text;
  bool rebuild = false;
};
MediaHeading media_heading(const LauncherModel& m);

struct BiosText {
  std::string heading;
  std::string note;
  std::string empty_value;
  std::string picker_title;
};
BiosText bios_text(const LauncherModel& m);

// The game image block's note (without the dumping tool's link).
std::string image_note(const LauncherModel& m);
// The help of a disc set's "(?)".
std::string disc_set_help();
// The image still needs the user: none chosen, no size read, or a disc the host has not verified.
bool image_needed(const LauncherModel& m);
// The track-image warning for a PlayStation ".bin" or ".img" pick, with the extension as written; else empty.
std::string track_image_warning(const LauncherModel& m);

// The generate or convert block: present, its heading, note and caption, and why its button is held back
// (empty when it may be pressed).
bool prepare_offered(const LauncherModel& m);
Text prepare_text(const LauncherModel& m);
std::string prepare_caption(const LauncherModel& m);
std::string prepare_blocker(const LauncherModel& m);
// What the step's own picker asks for when the host wants a disc file for it.
struct PreparePick {
  std::string title;
  std::vector<std::string> filters;
  std::string filter_label;
};
PreparePick prepare_pick(const LauncherModel& m);

// The finish button: its caption, and why it is held back (empty when it may be pressed).
std::string finish_caption(const LauncherModel& m);
std::string finish_blocker(const LauncherModel& m);

// The sentence "Find other discs" leaves after finding `found` more discs.
std::string autofill_sentence(int found);

}  // namespace launcher_setup
