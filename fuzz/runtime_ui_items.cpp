// Any bytes as the in-game menu's items (paths, kinds, bounds, steps), the host's values and a stream
// of buttons, taps and software frames: the menu stays on rows that exist, at most eight folders
// deep, and every value it hands the host for a range or a plain choice lies within the item's bounds.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "launcher/ingame_menu/menu_record.hpp"
#include "support/fuzz_bytes.hpp"

namespace {

// Reached by the callbacks through `config.user`. Values are keyed by the address of an item, so
// the items must stay where they are for the whole run.
struct Host {
  std::map<const TrelkRuntimeUiItem*, s32> values;
  bool failing = false;
};

// A path from a few bytes: letters, '/' and the empty components that hide an item.
std::string path_from(sablon::fuzzing::FuzzBytes& in) {
  const int length = in.get<std::uint8_t>() % 12;
  std::string out;
  // Two of the five characters are '/', so leading, trailing and doubled separators come up often:
  // bytes 0, 2, 4, 1 spell "A//B".
  for (int i = 0; i < length; ++i) out += "AB/C/"[in.get<std::uint8_t>() % 5];
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sablon::fuzzing::FuzzBytes in{data, size};
  const int count = 1 + in.get<std::uint8_t>() % 10;
  std::vector<std::string> paths;
  std::vector<TrelkRuntimeUiItem> items(count);
  // Items keep `c_str()` pointers into these strings. Without the reserve, growth could move the
  // strings and leave earlier items with dangling paths.
  paths.reserve(count);
  static const char* const kLabels[] = {"one", "two", "three"};
  for (int i = 0; i < count; ++i) {
    paths.push_back(path_from(in));
    TrelkRuntimeUiItem& it = items[i];
    it.id = i % 3 == 0 ? "display.fullscreen" : i % 3 == 1 ? "display.window_scale" : "other";
    it.path = in.get<std::uint8_t>() % 8 == 0 ? nullptr : paths.back().c_str();
    it.label = "item";
    it.kind = in.get<std::uint8_t>() % 6;  // 5 is no kind at all
    // Nothing orders the bounds or limits the step: min may exceed max, and the step may be zero
    // or negative.
    it.min = in.get<s32>();
    it.max = in.get<s32>();
    it.step = in.get<s32>();
    if (in.get<std::uint8_t>() % 2 == 0) {
      it.choice_labels = kLabels;
      it.choice_count = 3;
    }
  }
  Host host;
  for (auto& it : items) host.values[&it] = in.get<s32>();
  TrelkRuntimeUiConfig config{};
  config.items = items.data();
  config.item_count = items.size();
  config.user = &host;
  config.nav_flags = in.get<std::uint8_t>() % 2;
  config.layout_flags = in.get<std::uint8_t>() % 2;
  config.get_value = [](void* user, const TrelkRuntimeUiItem* item, s32* out) {
    auto* h = static_cast<Host*>(user);
    if (h->failing) return false;
    *out = h->values[item];
    return true;
  };
  config.set_value = [](void* user, const TrelkRuntimeUiItem* item, s32 value) {
    const bool plain_choice = item->kind == kTrelkUiChoice && item->choice_labels == nullptr;
    // Labelled choices are exempt, and so are items whose min exceeds max, since no value could
    // satisfy them: with min 5 and max 2 every value would trap.
    if ((item->kind == kTrelkUiRange || plain_choice) && item->min <= item->max &&
        (value < item->min || value > item->max)) {
      __builtin_trap();
    }
    static_cast<Host*>(user)->values[item] = value;
    return true;
  };
  config.run_action = [](void*, const TrelkRuntimeUiItem*) { return true; };
  config.get_text = [](void*, const TrelkRuntimeUiItem*, char* out, u64 room) {
    // Writes at most 300 characters and leaves the last byte of `room` alone. Comparing `i + 1`
    // also covers a room of 0, where `room - 1` would wrap.
    for (u64 i = 0; i + 1 < room && i < 300; ++i) out[i] = 'x';
    return true;
  };
  TrelkRuntimeUi* ui = trelk_runtime_ui_create(&config);
  if (ui == nullptr) __builtin_trap();
  trelk_runtime_ui_open(ui);
  std::vector<u32> frame(160 * 120);
  while (in.size != 0) {
    const std::uint8_t op = in.get<std::uint8_t>();
    const int a = in.get<std::uint8_t>(), b = in.get<std::uint8_t>();
    switch (op % 6) {
      case 0: trelk_runtime_ui_handle_input(ui, a % 9, b % 2, (b >> 1) % 2); break;
      // A byte of 255 maps to x 160 or y 120, one past the last column or row, so points just
      // outside the frame are tried too. The last argument comes from higher bits of `op`: 1, 13
      // and 19 all select this case and give -1, 0 and 1.
      case 1: trelk_runtime_ui_handle_pointer(ui, 160, 120, a * 160 / 255, b * 120 / 255, (op >> 3) % 3 - 1); break;
      case 2: trelk_runtime_ui_render_argb8888(ui, frame.data(), 160, 120, 160 * 4); break;
      case 3: trelk_runtime_ui_enter_folder(ui, static_cast<u64>(a % 4)); break;
      case 4: host.failing = !host.failing; break;
      case 5: trelk_runtime_ui_adjust_current(ui, a % 2 ? 1 : -1, b % 2, (b >> 1) % 2); break;
    }
    const u64 rows = menu_row_count(ui);
    if (ui->depth > kMaxFolderDepth || std::char_traits<char>::length(ui->folder) >= sizeof ui->folder)
      __builtin_trap();
    // With no rows there is no valid index, so the row is checked only when some exist.
    if (ui->in_section && rows != 0 && ui->row >= rows) __builtin_trap();
    if (ui->page >= ui->pages.size() && !ui->pages.empty()) __builtin_trap();
    TrelkRuntimeUiRow view{};
    for (u64 i = 0; i < trelk_runtime_ui_view_row_count(ui); ++i) {
      if (!trelk_runtime_ui_view_row(ui, i, &view)) __builtin_trap();
    }
  }
  trelk_runtime_ui_destroy(ui);
  return 0;
}
