// Reads arbitrary bytes as the NES key file: keys are scancodes or nothing, writing what was read reads
// back the same, and the lines that hold no key (comments, the runner's own lines) are all kept.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/binds/stores/nes_binds.hpp"

namespace {

struct State {
  std::array<s32, kNesPlayers * kNesInputs + kNesCameraKeys> keys{};
  bool mouse = false;
  bool crosshair = false;
  bool operator==(const State&) const = default;
};

State state(const char* path) {
  State s;
  for (int p = 0; p < kNesPlayers; ++p) {
    for (int i = 0; i < kNesInputs; ++i) s.keys[p * kNesInputs + i] = tkui_nes_binds_get(path, p, i);
  }
  for (int k = 0; k < kNesCameraKeys; ++k) s.keys[kNesPlayers * kNesInputs + k] = tkui_nes_camera_bind_get(path, k);
  for (const s32 code : s.keys) {
    if (code < 0 || code > 511) std::abort();
  }
  tkui_nes_zapper_get(path, &s.mouse, &s.crosshair);
  return s;
}

// The file's lines without "=" that open no section, a carriage return at the end dropped.
std::vector<std::string> plain_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (line.find('=') == std::string::npos && (first == std::string::npos || line[first] != '[')) {
      lines.push_back(line);
    }
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz-nes-" + std::to_string(::getpid()) + ".ini";
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << input;
  tkui_nes_binds_init(path.c_str());
  const State loaded = state(path.c_str());
  for (int p = 0; p < kNesPlayers; ++p) tkui_nes_binds_set(path.c_str(), p, 0, loaded.keys[p * kNesInputs]);
  tkui_nes_zapper_set(path.c_str(), loaded.mouse, loaded.crosshair);
  tkui_nes_binds_init(path.c_str());
  if (!(state(path.c_str()) == loaded)) std::abort();
  const std::vector<std::string> before = plain_lines(input);
  const std::vector<std::string> after = plain_lines(read(path));
  if (!std::includes(after.begin(), after.end(), before.begin(), before.end())) std::abort();
  std::remove(path.c_str());
  return 0;
}
