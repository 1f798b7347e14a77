// The binding adapter's keyboard profiles: the profile-store adapter of the console in force, and the
// operations the controller screens call with 1-based players. In host-array mode there is none.
#include <algorithm>
#include <array>
#include <string>

#include "base/fnv1a.hpp"
#include "launcher/binds/adapter_state.hpp"
#include "launcher/binds/binds.hpp"
#include "launcher/binds/console_store.hpp"
#include "launcher/binds/stores/gb_binds.hpp"
#include "launcher/binds/stores/genesis_binds.hpp"
#include "launcher/binds/stores/keybinds.hpp"
#include "launcher/binds/stores/keyboard_profiles.hpp"
#include "launcher/binds/stores/n64_binds.hpp"
#include "launcher/binds/stores/nes_binds.hpp"
#include "launcher/binds/stores/psx_binds.hpp"
#include "launcher/model/model.hpp"

namespace {

using launcher_binds::console_is;
using launcher_binds::GenericRows;

// Ids are made for this many rows, even where a profile has fewer, so an adapter using them must
// not have a larger key_count.
constexpr int kIdCount = 32;
constexpr size_t kIdMax = 23;

// The position in an id table is the key number handed to the store, so these tables have to
// follow the store's own key order.
constexpr const char* kbNesIds[] = {"up", "down", "left", "right", "a", "b", "start", "select"};
constexpr const char* kbGenIds[] = {"up", "down", "left", "right", "a", "b", "c", "start", "x", "y", "z", "mode"};
constexpr const char* kbGbIds[] = {"up", "down", "left", "right", "a", "b", "start", "select"};

// Profile callbacks take 0-based players, while the launcher_binds functions below take 1-based
// ones and subtract one before calling.
s32 nes_get(const TkuiKbpAdapter*, const char* context, int p, int key, int) {
  return tkui_nes_binds_get(context, p, key);
}
s32 nes_def(const TkuiKbpAdapter*, int p, int key, int) { return tkui_nes_binds_default(p, key); }
void nes_apply(const TkuiKbpAdapter* a, const char* context, int p, const s32* codes) {
  for (int k = 0; k < a->key_count; ++k) tkui_nes_binds_set(context, p, k, codes[k]);
}

s32 gen_get(const TkuiKbpAdapter*, const char* context, int p, int key, int) {
  return tkui_genesis_binds_get_key(context, p, key);
}
s32 gen_def(const TkuiKbpAdapter*, int p, int key, int) { return tkui_genesis_binds_default_key(p, key); }
void gen_apply(const TkuiKbpAdapter* a, const char* context, int p, const s32* codes) {
  for (int k = 0; k < a->key_count; ++k) tkui_genesis_binds_set_key(context, p, k, codes[k]);
}

s32 gb_get(const TkuiKbpAdapter*, const char* context, int, int key, int slot) {
  return tkui_gb_binds_get_slot(context, key, slot);
}
s32 gb_def(const TkuiKbpAdapter*, int, int key, int slot) { return tkui_gb_binds_default(key, slot); }
// Clears both slots of each key before setting any, so no old binding is left while the new ones
// go in. The codes lie key by key: key 3, slot 1 is codes[3 * 2 + 1], or codes[7]. A code of zero
// or less leaves its slot cleared.
void gb_apply(const TkuiKbpAdapter* a, const char* context, int, const s32* codes) {
  for (int k = 0; k < a->key_count; ++k) {
    for (int s = 0; s < a->slot_count; ++s) tkui_gb_binds_set_slot(context, k, s, 0);
  }
  for (int k = 0; k < a->key_count; ++k) {
    for (int s = 0; s < a->slot_count; ++s) {
      if (codes[k * a->slot_count + s] > 0) tkui_gb_binds_set_slot(context, k, s, codes[k * a->slot_count + s]);
    }
  }
}

// A profile holds keyboard codes only, so a binding of another kind, or a negative value, reads as
// 0, meaning no key.
s32 n64_key_of(s32 kind, s32 value) { return kind == kN64Key && value >= 0 ? value : 0; }
s32 n64_get(const TkuiKbpAdapter*, const char* context, int, int key, int slot) {
  s32 kind = 0, value = -1;
  tkui_n64_binds_get(context, 0, key, slot, &kind, &value);
  return n64_key_of(kind, value);
}
s32 n64_def(const TkuiKbpAdapter*, int, int key, int slot) {
  s32 kind = 0, value = -1;
  tkui_n64_binds_default(0, key, slot, &kind, &value);
  return n64_key_of(kind, value);
}
void n64_apply(const TkuiKbpAdapter* a, const char* context, int, const s32* codes) {
  for (int k = 0; k < a->key_count; ++k) {
    for (int s = 0; s < a->slot_count; ++s) {
      const s32 code = codes[k * a->slot_count + s];
      // The reverse of n64_key_of: code 0 is stored as kN64None with value -1, so it reads back as
      // 0.
      tkui_n64_binds_set(context, 0, k, s, code > 0 ? kN64Key : kN64None, code > 0 ? code : -1);
    }
  }
}

// The generic store counts players from 1 and has its own button numbers, so the row is translated
// through the table that kb_adapter puts in the user field.
s32 generic_get(const TkuiKbpAdapter* a, const char*, int p, int key, int) {
  return trelkui_keybinds_get_button(p + 1, static_cast<const int*>(a->user)[key]);
}
s32 generic_def(const TkuiKbpAdapter* a, int p, int key, int) {
  return trelkui_keybinds_default_button(p + 1, static_cast<const int*>(a->user)[key]);
}
void generic_apply(const TkuiKbpAdapter* a, const char*, int p, const s32* codes) {
  for (int k = 0; k < a->key_count; ++k)
    trelkui_keybinds_set_button(p + 1, static_cast<const int*>(a->user)[k], codes[k]);
  // Saved once after the whole set, not per key.
  trelkui_keybinds_save();
}

// The three numbers are players, keys and slots per key; the codes array given to apply holds keys
// times slots entries.
constexpr TkuiKbpAdapter kKbNes = {"nes", nullptr, nullptr, nullptr, 4, 8, 1, kbNesIds, nes_get, nes_def, nes_apply};
constexpr TkuiKbpAdapter kKbGenesis = {"genesis", nullptr,  nullptr, nullptr, 2,        12,
                                       1,         kbGenIds, gen_get, gen_def, gen_apply};
constexpr TkuiKbpAdapter kKbGb = {"gb", nullptr, nullptr, nullptr, 1, 8, 2, kbGbIds, gb_get, gb_def, gb_apply};
constexpr TkuiKbpAdapter kKbGbc = {"gbc", nullptr, nullptr, nullptr, 1, 8, 2, kbGbIds, gb_get, gb_def, gb_apply};

// Key ids made from a system profile's row labels, kept until another profile asks.
struct MadeIds {
  const LauncherSystemProfile* profile = nullptr;
  std::array<std::array<char, kIdMax + 1>, kIdCount> text{};
  // These point into text of the same object, so a copied MadeIds would still refer to the
  // original's storage.
  std::array<const char*, kIdCount> ids{};
};
MadeIds g_n64_ids;
MadeIds g_generic_ids;
TkuiKbpAdapter g_n64_adapter;
TkuiKbpAdapter g_generic_adapter;
// Holds the path behind the context pointer that kb_adapter hands out; the next kb_adapter call
// may invalidate that pointer.
std::string g_context;
char g_dir[1024];

const char* const* kb_label_ids(MadeIds& made, const LauncherSystemProfile* profile) {
  // The cache is keyed by the profile's address alone, so labels edited in place under the same
  // address don't produce new ids.
  if (made.profile == profile && made.ids[0] != nullptr) return made.ids.data();
  made.profile = profile;
  for (int i = 0; i < kIdCount; ++i) {
    std::string id;
    const char* label = i < profile->button_count && profile->buttons != nullptr ? profile->buttons[i].label : nullptr;
    if (label != nullptr && label[0] != '\0') {
      for (const char* c = label; *c != '\0' && id.size() < kIdMax; ++c) {
        const char ch = *c;
        const bool alnum = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        // Letters become lower case and any other byte that isn't a digit becomes an underscore:
        // "C-Up" gives "c_up". A row without a label gets its number, such as "button7".
        id += alnum ? static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch) : '_';
      }
    } else {
      id = "button" + std::to_string(i);
    }
    id.resize(std::min(id.size(), kIdMax));
    std::copy(id.begin(), id.end(), made.text[i].begin());
    made.text[i][id.size()] = '\0';
    made.ids[i] = made.text[i].data();
  }
  return made.ids.data();
}

const char* context_or(const char* fallback) {
  const char* path = launcher_binds::keybinds_path();
  return path != nullptr ? path : fallback;
}

// The profile-store adapter of the model's console and the context its callbacks take, or null.
const TkuiKbpAdapter* kb_adapter(const LauncherModel* m, const char** context) {
  if (m == nullptr || m->system_profile == nullptr || m->system_profile->console_id == nullptr || m->cap_host_bindings)
    return nullptr;
  // The context is set before the console is known; consoles with another default file replace it
  // below. The host's path wins over each default name.
  g_context = context_or("keybinds.ini");
  *context = g_context.c_str();
  if (console_is(m, "psx")) return tkui_psx_kb_adapter("psx");
  if (console_is(m, "ps2")) return tkui_psx_kb_adapter("ps2");
  if (console_is(m, "nes")) return &kKbNes;
  if (console_is(m, "genesis")) {
    g_context = context_or("settings.ini");
    *context = g_context.c_str();
    return &kKbGenesis;
  }
  if (console_is(m, "gb") || console_is(m, "gbc")) {
    g_context = context_or("runtime_prefs.ini");
    *context = g_context.c_str();
    return console_is(m, "gb") ? &kKbGb : &kKbGbc;
  }
  const LauncherSystemProfile* profile = m->system_profile;
  if (console_is(m, "n64")) {
    // Refilled on each call because the ids depend on the current profile.
    g_n64_adapter = {"n64",   nullptr, nullptr,  nullptr, 4, 18, 2, kb_label_ids(g_n64_ids, profile),
                     n64_get, n64_def, n64_apply};
    g_context = context_or("input.cfg");
    *context = g_context.c_str();
    return &g_n64_adapter;
  }
  if (profile->button_count <= 0) return nullptr;
  const GenericRows rows = launcher_binds::generic_rows(m);
  // Limited by both the profile's rows and the button table, since the callbacks index that table
  // by key without a check.
  const int keys = std::min(profile->button_count, rows.count);
  g_generic_adapter = {profile->console_id,
                       nullptr,
                       nullptr,
                       const_cast<int*>(rows.buttons),
                       8,
                       keys,
                       1,
                       kb_label_ids(g_generic_ids, profile),
                       generic_get,
                       generic_def,
                       generic_apply};
  return &g_generic_adapter;
}

struct Chosen {
  const TkuiKbpAdapter* adapter = nullptr;
  const char* context = nullptr;
};

// Looks up adapter and context afresh for each operation. Callers must test the adapter, because
// the context can be set even when the adapter is null.
Chosen chosen(const LauncherModel* m) {
  Chosen c;
  c.adapter = kb_adapter(m, &c.context);
  return c;
}

// Accepts 1 up to the smaller of the adapter's and the launcher's player limits; for "gb", only
// player 1 passes.
bool player_of(const Chosen& c, int player) {
  return c.adapter != nullptr && player >= 1 && player <= std::min(c.adapter->player_count, kLauncherMaxPlayers);
}

// The result lives in the shared g_dir, which the next call overwrites; an empty string stands for
// no folder.
const char* folder(const Chosen& c) { return tkui_kbp_dir(c.adapter, g_dir, sizeof g_dir) ? g_dir : ""; }

void relabel(LauncherModel* m) {
  if (!host_array_bindings(m)) launcher_binds::reload_all_players(m);
}

}  // namespace

bool launcher_binds_kb_profiles_supported(const LauncherModel* m, int player) { return player_of(chosen(m), player); }

const char* launcher_binds_kb_profiles_dir(const LauncherModel* m) {
  const Chosen c = chosen(m);
  if (c.adapter == nullptr) return "";
  return folder(c);
}

int launcher_binds_kb_profile_list(const LauncherModel* m, char (*names)[33], int capacity) {
  const Chosen c = chosen(m);
  if (c.adapter == nullptr || c.adapter->player_count < 1) return 0;
  return tkui_kbp_list(folder(c), names, capacity);
}

bool launcher_binds_kb_profile_in_use(const LauncherModel* m, int player, char* out, u64 size) {
  // Emptied before any check, so a caller that ignores a false result still finds a valid string.
  if (out != nullptr && size > 0) out[0] = '\0';
  const Chosen c = chosen(m);
  if (!player_of(c, player)) return false;
  // The size is capped at 1048576 before narrowing, so a large u64 can't turn into a negative int.
  return tkui_kbp_in_use(c.adapter, folder(c), c.context, player - 1, out,
                         static_cast<int>(std::min<u64>(size, 1u << 20)));
}

// Hashes the player's current codes in key then slot order, so a caller can notice a change by
// comparing stamps. Returns 0 when the player has no profile support.
u32 launcher_binds_kb_keys_stamp(const LauncherModel* m, int player) {
  const Chosen c = chosen(m);
  if (!player_of(c, player)) return 0;
  u32 hash = sablon::kFnv1a32OffsetBasis;
  for (int k = 0; k < c.adapter->key_count; ++k) {
    for (int s = 0; s < c.adapter->slot_count; ++s) {
      const u32 v = static_cast<u32>(c.adapter->get(c.adapter, c.context, player - 1, k, s));
      // Split by shifts, lowest byte first, so the stamp doesn't depend on the machine's byte
      // order: 260 gives 4, 1, 0, 0.
      const u8 bytes[4] = {static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16),
                           static_cast<u8>(v >> 24)};
      hash = sablon::fnv1a32(bytes, hash);
    }
  }
  return hash;
}

// Reads the bindings without changing them, so unlike a load it needs no relabelling.
int launcher_binds_kb_profile_save_as(LauncherModel* m, int player, const char* name, bool replace) {
  const Chosen c = chosen(m);
  if (!player_of(c, player)) return kKbpFailed;
  return tkui_kbp_save_as(c.adapter, folder(c), name, c.context, player - 1, replace ? 1 : 0);
}

int launcher_binds_kb_profile_load(LauncherModel* m, int player, const char* name) {
  const Chosen c = chosen(m);
  if (!player_of(c, player)) return kKbpFailed;
  const int result = tkui_kbp_load(c.adapter, folder(c), name, c.context, player - 1);
  // Done whatever the result, and for all players, so the labels shown follow what the store now
  // holds.
  relabel(m);
  return result;
}

// Renaming and deleting act on the console's profile folder, not on a player's bindings, so they
// need an adapter but no player number.
int launcher_binds_kb_profile_rename(LauncherModel* m, const char* from, const char* to) {
  const Chosen c = chosen(m);
  if (c.adapter == nullptr || c.adapter->player_count < 1) return kKbpFailed;
  return tkui_kbp_rename(folder(c), from, to);
}

int launcher_binds_kb_profile_delete(LauncherModel* m, const char* name) {
  const Chosen c = chosen(m);
  if (c.adapter == nullptr || c.adapter->player_count < 1) return kKbpFailed;
  return tkui_kbp_delete(folder(c), name);
}

// Takes a path of its own instead of a name in the profile folder, and returns 1 or 0, not the
// result codes of the other profile operations.
int launcher_binds_load_keyboard_file(LauncherModel* m, int player, const char* path) {
  const Chosen c = chosen(m);
  if (!player_of(c, player)) return 0;
  const bool loaded = tkui_kbp_load_file(c.adapter, c.context, player - 1, path);
  relabel(m);
  return loaded ? 1 : 0;
}
