// Reads arbitrary bytes as config.ini's SNES gamepad maps and profiles: every token is short and without a
// comma, "#" or line feed, and a map written back reads again as the same tokens.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "launcher/binds/adapter_state.hpp"
#include "launcher/binds/snes_gamepad.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz-snes-" + std::to_string(::getpid()) + ".ini";
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  launcher_binds::remember_paths(path.c_str(), nullptr);
  for (int p = 0; p < 8; ++p) {
    const SnesGamepadMap map = snes_gamepad_read_config_order(p);
    SnesGamepadMap expected = map;
    for (std::string& token : expected) {
      if (token.size() > 47 || token.find_first_of(",#\n") != std::string::npos) std::abort();
      if (snes_gamepad_label(token).size() > 31) std::abort();
      // A token holding a carriage return or NUL is written unbound.
      if (token.find_first_of(std::string_view("\r\0", 2)) != std::string::npos) token.clear();
    }
    snes_gamepad_write_config_order(p, map);
    if (snes_gamepad_read_config_order(p) != expected) std::abort();
  }
  char value[64];
  const bool found = snes_profile_get("0300", "Name", value, sizeof value);
  if (found != (value[0] != '\0')) std::abort();
  std::remove(path.c_str());
  return 0;
}
