// The channel library: attach, the installed-title test and the catalog built from the running menu.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/big_endian.hpp"
#include "ios/fs/wii_es.hpp"
#include "native/menu/menu_grid.hpp"
#include "runtime/memory.hpp"

namespace sablon::menu {
namespace {

// A valid value in this variable overrides the one given to wii_menu_grid_library_configure; empty
// or invalid text leaves that one in force.
constexpr char kMultiplierVariable[] = "SABLON_MENU_CHANNEL_MULTIPLIER";
constexpr u32 kMaxMultiplier = 128;

// The running menu's channel manager and its channel records.
constexpr u32 kManagerPointer = 0x8108908C;
constexpr u32 kRecordTablePointer = 0x8108909C;
constexpr u32 kRecordTableOffset = 48;
constexpr u32 kManagerPlaces = 12;
constexpr u32 kPlaceBytes = 112;
// Counted from the start of a place's block, so the state of place 1 lies at manager + 12 + 112 +
// 76 = manager + 200.
constexpr u32 kPlaceState = 76;
constexpr u32 kPlaceReady = 2;
constexpr u32 kManagerBlockBytes = kManagerPlaces + kPlaceBytes * kWiiMenuNativePlaces;

constexpr u32 kTmdViewHeader = 92;
constexpr u32 kTmdViewContent = 16;
constexpr u32 kMaxInstalledTitles = 0x20000;

constexpr std::size_t kLongestLine = 159;
constexpr u32 kMaxLines = kWiiChannelSlots;
constexpr std::size_t kMaxToken = 31;

constexpr char kReadFailed[] = "Channel order could not be read; existing sidecar preserved.";
constexpr char kOverlongLine[] = "Shortcut configuration contains an overlong line.";
constexpr char kConfigFailed[] = "Shortcut configuration could not be read; existing order retained.";
constexpr char kWriteFailed[] = "Channel order could not be saved; native saves are unchanged.";

ChannelLibrary g_library{.capacity = kWiiMenuNativePlaces};
u32 g_requested_multiplier = 1;

// Powers of two from 1 to 128 pass: m & (m - 1) clears the lowest set bit, so 6 leaves 4 and
// fails, while 8 leaves 0.
bool valid_multiplier(u64 m) { return m >= 1 && m <= kMaxMultiplier && (m & (m - 1)) == 0; }

void set_error(ChannelLibrary& l, const char* text) {
  std::strncpy(l.error, text, sizeof l.error - 1);
  // strncpy adds no terminator when the text fills its limit, so the last byte is set here.
  l.error[sizeof l.error - 1] = '\0';
}

// The multiplier the environment names, when its whole text is a valid one.
bool environment_multiplier(u32& out) {
  const char* text = std::getenv(kMultiplierVariable);
  if (text == nullptr || *text == '\0') return false;
  u64 value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // The range test runs before the next digit is added, so value stays at or below 128 * 10 + 9
    // = 1289 and a long digit string cannot overflow.
    if (*p < '0' || *p > '9' || value > kMaxMultiplier) return false;
    value = value * 10 + static_cast<u64>(*p - '0');
  }
  if (!valid_multiplier(value)) return false;
  out = static_cast<u32>(value);
  return true;
}

// Byte 0 holds the kind and bytes 8 to 15 the big-endian title ID, which is the part holds_title
// compares. Byte 0 being nonzero is also how library_catalog tells a filled slot from an empty
// one.
std::array<u8, kWiiMenuChannelRecordBytes> title_record(u64 id) {
  std::array<u8, kWiiMenuChannelRecordBytes> r{};
  r[0] = kChannelRecordTitle;
  r[7] = kChannelRecordFlags;
  store_be64(r.data() + 8, id);
  return r;
}

// Returns a host pointer only when the whole length can be read from it in one run; otherwise
// null, which callers must test.
const u8* guest(CPUState* cpu, u32 address, u32 length) {
  u32 available = 0;
  const u8* p = gcn_mem_resolve(cpu, address, &available);
  return p != nullptr && available >= length ? p : nullptr;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

struct Shortcut {
  u32 position;
  std::string_view token;
};

// A line of the shortcut list: a position and one token, as "%u %31s %c" takes them with exactly two
// fields, except that a position with a minus sign or past 32 bits makes the line invalid rather than
// wrapping onto another place.
bool parse_shortcut(std::string_view line, Shortcut& out) {
  std::size_t i = 0;
  auto skip = [&] {
    while (i < line.size() && is_space(line[i])) ++i;
  };
  skip();
  if (i < line.size() && line[i] == '+') ++i;
  if (i >= line.size() || line[i] < '0' || line[i] > '9') return false;
  u64 value = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    value = value * 10 + static_cast<u64>(line[i] - '0');
    if (value > 0xFFFFFFFFull) return false;
  }
  skip();
  // A token stops at 31 characters. The rest of a longer one is not a space, so the final size
  // test rejects the line instead of accepting a shortened token.
  const std::size_t start = i;
  while (i < line.size() && !is_space(line[i]) && i - start < kMaxToken) ++i;
  if (i == start) return false;
  out = {static_cast<u32>(value), line.substr(start, i - start)};
  skip();
  return i == line.size();  // anything more is a third field
}

// Takes exactly 16 hex digits, so an ID needs its leading zeros. On failure id may hold a partial
// value.
bool hex_id(std::string_view token, u64& id) {
  if (token.size() != 16) return false;
  id = 0;
  for (char c : token) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // Setting bit 0x20 folds upper case onto lower: 'B' becomes 'b', giving 1 + 10 = 11.
    id = id << 4 | static_cast<u64>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return true;
}

void place(ChannelLibrary& l, u32 position, u64 id) {
  l.slots[position] = title_record(id);
  l.ids[position] = id;
}

// Applies the user's list over the slots already filled from the saved order. Lines run in order,
// so a later line for the same position wins, and a bad line is skipped without ending the list.
void apply_shortcuts(ChannelLibrary& l) {
  std::vector<u8> buffer(kWiiChannelsConfigLimit);
  u32 size = 0;
  if (!wii_fs_menu_library_config(l.fs, buffer.data(), kWiiChannelsConfigLimit, &size)) {
    set_error(l, kConfigFailed);
    return;
  }
  std::string_view text(reinterpret_cast<const char*>(buffer.data()), size);
  // A UTF-8 byte order mark would otherwise stand before the first digit and make the first line
  // invalid.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  for (u32 n = 0; n < kMaxLines && !text.empty(); ++n) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Stops the whole list here, but the lines before this one stay applied.
    if (line.size() > kLongestLine) {
      set_error(l, kOverlongLine);
      return;
    }
    if (line.find('\0') != std::string_view::npos) continue;
    Shortcut s{};
    if (!parse_shortcut(line, s) || s.position < kWiiMenuNativePlaces || s.position >= kWiiChannelSlots) continue;
    // A token starting with '-' empties the position. The cleared mark then keeps append_installed
    // from filling it again.
    if (s.token.front() == '-') {
      l.slots[s.position] = {};
      l.ids[s.position] = 0;
      l.cleared[s.position] = 1;
      continue;
    }
    u64 id = 0;
    if (!hex_id(s.token, id) || !accepted_channel_class(id) || !installed_channel(id)) continue;
    place(l, s.position, id);
    l.cleared[s.position] = 0;
  }
}

bool holds_title(const ChannelLibrary& l, u64 id) {
  const auto record = title_record(id);
  for (const auto& slot : l.slots) {
    if (slot[0] == kChannelRecordTitle && std::memcmp(slot.data() + 8, record.data() + 8, 8) == 0) return true;
  }
  return false;
}

// Gives installed channels that have no slot yet the first free positions after the native places.
// A position whose saved title is absent still has its ID and is passed over, so that title keeps
// its place.
void append_installed(ChannelLibrary& l) {
  u32 count = 0;
  if (wii_es_titles(l.fs, nullptr, 0, &count) != 0 || count > kMaxInstalledTitles) return;
  std::vector<u8> titles(u64{count} * 8);
  // The second call can change count, which is why the loop below is also bounded by the size of
  // the buffer.
  if (count != 0 && wii_es_titles(l.fs, titles.data(), count, &count) != 0) return;
  u32 next = kWiiMenuNativePlaces;
  for (u32 t = 0; t < count && u64{t} * 8 < titles.size(); ++t) {
    const u64 id = load_be64(titles.data() + 8 * t);
    if (!accepted_channel_class(id) || holds_title(l, id) || !installed_channel(id)) continue;
    while (next < kWiiChannelSlots && (l.ids[next] != 0 || l.cleared[next] != 0)) ++next;
    // With no free slot left the walk goes on, so that the remaining titles are counted as
    // omitted.
    if (next == kWiiChannelSlots) {
      ++l.omitted;
      continue;
    }
    place(l, next, id);
  }
}

}  // namespace

ChannelLibrary& channel_library() { return g_library; }

bool accepted_channel_class(u64 id) {
  const u32 high = static_cast<u32>(id >> 32);
  return high == 0x00010001 || high == 0x00010002 || high == 0x00010004;
}

// Counts as installed when the title has a TMD view with at least one content, at least one
// ticket, and as many stored contents as the view lists. A view of 140 bytes lists (140 - 92) / 16
// = 3, so 3 must be stored.
bool installed_channel(u64 id) {
  WiiFs* fs = g_library.fs;
  u32 view = 0, tickets = 0, stored = 0;
  if (wii_es_tmd_view(fs, id, nullptr, 0, &view) != 0 || view <= kTmdViewHeader + kTmdViewContent - 1) return false;
  if (wii_es_ticket_views(fs, id, nullptr, 0, &tickets) != 0 || tickets == 0) return false;
  if (wii_es_stored_contents(fs, id, nullptr, 0, &stored) != 0) return false;
  return stored == (view - kTmdViewHeader) / kTmdViewContent;
}

// Does nothing until the guest's manager and records are readable and the native places are ready,
// so it can be called repeatedly. Once built, it returns early until the next attach.
void library_catalog(CPUState* cpu) {
  ChannelLibrary& l = g_library;
  if (l.capacity <= kWiiMenuNativePlaces || l.catalog_built || l.fs == nullptr) return;
  const u8* manager_word = guest(cpu, kManagerPointer, 4);
  const u8* table_word = guest(cpu, kRecordTablePointer, 4);
  if (manager_word == nullptr || table_word == nullptr) return;
  const u32 manager = load_be32(manager_word);
  const u8* places = guest(cpu, manager, kManagerBlockBytes);
  const u8* records = guest(cpu, load_be32(table_word) + kRecordTableOffset, kWiiMenuNativePlaces * 16);
  if (places == nullptr || records == nullptr) return;
  for (u32 i = 0; i < kWiiMenuNativePlaces; ++i) {
    // One place that is not ready postpones the build before the library has been changed.
    if (load_be32(places + kManagerPlaces + kPlaceBytes * i + kPlaceState) != kPlaceReady) return;
  }

  l.catalog_cpu = cpu;
  l.manager = manager;
  // When the saved order could not be read, persist is 0 and that message is kept.
  if (l.persist) l.error[0] = '\0';
  l.slots = {};
  l.populated = 0;
  l.omitted = 0;
  for (u32 i = 0; i < kWiiMenuNativePlaces; ++i) std::memcpy(l.slots[i].data(), records + 16 * i, 16);
  // Saved positions come first, then shortcuts, then new titles; append_installed relies on the
  // first two to know what is already held.
  for (u32 p = kWiiMenuNativePlaces; p < kWiiChannelSlots; ++p) {
    if (l.ids[p] != 0 && accepted_channel_class(l.ids[p]) && installed_channel(l.ids[p])) {
      l.slots[p] = title_record(l.ids[p]);
    }
  }
  apply_shortcuts(l);
  append_installed(l);
  for (u32 p = 0; p < kWiiChannelSlots; ++p) {
    if (l.slots[p][0] == 0) continue;
    // Slots past the capacity keep their titles but count as omitted, on top of those
    // append_installed found no slot for.
    if (p < l.capacity) {
      ++l.populated;
    } else {
      ++l.omitted;
    }
  }
  l.catalog_built = 1;
  // Skipped after a failed read, since writing then would replace the saved order with one built
  // without it.
  if (l.persist && !wii_fs_menu_library_write(l.fs, l.ids.data(), l.stored_position)) set_error(l, kWriteFailed);
}

}  // namespace sablon::menu

using namespace sablon::menu;

// Returns 0 and keeps the old value for an invalid multiplier. A new value takes effect at the
// next attach.
int wii_menu_grid_library_configure(unsigned multiplier) {
  if (!valid_multiplier(multiplier)) return 0;
  g_requested_multiplier = multiplier;
  return 1;
}

void wii_menu_grid_library_attach(WiiFs* fs) {
  ChannelLibrary& l = g_library;
  // Resets the whole library, including catalog_built and cleared, so a new catalog can be built.
  l = ChannelLibrary{};
  l.capacity = kWiiMenuNativePlaces;
  if (fs == nullptr) return;
  u32 multiplier = g_requested_multiplier;
  if (environment_multiplier(multiplier)) g_requested_multiplier = multiplier;
  l.fs = fs;
  for (u32 i = 0; i < kWiiMenuNativePlaces; ++i) l.mapping[i] = static_cast<s32>(i);
  l.capacity = kWiiMenuNativePlaces * multiplier;
  // With a multiplier of 1 the saved order is not read, persist keeps its reset value and
  // library_catalog returns at once.
  if (l.capacity == kWiiMenuNativePlaces) return;
  l.persist = wii_fs_menu_library_read(fs, l.ids.data(), &l.stored_position) ? 1 : 0;
  if (!l.persist) set_error(l, kReadFailed);
  // The saved position may come from a larger capacity; one past the end falls back to 0.
  if (l.stored_position >= l.capacity) l.stored_position = 0;
}

// Points into the library's own buffer, so a later attach or catalog build can change the text.
const char* wii_menu_grid_library_error() { return g_library.error; }
