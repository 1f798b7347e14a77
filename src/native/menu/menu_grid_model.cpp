// The channel grid model: which guest panes are the page's 36 tiles, how many columns the window allows,
// which page of the library shows, and which tile shows each visible position.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/big_endian.hpp"
#include "native/menu/menu_grid.hpp"
#include "runtime/memory.hpp"

namespace sablon::menu {
namespace {

// Pane fields.
constexpr u32 kPaneChildren = 20;  // the list's sentinel; children link through their +4
constexpr u32 kPaneGlobalX = 144;
constexpr u32 kPaneNameBytes = 17;
constexpr u32 kPaneFlags = 207;
constexpr u8 kPaneVisible = 1;
// This and the other list limits below end a walk over guest memory even when its links form a
// loop.
constexpr u32 kMaxChildren = 512;
constexpr u32 kMaxDepth = 16;

// Channel object fields.
constexpr u32 kObjectState = 24;
constexpr u32 kObjectPage = 28;
constexpr u32 kObjectIndex = 32;
constexpr u32 kObjectPicture = 40;
constexpr u32 kObjectActive = 124;
constexpr u32 kObjectPane = 148;
constexpr u32 kObjectLoaded = 3;
constexpr u32 kMaxObjects = 49;

// Channel-select page fields.
constexpr u32 kPageObjects = 88;
constexpr u32 kPageLink = 96;
constexpr u32 kPageScene = 104;
constexpr u32 kPagePanes = 124;
constexpr u32 kPageNumber = 200;
constexpr u32 kPaneListFirst = 24;
constexpr u32 kPaneNodeNext = 12;
constexpr u32 kMaxPaneNodes = 128;

constexpr u32 kManagerPlaces = 12;
constexpr u32 kPlaceBytes = 112;
constexpr u32 kPlaceState = 76;

constexpr u32 kMinExtent = 160;
constexpr u32 kMaxExtent = 16384;

GridState g_state;
GridSettings g_settings;

// Reads through g_state.ctx, so that must be set first. An unreadable address gives 0, which the
// list walks below take as the end.
u32 read32(u32 address) {
  u32 available = 0;
  const u8* p = g_state.ctx != nullptr ? gcn_mem_resolve(g_state.ctx, address, &available) : nullptr;
  return p != nullptr && available >= 4 ? load_be32(p) : 0;
}
u8 read8(u32 address) {
  u32 available = 0;
  const u8* p = g_state.ctx != nullptr ? gcn_mem_resolve(g_state.ctx, address, &available) : nullptr;
  return p != nullptr && available >= 1 ? *p : 0;
}
float readf(u32 address) { return std::bit_cast<float>(read32(address)); }
bool writable(u32 address, u32 length) {
  u32 available = 0;
  return g_state.ctx != nullptr && gcn_mem_resolve(g_state.ctx, address, &available) != nullptr && available >= length;
}
// A write to an address that does not resolve is dropped without notice.
void write8(u32 address, u8 value) {
  if (writable(address, 1)) mem_write8_legacy(g_state.ctx, address, value);
}
void writef(u32 address, float value) {
  if (writable(address, 4)) mem_write32_legacy(g_state.ctx, address, std::bit_cast<u32>(value));
}

// Compares at most 17 bytes. A name with no terminator among them matches nothing.
bool name_is(u32 pane, const char* name) {
  char text[kPaneNameBytes];
  for (u32 i = 0; i < kPaneNameBytes; ++i) {
    text[i] = static_cast<char>(read8(pane + kPaneName + i));
    if (text[i] == '\0') return std::strcmp(text, name) == 0;
  }
  return false;
}

// Depth-first search that tests the pane itself before its children, down to 16 levels; 0 means
// not found.
u32 find_below(u32 pane, const char* name, u32 depth) {
  if (name_is(pane, name)) return pane;
  if (depth == kMaxDepth) return 0;
  const u32 sentinel = pane + kPaneChildren;
  u32 node = read32(sentinel);
  for (u32 n = 0; n < kMaxChildren && node != 0 && node != sentinel; ++n, node = read32(node)) {
    // A link points at the child's own link field, 4 bytes into the pane, so 4 is taken off to
    // reach its start.
    if (const u32 found = find_below(node - 4, name, depth + 1)) return found;
  }
  return 0;
}

void set_visible(u32 pane, bool visible) {
  const u8 flags = read8(pane + kPaneFlags);
  write8(pane + kPaneFlags, visible ? flags | kPaneVisible : flags & ~kPaneVisible);
}

// Calls `f` on each channel object of the page's list, at most 49.
template <typename F>
void each_object(F f) {
  // The low 16 bits of this word give the offset of the link inside an object; the next pointer is
  // 4 bytes past it.
  const u32 link = read32(g_state.page + kPageLink) & 0xFFFF;
  u32 object = read32(g_state.page + kPageObjects);
  for (u32 n = 0; n < kMaxObjects && object != 0; ++n, object = read32(object + link + 4)) {
    // The callback returns true to end the walk early.
    if (f(object)) return;
  }
}

// Checks that the address still holds a channel page with the scene seen by grid_scan, since the
// guest may have reused the memory.
bool page_still_valid() {
  return g_state.ctx != nullptr && g_state.page != 0 && read32(g_state.page) == kChannelPageClass &&
         read32(g_state.page + kPageScene) == g_state.scene;
}

// Tells whether the values saved by grid_scan may be written back. This needs the native capacity,
// a complete scan and a page that is still there.
bool restorable() {
  return g_settings.enabled && channel_library().capacity == kWiiMenuNativePlaces && g_state.live && page_still_valid();
}

// The tile record of a pane name "N_Ch_" row digit digit, or null.
GridTile* tile_named(u32 pane, u32& row, u32& index) {
  char text[kPaneNameBytes] = {};
  u32 length = 0;
  while (length < kPaneNameBytes && (text[length] = static_cast<char>(read8(pane + kPaneName + length))) != '\0') {
    ++length;
  }
  if (length != 8 || std::strncmp(text, "N_Ch_", 5) != 0) return nullptr;  // an unended name is none
  if (text[5] < 'b' || text[5] > 'd' || text[6] < '0' || text[6] > '9' || text[7] < '0' || text[7] > '9') {
    return nullptr;
  }
  index = static_cast<u32>((text[6] - '0') * 10 + (text[7] - '0'));
  if (index < 1 || index > kGridRowPanes) return nullptr;
  row = static_cast<u32>(text[5] - 'b');
  return &g_state.tiles[row][index - 1];
}

}  // namespace

GridState& grid_state() { return g_state; }

u32 grid_read32(u32 address) { return read32(address); }
u8 grid_read8(u32 address) { return read8(address); }
bool grid_pane_named(u32 pane, const char* name) { return name_is(pane, name); }
float grid_readf(u32 address) { return readf(address); }
void grid_writef(u32 address, float value) { writef(address, value); }

// Turns a library position into the guest page that holds its place, or fallback when the position
// has no native place at present.
u32 grid_scene_of(u32 position, u32 fallback) {
  const ChannelLibrary& l = channel_library();
  if (l.catalog_built) {
    const s32 place = grid_place_of(position);
    return place >= 0 ? static_cast<u32>(place) / kGridRowPanes : fallback;
  }
  return position < kWiiMenuNativePlaces ? position / kGridRowPanes : fallback;
}

// The inverse of grid_position_of. Before the catalog is built places and positions are the same;
// afterwards mapping is searched, and -1 means the position is not loaded into a place.
s32 grid_place_of(u32 position) {
  const ChannelLibrary& l = channel_library();
  if (!l.catalog_built) return position < kWiiMenuNativePlaces ? static_cast<s32>(position) : -1;
  for (u32 i = 0; i < kWiiMenuNativePlaces; ++i) {
    if (l.mapping[i] == static_cast<s32>(position)) return static_cast<s32>(i);
  }
  return -1;
}

s32 grid_position_of(u32 place) {
  if (place >= kWiiMenuNativePlaces) return -1;
  const ChannelLibrary& l = channel_library();
  return l.catalog_built ? l.mapping[place] : static_cast<s32>(place);
}

u32 grid_pane_showing(s32 position) {
  // Unused tiles hold -1, so a negative position must be refused before the search or it would
  // match one of them.
  if (position < 0) return 0;
  for (const auto& row : g_state.tiles) {
    for (const GridTile& t : row) {
      if (t.position == position) return t.pane;
    }
  }
  return 0;
}

// True only for the CPU state that was scanned, since the saved addresses are resolved through it.
bool grid_live_for(const CPUState* cpu) { return g_state.live && g_state.ctx == cpu && page_still_valid(); }

bool grid_mod_on() {
  return (g_settings.enabled && g_settings.fit) || channel_library().capacity > kWiiMenuNativePlaces;
}

bool grid_page_showing() {
  const u32 state = read32(g_state.page + kPageState);
  return (state >= 10 && state <= 13) || state <= 3;
}

GridTile* grid_tile_of(u32 pane, u32* row) {
  // Cleared records have pane 0, so a zero pane would otherwise match one of them.
  if (pane == 0) return nullptr;
  for (u32 r = 0; r < kGridRows; ++r) {
    for (GridTile& t : g_state.tiles[r]) {
      if (t.pane != pane) continue;
      if (row != nullptr) *row = r;
      return &t;
    }
  }
  return nullptr;
}
GridSettings& grid_settings() { return g_settings; }

// Works out columns, pages and tile measures for the current window. It comes before grid_place,
// grid_visible and grid_map_slots, which do nothing useful while columns is 0.
void grid_geometry() {
  GridState& g = g_state;
  const GridSettings& s = g_settings;
  const bool adaptive = s.enabled && s.fit;
  const float width = static_cast<float>(s.width), height = static_cast<float>(s.height);
  // Compares width / height with 7 / 3 by cross-multiplying, which avoids rounding at the
  // boundary.
  const bool wider_than_7_3 = u64{s.height} * 7 < u64{s.width} * 3;
  u32 wanted = 4;
  if (adaptive) {
    wanted = 6;
    if (!wider_than_7_3) {
      // A 16:9 window gives floor(1.778 * 2.8 + 0.1) = 5 columns and a 4:3 window gives 3. Windows
      // wider than 7:3 stay at 6.
      wanted = static_cast<u32>(std::clamp(std::floor(width / height * 2.8f + 0.1f), 2.0f, 8.0f));
    }
  }
  // Columns stay fixed during a scroll. On a change, the page holding the anchor is kept in view:
  // anchor 30 is on page 30 / 12 = 2 with 4 columns and on page 30 / 9 = 3 with 3.
  if (!g.scrolling && wanted != g.columns) {
    g.page_index = g.anchor / (wanted * kGridRows);
    g.columns = wanted;
    g.layout_dirty = 1;
  }
  const u32 capacity = channel_library().capacity;
  const u32 size = g.columns * kGridRows;
  // Rounds up so a partly filled last page counts. For a capacity of 48 and 5 columns, (48 + 14) /
  // 15 = 4 pages, and the last has first 45 and count 3.
  g.pages = (capacity + size - 1) / size;
  if (g.page_index >= g.pages) g.page_index = g.pages - 1;
  g.first = g.page_index * size;
  g.count = std::min(size, capacity - g.first);

  // The middle position of the page picks the guest scene: with first 45 and count 3 that is
  // position 46.
  const u32 scene = grid_scene_of(g.first + (g.count - 1) / 2, g.scene_index);
  if (!g.scrolling) {
    // Compared with the guest's own page number, so a page change made by the guest is noticed
    // too.
    if (scene != read32(g.page + kPageNumber)) g.scene_changed = 1;
    g.scene_index = scene;
  }

  const bool wide_page = readf(g.page + kPageAspect) > 1.1f;
  float aspect;
  // Past 7:3 the aspect is capped as the columns are, so extra window width does not enlarge the
  // tiles.
  if (adaptive) {
    aspect = wider_than_7_3 ? 7.0f / 3.0f : width / height;
  } else {
    aspect = wide_page ? 16.0f / 9.0f : 4.0f / 3.0f;
  }
  g.W = wide_page ? 832 : 608;
  // These are 11 times the two page widths, so h / v is an 11-unit gap converted from window units
  // to page units.
  const float h = wide_page ? 9152 : 6688;
  const float v = 456 * aspect;
  const float columns = static_cast<float>(g.columns);
  // Tile height at which the columns, 1.725 times as wide as high with gaps of 11, fill 88% of the
  // view width, capped at 96. For 16:9 and 5 columns: v = 810.7, so (713.4 - 44) / 5 / 1.725 =
  // 77.6.
  const float o = std::min((0.88f * v - 11 * (columns - 1)) / columns / 1.725f, 96.0f);
  g.S = 1.725f * o * g.W / v / 170;
  g.T = o / 96;
  g.U = h / v;
  // The horizontal pitch is a scaled tile width plus one gap, in page units. In the 16:9 example
  // on a wide page, S is about 0.81 and PX about 137.4 + 11.3 = 148.7.
  g.PX = 170 * g.S + h / v;
  g.PY = o + 11;
}

// Gives the tile centre relative to the current page. With 5 columns, position 17 is column 2, row
// 0 of page 1; seen from page 0, d is 1 and x is (2 - 2 + 5) * PX.
void grid_place(u32 position, float& x, float& y) {
  const GridState& g = g_state;
  x = y = 0;
  if (g.columns == 0) return;  // no geometry yet
  const u32 size = kGridRows * g.columns;
  const u32 k = position % size % g.columns, r = position % size / g.columns;
  // A scroll shifts positions by part of a page: halfway through a forward one, with direction 1
  // and fraction 0.5, the next page is at d = 0.5.
  const float d = static_cast<float>(position / size) - static_cast<float>(g.page_index) -
                  (g.scrolling ? static_cast<float>(g.direction) * g.fraction : 0.0f);
  const float columns = static_cast<float>(g.columns);
  x = (static_cast<float>(k) - (columns - 1) / 2 + columns * d) * g.PX;
  y = 148 - static_cast<float>(r) * g.PY;
}

bool grid_visible(u32 position, bool wide) {
  const GridState& g = g_state;
  if (g.columns == 0) return false;
  float x, y;
  grid_place(position, x, y);
  const float margin = wide ? 0.75f * g.PX : 0.0f;
  // Tests whether the tile, 88 scaled units to either side of its centre, overlaps the page width.
  // The wide form adds three quarters of a pitch on both sides, so tiles are assigned before they
  // come into view.
  return -g.W / 2 - margin < x + 88 * g.S && x - 88 * g.S < g.W / 2 + margin;
}

// Assigns the guest's tiles to the positions in or near view. A tile whose position remains listed
// keeps it, so its picture need not move to another pane.
void grid_map_slots() {
  GridState& g = g_state;
  if (g.columns == 0) return;
  const u32 capacity = channel_library().capacity;
  const u32 size = kGridRows * g.columns;
  g.visible_count = 0;
  // Searches from the page before the current one to two pages after it: with first 15 and size
  // 15, positions 0 to 59. The low end is tested first because the subtraction is unsigned.
  const u32 low = g.first >= size ? g.first - size : 0;
  const u32 high = std::min(capacity, g.first + 3 * size);
  for (u32 p = low; p < high && g.visible_count < kGridTiles; ++p) {
    if (grid_visible(p, true)) g.visible_list[g.visible_count++] = p;
  }
  const auto listed = [&](s32 p) {
    return p >= 0 && std::find(g.visible_list, g.visible_list + g.visible_count, static_cast<u32>(p)) !=
                         g.visible_list + g.visible_count;
  };
  // Tiles that left the view are released before new positions are handed out, so they can be
  // reused in the same call.
  for (auto& row : g.tiles) {
    for (GridTile& t : row) {
      if (!listed(t.position)) t.position = -1;
    }
  }
  for (u32 v = 0; v < g.visible_count; ++v) {
    const s32 p = static_cast<s32>(g.visible_list[v]);
    bool held = false;
    for (const auto& row : g.tiles) {
      for (const GridTile& t : row) held = held || t.position == p;
    }
    if (held) continue;
    for (auto& row : g.tiles) {
      GridTile* free = std::find_if(std::begin(row), std::end(row), [](const GridTile& t) { return t.position < 0; });
      if (free != std::end(row)) {
        free->position = p;
        break;
      }
    }
  }
  for (const auto& row : g.tiles) {
    for (const GridTile& t : row) {
      set_visible(t.pane, t.position >= 0);
      // Only tiles on the current page become active, and none during a scroll. With an extended
      // library the channel must also have finished loading.
      const bool active = t.position >= 0 && static_cast<u32>(t.position) / size == g.page_index && !g.scrolling &&
                          (capacity <= kWiiMenuNativePlaces || channel_ready(static_cast<u32>(t.position)));
      write8(t.object + kObjectActive, active ? 1 : 0);
    }
  }
}

// Collects the page's tiles and their original placement for grid_restore. It must run before the
// tiles are changed, or the changed values would be saved as the originals.
void grid_scan(CPUState* cpu, u32 page) {
  GridState& g = g_state;
  const s32 selection = g.selection;
  std::memset(g.tiles, 0, sizeof g.tiles);
  // Stays 0 unless the scan completes, so an early return leaves the grid unusable until a later
  // scan.
  g.live = 0;
  g.ctx = cpu;
  g.page = page;
  g.scene = read32(page + kPageScene);
  g.selection = selection;
  u32 found = 0;
  u32 node = read32(read32(page + kPagePanes) + kPaneListFirst);
  for (u32 n = 0; n < kMaxPaneNodes && node != 0; ++n, node = read32(node + kPaneNodeNext)) {
    const u32 pane = read32(node), object = read32(node + 4);
    if (name_is(pane, "Picture_16")) g.empty_picture = pane;
    if (name_is(pane, "N_Clock1")) g.clock = pane;
    u32 row = 0, index = 0;
    GridTile* t = tile_named(pane, row, index);
    if (t == nullptr) continue;
    // The object must point back at its pane and the record must still be empty; otherwise the
    // scan is abandoned.
    if (read32(object + kObjectPane) != pane || t->pane != 0) return;  // a stray or a second tile
    *t = {pane,
          object,
          readf(pane + kPaneTranslateX),
          readf(pane + kPaneTranslateY),
          readf(pane + kPaneScaleX),
          readf(pane + kPaneScaleY),
          static_cast<u8>(read8(pane + kPaneFlags) & kPaneVisible),
          read8(object + kObjectActive),
          -1};
    g.row_x[row] = readf(read32(pane + kPaneParent) + kPaneGlobalX);
    ++found;
  }
  // A partial set is not accepted: later code writes through the tile records without testing them
  // for a missing pane.
  if (found == kGridTiles) {
    g.live = 1;
    g.scene_changed = 1;
    g.layout_dirty = 1;
  }
}

// Writes back the placement, visibility and active flags saved by grid_scan, then points the
// channel objects at their native panes again. Callers first check restorable.
void grid_restore() {
  GridState& g = g_state;
  for (const auto& row : g.tiles) {
    for (const GridTile& t : row) {
      writef(t.pane + kPaneTranslateX, t.translate_x);
      writef(t.pane + kPaneTranslateY, t.translate_y);
      writef(t.pane + kPaneScaleX, t.scale_x);
      writef(t.pane + kPaneScaleY, t.scale_y);
      set_visible(t.pane, t.visible);
      write8(t.object + kObjectActive, t.active);
    }
  }
  for (u32 i = 0; i < g.secondary_count; ++i) {
    writef(g.secondary[i].pane + kPaneScaleX, g.secondary[i].x_scale);
    writef(g.secondary[i].pane + kPaneScaleY, 1.0f);
  }
  const u32 number = read32(g.page + kPageNumber);
  each_object([&](u32 object) {
    const u32 page = read32(object + kObjectPage), index = read32(object + kObjectIndex);
    u32 picture = g.empty_picture;
    // The three tile rows stand for the previous, current and next guest pages. With number 2,
    // pages 1, 2 and 3 take rows 0, 1 and 2, and others get the empty picture. Adding 1 to page
    // avoids an unsigned wrap at page 0.
    if (index < kGridRowPanes && page + 1 >= number && page <= number + 1)
      picture = g.tiles[page + 1 - number][index].pane;
    if (writable(object + kObjectPicture, 4)) mem_write32_legacy(g.ctx, object + kObjectPicture, picture);
    return false;
  });
}

u32 grid_find_pane(u32 start, const char* name) { return start != 0 ? find_below(start, name, 0) : 0; }

// Finds the object for a native place by guest page and index: with 12 panes to a row, place 17 is
// page 1, index 5. Returns 0 when there is none.
u32 grid_object_for(u32 place) {
  u32 result = 0;
  each_object([&](u32 object) {
    if (read32(object + kObjectPage) == place / kGridRowPanes &&
        read32(object + kObjectIndex) == place % kGridRowPanes) {
      result = object;
      return true;
    }
    return false;
  });
  return result;
}

// Ready means the position is mapped to a place, the manager marks that place as 2, and its
// channel object has reached the loaded state.
bool channel_ready(u32 position) {
  const ChannelLibrary& l = channel_library();
  if (!l.catalog_built) return false;
  for (u32 i = 0; i < kWiiMenuNativePlaces; ++i) {
    if (l.mapping[i] != static_cast<s32>(position)) continue;
    if (read32(l.manager + kManagerPlaces + kPlaceBytes * i + kPlaceState) != 2) return false;
    const u32 object = grid_object_for(i);
    return object != 0 && read32(object + kObjectState) == kObjectLoaded;
  }
  return false;
}

}  // namespace sablon::menu

using namespace sablon::menu;

void wii_menu_grid_reset() {
  std::memset(&g_state, 0, sizeof g_state);
  // Zero is a real position, so having no selection is stored as -1. The settings are kept apart
  // and survive the reset.
  g_state.selection = -1;
}

int wii_menu_grid_supported() { return 1; }
int wii_menu_grid_enabled() { return g_settings.enabled; }

void wii_menu_grid_configure(bool enabled) {
  // Restoring must come before the flag is cleared, because restorable requires enabled.
  if (!enabled && restorable()) grid_restore();
  g_settings.enabled = enabled ? 1 : 0;
}

void wii_menu_grid_extent(u32 width, u32 height, bool fit) {
  // An extent outside 160 to 16384 keeps the previous size, while fit below is still applied. The
  // lower limit also keeps a zero height out of the division in grid_geometry.
  if (width >= kMinExtent && width <= kMaxExtent && height >= kMinExtent && height <= kMaxExtent) {
    g_settings.width = width;
    g_settings.height = height;
  }
  if (g_settings.fit && !fit && restorable()) grid_restore();
  g_settings.fit = fit ? 1 : 0;
}

int wii_menu_grid_status(char* buffer, std::size_t size) {
  const ChannelLibrary& l = channel_library();
  const GridState& g = g_state;
  auto flag = [](bool b) { return b ? "true" : "false"; };
  // Returns the length snprintf needed, without the terminator; a result of size or more means the
  // text was cut short.
  return std::snprintf(buffer, size,
                       "{\"ok\":true,\"enabled\":%s,\"ready\":%s,\"columns\":%u,\"rows\":3,\"page\":%u,\"pages\":%u,"
                       "\"first\":%u,\"count\":%u,\"scene\":%u,\"width\":%u,\"height\":%u,\"capacity\":%u,"
                       "\"populated\":%u,\"omitted\":%u,\"loading\":%s,\"library_error\":\"%s\"}",
                       flag(g_settings.enabled), flag(g.live), g.columns, g.page_index, g.pages, g.first, g.count,
                       g.page, g_settings.width, g_settings.height, l.capacity, l.populated, l.omitted, flag(l.pending),
                       l.error);
}
