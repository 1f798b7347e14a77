// Reads arbitrary bytes as the N64 input.cfg: every binding read has a known kind, and the file the store
// writes back reads again as the same bindings, unbound ones included.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "launcher/binds/stores/n64_binds.hpp"

namespace {

using Bindings = std::array<std::pair<s32, s32>, kN64Devices * kN64Inputs * kN64Indexes>;

Bindings bindings(const char* path) {
  Bindings all{};
  for (int d = 0; d < kN64Devices; ++d) {
    for (int i = 0; i < kN64Inputs; ++i) {
      for (int x = 0; x < kN64Indexes; ++x) {
        s32 kind = 0, value = 0;
        tkui_n64_binds_get(path, d, i, x, &kind, &value);
        if (kind < 0 || kind > 7 || (kind == 0 && value != -1)) std::abort();
        all[(d * kN64Inputs + i) * kN64Indexes + x] = {kind, value};
        char label[32];
        tkui_n64_binds_label(kind, value, label, sizeof label);
      }
    }
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz-n64-" + std::to_string(::getpid()) + ".cfg";
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  tkui_n64_binds_init(path.c_str());
  const Bindings read = bindings(path.c_str());
  // A change rewrites the file whole; setting a binding to what it holds changes nothing else.
  tkui_n64_binds_set(path.c_str(), 0, 0, 0, read[0].first, read[0].second);
  tkui_n64_binds_init(path.c_str());
  if (bindings(path.c_str()) != read) std::abort();
  std::remove(path.c_str());
  return 0;
}
