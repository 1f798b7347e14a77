// The runs by the mouse: the first run from the dashboard, and the road of a wrong key.
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "hand.hpp"

namespace hand {
namespace {

void note(const std::string& fact) { std::fprintf(stderr, "[hand] first-run: %s\n", fact.c_str()); }

std::filesystem::path kept_key() {
  const char* user = std::getenv("SABLON_USER_DIR");
  return std::filesystem::path(user ? user : "") / "wii-common-key.bin";
}

// One step of the first run: on the first frame on which its condition holds and its target has settled,
// it notes what it sees and clicks the target (or only points at it).
struct Step {
  bool (*ready)(Host&, LauncherModel&);
  const Item* (*target)(Host&, LauncherModel&);
  void (*see)(Host&, LauncherModel&);
  bool point_only = false;
};

// What the game panel writes out of the first steps, while the key is missing.
std::string first_steps_fact(Host& host) {
  std::string said = "none";
  for (const char* line : {"First choose the Wii common key in Settings, then import the game WAD here.",
                           "Select the common key in Settings to finish importing this WAD."})
    if (host.items.shows_text(line)) said = std::string("\"") + line + "\"";
  return ", first steps " + said;
}

// The key's row as the key's page shows it after a key change imported the WAD: the file chosen, and the
// import's outcome.
std::string key_import_fact(Host& host) {
  return std::string(", \"key.txt\" ") + yes_no(host.items.shows_text("key.txt")) + ", told \"" +
         (host.items.shows_text("demo.wad was imported with this key.") ? "demo.wad was imported with this key." : "") +
         "\"";
}

const Step kFirstRun[] = {
    // The dashboard before anything is chosen.
    {always, [](Host& host, LauncherModel&) { return settled(host, "Import game WAD"); },
     [](Host& host, LauncherModel&) {
       note(std::string("dashboard: \"Game WAD\" ") + yes_no(host.items.shows_text("Game WAD")) +
            ", \"Not selected\" " + yes_no(host.items.shows_text("Not selected")) + ", \"Import game WAD\" enabled " +
            yes_no(enabled(host.items.find("Import game WAD"))) + first_steps_fact(host));
     }},
    {always, row<kWad>, [](Host& host, LauncherModel&) { note("WAD browser lists: " + browser_files(host.items)); }},
    {always, use_file, nothing},
    // Back on the dashboard: the WAD waits for the key.
    {[](Host& host, LauncherModel& m) { return !browsing(host) && m.pending_disc_path[0] != '\0'; },
     [](Host& host, LauncherModel&) { return settled(host, "Settings"); },
     [](Host& host, LauncherModel& m) {
       note(std::string("WAD chosen: job ") + yes_no(m.job_busy || m.status_text[0] != '\0') + ", \"demo.wad\" " +
            yes_no(host.items.shows_text("demo.wad")) + ", key hint " +
            yes_no(host.items.find("(?)##Select the common key in Settings to finish importing this WAD.") != nullptr) +
            first_steps_fact(host));
     }},
    // The key block in Settings; a file that holds no key first.
    {always, key_button,
     [](Host& host, LauncherModel&) {
       note(std::string("key block: \"Wii common key\" ") + yes_no(host.items.shows_text("Wii common key")) +
            ", \"Not selected\" " + yes_no(host.items.shows_text("Not selected")) + ", \"Required\" " +
            yes_no(host.items.shows_text("Required")));
     }},
    {always, row<kShortKey>,
     [](Host& host, LauncherModel&) { note("key browser lists: " + browser_files(host.items)); }},
    {always, use_file, nothing},
    {[](Host& host, LauncherModel& m) {
       return m.media_key_error[0] != '\0' && host.items.shows_text("File rejected");
     },
     [](Host& host, LauncherModel& m) { return settled(host, std::string("(?)##") + m.media_key_error); }, nothing,
     true},
    // The host's text shows in the tooltip while the pointer rests on the marker.
    {[](Host& host, LauncherModel& m) { return shown_in_order(host.items, {"File rejected", m.media_key_error}); },
     key_button,
     [](Host&, LauncherModel& m) {
       note(std::string("rejected: job ") + yes_no(m.job_busy) + ", tooltip \"" + m.media_key_error + "\"");
     }},
    {always, row<kKey>, nothing},
    {always, use_file, nothing},
    // The right key starts the import by itself; it waits while its window is read. (A window that sizes
    // itself to its content draws nothing on its first frame.)
    {[](Host& host, LauncherModel& m) {
       return m.job_busy && host.items.shows_text("Setup progress") &&
              host.items.shows_text("Checking and importing game files...");
     },
     nullptr,
     [](Host& host, LauncherModel&) {
       note(std::string("import started: ") +
            yes_no(shown_in_order(host.items, {"Setup progress", "Import game WAD", "Please wait",
                                               "Sablon Launcher Demo", "Checking and importing game files..."})) +
            ", \"File rejected\" " + yes_no(host.items.shows_text("File rejected")));
       release_import();
     }},
    // Imported; then the key block's "Clear".
    {[](Host& host, LauncherModel& m) { return !m.job_busy && !host.items.shows_text("Setup progress"); },
     [](Host& host, LauncherModel&) {
       return settled(host, "the key's Clear", item_after(host.items, "Select key file...", "Clear"));
     },
     [](Host& host, LauncherModel& m) {
       note(std::string("imported: error \"") + m.error_text + "\", \"Ready\" " +
            yes_no(host.items.shows_text("Ready")) + ", \"wii-common-key.bin\" " +
            yes_no(host.items.shows_text("wii-common-key.bin")) + key_import_fact(host) + ", PLAY enabled " +
            yes_no(enabled(host.items.find("##play"))) + ", " + page_scroll_fact());
     }},
    // Cleared, the key is gone, and Play waits for it; the key is chosen again.
    {[](Host& host, LauncherModel& m) { return !m.media_key_present && host.items.shows_text("Required"); }, key_button,
     [](Host& host, LauncherModel&) {
       note(std::string("cleared: \"File rejected\" ") + yes_no(host.items.shows_text("File rejected")) +
            ", \"Not selected\" " + yes_no(host.items.shows_text("Not selected")) + ", kept key " +
            yes_no(std::filesystem::exists(kept_key())) + ", PLAY enabled " +
            yes_no(enabled(host.items.find("##play"))));
     }},
    {always, row<kKey>, nothing},
    {always, use_file, nothing},
    {[](Host& host, LauncherModel& m) {
       return !browsing(host) && m.media_key_present && host.items.shows_text("Ready") &&
              enabled(host.items.find("##play"));
     },
     play,
     [](Host& host, LauncherModel& m) {
       note(std::string("key again: job ") + yes_no(m.job_busy) + ", kept key " +
            yes_no(std::filesystem::exists(kept_key())));
       host.played = true;
     }},
};

void wrong_key_note(const std::string& fact) { std::fprintf(stderr, "[hand] wrong-key: %s\n", fact.c_str()); }

// The failure's heading as the panel writes it, "" when none.
std::string failure_heading(Host& host) {
  for (const char* heading : {"Import failed: demo.wad", "Import failed: truncated.wad", "Import failed"})
    if (host.items.shows_text(heading)) return heading;
  return "";
}

// The sentence written under a failure's heading: what a person can do, as the import gave it.
std::string failure_action(Host& host) {
  for (const char* action : {"The WAD does not open with this common key. Choose the key that belongs to it.",
                             "The copy is incomplete: copy or download the WAD again."})
    if (host.items.shows_text(action)) return action;
  return "";
}

// What the game panel says of the game: the WAD it names, the failure beside it (its reason once, in the
// "(?)" whose tip it is), what to do about it and whether Play still runs the game installed before, and Play.
std::string panel_facts(Host& host, LauncherModel& m) {
  // The failure's sentence names its WAD too: the panel's own naming is looked for outside it.
  std::string text = host.items.text();
  for (std::size_t at; m.error_text[0] != '\0' && (at = text.find(m.error_text)) != std::string::npos;)
    text.erase(at, std::strlen(m.error_text));
  return std::string("names demo.wad ") + yes_no(text.find("demo.wad") != std::string::npos) + ", \"Not selected\" " +
         yes_no(host.items.shows_text("Not selected")) + ", \"No game installed\" " +
         yes_no(host.items.shows_text("No game installed")) + ", failure \"" + failure_heading(host) +
         "\", reason written out " + yes_no(m.error_text[0] != '\0' && host.items.shows_text(m.error_text)) +
         ", in its (?) " + yes_no(m.error_text[0] != '\0' && host.items.find("(?)##" + std::string(m.error_text))) +
         ", action \"" + failure_action(host) + "\", still runs demo.wad " +
         yes_no(host.items.shows_text("Play still runs demo.wad.")) + ", PLAY enabled " +
         yes_no(enabled(host.items.find("##play")));
}

// The frames the launcher has drawn, counted by the frame hook; the first import's reports each wait for
// a few of them, so that every fraction it reports is drawn, as a large WAD's slower steps would be.
constexpr int kFramesPerReport = 8;
int g_imports = 0;
TrelkLauncherCPrepareProgressFn g_counted_import = nullptr;
TrelkLauncherCProgressFn g_progress = nullptr;
void slow_progress(void* job, float fraction, const char* text) {
  g_progress(job, fraction, text);
  const int until = g_frames + kFramesPerReport;
  while (g_frames < until && !g_quit) SDL_Delay(1);
}
int counted_import(const char* source, char* result, int result_size, char* error, int error_size,
                   TrelkLauncherCProgressFn progress, void* job) {
  const bool first = ++g_imports == 1;
  g_progress = progress;
  return held_import(source, result, result_size, error, error_size, first ? slow_progress : progress, job);
}

const Item* settings_button(Host& host, LauncherModel&) { return browsing(host) ? nullptr : settled(host, "Settings"); }
const Item* back_button(Host& host, LauncherModel&) { return browsing(host) ? nullptr : settled(host, "< Back"); }
const Item* import_button(Host& host, LauncherModel&) {
  return browsing(host) ? nullptr : settled(host, "Import game WAD");
}
bool idle_panel(Host& host, LauncherModel& m) {
  return !browsing(host) && !m.job_busy && !host.items.shows_text("Setup progress") &&
         host.items.shows_text("Import game WAD");
}
constexpr char kWrongKey[] = "wrong.bin", kTruncated[] = "truncated.wad";
constexpr int kHeldFrames = 40;

const Step kWrongKeyRoad[] = {
    {always, settings_button, [](Host& host, LauncherModel& m) { wrong_key_note("start: " + panel_facts(host, m)); }},
    {always, key_button, nothing},
    {always, row<kWrongKey>, nothing},
    {always, use_file, nothing},
    // A well-formed wrong key is taken: nothing tells it apart before an import.
    {[](Host& host, LauncherModel& m) {
       return !browsing(host) && m.media_key_present && host.items.shows_text("Ready");
     },
     back_button, [](Host&, LauncherModel&) { wrong_key_note("wrong key taken: yes"); }},
    {always, import_button, nothing},
    {always, row<kWad>, nothing},
    {always, use_file, nothing},
    // The import under the wrong key, held at its start while its window is drawn.
    {[](Host& host, LauncherModel& m) {
       return m.job_busy && host.items.shows_text("Setup progress") && host.frames_in_step >= kHeldFrames;
     },
     nullptr, [](Host&, LauncherModel&) { release_import(); }},
    {[](Host& host, LauncherModel& m) { return idle_panel(host, m) && m.error_text[0] != '\0'; }, settings_button,
     [](Host& host, LauncherModel& m) {
       bool forward = host.bar_fills.size() >= 2;
       int top = 0;
       for (std::size_t i = 1; i < host.bar_fills.size(); ++i) forward &= host.bar_fills[i] >= host.bar_fills[i - 1];
       for (const int fill : host.bar_fills) top = std::max(top, fill);
       std::string fills;
       for (const int fill : host.bar_fills) fills += " " + std::to_string(fill);
       wrong_key_note(std::string("bar forward only: ") + yes_no(forward) + ", moved " + yes_no(top > 0) +
                      ", waiting shown as a band " + yes_no(host.sweep_frames > 0 && host.sweep_narrow) +
                      ", fraction shown as it is " + yes_no(host.bar_true));
       std::fprintf(stderr, "[hand] bar fills:%s\n", fills.c_str());
       wrong_key_note("refused: " + panel_facts(host, m));
       wrong_key_note(std::string("reason: ") + m.error_text);
     }},
    {always, key_button,
     [](Host& host, LauncherModel&) {
       wrong_key_note("key row after the refusal: " + key_row(host.items));
       // Where the state's line is drawn, for the picture of this frame: from the key button's left to the
       // right of the "(?)" beside the state, which stands under the buttons, and the line's bottom.
       const Item* button = host.items.find("Select key file...");
       for (const Item& item : host.items.items()) {
         if (button == nullptr || !item.label.starts_with("(?)##") || item.y0 < button->y1 - 1) continue;
         std::fprintf(stderr, "[hand] key state line: %d %d %d\n", static_cast<int>(button->x0),
                      static_cast<int>(item.x1), static_cast<int>(item.y1));
         break;
       }
     }},
    {always, row<kKey>, nothing},
    {always, use_file, nothing},
    // The right key: the refused WAD is imported again by itself.
    {[](Host& host, LauncherModel& m) {
       return !browsing(host) && !m.job_busy && m.media_source[0] != '\0' && !host.items.shows_text("Setup progress");
     },
     back_button,
     [](Host& host, LauncherModel& m) {
       wrong_key_note("right key: imports " + std::to_string(g_imports) + ", error \"" + m.error_text + "\", key row " +
                      key_row(host.items) + ", told " +
                      yes_no(host.items.shows_text("demo.wad was imported with this key.")));
     }},
    {idle_panel, import_button,
     [](Host& host, LauncherModel& m) { wrong_key_note("imported: " + panel_facts(host, m)); }},
    {always, row<kTruncated>, nothing},
    {always, use_file, nothing},
    {[](Host& host, LauncherModel& m) { return idle_panel(host, m) && m.error_text[0] != '\0'; }, play,
     [](Host& host, LauncherModel& m) {
       wrong_key_note("cut short: " + panel_facts(host, m));
       host.played = true;
     }},
};

const char* const kWrongKeyShots[] = {"start", nullptr,     nullptr,    nullptr,   "wrong-key",   nullptr,
                                      nullptr, nullptr,     "held",     "refused", "key-refused", nullptr,
                                      nullptr, "right-key", "imported", nullptr,   nullptr,       "cut-short"};
static_assert(std::size(kWrongKeyShots) == std::size(kWrongKeyRoad));

}  // namespace

// The longest run of the progress bar's fill colour on any row of the "Setup progress" window, read from
// the frame just drawn; -1 while the window is not up.
int progress_bar_width(const LauncherPlatform* platform) {
  ImGuiWindow* window = ImGui::FindWindowByName("Setup progress");
  if (window == nullptr || !window->Active || !platform) return 0;
  return static_cast<int>(window->WorkRect.GetWidth() * ImGui::GetIO().DisplayFramebufferScale.x);
}

int progress_fill(const LauncherPlatform* platform) {
  ImGuiWindow* window = ImGui::FindWindowByName("Setup progress");
  if (window == nullptr || !window->Active || !platform || !platform->window) return -1;
  const ImGuiIO& io = ImGui::GetIO();
  const float sx = io.DisplayFramebufferScale.x, sy = io.DisplayFramebufferScale.y;
  const int frame_width = static_cast<int>(io.DisplaySize.x * sx),
            frame_height = static_cast<int>(io.DisplaySize.y * sy);
  const int x0 = std::max(0, static_cast<int>(window->Rect().Min.x * sx));
  const int x1 = std::min(frame_width, static_cast<int>(window->Rect().Max.x * sx));
  const int y0 = std::max(0, static_cast<int>(window->Rect().Min.y * sy));
  const int y1 = std::min(frame_height, static_cast<int>(window->Rect().Max.y * sy));
  if (x1 <= x0 || y1 <= y0) return -1;
  const int w = x1 - x0, h = y1 - y0;
  std::vector<u8> pixels(static_cast<std::size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x0, frame_height - y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  const ImU32 fill = ImGui::GetColorU32(ImGuiCol_PlotHistogram);
  const int r = fill & 0xFF, g = (fill >> 8) & 0xFF, b = (fill >> 16) & 0xFF;
  int longest = 0;
  for (int y = 0; y < h; ++y) {
    int run = 0;
    for (int x = 0; x < w; ++x) {
      const u8* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
      const bool filled = std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
      run = filled ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

void wrong_key_frame(Host& host, LauncherModel* model, LauncherPlatform* platform) {
  if (!model || host.played || host.step >= static_cast<int>(std::size(kWrongKeyRoad))) return;
  if (!g_counted_import && model->disc_prepare_progress != counted_import) {
    g_host_import = model->disc_prepare_progress;
    g_counted_import = counted_import;
    model->disc_prepare_progress = counted_import;
  }
  const Step& step = kWrongKeyRoad[host.step];
  const Item* target = step.target ? step.target(host, *model) : nullptr;
  if (!step.ready(host, *model) || (step.target && !target)) return;
  step.see(host, *model);
  if (kWrongKeyShots[host.step] != nullptr) shot(platform, kWrongKeyShots[host.step]);
  if (target) click(platform, *target);
  ++host.step;
  host.frames_in_step = 0;
}

void first_run_frame(Host& host, LauncherModel* model, LauncherPlatform* platform) {
  if (!model || host.played || host.step >= static_cast<int>(std::size(kFirstRun))) return;
  if (!g_host_import && model->disc_prepare_progress != held_import) {
    g_host_import = model->disc_prepare_progress;
    model->disc_prepare_progress = held_import;
  }
  const Step& step = kFirstRun[host.step];
  // The target is looked at on every frame, so that it has settled by the frame the step is ready on.
  const Item* target = step.target ? step.target(host, *model) : nullptr;
  if (!step.ready(host, *model) || (step.target && !target)) return;
  step.see(host, *model);
  if (target && step.point_only) point_at(platform, *target);
  if (target && !step.point_only) click(platform, *target);
  ++host.step;
  host.frames_in_step = 0;
}

}  // namespace hand
