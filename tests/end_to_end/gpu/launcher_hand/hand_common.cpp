// The launcher hand's ways of reading a frame and of acting on the window.
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "hand.hpp"
#include "launcher/shell/script.hpp"

namespace hand {

// Drives the launcher's window with xdotool and reads back what its last frame showed, from
// ImGui's items, the frame's text and the back buffer. A run usually asks `settled` for an item,
// gets null until the item has stopped moving, and then hands it to `click`. The xdotool helpers
// block until the command ends, and a failed command is logged without stopping the run. Two
// pieces of state outlive a call: the places in `host.last_seen`, and the flag that holds the
// import.
void click(const LauncherPlatform* platform, const sablon::testing::ScreenItem& item) {
  const auto window = static_cast<unsigned long>(
      SDL_GetNumberProperty(SDL_GetWindowProperties(platform->window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
  // With --window the coordinates count from the window's own corner, so the desktop position does
  // not matter. The casts drop the fraction: a centre at 100.7 is clicked at 100.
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

// `keys` goes into the shell command as it stands, so it has to carry its own xdotool verb, as in
// "key Tab". The --sync makes xdotool wait for the focus before it sends them.
void send_keys(const LauncherPlatform* platform, const std::string& keys) {
  const auto window = static_cast<unsigned long>(
      SDL_GetNumberProperty(SDL_GetWindowProperties(platform->window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
  const std::string command = "xdotool windowfocus --sync " + std::to_string(window) + " " + keys;
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "launcher hand: %s failed\n", command.c_str());
}

void turn_wheel(const LauncherPlatform* platform, float x, float y, bool down) {
  const auto window = static_cast<unsigned long>(
      SDL_GetNumberProperty(SDL_GetWindowProperties(platform->window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
  // X11 reports the wheel as buttons: 5 is a notch down, 4 a notch up.
  const std::string command = "xdotool mousemove --window " + std::to_string(window) + " " +
                              std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) +
                              " click " + (down ? "5" : "4");
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "launcher hand: %s failed\n", command.c_str());
}

namespace {
std::atomic<bool> g_import_released{false};
}  // namespace

// Blocks the thread that calls it, so the release has to come from another one. `g_host_import`
// must hold the real import before this is put in its place.
int held_import(const char* source, char* result, int result_size, char* error, int error_size,
                TrelkLauncherCProgressFn progress, void* job) {
  // The flag is not set back to false, so after one release later imports pass straight through,
  // and a release that comes before the wait is not lost.
  g_import_released.wait(false);
  return g_host_import(source, result, result_size, error, error_size, progress, job);
}

void release_import() {
  g_import_released = true;
  g_import_released.notify_all();
}

const char* yes_no(bool value) { return value ? "yes" : "no"; }
bool enabled(const sablon::testing::ScreenItem* item) {
  return item != nullptr && (item->item_flags & ImGuiItemFlags_Disabled) == 0;
}

// The file rows the built-in browser lists, in its order.
std::string browser_files(const sablon::testing::ItemRegistry& items) {
  std::string files;
  for (const auto& shown : items.items()) {
    // The suffix picks the browser's rows out of the frame's other items.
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
    // Tested before `past` is updated, so an item that matches both names does not count as coming
    // after itself.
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
    // Moves past the match, so parts cannot overlap and a part listed twice has to show twice.
    at += part.size();
  }
  return true;
}

// What the key block says of the key beside its buttons.
std::string key_row(const sablon::testing::ItemRegistry& items) {
  // The order decides: when several of these show in the frame, the earliest in this list is
  // returned.
  for (const char* word : {"Does not open the chosen game WAD", "Required", "Ready"})
    if (items.shows_text(word)) return word;
  return "";
}

// The item, when it stands where it stood on the frame before, so that a click lands on it (a popup
// places itself over its first frames); null otherwise.
const Item* settled(Host& host, const std::string& key, const Item* item) {
  // The record is of the last call for this key, so ask once a frame: a second call in the same
  // frame compares the item with itself and passes it as still. An item at x0 100, then 104, then
  // 104 gives null on the second call and the item on the third.
  Item& before = host.last_seen[key];
  const bool still = item != nullptr && before.id == item->id && before.x0 == item->x0 && before.y0 == item->y0 &&
                     before.x1 == item->x1 && before.y1 == item->y1;
  // Written only after the comparison. A missing item clears the record, so when it comes back it
  // must again hold its place for two calls.
  before = item != nullptr ? *item : Item{};
  return still ? item : nullptr;
}
const Item* settled(Host& host, const std::string& label) { return settled(host, label, host.items.find(label)); }

// Whether the frame in the back buffer, about to be shown, holds anything but one colour: a frame in which
// nothing was drawn is the background's colour (or the black of an empty buffer) from corner to corner.
ImGuiWindow* body_window() {
  // ImGui clears `Active` as a frame begins and keeps the old value in `WasActive`, so this also
  // finds the body before the page is submitted again.
  for (ImGuiWindow* window : GImGui->Windows)
    if (window->WasActive && std::string_view(window->Name).starts_with("##launcher/body_")) return window;
  return nullptr;
}

std::string page_scroll_fact() {
  const ImGuiIO& io = ImGui::GetIO();
  const ImGuiWindow* body = body_window();
  return "the page scrolls at " + std::to_string(static_cast<int>(io.DisplaySize.x)) + "x" +
         std::to_string(static_cast<int>(io.DisplaySize.y)) + " " +
         yes_no(body != nullptr && (body->ScrollMax.y > 0.0f || body->ScrollbarY));
}

// Call it before the buffers are swapped, with the window's GL context current, as the back
// buffer's content is undefined after a swap.
bool frame_drawn() {
  const ImGuiIO& io = ImGui::GetIO();
  // DisplaySize is in window units and the read needs pixels: 1280x720 at scale 2 reads 2560x1440.
  const int width = static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
            height = static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y);
  // A window without area counts as drawn; past this point `pixels[0]` exists.
  if (width <= 0 || height <= 0) return true;
  std::vector<u32> pixels(static_cast<std::size_t>(width) * height);
  // Packs the rows tightly, as the vector expects; an alignment of 8 would pad rows of odd width
  // and write past its end.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return std::any_of(pixels.begin(), pixels.end(), [&](u32 p) { return p != pixels[0]; });
}

// The window's frame as it was just drawn, into SABLON_HAND_SHOTS/NAME.png.
void shot(const LauncherPlatform* platform, const char* name) {
  // Without the variable no picture is taken, so the runs can call this unconditionally.
  const char* folder = std::getenv("SABLON_HAND_SHOTS");
  if (folder == nullptr || !platform) return;
  const ImGuiIO& io = ImGui::GetIO();
  const std::string path = std::string(folder) + "/" + name + ".png";
  launcher_capture_png(path.c_str(), static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
                       static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
}

bool always(Host&, LauncherModel&) { return true; }
void nothing(Host&, LauncherModel&) {}
bool browsing(Host& host) { return host.items.find("Use selected file") != nullptr; }
const Item* use_file(Host& host, LauncherModel&) { return settled(host, "Use selected file"); }
// While the browser is open this returns before `settled`, so the button's recorded place stays as
// it was.
const Item* key_button(Host& host, LauncherModel&) {
  return browsing(host) ? nullptr : settled(host, "Select key file...");
}
const Item* play(Host& host, LauncherModel&) { return settled(host, "##play"); }

}  // namespace hand
