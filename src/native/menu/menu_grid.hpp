// The channel library behind the System Menu's channel grid: up to 6144 channel positions, of which the
// first 48 are the menu's own places and the rest are kept in the profile's channel-library file, filled
// from the profile's shortcut list and its installed channel titles.
#pragma once

#include <array>

#include "base/types.hpp"
#include "ios/fs/wii_fs.hpp"
#include "ios/fs/wii_side_files.hpp"
#include "native/menu/menu_text_draw.hpp"
#include "runtime/cpu_state.hpp"

inline constexpr u32 kWiiMenuNativePlaces = 48;
inline constexpr u32 kWiiMenuChannelRecordBytes = 16;
inline constexpr std::size_t kWiiMenuLibraryErrorBytes = 160;

// Takes a multiplier of the menu's 48 places (a power of two from 1 to 128) for the next attach; 0 for
// any other value, which changes nothing.
int wii_menu_grid_library_configure(unsigned multiplier);
// Attaches the library to a mounted profile, or detaches it with null.
void wii_menu_grid_library_attach(WiiFs* fs);
// The last failure's text; empty when none.
const char* wii_menu_grid_library_error();

// The adaptive-grid switch, and the window extent with whether the view fits the picture to it.
void wii_menu_grid_reset();
int wii_menu_grid_supported();
int wii_menu_grid_enabled();
void wii_menu_grid_configure(bool enabled);
void wii_menu_grid_extent(u32 width, u32 height, bool fit);
// The grid's state as one JSON object; returns the formatted length.
int wii_menu_grid_status(char* buffer, std::size_t size);

// The grid's answers to the menu's hooks, one pane at a time: its translate and scale before the guest
// computes its matrices, the channel area's clip, the window's aspect, the footer's page label, and how
// many copies of a prepared picture to draw (0 unchanged, below 0 none) and how to rewrite each.
void wii_menu_grid_transform(CPUState* cpu, u32 pane);
bool wii_menu_grid_clip(CPUState* cpu, u32 object, float* x_extent, float* y_extent);
bool wii_menu_grid_aspect(u32* width, u32* height);
bool wii_menu_grid_page_label(CPUState* cpu, u32 pane, WiiMenuTextLabel* label);
int wii_menu_grid_picture_tiles(CPUState* cpu, u32 pane);
void wii_menu_grid_picture_tile(CPUState* cpu, u32 pane, u32 tile, WiiMenuPicture* picture);

namespace sablon::menu {

inline constexpr u8 kChannelRecordTitle = 3;  // a title placed here
inline constexpr u8 kChannelRecordFlags = 14;

struct ChannelLibrary {
  WiiFs* fs;
  u32 capacity;  // 48 x the multiplier
  u32 stored_position;
  u32 populated;
  u32 omitted;
  std::array<std::array<u8, kWiiMenuChannelRecordBytes>, kWiiChannelSlots> slots;  // the menu's record layout
  std::array<u64, kWiiChannelSlots> ids;
  std::array<u8, kWiiChannelSlots> cleared;
  u8 persist;  // the file read well at attach, so it may be written
  CPUState* catalog_cpu;
  u32 manager;
  u8 catalog_built;
  std::array<s32, kWiiMenuNativePlaces> mapping;  // the position each native place holds, -1 while reloading
  u8 pending;
  u8 loading;
  u32 load_place;
  u32 load_position;
  u32 load_object;
  char error[kWiiMenuLibraryErrorBytes];
};

inline constexpr u32 kGridRows = 3;
inline constexpr u32 kGridRowPanes = 12;
inline constexpr u32 kGridTiles = kGridRows * kGridRowPanes;
inline constexpr u32 kGridSecondaryPanes = 192;
inline constexpr u32 kChannelPageClass = 0x8164E0B8;

// One of the 36 channel panes of the page (rows b, c, d; index 1-12) and what it showed natively.
struct GridTile {
  u32 pane;
  u32 object;
  float translate_x, translate_y, scale_x, scale_y;
  u8 visible;
  u8 active;
  s32 position;  // the library position shown, -1 for none
};

struct GridSecondary {
  u32 pane;
  float x_scale;
  float y_scale;
};

// Fields of the menu's layout panes and of its channel-select page that the grid reads and writes.
inline constexpr u32 kPaneParent = 12;
inline constexpr u32 kPaneTranslateX = 44;
inline constexpr u32 kPaneTranslateY = 48;
inline constexpr u32 kPaneScaleX = 68;
inline constexpr u32 kPaneScaleY = 72;
inline constexpr u32 kPaneName = 180;
inline constexpr u32 kPageState = 192;
inline constexpr u32 kPageAspect = 236;

inline constexpr u32 kGridFooters = 8;

// The footer's kinds: the side buttons, the menu button, the pane under the layout, the arrows, the date.
enum class FooterKind : u32 { kNone, kButtonLeft, kButtonRight, kWiiMenu, kLayoutChild, kArrow, kDay };

struct GridFooter {
  u32 pane;
  float translate_x, translate_y, scale_x, scale_y;
  float global_y;
  FooterKind kind;
};

struct GridSettings {
  u8 enabled = 0;
  u8 fit = 1;
  u32 width = 1280;
  u32 height = 720;
  s32 return_anchor = 0;
  u8 return_anchor_valid = 0;
};

// The live state of the channel-select page.
struct GridState {
  CPUState* ctx;
  u32 page;
  u32 scene;
  GridTile tiles[kGridRows][kGridRowPanes];
  GridSecondary secondary[kGridSecondaryPanes];
  u32 secondary_count;
  u32 columns, page_index, pages, first, count;
  u32 scene_index;
  u32 anchor;
  float W, S, T, U, PX, PY;
  u8 live, scene_changed, layout_dirty, scene_applied;
  s32 selection;
  u32 empty_picture;
  u32 clock;
  u32 visible_list[kGridTiles];
  u32 visible_count;
  float row_x[kGridRows];
  u8 scrolling;
  u32 target_page, target_scene_index;
  s32 direction;
  float fraction;
  // The continuation of a guest function the grid called, resumed at the page function's entry.
  u8 active;
  u32 state;
  u32 saved_lr, saved_r1, saved_r3;
  u32 layout;  // the layout object of a page refresh, for the second arrow call
  GridFooter footer[kGridFooters];
  u32 footer_count;
  u32 background;  // the "TopBack_b" pane
  u8 background_valid;
  WiiMenuPicture background_picture;
};

GridState& grid_state();
GridSettings& grid_settings();
// The column count, page and placement constants for the window and the library.
void grid_geometry();
// Page coordinates of a library position, and whether its tile shows (with the loading margin when
// `wide`).
void grid_place(u32 position, float& x, float& y);
bool grid_visible(u32 position, bool wide = false);
// Gives each visible position a tile and shows, hides and activates the tiles.
void grid_map_slots();
// Finds the 36 tiles of the page's pane list; the grid is live when all were found.
void grid_scan(CPUState* cpu, u32 page);
// Writes the tiles' native placement back.
void grid_restore();
// A pane named `name` in the tree below `start`, depth first; 0 when none.
u32 grid_find_pane(u32 start, const char* name);
// Guest words of the grid's processor; unreadable words read as 0 and writes to them are dropped.
u32 grid_read32(u32 address);
u8 grid_read8(u32 address);
// Whether a pane's name is exactly `name`.
bool grid_pane_named(u32 pane, const char* name);
float grid_readf(u32 address);
void grid_writef(u32 address, float value);
// The grid is live for `cpu` on the same page object and layout.
bool grid_live_for(const CPUState* cpu);
// The extra columns or places are on.
bool grid_mod_on();
// The page shows the channels (its state 10-13, or 3 or below).
bool grid_page_showing();
// The tile record of a pane, or null.
GridTile* grid_tile_of(u32 pane, u32* row = nullptr);
// Native place of a library position, or -1; and the library position a native place shows, or -1.
s32 grid_place_of(u32 position);
s32 grid_position_of(u32 place);
// The tile pane that shows a library position, or 0.
u32 grid_pane_showing(s32 position);
// The native page that holds a library position's place, as the geometry chooses it; `fallback` when none.
u32 grid_scene_of(u32 position, u32 fallback);
// The menu's channel object of native place `place`, from the page's object list; 0 when none.
u32 grid_object_for(u32 place);
// Whether the native place that holds library position `position` has its channel loaded.
bool channel_ready(u32 position);

// The process's one library.
ChannelLibrary& channel_library();
// Fills the library from the running menu's places, the shortcut list and the installed titles, once the
// menu's tables are ready; nothing before.
void library_catalog(CPUState* cpu);
bool installed_channel(u64 title_id);
bool accepted_channel_class(u64 title_id);

}  // namespace sablon::menu
