// Texts and records a mod provider hands the mods page, from the fuzzer's bytes: features and packages
// filled to every byte, search texts, number ranges at any value, binding values, extension lists and
// folder names. Each rule keeps to its field and its result to its stated form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/screens/settings/mod_rules.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ModFeatureListItem a{}, b{};
  TrelkLauncherCModPackage package{};
  const std::size_t records = sizeof a.feature + sizeof b.feature + sizeof package;
  std::string rest(reinterpret_cast<const char*>(data), size);
  if (rest.size() >= records) {
    std::memcpy(&a.feature, data, sizeof a.feature);
    std::memcpy(&b.feature, data + sizeof a.feature, sizeof b.feature);
    std::memcpy(&package, data + 2 * sizeof a.feature, sizeof package);
    rest.erase(0, records);
  }
  const std::string text = rest;  // terminated at its first NUL by every C-text rule below

  check(!(mod_feature_less(a, b) && mod_feature_less(b, a)));
  check(!mod_feature_less(a, a));
  mod_feature_text_matches(text.c_str(), a.feature);
  mod_text_matches(text.c_str(), package);
  launcher_settings_group(text.c_str());

  s64 range[4] = {};
  std::memcpy(range, data, std::min(size, sizeof range));
  const s64 lo = std::min(range[0], range[1]), hi = std::max(range[0], range[1]);
  const s64 value = mod_number_value(text.c_str(), lo, hi);
  check(value >= lo && value <= hi);
  const s64 snapped = mod_number_snap(range[2], lo, hi, range[3]);
  check(snapped >= lo && snapped <= hi);
  check(mod_slider_decimals(range[3]) >= 1);

  const ModBindingSlots slots = mod_binding_slots(text.c_str());
  const std::string joined = mod_binding_join(slots);
  check(joined.size() <= 127);
  for (const std::string& slot : slots.slot) check(!mod_binding_button_text(slot, nullptr).empty() || slot.empty());

  for (const std::string& piece : mod_extension_patterns(text.c_str())) check(!piece.empty());
  for (const std::string& piece : trimmed_extension_patterns(text.c_str())) {
    check(!piece.empty() && piece.front() != ' ' && piece.back() != '\t');
  }
  check(mod_file_types_text(text.c_str()).size() <= 511);

  const std::string url = launcher_directory_path_url(std::filesystem::path(text.c_str()));
  check(url.rfind("file:", 0) == 0);
  for (char c : url) check(static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 127);
  launcher_directory_text_url(text.c_str(), text, true);
  mod_link_openable(text.c_str());
  std::size_t drawn = 0;
  for (const ModAuthorPiece& piece : mod_author_pieces(text.c_str(), package.author_links, package.author_link_count)) {
    check(!piece.text.empty());
    check(piece.url.empty() || mod_link_openable(piece.url.c_str()));
    drawn += piece.text.size();
  }
  check(drawn == std::strlen(text.c_str()));
  content_pick_default_name(text.c_str(), (size & 1) != 0);
  return 0;
}
