// The single application window: SDL start-up, creation from the start configuration, pause and present
// decisions, the window's custom events, and the window operations of the GX programming interface.
#pragma once

#include "renderer/orlith/start_config.hpp"
#include "renderer/orlith/window/window_size.hpp"

struct SDL_Window;
struct SDL_Renderer;

namespace orlith::window {

enum class CustomEvent : std::uint32_t {
  FrameBufferResize = 0,  // re-size the swap chain on the next poll
  SurfaceRefresh = 1,     // re-create or reconfigure the surface
};

bool initialize();
bool initialize_event_watch();
bool create_window(OrlithBackend backend);
void destroy_window();
bool create_renderer();
bool show_window();
// True from the window's creation until show_with_first_picture has shown it.
bool awaiting_first_picture();
// Shows a window that has not been shown yet, once its first picture is drawn and waits to be presented
// (see the end of the frame), and waits until the server has mapped it. False when nothing was shown.
bool show_with_first_picture();
void shutdown();

SDL_Window* get_sdl_window();
SDL_Renderer* get_sdl_renderer();
bool is_paused();
bool is_presentable();
bool is_occluded();
bool get_fullscreen();
OrlithWindowSize get_window_size();

void set_title(const char* title);
void set_fullscreen(bool fullscreen);
// The fullscreen the window takes whenever it is fullscreen: exclusive owns the window's display in the
// display's own mode, else it is borderless over the desktop. Changes nothing while the window is hidden.
void set_fullscreen_exclusive(SDL_Window* window, bool exclusive);
// A window that opened fullscreen takes its own windowed frame, with borders, the first time it has left
// fullscreen, and keeps its picture at that frame's place once the window manager notes where the
// borders put it (follow_window_moved, with each note of the window's place).
void take_windowed_frame();
void follow_window_moved(int x, int y);
void set_window_size(std::uint32_t width, std::uint32_t height);
void set_window_position(std::int32_t x, std::int32_t y);
void center_window();
void request_frame_buffer_resize();
void set_frame_buffer_scale(float scale);
void set_frame_buffer_aspect_fit(bool fit);
void set_frame_buffer_aspect_override(float aspect);
void set_background_input(bool enabled);
float frame_buffer_scale();
bool frame_buffer_aspect_fit();
float frame_buffer_aspect_override();

// Safe from any thread: SDL's event queue accepts pushes from anywhere.
bool push_custom_event(CustomEvent event);
void set_surface_ready(bool ready);

}  // namespace orlith::window
