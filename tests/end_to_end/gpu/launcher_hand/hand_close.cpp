// The close during an import: the key and the WAD chosen by clicks, the import held at its start, and the
// window closed as a person closes it, through the window manager.
#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "hand.hpp"

namespace hand::close_wait {
namespace {

void note(const std::string& fact) { std::fprintf(stderr, "[hand] close-wait: %s\n", fact.c_str()); }

constexpr const char* kClosing = "The window closes when this finishes.";
constexpr const char* kDoNotClose = "Do not close this window.";

// The two signs the progress window gives about closing: the request not to close, and that a close waits.
std::string close_signs(Host& host) {
  return std::string("asks not to close ") + yes_no(host.items.shows_text(kDoNotClose)) + ", the close's sign " +
         yes_no(host.items.shows_text(kClosing));
}

// Alt+F4 on the window, which the window manager turns into a close request, as its close button does.
void close_by_manager(const LauncherPlatform* platform) {
  const auto window = static_cast<unsigned long>(
      SDL_GetNumberProperty(SDL_GetWindowProperties(platform->window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
  const std::string command =
      "timeout 5 xdotool windowactivate --sync " + std::to_string(window) + " key --clearmodifiers alt+F4 2>/dev/null";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "launcher hand: %s failed\n", command.c_str());
}

struct Step {
  bool (*ready)(Host&, LauncherModel&);
  const Item* (*target)(Host&, LauncherModel&);
};

const Item* button(Host& host, const char* label) { return browsing(host) ? nullptr : settled(host, label); }
bool idle(Host& host, LauncherModel& m) { return !browsing(host) && !m.job_busy; }

const Step kChoose[] = {
    {idle, [](Host& host, LauncherModel&) { return button(host, "Settings"); }},
    {idle, key_button},
    {always, row<kKey>},
    {always, use_file},
    {[](Host& host, LauncherModel& m) { return idle(host, m) && m.media_key_present; },
     [](Host& host, LauncherModel&) { return button(host, "< Back"); }},
    {idle, [](Host& host, LauncherModel&) { return button(host, "Import game WAD"); }},
    {always, row<kWad>},
    {always, use_file},
};

struct State {
  int step = 0;
  int frames = 0;
  bool importing = false;
  int closed_frames = -1;  // frames since the close was taken
};

}  // namespace

void frame(Host& host, LauncherModel* model, LauncherPlatform* platform) {
  static State s;
  if (model == nullptr) return;
  if (!g_host_import) {
    g_host_import = model->disc_prepare_progress;
    model->disc_prepare_progress = held_import;
  }
  ++s.frames;
  if (s.step < static_cast<int>(std::size(kChoose))) {
    if (s.frames < 3 || s.frames > 6000) {
      if (s.frames > 6000) {
        note("step " + std::to_string(s.step) + " never came");
        release_import();
        platform->quit_requested = true;
      }
      return;
    }
    const Step& step = kChoose[s.step];
    if (!step.ready(host, *model)) return;
    const Item* target = step.target(host, *model);
    if (target == nullptr) return;
    click(platform, *target);
    ++s.step;
    s.frames = 0;
    return;
  }
  const bool shown = host.items.shows_text("Setup progress") && host.items.shows_text("Checking and importing");
  if (!s.importing) {
    if (!model->job_busy || !shown) return;
    s.importing = true;
    note("importing: " + close_signs(host));
    shot(platform, "importing");
    s.frames = 0;
  }
  if (s.closed_frames < 0) {
    // The window manager may take a while to manage the window: the close is asked for again until taken.
    if (platform->quit_requested) {
      s.closed_frames = 0;
    } else if (s.frames % 120 == 1) {
      close_by_manager(platform);
    }
    return;
  }
  // The close was taken while the import runs: the window stays, and says it will close.
  if (++s.closed_frames == 5) {
    note(std::string("close taken: window open ") + yes_no(model->job_busy) + ", " + close_signs(host));
    shot(platform, "closing");
    release_import();
  }
}

}  // namespace hand::close_wait
