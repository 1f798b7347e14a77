// Reads arbitrary bytes as the PlayStation keybinds.ini and as a keyboard-profile file: every key read is
// a scancode, a mouse button or nothing, and what the store writes back reads again as the same keys.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "launcher/binds/stores/psx_binds.hpp"

namespace {

using Keys = std::array<s32, kPsxKbPlayers * kPsxKbInputs * 2>;

Keys keys(const char* path) {
  Keys all{};
  for (int p = 0; p < kPsxKbPlayers; ++p) {
    for (int i = 0; i < kPsxKbInputs; ++i) {
      for (int slot = 0; slot < 2; ++slot) {
        const s32 code = tkui_psx_binds_get_slot(path, p, i, slot);
        if (code < 0 || code > 517 || (code > 511 && code < 513)) std::abort();
        all[(p * kPsxKbInputs + i) * 2 + slot] = code;
      }
    }
  }
  return all;
}

std::string file(const char* what) { return "/tmp/fuzz-psx-" + std::to_string(::getpid()) + what; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = file(".ini");
  static const std::string profile = file(".profile");
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  std::ofstream(profile, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  tkui_psx_binds_init(path.c_str());
  const Keys read = keys(path.c_str());
  tkui_psx_binds_save(path.c_str());
  tkui_psx_binds_init(path.c_str());
  if (keys(path.c_str()) != read) std::abort();

  // A profile that loads gives the player keys that a saved profile gives back unchanged.
  if (tkui_psx_binds_load_profile(path.c_str(), 1, profile.c_str())) {
    const Keys loaded = keys(path.c_str());
    if (!tkui_psx_binds_matches_profile(path.c_str(), 1, profile.c_str())) std::abort();
    if (!tkui_psx_binds_save_profile(path.c_str(), 1, profile.c_str())) std::abort();
    if (!tkui_psx_binds_load_profile(path.c_str(), 3, profile.c_str())) std::abort();
    if (!tkui_psx_binds_matches_profile(path.c_str(), 1, profile.c_str())) std::abort();
    for (int i = 0; i < kPsxKbInputs * 2; ++i) {
      if (keys(path.c_str())[3 * kPsxKbInputs * 2 + i] != loaded[kPsxKbInputs * 2 + i]) std::abort();
    }
  }
  std::remove(path.c_str());
  std::remove(profile.c_str());
  return 0;
}
