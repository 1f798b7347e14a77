// Reads arbitrary bytes as the generic keybinds.ini; every key read is a scancode, a mouse button or
// nothing, and the file the store writes back reads again as the same keys.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "launcher/binds/stores/keybinds.hpp"

namespace {

std::array<std::array<s32, kKeybindsButtons>, 8> keys() {
  std::array<std::array<s32, kKeybindsButtons>, 8> all{};
  for (int p = 0; p < 8; ++p) {
    for (int b = 0; b < kKeybindsButtons; ++b) all[p][b] = trelkui_keybinds_get_button(p + 1, b);
  }
  return all;
}

const std::string& path() {
  static const std::string p = "/tmp/fuzz-keybinds-" + std::to_string(::getpid()) + ".ini";
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(path(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  for (int p = 1; p <= 8; ++p) trelkui_keybinds_reset_player(p);
  trelkui_keybinds_init_path(path().c_str());
  const auto read = keys();
  for (const auto& player : read) {
    for (const s32 code : player) {
      if (code < 0 || code > 517 || (code > 511 && code < 513)) std::abort();
    }
  }
  trelkui_keybinds_save();
  for (int p = 1; p <= 8; ++p) trelkui_keybinds_reset_player(p);
  trelkui_keybinds_init_path(path().c_str());
  if (keys() != read) std::abort();
  std::remove(path().c_str());
  return 0;
}
