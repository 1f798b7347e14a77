/*
 * Turns the launcher model into what the game panel says and how much room it leaves for artwork,
 * without drawing anything or changing the model. A caller picks a layout with `variant`, then
 * asks for that layout's lines, captions and heights. The failure texts lean on `error_is_import`,
 * which keeps a build's failure out of them, and the game-file texts lean on `waiting_for_key`,
 * which puts a file still waiting for its key ahead of an installed one. An empty string or a null
 * pointer means there is nothing to show.
 */
#include "launcher/screens/game/game_panel_text.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/model/system_profile.hpp"
#include "launcher/screens/game/system_media_text.hpp"

namespace launcher_game_panel {

namespace {

bool empty(const char* text) { return text == nullptr || text[0] == '\0'; }

// `most` counts bytes, not characters. A byte whose top bits are 10 continues a UTF-8 character,
// so the cut steps back to that character's first byte: with `most` 47 and a two-byte character at
// 46 and 47, 46 bytes remain.
std::string limited(std::string text, std::size_t most) {
  if (text.size() <= most) return text;
  // Cut between characters, so a long noun never leaves half of one.
  std::size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

FileLine named(const char* path) {
  FileLine line;
  line.text = std::string(launcher_system_media::file_name(path));
  line.tooltip = path;
  return line;
}

}  // namespace

// The order of the tests is the priority: a host that sets both a label and image sources gets the
// system-media layout, and the profile counts only when neither is set.
Variant variant(const LauncherModel& m) {
  // The host's label of its game files (not the name of its media) picks the system-media layout.
  if (m.media_label != nullptr) return Variant::SystemMedia;
  if (m.rom_sources != nullptr) return Variant::SeveralImages;
  const LauncherSystemProfile* profile = m.system_profile;
  if (profile != nullptr && profile->console_id != nullptr && std::strcmp(profile->console_id, "ps2") == 0) {
    return Variant::Ps2Facts;
  }
  return Variant::SingleImage;
}

bool waiting_for_key(const LauncherModel& m) { return m.pending_disc_path[0] != '\0'; }

// The text belongs to the model, so the pointer lasts no longer than the model's message. A file
// waiting for its key hides the problem, because the line then names that file and not the
// unreadable one.
const char* game_file_problem(const LauncherModel& m) {
  if (waiting_for_key(m) || !m.rom_loaded || m.rom_verdict != kRomUnreadable || empty(m.rom_message)) return nullptr;
  return m.rom_message;
}

FileLine game_file_line(const LauncherModel& m) {
  if (waiting_for_key(m)) return named(m.pending_disc_path);
  if (m.media_source[0] != '\0') return named(m.media_source);
  FileLine line;
  // One wording for nothing to run, before any choice and after a refused one: the failure's own line
  // below names the file that was refused.
  if (m.failed_disc_path[0] == '\0' && launcher_model_rom_verified(&m)) {
    line.text = "Ready";
    line.tone = Tone::Good;
  } else {
    line.text = "Not selected";
    line.tone = Tone::Muted;
  }
  return line;
}

// An error counts as a build's only when the last build failed and its text equals the error. A
// later import that writes another text is therefore reported again, although the failed build is
// still recorded. The `sizeof` bound relies on `error_text` being an array.
bool error_is_import(const LauncherModel& m) {
  if (m.error_text[0] == '\0') return false;
  // A build's failure is said beside the button that started it, on its own page, never as an import's.
  return m.build_outcome == LauncherBuild::kNone || m.build_outcome_ok ||
         ::strncmp(m.error_text, m.build_outcome_text, sizeof m.error_text) != 0;
}

std::string import_failure(const LauncherModel& m, const char* heading) {
  if (!error_is_import(m)) return {};
  // The file is named only while the error shown is its own failure, not a later job's or command's.
  const bool its_own =
      m.failed_disc_path[0] != '\0' && ::strncmp(m.error_text, m.failed_disc_error, sizeof m.error_text) == 0;
  // The refused path can outlive its error. Once a later job has written its own text the
  // comparison fails, and the heading stands alone instead of blaming the old file.
  if (!its_own) return heading;
  return std::string(heading) + ": " + std::string(launcher_system_media::file_name(m.failed_disc_path));
}

std::string failure_action(const LauncherModel& m, launcher_system_media::Translate tr) {
  const std::string action = launcher_system_media::refusal_action(
      std::string_view(m.error_text, ::strnlen(m.error_text, sizeof m.error_text)),
      std::string_view(m.failed_disc_path, ::strnlen(m.failed_disc_path, sizeof m.failed_disc_path)));
  // The translation is copied into the result before `action` is destroyed, so a translator may
  // hand back the pointer it was given.
  return action.empty() ? action : tr(action.c_str());
}

std::string failure_keeps_game(const LauncherModel& m, launcher_system_media::Translate tr) {
  if (!error_is_import(m) || m.media_source[0] == '\0') return {};
  // Said only when Play is lit, by the button's own rule, and runs that install.
  if (!launcher_model_play_enabled(&m) || ::strncmp(m.rom_path, m.media_source, sizeof m.media_source) != 0) return {};
  return launcher_system_media::fill(tr("Play still runs %s."), {launcher_system_media::file_name(m.media_source)});
}

const char* waiting_help() { return "Select the common key in Settings to finish importing this WAD."; }

// Speaks only while a required key is missing. A waiting file is tested before an installed game,
// so its help wins when both are present.
std::string first_steps(const LauncherModel& m, launcher_system_media::Translate tr) {
  if (!m.media_key_required || m.media_key_present) return {};
  const bool installed = m.media_source[0] != '\0';
  if (waiting_for_key(m)) return tr(waiting_help());
  const char* key = tr(launcher_system_media::key_heading(m));
  if (installed)
    return launcher_system_media::fill(tr("Choose the %s in Settings: Play needs it to run the game."), {key});
  return launcher_system_media::fill(tr("First choose the %s in Settings, then import the %s here."),
                                     {key, tr(launcher_system_media::media_in_sentence(m).c_str())});
}

// Only null brings the fallback here and in the next two functions, so an empty string from the
// host is shown as it is. `system_files_status` and `noun` treat empty like null.
const char* game_file_heading(const LauncherModel& m) { return m.media_name != nullptr ? m.media_name : "Game WAD"; }

const char* game_file_help(const LauncherModel& m) {
  return m.media_help_text != nullptr ? m.media_help_text : "Select your original game file.";
}

const char* import_button(const LauncherModel& m) {
  return m.media_import_button != nullptr ? m.media_import_button : "Import NAND backup...";
}

bool import_enabled(const LauncherModel& m) {
  // The host imports through either of its preparation jobs; the Wii host has only the one with progress.
  const bool imports = m.disc_prepare != nullptr || m.disc_prepare_progress != nullptr;
  return !m.job_busy && !m.in_game && imports;
}

// The switch is read through the host's pointer at each call, so flipping it shows or hides the
// block without touching the model.
bool system_data_shown(const LauncherModel& m) {
  return m.media_standalone && m.advanced_flag != nullptr && *m.advanced_flag != 0;
}

const char* system_files_status(const LauncherModel& m) {
  return empty(m.media_status_text) ? "System files have not been imported." : m.media_status_text;
}

const char* noun(const LauncherModel& m) { return empty(m.media_noun) ? "ROM" : m.media_noun; }

// Disc 2 of noun "Disc" with an SBI gives "Browse For Disc 2 / SBI". The cut comes last, so a long
// noun costs the number and the SBI mark first.
std::string browse_caption(const char* browse_for, const char* noun_text, int disc, bool sbi) {
  std::string caption = browse_for != nullptr ? browse_for : "Browse For";
  caption += ' ';
  caption += empty(noun_text) ? "ROM" : noun_text;
  if (disc > 0) caption += " " + std::to_string(disc);
  if (sbi) caption += " / SBI";
  return limited(std::move(caption), 47);
}

// The disc number wins over the SBI mark: disc 2 with an SBI gives "Select ROM 2".
std::string browse_title(const char* noun_text, int disc, bool sbi) {
  const std::string word = empty(noun_text) ? "ROM" : noun_text;
  if (disc > 0) return limited("Select " + word + " " + std::to_string(disc), 63);
  if (sbi) return limited("Select " + word + " / SBI", 63);
  return {};
}

// Sums fixed heights for the blocks that will show and adds the measured ones. One disc without a
// gallery, plus DLC with a 20 pixel file line and no status, reserves 198 + 88 + 20 = 306. A block
// that changes height in the panel needs its figure changed here too.
float single_image_reserved(const SingleImageRoom& r) {
  float reserved = 0;
  if (!r.gallery) {
    reserved = r.discs < 2 ? 198.0f : 260.0f;
  } else if (r.discs < 2) {
    reserved = 372.0f;
  } else {
    reserved = r.tabbed ? 464.0f : 434.0f;
  }
  if (r.dlc) {
    reserved += 88.0f + (r.dlc_file ? r.line_height : 0.0f) + r.dlc_status_height;
  }
  if (r.native_save) reserved += 96.0f;
  if (r.password) reserved += 96.0f;
  if (r.bios_missing) reserved += 110.0f;
  if (r.msu1) reserved += 198.0f;
  if (r.builtin_picker) reserved += 84.0f;
  reserved += r.error_height;
  // The detail takes room only without a gallery; 30 pixels of it add 70.
  if (!r.gallery && r.detail_height > 0) reserved += r.detail_height + 40.0f;
  return reserved;
}

// The padding counts twice, for top and bottom. With padding 8 and 372 reserved, a page of 800
// leaves 412, capped to 368, while a page of 480 leaves 92 and so no artwork.
float single_image_artwork(float visible_height, float window_padding_y, float reserved) {
  const float h = std::min(368.0f, visible_height - 2.0f * window_padding_y - reserved);
  return h >= 96.0f ? h : 0.0f;
}

// A save import outranks the offer of one, and it also lowers the smallest height drawn from 96 to
// 64. On a page of 600 with a 20 pixel message, a save and no built-in picker, 368 - 70 + 20 = 318
// is reserved and 282 is left.
float sources_artwork(float visible_height, float message_height, bool save, bool offers_save, bool builtin_picker) {
  float reserved = save ? 368.0f : offers_save ? 370.0f : 280.0f;
  if (!builtin_picker) reserved -= 70.0f;
  const float h = std::min(320.0f, visible_height - (reserved + message_height));
  return h >= (save ? 64.0f : 96.0f) ? h : 0.0f;
}

SourceTone source_tone(int state) {
  return state == 1 ? SourceTone::Good : state == 2 ? SourceTone::Refused : SourceTone::Muted;
}

// The host's message replaces the sentence but never the tone, which follows the state alone.
SourceLine source_line(const char* message, int state) {
  SourceLine line;
  line.tone = source_tone(state);
  if (!empty(message)) {
    line.text = message;
  } else {
    line.text = state == 1   ? "Original game image verified"
                : state == 2 ? "This game image is not supported"
                             : "Choose this game image";
  }
  return line;
}

// Too many sources are not clamped: 9 gives 0, not 8.
int shown_sources(int count) { return count >= 1 && count <= 8 ? count : 0; }

}  // namespace launcher_game_panel
