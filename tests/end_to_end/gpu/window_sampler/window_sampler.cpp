// Watches the display for windows whose names hold NAME, other than the one given as SKIP, and from the moment the
// server has one mapped, pictures its client area (what of it is inside the screen) again and again, until the file
// STOP exists. Each picture whose pixels are nearly all pure black, as a surface that nothing has been presented to
// yet, is counted as undrawn. Writes to REPORT the line "pictures N undrawn M first-undrawn K" (K: the index of the
// first undrawn picture, or -1).
//   sablon-window-sampler NAME SKIP STOP REPORT
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int ignore_errors(Display*, XErrorEvent*) { return 0; }

void named_windows(Display* display, Window window, const char* name, std::vector<Window>& found) {
  char* title = nullptr;
  if (XFetchName(display, window, &title) != 0 && title != nullptr) {
    if (std::strstr(title, name) != nullptr) found.push_back(window);
    XFree(title);
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return;
  for (unsigned i = 0; i < count; ++i) named_windows(display, children[i], name, found);
  if (children != nullptr) XFree(children);
}

// True when at least 90 in 100 points of a grid over the picture are pure black.
bool undrawn(XImage* image, int width, int height) {
  long black = 0, points = 0;
  for (int y = height / 20; y < height; y += height / 10) {
    for (int x = width / 20; x < width; x += width / 10) {
      ++points;
      if ((XGetPixel(image, x, y) & 0xFFFFFFul) == 0) ++black;
    }
  }
  return points != 0 && black * 10 >= points * 9;
}

void pause_briefly() {
  const timespec step{0, 500000};
  nanosleep(&step, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: sablon-window-sampler NAME SKIP STOP REPORT\n", stderr);
    return 2;
  }
  const char* name = argv[1];
  const Window skip = std::strtoul(argv[2], nullptr, 0);
  const std::filesystem::path stop = argv[3];
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("sablon-window-sampler: no display\n", stderr);
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  long pictures = 0, undrawn_pictures = 0, first_undrawn = -1;
  // The window pictured last; while there is none, or it is no longer on the screen, every window of the
  // name is looked at again (the program may open more than one before the one it shows).
  Window watched = 0;
  while (!std::filesystem::exists(stop)) {
    XWindowAttributes attributes{};
    const auto on_screen = [&](Window window) {
      return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable &&
             attributes.width >= 10 && attributes.height >= 10;
    };
    if (watched == 0 || !on_screen(watched)) {
      watched = 0;
      std::vector<Window> found;
      named_windows(display, DefaultRootWindow(display), name, found);
      for (const Window window : found)
        if (window != skip && watched == 0 && on_screen(window)) watched = window;
      if (watched == 0) {
        pause_briefly();
        continue;
      }
    }
    // Only the part of the window inside the screen can be pictured.
    int root_x = 0, root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display, watched, DefaultRootWindow(display), 0, 0, &root_x, &root_y, &child);
    const int left = std::max(0, -root_x), top = std::max(0, -root_y);
    const int width = std::min(attributes.width, DisplayWidth(display, DefaultScreen(display)) - root_x) - left;
    const int height = std::min(attributes.height, DisplayHeight(display, DefaultScreen(display)) - root_y) - top;
    if (width < 10 || height < 10) continue;
    XImage* image = XGetImage(display, watched, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) continue;
    if (undrawn(image, width, height)) {
      if (undrawn_pictures++ == 0) first_undrawn = pictures;
    }
    ++pictures;
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  std::FILE* report = std::fopen(argv[4], "w");
  if (report == nullptr) return 1;
  std::fprintf(report, "pictures %ld undrawn %ld first-undrawn %ld\n", pictures, undrawn_pictures, first_undrawn);
  return std::fclose(report) == 0 ? 0 : 1;
}
