#include "renderer/orlith/window/window.hpp"

#include <SDL3/SDL.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

#include "renderer/orlith/window/first_picture_background.hpp"

namespace orlith::window {

namespace {

constexpr Module Log{"orlith::window"};

constexpr std::uint32_t kDefaultWidth = 1280;
constexpr std::uint32_t kDefaultHeight = 960;
constexpr int kMinimumWidth = 640;
constexpr int kMinimumHeight = 480;
constexpr std::uint32_t kEfbWidth = 640;
constexpr std::uint32_t kEfbHeight = 528;
constexpr SDL_InitFlags kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

// Read by the render worker without a lock.
std::atomic<SDL_Window*> g_window{nullptr};
SDL_Renderer* g_renderer = nullptr;
float g_frameBufferScale = 0;
bool g_frameBufferAspectFit = false;
float g_frameBufferAspectOverride = 0;
bool g_gotFocus = false;
std::atomic<bool> g_surfaceReady{true};
// The window stays hidden until its first picture is drawn, so that nobody sees it without one.
bool g_awaitingPicture = false;
bool g_watchInstalled = false;
// The frame a window that opened fullscreen takes when it first leaves fullscreen, and then the place its
// picture was asked to take, until the window manager answers the request: the borders that come back
// with the frame are not known when the place is asked for, and the window manager puts the frame's
// corner, not the picture's, at the place asked.
std::optional<SDL_Rect> g_windowedFrame;
struct AskedPlace {
  SDL_Point picture;
  // Where the request put the frame's corner: the picture's place less the borders SDL knew then.
  SDL_Point frame;
};
std::optional<AskedPlace> g_askedPlace;

bool lifecycle_event_watch(void*, SDL_Event*) { return true; }

bool set_hint(const char* name, const char* value) {
  if (SDL_SetHint(name, value)) return true;
  Log.error("Error setting {}: {}", name, SDL_GetError());
  return false;
}

bool hidden_hint() { return SDL_GetHintBoolean("MORVIK_RENDER_HIDDEN", false); }

void push_resize() {
  if (g_window.load() != nullptr && !push_custom_event(CustomEvent::FrameBufferResize)) {
    Log.warn("Failed to push SDL event for future resize: {}", SDL_GetError());
  }
}

}  // namespace

bool initialize() {
  if (!set_hint("SDL_ORIENTATIONS", "LandscapeLeft LandscapeRight")) return false;
  if (!SDL_InitSubSystem(kSubsystems)) {
    Log.error("Error initializing SDL: {}", SDL_GetError());
    return false;
  }
  if (!set_hint("SDL_SCREENSAVER_INHIBIT_ACTIVITY_NAME", g_config.appName)) return false;
  if (!set_hint("SDL_JOYSTICK_HIDAPI_GAMECUBE_RUMBLE_BRAKE", "1")) return false;
  if (!SDL_DisableScreenSaver()) {
    Log.error("Error disabling screensaver: {}", SDL_GetError());
    return false;
  }
  if (g_config.backgroundInput && !set_hint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1")) return false;
  if (SDL_GetHint("SDL_WINDOW_ACTIVATE_WHEN_SHOWN") == nullptr && !set_hint("SDL_WINDOW_ACTIVATE_WHEN_SHOWN", "1")) {
    return false;
  }
  return set_hint("SDL_WINDOW_ACTIVATE_WHEN_RAISED", "1");
}

bool initialize_event_watch() {
  if (!SDL_AddEventWatch(lifecycle_event_watch, nullptr)) {
    Log.error("Error adding SDL event watch: {}", SDL_GetError());
    return false;
  }
  g_watchInstalled = true;
  return true;
}

bool create_window(OrlithBackend backend) {
  std::uint32_t width = kDefaultWidth;
  std::uint32_t height = kDefaultHeight;
  if (g_config.windowWidth != 0 && g_config.windowHeight != 0) {
    width = std::max<std::uint32_t>(g_config.windowWidth, kMinimumWidth);
    height = std::max<std::uint32_t>(g_config.windowHeight, kMinimumHeight);
  }
  const bool placed = g_config.windowPlaced != 0 || (g_config.windowPosX >= 0 && g_config.windowPosY >= 0);
  // A window asked to open fullscreen is created over the whole display it opens on, without borders, and
  // goes fullscreen as it is shown. SDL maps a window in its windowed frame and makes it fullscreen after;
  // when the pointer is over it then, SDL keeps the pointer's place in that frame and puts the pointer at
  // that place in the fullscreen one: under a still mouse, a jump by the distance between the two frames.
  // With the windowed frame equal to the fullscreen one the pointer stays where it is. The window takes
  // its own windowed frame, with borders, when it first leaves fullscreen.
  std::int64_t x = placed ? g_config.windowPosX : SDL_WINDOWPOS_UNDEFINED;
  std::int64_t y = placed ? g_config.windowPosY : SDL_WINDOWPOS_UNDEFINED;
  SDL_WindowFlags flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
  if (g_config.startFullscreen) {
    const SDL_Rect frame{static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height)};
    const SDL_DisplayID display = placed ? SDL_GetDisplayForRect(&frame) : SDL_GetPrimaryDisplay();
    SDL_Rect screen{};
    if (display != 0 && SDL_GetDisplayBounds(display, &screen)) {
      const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
      g_windowedFrame = SDL_Rect{placed ? frame.x : centred, placed ? frame.y : centred, frame.w, frame.h};
      x = screen.x;
      y = screen.y;
      width = static_cast<std::uint32_t>(screen.w);
      height = static_cast<std::uint32_t>(screen.h);
      flags |= SDL_WINDOW_BORDERLESS;
    }
  }

  const SDL_PropertiesID props = SDL_CreateProperties();
  struct NumberProperty {
    const char* name;
    std::int64_t value;
  };
  const NumberProperty numbers[] = {
      {SDL_PROP_WINDOW_CREATE_X_NUMBER, x},
      {SDL_PROP_WINDOW_CREATE_Y_NUMBER, y},
      {SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER, width},
      {SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER, height},
      {SDL_PROP_WINDOW_CREATE_FLAGS_NUMBER, static_cast<std::int64_t>(flags)},
  };
  bool ok = SDL_SetStringProperty(props, SDL_PROP_WINDOW_CREATE_TITLE_STRING, g_config.appName);
  const char* failed = SDL_PROP_WINDOW_CREATE_TITLE_STRING;
  for (const NumberProperty& property : numbers) {
    if (!ok) break;
    ok = SDL_SetNumberProperty(props, property.name, property.value);
    failed = property.name;
  }
  if (ok && backend != kOrlithBackendNull) {
    ok = SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_EXTERNAL_GRAPHICS_CONTEXT_BOOLEAN, true);
    failed = SDL_PROP_WINDOW_CREATE_EXTERNAL_GRAPHICS_CONTEXT_BOOLEAN;
  }
  if (!ok) {
    Log.error("Failed to set {}: {}", failed, SDL_GetError());
    SDL_DestroyProperties(props);
    return false;
  }
  SDL_Window* window = SDL_CreateWindowWithProperties(props);
  SDL_DestroyProperties(props);
  if (window == nullptr) {
    Log.error("Failed to create window: {}", SDL_GetError());
    return false;
  }
  SDL_SetWindowMinimumSize(window, kMinimumWidth, kMinimumHeight);
  if (g_config.startFullscreen && g_config.startExclusive) set_fullscreen_exclusive(window, true);
  if (g_config.startFullscreen) SDL_SetWindowFullscreen(window, true);
  if (g_config.iconPixels != nullptr) {
    SDL_Surface* icon = SDL_CreateSurfaceFrom(
        static_cast<int>(g_config.iconWidth), static_cast<int>(g_config.iconHeight), SDL_PIXELFORMAT_RGBA32,
        const_cast<std::uint8_t*>(g_config.iconPixels), static_cast<int>(4 * g_config.iconWidth));
    if (icon == nullptr) Log.fatal("Failed to create icon surface: {}", SDL_GetError());
    if (!SDL_SetWindowIcon(window, icon)) Log.warn("Failed to set window icon: {}", SDL_GetError());
    SDL_DestroySurface(icon);
  }
  g_window.store(window);
  g_awaitingPicture = true;
  return true;
}

void destroy_window() {
  if (g_renderer != nullptr) {
    SDL_DestroyRenderer(g_renderer);
    g_renderer = nullptr;
  }
  if (SDL_Window* window = g_window.exchange(nullptr)) SDL_DestroyWindow(window);
  g_gotFocus = false;
  g_awaitingPicture = false;
  g_windowedFrame.reset();
  g_askedPlace.reset();
}

bool create_renderer() {
  const SDL_PropertiesID props = SDL_CreateProperties();
  bool ok = SDL_SetPointerProperty(props, SDL_PROP_RENDERER_CREATE_WINDOW_POINTER, g_window.load());
  const char* failed = SDL_PROP_RENDERER_CREATE_WINDOW_POINTER;
  if (ok) {
    ok = SDL_SetNumberProperty(props, SDL_PROP_RENDERER_CREATE_PRESENT_VSYNC_NUMBER, SDL_RENDERER_VSYNC_ADAPTIVE);
    failed = SDL_PROP_RENDERER_CREATE_PRESENT_VSYNC_NUMBER;
  }
  if (!ok) {
    Log.error("Failed to set {}: {}", failed, SDL_GetError());
    SDL_DestroyProperties(props);
    return false;
  }
  g_renderer = SDL_CreateRendererWithProperties(props);
  SDL_DestroyProperties(props);
  if (g_renderer == nullptr) {
    Log.error("Failed to create renderer: {}", SDL_GetError());
    return false;
  }
  return true;
}

bool show_window() {
  SDL_Window* window = g_window.load();
  if (window == nullptr || hidden_hint()) return false;
  if (!SDL_ShowWindow(window)) Log.warn("Failed to show window: {}", SDL_GetError());
  if (!SDL_RaiseWindow(window)) Log.warn("Failed to raise window: {}", SDL_GetError());
  if (!SDL_SyncWindow(window)) Log.warn("Failed to sync window: {}", SDL_GetError());
  const SDL_WindowFlags flags = SDL_GetWindowFlags(window);
  Log.info("Window shown: input_focus={} flags=0x{:X}", (flags & SDL_WINDOW_INPUT_FOCUS) != 0,
           static_cast<std::uint64_t>(flags));
  return true;
}

bool awaiting_first_picture() { return g_awaitingPicture; }

bool show_with_first_picture() { return std::exchange(g_awaitingPicture, false) && show_window(); }

void shutdown() {
  if (g_watchInstalled) {
    SDL_RemoveEventWatch(lifecycle_event_watch, nullptr);
    g_watchInstalled = false;
  }
  destroy_window();
  if (!SDL_EnableScreenSaver()) Log.warn("Error enabling screensaver: {}", SDL_GetError());
  // SDL is shared with the main program: quit only what the renderer started.
  SDL_QuitSubSystem(kSubsystems);
}

SDL_Window* get_sdl_window() { return g_window.load(); }
SDL_Renderer* get_sdl_renderer() { return g_renderer; }

bool is_paused() {
  SDL_Window* window = g_window.load();
  if (window == nullptr || !g_surfaceReady.load()) return true;
  const SDL_WindowFlags flags = SDL_GetWindowFlags(window);
  // Not yet shown is not paused: the frames that make its first picture must be drawn.
  if ((flags & SDL_WINDOW_HIDDEN) != 0 && !hidden_hint() && !g_awaitingPicture) return true;
  const bool focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
  if (!g_gotFocus) {
    g_gotFocus = focused;
    return false;
  }
  if (std::atomic_ref<std::uint8_t>{g_config.pauseOnFocusLost}.load(std::memory_order_relaxed) != 0) {
    return !(focused && (flags & SDL_WINDOW_MINIMIZED) == 0);
  }
  return false;
}

bool is_presentable() { return g_window.load() != nullptr && g_surfaceReady.load(); }
bool is_occluded() { return false; }

bool get_fullscreen() {
  SDL_Window* window = g_window.load();
  return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

OrlithWindowSize get_window_size() {
  SDL_Window* window = g_window.load();
  int width = 0, height = 0, pixel_width = 0, pixel_height = 0;
  if (!SDL_GetWindowSize(window, &width, &height)) Log.fatal("Failed to get window size: {}", SDL_GetError());
  if (!SDL_GetWindowSizeInPixels(window, &pixel_width, &pixel_height)) {
    Log.fatal("Failed to get window size in pixels: {}", SDL_GetError());
  }
  return OrlithWindowSize{
      .width = static_cast<std::uint32_t>(width),
      .height = static_cast<std::uint32_t>(height),
      .frameBufferWidth = kEfbWidth,
      .frameBufferHeight = kEfbHeight,
      .pixelWidth = static_cast<std::uint32_t>(pixel_width),
      .pixelHeight = static_cast<std::uint32_t>(pixel_height),
      .displayScale = SDL_GetWindowDisplayScale(window),
  };
}

void set_title(const char* title) {
  if (!SDL_SetWindowTitle(g_window.load(), title)) Log.warn("Failed to set window title: {}", SDL_GetError());
}

void set_fullscreen(bool fullscreen) {
  if (!SDL_SetWindowFullscreen(g_window.load(), fullscreen)) {
    Log.warn("Failed to set window fullscreen: {}", SDL_GetError());
  }
}

void set_fullscreen_exclusive(SDL_Window* window, bool exclusive) {
  const SDL_DisplayMode* mode = exclusive ? SDL_GetDesktopDisplayMode(SDL_GetDisplayForWindow(window)) : nullptr;
  if (exclusive && mode == nullptr) {
    Log.warn("No display mode for exclusive fullscreen: {}", SDL_GetError());
    return;
  }
  if (!SDL_SetWindowFullscreenMode(window, mode)) Log.warn("Failed to set the fullscreen mode: {}", SDL_GetError());
}

namespace {

// The borders SDL knows around the window, which it takes off a place it is asked for to place the frame.
SDL_Point known_borders(SDL_Window* window) {
  int top = 0, left = 0;
  if (!SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr)) return {0, 0};
  return {left, top};
}

}  // namespace

void take_windowed_frame() {
  SDL_Window* window = g_window.load();
  if (window == nullptr || !g_windowedFrame || get_fullscreen()) return;
  const SDL_Rect frame = *std::exchange(g_windowedFrame, std::nullopt);
  if (!SDL_SetWindowBordered(window, true) || !SDL_SetWindowSize(window, frame.w, frame.h)) {
    Log.warn("Failed to give the window its windowed frame: {}", SDL_GetError());
    return;
  }
  const SDL_Point borders = known_borders(window);
  if (!SDL_SetWindowPosition(window, frame.x, frame.y)) {
    Log.warn("Failed to give the window its windowed frame: {}", SDL_GetError());
    return;
  }
  if (!SDL_WINDOWPOS_ISCENTERED(frame.x)) {
    g_askedPlace = AskedPlace{{frame.x, frame.y}, {frame.x - borders.x, frame.y - borders.y}};
  }
}

void follow_window_moved(int x, int y) {
  SDL_Window* window = g_window.load();
  if (window == nullptr || !g_askedPlace || get_fullscreen()) return;
  // The window manager's answer puts the frame's corner at the place asked; any other note (the borders
  // coming back around the fullscreen place, say) is of another move. Where the window manager does not
  // say its borders, those SDL knows are all there is.
  const SDL_Point known = known_borders(window);
  SDL_Point borders = known;
  if (const auto frame = window_manager_frame(window)) borders = {frame->left, frame->top};
  const AskedPlace asked = *g_askedPlace;
  if (x - borders.x != asked.frame.x || y - borders.y != asked.frame.y) return;
  g_askedPlace.reset();
  if (x == asked.picture.x && y == asked.picture.y) return;
  // The frame's corner a border's width up and left of the picture's place, as SDL will take off the
  // borders it knows.
  if (!SDL_SetWindowPosition(window, asked.picture.x - borders.x + known.x, asked.picture.y - borders.y + known.y)) {
    Log.warn("Failed to place the window: {}", SDL_GetError());
  }
}

void set_window_size(std::uint32_t width, std::uint32_t height) {
  SDL_Window* window = g_window.load();
  if (!SDL_RestoreWindow(window)) Log.warn("Failed to un-maximize window: {}", SDL_GetError());
  if (!SDL_SetWindowSize(window, static_cast<int>(width), static_cast<int>(height))) {
    Log.warn("Failed to set window size: {}", SDL_GetError());
  }
}

void set_window_position(std::int32_t x, std::int32_t y) {
  if (!SDL_SetWindowPosition(g_window.load(), x, y)) Log.warn("Failed to set window position: {}", SDL_GetError());
}

void center_window() {
  if (!SDL_SetWindowPosition(g_window.load(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED)) {
    Log.warn("Failed to center window: {}", SDL_GetError());
  }
}

void request_frame_buffer_resize() { push_resize(); }

void set_frame_buffer_scale(float scale) {
  scale = std::max(scale, 0.0f);
  if (scale == g_frameBufferScale) return;
  g_frameBufferScale = scale;
  push_resize();
}

void set_frame_buffer_aspect_fit(bool fit) {
  if (fit == g_frameBufferAspectFit) return;
  g_frameBufferAspectFit = fit;
  push_resize();
}

void set_frame_buffer_aspect_override(float aspect) {
  g_frameBufferAspectOverride = aspect > 0 ? aspect : 0;
  push_resize();
}

void set_background_input(bool enabled) { SDL_SetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", enabled ? "1" : "0"); }

float frame_buffer_scale() { return g_frameBufferScale; }
bool frame_buffer_aspect_fit() { return g_frameBufferAspectFit; }
float frame_buffer_aspect_override() { return g_frameBufferAspectOverride; }

bool push_custom_event(CustomEvent event) {
  SDL_Event sdl_event{};
  sdl_event.type = g_sdlCustomEventsStart + static_cast<std::uint32_t>(event);
  return SDL_PushEvent(&sdl_event);
}

void set_surface_ready(bool ready) { g_surfaceReady.store(ready); }

}  // namespace orlith::window
