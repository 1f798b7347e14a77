// What the page's events (page_events.cpp) share with the page's keys: the window's fullscreen state, the
// start of a new launcher run and the keys of a frame that drew nothing.
#pragma once

struct SDL_Window;

bool page_window_fullscreen(SDL_Window* window);
// Forgets the events held back and where the pointer was, and shows the focus ring from the first frame on,
// until the mouse is used; with `ring_always` it shows whatever the mouse does.
void page_events_reset(bool ring_always);
// Notes, as each frame starts, the keys it takes in, and whether the frame before drew anything: the page
// takes the keys of one that drew nothing as its own when it comes back on the next (page_keys.cpp).
void page_keys_note_frame_keys();
