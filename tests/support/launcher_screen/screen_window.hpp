// A real launcher-style window for screen tests: SDL3 with an OpenGL 3.3 core context under the test
// display, Dear ImGui on its SDL3 and OpenGL3 back ends, the item registry installed, and a person's
// input through xdotool at the items' rectangles. Every wait is a bounded count of frames until a
// condition holds, never a sleep.
#pragma once

#include <SDL3/SDL.h>

#include <functional>
#include <string>
#include <string_view>

#include "launcher_screen/item_registry.hpp"
#include "window_capture.hpp"

namespace sablon::testing {

struct Rgb {
  u8 r, g, b;
};

class ScreenWindow {
 public:
  ScreenWindow(int width = 960, int height = 720);
  ~ScreenWindow();
  ScreenWindow(const ScreenWindow&) = delete;
  ScreenWindow& operator=(const ScreenWindow&) = delete;

  // Each event passes this first, as the launcher's routing does; an event it answers true for does not
  // reach Dear ImGui.
  void set_event_filter(std::function<bool(const SDL_Event&)> filter) { filter_ = std::move(filter); }
  // Draws one frame: events, NewFrame, `draw`, Render and the buffer swap.
  void frame(const std::function<void()>& draw);
  // Frames until `done` holds, at most `limit`; answers whether it held.
  bool frames_until(const std::function<void()>& draw, const std::function<bool()>& done, int limit = 240);

  // Clicks the centre of the item with this label (see ItemRegistry::find); fails the test when absent.
  void click(std::string_view label, int button = 1, bool twice = false);
  void click_at(float x, float y, int button = 1);
  // Keys by X keysym names ("Return", "BackSpace", "ctrl+a") and typed text, to the focused window.
  void key(const std::string& keys);
  void type(const std::string& text);
  WindowCapture<Rgb> capture();

  // Lays out in logical units at `scale` pixels each, as the launcher does on a scaled display: the
  // display size is the window's pixel size over the scale, and item rectangles stay logical.
  void set_logical_scale(float scale) { scale_ = scale; }
  // Dear ImGui's reports of misuse (recoverable errors) since the window opened, with their messages.
  int imgui_errors() const { return imgui_errors_; }
  const std::string& last_imgui_error() const { return last_imgui_error_; }

  const ItemRegistry& items() const { return registry_; }
  // From the next frame on, `items().text()` holds the text each frame rendered.
  void record_text() { registry_.record_text(); }
  SDL_Window* window() const { return window_; }
  unsigned long x11_window() const;

 private:
  void run_tool(const std::string& command);
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  ImGuiContext* imgui_ = nullptr;
  ItemRegistry registry_;
  std::string capture_path_;
  float scale_ = 1;
  std::function<bool(const SDL_Event&)> filter_;
  int imgui_errors_ = 0;
  std::string last_imgui_error_;
};

}  // namespace sablon::testing
