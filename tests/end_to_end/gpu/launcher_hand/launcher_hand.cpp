// The program of a game package, driven by hand on its launcher through the launcher's frame hook, with
// xdotool clicks at the items the frame drew, as a person would click them. It plugs in a virtual gamepad
// before it starts and prints the pad's GUID first, before the program's output goes to game.log.
// - By default it opens player 1's configuration on the dashboard, chooses the pad as the input source,
//   binds the remote's A to the pad's left shoulder by capture and presses Play; once the launcher's
//   window has gone the pad holds that button, which the game run must hand to remote 1 as A. It finds
//   the binding by the row name the page gives it, and notes the names of the page's rows in their order
//   ("[hand] rows: NAME|NAME|..." on standard error).
// - With SABLON_HAND=mods it opens the Mods page, switches "HOME button lock" on and presses Play.
// - With SABLON_HAND=panel it waits for the game panel to show an import's failure or a key's refusal and
//   notes the help texts the panel shows ("[hand] panel: TEXT" lines on standard error), then closes the
//   launcher.
// - With SABLON_HAND=first-run it goes through a first run from the dashboard, as a person does it: the
//   game WAD chosen in the built-in browser, then in Settings a key file the host refuses, then the right
//   one, which starts the import; the key cleared and chosen again; then Play. The import waits until the
//   "Setup progress" window has been read. What it sees on the way is noted as "[hand] first-run: ..."
//   lines; the key files are those of the folder HOME names, the browser's start.
// - With SABLON_HAND=wrong-key it takes the road of a wrong key from the dashboard: a wrong 16-byte key
//   chosen in Settings, the WAD imported under it and refused, then the right key, under which the same WAD
//   is imported by itself, then a WAD cut short that is refused while the installed one stays the game,
//   then Play. The first import is held at its start for a while, as a large WAD's reading holds it, and
//   the "Setup progress" bar's filled width is read from every frame drawn meanwhile. What it sees is
//   noted as "[hand] wrong-key: ..." lines, and the window's frame is captured at each note into
//   SABLON_HAND_SHOTS/NAME.png.
// - With SABLON_HAND=keys (xdotool keys alone) or SABLON_HAND=pad (the virtual pad's buttons alone) it goes
//   through the first run without the mouse, the wrong key's road included: in Settings a 16-byte key that
//   is not the WAD's (HOME's wrong.bin), then the WAD, whose import fails, then the right key (key.txt:
//   typed into the browser's name box and accepted with Enter by keys, taken from the list by the pad),
//   which imports the WAD, then Play. The focus is moved as a person moves it (Tab and, inside the
//   browser's list, the arrows; or the d-pad) and the focused item is pressed with Enter or A, which on a
//   file of the browser's list takes it; Escape or B go back a page. What it sees is noted as
//   "[hand] MODE: ..." lines.
// - With SABLON_HAND=pad-pipe and SABLON_HAND_PAD=FIFO it presses the virtual pad's buttons that a person or a
//   script names, one name a line, in the named pipe FIFO (made beforehand with mkfifo), so that the whole first
//   run can be done by the pad alone while the window is watched. The names are a, b, x, y, up, down, left,
//   right, start, back, guide, lb, rb, ls and rs (SDL's own button names, as dpup or leftshoulder, serve too);
//   each is tapped once, in order, from each launcher window's third frame on (once its page shows its focus),
//   and after each tap the focused item is noted as "[hand] pad-pipe: NAME -> LABEL" (LABEL empty when the focus
//   is on nothing; a name it does not know is noted as "[hand] pad-pipe: NAME ?"). Three more lines are no
//   buttons: "key KEYS" presses KEYS on the window with xdotool (as in "key Tab" or "key shift+Tab") and notes
//   the focus a few frames later in the same way; "shot NAME" puts the window's frame into
//   SABLON_HAND_SHOTS/NAME.png (into the current folder without it) and notes "[hand] pad-pipe: shot NAME";
//   "close" closes the launcher as its window's close does. One writer after another may write to the pipe, for
//   example:
//     mkfifo /tmp/pad; SABLON_HAND=pad-pipe SABLON_HAND_PAD=/tmp/pad sablon-launcher-hand --launcher &
//     echo down > /tmp/pad; printf 'a\nshot settings\n' > /tmp/pad
// - With SABLON_HAND=walk it tries every arrow key's and then every d-pad button's move, from every item of
//   the dashboard, Settings, the controller page, Mods and the skip dialog, and notes where each landed
//   ("[hand] walk: PAGE: FROM -DIR-> TO"), each that landed on nothing usable ("[hand] walk: fault ...") and
//   the count ("[hand] walk: moves N"); then it closes the launcher.
// - With SABLON_HAND=view it notes the page of the launcher's first drawn frame ("[hand] view N" on
//   standard error, which goes to game.log) and closes the launcher.
// - With SABLON_HAND=place and SABLON_HAND_SIGNAL=FOLDER, once Play can be pressed it writes the launcher
//   window's X window number to FOLDER/launcher and presses Play when FOLDER/play exists (or closes the
//   launcher when FOLDER/quit does), so that the window can be looked at and moved first, as a person
//   would move it. Each launcher window the process opens is handled so, the two files taken away each
//   time.
// - With SABLON_HAND_PAUSE=FOLDER and SABLON_HAND_FIELDS=N,M,... the game run waits at the end of each of
//   those fields, once its picture is presented: it makes FOLDER/paused-N and goes on once FOLDER/resume-N
//   exists, so that what is done meanwhile (a picture of the window, a move of the mouse) meets that field. With
//   SABLON_HAND_RESIZE=LIBRARY as well, the renderer LIBRARY's window takes 1280 x 960 at the first field, as at Window
//   scale 2.
// In every mode each frame the launcher shows is looked at before it is shown, and the count of those frames
// and of those in which nothing was drawn (one colour from corner to corner) is noted at the end as
// "[hand] frames shown: N, undrawn: M".
// A command line that is no launcher mode is a direct run, as the program itself takes it.
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.hpp"
#include "app/field_tick.hpp"
#include "app/game_run.hpp"
#include "app/launcher_modes.hpp"
#include "launch/host_state.hpp"
#include "launch/wii_bindings.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/shell/input.hpp"
#include "launcher/shell/platform.hpp"
#include "launcher/shell/script.hpp"
#include "launcher_screen/focus_walk.hpp"
#include "launcher_screen/item_registry.hpp"
#include "launcher_screen/pad_navigator.hpp"
#include "platform/library.hpp"
#include "virtual_gamepads.hpp"

namespace {

constexpr const char* kPadName = "Sablon Test Pad";
// Frames a step may wait for what it clicks before the run gives up.
constexpr int kStepFrames = 600;

struct Host {
  SDL_Joystick* pad = nullptr;
  sablon::testing::ItemRegistry items;
  int step = 0;
  int frames_in_step = 0;
  SDL_WindowID launcher_window = 0;
  bool mods = false;
  bool view = false;
  bool panel = false;
  bool first_run = false;
  bool wrong_key = false;
  std::vector<int> bar_fills;    // the progress bar's filled width on each frame it was drawn
  bool capture_hold = false;     // the pad holds its button for the binding capture
  std::filesystem::path signal;  // the place mode's folder
  bool clicked_play = false;     // the place mode pressed Play, rather than closing the launcher
  bool keys = false;             // the first run by keys alone
  bool by_pad = false;           // the first run by the pad alone
  sablon::testing::PadNavigator navigator;
  u32 tabbed_from = 0;  // the focus when the last Tab went
  int frames_since_key = 0;
  bool reimport = false;  // the right key did not import the failed WAD by itself
  bool played = false;
  int frames_shown = 0;          // the launcher's frames shown, each looked at before it was
  int frames_undrawn = 0;        // those of them in which nothing was drawn
  bool pad_pipe = false;         // the pad's buttons are named in a pipe
  bool walk = false;             // every arrow and d-pad move is tried on each page
  std::string pipe_tapped;       // the pipe's button or key whose press is under way
  int pipe_key_frames = 0;       // frames left before a key's press is noted
  SDL_WindowID pipe_window = 0;  // the launcher window whose frames are counted
  int pipe_window_frames = 0;
  std::map<std::string, sablon::testing::ScreenItem, std::less<>> last_seen;  // by label, on the frame before
};

// The pad's button that the test binds to the remote's A: one that the renderer's own pad mapping, which
// a direct run uses, does not turn into A.
constexpr SDL_GamepadButton kBound = SDL_GAMEPAD_BUTTON_LEFT_SHOULDER;
constexpr int kRowA = static_cast<int>(sablon::launch::WiiRow::kA);

void click(const LauncherPlatform* platform, const sablon::testing::ScreenItem& item) {
  const auto window = static_cast<unsigned long>(
      SDL_GetNumberProperty(SDL_GetWindowProperties(platform->window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
  const std::string command = "xdotool mousemove --window " + std::to_string(window) + " " +
                              std::to_string(static_cast<int>(item.centre_x())) + " " +
                              std::to_string(static_cast<int>(item.centre_y())) + " click 1";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "launcher hand: %s failed\n", command.c_str());
}

void point_at(const LauncherPlatform* platform, const sablon::testing::ScreenItem& item) {
  const auto window = static_cast<unsigned long>(
      SDL_GetNumberProperty(SDL_GetWindowProperties(platform->window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
  const std::string command = "xdotool mousemove --window " + std::to_string(window) + " " +
                              std::to_string(static_cast<int>(item.centre_x())) + " " +
                              std::to_string(static_cast<int>(item.centre_y()));
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "launcher hand: %s failed\n", command.c_str());
}

// The host's import job, held at its start until the test has read the window it shows meanwhile.
std::atomic<bool> g_import_released{false};
std::atomic<bool> g_quit{false};  // the hand gave up: nothing waits for frames any more
TrelkLauncherCPrepareProgressFn g_host_import = nullptr;

int held_import(const char* source, char* result, int result_size, char* error, int error_size,
                TrelkLauncherCProgressFn progress, void* job) {
  g_import_released.wait(false);
  return g_host_import(source, result, result_size, error, error_size, progress, job);
}

void release_import() {
  g_import_released = true;
  g_import_released.notify_all();
}

// The imports the host ran in a run without the mouse, counted on their way to the host's own.
std::atomic<int> g_nav_imports{0};
int nav_counted_import(const char* source, char* result, int result_size, char* error, int error_size,
                       TrelkLauncherCProgressFn progress, void* job) {
  ++g_nav_imports;
  return g_host_import(source, result, result_size, error, error_size, progress, job);
}

void note(const std::string& fact) { std::fprintf(stderr, "[hand] first-run: %s\n", fact.c_str()); }
const char* yes_no(bool value) { return value ? "yes" : "no"; }
bool enabled(const sablon::testing::ScreenItem* item) {
  return item != nullptr && (item->item_flags & ImGuiItemFlags_Disabled) == 0;
}

// The file rows the built-in browser lists, in its order.
std::string browser_files(const sablon::testing::ItemRegistry& items) {
  std::string files;
  for (const auto& shown : items.items()) {
    if (!shown.label.ends_with("##row") || shown.label.starts_with("[Folder] ")) continue;
    files += (files.empty() ? "" : " ") + shown.shown();
  }
  return files;
}

// The first item named `label` drawn after the one named `after`.
const sablon::testing::ScreenItem* item_after(const sablon::testing::ItemRegistry& items, std::string_view after,
                                              std::string_view label) {
  bool past = false;
  for (const auto& shown : items.items()) {
    if (past && shown.named(label)) return &shown;
    past |= shown.named(after);
  }
  return nullptr;
}

// Whether `parts` show in the frame's text in this order.
bool shown_in_order(const sablon::testing::ItemRegistry& items, std::initializer_list<std::string_view> parts) {
  std::size_t at = 0;
  for (const std::string_view part : parts) {
    at = items.text().find(part, at);
    if (at == std::string::npos) return false;
    at += part.size();
  }
  return true;
}

// What the key block says of the key beside its buttons.
std::string key_row(const sablon::testing::ItemRegistry& items) {
  for (const char* word : {"Does not open the chosen game WAD", "Required", "Ready"})
    if (items.shows_text(word)) return word;
  return "";
}

// The item, when it stands where it stood on the frame before, so that a click lands on it (a popup
// places itself over its first frames); null otherwise.
using Item = sablon::testing::ScreenItem;
const Item* settled(Host& host, const std::string& key, const Item* item) {
  Item& before = host.last_seen[key];
  const bool still = item != nullptr && before.id == item->id && before.x0 == item->x0 && before.y0 == item->y0 &&
                     before.x1 == item->x1 && before.y1 == item->y1;
  before = item != nullptr ? *item : Item{};
  return still ? item : nullptr;
}
const Item* settled(Host& host, const std::string& label) { return settled(host, label, host.items.find(label)); }

std::filesystem::path kept_key() {
  const char* user = std::getenv("SABLON_USER_DIR");
  return std::filesystem::path(user ? user : "") / "wii-common-key.bin";
}

// One step of the first run: on the first frame on which its condition holds and its target has settled,
// it notes what it sees and clicks the target (or only points at it).
struct Step {
  bool (*ready)(Host&, LauncherModel&);
  const Item* (*target)(Host&, LauncherModel&);
  void (*see)(Host&, LauncherModel&);
  bool point_only = false;
};

bool always(Host&, LauncherModel&) { return true; }
void nothing(Host&, LauncherModel&) {}
bool browsing(Host& host) { return host.items.find("Use selected file") != nullptr; }
const Item* use_file(Host& host, LauncherModel&) { return settled(host, "Use selected file"); }
const Item* key_button(Host& host, LauncherModel&) {
  return browsing(host) ? nullptr : settled(host, "Select key file...");
}
const Item* play(Host& host, LauncherModel&) { return settled(host, "##play"); }
template <const char* kName>
const Item* row(Host& host, LauncherModel&) {
  return settled(host, std::string(kName) + "##row");
}
constexpr char kWad[] = "demo.wad", kShortKey[] = "short.bin", kKey[] = "key.txt";

// What the game panel writes out of the first steps, while the key is missing.
std::string first_steps_fact(Host& host) {
  std::string said = "none";
  for (const char* line : {"First choose the Wii common key in Settings, then import the game WAD here.",
                           "Select the common key in Settings to finish importing this WAD."})
    if (host.items.shows_text(line)) said = std::string("\"") + line + "\"";
  return ", first steps " + said;
}

// The key's row as the key's page shows it after a key change imported the WAD: the file chosen, and the
// import's outcome.
std::string key_import_fact(Host& host) {
  return std::string(", \"key.txt\" ") + yes_no(host.items.shows_text("key.txt")) + ", told \"" +
         (host.items.shows_text("demo.wad was imported with this key.") ? "demo.wad was imported with this key." : "") +
         "\"";
}

const Step kFirstRun[] = {
    // The dashboard before anything is chosen.
    {always, [](Host& host, LauncherModel&) { return settled(host, "Import game WAD"); },
     [](Host& host, LauncherModel&) {
       note(std::string("dashboard: \"Game WAD\" ") + yes_no(host.items.shows_text("Game WAD")) +
            ", \"Not selected\" " + yes_no(host.items.shows_text("Not selected")) + ", \"Import game WAD\" enabled " +
            yes_no(enabled(host.items.find("Import game WAD"))) + first_steps_fact(host));
     }},
    {always, row<kWad>, [](Host& host, LauncherModel&) { note("WAD browser lists: " + browser_files(host.items)); }},
    {always, use_file, nothing},
    // Back on the dashboard: the WAD waits for the key.
    {[](Host& host, LauncherModel& m) { return !browsing(host) && m.pending_disc_path[0] != '\0'; },
     [](Host& host, LauncherModel&) { return settled(host, "Settings"); },
     [](Host& host, LauncherModel& m) {
       note(std::string("WAD chosen: job ") + yes_no(m.job_busy || m.status_text[0] != '\0') + ", \"demo.wad\" " +
            yes_no(host.items.shows_text("demo.wad")) + ", key hint " +
            yes_no(host.items.find("(?)##Select the common key in Settings to finish importing this WAD.") != nullptr) +
            first_steps_fact(host));
     }},
    // The key block in Settings; a file that holds no key first.
    {always, key_button,
     [](Host& host, LauncherModel&) {
       note(std::string("key block: \"Wii common key\" ") + yes_no(host.items.shows_text("Wii common key")) +
            ", \"Not selected\" " + yes_no(host.items.shows_text("Not selected")) + ", \"Required\" " +
            yes_no(host.items.shows_text("Required")));
     }},
    {always, row<kShortKey>,
     [](Host& host, LauncherModel&) { note("key browser lists: " + browser_files(host.items)); }},
    {always, use_file, nothing},
    {[](Host& host, LauncherModel& m) {
       return m.media_key_error[0] != '\0' && host.items.shows_text("File rejected");
     },
     [](Host& host, LauncherModel& m) { return settled(host, std::string("(?)##") + m.media_key_error); }, nothing,
     true},
    // The host's text shows in the tooltip while the pointer rests on the marker.
    {[](Host& host, LauncherModel& m) { return shown_in_order(host.items, {"File rejected", m.media_key_error}); },
     key_button,
     [](Host&, LauncherModel& m) {
       note(std::string("rejected: job ") + yes_no(m.job_busy) + ", tooltip \"" + m.media_key_error + "\"");
     }},
    {always, row<kKey>, nothing},
    {always, use_file, nothing},
    // The right key starts the import by itself; it waits while its window is read. (A window that sizes
    // itself to its content draws nothing on its first frame.)
    {[](Host& host, LauncherModel& m) {
       return m.job_busy && host.items.shows_text("Setup progress") &&
              host.items.shows_text("Checking and importing game files...");
     },
     nullptr,
     [](Host& host, LauncherModel&) {
       note(std::string("import started: ") +
            yes_no(shown_in_order(host.items, {"Setup progress", "Import game WAD", "Please wait",
                                               "Sablon Launcher Demo", "Checking and importing game files..."})) +
            ", \"File rejected\" " + yes_no(host.items.shows_text("File rejected")));
       release_import();
     }},
    // Imported; then the key block's "Clear".
    {[](Host& host, LauncherModel& m) { return !m.job_busy && !host.items.shows_text("Setup progress"); },
     [](Host& host, LauncherModel&) {
       return settled(host, "the key's Clear", item_after(host.items, "Select key file...", "Clear"));
     },
     [](Host& host, LauncherModel& m) {
       note(std::string("imported: error \"") + m.error_text + "\", \"Ready\" " +
            yes_no(host.items.shows_text("Ready")) + ", \"wii-common-key.bin\" " +
            yes_no(host.items.shows_text("wii-common-key.bin")) + key_import_fact(host) + ", PLAY enabled " +
            yes_no(enabled(host.items.find("##play"))));
     }},
    // Cleared, the key is gone, and Play waits for it; the key is chosen again.
    {[](Host& host, LauncherModel& m) { return !m.media_key_present && host.items.shows_text("Required"); }, key_button,
     [](Host& host, LauncherModel&) {
       note(std::string("cleared: \"File rejected\" ") + yes_no(host.items.shows_text("File rejected")) +
            ", \"Not selected\" " + yes_no(host.items.shows_text("Not selected")) + ", kept key " +
            yes_no(std::filesystem::exists(kept_key())) + ", PLAY enabled " +
            yes_no(enabled(host.items.find("##play"))));
     }},
    {always, row<kKey>, nothing},
    {always, use_file, nothing},
    {[](Host& host, LauncherModel& m) {
       return !browsing(host) && m.media_key_present && host.items.shows_text("Ready") &&
              enabled(host.items.find("##play"));
     },
     play,
     [](Host& host, LauncherModel& m) {
       note(std::string("key again: job ") + yes_no(m.job_busy) + ", kept key " +
            yes_no(std::filesystem::exists(kept_key())));
       host.played = true;
     }},
};

// The longest run of the progress bar's fill colour on any row of the "Setup progress" window, read from
// the frame just drawn; -1 while the window is not up.
// Whether the frame in the back buffer, about to be shown, holds anything but one colour: a frame in which
// nothing was drawn is the background's colour (or the black of an empty buffer) from corner to corner.
bool frame_drawn() {
  const ImGuiIO& io = ImGui::GetIO();
  const int width = static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
            height = static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y);
  if (width <= 0 || height <= 0) return true;
  std::vector<u32> pixels(static_cast<std::size_t>(width) * height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return std::any_of(pixels.begin(), pixels.end(), [&](u32 p) { return p != pixels[0]; });
}

int progress_fill(const LauncherPlatform* platform) {
  ImGuiWindow* window = ImGui::FindWindowByName("Setup progress");
  if (window == nullptr || !window->Active || !platform || !platform->window) return -1;
  const ImGuiIO& io = ImGui::GetIO();
  const float sx = io.DisplayFramebufferScale.x, sy = io.DisplayFramebufferScale.y;
  const int frame_width = static_cast<int>(io.DisplaySize.x * sx),
            frame_height = static_cast<int>(io.DisplaySize.y * sy);
  const int x0 = std::max(0, static_cast<int>(window->Rect().Min.x * sx));
  const int x1 = std::min(frame_width, static_cast<int>(window->Rect().Max.x * sx));
  const int y0 = std::max(0, static_cast<int>(window->Rect().Min.y * sy));
  const int y1 = std::min(frame_height, static_cast<int>(window->Rect().Max.y * sy));
  if (x1 <= x0 || y1 <= y0) return -1;
  const int w = x1 - x0, h = y1 - y0;
  std::vector<u8> pixels(static_cast<std::size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x0, frame_height - y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  const ImU32 fill = ImGui::GetColorU32(ImGuiCol_PlotHistogram);
  const int r = fill & 0xFF, g = (fill >> 8) & 0xFF, b = (fill >> 16) & 0xFF;
  int longest = 0;
  for (int y = 0; y < h; ++y) {
    int run = 0;
    for (int x = 0; x < w; ++x) {
      const u8* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
      const bool filled = std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
      run = filled ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

void wrong_key_note(const std::string& fact) { std::fprintf(stderr, "[hand] wrong-key: %s\n", fact.c_str()); }

// The window's frame as it was just drawn, into SABLON_HAND_SHOTS/NAME.png.
void shot(const LauncherPlatform* platform, const char* name) {
  const char* folder = std::getenv("SABLON_HAND_SHOTS");
  if (folder == nullptr || !platform) return;
  const ImGuiIO& io = ImGui::GetIO();
  const std::string path = std::string(folder) + "/" + name + ".png";
  launcher_capture_png(path.c_str(), static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
                       static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
}

// The failure's heading as the panel writes it, "" when none.
std::string failure_heading(Host& host) {
  for (const char* heading : {"Import failed: demo.wad", "Import failed: truncated.wad", "Import failed"})
    if (host.items.shows_text(heading)) return heading;
  return "";
}

// What the game panel says of the game: the WAD it names, the failure beside it and Play.
std::string panel_facts(Host& host, LauncherModel& m) {
  // The failure's sentence names its WAD too: the panel's own naming is looked for outside it.
  std::string text = host.items.text();
  for (std::size_t at; m.error_text[0] != '\0' && (at = text.find(m.error_text)) != std::string::npos;)
    text.erase(at, std::strlen(m.error_text));
  return std::string("names demo.wad ") + yes_no(text.find("demo.wad") != std::string::npos) + ", \"Not selected\" " +
         yes_no(host.items.shows_text("Not selected")) + ", \"No game installed\" " +
         yes_no(host.items.shows_text("No game installed")) + ", failure \"" + failure_heading(host) +
         "\", reason written out " + yes_no(m.error_text[0] != '\0' && host.items.shows_text(m.error_text)) +
         ", PLAY enabled " + yes_no(enabled(host.items.find("##play")));
}

// The frames the launcher has drawn, counted by the frame hook; the first import's reports each wait for
// a few of them, so that every fraction it reports is drawn, as a large WAD's slower steps would be.
std::atomic<int> g_frames{0};
constexpr int kFramesPerReport = 8;
int g_imports = 0;
TrelkLauncherCPrepareProgressFn g_counted_import = nullptr;
TrelkLauncherCProgressFn g_progress = nullptr;
void slow_progress(void* job, float fraction, const char* text) {
  g_progress(job, fraction, text);
  const int until = g_frames + kFramesPerReport;
  while (g_frames < until && !g_quit) SDL_Delay(1);
}
int counted_import(const char* source, char* result, int result_size, char* error, int error_size,
                   TrelkLauncherCProgressFn progress, void* job) {
  const bool first = ++g_imports == 1;
  g_progress = progress;
  return held_import(source, result, result_size, error, error_size, first ? slow_progress : progress, job);
}

const Item* settings_button(Host& host, LauncherModel&) { return browsing(host) ? nullptr : settled(host, "Settings"); }
const Item* back_button(Host& host, LauncherModel&) { return browsing(host) ? nullptr : settled(host, "< Back"); }
const Item* import_button(Host& host, LauncherModel&) {
  return browsing(host) ? nullptr : settled(host, "Import game WAD");
}
bool idle_panel(Host& host, LauncherModel& m) {
  return !browsing(host) && !m.job_busy && !host.items.shows_text("Setup progress") &&
         host.items.shows_text("Import game WAD");
}
constexpr char kWrongKey[] = "wrong.bin", kTruncated[] = "truncated.wad";
constexpr int kHeldFrames = 40;

const Step kWrongKeyRoad[] = {
    {always, settings_button, [](Host& host, LauncherModel& m) { wrong_key_note("start: " + panel_facts(host, m)); }},
    {always, key_button, nothing},
    {always, row<kWrongKey>, nothing},
    {always, use_file, nothing},
    // A well-formed wrong key is taken: nothing tells it apart before an import.
    {[](Host& host, LauncherModel& m) {
       return !browsing(host) && m.media_key_present && host.items.shows_text("Ready");
     },
     back_button, [](Host&, LauncherModel&) { wrong_key_note("wrong key taken: yes"); }},
    {always, import_button, nothing},
    {always, row<kWad>, nothing},
    {always, use_file, nothing},
    // The import under the wrong key, held at its start while its window is drawn.
    {[](Host& host, LauncherModel& m) {
       return m.job_busy && host.items.shows_text("Setup progress") && host.frames_in_step >= kHeldFrames;
     },
     nullptr, [](Host&, LauncherModel&) { release_import(); }},
    {[](Host& host, LauncherModel& m) { return idle_panel(host, m) && m.error_text[0] != '\0'; }, settings_button,
     [](Host& host, LauncherModel& m) {
       bool forward = host.bar_fills.size() >= 2;
       int top = 0;
       for (std::size_t i = 1; i < host.bar_fills.size(); ++i) forward &= host.bar_fills[i] >= host.bar_fills[i - 1];
       for (const int fill : host.bar_fills) top = std::max(top, fill);
       std::string fills;
       for (const int fill : host.bar_fills) fills += " " + std::to_string(fill);
       wrong_key_note(std::string("bar forward only: ") + yes_no(forward) + ", moved " + yes_no(top > 0));
       std::fprintf(stderr, "[hand] bar fills:%s\n", fills.c_str());
       wrong_key_note("refused: " + panel_facts(host, m));
       wrong_key_note(std::string("reason: ") + m.error_text);
     }},
    {always, key_button,
     [](Host& host, LauncherModel&) { wrong_key_note("key row after the refusal: " + key_row(host.items)); }},
    {always, row<kKey>, nothing},
    {always, use_file, nothing},
    // The right key: the refused WAD is imported again by itself.
    {[](Host& host, LauncherModel& m) {
       return !browsing(host) && !m.job_busy && m.media_source[0] != '\0' && !host.items.shows_text("Setup progress");
     },
     back_button,
     [](Host& host, LauncherModel& m) {
       wrong_key_note("right key: imports " + std::to_string(g_imports) + ", error \"" + m.error_text + "\", key row " +
                      key_row(host.items) + ", told " +
                      yes_no(host.items.shows_text("demo.wad was imported with this key.")));
     }},
    {idle_panel, import_button,
     [](Host& host, LauncherModel& m) { wrong_key_note("imported: " + panel_facts(host, m)); }},
    {always, row<kTruncated>, nothing},
    {always, use_file, nothing},
    {[](Host& host, LauncherModel& m) { return idle_panel(host, m) && m.error_text[0] != '\0'; }, play,
     [](Host& host, LauncherModel& m) {
       wrong_key_note("cut short: " + panel_facts(host, m));
       host.played = true;
     }},
};

const char* const kWrongKeyShots[] = {"start", nullptr,     nullptr,    nullptr,   "wrong-key",   nullptr,
                                      nullptr, nullptr,     "held",     "refused", "key-refused", nullptr,
                                      nullptr, "right-key", "imported", nullptr,   nullptr,       "cut-short"};
static_assert(std::size(kWrongKeyShots) == std::size(kWrongKeyRoad));

void wrong_key_frame(Host& host, LauncherModel* model, LauncherPlatform* platform) {
  if (!model || host.played || host.step >= static_cast<int>(std::size(kWrongKeyRoad))) return;
  if (!g_counted_import && model->disc_prepare_progress != counted_import) {
    g_host_import = model->disc_prepare_progress;
    g_counted_import = counted_import;
    model->disc_prepare_progress = counted_import;
  }
  const Step& step = kWrongKeyRoad[host.step];
  const Item* target = step.target ? step.target(host, *model) : nullptr;
  if (!step.ready(host, *model) || (step.target && !target)) return;
  step.see(host, *model);
  if (kWrongKeyShots[host.step] != nullptr) shot(platform, kWrongKeyShots[host.step]);
  if (target) click(platform, *target);
  ++host.step;
  host.frames_in_step = 0;
}

void first_run_frame(Host& host, LauncherModel* model, LauncherPlatform* platform) {
  if (!model || host.played || host.step >= static_cast<int>(std::size(kFirstRun))) return;
  if (!g_host_import && model->disc_prepare_progress != held_import) {
    g_host_import = model->disc_prepare_progress;
    model->disc_prepare_progress = held_import;
  }
  const Step& step = kFirstRun[host.step];
  // The target is looked at on every frame, so that it has settled by the frame the step is ready on.
  const Item* target = step.target ? step.target(host, *model) : nullptr;
  if (!step.ready(host, *model) || (step.target && !target)) return;
  step.see(host, *model);
  if (target && step.point_only) point_at(platform, *target);
  if (target && !step.point_only) click(platform, *target);
  ++host.step;
  host.frames_in_step = 0;
}

// The run without the mouse keeps its names apart from the other runs'.
namespace by_keys_or_pad {

// The first run without the mouse. Each step waits for its condition, moves the focus to its target and
// presses it (or goes back, or types), as a person at the keyboard or the pad does.
enum class Press { kActivate, kBack, kTypeKeyPath, kNone };

struct NavStep {
  bool (*ready)(Host&, LauncherModel&);
  const Item* (*target)(Host&, LauncherModel&);
  void (*see)(Host&, LauncherModel&);
  Press press;
  Press press_by_pad;             // the pad types nothing: it picks from the list
  bool (*skip)(Host&) = nullptr;  // true: the step is left out
};

void noted(Host& host, const std::string& fact) {
  std::fprintf(stderr, "[hand] %s: %s\n", host.keys ? "keys" : "pad", fact.c_str());
}

void send_keys(const LauncherPlatform* platform, const std::string& keys) {
  const auto window = static_cast<unsigned long>(
      SDL_GetNumberProperty(SDL_GetWindowProperties(platform->window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
  const std::string command = "xdotool windowfocus --sync " + std::to_string(window) + " " + keys;
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "launcher hand: %s failed\n", command.c_str());
}

std::filesystem::path home_file(const char* name) {
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "") / name;
}

const Item* named(Host& host, const char* label) { return host.items.find(label); }
template <const char* kName>
const Item* row_named(Host& host, LauncherModel&) {
  return host.items.find(std::string(kName) + "##row");
}
constexpr char kWrongKey[] = "wrong.bin";
bool on_settings(Host& host, LauncherModel& m) {
  return m.view == kViewSettings && !browsing(host) && named(host, "Select key file...") != nullptr;
}
bool on_dashboard(Host& host, LauncherModel& m) {
  return m.view == kViewDashboard && !browsing(host) && !m.job_busy && named(host, "Import game WAD") != nullptr;
}
const Item* settings_button(Host& host, LauncherModel&) { return named(host, "Settings"); }
const Item* key_file_button(Host& host, LauncherModel&) { return named(host, "Select key file..."); }
const Item* import_button(Host& host, LauncherModel&) { return named(host, "Import game WAD"); }

// The WAD chosen from the dashboard: the import button, then the WAD's row, which Enter or A takes.
constexpr NavStep wad_step(int which, bool (*skip)(Host&) = nullptr) {
  constexpr NavStep kSteps[2] = {
      {on_dashboard, import_button, nothing, Press::kActivate, Press::kActivate},
      {[](Host& host, LauncherModel&) { return browsing(host) && host.items.find("demo.wad##row") != nullptr; },
       row<kWad>, nothing, Press::kActivate, Press::kActivate},
  };
  NavStep step = kSteps[which];
  step.skip = skip;
  return step;
}
bool not_reimporting(Host& host) { return !host.reimport; }

const NavStep kNavRun[] = {
    {[](Host& host, LauncherModel& m) { return on_dashboard(host, m); }, settings_button,
     [](Host& host, LauncherModel&) {
       noted(host, std::string("dashboard: \"Not selected\" ") + yes_no(host.items.shows_text("Not selected")));
     },
     Press::kActivate, Press::kActivate},
    // A 16-byte key that is not the WAD's: the key block takes it.
    {on_settings, key_file_button, nothing, Press::kActivate, Press::kActivate},
    {[](Host& host, LauncherModel&) { return browsing(host) && host.items.find("wrong.bin##row") != nullptr; },
     row_named<kWrongKey>, nothing, Press::kActivate, Press::kActivate},
    {[](Host& host, LauncherModel& m) { return on_settings(host, m) && m.media_key_present; }, nullptr,
     [](Host& host, LauncherModel&) {
       noted(host, std::string("wrong key: \"Ready\" ") + yes_no(host.items.shows_text("Ready")));
     },
     Press::kBack, Press::kBack},
    // The WAD, whose import fails under that key.
    wad_step(0),
    wad_step(1),
    {[](Host& host, LauncherModel& m) { return on_dashboard(host, m) && g_nav_imports >= 1; }, settings_button,
     [](Host& host, LauncherModel&) {
       // The panel says why in words a person can act on.
       noted(host, std::string("wrong key's import: failed yes, the panel names the key ") +
                       yes_no(host.items.shows_text("common key") && !host.items.shows_text("digest") &&
                              !host.items.shows_text("TMD")));
     },
     Press::kActivate, Press::kActivate},
    // The right key: typed and accepted with Enter, or picked from the list by the pad.
    {on_settings, key_file_button,
     [](Host& host, LauncherModel&) { noted(host, "key row after the failure: " + key_row(host.items)); },
     Press::kActivate, Press::kActivate},
    {[](Host& host, LauncherModel&) { return browsing(host) && host.items.find("key.txt##row") != nullptr; },
     [](Host& host, LauncherModel& m) {
       return host.keys ? named(host, "##builtin_picker_selected") : row_named<kKey>(host, m);
     },
     nothing, Press::kTypeKeyPath, Press::kActivate},
    // The key's change imports the WAD that failed for want of it: a second import.
    {[](Host& host, LauncherModel& m) {
       return !browsing(host) && !m.job_busy && (g_nav_imports >= 2 || host.frames_in_step > 240);
     },
     nullptr,
     [](Host& host, LauncherModel&) {
       noted(host, std::string("right key: import started ") + yes_no(g_nav_imports >= 2));
       host.reimport = g_nav_imports < 2;
     },
     Press::kNone, Press::kNone},
    {[](Host& host, LauncherModel& m) { return on_settings(host, m) && !m.job_busy; }, nullptr,
     [](Host& host, LauncherModel&) { noted(host, "key row after the right key: " + key_row(host.items)); },
     Press::kBack, Press::kBack},
    // Without that, the WAD is chosen again by hand.
    wad_step(0, not_reimporting),
    wad_step(1, not_reimporting),
    // Installed: the panel names the WAD, and Play runs it.
    {[](Host& host, LauncherModel& m) {
       return on_dashboard(host, m) && m.error_text[0] == '\0' && enabled(host.items.find("##play"));
     },
     play,
     [](Host& host, LauncherModel& m) {
       noted(host, std::string("imported: error \"") + m.error_text + "\", \"demo.wad\" " +
                       yes_no(host.items.shows_text("demo.wad")) + ", \"Not selected\" " +
                       yes_no(host.items.shows_text("Not selected")) + ", PLAY enabled " +
                       yes_no(enabled(host.items.find("##play"))));
       host.played = true;
     },
     Press::kActivate, Press::kActivate},
};

// The key that moves the focus towards `target`: in the browser's list, from one of its rows to another,
// the arrow towards it; elsewhere Tab.
std::string list_key(Host& host, const Item& target) {
  const Item* at = nullptr;
  for (const auto& item : host.items.items())
    if (item.id != 0 && item.id == GImGui->NavId) at = &item;
  if (at == nullptr || !at->label.ends_with("##row") || !target.label.ends_with("##row")) return "Tab";
  return target.centre_y() < at->centre_y() ? "Up" : "Down";
}

// One frame of the run without the mouse: a key or a tap at most, once the last one has shown.
void nav_run_frame(Host& host, LauncherModel* model, LauncherPlatform* platform) {
  if (host.by_pad && host.navigator.tapping()) return;
  if (!model || host.played) return;
  if (!g_host_import && model->disc_prepare_progress != nav_counted_import) {
    g_host_import = model->disc_prepare_progress;
    model->disc_prepare_progress = nav_counted_import;
  }
  ++host.frames_since_key;
  while (host.step < static_cast<int>(std::size(kNavRun)) && kNavRun[host.step].skip && kNavRun[host.step].skip(host))
    ++host.step;
  if (host.step >= static_cast<int>(std::size(kNavRun))) return;
  const NavStep& step = kNavRun[host.step];
  if (!step.ready(host, *model)) return;
  const Item* target = step.target ? step.target(host, *model) : nullptr;
  if (step.target && !target) return;
  if (target && GImGui->NavId != target->id) {
    if (host.by_pad) {
      host.navigator.reach(host.items, target);
    } else if (GImGui->NavId != host.tabbed_from || host.frames_since_key > 30) {
      // The next key goes once the last one has moved the focus: Tab, or in the browser's list, where Tab
      // stops once, the arrows towards the row.
      host.tabbed_from = GImGui->NavId;
      host.frames_since_key = 0;
      send_keys(platform, "key " + list_key(host, *target));
    }
    return;
  }
  step.see(host, *model);
  switch (host.by_pad ? step.press_by_pad : step.press) {
    case Press::kActivate:
      if (host.by_pad)
        host.navigator.tap(SDL_GAMEPAD_BUTTON_SOUTH);
      else
        send_keys(platform, "key Return");
      break;
    case Press::kBack:
      if (host.by_pad)
        host.navigator.tap(SDL_GAMEPAD_BUTTON_EAST);
      else
        send_keys(platform, "key Escape");
      break;
    case Press::kTypeKeyPath:
      send_keys(platform, "type -- '" + home_file(kKey).string() + "'");
      send_keys(platform, "key Return");
      break;
    case Press::kNone: break;
  }
  host.frames_since_key = 0;
  host.tabbed_from = 0;
  ++host.step;
  host.frames_in_step = 0;
}

}  // namespace by_keys_or_pad

// The pad whose buttons are named in a pipe. A reader thread takes the pipe's lines, one writer after
// another; each frame hands at most one of them to the pad, once the last tap has ended.
namespace by_pipe {

struct Lines {
  std::mutex mutex;
  std::vector<std::string> waiting;
};
// Never freed: the reader may still wait for a writer when the program ends.
Lines& lines() {
  static Lines* const kLines = new Lines;
  return *kLines;
}

void read_pipe(std::string path) {
  for (;;) {
    std::ifstream in(path);  // waits for a writer
    if (!in) {
      std::fprintf(stderr, "launcher hand: cannot read the pad's pipe %s\n", path.c_str());
      return;
    }
    for (std::string line; std::getline(in, line);) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (line.empty()) continue;
      const std::lock_guard lock(lines().mutex);
      lines().waiting.push_back(line);
    }
  }
}

// Short names a person types, beside SDL's own ("a", "b", "start", "dpup", "leftshoulder" and the rest).
constexpr std::pair<const char*, const char*> kShortNames[] = {
    {"up", "dpup"},         {"down", "dpdown"},      {"left", "dpleft"},  {"right", "dpright"},
    {"lb", "leftshoulder"}, {"rb", "rightshoulder"}, {"ls", "leftstick"}, {"rs", "rightstick"},
};

SDL_GamepadButton button_named(const std::string& name) {
  std::string sdl_name = name;
  for (const auto& [short_name, full] : kShortNames)
    if (name == short_name) sdl_name = full;
  return SDL_GetGamepadButtonFromString(sdl_name.c_str());
}

std::string focused_label(const Host& host) {
  for (const auto& shown : host.items.items())
    if (GImGui->NavId != 0 && shown.id == GImGui->NavId) return shown.label;
  return "";
}

void start(const char* path) { std::thread(read_pipe, std::string(path)).detach(); }

// Frames after a key's press before the focus it led to is noted.
constexpr int kKeyFrames = 4;

void frame(Host& host, LauncherPlatform* platform) {
  // A launcher window's page takes its first focus on its first frame, and shows it from the next: the
  // pipe's lines wait for that, as a person's hand waits for the window.
  const SDL_WindowID window = SDL_GetWindowID(platform->window);
  if (window != host.pipe_window) host.pipe_window_frames = 0;
  host.pipe_window = window;
  if (++host.pipe_window_frames < 3) return;
  if (host.navigator.tapping()) return;
  if (host.pipe_key_frames > 0 && --host.pipe_key_frames > 0) return;
  if (!host.pipe_tapped.empty()) {
    std::fprintf(stderr, "[hand] pad-pipe: %s -> %s\n", host.pipe_tapped.c_str(), focused_label(host).c_str());
    host.pipe_tapped.clear();
  }
  std::string line;
  {
    const std::lock_guard lock(lines().mutex);
    if (lines().waiting.empty()) return;
    line = lines().waiting.front();
    lines().waiting.erase(lines().waiting.begin());
  }
  if (line == "close") {
    platform->quit_requested = true;
    return;
  }
  if (line.starts_with("key ")) {
    by_keys_or_pad::send_keys(platform, line);
    host.pipe_tapped = line;
    host.pipe_key_frames = kKeyFrames;
    return;
  }
  if (line.starts_with("shot ")) {
    const std::string name = line.substr(5);
    if (std::getenv("SABLON_HAND_SHOTS") == nullptr) {
      const ImGuiIO& io = ImGui::GetIO();
      launcher_capture_png((name + ".png").c_str(), static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
                           static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
    } else {
      shot(platform, name.c_str());
    }
    std::fprintf(stderr, "[hand] pad-pipe: shot %s\n", name.c_str());
    return;
  }
  if (const SDL_GamepadButton button = button_named(line); button != SDL_GAMEPAD_BUTTON_INVALID) {
    host.navigator.tap(button);
    host.pipe_tapped = line;
    return;
  }
  std::fprintf(stderr, "[hand] pad-pipe: %s ?\n", line.c_str());
}

}  // namespace by_pipe

// The source combo: the first item in the configuration page's source card (combos report no label).
const sablon::testing::ScreenItem* source_combo(const sablon::testing::ItemRegistry& items) {
  const auto& all = items.items();
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    if (all[i].label.find("/cfg_src") != std::string::npos) return &all[i + 1];
  }
  return nullptr;
}

// The place mode: Play, once the test has had the window.
void place_frame(Host& host, LauncherModel* model, LauncherPlatform* platform) {
  // SDL numbers every window of the process anew: another number is the launcher opened again.
  const SDL_WindowID window = SDL_GetWindowID(platform->window);
  if (host.launcher_window != window) host.played = false;
  host.launcher_window = window;
  const Item* play = settled(host, "##play");
  // A click that another window took (one that came up over the launcher) is given again.
  if (host.played && host.clicked_play && play && ++host.frames_in_step > kStepFrames / 4) {
    host.frames_in_step = 0;
    click(platform, *play);
  }
  if (host.played || !model || model->job_busy || !enabled(play)) return;
  const auto number =
      SDL_GetNumberProperty(SDL_GetWindowProperties(platform->window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0);
  if (!std::filesystem::exists(host.signal / "launcher")) {
    // Whole when it appears: written aside, then renamed.
    std::ofstream(host.signal / "launcher.part") << number << "\n";
    std::filesystem::rename(host.signal / "launcher.part", host.signal / "launcher");
  }
  const bool quit = std::filesystem::exists(host.signal / "quit");
  if (!quit && !std::filesystem::exists(host.signal / "play")) return;
  std::filesystem::remove(host.signal / (quit ? "quit" : "play"));
  std::filesystem::remove(host.signal / "launcher");
  if (quit) {
    platform->quit_requested = true;
  } else {
    click(platform, *play);
  }
  host.played = true;
  host.clicked_play = !quit;
  host.frames_in_step = 0;
}

namespace walk {

// Each page and the skip dialog, walked by the arrow keys and then by the d-pad.
constexpr int kPages[] = {kViewDashboard, kViewSettings, kViewController, kViewMods, -1};
constexpr const char* kPageNames[] = {"dashboard", "settings", "controller", "mods", "skip dialog"};
constexpr int kPageCount = 5;

struct State {
  int page = 0;
  int pass = 0;  // 0: arrow keys, 1: d-pad
  int settled = 0;
  int waited = 0;  // frames the page has been waited for
  bool started = false;
  bool ended = false;
  sablon::testing::FocusWalk walk;
};
State& state() {
  static State s;
  return s;
}

void next_page(State& s, LauncherModel* model, const LauncherPlatform* platform) {
  s.started = false;
  s.settled = 0;
  // The dialog closes as a person closes it.
  if (kPages[s.page] < 0) {
    model->skip_confirm_open = false;
    by_keys_or_pad::send_keys(platform, "key Escape");
  }
  if (++s.page == kPageCount) {
    s.page = 0;
    ++s.pass;
    model->skip_confirm_open = false;
  }
}

void frame(Host& host, LauncherModel* model, LauncherPlatform* platform) {
  State& s = state();
  if (model == nullptr) return;
  if (s.pass == 2) {
    if (!s.ended) {
      s.ended = true;
      for (const auto& [from, to] : s.walk.went) std::fprintf(stderr, "[hand] walk: %s %s\n", from.c_str(), to.c_str());
      for (const std::string& fault : s.walk.faults) std::fprintf(stderr, "[hand] walk: fault %s\n", fault.c_str());
      std::fprintf(stderr, "[hand] walk: moves %d\n", s.walk.moves);
    }
    platform->quit_requested = true;
    return;
  }
  const bool tapping = s.pass == 1 && host.navigator.tapping();
  const int view = kPages[s.page];
  if (!s.started) {
    const int want = view >= 0 ? view : kViewDashboard;
    if (model->view != want) launcher_model_set_view(model, want);
    model->skip_confirm_open = view < 0;
    const bool shown = view >= 0 ? GImGui->OpenPopupStack.Size == 0 : GImGui->OpenPopupStack.Size == 1;
    s.settled = model->view == want && shown && !tapping ? s.settled + 1 : 0;
    if (s.settled > 4) {
      s.started = true;
      s.waited = 0;
      s.walk.start(host.items, std::string(s.pass == 0 ? "keys " : "pad ") + kPageNames[s.page]);
      std::fprintf(stderr, "[hand] walk: page %s\n", kPageNames[s.page]);
    } else if (++s.waited > 600) {
      std::fprintf(stderr, "[hand] walk: fault %s did not show (page %d, %d dialogs)\n", kPageNames[s.page],
                   model->view, GImGui->OpenPopupStack.Size);
      s.waited = 0;
      next_page(s, model, platform);
    }
    return;
  }
  static constexpr const char* kKeys[4] = {"key Up", "key Down", "key Left", "key Right"};
  static constexpr SDL_GamepadButton kPad[4] = {SDL_GAMEPAD_BUTTON_DPAD_UP, SDL_GAMEPAD_BUTTON_DPAD_DOWN,
                                                SDL_GAMEPAD_BUTTON_DPAD_LEFT, SDL_GAMEPAD_BUTTON_DPAD_RIGHT};
  const auto move = [&](int dir) {
    if (s.pass == 1)
      host.navigator.tap(kPad[dir]);
    else
      by_keys_or_pad::send_keys(platform, kKeys[dir]);
  };
  if (s.walk.frame(host.items, move, tapping)) next_page(s, model, platform);
}

}  // namespace walk

void frame(void* context, LauncherModel* model, LauncherPlatform* platform, s32 stage) {
  auto* host = static_cast<Host*>(context);
  if (stage != 1 || !platform || !platform->window) return;
  if (host->items.context() != ImGui::GetCurrentContext()) {
    host->items.install(ImGui::GetCurrentContext());
    host->items.record_text();
  }
  host->items.next_frame();
  // Every frame the window shows is looked at; the count is noted when the launcher ends.
  ++host->frames_shown;
  if (!frame_drawn()) ++host->frames_undrawn;
  if (!host->signal.empty()) {
    place_frame(*host, model, platform);
    return;
  }
  if (host->pad_pipe) {
    by_pipe::frame(*host, platform);
    return;
  }
  if (host->walk) {
    walk::frame(*host, model, platform);
    return;
  }
  host->launcher_window = SDL_GetWindowID(platform->window);
  if (++host->frames_in_step > kStepFrames) {
    std::fprintf(stderr, "launcher hand: step %d found nothing to click among:", host->step);
    for (const auto& shown : host->items.items())
      std::fprintf(stderr, " \"%s\" (%.0f,%.0f %.0f,%.0f)", shown.label.c_str(), shown.x0, shown.y0, shown.x1,
                   shown.y1);
    std::fprintf(stderr, "\n");
    platform->quit_requested = true;
    g_quit = true;
    release_import();
    return;
  }
  ++g_frames;
  // The bar of the first import of the wrong-key road, on every frame it is drawn until that import has
  // been collected.
  if (host->wrong_key && model && host->step >= 8 && host->step <= 9) {
    const int fill = progress_fill(platform);
    if (fill >= 0) host->bar_fills.push_back(fill);
  }
  if (host->frames_in_step < 3) return;  // let each click's frame settle
  if (host->first_run) {
    first_run_frame(*host, model, platform);
    return;
  }
  if (host->wrong_key) {
    wrong_key_frame(*host, model, platform);
    return;
  }
  if (host->keys || host->by_pad) {
    by_keys_or_pad::nav_run_frame(*host, model, platform);
    return;
  }
  const sablon::testing::ScreenItem* item = nullptr;
  if (host->panel) {
    if (!model || model->job_busy) return;
    // An import's failure, else the key's refusal.
    const char* failure = model->error_text[0] != '\0' ? model->error_text : model->media_key_error;
    if (failure[0] == '\0') return;
    // The failure shows from the frame after the job ended: wait for a help text of the panel to hold it.
    bool shown = false;
    for (const auto& help : host->items.items())
      shown |= help.label.starts_with("(?)##") && help.label.find(failure) != std::string::npos;
    if (!shown) return;
    for (const auto& help : host->items.items()) {
      if (help.label.starts_with("(?)##")) std::fprintf(stderr, "[hand] panel: %s\n", help.label.c_str() + 5);
    }
    platform->quit_requested = true;
    return;
  }
  if (host->view) {
    if (model) std::fprintf(stderr, "[hand] view %d\n", model->view);
    platform->quit_requested = true;
    return;
  }
  if (host->mods) {
    bool disabled = false;
    sablon::launch::with_host_state([&](sablon::launch::HostState& state) { disabled = state.disable_home_menu; });
    switch (host->step) {
      case 0: item = host->items.find("Mods"); break;
      case 1: item = disabled ? nullptr : host->items.find("##enabled"); break;  // the one feature's switch
      case 2:
        if (!disabled || !model || model->job_busy) return;
        item = host->items.find("##play");
        break;
      default: return;
    }
    if (!item) return;
    click(platform, *item);
    host->played = host->step == 2;
    ++host->step;
    host->frames_in_step = 0;
    return;
  }
  switch (host->step) {
    case 0: item = host->items.find("Configure"); break;  // player 1's card
    case 1: item = source_combo(host->items); break;
    case 2:
      item = host->items.find(kPadName);
      // A click that came before the page could take it leaves the list shut: open it again.
      if (!item && host->frames_in_step % 60 == 59) item = source_combo(host->items);
      if (item && item->label != kPadName) {
        click(platform, *item);
        return;
      }
      break;
    case 3: {  // the A row's gamepad binding, which starts a capture
      if (!model || model->settings.controller_source[0] != kSourceGamepad) return;
      // Each binding button is named "SHOWN###ROW NAME##bindROW_SLOT".
      std::string rows;
      for (const auto& shown : host->items.items()) {
        const auto name_at = shown.label.find("###");
        const auto id_at = shown.label.find("##bind", name_at + 3);
        if (name_at == std::string::npos || id_at == std::string::npos || !shown.label.ends_with("_0")) continue;
        const std::string name = shown.label.substr(name_at + 3, id_at - name_at - 3);
        rows += (rows.empty() ? "" : "|") + name;
        if (name == "A") item = &shown;
      }
      if (item) std::fprintf(stderr, "[hand] rows: %s\n", rows.c_str());
      break;
    }
    case 4:  // the pad's button is held until the capture has taken it
      host->capture_hold = model && model->capturing;
      if (model && !model->capturing && model->settings.binding_pad[0][kRowA] == kBound + 1) {
        host->capture_hold = false;
        ++host->step;
        host->frames_in_step = 0;
      }
      return;
    case 5:
      if (!model || model->job_busy || !launcher_input_gamepad_at_rest(SDL_GetJoystickID(host->pad))) return;
      item = host->items.find("##play");
      break;
    default: return;
  }
  if (!item) return;
  click(platform, *item);
  host->played = host->step == 5;
  ++host->step;
  host->frames_in_step = 0;
}

// Runs inside SDL's joystick update on the main thread.
void update(void* context) {
  auto* host = static_cast<Host*>(context);
  if (host->pad_pipe) return;  // the pipe's taps alone move the pad
  const bool launcher_gone = host->launcher_window != 0 && !SDL_GetWindowFromID(host->launcher_window);
  const bool binding_run = !host->keys && !host->by_pad;
  SDL_SetJoystickVirtualButton(host->pad, kBound, host->capture_hold || (binding_run && host->played && launcher_gone));
}

struct Pause {
  std::filesystem::path folder;
  std::vector<u64> fields;
  std::string resize;  // the renderer library whose window is resized
};

void pause_at(void* context, u64 fields) {
  const auto* pause = static_cast<const Pause*>(context);
  if (fields == 1 && !pause->resize.empty()) {
    std::string error;
    const auto library = sablon::platform::SharedLibrary::open(pause->resize, error);
    using Resize = u32 (*)(u32, u32);
    const auto resize = library ? reinterpret_cast<Resize>(library.symbol("morvik_native_gx_resize_window")) : nullptr;
    if (!resize || !resize(1280, 960))
      std::fprintf(stderr, "launcher hand: the window keeps its size %s\n", error.c_str());
  }
  if (std::find(pause->fields.begin(), pause->fields.end(), fields) == pause->fields.end()) return;
  const std::string field = std::to_string(fields);
  std::ofstream(pause->folder / ("paused-" + field)) << field << "\n";
  while (!std::filesystem::exists(pause->folder / ("resume-" + field))) SDL_Delay(10);
}

}  // namespace

int main(int argc, char** argv) {
  if (!SDL_Init(SDL_INIT_GAMEPAD)) {
    std::fprintf(stderr, "launcher hand: %s\n", SDL_GetError());
    return 3;
  }
  static Host host;
  const char* hand = std::getenv("SABLON_HAND");
  host.mods = hand && std::string(hand) == "mods";
  host.view = hand && std::string(hand) == "view";
  host.panel = hand && std::string(hand) == "panel";
  host.first_run = hand && std::string(hand) == "first-run";
  host.wrong_key = hand && std::string(hand) == "wrong-key";
  if (const char* signal = std::getenv("SABLON_HAND_SIGNAL"); hand && std::string(hand) == "place" && signal)
    host.signal = signal;
  host.keys = hand && std::string(hand) == "keys";
  host.by_pad = hand && std::string(hand) == "pad";
  host.walk = hand && std::string(hand) == "walk";
  if (const char* pipe = std::getenv("SABLON_HAND_PAD"); hand && std::string(hand) == "pad-pipe") {
    if (pipe == nullptr || pipe[0] == '\0') {
      std::fprintf(stderr, "launcher hand: SABLON_HAND=pad-pipe needs SABLON_HAND_PAD, the pipe to read\n");
      return 2;
    }
    host.pad_pipe = true;
    by_pipe::start(pipe);
  }
  SDL_VirtualJoystickDesc desc = sablon::testing::VirtualGamepads::standard_gamepad(kPadName);
  desc.userdata = &host;
  desc.Update = update;
  const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
  host.pad = id ? SDL_OpenJoystick(id) : nullptr;
  host.navigator.use(host.pad);
  if (!host.pad) {
    std::fprintf(stderr, "launcher hand: %s\n", SDL_GetError());
    return 3;
  }
  char guid[64] = {};
  SDL_GUIDToString(SDL_GetJoystickGUIDForID(id), guid, sizeof guid);
  std::printf("%s\n", guid);
  std::fflush(stdout);
  sablon::app::set_launcher_frame_observer(frame, &host);
  static Pause pause;
  if (const char* folder = std::getenv("SABLON_HAND_PAUSE")) {
    pause.folder = folder;
    for (const char* at = std::getenv("SABLON_HAND_FIELDS"); at && *at;) {
      char* end = nullptr;
      pause.fields.push_back(std::strtoull(at, &end, 10));
      at = *end == ',' ? end + 1 : end;
    }
    if (const char* resize = std::getenv("SABLON_HAND_RESIZE")) pause.resize = resize;
    sablon::app::set_field_observer(pause_at, &pause);
  }
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  int status = 2;
  if (const auto launcher = sablon::app::run_launcher_mode(arguments)) {
    status = *launcher;
  } else if (const auto direct = sablon::app::parse_game_run(arguments, true); direct.args) {
    status = sablon::app::run_game(*direct.args);
  } else {
    std::fprintf(stderr, "launcher hand: %s\n", direct.error.c_str());
  }
  sablon::app::set_field_observer(nullptr, nullptr);
  sablon::app::set_launcher_frame_observer(nullptr, nullptr);
  std::fprintf(stderr, "[hand] frames shown: %d, undrawn: %d\n", host.frames_shown, host.frames_undrawn);
  host.items.detach();
  SDL_CloseJoystick(host.pad);
  SDL_DetachVirtualJoystick(id);
  return status;
}
