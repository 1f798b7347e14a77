/*
 * Opens, measures, shows and closes the launcher's OpenGL window through SDL, and turns picture
 * files into textures or pixel buffers. One opener creates a window and owns it; the other adds a
 * GL context to a host's window, and closing gives the host its former context back. Both end by
 * refreshing the metrics, on which placement and the minimum size rest. An owned window stays
 * hidden until its first present. The settings at file scope are shared by all platform objects
 * and must be set before the open or close they affect. Texture calls need a current GL context.
 */
#include "launcher/shell/platform.hpp"

#include <SDL3/SDL.h>
#define SDL_MAIN_NOIMPL
#include <SDL3/SDL_main.h>
#include <SDL3/SDL_opengl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "launcher/shell/boot_timing.hpp"
#include "launcher/shell/first_frame_background.hpp"
#include "launcher/shell/window_fit.hpp"
#include "platform/c_file.hpp"
#include "platform/path_text.hpp"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

using sablon::launcher::Size;

// Used both to start and to quit the subsystems, so that SDL's count for each one stays balanced.
constexpr SDL_InitFlags kLauncherSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMEPAD | SDL_INIT_SENSOR;
// The largest picture the launcher decodes: 4096 by 4096 pixels.
constexpr long long kMaxTexturePixels = 16777216;

bool s_quit_sdl = true;
bool s_hidden_window = false;
std::optional<LauncherWindowFrame> s_anchor;
std::optional<LauncherWindowFrame> s_last_frame;
// Fullscreen was asked for and not left since: the window manager may resize the window to the screen
// before it reports the window fullscreen.
bool s_fullscreen_asked = false;

// SDL_Quit ends every subsystem, whoever started it; the other branch gives back only the
// launcher's own references, for a process that goes on using SDL.
void shut_down_sdl() {
  if (s_quit_sdl) {
    SDL_Quit();
  } else {
    SDL_QuitSubSystem(kLauncherSubsystems);
  }
}

// Both variables must exist; their values are not read, so even "0" counts as set.
bool hidden_by_environment() { return std::getenv("ZAV_SCRIPT") && std::getenv("ZAV_TEST_HIDDEN"); }

std::optional<Size> usable_bounds_of(SDL_DisplayID display) {
  if (const auto forced = sablon::launcher::forced_usable_bounds()) return forced;
  SDL_Rect area{};
  if (display && SDL_GetDisplayUsableBounds(display, &area) && area.w > 0 && area.h > 0) return Size{area.w, area.h};
  return std::nullopt;
}

// The pages need 640 by 600 layout units: in window units, that many times the pixel ratio, as far as the
// window's display leaves room (on a display too small for it, the room or the size the window then has).
// Set again whenever the display scale or the window's display changes (not as the ratio wavers with a
// resize, the layout size being whole units); a host's window keeps the host's limits.
void keep_minimum_size(LauncherPlatform* p) {
  if (p->host_window) return;
  const SDL_DisplayID display = SDL_GetDisplayForWindow(p->window);
  // Both values are remembered on the platform, so the frequent metric refreshes do not set the
  // same limit again and again.
  if (p->minimum_scale == p->display_scale && p->minimum_display == display) return;
  p->minimum_scale = p->display_scale;
  p->minimum_display = display;
  Size now{};
  SDL_GetWindowSize(p->window, &now.width, &now.height);
  const Size smallest = sablon::launcher::minimum_window_size(
      p->pixel_ratio,
      sablon::launcher::window_room(now, usable_bounds_of(display ? display : SDL_GetPrimaryDisplay())));
  SDL_SetWindowMinimumSize(p->window, smallest.width, smallest.height);
}

// Places a window of the requested logical size on its display's usable area, maximised when it does not fit.
void place_window(LauncherPlatform* p, int width, int height) {
  // Turns layout units into window units: 1280 by 800 at a ratio of 1.5 asks for 1920 by 1200.
  const float s = p->pixel_ratio > 0.0f ? p->pixel_ratio : 1.0f;
  const int target_w = static_cast<int>(width * s);
  const int target_h = static_cast<int>(height * s);
  SDL_Rect area{};
  bool have_area = false;
  // With an anchor, the display under its centre, which need not be the one the window opened on.
  SDL_DisplayID display = SDL_GetDisplayForWindow(p->window);
  if (s_anchor) {
    const SDL_Point centre{s_anchor->x + s_anchor->width / 2, s_anchor->y + s_anchor->height / 2};
    if (const SDL_DisplayID under = SDL_GetDisplayForPoint(&centre)) display = under;
  }
  if (const auto forced = sablon::launcher::forced_usable_bounds()) {
    area = {0, 0, forced->width, forced->height};
    have_area = true;
  } else if (display && SDL_GetDisplayUsableBounds(display, &area) && area.w > 0 && area.h > 0) {
    have_area = true;
  }
  // Without a known area the window keeps the place it was created in; only a ratio other than 1
  // calls for a new size.
  if (!have_area) {
    if (s != 1.0f) {
      SDL_SetWindowSize(p->window, target_w, target_h);
      SDL_SetWindowPosition(p->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      launcher_platform_refresh_metrics(p);
    }
    return;
  }
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(p->window, &top, &left, &bottom, &right);
  // Leaves 16 layout units free on each side: at a ratio of 1.5 that is 24, so 48 for both sides.
  const int margin = 2 * static_cast<int>(16 * s);
  const int room_w = area.w - left - right - margin;
  const int room_h = area.h - top - bottom - margin;
  // With an area of 1920 by 1040, a 30 high title bar and a ratio of 1, the room is 1888 by 978. A
  // target of 1280 by 1000 is then too big and becomes 1280 by 978. Room of zero or less, on a
  // tiny area, leaves the target as it is.
  const bool too_big = room_w > 0 && room_h > 0 && (target_w > room_w || target_h > room_h);
  const int w = too_big ? std::min(target_w, room_w) : target_w;
  const int h = too_big ? std::min(target_h, room_h) : target_h;
  // SDL places the inside of the window, so the borders are added to the corner. The lower bound
  // keeps the title bar and left edge on the area when the window is larger than it. In the
  // example above the corner is 320, 46.
  int x = std::max(area.x + left + (area.w - w - left - right) / 2, area.x + left);
  int y = std::max(area.y + top + (area.h - h - top - bottom) / 2, area.y + top);
  if (s_anchor) {
    const auto corner =
        sablon::launcher::centred_on(*s_anchor, {w, h}, {area.x, area.y, area.w, area.h}, {top, left, bottom, right});
    x = corner.x;
    y = corner.y;
  }
  SDL_SetWindowSize(p->window, w, h);
  SDL_SetWindowPosition(p->window, x, y);
  // Comes after the fitted size is set, so that leaving the maximised state returns to a size that
  // fits.
  if (too_big) SDL_MaximizeWindow(p->window);
  launcher_platform_refresh_metrics(p);
}

// A picture file opened through the platform layer, whose paths are UTF-8 on every host.
struct ImageFile {
  // The stream is null when the file cannot be opened, and users must test it before reading.
  explicit ImageFile(const char* path)
      : stream(sablon::platform::open_c_file(sablon::platform::path_from_utf8(path), "rb")) {}
  ~ImageFile() {
    if (stream) std::fclose(stream);
  }
  // One object owns the stream; a copy would close it a second time.
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  std::FILE* stream;
};

// Expects tightly packed RGBA bytes, top row first as stb gives them. The pixels stay the
// caller's, since GL takes its own copy. No texture is left bound afterwards.
LauncherTexture upload(const unsigned char* pixels, int width, int height) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Only level 0 is uploaded. GL's default minifying filter expects mipmaps, and without this line
  // the texture would be incomplete and not sample properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
  return {id, width, height};
}

// Each failure returns an empty texture, which launcher_texture_free accepts.
LauncherTexture load_texture(const char* path, int tolerance, bool keyed) {
  if (!path || !*path) return {};
  const ImageFile file(path);
  if (!file.stream) return {};
  int width = 0, height = 0, channels = 0;
  // The header alone first: a picture too large for the GPU is never decoded.
  if (!stbi_info_from_file(file.stream, &width, &height, &channels)) return {};
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  // The product is taken in 64 bits, since 65536 by 65536 would overflow an int. A picture of 4096
  // by 4096 just passes. The GPU limit stays 0 if the query fails, and then every picture is
  // refused.
  if (width < 1 || height < 1 || static_cast<long long>(width) * height > kMaxTexturePixels ||
      max_size < std::max(width, height))
    return {};
  // Reading the header put the stream back where it was, so decoding starts at the beginning. Four
  // channels are forced whatever the file holds, which the 4-byte steps below and the upload rely
  // on.
  unsigned char* pixels = stbi_load_from_file(file.stream, &width, &height, &channels, 4);
  if (!pixels) return {};
  if (keyed) {
    const int t = std::max(tolerance, 0);
    // The first pixel, at the top left, gives the colour to remove.
    const unsigned char key[3] = {pixels[0], pixels[1], pixels[2]};
    const long long count = static_cast<long long>(width) * height;
    for (long long i = 0; i < count; ++i) {
      unsigned char* px = pixels + i * 4;
      // The largest difference of the three channels decides, not their sum: against a key of 255,
      // 0, 255 the pixel 250, 4, 255 differs by 5, so it turns transparent at a tolerance of 5 but
      // not at 4.
      int difference = 0;
      for (int c = 0; c < 3; ++c) difference = std::max(difference, std::abs(px[c] - key[c]));
      if (difference <= t) px[3] = 0;
    }
  }
  const LauncherTexture texture = upload(pixels, width, height);
  stbi_image_free(pixels);
  return texture;
}

}  // namespace

void launcher_platform_set_hidden_window(int hidden) { s_hidden_window = hidden != 0; }
// Read when an owned window closes, and also when opening one fails partway.
void launcher_platform_set_quit_sdl(int quit) { s_quit_sdl = quit != 0; }

// The frame is copied and holds for later opens until it is replaced; null or an empty size clears
// it.
void launcher_platform_set_anchor(const LauncherWindowFrame* frame) {
  if (frame && frame->width > 0 && frame->height > 0) {
    s_anchor = *frame;
  } else {
    s_anchor.reset();
  }
}

// The frame is recorded as an owned window closes, so there is none before the first close, and a
// host's window never sets it. The output is left alone on false.
bool launcher_platform_last_frame(LauncherWindowFrame* out) {
  if (!out || !s_last_frame) return false;
  *out = *s_last_frame;
  return true;
}

// On failure everything started so far is undone and the platform is left reset, so the caller
// need not close it. A width or height of zero or less skips both fitting and placement.
bool launcher_platform_open(LauncherPlatform* p, const char* title, int width, int height) {
  if (!p) return false;
  *p = {};
  s_fullscreen_asked = false;
  launcher_boot_timing_mark("tkui:platform_open:begin");
  // SDL does not provide the program's main here, so it must be told before it is initialised that
  // the entry point is taken care of.
  SDL_SetMainReady();
  SDL_SetHint("SDL_JOYSTICK_HIDAPI_PS5", "1");
  if (!SDL_InitSubSystem(kLauncherSubsystems)) {
    std::fprintf(stderr, "[launcher] SDL_Init failed: %s\n", SDL_GetError());
    return false;
  }
  // SDL packs the version into one number: 3002010 reads as 3.2.10.
  const int version = SDL_GetVersion();
  std::fprintf(stderr, "[launcher] SDL runtime %d.%d.%d (%s)\n", version / 1000000, (version / 1000) % 1000,
               version % 1000, SDL_GetRevision());
  // These attributes take effect when the window and context are created, so they must be set
  // first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_WindowFlags flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
  const bool hidden = s_hidden_window || hidden_by_environment();
  // Shown by its first present, never before a frame is drawn.
  flags |= SDL_WINDOW_HIDDEN;

  int w = width, h = height;
  if (width > 0 && height > 0) {
    if (const auto usable = usable_bounds_of(SDL_GetPrimaryDisplay())) {
      const Size fitted = sablon::launcher::fit_window_size({width, height}, *usable);
      w = fitted.width;
      h = fitted.height;
    }
  }
  // This size is a first guess, made before the window's pixel ratio is known; place_window starts
  // again from the requested size.
  p->window = SDL_CreateWindow(title ? title : "Launcher", w, h, flags);
  if (!p->window) {
    std::fprintf(stderr, "[launcher] SDL_CreateWindow failed: %s\n", SDL_GetError());
    shut_down_sdl();
    *p = {};
    return false;
  }
  p->gl_context = SDL_GL_CreateContext(p->window);
  if (!p->gl_context) {
    std::fprintf(stderr, "[launcher] SDL_GL_CreateContext failed: %s\n", SDL_GetError());
    SDL_DestroyWindow(p->window);
    shut_down_sdl();
    *p = {};
    return false;
  }
  SDL_GL_MakeCurrent(p->window, p->gl_context);
  SDL_GL_SetSwapInterval(1);
  // Must come before place_window, which scales by the pixel ratio found here.
  launcher_platform_refresh_metrics(p);
  if (!hidden && width > 0 && height > 0) place_window(p, width, height);
  p->show_on_present = !hidden;
  launcher_boot_timing_mark("tkui:platform_open:window+gl_ready");
  return true;
}

// The window must have been created for OpenGL, with SDL video running; otherwise the call returns
// false and leaves the platform untouched.
bool launcher_platform_open_on_window(LauncherPlatform* p, SDL_Window* window) {
  if (!p || !window || !(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) ||
      !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
    return false;
  *p = {};
  launcher_boot_timing_mark("tkui:platform_open:begin");
  // The host flag and the former context are recorded before anything can fail, because
  // launcher_platform_close reads them to undo a partial attachment.
  p->host_window = true;
  p->window = window;
  p->previous_gl_window = SDL_GL_GetCurrentWindow();
  p->previous_gl_context = SDL_GL_GetCurrentContext();
  for (const SDL_InitFlags subsystem : {SDL_INIT_GAMEPAD, SDL_INIT_SENSOR}) {
    // A subsystem that the host already runs is left out of the record, so closing quits only
    // those started here.
    if (SDL_WasInit(subsystem) & subsystem) continue;
    if (!SDL_InitSubSystem(subsystem)) {
      std::fprintf(stderr, "[launcher] SDL_InitSubSystem failed: %s\n", SDL_GetError());
      launcher_platform_close(p);
      return false;
    }
    p->host_subsystems |= subsystem;
  }
  p->gl_context = SDL_GL_CreateContext(window);
  if (!p->gl_context || !SDL_GL_MakeCurrent(window, p->gl_context)) {
    std::fprintf(stderr, "[launcher] SDL GL attachment failed: %s\n", SDL_GetError());
    launcher_platform_close(p);
    return false;
  }
  SDL_GL_SetSwapInterval(1);
  launcher_platform_refresh_metrics(p);
  launcher_boot_timing_mark("tkui:platform_open:window+gl_ready");
  return true;
}

void launcher_platform_refresh_metrics(LauncherPlatform* p) {
  if (!p || !p->window) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(p->window, &w, &h);
  SDL_GetWindowSizeInPixels(p->window, &p->pixel_width, &p->pixel_height);
  float scale = SDL_GetWindowDisplayScale(p->window);
  // A forced scale replaces the display's own before the metrics are worked out, so every value
  // derived from them follows it.
  if (const auto forced = sablon::launcher::forced_scale()) scale = *forced;
  const auto m = sablon::launcher::window_metrics({w, h}, {p->pixel_width, p->pixel_height}, scale);
  p->logical_width = m.logical_width;
  p->logical_height = m.logical_height;
  p->display_scale = m.display_scale;
  p->pixel_ratio = m.pixel_ratio;
  keep_minimum_size(p);
  // Keeps the last windowed size while fullscreen. Both tests are needed: the request covers the
  // time before the window manager reports fullscreen, the flag the time after leaving is asked
  // but not yet done.
  if (!s_fullscreen_asked && (SDL_GetWindowFlags(p->window) & SDL_WINDOW_FULLSCREEN) == 0) {
    p->windowed_width = p->logical_width;
    p->windowed_height = p->logical_height;
  }
}

void launcher_platform_set_fullscreen(SDL_Window* window, bool on) {
  if (!window) return;
  // Set before the request, since the resize may be seen before the fullscreen flag is.
  s_fullscreen_asked = on;
  SDL_SetWindowFullscreen(window, on);
}

// Presents before the window's background is dropped, once it is on the screen (a window manager may map
// it a while after it is shown).
constexpr s32 kBackgroundPresents = 3;

void launcher_platform_present(LauncherPlatform* p) {
  if (!p || !p->window) return;
  if (p->show_on_present) {
    p->show_on_present = false;
    // The frame is the window's background when it is mapped, and is presented once the map is done; where
    // no background can be set, it is presented and the window then shown.
    if (sablon::launcher::set_frame_as_background(p->window, p->pixel_width, p->pixel_height)) {
      p->background_presents = kBackgroundPresents;
      SDL_ShowWindow(p->window);
      // Waits for the window manager to finish showing the window, so that the swap after it lands
      // on a mapped window.
      SDL_SyncWindow(p->window);
      SDL_GL_SwapWindow(p->window);
    } else {
      SDL_GL_SwapWindow(p->window);
      SDL_ShowWindow(p->window);
    }
    return;
  }
  SDL_GL_SwapWindow(p->window);
  // The count drops only while the window is not hidden, which is why the decrement comes last.
  // The first present does not count: starting from 3, the third visible present after it clears
  // the background.
  if (p->background_presents > 0 && (SDL_GetWindowFlags(p->window) & SDL_WINDOW_HIDDEN) == 0 &&
      --p->background_presents == 0)
    sablon::launcher::clear_background(p->window);
}

void launcher_platform_close(LauncherPlatform* p) {
  if (!p) return;
  if (p->host_window) {
    // The host's context is made current again before ours is destroyed; without one, ours is just
    // released. The host's window itself is never destroyed here.
    if (p->previous_gl_window && p->previous_gl_context) {
      SDL_GL_MakeCurrent(p->previous_gl_window, p->previous_gl_context);
    } else if (p->window) {
      SDL_GL_MakeCurrent(p->window, nullptr);
    }
    if (p->gl_context) SDL_GL_DestroyContext(p->gl_context);
    if (p->host_subsystems) SDL_QuitSubSystem(p->host_subsystems);
    *p = {};
    return;
  }
  // Both pointers are cleared below, so a second close does nothing and SDL is not quit twice.
  if (!p->window && !p->gl_context) return;
  LauncherWindowFrame frame{};
  // Position and size must be read while the window still exists; if either cannot be had, the
  // earlier record stays.
  if (p->window && SDL_GetWindowPosition(p->window, &frame.x, &frame.y) &&
      SDL_GetWindowSize(p->window, &frame.width, &frame.height) && frame.width > 0 && frame.height > 0) {
    s_last_frame = frame;
  }
  if (p->gl_context) SDL_GL_DestroyContext(p->gl_context);
  if (p->window) SDL_DestroyWindow(p->window);
  // Only these fields are reset, so the last measured sizes can still be read after closing.
  p->gl_context = nullptr;
  p->window = nullptr;
  p->quit_requested = false;
  shut_down_sdl();
}

void launcher_platform_set_icon(LauncherPlatform* p, const char* image_path) {
  if (!p || !p->window || !image_path || !*image_path) return;
  int width = 0, height = 0;
  unsigned char* pixels = launcher_image_load_rgba(image_path, &width, &height);
  if (!pixels) return;
  // The surface borrows the pixels without copying them, so they are freed only after it is
  // destroyed. SDL keeps its own copy of the icon.
  if (SDL_Surface* surface = SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_RGBA32, pixels, 4 * width)) {
    SDL_SetWindowIcon(p->window, surface);
    SDL_DestroySurface(surface);
  }
  launcher_image_free(pixels);
}

LauncherTexture launcher_texture_load(const char* path) { return load_texture(path, 0, false); }

LauncherTexture launcher_texture_load_colorkey(const char* path, int tolerance) {
  return load_texture(path, tolerance, true);
}

// The buffer must hold width times height times 4 bytes and remains the caller's.
LauncherTexture launcher_texture_from_rgba(const unsigned char* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return {};
  return upload(pixels, width, height);
}

void launcher_texture_free(LauncherTexture* texture) {
  if (!texture || !texture->id) return;
  const GLuint id = texture->id;
  glDeleteTextures(1, &id);
  // A cleared id makes a second call harmless; the width and height are kept.
  texture->id = 0;
}

// Needs no GL context, unlike the texture loaders. The result belongs to the caller, who returns
// it through launcher_image_free. The sizes are written only on success, and either output may be
// null.
unsigned char* launcher_image_load_rgba(const char* path, int* out_width, int* out_height) {
  if (!path || !*path) return nullptr;
  const ImageFile file(path);
  if (!file.stream) return nullptr;
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load_from_file(file.stream, &width, &height, &channels, 4);
  if (!pixels) return nullptr;
  if (width <= 0 || height <= 0) {
    stbi_image_free(pixels);
    return nullptr;
  }
  if (out_width) *out_width = width;
  if (out_height) *out_height = height;
  return pixels;
}

// Buffers from stb must go back through stb; null is accepted.
void launcher_image_free(unsigned char* pixels) { stbi_image_free(pixels); }
