// Disc sets: each disc's image, the selected disc and how it follows the game image, the sibling discs
// found from the first disc's file name, SBI files attached to a disc, and the disc notes.
#include <algorithm>
#include <cctype>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

// Keeps a set of discs and the game image in step, in both directions: a changed game image
// selects the disc it matches, and a newly selected disc, or a new path for the selected one,
// becomes the game image. A path stored in disc_paths takes precedence over the set's own. The
// public functions that take a disc index check it here first, and the helpers behind them rely on
// that. The rest derives sibling images from file names, attaches SBI files and words the serial
// note.
bool in_set(const LauncherModel* m, int i) {
  return m != nullptr && m->disc_set != nullptr && i >= 0 && i < m->disc_count;
}

const char* image_of(const LauncherModel* m, int i) {
  if (m->disc_paths[i][0] != '\0') return m->disc_paths[i];
  return m->disc_set[i].path != nullptr ? m->disc_set[i].path : "";
}

// The end of the extension-free part of a file name: its last '.', unless that is its first character.
u64 stem_end(const std::string& path, u64 name_start) {
  // In "/roms.old/Game" the last dot, at 5, lies before the name, which starts at 10, so the whole
  // path is kept; ".bin" is kept whole as well.
  const u64 dot = path.rfind('.');
  return dot != std::string::npos && dot > name_start ? dot : path.size();
}

u64 name_start(const std::string& path) {
  const u64 slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The serial sentence of the chosen disc, or an empty text.
void serial_note(const LauncherModel* m, char* out, u64 size) {
  out[0] = '\0';
  // Verdict 2 alone yields a sentence, and with neither serial known even that leaves the text
  // empty.
  if (!m->rom_loaded || m->disc_serial_verdict != 2) return;
  const bool serial = m->disc_serial[0] != '\0';
  const bool needed = m->disc_needed_serial[0] != '\0';
  if (serial && needed) {
    std::snprintf(out, size, "This disc is %s. This build needs %s.", m->disc_serial, m->disc_needed_serial);
  } else if (serial) {
    std::snprintf(out, size, "This disc is %s. This build is made for another disc.", m->disc_serial);
  } else if (needed) {
    std::snprintf(out, size, "No serial was found on this disc. This build needs %s.", m->disc_needed_serial);
  }
}

}  // namespace

// Makes paths comparable: "C:\Games\Disc1.BIN" becomes "c:/games/disc1", so a .cue and a .bin of
// one name agree. An overlong path gives 0, not a shortened key, which could match the wrong disc.
u64 lm_path_key(const char* path, char* out, u64 size) {
  if (out != nullptr && size > 0) out[0] = '\0';
  if (path == nullptr || out == nullptr) return 0;
  const std::string p = path;
  if (p.empty() || p.size() > 511 || size <= p.size()) return 0;
  const u64 end = stem_end(p, name_start(p));
  u64 n = 0;
  for (u64 i = 0; i < end; ++i) out[n++] = p[i] == '\\' ? '/' : lower(p[i]);
  out[n] = '\0';
  return n;
}

u64 lm_path_stem(const char* path, char* out, u64 size) {
  if (out != nullptr && size > 0) out[0] = '\0';
  if (lm_empty(path) || out == nullptr || size == 0) return 0;
  const std::string p = path;
  const u64 start = name_start(p);
  const u64 end = stem_end(p, start);
  u64 n = 0;
  // Unlike the key, the stem is cut short, at 127 characters or at the buffer's end.
  for (u64 i = start; i < end && n < 127 && n + 1 < size; ++i) out[n++] = lower(p[i]);
  out[n] = '\0';
  return n;
}

// Tries the full path without extension first, then the bare name, which finds an image moved to
// another folder. With "/old/g1.bin" and "/old/g2.bin" in the set, "/new/g2.bin" selects the
// second disc. If nothing matches, the selected disc takes the image as its own. Expects a model
// that is not null.
void lm_follow_game_image(LauncherModel* m) {
  if (m->disc_set == nullptr || m->disc_count < 1) {
    m->disc_selected = -1;
    return;
  }
  if (m->disc_selected < 0 || m->disc_selected >= m->disc_count) m->disc_selected = 0;
  if (m->rom_path[0] != '\0') {
    char key[512];
    char other[512];
    bool matched = false;
    if (lm_path_key(m->rom_path, key, sizeof key) > 0) {
      for (int i = 0; i < m->disc_count && !matched; ++i) {
        if (lm_path_key(image_of(m, i), other, sizeof other) > 0 && std::strcmp(key, other) == 0) {
          m->disc_selected = i;
          matched = true;
        }
      }
    }
    if (!matched && lm_path_stem(m->rom_path, key, sizeof key) > 0) {
      int found = -1;
      int count = 0;
      for (int i = 0; i < m->disc_count; ++i) {
        if (lm_path_stem(image_of(m, i), other, sizeof other) > 0 && std::strcmp(key, other) == 0) {
          found = i;
          ++count;
        }
      }
      // Two discs stored as "/a/game.bin" and "/b/game.bin" share a stem, so the name cannot tell
      // them apart and neither is selected by it.
      if (count == 1) {
        m->disc_selected = found;
        matched = true;
      }
    }
    if (!matched) lm_copy(m->disc_paths[m->disc_selected], m->rom_path);
  }
  m->settings.boot_disc_number = launcher_model_disc_number(m, m->disc_selected);
}

int launcher_model_disc_count(const LauncherModel* m) { return m == nullptr ? 0 : m->disc_count; }

int launcher_model_disc_selected(const LauncherModel* m) {
  if (m == nullptr || m->disc_set == nullptr || m->disc_count < 1) return -1;
  return std::clamp(m->disc_selected, 0, m->disc_count - 1);
}

int launcher_model_disc_number(const LauncherModel* m, int index) {
  if (!in_set(m, index)) return 0;
  // A number below 1 falls back to the position: index 1 gives disc 2.
  return m->disc_set[index].number < 1 ? index + 1 : m->disc_set[index].number;
}

const char* launcher_model_disc_label(LauncherModel* m, int index) {
  if (!in_set(m, index)) return "";
  if (!lm_empty(m->disc_set[index].label)) return m->disc_set[index].label;
  // The text is kept per disc in the model, so labels of several discs can be held at once.
  std::snprintf(m->disc_label_texts[index], sizeof m->disc_label_texts[index], "Disc %d",
                launcher_model_disc_number(m, index));
  return m->disc_label_texts[index];
}

const char* launcher_model_disc_path(const LauncherModel* m, int index) {
  return in_set(m, index) ? image_of(m, index) : "";
}

const char* launcher_model_disc_suggested_name(const LauncherModel* m, int index) {
  if (!in_set(m, index) || m->disc_set[index].path == nullptr) return "";
  return lm_file_name_part(m->disc_set[index].path);
}

bool launcher_model_disc_ready(const LauncherModel* m, int index) {
  return in_set(m, index) && lm_file_readable(image_of(m, index));
}

int launcher_model_discs_ready_count(const LauncherModel* m) {
  int ready = 0;
  for (int i = 0; m != nullptr && i < m->disc_count; ++i) ready += launcher_model_disc_ready(m, i) ? 1 : 0;
  return ready;
}

bool launcher_model_disc_serial_ok(const LauncherModel* m) {
  // Any verdict but 2 will do, including the 0 that stands before a check has judged the serial.
  return m != nullptr && m->disc_serial[0] != '\0' && m->disc_serial_verdict != 2;
}

bool launcher_model_disc_serial_refused(const LauncherModel* m) {
  return m != nullptr && m->rom_loaded && m->disc_verdict == 3 && m->disc_serial_verdict == 2;
}

const char* launcher_model_disc_note(const LauncherModel* m, char* out, u64 size, bool* refused) {
  if (refused != nullptr) *refused = false;
  if (out == nullptr || size == 0) return "";
  out[0] = '\0';
  if (m == nullptr || !m->rom_loaded) return out;
  serial_note(m, out, size);
  if (out[0] != '\0') {
    // Only the serial sentence raises refused; the check note is a fallback that does not.
    if (refused != nullptr) *refused = true;
  } else if (m->netplay_available && m->disc_check_note[0] != '\0' && m->disc_tracks_ok == 0) {
    lm_copy(out, size, m->disc_check_note);
  }
  return out;
}

bool launcher_model_disc_note_reveal(LauncherModel* m) {
  if (m == nullptr) return false;
  char note[256];
  serial_note(m, note, sizeof note);
  if (note[0] == '\0') {
    m->disc_note_shown[0] = '\0';
    m->disc_note_reveals = 0;
    return false;
  }
  // A new sentence gives true on two calls in a row: the first sets the counter to 1, the second
  // takes it to 0, the third returns false. An empty note clears the memory, so the same sentence
  // is revealed afresh if it comes back.
  if (std::strcmp(note, m->disc_note_shown) == 0) {
    if (m->disc_note_reveals > 0) {
      --m->disc_note_reveals;
      return true;
    }
    return false;
  }
  lm_copy(m->disc_note_shown, note);
  m->disc_note_reveals = 1;
  return true;
}

bool launcher_model_netplay_disc_ok(const LauncherModel* m) {
  if (m == nullptr || !m->netplay_available) return false;
  if (!lm_disc_based(m)) return true;
  return m->rom_loaded && m->disc_verdict == 1 && m->disc_tracks_ok != 0 && m->disc_fingerprint[0] != '\0';
}

void launcher_model_select_disc(LauncherModel* m, int index) {
  if (!in_set(m, index) || index == m->disc_selected) return;
  m->disc_selected = index;
  if (m->start_from_available && m->start_selected >= 0 && m->start_selected < m->start_entry_count) {
    const LauncherStartEntry& e = m->start_entries[m->start_selected];
    // A state tied to another disc number is dropped from the selection; one whose disc is 0 is
    // left alone.
    if (e.kind == kStartState && e.disc > 0 && e.disc != launcher_model_disc_number(m, index)) m->start_selected = -1;
  }
  char image[1024];
  // Copied because image_of may point into the model's own disc_paths, while set_rom gets the
  // model to change.
  lm_copy(image, image_of(m, index));
  launcher_model_set_rom(m, image);
}

void launcher_model_set_disc_path(LauncherModel* m, int index, const char* path) {
  if (!in_set(m, index)) return;
  // An empty path removes the override, and image_of then returns the set's own path.
  if (path == nullptr) path = "";
  char chosen[1024];
  lm_copy(chosen, path);
  // An SBI file is not stored as the image. The lookup gets it together with the disc's current
  // image and returns the path to store instead; if it fails, the disc keeps its path and the
  // lookup's text remains as the error.
  if (lm_ends_with_nocase(chosen, ".sbi")) {
    char current[1024];
    lm_copy(current, image_of(m, index));
    if (current[0] == '\0' || m->sbi_lookup == nullptr) {
      lm_copy(m->error_text, "Select a supported disc first, then select its matching SBI file.");
      return;
    }
    m->error_text[0] = '\0';
    char next[1024] = {};
    const int ok = m->sbi_lookup(current, chosen, next, sizeof next, m->error_text, sizeof m->error_text);
    m->error_text[sizeof m->error_text - 1] = '\0';
    if (ok == 0) return;
    next[sizeof next - 1] = '\0';
    lm_copy(chosen, next);
  }
  lm_copy(m->disc_paths[index], chosen);
  if (index == m->disc_selected) {
    char image[1024];
    lm_copy(image, image_of(m, index));
    launcher_model_set_rom(m, image);
  }
}

int launcher_model_autofill_sibling_discs(LauncherModel* m) {
  if (m == nullptr || m->disc_set == nullptr || m->disc_count < 2) return 0;
  int model_disc = -1;
  for (int i = 0; i < m->disc_count && model_disc < 0; ++i) {
    if (launcher_model_disc_ready(m, i)) model_disc = i;
  }
  if (model_disc < 0) return 0;
  const std::string base = image_of(m, model_disc);
  const int base_number = launcher_model_disc_number(m, model_disc);
  const std::string from_digits = std::to_string(base_number);
  int filled = 0;
  for (int target = 0; target < m->disc_count; ++target) {
    if (target == model_disc || launcher_model_disc_ready(m, target)) continue;
    const int number = launcher_model_disc_number(m, target);
    if (number == base_number) continue;
    bool done = false;
    for (const char* word : {"disc", "cd"}) {
      for (const char* separator : {" ", ""}) {
        if (done || launcher_model_disc_ready(m, target)) break;
        // With a base number of 1 this looks for "disc 1", "disc1", "cd 1" and "cd1" in turn.
        const std::string needle = std::string(word) + separator + from_digits;
        std::string candidate;
        int rewritten = 0;
        u64 at = 0;
        while (at < base.size()) {
          // The character after the match must not be a digit, or "disc 1" would be found inside
          // "Disc 10".
          const bool here = at + needle.size() <= base.size() &&
                            lm_equal_nocase(base.substr(at, needle.size()).c_str(), needle.c_str()) &&
                            (at + needle.size() == base.size() ||
                             !std::isdigit(static_cast<unsigned char>(base[at + needle.size()])));
          if (here) {
            const u64 keep = std::strlen(word) + std::strlen(separator);
            // Keeps the spelling and case of the word and swaps just the number, at each match,
            // folders included: for disc 2, "/Disc 1/Game (Disc 1).bin" becomes "/Disc 2/Game
            // (Disc 2).bin".
            candidate += base.substr(at, keep) + std::to_string(number);
            at += needle.size();
            ++rewritten;
          } else {
            candidate += base[at++];
          }
        }
        if (rewritten > 0 && candidate.size() <= 511 && lm_file_readable(candidate.c_str())) {
          launcher_model_set_disc_path(m, target, candidate.c_str());
          ++filled;
          done = true;
        }
      }
    }
  }
  return filled;
}

// Hands the index back as given, even when it selects nothing; start_selected holds the real
// outcome.
int launcher_model_select_start(LauncherModel* m, int index) {
  if (m == nullptr) return index;
  if (m->start_from_available && index >= 0 && index < m->start_entry_count &&
      (m->start_entries[index].kind == kStartState || m->start_entries[index].kind == kStartReplay)) {
    const LauncherStartEntry& e = m->start_entries[index];
    if (e.kind == kStartState && e.disc > 0) {
      for (int i = 0; i < m->disc_count; ++i) {
        if (launcher_model_disc_number(m, i) == e.disc) launcher_model_select_disc(m, i);
      }
    }
    m->settings.record_replay = 0;
    // Set after the disc change, because select_disc may clear start_selected on its way.
    m->start_selected = index;
  } else {
    m->start_selected = -1;
  }
  return index;
}
