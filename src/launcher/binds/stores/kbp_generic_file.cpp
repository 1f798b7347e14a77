/*
 * Turns one player's key codes into the text of a keyboard profile and reads such text back into
 * codes. Writing puts the codes under a single [player1] header. Reading first fills eight
 * sections with the adapter's defaults, lays the text's key lines over them and then picks one
 * section. Both directions index codes as k * slot_count + slot, and nothing is kept between
 * calls.
 */
#include "launcher/binds/stores/kbp_generic_file.hpp"

#include <array>
#include <charconv>
#include <cstring>

#include "launcher/binds/stores/key_names.hpp"
#include "launcher/binds/stores/store_text.hpp"

namespace tkui_kbp {
namespace {

constexpr int kSections = 8;

using tkui_text::is_space;
using tkui_text::trim;

// Only the "snes" adapter has mouse names. For other systems "Mouse1" reads as 0 and a mouse code
// is written as "None".
bool mouse_names(const TkuiKbpAdapter& a) { return std::strcmp(a.system, "snes") == 0; }

// The section a "[playerN]" header opens, or -1.
int player_section(std::string_view line) {
  if (line.find(']') == std::string_view::npos) return -1;
  // The caller has seen the leading '[', so the line holds at least one character to drop.
  std::string_view rest = line.substr(1);
  if (!rest.starts_with("player")) return -1;
  rest.remove_prefix(6);
  while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
  long number = 0;
  const char* first = rest.data();
  // from_chars takes no leading plus, so it is stepped over here.
  if (!rest.empty() && rest.front() == '+') ++first;
  const auto [end, error] = std::from_chars(first, rest.data() + rest.size(), number);
  if (error != std::errc{} || end == first) return -1;
  // "[player 3]" gives 2, while "[player0]" and "[player9]" give -1. Text after the digits is not
  // looked at.
  return number >= 1 && number <= kSections ? static_cast<int>(number - 1) : -1;
}

}  // namespace

std::string generic_text(const TkuiKbpAdapter& a, const std::vector<s32>& codes) {
  const bool mouse = mouse_names(a);
  std::string text;
  text += "# " + std::string(a.system) + " keyboard profile: one player's keys. The file name is the\n";
  text += "# profile's name. Values are SDL key names, which name a key by its\n";
  text += "# place on the keyboard; \"None\" leaves an input unbound";
  text += a.slot_count == 2 ? "; a second name after a comma is the alternate key.\n" : ".\n";
  text += "\n[player1]\n";
  for (int k = 0; k < a.key_count; ++k) {
    std::string id = a.key_ids[k];
    if (id.size() < 9) id.resize(9, ' ');
    text += id + " = " + tkui_key_name_of(codes[k * a.slot_count], mouse);
    if (a.slot_count == 2 && codes[k * 2 + 1] >= 1) text += ", " + tkui_key_name_of(codes[k * 2 + 1], mouse);
    text += "\n";
  }
  return text;
}

std::optional<std::vector<s32>> generic_read(const TkuiKbpAdapter& a, std::string_view text, int player) {
  const bool mouse = mouse_names(a);
  const int per_player = a.key_count * a.slot_count;
  std::array<std::vector<s32>, kSections> sections;
  std::array<bool, kSections> seen{};
  std::array<int, kSections> read{};
  for (int s = 0; s < kSections; ++s) {
    // Sections past the adapter's last player start from player 0's defaults, so def is not asked
    // about a player the console lacks.
    const int from = s < a.player_count ? s : 0;
    for (int k = 0; k < a.key_count; ++k) {
      for (int slot = 0; slot < a.slot_count; ++slot) sections[s].push_back(a.def(&a, from, k, slot));
    }
  }
  int current = -1;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      // An unknown header sets -1, which drops the lines below it until the next known header.
      current = player_section(line);
      if (current >= 0) seen[current] = true;
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || current < 0) continue;
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    for (int k = 0; k < a.key_count; ++k) {
      if (!tkui_text::same_nocase(key, a.key_ids[k])) continue;
      const TkuiKeyPair pair = tkui_key_pair_of(value, mouse);
      // A repeated key line replaces the earlier one. A line with no alternate sets that slot to 0
      // instead of leaving its default.
      sections[current][k * a.slot_count] = pair.primary;
      if (a.slot_count == 2) sections[current][k * 2 + 1] = pair.alternate;
      ++read[current];
      break;
    }
  }
  // A section that is present but has no key line is still chosen, and then yields nothing; it
  // does not fall back to [player1].
  const int chosen = player >= 0 && player < kSections && seen[player] ? player : (seen[0] ? 0 : -1);
  if (chosen < 0 || read[chosen] == 0) return std::nullopt;
  sections[chosen].resize(per_player);
  return sections[chosen];
}

}  // namespace tkui_kbp
