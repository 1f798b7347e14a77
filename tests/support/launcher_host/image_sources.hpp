// A host that chooses its game in two images, as the consoles with an expansion image do: "Base game",
// the primary image, verified at the path given, and "Expansion", required and not yet chosen, whose
// picker lists "*.bin" files; and a native save of the base game offered for import, whose picker lists
// "*.sav" files.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "launcher_host/launcher_host.hpp"

namespace sablon::testing {

inline constexpr const char* kExpansionPatterns[] = {"*.bin"};
inline constexpr const char* kSavePatterns[] = {"*.sav"};

template <std::size_t N>
void copy_text(char (&out)[N], std::string_view text) {
  const std::size_t n = std::min(text.size(), N - 1);
  if (n > 0) std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

inline void add_base_and_expansion(LauncherTestHost& host, std::string_view base_path) {
  TrelkLauncherCRomSource base{};
  copy_text(base.label, "Base game");
  copy_text(base.path, base_path);
  base.primary = 1;
  base.state = 1;
  host.add_record("rom_sources.get", base);
  TrelkLauncherCRomSource expansion{};
  copy_text(expansion.label, "Expansion");
  expansion.required = 1;
  expansion.patterns = kExpansionPatterns;
  expansion.pattern_count = 1;
  expansion.filter_label = "Expansion image";
  host.add_record("rom_sources.get", expansion);
  // The host takes every image the user chooses.
  host.answer("rom_sources.set", 1);
  // Nothing to check the images against, so the host's own verdict stands.
  host.config.has_expected_crc32 = 0;
  host.config.expected_sha256_count = 0;
  host.config.expected_sha1_count = 0;
  host.config.accepted_image_count = 0;
}

// The base game's save offer: no file chosen yet (`state` 0) unless the caller names one.
inline TrelkLauncherCSaveImport save_offer(std::string_view path = {}, int state = 0) {
  TrelkLauncherCSaveImport save{};
  save.available = 1;
  save.state = state;
  copy_text(save.path, path);
  save.patterns = kSavePatterns;
  save.pattern_count = 1;
  save.filter_label = "Battery save";
  return save;
}

}  // namespace sablon::testing
