#include "launcher_screen/screen_window.hpp"

#include <SDL3/SDL_opengl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "display_tools.hpp"
#include "loaded_libraries.hpp"
#include "platform/path_text.hpp"

namespace sablon::testing {

ScreenWindow::ScreenWindow(int width, int height) {
  if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) ADD_FAILURE() << "SDL_Init: " << SDL_GetError();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  window_ = SDL_CreateWindow("screen test", width, height, SDL_WINDOW_OPENGL);
  if (window_ == nullptr) {
    ADD_FAILURE() << "SDL_CreateWindow: " << SDL_GetError();
    return;
  }
  gl_ = SDL_GL_CreateContext(window_);
  if (gl_ == nullptr) ADD_FAILURE() << "SDL_GL_CreateContext: " << SDL_GetError();
  SDL_GL_MakeCurrent(window_, gl_);
  sablon::testing::keep_loaded_libraries();
  SDL_GL_SetSwapInterval(0);
  SDL_ShowWindow(window_);
  SDL_SyncWindow(window_);
  IMGUI_CHECKVERSION();
  imgui_ = ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  ImGui_ImplSDL3_InitForOpenGL(window_, gl_);
  ImGui_ImplOpenGL3_Init("#version 330");
  registry_.install(imgui_);
  // Recoverable misuse is counted as well as asserted, so that it also shows where asserts are off.
  imgui_->ErrorCallbackUserData = this;
  imgui_->ErrorCallback = [](ImGuiContext*, void* user, const char* message) {
    auto* self = static_cast<ScreenWindow*>(user);
    ++self->imgui_errors_;
    self->last_imgui_error_ = message != nullptr ? message : "";
    ADD_FAILURE() << "Dear ImGui: " << self->last_imgui_error_;
  };
  capture_path_ = platform::path_to_utf8(std::filesystem::temp_directory_path() /
                                         ("screen-capture-" + std::to_string(getpid()) + ".rgb"));
}

ScreenWindow::~ScreenWindow() {
  registry_.uninstall();
  if (imgui_ != nullptr) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext(imgui_);
  }
  if (gl_ != nullptr) SDL_GL_DestroyContext(gl_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  std::error_code ignored;
  std::filesystem::remove(platform::path_from_utf8(capture_path_), ignored);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD);
}

void ScreenWindow::frame(const std::function<void()>& draw) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_EVENT_MOUSE_MOTION) {
      event.motion.x /= scale_;
      event.motion.y /= scale_;
    } else if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN || event.type == SDL_EVENT_MOUSE_BUTTON_UP) {
      event.button.x /= scale_;
      event.button.y /= scale_;
    }
    if (filter_ && filter_(event)) continue;
    ImGui_ImplSDL3_ProcessEvent(&event);
  }
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL3_NewFrame();
  if (scale_ != 1) {
    ImGuiIO& io = ImGui::GetIO();
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    io.DisplaySize =
        ImVec2(static_cast<float>(static_cast<int>(pw / scale_)), static_cast<float>(static_cast<int>(ph / scale_)));
    io.DisplayFramebufferScale = ImVec2(scale_, scale_);
    // The back end's own fallback position is in pixels; the logical one follows it.
    float mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    io.AddMousePosEvent(mx / scale_, my / scale_);
  }
  registry_.next_frame();
  ImGui::NewFrame();
  draw();
  ImGui::Render();
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  glViewport(0, 0, w, h);
  glClearColor(0.05f, 0.05f, 0.08f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  SDL_GL_SwapWindow(window_);
}

bool ScreenWindow::frames_until(const std::function<void()>& draw, const std::function<bool()>& done, int limit) {
  for (int i = 0; i < limit; ++i) {
    frame(draw);
    if (done()) return true;
    SDL_WaitEventTimeout(nullptr, 5);
  }
  return false;
}

unsigned long ScreenWindow::x11_window() const { return sablon::testing::x11_window(window_); }

void ScreenWindow::run_tool(const std::string& command) { EXPECT_EQ(display_command(command), 0) << command; }

// The move is not waited for (--sync): it would wait for a motion that never comes when the pointer is
// already there. The server handles the move before the click either way.
void ScreenWindow::click_at(float x, float y, int button) {
  run_tool("xdotool mousemove --window " + std::to_string(x11_window()) + " " +
           std::to_string(static_cast<int>(x * scale_)) + " " + std::to_string(static_cast<int>(y * scale_)) +
           " click " + std::to_string(button));
}

void ScreenWindow::click(std::string_view label, int button, bool twice) {
  const ScreenItem* item = registry_.find(label);
  ASSERT_NE(item, nullptr) << "no item \"" << label << "\" in the last frame";
  click_at(item->centre_x(), item->centre_y(), button);
  if (twice) click_at(item->centre_x(), item->centre_y(), button);
}

void ScreenWindow::key(const std::string& keys) {
  run_tool("xdotool windowfocus --sync " + std::to_string(x11_window()) + " key " + keys);
}

namespace {

// The characters of `text` beyond ASCII, as code points; a broken sequence ends the walk.
std::vector<u32> wide_characters(const std::string& text) {
  std::vector<u32> found;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > text.size()) break;
    if (n > 1) {
      u32 c = lead & (0x7F >> n);
      for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      found.push_back(c);
    }
    i += static_cast<std::size_t>(n);
  }
  return found;
}

}  // namespace

// A character missing from the keyboard map is typed by xdotool on a key it maps for the moment and
// maps back at once, and a window may look the key up only after that. Each such character is given a
// key of its own first (spare keys of the test display's map, for the rest of its life), so that what
// the window reads is what a keyboard with those keys sends.
void ScreenWindow::type(const std::string& text) {
  static std::vector<u32> mapped;
  std::string edits;
  for (const u32 c : wide_characters(text)) {
    if (std::find(mapped.begin(), mapped.end(), c) != mapped.end() || mapped.size() >= 30) continue;
    char keysym[16];
    std::snprintf(keysym, sizeof keysym, "U%04X", static_cast<unsigned>(c));
    const std::string key = "<I" + std::to_string(210 + mapped.size()) + ">";
    edits += " -e 's/key " + key + " *{[^}]*}/key " + key + " { [ " + keysym + " ] }/'";
    mapped.push_back(c);
  }
  if (!edits.empty()) {
    const std::string map = shell_word(display_path(capture_path_ + ".xkb"));
    // Through the standard streams: a file name with a colon in it (Wine's drive folders) would be taken
    // for a display.
    run_tool("xkbcomp -w0 \"$DISPLAY\" - >" + map + " && sed -i" + edits + " " + map +
             " && xkbcomp -w0 - \"$DISPLAY\" <" + map + " && rm -f " + map);
  }
  const std::string quoted = shell_word(text);
  // xdotool reads the text in the locale's encoding: UTF-8, whatever the test's environment says.
  run_tool("LC_ALL=C.UTF-8 xdotool windowfocus --sync " + std::to_string(x11_window()) + " type " + quoted);
}

WindowCapture<Rgb> ScreenWindow::capture() { return capture_window<Rgb>(window_, capture_path_); }

}  // namespace sablon::testing
