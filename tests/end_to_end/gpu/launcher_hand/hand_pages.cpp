// The pages run: every page and dialog of the Wii host's launcher in each state a first run meets, reached
// by clicks, each looked at at 1920 x 1080 and at the smallest window, and walked by Tab.
#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "hand.hpp"
#include "launcher_screen/focus_walk.hpp"
#include "launcher_screen/page_whole.hpp"

namespace hand::pages {
namespace {

// One line each: a label of two lines ("HOME button lock\nGameplay") is noted on one.
void note(std::string fact) {
  std::replace(fact.begin(), fact.end(), '\n', ' ');
  std::fprintf(stderr, "[hand] pages: %s\n", fact.c_str());
}
void fault(const std::string& fact) { note("fault " + fact); }

constexpr int kLarge[2] = {1920, 1080};
// The size the clicks are made at: one the display holds whole, as the pointer cannot leave it.
constexpr int kWorking[2] = {1024, 768};
// Frames a phase may wait for what it waits for before it is noted as a fault and left.
constexpr int kPhaseFrames = 600;
constexpr int kTabsAtMost = 80;

// One step of the run: once its condition holds (and its target has settled), the scene it names is
// looked at, then its action runs and its target is clicked.
struct Step {
  bool (*ready)(Host&, LauncherModel&);
  const Item* (*target)(Host&, LauncherModel&);
  const char* scene = nullptr;
  void (*then)(Host&, LauncherModel&, LauncherPlatform*) = nullptr;
  // The start of the label of an item the scene is about, which the page brought into view for the person
  // when it appeared: at the smallest size it is brought into view again, as the page did.
  const char* about = nullptr;
};

const Item* button(Host& host, const char* label) { return browsing(host) ? nullptr : settled(host, label); }
const Item* settings_button(Host& host, LauncherModel&) { return button(host, "Settings"); }
const Item* back_button(Host& host, LauncherModel&) { return button(host, "< Back"); }
const Item* import_button(Host& host, LauncherModel&) { return button(host, "Import game WAD"); }
const Item* configure_button(Host& host, LauncherModel&) { return button(host, "Configure"); }
const Item* mods_button(Host& host, LauncherModel&) {
  const Item* mods = button(host, "Mods");
  return enabled(mods) ? mods : nullptr;
}
const Item* skip_switch(Host& host, LauncherModel&) { return button(host, "Skip launcher on boot"); }
constexpr char kWrong[] = "wrong.bin";
// A dialog looked at is left as a person leaves it, answering as its Cancel does.
void escape(Host&, LauncherModel&, LauncherPlatform* platform) { send_keys(platform, "key Escape"); }

bool idle(Host& host, LauncherModel& m) { return !browsing(host) && !m.job_busy && GImGui->OpenPopupStack.Size == 0; }
bool on_view(Host& host, LauncherModel& m, int view) { return idle(host, m) && m.view == view; }
template <const char* kName>
bool listing(Host& host, LauncherModel&) {
  return browsing(host) && host.items.find(std::string(kName) + "##row") != nullptr;
}

const Step kRun[] = {
    {[](Host& host, LauncherModel& m) { return on_view(host, m, kViewDashboard); }, settings_button,
     "home-nothing-installed"},
    {[](Host& host, LauncherModel& m) { return on_view(host, m, kViewSettings); }, key_button, "settings-no-key"},
    {listing<kShortKey>, row<kShortKey>, "key-browser"},
    {always, use_file},
    {[](Host& host, LauncherModel& m) { return idle(host, m) && m.media_key_error[0] != '\0'; }, key_button,
     "settings-refused-key", nullptr, "(?)##The common key "},
    {listing<kWrong>, row<kWrong>},
    {always, use_file},
    // A well-formed key that is not the WAD's: taken, until an import tells it apart.
    {[](Host& host, LauncherModel& m) {
       return idle(host, m) && m.media_key_present && host.items.shows_text("Ready");
     },
     back_button, "settings-key"},
    {[](Host& host, LauncherModel& m) { return on_view(host, m, kViewDashboard); }, import_button},
    {listing<kWad>, row<kWad>, "wad-browser"},
    {always, use_file},
    // The import under that key, held at its start while its window is looked at.
    {[](Host& host, LauncherModel& m) {
       return m.job_busy && host.items.shows_text("Setup progress") &&
              host.items.shows_text("Checking and importing game files...");
     },
     nullptr, "import-progress", [](Host&, LauncherModel&, LauncherPlatform*) { release_import(); }},
    {[](Host& host, LauncherModel& m) { return on_view(host, m, kViewDashboard) && m.error_text[0] != '\0'; },
     settings_button, "home-refused-import"},
    {[](Host& host, LauncherModel& m) { return on_view(host, m, kViewSettings); }, key_button},
    {listing<kKey>, row<kKey>},
    {always, use_file},
    // The right key imports the refused WAD by itself.
    {[](Host& host, LauncherModel& m) {
       return on_view(host, m, kViewSettings) && m.error_text[0] == '\0' && enabled(host.items.find("##play"));
     },
     back_button},
    {[](Host& host, LauncherModel& m) { return on_view(host, m, kViewDashboard); }, configure_button,
     "home-wad-imported"},
    {[](Host& host, LauncherModel& m) { return on_view(host, m, kViewController); }, back_button, "controller"},
    {[](Host& host, LauncherModel& m) { return on_view(host, m, kViewDashboard); }, mods_button},
    {[](Host& host, LauncherModel& m) { return on_view(host, m, kViewMods); }, back_button, "mods"},
    {[](Host& host, LauncherModel& m) { return on_view(host, m, kViewDashboard); }, skip_switch},
    {[](Host&, LauncherModel& m) { return m.skip_confirm_open && GImGui->OpenPopupStack.Size == 1; }, nullptr,
     "skip-dialog", escape},
    // Settings' own two questions: its footer's Restore Defaults, and the package's optimisation.
    {[](Host& host, LauncherModel& m) { return !m.skip_confirm_open && on_view(host, m, kViewDashboard); },
     settings_button},
    {[](Host& host, LauncherModel& m) { return on_view(host, m, kViewSettings); },
     [](Host& host, LauncherModel&) { return button(host, "Restore Defaults"); }},
    {[](Host&, LauncherModel& m) { return m.restore_defaults_confirm && GImGui->OpenPopupStack.Size == 1; }, nullptr,
     "restore-dialog", escape},
    {[](Host& host, LauncherModel& m) { return !m.restore_defaults_confirm && on_view(host, m, kViewSettings); },
     [](Host& host, LauncherModel&) {
       const Item* optimize = button(host, "Optimize...");
       return enabled(optimize) ? optimize : nullptr;
     }},
    {[](Host&, LauncherModel& m) { return m.pgo_confirm_open && GImGui->OpenPopupStack.Size == 1; }, nullptr,
     "optimize-dialog", escape},
    {[](Host& host, LauncherModel& m) { return !m.pgo_confirm_open && on_view(host, m, kViewSettings); }, nullptr,
     nullptr,
     [](Host&, LauncherModel&, LauncherPlatform* platform) {
       note("done");
       platform->quit_requested = true;
     }},
};

// Where a scene's look is: the first Tab, on the page's first frame at the size it opened at; the window
// sized, then settled; the rest of the Tab walk; each size's check.
enum class Phase {
  kFirstTab,
  kSizeLarge,
  kTabWalk,
  kCheckLarge,
  kSizeSmall,
  kScrollAbout,
  kCheckSmall,
  kScrollEnd,
  kCheckEnd,
  kDone
};

struct Scene {
  Phase phase = Phase::kFirstTab;
  int frames = 0;  // in the phase
  int steady = 0;  // frames the window has had its size
  int width = 0, height = 0;
  // The Tab walk.
  std::vector<Item> walked;  // the focused item after each Tab, the first one before any
  std::set<u32> seen;
  u32 tabbed_from = 0;
  bool tab_down = false;  // the last Tab has reached the frame
  int after_tab = 0;      // frames since it was let go
  int tabs = 0;
  bool next_tab = false;    // the last Tab's move is taken: the next one may go
  bool walk_ended = false;  // the page has nothing to Tab to, or the walk ended at its first Tab
  // The wheel: the page's scroll when its last notch went, until the page has moved by it.
  bool wheel_turned = false;
  float scrolled_from = 0.0f;
  int notches = 0;
};

struct State {
  int step = 0;
  int frames_in_step = 0;
  bool started = false;
  Scene scene;
};
State& state() {
  static State s;
  return s;
}

const Item* focused(const Host& host) {
  for (const auto& item : host.items.items())
    if (item.id != 0 && item.id == GImGui->NavId) return &item;
  return nullptr;
}

std::string size_name(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// True once the window's page has had `width` x `height` logical units for a few frames; asks for it again
// now and then, as a window manager may not answer the first time.
bool sized(Scene& scene, LauncherPlatform* platform, int width, int height) {
  const ImVec2 shown = ImGui::GetMainViewport()->Size;
  const bool has = shown.x == static_cast<float>(width) && shown.y == static_cast<float>(height);
  if (!has && scene.frames % 30 == 0) SDL_SetWindowSize(platform->window, width, height);
  scene.steady = has ? scene.steady + 1 : 0;
  return scene.steady > 4;
}

void look(Host& host, LauncherPlatform* platform, const std::string& name) {
  for (const std::string& found : sablon::testing::page_faults(host.items)) fault(name + ": " + found);
  shot(platform, name.c_str());
  note("looked at " + name);
}

// The items the mouse can use on the frame: the controls in sight, not greyed out, of the dialog on top
// when one is open. The browser's file rows are one stop: Tab reaches the list, the arrows its rows.
std::string stop_of(const Item& item) { return item.label.ends_with("##row") ? "(a list's rows)" : item.label; }
std::set<std::string> usable_stops(const Host& host) {
  const ImGuiWindow* top =
      GImGui->OpenPopupStack.Size > 0 ? GImGui->OpenPopupStack[GImGui->OpenPopupStack.Size - 1].Window : nullptr;
  std::set<std::string> stops;
  for (const auto& item : host.items.items()) {
    // The page's title is text, made known to the item hooks as one.
    if (!sablon::testing::FocusWalk::usable(item) || !enabled(&item) || item.named("##title")) continue;
    const ImGuiWindow* window = ImGui::FindWindowByID(item.window);
    if (top != nullptr && (window == nullptr || window->RootWindow != top)) continue;
    stops.insert(stop_of(item));
  }
  return stops;
}

// Whether `b` comes after `a` in reading order: below it, on its row to its right, or at the top of a
// column to its right.
bool reads_after(const Item& a, const Item& b) {
  if (b.y0 >= a.y1 - 2) return true;
  return b.x0 >= a.x1 - 2;
}

// The walk's end: every usable item was reached, in reading order once round, back at the first.
void end_walk(Host& host, const std::string& name) {
  Scene& scene = state().scene;
  std::string order;
  for (const Item& item : scene.walked) order += " | " + item.label;
  note(name + " tab cycle:" + order);
  std::set<std::string> walked;
  for (const Item& item : scene.walked) walked.insert(stop_of(item));
  for (const std::string& stop : usable_stops(host))
    if (walked.count(stop) == 0) fault(name + ": Tab never reaches " + stop);
  // Once round the page, the cycle goes back from its last item to its first: the one step against the
  // reading order. Each item stands where this frame drew it (the first Tab went at another size).
  const auto where = [&](const Item& item) {
    const Item* now = sablon::testing::FocusWalk::find(host.items, item.id);
    return now != nullptr ? *now : item;
  };
  int against = 0;
  for (std::size_t i = 0; i + 1 < scene.walked.size(); ++i)
    if (!reads_after(where(scene.walked[i]), where(scene.walked[i + 1]))) ++against;
  if (against > 1) fault(name + ": Tab goes against the reading order " + std::to_string(against) + " times");
}

// One frame of the Tab walk: true once it has ended.
bool tab_walk(Host& host, LauncherPlatform* platform, const std::string& name) {
  Scene& scene = state().scene;
  const Item* at = focused(host);
  if (scene.tabs == 0 && !scene.tab_down && scene.after_tab == 0) {
    if (usable_stops(host).empty()) {
      note(name + " has nothing to Tab to");
      return true;
    }
    // The page's first focus, when it has one; the first Tab must move it (or put it on the first item).
    // Enter or a pad's A presses it, so it is never a greyed-out item.
    note(name + " first focus: " + (at != nullptr ? at->label : std::string("(none)")));
    if (at != nullptr && !enabled(at)) fault(name + ": opens with the focus on the greyed-out " + at->label);
    if (at != nullptr) {
      scene.walked.push_back(*at);
      scene.seen.insert(at->id);
    }
    scene.tabbed_from = GImGui->NavId;
    send_keys(platform, "key Tab");
    scene.tabs = 1;
    return false;
  }
  if (scene.next_tab) {
    scene.next_tab = false;
    scene.tabbed_from = GImGui->NavId;
    send_keys(platform, "key Tab");
    return false;
  }
  if (!scene.tab_down) {
    scene.tab_down = ImGui::IsKeyDown(ImGuiKey_Tab);
    if (scene.frames > kPhaseFrames) {
      fault(name + ": a Tab never reached the window");
      return true;
    }
    return false;
  }
  if (ImGui::IsKeyDown(ImGuiKey_Tab) || ++scene.after_tab < 3) return false;
  // The Tab has come and gone, and the page has drawn the focus it left.
  if (GImGui->NavId == scene.tabbed_from || at == nullptr) {
    fault(name + ": Tab number " + std::to_string(scene.tabs) + " left the focus on " +
          (at != nullptr ? at->label : std::string("nothing")));
    return true;
  }
  if (!scene.seen.insert(at->id).second) {
    // A greyed-out first focus (noted above) is passed by: the cycle is of the others.
    const auto first =
        std::find_if(scene.walked.begin(), scene.walked.end(), [](const Item& item) { return enabled(&item); });
    if (first == scene.walked.end() || at->id != first->id)
      fault(name + ": Tab comes back to " + at->label + ", not to the first item " +
            (first != scene.walked.end() ? first->label : std::string("(none)")));
    end_walk(host, name);
    return true;
  }
  scene.walked.push_back(*at);
  if (scene.tabs >= kTabsAtMost) {
    fault(name + ": Tab goes on past " + std::to_string(kTabsAtMost) + " items");
    return true;
  }
  scene.tab_down = false;
  scene.after_tab = 0;
  ++scene.tabs;
  scene.next_tab = true;
  return false;
}

// One frame of scrolling the page down by the wheel, a notch at a time with the pointer over the page's
// right margin (where no item lies), as a person scrolls: true once `far_enough` holds; a page that can
// scroll no further first is a fault.
template <typename Test>
bool wheel_down(LauncherPlatform* platform, const std::string& what, Test far_enough) {
  Scene& scene = state().scene;
  ImGuiWindow* body = body_window();
  if (body == nullptr) {
    fault(what + ": no page to scroll");
    return true;
  }
  // A notch is taken once the page has drawn itself at its new scroll for a few frames.
  if (scene.wheel_turned && body->Scroll.y == scene.scrolled_from) return false;
  if (++scene.steady < 4) return false;
  if (far_enough(body)) return true;
  if (body->Scroll.y >= body->ScrollMax.y) {
    fault(what);
    return true;
  }
  scene.wheel_turned = true;
  ++scene.notches;
  scene.scrolled_from = body->Scroll.y;
  scene.steady = 0;
  turn_wheel(platform, body->InnerRect.Max.x - 3, (body->InnerRect.Min.y + body->InnerRect.Max.y) / 2, true);
  return false;
}

// The item of the frame whose label starts with `start`, or null.
const Item* item_starting(const Host& host, std::string_view start) {
  for (const auto& item : host.items.items())
    if (item.label.starts_with(start)) return &item;
  return nullptr;
}

// One frame of a scene's look: true once it is done.
bool look_at_scene(Host& host, LauncherPlatform* platform, const char* name, const char* about) {
  Scene& scene = state().scene;
  ++scene.frames;
  if (scene.frames > kPhaseFrames && scene.phase != Phase::kTabWalk && scene.phase != Phase::kFirstTab) {
    fault(std::string(name) + ": the window did not take its size");
    return true;
  }
  const auto next = [&](Phase phase) {
    scene.phase = phase;
    scene.frames = 0;
    scene.steady = 0;
  };
  const std::string small = std::string(name) + "-" + size_name(scene.width, scene.height);
  switch (scene.phase) {
    case Phase::kFirstTab:
      scene.walk_ended = tab_walk(host, platform, name);
      if (scene.walk_ended || scene.next_tab) next(Phase::kSizeLarge);
      return false;
    case Phase::kSizeLarge:
      if (sized(scene, platform, kLarge[0], kLarge[1])) next(scene.walk_ended ? Phase::kCheckLarge : Phase::kTabWalk);
      return false;
    case Phase::kTabWalk:
      if (tab_walk(host, platform, name)) next(Phase::kCheckLarge);
      return false;
    case Phase::kCheckLarge:
      look(host, platform, std::string(name) + "-" + size_name(kLarge[0], kLarge[1]));
      SDL_GetWindowMinimumSize(platform->window, &scene.width, &scene.height);
      if (scene.width <= 0 || scene.height <= 0) {
        fault("the window has no smallest size");
        return true;
      }
      next(Phase::kSizeSmall);
      return false;
    case Phase::kSizeSmall:
      if (sized(scene, platform, scene.width, scene.height))
        next(about != nullptr ? Phase::kScrollAbout : Phase::kCheckSmall);
      return false;
    case Phase::kScrollAbout:
      // Down by the wheel until the item is whole in sight.
      if (wheel_down(platform, std::string(name) + ": no " + about + " in sight at the smallest size",
                     [&](const ImGuiWindow* body) {
                       const Item* shown = item_starting(host, about);
                       return shown != nullptr && shown->y0 >= body->InnerClipRect.Min.y - 1 &&
                              shown->y1 <= body->InnerClipRect.Max.y + 1;
                     })) {
        note(small + ": " + about + " in sight after " + std::to_string(scene.notches) + " notches of the wheel");
        next(Phase::kCheckSmall);
      }
      return false;
    case Phase::kCheckSmall: {
      look(host, platform, small);
      // A page that scrolls at this size is looked at at its end too.
      ImGuiWindow* body = body_window();
      if (GImGui->OpenPopupStack.Size > 0 || body == nullptr || body->ScrollMax.y <= 0.0f) {
        next(Phase::kDone);
        return false;
      }
      ImGui::SetScrollY(body, body->ScrollMax.y);
      next(Phase::kScrollEnd);
      return false;
    }
    case Phase::kScrollEnd:
      if (++scene.steady > 4) next(Phase::kCheckEnd);
      return false;
    case Phase::kCheckEnd:
      look(host, platform, small + "-end");
      next(Phase::kDone);
      return false;
    case Phase::kDone: return sized(scene, platform, kWorking[0], kWorking[1]);
  }
  return true;
}

}  // namespace

void frame(Host& host, LauncherModel* model, LauncherPlatform* platform) {
  State& s = state();
  if (model == nullptr) return;
  if (!s.started) {
    // The imports wait at their start until the first one's window has been looked at.
    if (!g_host_import) {
      g_host_import = model->disc_prepare_progress;
      model->disc_prepare_progress = held_import;
    }
    note(std::string("font ") + ImGui::GetFont()->GetDebugName());
    s.started = true;
  }
  if (s.step >= static_cast<int>(std::size(kRun))) return;
  const Step& step = kRun[s.step];
  if (++s.frames_in_step > 20 * kPhaseFrames) {
    fault("step " + std::to_string(s.step) + " never came");
    release_import();
    g_quit = true;
    platform->quit_requested = true;
    s.step = static_cast<int>(std::size(kRun));
    return;
  }
  if (s.frames_in_step < 3) return;  // each click's frame settles first
  if (s.scene.phase == Phase::kFirstTab && s.scene.frames == 0 && !step.ready(host, *model)) return;
  if (step.scene != nullptr && !look_at_scene(host, platform, step.scene, step.about)) return;
  const Item* target = step.target ? step.target(host, *model) : nullptr;
  if (step.target && !target) return;
  if (step.then) step.then(host, *model, platform);
  if (target) click(platform, *target);
  ++s.step;
  s.frames_in_step = 0;
  s.scene = Scene{};
}

}  // namespace hand::pages
