// The program of a game package, driven by hand on its launcher through the launcher's frame hook, with
// xdotool clicks at the items the frame drew, as a person would click them. It plugs in a virtual gamepad
// before it starts and prints the pad's GUID first, before the program's output goes to game.log.
// - By default it opens player 1's configuration on the dashboard, chooses the pad as the input source,
//   binds the remote's A to the pad's left shoulder by capture and presses Play; once the launcher's
//   window has gone the pad holds that button, which the game run must hand to remote 1 as A. It finds
//   the binding by the row name the page gives it, and notes the names of the page's rows in their order
//   ("[hand] rows: NAME|NAME|..." on standard error).
// - With SABLON_HAND=mods it opens the Mods page, switches "HOME button lock" on and presses Play.
// - With SABLON_HAND=panel it waits for the game panel to show an import's failure or a key's refusal and
//   notes the help texts the panel shows ("[hand] panel: TEXT" lines on standard error), then closes the
//   launcher.
// - With SABLON_HAND=first-run it goes through a first run from the dashboard, as a person does it: the
//   game WAD chosen in the built-in browser, then in Settings a key file the host refuses, then the right
//   one, which starts the import; the key cleared and chosen again; then Play. The import waits until the
//   "Setup progress" window has been read. What it sees on the way is noted as "[hand] first-run: ..."
//   lines; the key files are those of the folder HOME names, the browser's start.
// - With SABLON_HAND=wrong-key it takes the road of a wrong key from the dashboard: a wrong 16-byte key
//   chosen in Settings, the WAD imported under it and refused, then the right key, under which the same WAD
//   is imported by itself, then a WAD cut short that is refused while the installed one stays the game,
//   then Play. The first import is held at its start for a while, as a large WAD's reading holds it, and
//   the "Setup progress" bar's filled width is read from every frame drawn meanwhile. What it sees is
//   noted as "[hand] wrong-key: ..." lines, and the window's frame is captured at each note into
//   SABLON_HAND_SHOTS/NAME.png.
// - With SABLON_HAND=keys (xdotool keys alone) or SABLON_HAND=pad (the virtual pad's buttons alone) it goes
//   through the first run without the mouse, the wrong key's road included: in Settings a 16-byte key that
//   is not the WAD's (HOME's wrong.bin), then the WAD, whose import fails, then the right key (key.txt:
//   typed into the browser's name box and accepted with Enter by keys, taken from the list by the pad),
//   which imports the WAD, then Play. The focus is moved as a person moves it (Tab and, inside the
//   browser's list, the arrows; or the d-pad) and the focused item is pressed with Enter or A, which on a
//   file of the browser's list takes it; Escape or B go back a page. What it sees is noted as
//   "[hand] MODE: ..." lines. A key that the window took and that left the focus where it was, and a focus
//   on nothing once the pad's first press has woken its navigation, are noted as "[hand] MODE: fault ...".
// - With SABLON_HAND=pad-pipe and SABLON_HAND_PAD=FIFO it presses the virtual pad's buttons that a person or a
//   script names, one name a line, in the named pipe FIFO (made beforehand with mkfifo), so that the whole first
//   run can be done by the pad alone while the window is watched. The names are a, b, x, y, up, down, left,
//   right, start, back, guide, lb, rb, ls and rs (SDL's own button names, as dpup or leftshoulder, serve too),
//   and a stick or trigger pushed all the way one way and let go by its name on the controller page (righty+);
//   each is tapped once, in order, from each launcher window's third frame on (once its page shows its focus),
//   and after each tap the focused item is noted as "[hand] pad-pipe: NAME -> LABEL" (LABEL empty when the focus
//   is on nothing; a name it does not know is noted as "[hand] pad-pipe: NAME ?"). Three more lines are no
//   buttons: "key KEYS" presses KEYS on the window with xdotool (as in "key Tab" or "key shift+Tab") and notes
//   the focus a few frames later in the same way; "shot NAME" puts the window's frame into
//   SABLON_HAND_SHOTS/NAME.png (into the current folder without it) and notes "[hand] pad-pipe: shot NAME";
//   "shows TEXT" notes whether the window shows TEXT ("[hand] pad-pipe: shows TEXT -> yes"); "close" closes the
//   launcher as its window's close does. One writer after another may write to the pipe, for example:
//     mkfifo /tmp/pad; SABLON_HAND=pad-pipe SABLON_HAND_PAD=/tmp/pad sablon-launcher-hand --launcher &
//     echo down > /tmp/pad; printf 'a\nshot settings\n' > /tmp/pad
// - With SABLON_HAND=walk it tries every arrow key's and then every d-pad button's move, from every item of
//   the dashboard, Settings, the controller page, Mods and the skip dialog, and notes where each landed
//   ("[hand] walk: PAGE: FROM -DIR-> TO"), each that landed on nothing usable ("[hand] walk: fault ...") and
//   the count ("[hand] walk: moves N"); then it closes the launcher.
// - With SABLON_HAND=pages it goes through a first run by clicks (a key the host refuses, a wrong 16-byte key,
//   the WAD refused under it, the right key that imports it) and looks at every page and dialog on the way:
//   the dashboard with nothing installed, with the import refused and with the WAD imported; Settings with no
//   key, a refused key and a key; both browsers; the import's progress window; the controller page; Mods; the
//   skip dialog; Settings' Restore Defaults question and, where the package can be rebuilt, its Optimize
//   question. Each is walked by Tab, its first Tab on its first frame and the rest at 1920 x 1080
//   ("[hand] pages: NAME tab cycle: | LABEL | ..."), then pictured into SABLON_HAND_SHOTS/NAME-WxH.png at that
//   size and at the window's smallest (at the end of a page that scrolls there too). Whatever is cut or
//   overlaps, an item Tab never reaches, a Tab that leaves the focus where it was and a cycle against the
//   reading order are noted as "[hand] pages: fault ...".
// - With SABLON_HAND=close-wait it chooses the key and the WAD by clicks, holds the import at its start and
//   closes the window as a person does (Alt+F4 through the window manager); it notes what the progress window
//   says once the close was taken ("[hand] close-wait: ..."), then lets the import finish.
// - With SABLON_HAND=skip it ticks "Skip launcher on boot" on the dashboard, confirms the question with
//   "Skip on Boot" and, once the launcher holds the setting, closes the launcher ("[hand] skip: confirmed").
// - With SABLON_HAND=view it notes the page of the launcher's first drawn frame ("[hand] view N" on
//   standard error, which goes to game.log) and closes the launcher.
// - With SABLON_HAND=place and SABLON_HAND_SIGNAL=FOLDER, once Play can be pressed it writes the launcher
//   window's X window number to FOLDER/launcher and presses Play when FOLDER/play exists (or closes the
//   launcher when FOLDER/quit does), so that the window can be looked at and moved first, as a person
//   would move it. Each launcher window the process opens is handled so, the two files taken away each
//   time.
// - With SABLON_HAND_PAUSE=FOLDER and SABLON_HAND_FIELDS=N,M,... the game run waits at the end of each of
//   those fields, once its picture is presented: it makes FOLDER/paused-N and goes on once FOLDER/resume-N
//   exists, so that what is done meanwhile (a picture of the window, a move of the mouse) meets that field. With
//   SABLON_HAND_RESIZE=LIBRARY as well, the renderer LIBRARY's window takes 1280 x 960 at the first field, as at Window
//   scale 2.
// In every mode each frame the launcher shows is looked at before it is shown, and the count of those frames
// and of those in which nothing was drawn (one colour from corner to corner) is noted at the end as
// "[hand] frames shown: N, undrawn: M".
// A command line that is no launcher mode is a direct run, as the program itself takes it.
#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/field_tick.hpp"
#include "app/game_run.hpp"
#include "app/launcher_modes.hpp"
#include "hand.hpp"
#include "launch/host_state.hpp"
#include "launch/wii_bindings.hpp"
#include "launcher/shell/input.hpp"
#include "platform/library.hpp"
#include "virtual_gamepads.hpp"

namespace {

using namespace hand;

constexpr const char* kPadName = "Sablon Test Pad";
// Frames a step may wait for what it clicks before the run gives up.
constexpr int kStepFrames = 600;

// The pad's button that the test binds to the remote's A: one that the renderer's own pad mapping, which
// a direct run uses, does not turn into A.
constexpr SDL_GamepadButton kBound = SDL_GAMEPAD_BUTTON_LEFT_SHOULDER;
constexpr int kRowA = static_cast<int>(sablon::launch::WiiRow::kA);

// The source combo of the configuration page, named by its id.
const sablon::testing::ScreenItem* source_combo(const sablon::testing::ItemRegistry& items) {
  return items.find("##csrc");
}

// The place mode: Play, once the test has had the window.
void place_frame(Host& host, LauncherModel* model, LauncherPlatform* platform) {
  // SDL numbers every window of the process anew: another number is the launcher opened again.
  const SDL_WindowID window = SDL_GetWindowID(platform->window);
  if (host.launcher_window != window) host.played = false;
  host.launcher_window = window;
  const Item* play = settled(host, "##play");
  // A click on Play is taken at once: the launch is asked for. One the window swallowed is a fault, named
  // and ending the run (no second click hides it).
  if (host.played && host.clicked_play && model && !launcher_model_launch_announced(model) &&
      ++host.frames_in_step == kStepFrames) {
    std::fprintf(stderr, "launcher hand: fault: the click on Play was not taken in %d frames\n", kStepFrames);
    platform->quit_requested = true;
  }
  if (host.played || !model || model->job_busy || !enabled(play)) return;
  const auto number =
      SDL_GetNumberProperty(SDL_GetWindowProperties(platform->window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0);
  if (!std::filesystem::exists(host.signal / "launcher")) {
    // Whole when it appears: written aside, then renamed.
    std::ofstream(host.signal / "launcher.part") << number << "\n";
    std::filesystem::rename(host.signal / "launcher.part", host.signal / "launcher");
  }
  const bool quit = std::filesystem::exists(host.signal / "quit");
  if (!quit && !std::filesystem::exists(host.signal / "play")) return;
  std::filesystem::remove(host.signal / (quit ? "quit" : "play"));
  std::filesystem::remove(host.signal / "launcher");
  if (quit) {
    platform->quit_requested = true;
  } else {
    click(platform, *play);
  }
  host.played = true;
  host.clicked_play = !quit;
  host.frames_in_step = 0;
}

void frame(void* context, LauncherModel* model, LauncherPlatform* platform, s32 stage) {
  auto* host = static_cast<Host*>(context);
  if (stage != 1 || !platform || !platform->window) return;
  if (host->items.context() != ImGui::GetCurrentContext()) {
    host->items.install(ImGui::GetCurrentContext());
    host->items.record_text();
  }
  host->items.next_frame();
  // Every frame the window shows is looked at; the count is noted when the launcher ends.
  ++host->frames_shown;
  if (!frame_drawn()) ++host->frames_undrawn;
  if (!host->signal.empty()) {
    place_frame(*host, model, platform);
    return;
  }
  if (host->pad_pipe) {
    by_pipe::frame(*host, platform);
    return;
  }
  if (host->walk) {
    walk::frame(*host, model, platform);
    return;
  }
  if (host->pages) {
    pages::frame(*host, model, platform);
    return;
  }
  if (host->close_wait) {
    close_wait::frame(*host, model, platform);
    return;
  }
  host->launcher_window = SDL_GetWindowID(platform->window);
  if (++host->frames_in_step > kStepFrames) {
    std::fprintf(stderr, "launcher hand: step %d found nothing to click among:", host->step);
    for (const auto& shown : host->items.items())
      std::fprintf(stderr, " \"%s\" (%.0f,%.0f %.0f,%.0f)", shown.label.c_str(), shown.x0, shown.y0, shown.x1,
                   shown.y1);
    std::fprintf(stderr, "\n");
    platform->quit_requested = true;
    g_quit = true;
    release_import();
    return;
  }
  ++g_frames;
  // The bar of the first import of the wrong-key road, on every frame it is drawn until that import has
  // been collected: the job's fraction once it reports one, and before that the waiting band, which takes
  // a fifth of the bar (and less as it enters and leaves), never a fill that reads as progress. The fill
  // is the job's fraction of the bar from the first report on.
  if (host->wrong_key && model && host->step >= 8 && host->step <= 9) {
    const int fill = progress_fill(platform);
    if (fill >= 0 && model->job_progress >= 0.0f) {
      host->bar_fills.push_back(fill);
      host->bar_true &= std::abs(fill - model->job_progress * progress_bar_width(platform)) <= 4.0f;
    } else if (fill >= 0) {
      ++host->sweep_frames;
      host->sweep_narrow &= fill <= progress_bar_width(platform) / 4;
    }
  }
  if (host->frames_in_step < 3) return;  // let each click's frame settle
  if (host->first_run) {
    first_run_frame(*host, model, platform);
    return;
  }
  if (host->wrong_key) {
    wrong_key_frame(*host, model, platform);
    return;
  }
  if (host->keys || host->by_pad) {
    by_keys_or_pad::nav_run_frame(*host, model, platform);
    return;
  }
  const sablon::testing::ScreenItem* item = nullptr;
  if (host->panel) {
    if (!model || model->job_busy) return;
    // An import's failure, else the key's refusal.
    const char* failure = model->error_text[0] != '\0' ? model->error_text : model->media_key_error;
    if (failure[0] == '\0') return;
    // The failure shows from the frame after the job ended: wait for a help text of the panel to hold it.
    bool shown = false;
    for (const auto& help : host->items.items())
      shown |= help.label.starts_with("(?)##") && help.label.find(failure) != std::string::npos;
    if (!shown) return;
    for (const auto& help : host->items.items()) {
      if (help.label.starts_with("(?)##")) std::fprintf(stderr, "[hand] panel: %s\n", help.label.c_str() + 5);
    }
    platform->quit_requested = true;
    return;
  }
  if (host->view) {
    if (model) std::fprintf(stderr, "[hand] view %d\n", model->view);
    platform->quit_requested = true;
    return;
  }
  if (host->skip) {
    if (!model) return;
    switch (host->step) {
      case 0: item = settled(*host, "Skip launcher on boot"); break;
      case 1: item = settled(*host, "Skip on Boot"); break;
      case 2:
        if (model->settings.skip_launcher != 1 || model->skip_confirm_open) return;
        std::fprintf(stderr, "[hand] skip: confirmed\n");
        platform->quit_requested = true;
        ++host->step;
        return;
      default: return;
    }
    if (!item) return;
    click(platform, *item);
    ++host->step;
    host->frames_in_step = 0;
    return;
  }
  if (host->mods) {
    bool disabled = false;
    sablon::launch::with_host_state([&](sablon::launch::HostState& state) { disabled = state.disable_home_menu; });
    switch (host->step) {
      case 0: item = host->items.find("Mods"); break;
      case 1: item = disabled ? nullptr : host->items.find("##enabled"); break;  // the one feature's switch
      case 2:
        if (!disabled || !model || model->job_busy) return;
        item = host->items.find("##play");
        break;
      default: return;
    }
    if (!item) return;
    click(platform, *item);
    host->played = host->step == 2;
    ++host->step;
    host->frames_in_step = 0;
    return;
  }
  switch (host->step) {
    case 0: item = host->items.find("Configure"); break;  // player 1's card
    case 1: item = source_combo(host->items); break;
    case 2:
      item = host->items.find(kPadName);
      // A click that came before the page could take it leaves the list shut: open it again.
      if (!item && host->frames_in_step % 60 == 59) item = source_combo(host->items);
      if (item && item->label != kPadName) {
        click(platform, *item);
        return;
      }
      break;
    case 3: {  // the A row's gamepad binding, which starts a capture
      if (!model || model->settings.controller_source[0] != kSourceGamepad) return;
      // Each binding button is named "SHOWN###ROW NAME##bindROW_SLOT".
      std::string rows;
      for (const auto& shown : host->items.items()) {
        const auto name_at = shown.label.find("###");
        const auto id_at = shown.label.find("##bind", name_at + 3);
        if (name_at == std::string::npos || id_at == std::string::npos || !shown.label.ends_with("_0")) continue;
        const std::string name = shown.label.substr(name_at + 3, id_at - name_at - 3);
        rows += (rows.empty() ? "" : "|") + name;
        if (name == "A") item = &shown;
      }
      if (item) std::fprintf(stderr, "[hand] rows: %s\n", rows.c_str());
      break;
    }
    case 4:  // the pad's button is held until the capture has taken it
      host->capture_hold = model && model->capturing;
      if (model && !model->capturing && model->settings.binding_pad[0][kRowA] == kBound + 1) {
        host->capture_hold = false;
        ++host->step;
        host->frames_in_step = 0;
      }
      return;
    case 5:
      if (!model || model->job_busy || !launcher_input_gamepad_at_rest(SDL_GetJoystickID(host->pad))) return;
      item = host->items.find("##play");
      break;
    default: return;
  }
  if (!item) return;
  click(platform, *item);
  host->played = host->step == 5;
  ++host->step;
  host->frames_in_step = 0;
}

// Runs inside SDL's joystick update on the main thread.
void update(void* context) {
  auto* host = static_cast<Host*>(context);
  if (host->pad_pipe) return;  // the pipe's taps alone move the pad
  const bool launcher_gone = host->launcher_window != 0 && !SDL_GetWindowFromID(host->launcher_window);
  const bool binding_run = !host->keys && !host->by_pad;
  SDL_SetJoystickVirtualButton(host->pad, kBound, host->capture_hold || (binding_run && host->played && launcher_gone));
}

struct Pause {
  std::filesystem::path folder;
  std::vector<u64> fields;
  std::string resize;  // the renderer library whose window is resized
};

void pause_at(void* context, u64 fields) {
  const auto* pause = static_cast<const Pause*>(context);
  if (fields == 1 && !pause->resize.empty()) {
    std::string error;
    const auto library = sablon::platform::SharedLibrary::open(pause->resize, error);
    using Resize = u32 (*)(u32, u32);
    const auto resize = library ? reinterpret_cast<Resize>(library.symbol("morvik_native_gx_resize_window")) : nullptr;
    if (!resize || !resize(1280, 960))
      std::fprintf(stderr, "launcher hand: the window keeps its size %s\n", error.c_str());
  }
  if (std::find(pause->fields.begin(), pause->fields.end(), fields) == pause->fields.end()) return;
  const std::string field = std::to_string(fields);
  std::ofstream(pause->folder / ("paused-" + field)) << field << "\n";
  while (!std::filesystem::exists(pause->folder / ("resume-" + field))) SDL_Delay(10);
}

}  // namespace

int main(int argc, char** argv) {
  if (!SDL_Init(SDL_INIT_GAMEPAD)) {
    std::fprintf(stderr, "launcher hand: %s\n", SDL_GetError());
    return 3;
  }
  static Host host;
  const char* hand = std::getenv("SABLON_HAND");
  host.mods = hand && std::string(hand) == "mods";
  host.view = hand && std::string(hand) == "view";
  host.skip = hand && std::string(hand) == "skip";
  host.panel = hand && std::string(hand) == "panel";
  host.first_run = hand && std::string(hand) == "first-run";
  host.wrong_key = hand && std::string(hand) == "wrong-key";
  if (const char* signal = std::getenv("SABLON_HAND_SIGNAL"); hand && std::string(hand) == "place" && signal)
    host.signal = signal;
  host.keys = hand && std::string(hand) == "keys";
  host.by_pad = hand && std::string(hand) == "pad";
  host.walk = hand && std::string(hand) == "walk";
  host.pages = hand && std::string(hand) == "pages";
  host.close_wait = hand && std::string(hand) == "close-wait";
  if (const char* pipe = std::getenv("SABLON_HAND_PAD"); hand && std::string(hand) == "pad-pipe") {
    if (pipe == nullptr || pipe[0] == '\0') {
      std::fprintf(stderr, "launcher hand: SABLON_HAND=pad-pipe needs SABLON_HAND_PAD, the pipe to read\n");
      return 2;
    }
    host.pad_pipe = true;
    by_pipe::start(pipe);
  }
  SDL_VirtualJoystickDesc desc = sablon::testing::VirtualGamepads::standard_gamepad(kPadName);
  desc.userdata = &host;
  desc.Update = update;
  const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
  host.pad = id ? SDL_OpenJoystick(id) : nullptr;
  host.navigator.use(host.pad);
  if (!host.pad) {
    std::fprintf(stderr, "launcher hand: %s\n", SDL_GetError());
    return 3;
  }
  char guid[64] = {};
  SDL_GUIDToString(SDL_GetJoystickGUIDForID(id), guid, sizeof guid);
  std::printf("%s\n", guid);
  std::fflush(stdout);
  sablon::app::set_launcher_frame_observer(frame, &host);
  static Pause pause;
  if (const char* folder = std::getenv("SABLON_HAND_PAUSE")) {
    pause.folder = folder;
    for (const char* at = std::getenv("SABLON_HAND_FIELDS"); at && *at;) {
      char* end = nullptr;
      pause.fields.push_back(std::strtoull(at, &end, 10));
      at = *end == ',' ? end + 1 : end;
    }
    if (const char* resize = std::getenv("SABLON_HAND_RESIZE")) pause.resize = resize;
    sablon::app::set_field_observer(pause_at, &pause);
  }
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  int status = 2;
  if (const auto launcher = sablon::app::run_launcher_mode(arguments)) {
    status = *launcher;
  } else if (const auto direct = sablon::app::parse_game_run(arguments, true); direct.args) {
    status = sablon::app::run_game(*direct.args);
  } else {
    std::fprintf(stderr, "launcher hand: %s\n", direct.error.c_str());
  }
  sablon::app::set_field_observer(nullptr, nullptr);
  sablon::app::set_launcher_frame_observer(nullptr, nullptr);
  std::fprintf(stderr, "[hand] frames shown: %d, undrawn: %d\n", host.frames_shown, host.frames_undrawn);
  host.items.detach();
  SDL_CloseJoystick(host.pad);
  SDL_DetachVirtualJoystick(id);
  return status;
}
