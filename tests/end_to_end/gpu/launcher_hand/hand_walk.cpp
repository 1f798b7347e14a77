// The walk: every arrow key's and every d-pad button's move, from every item of each page.
#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>

#include "hand.hpp"
#include "launcher_screen/focus_walk.hpp"

namespace hand::walk {

// Each page and the skip dialog, walked by the arrow keys and then by the d-pad.
constexpr int kPages[] = {kViewDashboard, kViewSettings, kViewController, kViewMods, -1};
constexpr const char* kPageNames[] = {"dashboard", "settings", "controller", "mods", "skip dialog"};
// Must equal the length of both kPages and kPageNames, which are read by the same index; -1 in
// kPages marks the dialog.
constexpr int kPageCount = 5;

struct State {
  int page = 0;
  int pass = 0;  // 0: arrow keys, 1: d-pad
  // Frames in a row on which the wanted page has stood ready; one miss sets it back to 0.
  int settled = 0;
  int waited = 0;  // frames the page has been waited for
  bool started = false;
  bool ended = false;
  sablon::testing::FocusWalk walk;
};
State& state() {
  static State s;
  return s;
}

// Runs both when a page's walk has ended and when a page never showed. It leaves `waited` alone,
// so the caller that gave up clears it.
void next_page(State& s, LauncherModel* model, const LauncherPlatform* platform) {
  s.started = false;
  s.settled = 0;
  // The dialog closes as a person closes it.
  if (kPages[s.page] < 0) {
    model->skip_confirm_open = false;
    send_keys(platform, "key Escape");
  }
  // From page 4 of pass 0 this goes to page 0 of pass 1; from page 4 of pass 1 it makes pass 2,
  // which frame() takes as the end.
  if (++s.page == kPageCount) {
    s.page = 0;
    ++s.pass;
    model->skip_confirm_open = false;
  }
}

void frame(Host& host, LauncherModel* model, LauncherPlatform* platform) {
  State& s = state();
  if (model == nullptr) return;
  if (s.pass == 2) {
    // The quit is asked for on every later frame, but the results are printed once.
    if (!s.ended) {
      s.ended = true;
      for (const auto& [from, to] : s.walk.went) std::fprintf(stderr, "[hand] walk: %s %s\n", from.c_str(), to.c_str());
      for (const std::string& fault : s.walk.faults) std::fprintf(stderr, "[hand] walk: fault %s\n", fault.c_str());
      std::fprintf(stderr, "[hand] walk: moves %d\n", s.walk.moves);
    }
    platform->quit_requested = true;
    return;
  }
  const bool tapping = s.pass == 1 && host.navigator.tapping();
  const int view = kPages[s.page];
  if (!s.started) {
    // The dialog is opened over the dashboard, so that view must be up first.
    const int want = view >= 0 ? view : kViewDashboard;
    if (model->view != want) launcher_model_set_view(model, want);
    model->skip_confirm_open = view < 0;
    const bool shown = view >= 0 ? GImGui->OpenPopupStack.Size == 0 : GImGui->OpenPopupStack.Size == 1;
    // The walk starts on the fifth good frame in a row. A d-pad tap still under way holds it back,
    // as its move would land on the new page.
    s.settled = model->view == want && shown && !tapping ? s.settled + 1 : 0;
    if (s.settled > 4) {
      s.started = true;
      s.waited = 0;
      s.walk.start(host.items, std::string(s.pass == 0 ? "keys " : "pad ") + kPageNames[s.page]);
      std::fprintf(stderr, "[hand] walk: page %s\n", kPageNames[s.page]);
    } else if (++s.waited > 600) {
      std::fprintf(stderr, "[hand] walk: fault %s did not show (page %d, %d dialogs)\n", kPageNames[s.page],
                   model->view, GImGui->OpenPopupStack.Size);
      s.waited = 0;
      next_page(s, model, platform);
    }
    return;
  }
  static constexpr const char* kKeys[4] = {"key Up", "key Down", "key Left", "key Right"};
  static constexpr SDL_GamepadButton kPad[4] = {SDL_GAMEPAD_BUTTON_DPAD_UP, SDL_GAMEPAD_BUTTON_DPAD_DOWN,
                                                SDL_GAMEPAD_BUTTON_DPAD_LEFT, SDL_GAMEPAD_BUTTON_DPAD_RIGHT};
  // `dir` indexes both tables, so they must keep one order: up, down, left, right.
  const auto move = [&](int dir) {
    if (s.pass == 1)
      host.navigator.tap(kPad[dir]);
    else
      send_keys(platform, kKeys[dir]);
  };
  if (s.walk.frame(host.items, move, tapping)) next_page(s, model, platform);
}

}  // namespace hand::walk
