// Reads arbitrary bytes as input.ini through the PS1 mapping store. The store rewrites the file (or keeps
// it); read again it gives the same mapping, known pads and names. Each load heals the directions in one
// pass, and one healing can make room for another, so a few loads may pass before the file settles.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/binds/stores/pad_specs.hpp"

namespace {

std::string path() { return "/tmp/fuzz-input-" + std::to_string(::getpid()) + ".ini"; }

std::vector<std::string> snapshot(const std::string& p) {
  std::vector<std::string> out;
  const int known = tkui_psx_pad_binds_known_count(p.c_str());
  for (int i = -1; i < known; ++i) {
    char guid[40] = "";
    char name[64] = "";
    if (i >= 0) tkui_psx_pad_binds_known_at(p.c_str(), i, guid, sizeof guid, name, sizeof name);
    out.push_back(std::string(guid) + "=" + name + "/" + std::to_string(tkui_psx_pad_binds_deadzone(p.c_str(), guid)));
    for (int k = 0; k < 24; ++k) {
      char label[48];
      tkui_psx_pad_binds_label(p.c_str(), i >= 0 ? guid : nullptr, k, label, sizeof label);
      out.push_back(label);
    }
  }
  return out;
}

std::string read_all(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string p = path();
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  tkui_psx_pad_binds_init(p.c_str());
  auto before = snapshot(p);
  std::string written = read_all(p);
  bool settled = false;
  for (int round = 0; round < 5 && !settled; ++round) {
    tkui_psx_pad_binds_init(p.c_str());
    auto after = snapshot(p);
    std::string again = read_all(p);
    settled = after == before && again == written;
    before = std::move(after);
    written = std::move(again);
  }
  if (!settled) std::abort();
  std::remove(p.c_str());
  return 0;
}
