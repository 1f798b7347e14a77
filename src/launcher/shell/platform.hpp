// The launcher's SDL window with its OpenGL 3.3 context, and the images it draws as textures.
#pragma once

#include "base/types.hpp"
#include "launcher/api/window_frame.hpp"

struct SDL_Window;
struct SDL_GLContextState;

struct LauncherPlatform {
  SDL_Window* window;  // null when closed
  SDL_GLContextState* gl_context;
  bool host_window;     // the window belongs to the host and is never destroyed here
  u32 host_subsystems;  // SDL subsystems started when attaching to a host window
  SDL_Window* previous_gl_window;
  SDL_GLContextState* previous_gl_context;
  s32 logical_width, logical_height;  // what the UI lays out against
  s32 pixel_width, pixel_height;      // drawable size
  f32 display_scale;
  f32 pixel_ratio;      // window units per logical unit
  bool quit_requested;  // the window was closed
  // The window opens unmapped and is shown with its first presented frame, so that it is never on the
  // screen without one; then, for a few presents, that frame stays its background.
  bool show_on_present;
  s32 background_presents;
  // The logical size the window last had out of fullscreen: the size a closed window is remembered by.
  s32 windowed_width, windowed_height;
  // The display scale and display the window's smallest size was last set for (scale 0: not set yet).
  f32 minimum_scale;
  u32 minimum_display;
};

// Opens the window and makes its context current; false (and nothing left open) on failure.
bool launcher_platform_open(LauncherPlatform* p, const char* title, int width, int height);
// Attaches a new OpenGL context to a host window that has OpenGL support; the window stays the host's.
bool launcher_platform_open_on_window(LauncherPlatform* p, SDL_Window* window);
void launcher_platform_close(LauncherPlatform* p);
// Process-wide switches: windows open hidden; closing the launcher's own window shuts SDL down (else
// only the launcher's subsystems stop and SDL stays usable for the host).
void launcher_platform_set_hidden_window(int hidden);
void launcher_platform_set_quit_sdl(int quit);
// Later windows of the launcher's own open centred on `frame`, on the display under its centre, where the
// host's own window was; null: centred on the display's usable area.
void launcher_platform_set_anchor(const LauncherWindowFrame* frame);
// Where the launcher's own window was when it last closed in this process; false before one has closed.
bool launcher_platform_last_frame(LauncherWindowFrame* out);
// Puts the launcher's window into fullscreen or out of it. From the request on, until the window has left
// fullscreen again, its size is not taken as its windowed size.
void launcher_platform_set_fullscreen(SDL_Window* window, bool on);
// Swaps the window's buffers; the first present of a window opened here also shows it.
void launcher_platform_present(LauncherPlatform* p);
// Re-reads the logical and pixel sizes, the display scale and the pixel ratio. When the display scale
// or the display has changed (the window moved to a display of another scale, or the scale itself
// changed), the launcher's own window gets the smallest size that the pages need at the new scale.
void launcher_platform_refresh_metrics(LauncherPlatform* p);
void launcher_platform_set_icon(LauncherPlatform* p, const char* image_path);

struct LauncherTexture {
  u32 id;  // OpenGL texture name, 0 = none
  s32 width, height;
};

// Loads an image as an RGBA texture; name, width and height are 0 on any failure.
LauncherTexture launcher_texture_load(const char* path);
// The same, with pixels near the top-left pixel's colour made transparent.
LauncherTexture launcher_texture_load_colorkey(const char* path, int tolerance);
// Uploads a block of RGBA pixels, rows top to bottom.
LauncherTexture launcher_texture_from_rgba(const unsigned char* pixels, int width, int height);
void launcher_texture_free(LauncherTexture* texture);

// Decodes an image to RGBA pixels (4 bytes each, rows top to bottom); null when it does not decode.
unsigned char* launcher_image_load_rgba(const char* path, int* out_width, int* out_height);
void launcher_image_free(unsigned char* pixels);
