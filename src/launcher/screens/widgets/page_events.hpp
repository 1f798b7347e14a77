// What the page's events (page_events.cpp) share with the page's keys: the window's fullscreen state, and
// the start of a new launcher run.
#pragma once

struct SDL_Window;

bool page_window_fullscreen(SDL_Window* window);
// Forgets the events held back and where the pointer was, and shows the focus ring from the first frame on,
// until the mouse is used; with `ring_always` it shows whatever the mouse does.
void page_events_reset(bool ring_always);
