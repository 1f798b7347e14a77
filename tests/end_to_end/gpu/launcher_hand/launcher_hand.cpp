// The program of a game package, driven by hand on its launcher through the launcher's frame hook, with
// xdotool clicks at the items the frame drew, as a person would click them. It plugs in a virtual gamepad
// before it starts and prints the pad's GUID first, before the program's output goes to game.log.
// - By default it opens player 1's configuration on the dashboard, chooses the pad as the input source,
//   binds the remote's A to the pad's left shoulder by capture and presses Play; once the launcher's
//   window has gone the pad holds that button, which the game run must hand to remote 1 as A. It finds
//   the binding by the row name the page gives it, and notes the names of the page's rows in their order
//   ("[hand] rows: NAME|NAME|..." on standard error).
// - With SABLON_HAND=mods it opens the Mods page, switches "Disable HOME Menu" on and presses Play.
// - With SABLON_HAND=panel it waits for the game panel to show an import's failure and notes the help
//   texts the panel shows ("[hand] panel: TEXT" lines on standard error), then closes the launcher.
// - With SABLON_HAND=view it notes the page of the launcher's first drawn frame ("[hand] view N" on
//   standard error, which goes to game.log) and closes the launcher.
// - With SABLON_HAND_PAUSE=FOLDER and SABLON_HAND_FIELDS=N,M,... the game run waits at the end of each of
//   those fields, once its picture is presented: it makes FOLDER/paused-N and goes on once FOLDER/resume-N
//   exists, so that what is done meanwhile (a picture of the window, a move of the mouse) meets that field. With
//   SABLON_HAND_RESIZE=LIBRARY as well, the renderer LIBRARY's window takes 1280 x 960 at the first field, as at Window
//   scale 2.
// A command line that is no launcher mode is a direct run, as the program itself takes it.
#include <SDL3/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/field_tick.hpp"
#include "app/game_run.hpp"
#include "app/launcher_modes.hpp"
#include "launch/host_state.hpp"
#include "launch/wii_bindings.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/shell/input.hpp"
#include "launcher/shell/platform.hpp"
#include "launcher_screen/item_registry.hpp"
#include "platform/library.hpp"
#include "virtual_gamepads.hpp"

namespace {

constexpr const char* kPadName = "Sablon Test Pad";
// Frames a step may wait for what it clicks before the run gives up.
constexpr int kStepFrames = 600;

struct Host {
  SDL_Joystick* pad = nullptr;
  sablon::testing::ItemRegistry items;
  int step = 0;
  int frames_in_step = 0;
  SDL_WindowID launcher_window = 0;
  bool mods = false;
  bool view = false;
  bool panel = false;
  bool capture_hold = false;  // the pad holds its button for the binding capture
  bool played = false;
};

// The pad's button that the test binds to the remote's A: one that the renderer's own pad mapping, which
// a direct run uses, does not turn into A.
constexpr SDL_GamepadButton kBound = SDL_GAMEPAD_BUTTON_LEFT_SHOULDER;
constexpr int kRowA = static_cast<int>(sablon::launch::WiiRow::kA);

void click(const LauncherPlatform* platform, const sablon::testing::ScreenItem& item) {
  const auto window = static_cast<unsigned long>(
      SDL_GetNumberProperty(SDL_GetWindowProperties(platform->window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
  const std::string command = "xdotool mousemove --window " + std::to_string(window) + " " +
                              std::to_string(static_cast<int>(item.centre_x())) + " " +
                              std::to_string(static_cast<int>(item.centre_y())) + " click 1";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "launcher hand: %s failed\n", command.c_str());
}

// The source combo: the first item in the configuration page's source card (combos report no label).
const sablon::testing::ScreenItem* source_combo(const sablon::testing::ItemRegistry& items) {
  const auto& all = items.items();
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    if (all[i].label.find("/cfg_src") != std::string::npos) return &all[i + 1];
  }
  return nullptr;
}

void frame(void* context, LauncherModel* model, LauncherPlatform* platform, s32 stage) {
  auto* host = static_cast<Host*>(context);
  if (stage != 1 || !platform || !platform->window) return;
  if (host->items.context() != ImGui::GetCurrentContext()) host->items.install(ImGui::GetCurrentContext());
  host->items.next_frame();
  host->launcher_window = SDL_GetWindowID(platform->window);
  if (++host->frames_in_step > kStepFrames) {
    std::fprintf(stderr, "launcher hand: step %d found nothing to click among:", host->step);
    for (const auto& shown : host->items.items())
      std::fprintf(stderr, " \"%s\" (%.0f,%.0f %.0f,%.0f)", shown.label.c_str(), shown.x0, shown.y0, shown.x1,
                   shown.y1);
    std::fprintf(stderr, "\n");
    platform->quit_requested = true;
    return;
  }
  if (host->frames_in_step < 3) return;  // let each click's frame settle
  const sablon::testing::ScreenItem* item = nullptr;
  if (host->panel) {
    if (!model || model->job_busy || model->error_text[0] == '\0') return;
    // The failure shows from the frame after the job ended: wait for a help text of the panel to hold it.
    bool shown = false;
    for (const auto& help : host->items.items())
      shown |= help.label.starts_with("(?)##") && help.label.find(model->error_text) != std::string::npos;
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
      // Each binding button is named "SHOWN##ROW NAME##bindROW_SLOT".
      std::string rows;
      for (const auto& shown : host->items.items()) {
        const auto name_at = shown.label.find("##");
        const auto id_at = shown.label.find("##bind", name_at + 2);
        if (name_at == std::string::npos || id_at == std::string::npos || !shown.label.ends_with("_0")) continue;
        const std::string name = shown.label.substr(name_at + 2, id_at - name_at - 2);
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
  const bool launcher_gone = host->launcher_window != 0 && !SDL_GetWindowFromID(host->launcher_window);
  SDL_SetJoystickVirtualButton(host->pad, kBound, host->capture_hold || (host->played && launcher_gone));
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
  host.panel = hand && std::string(hand) == "panel";
  SDL_VirtualJoystickDesc desc = sablon::testing::VirtualGamepads::standard_gamepad(kPadName);
  desc.userdata = &host;
  desc.Update = update;
  const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
  host.pad = id ? SDL_OpenJoystick(id) : nullptr;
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
  host.items.detach();
  SDL_CloseJoystick(host.pad);
  SDL_DetachVirtualJoystick(id);
  return status;
}
