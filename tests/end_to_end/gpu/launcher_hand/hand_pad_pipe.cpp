// The pad whose buttons a person or a script names in a pipe, one name a line.
#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hand.hpp"
#include "launcher/screens/players/binding_labels.hpp"
#include "launcher/shell/script.hpp"

// The pad whose buttons are named in a pipe. A reader thread takes the pipe's lines, one writer after
// another; each frame hands at most one of them to the pad, once the last tap has ended.
namespace hand::by_pipe {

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

// And the names the controller page shows a binding by ("select" for SDL's "back", "l1", "r3" and the
// rest), so that a person writes what they read there.
SDL_GamepadButton button_named(const std::string& name) {
  std::string sdl_name = name;
  for (const auto& [short_name, full] : kShortNames)
    if (name == short_name) sdl_name = full;
  if (const SDL_GamepadButton button = SDL_GetGamepadButtonFromString(sdl_name.c_str());
      button != SDL_GAMEPAD_BUTTON_INVALID)
    return button;
  for (int button = 0; button < SDL_GAMEPAD_BUTTON_COUNT; ++button)
    if (name == settings_pad_button_label(button)) return static_cast<SDL_GamepadButton>(button);
  return SDL_GAMEPAD_BUTTON_INVALID;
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
    send_keys(platform, line);
    host.pipe_tapped = line;
    host.pipe_key_frames = kKeyFrames;
    return;
  }
  // A click on the item of that label, once it stands still; the line waits for it.
  if (line.starts_with("click ")) {
    const Item* target = settled(host, line.substr(6));
    if (target == nullptr) {
      const std::lock_guard lock(lines().mutex);
      lines().waiting.insert(lines().waiting.begin(), line);
      return;
    }
    click(platform, *target);
    host.pipe_tapped = line;
    host.pipe_key_frames = kKeyFrames;
    return;
  }
  // The focused item, and whether its ring shows.
  if (line == "focus") {
    std::fprintf(stderr, "[hand] pad-pipe: focus -> %s, ring %s\n", focused_label(host).c_str(),
                 GImGui->NavCursorVisible ? "yes" : "no");
    return;
  }
  // Whether the window shows a text, as drawn in the frame before.
  if (line.starts_with("shows ")) {
    std::fprintf(stderr, "[hand] pad-pipe: %s -> %s\n", line.c_str(), yes_no(host.items.shows_text(line.substr(6))));
    return;
  }
  // Whether the focused item's rectangle holds the whole of its shown text, with the frame's padding.
  if (line == "fits") {
    const Item* focused = nullptr;
    for (const auto& shown : host.items.items())
      if (GImGui->NavId != 0 && shown.id == GImGui->NavId) focused = &shown;
    const bool fits =
        focused != nullptr && ImGui::CalcTextSize(focused->shown().c_str()).x + 2 * ImGui::GetStyle().FramePadding.x <=
                                  focused->x1 - focused->x0 + 0.5f;
    std::fprintf(stderr, "[hand] pad-pipe: fits -> %s %s\n", focused != nullptr ? focused->shown().c_str() : "",
                 yes_no(fits));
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
  // A stick or trigger pushed one way, by the name the controller page shows it by ("righty+").
  if (line.size() > 1 && (line.back() == '+' || line.back() == '-')) {
    const SDL_GamepadAxis axis = SDL_GetGamepadAxisFromString(line.substr(0, line.size() - 1).c_str());
    if (axis != SDL_GAMEPAD_AXIS_INVALID) {
      host.navigator.push(axis, line.back() == '+');
      host.pipe_tapped = line;
      return;
    }
  }
  std::fprintf(stderr, "[hand] pad-pipe: %s ?\n", line.c_str());
}

}  // namespace hand::by_pipe
