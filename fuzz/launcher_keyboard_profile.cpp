// Reads arbitrary bytes as a keyboard-profile file for each player: the codes it gives are keys, mouse
// buttons or nothing, and written back as a profile file they read again as the same codes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "launcher/binds/stores/kbp_generic_file.hpp"

namespace {

constexpr const char* kIds[12] = {"up", "down", "left", "right", "a", "b", "c", "x", "y", "z", "start", "mode"};

s32 def(const TkuiKbpAdapter*, int player, int key, int slot) { return slot == 0 ? 4 + key + player : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text{reinterpret_cast<const char*>(data), size};
  for (const char* system : {"snes", "gb"}) {
    TkuiKbpAdapter a{};
    a.system = system;
    a.player_count = 2;
    a.key_count = 12;
    a.slot_count = 2;
    a.key_ids = kIds;
    a.def = def;
    for (int player = 0; player < 3; ++player) {
      const auto codes = tkui_kbp::generic_read(a, text, player);
      if (!codes) continue;
      if (codes->size() != 24) std::abort();
      for (const s32 code : *codes) {
        if (code < 0 || code > 517 || (code > 511 && code < 513)) std::abort();
      }
      const auto again = tkui_kbp::generic_read(a, tkui_kbp::generic_text(a, *codes), 0);
      if (!again) std::abort();
      for (size_t i = 0; i < codes->size(); ++i) {
        // An alternate below 1 is not written; it reads back as unbound.
        const s32 want = (i % 2 == 1 && (*codes)[i] < 1) ? 0 : (*codes)[i];
        if ((*again)[i] != want) std::abort();
      }
    }
  }
  return 0;
}
