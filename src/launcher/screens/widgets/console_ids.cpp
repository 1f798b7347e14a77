// The console ids that several screens test by family, folding only the letters A-Z.
#include "launcher/screens/widgets/console_ids.hpp"

#include <cstring>

namespace {

// Matches a profile's console id against two fixed spellings for each family, ending the
// comparison at the first difference; only the id's letters are folded, so the spellings passed in
// must already be lower case.
bool same_ascii_case_folded(const char* text, const char* lower_id) {
  for (; *text != '\0' && *lower_id != '\0'; ++text, ++lower_id) {
    const char c = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
    if (c != *lower_id) return false;
  }
  // Both must end together: "wiiu" agrees with "wii" for three letters but has one left over, so
  // it does not match.
  return *text == '\0' && *lower_id == '\0';
}

bool is_one_of(const char* id, const char* a, const char* b) {
  return id != nullptr && *id != '\0' && (same_ascii_case_folded(id, a) || same_ascii_case_folded(id, b));
}

}  // namespace

bool launcher_console_is_wii(const char* id) { return is_one_of(id, "wii", "nintendowii"); }

bool launcher_console_is_gamecube(const char* id) { return is_one_of(id, "gamecube", "gcn"); }

bool launcher_console_is_saturn(const char* id) { return is_one_of(id, "saturn", "sega saturn"); }
