// On X11 a window shows its background (black, or whatever lay beneath it) from the moment the server maps
// it until a client draws into it, and what was drawn into it before the map is not kept. The launcher's
// window is therefore mapped only once its first frame is drawn, with that frame as its background, which
// the server paints at once on the map; the background is dropped again once frames reach the window.
#pragma once

struct SDL_Window;

namespace sablon::launcher {

// The frame drawn into the current OpenGL context's back buffer, `width` x `height` pixels, becomes the
// window's background. False, with nothing changed, where that cannot be done (no X11 window, a visual
// without separate colour fields).
bool set_frame_as_background(SDL_Window* window, int width, int height);
// Back to no background: the window's contents are its frames alone.
void clear_background(SDL_Window* window);

}  // namespace sablon::launcher
