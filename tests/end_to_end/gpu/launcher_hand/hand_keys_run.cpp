// The first run without the mouse: by xdotool's keys alone, or by the virtual pad's buttons alone.
#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "hand.hpp"

// The run without the mouse keeps its names apart from the other runs'.
namespace hand::by_keys_or_pad {
namespace {

// The imports the host ran in a run without the mouse, counted on their way to the host's own.
std::atomic<int> g_nav_imports{0};
int nav_counted_import(const char* source, char* result, int result_size, char* error, int error_size,
                       TrelkLauncherCProgressFn progress, void* job) {
  ++g_nav_imports;
  return g_host_import(source, result, result_size, error, error_size, progress, job);
}

// The keys the host took in a run without the mouse (each one's import, if it begins one, is under way as
// the key is taken), counted on their way to the host's own check.
std::atomic<int> g_nav_keys{0};
int (*g_host_key_set)(const char*, char*, int, void*) = nullptr;
int nav_counted_key(const char* path, char* error, int error_size, void* model) {
  const int ok = g_host_key_set(path, error, error_size, model);
  if (ok != 0) ++g_nav_keys;
  return ok;
}

// The first run without the mouse. Each step waits for its condition, moves the focus to its target and
// presses it (or goes back, or types), as a person at the keyboard or the pad does.
enum class Press { kActivate, kBack, kTypeKeyPath, kNone };

struct NavStep {
  bool (*ready)(Host&, LauncherModel&);
  const Item* (*target)(Host&, LauncherModel&);
  void (*see)(Host&, LauncherModel&);
  Press press;
  Press press_by_pad;             // the pad types nothing: it picks from the list
  bool (*skip)(Host&) = nullptr;  // true: the step is left out
};

void noted(Host& host, const std::string& fact) {
  std::fprintf(stderr, "[hand] %s: %s\n", host.keys ? "keys" : "pad", fact.c_str());
}

std::filesystem::path home_file(const char* name) {
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "") / name;
}

const Item* named(Host& host, const char* label) { return host.items.find(label); }
template <const char* kName>
const Item* row_named(Host& host, LauncherModel&) {
  return host.items.find(std::string(kName) + "##row");
}
constexpr char kWrongKey[] = "wrong.bin";
bool on_settings(Host& host, LauncherModel& m) {
  return m.view == kViewSettings && !browsing(host) && named(host, "Select key file...") != nullptr;
}
bool on_dashboard(Host& host, LauncherModel& m) {
  return m.view == kViewDashboard && !browsing(host) && !m.job_busy && named(host, "Import game WAD") != nullptr;
}
const Item* settings_button(Host& host, LauncherModel&) { return named(host, "Settings"); }
const Item* key_file_button(Host& host, LauncherModel&) { return named(host, "Select key file..."); }
const Item* import_button(Host& host, LauncherModel&) { return named(host, "Import game WAD"); }

// The WAD chosen from the dashboard: the import button, then the WAD's row, which Enter or A takes.
constexpr NavStep wad_step(int which, bool (*skip)(Host&) = nullptr) {
  constexpr NavStep kSteps[2] = {
      {on_dashboard, import_button, nothing, Press::kActivate, Press::kActivate},
      {[](Host& host, LauncherModel&) { return browsing(host) && host.items.find("demo.wad##row") != nullptr; },
       row<kWad>, nothing, Press::kActivate, Press::kActivate},
  };
  NavStep step = kSteps[which];
  step.skip = skip;
  return step;
}
bool not_reimporting(Host& host) { return !host.reimport; }

const NavStep kNavRun[] = {
    {[](Host& host, LauncherModel& m) { return on_dashboard(host, m); }, settings_button,
     [](Host& host, LauncherModel&) {
       noted(host, std::string("dashboard: \"Not selected\" ") + yes_no(host.items.shows_text("Not selected")));
     },
     Press::kActivate, Press::kActivate},
    // A 16-byte key that is not the WAD's: the key block takes it.
    {on_settings, key_file_button, nothing, Press::kActivate, Press::kActivate},
    {[](Host& host, LauncherModel&) { return browsing(host) && host.items.find("wrong.bin##row") != nullptr; },
     row_named<kWrongKey>, nothing, Press::kActivate, Press::kActivate},
    {[](Host& host, LauncherModel& m) { return on_settings(host, m) && m.media_key_present; }, nullptr,
     [](Host& host, LauncherModel&) {
       noted(host, std::string("wrong key: \"Ready\" ") + yes_no(host.items.shows_text("Ready")));
     },
     Press::kBack, Press::kBack},
    // The WAD, whose import fails under that key.
    wad_step(0),
    wad_step(1),
    {[](Host& host, LauncherModel& m) { return on_dashboard(host, m) && g_nav_imports >= 1; }, settings_button,
     [](Host& host, LauncherModel&) {
       // The panel says why in words a person can act on, in the "(?)" beside the failure, which Tab and
       // the arrows reach and whose tip is that sentence: each drawn "(?)" that speaks of the key, whole.
       std::string told;
       for (const Item& item : host.items.items())
         if (item.label.starts_with("(?)##") && item.label.find("common key") != std::string::npos)
           told += (told.empty() ? "\"" : " | \"") + item.label.substr(5) + "\"";
       noted(host, std::string("wrong key's import: \"Import failed: demo.wad\" ") +
                       yes_no(host.items.shows_text("Import failed: demo.wad")) + ", the panel's (?) says " + told);
     },
     Press::kActivate, Press::kActivate},
    // The right key: typed and accepted with Enter, or picked from the list by the pad.
    {on_settings, key_file_button,
     [](Host& host, LauncherModel&) { noted(host, "key row after the failure: " + key_row(host.items)); },
     Press::kActivate, Press::kActivate},
    {[](Host& host, LauncherModel&) { return browsing(host) && host.items.find("key.txt##row") != nullptr; },
     [](Host& host, LauncherModel& m) {
       return host.keys ? named(host, "##builtin_picker_selected") : row_named<kKey>(host, m);
     },
     nothing, Press::kTypeKeyPath, Press::kActivate},
    // The key's change imports the WAD that failed for want of it: a second import.
    // (The key's import, had it begun, was under way as the key was taken: once no job runs, it is over.)
    {[](Host& host, LauncherModel& m) { return !browsing(host) && !m.job_busy && g_nav_keys >= 2; }, nullptr,
     [](Host& host, LauncherModel&) {
       noted(host, std::string("right key: import started ") + yes_no(g_nav_imports >= 2));
       host.reimport = g_nav_imports < 2;
     },
     Press::kNone, Press::kNone},
    {[](Host& host, LauncherModel& m) { return on_settings(host, m) && !m.job_busy; }, nullptr,
     [](Host& host, LauncherModel&) { noted(host, "key row after the right key: " + key_row(host.items)); },
     Press::kBack, Press::kBack},
    // Without that, the WAD is chosen again by hand.
    wad_step(0, not_reimporting),
    wad_step(1, not_reimporting),
    // Installed: the panel names the WAD, and Play runs it.
    {[](Host& host, LauncherModel& m) {
       return on_dashboard(host, m) && m.error_text[0] == '\0' && enabled(host.items.find("##play"));
     },
     play,
     [](Host& host, LauncherModel& m) {
       noted(host, std::string("imported: error \"") + m.error_text + "\", \"demo.wad\" " +
                       yes_no(host.items.shows_text("demo.wad")) + ", \"Not selected\" " +
                       yes_no(host.items.shows_text("Not selected")) + ", PLAY enabled " +
                       yes_no(enabled(host.items.find("##play"))));
       host.played = true;
     },
     Press::kActivate, Press::kActivate},
};

// The window's frame pictured at a step, as it is when the step's target has the focus and before it is
// pressed: the browser with the WAD's row chosen, the home page with the failed import under the wrong
// key, Settings saying the key does not open the WAD, Settings with the right key set and the home page
// after the import, whose panel (or key row) the step's note reads on the same frame.
const char* const kNavShots[] = {nullptr,       nullptr, nullptr, nullptr,   nullptr, "wad-chosen", "import-failed",
                                 "key-refused", nullptr, nullptr, "key-set", nullptr, nullptr,      "home-imported"};
static_assert(std::size(kNavShots) == std::size(kNavRun));

// The key that moves the focus towards `target`: in the browser's list, from one of its rows to another,
// the arrow towards it; elsewhere Tab.
std::string list_key(Host& host, const Item& target) {
  const Item* at = nullptr;
  for (const auto& item : host.items.items())
    if (item.id != 0 && item.id == GImGui->NavId) at = &item;
  if (at == nullptr || !at->label.ends_with("##row") || !target.label.ends_with("##row")) return "Tab";
  return target.centre_y() < at->centre_y() ? "Up" : "Down";
}

const Item* focused_item(const Host& host) {
  for (const auto& item : host.items.items())
    if (item.id != 0 && item.id == GImGui->NavId) return &item;
  return nullptr;
}

// A move of the focus by a key, whose arrival the frames after it watch for.
void send_nav_key(Host& host, const LauncherPlatform* platform, const std::string& key) {
  host.tabbed_from = GImGui->NavId;
  host.frames_since_key = 0;
  host.nav_key = key == "Tab" ? ImGuiKey_Tab : key == "Up" ? ImGuiKey_UpArrow : ImGuiKey_DownArrow;
  host.nav_key_name = key;
  host.nav_key_seen = false;
  send_keys(platform, "key " + key);
}

}  // namespace

// Frames a page that has just opened shows before the run without the mouse acts on it.
constexpr int kPageFrames = 6;

// One frame of the run without the mouse: a key or a tap at most, once the last one has shown.
void nav_run_frame(Host& host, LauncherModel* model, LauncherPlatform* platform) {
  if (host.by_pad && host.navigator.tapping()) return;
  if (!model || host.played) return;
  if (!g_host_import && model->disc_prepare_progress != nav_counted_import) {
    g_host_import = model->disc_prepare_progress;
    model->disc_prepare_progress = nav_counted_import;
  }
  if (!g_host_key_set && model->media_key_set != nav_counted_key) {
    g_host_key_set = model->media_key_set;
    model->media_key_set = nav_counted_key;
  }
  ++host.frames_since_key;
  // A page that has just opened is let show before a key or a tap goes, as a person's hand waits for it:
  // the page may yet give its first focus to another item. But on the first visit of each page (and of
  // the browser) the key or tap goes at once, as a quick hand's does: the page's first frames take it.
  const int page = browsing(host) ? -2 : model->view;
  if (page != host.nav_view) {
    host.nav_view = page;
    host.nav_view_frames = 0;
    host.nav_view_early = host.early_pages.insert(page).second;
    if (host.nav_view_early)
      std::fprintf(stderr, "[hand] first frame: %s\n",
                   page == -2               ? "browser"
                   : page == kViewSettings  ? "settings"
                   : page == kViewDashboard ? "dashboard"
                                            : "other");
  }
  if (++host.nav_view_frames < kPageFrames && !host.nav_view_early) return;
  while (host.step < static_cast<int>(std::size(kNavRun)) && kNavRun[host.step].skip && kNavRun[host.step].skip(host))
    ++host.step;
  if (host.step >= static_cast<int>(std::size(kNavRun))) return;
  const NavStep& step = kNavRun[host.step];
  if (!step.ready(host, *model)) return;
  const Item* target = step.target ? step.target(host, *model) : nullptr;
  if (step.target && !target) return;
  if (target && GImGui->NavId != target->id) {
    if (host.by_pad) {
      // The pad's navigation wakes at its first press, which must land on an item: after it, a page
      // whose focus is on nothing is one the pad cannot use.
      // (On a page's first frame its first focus has yet to land.)
      if (host.navigator.taps() > 0 && host.nav_view_frames > 1 && focused_item(host) == nullptr && !host.noted_fault) {
        noted(host, "fault: the focus is on nothing on step " + std::to_string(host.step));
        host.noted_fault = true;
      }
      host.navigator.reach(host.items, target);
    } else if (host.nav_key != ImGuiKey_None && ImGui::IsKeyDown(host.nav_key)) {
      host.nav_key_seen = true;
      host.frames_since_key = 0;
    } else if (host.nav_key == ImGuiKey_None || (host.nav_key_seen && GImGui->NavId != host.tabbed_from)) {
      // The next key goes once the last one has come and moved the focus (on a page's first frame the
      // page's own first focus moves it too): Tab, or in the browser's list, where Tab stops once, the
      // arrows towards the row.
      send_nav_key(host, platform, list_key(host, *target));
    } else if (host.nav_key_seen && host.frames_since_key > 2) {
      // The key came and went, and the page drew the frame after it, its focus where it was.
      const Item* at = focused_item(host);
      if (!host.noted_fault)
        noted(host, "fault: " + host.nav_key_name + " left the focus on " + (at ? at->label : std::string("nothing")));
      host.noted_fault = true;
      send_nav_key(host, platform, list_key(host, *target));
    }
    return;
  }
  step.see(host, *model);
  if (kNavShots[host.step] != nullptr) shot(platform, kNavShots[host.step]);
  switch (host.by_pad ? step.press_by_pad : step.press) {
    case Press::kActivate:
      if (host.by_pad)
        host.navigator.tap(SDL_GAMEPAD_BUTTON_SOUTH);
      else
        send_keys(platform, "key Return");
      break;
    case Press::kBack:
      if (host.by_pad)
        host.navigator.tap(SDL_GAMEPAD_BUTTON_EAST);
      else
        send_keys(platform, "key Escape");
      break;
    case Press::kTypeKeyPath:
      send_keys(platform, "type -- '" + home_file(kKey).string() + "'");
      send_keys(platform, "key Return");
      break;
    case Press::kNone: break;
  }
  host.frames_since_key = 0;
  host.tabbed_from = 0;
  host.nav_key = ImGuiKey_None;
  host.noted_fault = false;
  ++host.step;
  host.frames_in_step = 0;
}

}  // namespace hand::by_keys_or_pad
