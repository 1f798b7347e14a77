/*
 * Holds up to four in-memory stores, one per spec pointer, each mirroring one mapping file as a
 * base mapping plus a table of pad slots. Calls that take a spec get their store from bind_store,
 * and load_ini fills it on first use, on a new path or on an explicit init. Calls that change a
 * pad edit its slot and then have write_ini rebuild the file, while queries answer from memory.
 * Lines outside the store's own sections are copied through on each rewrite. The stores are static
 * and have no lock, so calls must not overlap between threads.
 */
#include "launcher/binds/stores/pad_binds.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "launcher/binds/stores/key_names.hpp"
#include "launcher/binds/stores/store_file.hpp"
#include "launcher/binds/stores/store_text.hpp"

namespace {

// Paths are cut to this length both when stored and when compared, so an overlong path still
// matches itself.
constexpr size_t kPathMax = 1023;
constexpr size_t kSectionMax = 95;
constexpr size_t kKeyMax = 31;
// SDL's GUID text has 32 hex digits and fits with room to spare.
constexpr size_t kGuidMax = 39;
constexpr size_t kNameMax = 63;
constexpr size_t kValueMax = 47;
constexpr std::string_view kDefaultFile = "input.ini";
// Only shown to callers; in the file an unbound key is written as "none".
constexpr std::string_view kUnbound = "(unbound)";

using Values = std::array<std::string, kTkuiPadKeys>;

// One controller's slot. The guid is the lookup key, and an empty entry in values means unbound.
struct TkuiPadMap {
  std::string guid;
  std::string name;
  // Set once the user has chosen the name; tkui_pad_binds_remember then leaves a non-empty name
  // alone.
  bool name_custom = false;
  int deadzone = 0;
  Values values;
  bool in_use = false;
};

// One spec's state. A null spec marks a free slot, and new pads start from a copy of base, which
// is filled only from the defaults and the file.
struct TkuiPadStore {
  const TkuiPadSpec* spec = nullptr;
  Values base;
  std::array<TkuiPadMap, kTkuiPadMaxPads> pads;
  bool loaded = false;
  std::string path;
  // False after the file was there but could not be read: its lines are then never written over.
  bool writable = true;
};
std::array<TkuiPadStore, kTkuiPadMaxStores> s_stores;

std::string cut(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = tkui_text::ascii_lower(c);
  return out;
}

// A display name as stored: line breaks become blanks, so that no name can start a line of the file.
std::string clean_name(std::string_view s) { return tkui_text::on_one_line(cut(s, kNameMax)); }

// Keeps each loop over keys inside the Values array: a count of 30 gives 24, a negative one gives
// 0.
int key_count(const TkuiPadSpec* spec) { return std::clamp(spec->count, 0, kTkuiPadKeys); }

// A missing defaults table and a null entry both give the empty string, that is, unbound.
std::string default_value(const TkuiPadSpec* spec, int key) {
  const char* d = spec->defaults != nullptr ? spec->defaults[key] : nullptr;
  return d != nullptr ? cut(d, kValueMax) : std::string();
}

Values default_values(const TkuiPadSpec* spec) {
  Values values;
  for (int k = 0; k < key_count(spec); ++k) values[k] = default_value(spec, k);
  return values;
}

// Compares the GUID exactly, case included. An empty GUID matches nothing.
TkuiPadMap* find_pad(TkuiPadStore& store, std::string_view guid) {
  if (guid.empty()) return nullptr;
  for (TkuiPadMap& pad : store.pads) {
    if (pad.in_use && pad.guid == guid) return &pad;
  }
  return nullptr;
}

// Finds the pad or claims the first free slot; null when all 16 are taken. A new pad copies the
// base as it stands at that moment, so later changes to the base don't reach it.
TkuiPadMap* alloc_map(TkuiPadStore& store, std::string_view guid) {
  if (TkuiPadMap* known = find_pad(store, cut(guid, kGuidMax))) return known;
  for (TkuiPadMap& pad : store.pads) {
    if (pad.in_use) continue;
    pad = TkuiPadMap{};
    pad.in_use = true;
    pad.deadzone = store.spec->default_deadzone;
    pad.guid = cut(guid, kGuidMax);
    pad.values = store.base;
    return &pad;
  }
  return nullptr;
}

// Sets one key from a file line; unknown key names are ignored. The file's key is lower-cased but
// the spec's is not, so spec key names have to be lower case.
void parse_mapping_line(const TkuiPadSpec* spec, std::string_view key, std::string_view value, Values& values) {
  const std::string k = lower(key.substr(0, kKeyMax));
  for (int i = 0; i < key_count(spec); ++i) {
    if (k != spec->keys[i]) continue;
    std::string_view v = value.substr(0, kValueMax);
    // Only the first source of a comma list is kept: "Cross = DPUP, a" stores "dpup" for cross.
    v = tkui_text::trim(v.substr(0, v.find(',')));
    std::string source = lower(v);
    if (source == "none" || source == "disabled") source.clear();
    values[i] = source;
    return;
  }
}

// A direction that took another direction's default source, while that one still holds it, gets its own
// default back.
bool heal_cardinals(const TkuiPadSpec* spec, Values& values) {
  const int first = std::max(spec->cardinal_first, 0);
  // The bounds keep a spec with a cardinal range past its key count from reading beyond the
  // values.
  const int last = std::min({first + spec->cardinal_count, key_count(spec), kTkuiPadKeys});
  bool healed = false;
  for (int i = first; i < last; ++i) {
    const std::string own = default_value(spec, i);
    if (values[i].empty() || values[i] == own) continue;
    for (int j = first; j < last; ++j) {
      if (j == i) continue;
      const std::string other = default_value(spec, j);
      // The second test spares deliberate swaps. With up and down both on "dpdown", up returns to
      // "dpup"; with up on "dpdown" and down on "dpup", nothing changes.
      if (other == values[i] && values[j] == other) {
        values[i] = own;
        healed = true;
        break;
      }
    }
  }
  return healed;
}

// None is the part before the first header and Other a section of someone else's; key lines in
// both are skipped.
enum class Section { None, Mapping, Pad, Gamepads, Other };

// The lower-cased name of a "[name]" line, up to 95 characters.
std::string section_name(std::string_view line) {
  std::string_view name = line.substr(1);
  name = name.substr(0, name.find(']'));
  return lower(name.substr(0, kSectionMax));
}

// The sections write_ini drops and builds anew. It has to cover each section write_ini emits, or
// the old copy would be kept beside the new one.
bool own_section(std::string_view name) {
  return name == "mapping" || name.starts_with("mapping.") || name == "gamepads";
}

// True when the file names a current layout: one of its lines starts with a probe prefix.
bool probe_found(const TkuiPadSpec* spec, std::string_view line) {
  for (const char* const* p = spec->legacy_probe; p != nullptr && *p != nullptr; ++p) {
    if (line.starts_with(*p)) return true;
  }
  return false;
}

// A spec without a probe accepts any file as current.
bool has_probe(const TkuiPadSpec* spec) { return spec->legacy_probe != nullptr && spec->legacy_probe[0] != nullptr; }

// Reads the file's lines into the store; answers whether a line begins with a probe prefix.
bool read_lines(TkuiPadStore& store, std::string_view text) {
  const TkuiPadSpec* spec = store.spec;
  Section section = Section::None;
  std::string pad_guid;
  bool probed = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    line = tkui_text::trim(line);
    // Tested before the line is sorted by section, so a match counts wherever in the file it
    // stands.
    if (probe_found(spec, line)) probed = true;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::string name = section_name(line);
      if (name == "mapping") {
        section = Section::Mapping;
      } else if (name == "gamepads") {
        section = Section::Gamepads;
      } else if (name.starts_with("mapping.") && name.size() > 8) {
        // "mapping." is 8 characters long, so this asks for at least one character of GUID after
        // it.
        section = Section::Pad;
        pad_guid = cut(name.substr(8), kGuidMax);
        // Claims the slot at the header, so a section without any lines still makes its pad known.
        alloc_map(store, pad_guid);
      } else {
        section = Section::Other;
      }
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = line.substr(0, equals);
    while (!key.empty() && tkui_text::is_space(key.back())) key.remove_suffix(1);
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && tkui_text::is_space(value.front())) value.remove_prefix(1);
    switch (section) {
      case Section::Mapping: parse_mapping_line(spec, key, value, store.base); break;
      case Section::Pad: {
        TkuiPadMap* pad = find_pad(store, pad_guid);
        // Happens when the table was full at the section's header; the section's lines are then
        // passed over.
        if (pad == nullptr) break;
        const std::string k = lower(key.substr(0, kKeyMax));
        if (k == "deadzone") {
          pad->deadzone = std::clamp(tkui_text::leading_int(value), 0, 100);
        } else if (k == "name_custom") {
          pad->name_custom = tkui_text::leading_int(value) != 0;
        } else if (k == "name") {
          // Fills a gap only, while a [gamepads] line always sets the name. The [gamepads] name
          // therefore wins whichever section comes first.
          if (pad->name.empty()) pad->name = clean_name(value);
        } else {
          parse_mapping_line(spec, key, value, pad->values);
        }
        break;
      }
      case Section::Gamepads:
        // A name line alone is enough to create a pad, with the base mapping as read so far.
        if (TkuiPadMap* pad = alloc_map(store, lower(key.substr(0, kGuidMax)))) pad->name = clean_name(value);
        break;
      case Section::None:
      case Section::Other: break;
    }
  }
  return probed;
}

// Fills up with blanks to align the "=" signs; a key longer than the width is left whole.
std::string padded(std::string_view key, int width) {
  std::string out(key);
  if (out.size() < static_cast<size_t>(width)) out.resize(static_cast<size_t>(width), ' ');
  return out;
}

// Rebuilds the whole file: first the foreign lines as they are on disk now, then the store's own
// sections from memory.
void write_ini(TkuiPadStore& store) {
  if (!store.writable) return;
  const TkuiPadSpec* spec = store.spec;
  int width = spec->key_width;
  if (width < 1) {
    // 11 is the length of "name_custom", the longest of the fixed keys in a pad section.
    width = 11;
    for (int k = 0; k < key_count(spec); ++k)
      width = std::max(width, static_cast<int>(std::string_view(spec->keys[k]).size()));
  }
  std::string old;
  // The file is read again here so that lines changed by others since the load survive. If that
  // fails, nothing is written, since the result would lack those lines.
  if (tkui_store::read_file(store.path, old) == tkui_store::ReadResult::Failed) return;
  std::string text;
  bool dropping = false;
  for (std::string_view rest = old; !rest.empty();) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    // Blank lines are left out; otherwise those added after each section below would pile up with
    // each save.
    if (line.empty()) continue;
    std::string_view lead = line;
    while (!lead.empty() && (lead.front() == ' ' || lead.front() == '\t')) lead.remove_prefix(1);
    // Dropping lasts from one of the store's own headers to the next foreign one, so comments
    // inside an own section go too. Indented headers count, as they do in read_lines.
    if (!lead.empty() && lead.front() == '[') dropping = own_section(section_name(lead));
    if (dropping) continue;
    text.append(line).push_back('\n');
  }
  // The header's lines count as foreign on the next save and are copied like the others, so it
  // isn't added twice.
  if (text.empty() && spec->header != nullptr) text = spec->header;

  // Writes out each key, with "none" for unbound. On reading, a pad's section thus replaces
  // everything alloc_map had copied from the base.
  const auto mapping_lines = [&](const Values& values) {
    for (int k = 0; k < key_count(spec); ++k) {
      text += padded(spec->keys[k], width) + " = " + (values[k].empty() ? std::string("none") : values[k]) + "\n";
    }
  };
  const bool any_named = std::any_of(store.pads.begin(), store.pads.end(),
                                     [](const TkuiPadMap& pad) { return pad.in_use && !pad.name.empty(); });
  if (any_named) {
    text += "[gamepads]\n";
    for (const TkuiPadMap& pad : store.pads) {
      if (pad.in_use && !pad.name.empty()) text += pad.guid + " = " + pad.name + "\n";
    }
    text += "\n";
  }
  text += "[mapping]\n";
  mapping_lines(store.base);
  text += "\n";
  for (const TkuiPadMap& pad : store.pads) {
    if (!pad.in_use) continue;
    text += "[mapping." + pad.guid + "]\n";
    text += padded("deadzone", width) + " = " + std::to_string(std::clamp(pad.deadzone, 0, 100)) + "\n";
    text += padded("name_custom", width) + " = " + (pad.name_custom ? "1" : "0") + "\n";
    mapping_lines(pad.values);
    text += "\n";
  }
  tkui_store::replace_file(store.path, text);
}

// Needs store.spec to be set. Defaults go in first and the file's lines over them, so a key the
// file doesn't mention keeps its default.
void load_ini(TkuiPadStore& store, const std::string& path) {
  store.path = path;
  store.base = default_values(store.spec);
  store.pads = {};
  store.writable = true;
  std::string text;
  const tkui_store::ReadResult read = tkui_store::read_file(path, text);
  bool probed = false;
  if (read == tkui_store::ReadResult::Read) probed = read_lines(store, text);
  // The store still works in memory with the defaults, but write_ini does nothing until a later
  // load succeeds.
  if (read == tkui_store::ReadResult::Failed) store.writable = false;
  bool healed = heal_cardinals(store.spec, store.base);
  for (TkuiPadMap& pad : store.pads) {
    // The call stands before the "||" so that it runs for each pad; the other way round, the first
    // healed mapping would stop the rest from being healed.
    if (pad.in_use) healed = heal_cardinals(store.spec, pad.values) || healed;
  }
  // A file that is missing, was healed or lacks a required probe line is written at once, so the
  // disk matches memory.
  const bool current = read != tkui_store::ReadResult::Missing && !healed && (!has_probe(store.spec) || probed);
  if (!current) write_ini(store);
  store.loaded = true;
}

// Stores are told apart by the spec's address, not its contents, so callers must pass the same
// long-lived object each time. Slots are not given back.
TkuiPadStore* bind_store(const TkuiPadSpec* spec) {
  if (spec == nullptr) return nullptr;
  for (TkuiPadStore& store : s_stores) {
    if (store.spec == spec) return &store;
  }
  for (TkuiPadStore& store : s_stores) {
    if (store.spec != nullptr) continue;
    store = TkuiPadStore{};
    store.spec = spec;
    return &store;
  }
  std::fprintf(stderr, "[pad_binds] no free store for spec %p \xE2\x80\x94 raise TKUI_PAD_MAX_STORES\n",
               static_cast<const void*>(spec));
  return nullptr;
}

// Returns the loaded store if the path is the same text as before, else loads the file anew. A
// null path skips the shortcut and reads the default file on each call.
TkuiPadStore* ensure_init(const TkuiPadSpec* spec, const char* path) {
  TkuiPadStore* store = bind_store(spec);
  if (store == nullptr) return nullptr;
  if (store->loaded && path != nullptr && !store->path.empty() && store->path == cut(path, kPathMax)) return store;
  load_ini(*store, path != nullptr ? cut(path, kPathMax) : std::string(kDefaultFile));
  return store;
}

bool has_text(const char* s) { return s != nullptr && s[0] != '\0'; }

// The size includes the terminator: "start" into a buffer of 5 becomes "star".
void copy_out(std::string_view text, char* buffer, int size) {
  if (buffer == nullptr || size < 1) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  text.copy(buffer, n);
  buffer[n] = '\0';
}

}  // namespace

// Reads the file even when the same path is already loaded, which picks up edits made outside this
// store.
void tkui_pad_binds_init(const TkuiPadSpec* spec, const char* path) {
  TkuiPadStore* store = bind_store(spec);
  if (store == nullptr) return;
  store->loaded = false;
  load_ini(*store, path != nullptr ? cut(path, kPathMax) : std::string(kDefaultFile));
}

// Records a connected controller, creating its pad if needed. A negative deadzone leaves the
// stored one as it is.
void tkui_pad_binds_remember(const TkuiPadSpec* spec, const char* path, const char* guid, const char* device_name,
                             int deadzone) {
  TkuiPadStore* store = ensure_init(spec, path);
  if (store == nullptr || !has_text(guid)) return;
  TkuiPadMap* pad = alloc_map(*store, guid);
  if (pad == nullptr) return;
  // "Gamepad" is treated as a generic name that would tell controllers apart no better than none.
  const bool usable_name = has_text(device_name) && std::string_view(device_name) != "Gamepad";
  if (usable_name && (!pad->name_custom || pad->name.empty())) pad->name = clean_name(device_name);
  if (deadzone >= 0) pad->deadzone = std::min(deadzone, 100);
  write_ini(*store);
}

// Unlike tkui_pad_binds_remember, this replaces a custom name too, and a negative deadzone means
// the spec's default. An empty name keeps the old one, but the custom flag is still overwritten.
void tkui_pad_binds_save_profile(const TkuiPadSpec* spec, const char* path, const char* guid, const char* name,
                                 int custom, int deadzone) {
  TkuiPadStore* store = ensure_init(spec, path);
  if (store == nullptr || !has_text(guid)) return;
  TkuiPadMap* pad = alloc_map(*store, guid);
  if (pad == nullptr) return;
  if (has_text(name)) pad->name = clean_name(name);
  pad->name_custom = custom != 0;
  pad->deadzone = std::clamp(deadzone < 0 ? spec->default_deadzone : deadzone, 0, 100);
  write_ini(*store);
}

void tkui_pad_binds_rename(const TkuiPadSpec* spec, const char* path, const char* guid, const char* name) {
  TkuiPadStore* store = ensure_init(spec, path);
  if (store == nullptr || !has_text(guid) || !has_text(name)) return;
  TkuiPadMap* pad = alloc_map(*store, guid);
  if (pad == nullptr) return;
  pad->name = clean_name(name);
  // Keeps the next tkui_pad_binds_remember from putting the device's name back.
  pad->name_custom = true;
  write_ini(*store);
}

void tkui_pad_binds_delete(const TkuiPadSpec* spec, const char* path, const char* guid) {
  TkuiPadStore* store = ensure_init(spec, path);
  if (store == nullptr || !has_text(guid)) return;
  // Looks up without allocating, so deleting an unknown pad neither creates it nor writes the
  // file.
  TkuiPadMap* pad = find_pad(*store, guid);
  if (pad == nullptr) return;
  *pad = TkuiPadMap{};
  write_ini(*store);
}

void tkui_pad_binds_label(const TkuiPadSpec* spec, const char* path, const char* guid, int key, char* buffer,
                          int size) {
  if (buffer == nullptr || size < 1) return;
  TkuiPadStore* store = ensure_init(spec, path);
  if (store == nullptr || key < 0 || key >= key_count(spec)) return copy_out(kUnbound, buffer, size);
  const TkuiPadMap* pad = has_text(guid) ? find_pad(*store, guid) : nullptr;
  // A controller without a slot shows the base mapping and is not added by asking.
  const std::string& value = pad != nullptr ? pad->values[key] : store->base[key];
  copy_out(value.empty() ? kUnbound : std::string_view(value), buffer, size);
}

void tkui_pad_binds_set(const TkuiPadSpec* spec, const char* path, const char* guid, int key, int kind, int code,
                        int sign) {
  TkuiPadStore* store = ensure_init(spec, path);
  if (store == nullptr || !has_text(guid) || key < 0 || key >= key_count(spec)) return;
  // The first change for a new controller creates its pad from the base, so its other keys keep
  // the base's sources.
  TkuiPadMap* pad = alloc_map(*store, guid);
  if (pad == nullptr) return;
  std::string& value = pad->values[key];
  // Stays empty, and so unbound, for a kind other than 1 or 2.
  value.clear();
  if (kind == 1) {
    value = cut(tkui_gamepad_button_name(code), kValueMax);
  } else if (kind == 2) {
    const std::string_view axis = tkui_gamepad_axis_name(code);
    // The sign becomes a suffix: axis "leftx" with sign -1 gives "leftx-", and a sign of 0 counts
    // as positive.
    value = cut(std::string(axis.empty() ? "axis" : axis) + (sign < 0 ? '-' : '+'), 31);
  }
  write_ini(*store);
}

void tkui_pad_binds_reset(const TkuiPadSpec* spec, const char* path, const char* guid) {
  TkuiPadStore* store = ensure_init(spec, path);
  if (store == nullptr || !has_text(guid)) return;
  TkuiPadMap* pad = alloc_map(*store, guid);
  if (pad == nullptr) return;
  // Takes the spec's defaults, not the file's base mapping; name and deadzone stay.
  pad->values = default_values(spec);
  write_ini(*store);
}

int tkui_pad_binds_known_count(const TkuiPadSpec* spec, const char* path) {
  TkuiPadStore* store = ensure_init(spec, path);
  if (store == nullptr) return 0;
  return static_cast<int>(
      std::count_if(store->pads.begin(), store->pads.end(), [](const TkuiPadMap& pad) { return pad.in_use; }));
}

// The index counts used slots only, so deleting a pad moves those after it down by one.
bool tkui_pad_binds_known_at(const TkuiPadSpec* spec, const char* path, int index, char* guid, int guid_size,
                             char* name, int name_size) {
  TkuiPadStore* store = ensure_init(spec, path);
  if (store == nullptr || index < 0) return false;
  for (const TkuiPadMap& pad : store->pads) {
    // Free slots are skipped before the index is touched. With slots 0 and 2 in use, index 1
    // passes slot 0, becomes 0 and stops at slot 2.
    if (!pad.in_use || index-- > 0) continue;
    if (guid != nullptr && guid_size > 0) copy_out(pad.guid, guid, guid_size);
    if (name == nullptr || name_size <= 0) return true;
    if (!pad.name.empty() && pad.name != "Gamepad") {
      copy_out(pad.name, name, name_size);
    } else if (pad.guid.size() >= 8) {
      // The GUID's last 8 characters help to tell nameless controllers apart in a list.
      copy_out("Controller \xE2\x80\xA6" + pad.guid.substr(pad.guid.size() - 8), name, name_size);
    } else {
      copy_out("Controller", name, name_size);
    }
    return true;
  }
  return false;
}

// Gives the stored name as it is, empty for an unknown pad, without the substitute labels of
// tkui_pad_binds_known_at.
void tkui_pad_binds_name(const TkuiPadSpec* spec, const char* path, const char* guid, char* buffer, int size) {
  if (buffer == nullptr || size < 1) return;
  TkuiPadStore* store = ensure_init(spec, path);
  const TkuiPadMap* pad = store != nullptr && has_text(guid) ? find_pad(*store, guid) : nullptr;
  copy_out(pad != nullptr ? std::string_view(pad->name) : std::string_view(), buffer, size);
}

bool tkui_pad_binds_name_is_custom(const TkuiPadSpec* spec, const char* path, const char* guid) {
  TkuiPadStore* store = ensure_init(spec, path);
  const TkuiPadMap* pad = store != nullptr && has_text(guid) ? find_pad(*store, guid) : nullptr;
  return pad != nullptr && pad->name_custom;
}

int tkui_pad_binds_deadzone(const TkuiPadSpec* spec, const char* path, const char* guid) {
  // Checked first because the fallback below reads the spec even when there is no store.
  if (spec == nullptr) return 0;
  TkuiPadStore* store = ensure_init(spec, path);
  const TkuiPadMap* pad = store != nullptr && has_text(guid) ? find_pad(*store, guid) : nullptr;
  return pad != nullptr ? std::clamp(pad->deadzone, 0, 100) : spec->default_deadzone;
}

// Works on text alone and touches no store: base "cfg/keys.ini" and file "input.ini" give
// "cfg/input.ini". Both slash kinds count, and a base without one gives the file name alone.
void tkui_pad_binds_sibling_path(const char* base, const char* file, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  buffer[0] = '\0';
  if (!has_text(file)) return;
  const std::string_view b = base != nullptr ? base : "";
  const size_t slash = b.find_last_of("/\\");
  if (slash == std::string_view::npos) return copy_out(file, buffer, size);
  copy_out(std::string(b.substr(0, std::min(slash + 1, static_cast<size_t>(size - 1)))) + file, buffer, size);
}
