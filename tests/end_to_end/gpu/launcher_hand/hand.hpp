// What the launcher hand's runs share: what it keeps from one of the launcher's frames to the next, how it
// reads a frame and how it acts on the window as a person would.
#pragma once

#include <SDL3/SDL.h>
#include <imgui.h>

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/shell/platform.hpp"
#include "launcher_screen/item_registry.hpp"
#include "launcher_screen/pad_navigator.hpp"

struct ImGuiWindow;

namespace hand {

struct Host {
  SDL_Joystick* pad = nullptr;
  sablon::testing::ItemRegistry items;
  int step = 0;
  int frames_in_step = 0;
  SDL_WindowID launcher_window = 0;
  bool mods = false;
  bool view = false;
  bool skip = false;  // "Skip launcher on boot" ticked and confirmed
  bool panel = false;
  bool first_run = false;
  bool wrong_key = false;
  std::vector<int> bar_fills;    // the progress bar's filled width on each frame it showed the job's fraction
  int sweep_frames = 0;          // frames on which the bar waited for the job's first fraction
  bool sweep_narrow = true;      // on each of them, its fill was the waiting band, far short of the bar
  bool bar_true = true;          // each fraction filled its share of the bar, whatever the band had shown
  bool capture_hold = false;     // the pad holds its button for the binding capture
  std::filesystem::path signal;  // the place mode's folder
  bool clicked_play = false;     // the place mode pressed Play, rather than closing the launcher
  bool keys = false;             // the first run by keys alone
  bool by_pad = false;           // the first run by the pad alone
  sablon::testing::PadNavigator navigator;
  u32 tabbed_from = 0;  // the focus when the last Tab went
  int frames_since_key = 0;
  ImGuiKey nav_key = ImGuiKey_None;  // the key of the last move by keys, until the step's press
  std::string nav_key_name;
  bool nav_key_seen = false;  // the page has seen it held
  bool noted_fault = false;   // a move that went nowhere has been noted on this step
  bool reimport = false;      // the right key did not import the failed WAD by itself
  int nav_view = -1;          // the page the run without the mouse is on
  int nav_view_frames = 0;    // and the frames it has shown

  bool nav_view_early = false;  // the run acts on this visit from the page's first frame
  std::set<int> early_pages;    // the pages (and the browser, as -2) acted on so, once each

  bool played = false;
  int frames_shown = 0;          // the launcher's frames shown, each looked at before it was
  int frames_undrawn = 0;        // those of them in which nothing was drawn
  bool pad_pipe = false;         // the pad's buttons are named in a pipe
  bool walk = false;             // every arrow and d-pad move is tried on each page
  bool pages = false;            // every page and dialog is looked at at two sizes and walked by Tab
  bool close_wait = false;       // the window is closed during an import
  std::string pipe_tapped;       // the pipe's button or key whose press is under way
  int pipe_key_frames = 0;       // frames left before a key's press is noted
  SDL_WindowID pipe_window = 0;  // the launcher window whose frames are counted
  int pipe_window_frames = 0;
  std::map<std::string, sablon::testing::ScreenItem, std::less<>> last_seen;  // by label, on the frame before
};

using Item = sablon::testing::ScreenItem;

// On the window, as a person acts: a click or a pointer at an item, or xdotool's keys (as "key Tab").
void click(const LauncherPlatform* platform, const Item& item);
void point_at(const LauncherPlatform* platform, const Item& item);
void send_keys(const LauncherPlatform* platform, const std::string& keys);
// One notch of the mouse wheel, down (or up), with the pointer at (x, y) of the window.
void turn_wheel(const LauncherPlatform* platform, float x, float y, bool down);

// The host's import job, held at its start until release_import() (the test reads the window meanwhile).
inline std::atomic<bool> g_quit{false};  // the hand gave up: nothing waits for frames any more
inline TrelkLauncherCPrepareProgressFn g_host_import = nullptr;
int held_import(const char* source, char* result, int result_size, char* error, int error_size,
                TrelkLauncherCProgressFn progress, void* job);
void release_import();
// The frames the launcher has drawn, counted by the frame hook.
inline std::atomic<int> g_frames{0};

// What a frame shows.
const char* yes_no(bool value);
bool enabled(const Item* item);
// The file rows the built-in browser lists, in its order.
std::string browser_files(const sablon::testing::ItemRegistry& items);
// The first item named `label` drawn after the one named `after`.
const Item* item_after(const sablon::testing::ItemRegistry& items, std::string_view after, std::string_view label);
// Whether `parts` show in the frame's text in this order.
bool shown_in_order(const sablon::testing::ItemRegistry& items, std::initializer_list<std::string_view> parts);
// What the key block says of the key beside its buttons.
std::string key_row(const sablon::testing::ItemRegistry& items);
// The item, when it stands where it stood on the frame before, so that a click lands on it (a popup
// places itself over its first frames); null otherwise.
const Item* settled(Host& host, const std::string& key, const Item* item);
const Item* settled(Host& host, const std::string& label);
// Whether the frame in the back buffer, about to be shown, holds anything but one colour.
bool frame_drawn();
// The page's scrolling body, as drawn in the frame before; null when none was.
ImGuiWindow* body_window();
// "the page scrolls at WxH yes" when the page's body is taller than its room at the window's size, else "no".
std::string page_scroll_fact();
// The window's frame as it was just drawn, into SABLON_HAND_SHOTS/NAME.png.
void shot(const LauncherPlatform* platform, const char* name);

// The pieces of a run's steps that the runs share.
bool always(Host&, LauncherModel&);
void nothing(Host&, LauncherModel&);
bool browsing(Host& host);
const Item* use_file(Host& host, LauncherModel&);
const Item* key_button(Host& host, LauncherModel&);
const Item* play(Host& host, LauncherModel&);
template <const char* kName>
const Item* row(Host& host, LauncherModel&) {
  return settled(host, std::string(kName) + "##row");
}
inline constexpr char kWad[] = "demo.wad", kShortKey[] = "short.bin", kKey[] = "key.txt";

// The runs, each handed the launcher's frames one by one.
void first_run_frame(Host& host, LauncherModel* model, LauncherPlatform* platform);
void wrong_key_frame(Host& host, LauncherModel* model, LauncherPlatform* platform);
// The longest run of the progress bar's fill colour on any row of the "Setup progress" window, read from
// the frame just drawn; -1 while the window is not up.
int progress_fill(const LauncherPlatform* platform);
// The width of the "Setup progress" window's content, which the bar fills, in the frame's pixels; 0 while
// the window is not up.
int progress_bar_width(const LauncherPlatform* platform);
namespace by_keys_or_pad {
void nav_run_frame(Host& host, LauncherModel* model, LauncherPlatform* platform);
}
namespace by_pipe {
void start(const char* path);
void frame(Host& host, LauncherPlatform* platform);
}  // namespace by_pipe
namespace walk {
void frame(Host& host, LauncherModel* model, LauncherPlatform* platform);
}
namespace pages {
void frame(Host& host, LauncherModel* model, LauncherPlatform* platform);
}
namespace close_wait {
void frame(Host& host, LauncherModel* model, LauncherPlatform* platform);
}

}  // namespace hand
