/*
 * Drains SDL's event queue into one flat list of platform events per poll, feeding ImGui, the
 * input hooks and the swap chain as each event passes. poll_events empties the list, sends events
 * through process_event and closes the list with an end entry. The handlers append to the same
 * vector, so the pointer handed out is valid only until the next poll or reset. follow_swapchain
 * keeps the last size seen, so that the swap chain is resized only on a real change. The hooks may
 * be null and are tested before each call.
 */
#include "renderer/orlith/window/event_loop.hpp"

#include <SDL3/SDL.h>

#include <vector>

#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/overlay/imgui.hpp"
#include "renderer/orlith/start_config.hpp"
#include "renderer/orlith/window/window.hpp"

namespace orlith::window {

namespace {

constexpr Module Log{"orlith::window"};
constexpr std::int32_t kPausedWaitMs = 16;

InputHooks g_input;
OrlithWindowSize g_windowSize{};
// The pause state last reported, not the current one; it starts false, so a window found paused at
// the first event yields a paused entry.
bool g_lastPaused = false;
std::vector<OrlithPlatformEvent> g_events;

bool same_size(const OrlithWindowSize& a, const OrlithWindowSize& b) {
  return a.width == b.width && a.height == b.height && a.frameBufferWidth == b.frameBufferWidth &&
         a.frameBufferHeight == b.frameBufferHeight && a.pixelWidth == b.pixelWidth && a.pixelHeight == b.pixelHeight &&
         a.displayScale == b.displayScale;
}

// Returns the current size even when nothing changed, so the caller can still report it; only the
// resize is skipped.
OrlithWindowSize follow_swapchain() {
  const OrlithWindowSize size = get_window_size();
  if (same_size(size, g_windowSize)) return size;
  // A stored scale of 0 means that no size has been seen since the last reset, and a first size is
  // not a change worth logging.
  if (size.displayScale != g_windowSize.displayScale && g_windowSize.displayScale > 0) {
    Log.info("Display scale changed to {}", size.displayScale);
  }
  g_windowSize = size;
  if (SDL_Renderer* renderer = get_sdl_renderer()) {
    SDL_SetRenderLogicalPresentation(renderer, static_cast<int>(size.pixelWidth), static_cast<int>(size.pixelHeight),
                                     SDL_LOGICAL_PRESENTATION_DISABLED);
    SDL_SetRenderScale(renderer, size.displayScale, size.displayScale);
  }
  webgpu::resize_swapchain(size.frameBufferWidth, size.frameBufferHeight, size.pixelWidth, size.pixelHeight, false);
  return size;
}

// Caps Lock and Num Lock are outside the masks and do not matter. F11 must come without Ctrl,
// Shift, GUI or Alt; Enter needs Alt and none of the other three, so Ctrl+Alt+Enter goes to the
// key latch instead.
bool fullscreen_key(const SDL_KeyboardEvent& key) {
  constexpr SDL_Keymod kOthers = SDL_KMOD_CTRL | SDL_KMOD_SHIFT | SDL_KMOD_GUI;
  if (key.key == SDLK_F11) return (key.mod & (kOthers | SDL_KMOD_ALT)) == 0;
  return (key.key == SDLK_RETURN || key.key == SDLK_KP_ENTER) && (key.mod & SDL_KMOD_ALT) != 0 &&
         (key.mod & kOthers) == 0;
}

// Fill in the payload at once: the next append may move the vector's storage and leave this
// reference dangling.
OrlithPlatformEvent& append(OrlithPlatformEventType type) {
  OrlithPlatformEvent& entry = g_events.emplace_back();
  std::memset(&entry, 0, sizeof entry);
  entry.type = type;
  return entry;
}

// Entries come out in a fixed order for one event: its translated entry if it has one, then a
// pause change, then the raw SDL copy.
void process_event(const SDL_Event& event) {
  imgui::process_event(event);
  const std::uint32_t custom = g_sdlCustomEventsStart;
  if (event.type == SDL_EVENT_QUIT) {
    append(kOrlithEventQuit);
  } else if (event.type == SDL_EVENT_WINDOW_LEAVE_FULLSCREEN) {
    take_windowed_frame();
  } else if (event.type == SDL_EVENT_WINDOW_MOVED) {
    follow_window_moved(event.window.data1, event.window.data2);
    OrlithPlatformEvent& entry = append(kOrlithEventWindowMoved);
    entry.payload.position[0] = event.window.data1;
    entry.payload.position[1] = event.window.data2;
  } else if (event.type == SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED ||
             (custom != 0 && event.type == custom + static_cast<std::uint32_t>(CustomEvent::FrameBufferResize))) {
    const OrlithWindowSize size = follow_swapchain();
    append(kOrlithEventWindowResized).payload.windowSize = size;
  } else if (event.type == SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED) {
    const OrlithWindowSize size = follow_swapchain();
    append(kOrlithEventDisplayScaleChanged).payload.windowSize = size;
  } else if (event.type == SDL_EVENT_KEY_DOWN && fullscreen_key(event.key)) {
    // F11 and Alt+Enter enter and leave fullscreen, as on any desktop; the game does not see them.
    if (!event.key.repeat) set_fullscreen(!get_fullscreen());
  } else if (event.type == SDL_EVENT_KEY_DOWN || event.type == SDL_EVENT_KEY_UP) {
    if (g_input.latch_key != nullptr) g_input.latch_key(event.key.scancode, event.type == SDL_EVENT_KEY_DOWN);
  } else if (event.type == SDL_EVENT_MOUSE_WHEEL) {
    if (g_input.set_mouse_scroll != nullptr) g_input.set_mouse_scroll(event.wheel.x, event.wheel.y);
  } else if (event.type == SDL_EVENT_GAMEPAD_ADDED) {
    const int result = g_input.add_controller != nullptr ? g_input.add_controller(event.gdevice.which) : -1;
    append(kOrlithEventControllerAdded).payload.controllerResult = result;
  } else if (event.type == SDL_EVENT_GAMEPAD_REMOVED) {
    if (g_input.remove_controller != nullptr) g_input.remove_controller(event.gdevice.which);
    append(kOrlithEventControllerRemoved).payload.joystickId = event.gdevice.which;
  } else if (custom != 0 && event.type == custom + static_cast<std::uint32_t>(CustomEvent::SurfaceRefresh)) {
    webgpu::refresh_surface(false);
  }
  const bool paused = is_paused();
  if (paused != g_lastPaused) {
    // A pause change that brings no SDL event of its own is reported with the next event
    // processed.
    g_lastPaused = paused;
    append(paused ? kOrlithEventPaused : kOrlithEventUnpaused);
  }
  append(kOrlithEventSdl).payload.sdl = event;
}

}  // namespace

void install_input_hooks(const InputHooks& hooks) { g_input = hooks; }
const InputHooks& input_hooks() { return g_input; }

const OrlithPlatformEvent* poll_events() {
  g_events.clear();
  // Scroll is zeroed before the queue is read, so a poll without a wheel event leaves none over
  // from the last.
  if (g_input.set_mouse_scroll != nullptr) g_input.set_mouse_scroll(0, 0);
  SDL_Event event;
  // A paused window slows the tick down here; a wait that ends without an event is the usual case.
  if (is_paused() && SDL_WaitEventTimeout(&event, kPausedWaitMs)) process_event(event);
  while (SDL_PollEvent(&event)) process_event(event);
  // Present even when no event came, so the returned pointer always has an entry to stop at.
  append(kOrlithEventEnd);
  return g_events.data();
}

void follow_window_size() {
  SDL_Window* window = get_sdl_window();
  if (window == nullptr || webgpu::g_backendType != static_cast<std::uint32_t>(wgpu::BackendType::Vulkan) ||
      !is_presentable()) {
    return;
  }
  // Pumping brings SDL's idea of the window size up to date but leaves the events queued for the
  // next poll_events.
  SDL_PumpEvents();
  int width = 0, height = 0;
  if (SDL_GetWindowSizeInPixels(window, &width, &height) && width > 0 && height > 0) {
    webgpu::set_follow_size(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  }
}

// Forgets the size so that the next window's first one counts as new; the installed hooks stay.
void reset_event_loop() {
  g_windowSize = OrlithWindowSize{};
  g_lastPaused = false;
  g_events.clear();
}

}  // namespace orlith::window

extern "C" void orlith_follow_window_size() { orlith::window::follow_window_size(); }
