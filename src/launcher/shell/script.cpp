// The script driver: one command of ZAV_SCRIPT a frame, run against the window and the model.
#include "launcher/shell/script.hpp"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/shell/platform.hpp"
#include "launcher/shell/script_text.hpp"
#include "platform/environment.hpp"

namespace {

using sablon::launcher::ScriptCommand;
using sablon::launcher::ScriptOp;

// Synthesised gamepad events come from this instance id.
constexpr SDL_JoystickID kScriptPad = 42;
// Bytes, not characters. Typed text is cut to its limit, while a longer mod id or content import
// is dropped.
constexpr u64 kMaxTextInput = 255;
constexpr u64 kMaxModId = 95;
constexpr u64 kMaxContentImport = 1399;

// The driver's whole progress, kept in one process-wide object so that it can outlast a launcher
// run. `index` names the next command and moves on before that command runs; a command that has to
// wait steps it back by one and so runs again on the next frame.
struct ScriptState {
  std::vector<std::string> commands;
  int index = 0;
  bool active = false;
  int wait_frames = 0;
  bool wait_play = false;
  bool resume_after_launch = false;
};

ScriptState g_state;
// Kept outside ScriptState, so that starting another script does not clear the handlers. While one
// is null, its command counts as refused.
LauncherPlayHandler g_play_handler = nullptr;
LauncherNetplayHandler g_netplay_handler = nullptr;
// The text of the last synthesised text event: it must outlive the event in SDL's queue.
char s_text[kMaxTextInput + 1];

// The copy supplies the terminating NUL that a view lacks. Text without a leading number gives 0,
// so "tab:" acts as "tab:0".
int number(std::string_view text) { return std::atoi(std::string(text).c_str()); }

bool has_window(const LauncherPlatform* p) { return p != nullptr && p->window != nullptr; }

SDL_WindowID window_id(const LauncherPlatform* p) { return has_window(p) ? SDL_GetWindowID(p->window) : 0; }

// Synthesised events carry the launcher window's id, so without a window none are pushed.
void push(SDL_Event& event) { SDL_PushEvent(&event); }

// Takes "x,y" with an optional button: "40,25" is a left click, "40,25,3" uses button 3, and a
// button outside 1 to 5 falls back to 1. Motion, press and release are queued in that order within
// one frame.
void click(LauncherPlatform* p, std::string_view argument) {
  float x = 0, y = 0;
  int button = 1;
  if (std::sscanf(std::string(argument).c_str(), "%f,%f,%d", &x, &y, &button) < 2 || !has_window(p)) return;
  if (button < 1 || button > 5) button = 1;
  // The real pointer is moved only for a window that is not hidden; the motion event below carries
  // the position in either case.
  if ((SDL_GetWindowFlags(p->window) & SDL_WINDOW_HIDDEN) == 0) SDL_WarpMouseInWindow(p->window, x, y);
  SDL_Event motion{};
  motion.motion.type = SDL_EVENT_MOUSE_MOTION;
  motion.motion.windowID = window_id(p);
  motion.motion.x = x;
  motion.motion.y = y;
  push(motion);
  for (const bool down : {true, false}) {
    SDL_Event press{};
    press.button.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    press.button.windowID = window_id(p);
    press.button.button = static_cast<Uint8>(button);
    press.button.down = down;
    press.button.clicks = 1;
    press.button.x = x;
    press.button.y = y;
    push(press);
  }
}

void key(LauncherPlatform* p, std::string_view argument) {
  if (!has_window(p)) return;
  const std::string name(argument);
  // Lowercase "escape" is matched here; other names go through SDL's own key names, and one that
  // SDL does not know is reported without ending the script.
  const SDL_Keycode code = name == "escape" ? SDLK_ESCAPE : SDL_GetKeyFromName(name.c_str());
  if (code == SDLK_UNKNOWN) {
    std::fprintf(stderr, "[dbg] unknown key: %s\n", name.c_str());
    return;
  }
  const SDL_Scancode scancode = SDL_GetScancodeFromKey(code, nullptr);
  for (const bool down : {true, false}) {
    SDL_Event event{};
    event.key.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.windowID = window_id(p);
    event.key.key = code;
    event.key.scancode = scancode;
    event.key.down = down;
    push(event);
  }
}

void text_input(LauncherPlatform* p, std::string_view argument) {
  if (!has_window(p)) return;
  // The precision bounds the read, since the view need not end in a NUL, and leaves room for the
  // one written here: 300 bytes become 255.
  std::snprintf(s_text, sizeof s_text, "%.*s", static_cast<int>(std::min<u64>(argument.size(), kMaxTextInput)),
                argument.data());
  SDL_Event event{};
  event.text.type = SDL_EVENT_TEXT_INPUT;
  event.text.windowID = window_id(p);
  // The event holds this pointer, not a copy, and there is a single buffer: the next text command
  // overwrites it, so the event has to be handled before then.
  event.text.text = s_text;
  push(event);
}

void resize(LauncherPlatform* p, std::string_view argument) {
  int w = 0, h = 0;
  if (std::sscanf(std::string(argument).c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return;
  // A host window keeps its size, because it does not belong to the launcher.
  if (!has_window(p) || p->host_window) return;
  SDL_SetWindowSize(p->window, w, h);
  // Window systems may apply a new size later. Waiting for it lets the refresh read the new sizes,
  // which a following shot uses for its capture.
  SDL_SyncWindow(p->window);
  launcher_platform_refresh_metrics(p);
}

void pad_button(const LauncherPlatform* p, std::string_view argument) {
  const int button = number(argument);
  // Numbers outside 0 to 31 are dropped before the narrowing cast to Uint8 could turn them into
  // another button.
  if (button < 0 || button > 31 || !has_window(p)) return;
  for (const bool down : {true, false}) {
    SDL_Event event{};
    event.gbutton.type = down ? SDL_EVENT_GAMEPAD_BUTTON_DOWN : SDL_EVENT_GAMEPAD_BUTTON_UP;
    event.gbutton.which = kScriptPad;
    event.gbutton.button = static_cast<Uint8>(button);
    event.gbutton.down = down;
    push(event);
  }
}

// Takes "axis,value", such as "0,32767". One event is pushed and nothing recentres the axis
// afterwards; a script does that with a second command, "padaxis:0,0".
void pad_axis(const LauncherPlatform* p, std::string_view argument) {
  int axis = -1, value = 0;
  if (std::sscanf(std::string(argument).c_str(), "%d,%d", &axis, &value) != 2 || !has_window(p)) return;
  if (axis < 0 || axis > 5 || value < -32768 || value > 32767) return;
  SDL_Event event{};
  event.gaxis.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
  event.gaxis.which = kScriptPad;
  event.gaxis.axis = static_cast<Uint8>(axis);
  event.gaxis.value = static_cast<Sint16>(value);
  push(event);
}

void peripheral(LauncherModel* m, std::string_view argument) {
  const std::string text(argument);
  int row = 0, choice = 0, flag = 0, consumed = -1;
  // `%n` stores where the path begins and is not counted in the result. "1,2,0,/tmp/a" gives row
  // 1, choice 2, flag 0 and consumed 6, so the path is "/tmp/a" and may itself hold commas.
  // Without the third comma, consumed stays -1 and the command is dropped.
  if (std::sscanf(text.c_str(), "%d,%d,%d,%n", &row, &choice, &flag, &consumed) < 3 || consumed < 0) return;
  const char* path = text.c_str() + consumed;
  if (row < 0 || row >= m->peripheral_count || m->peripherals == nullptr || (flag != 0 && flag != 1)) return;
  TrelkLauncherCPeripheralConfig config{};
  // The path must fit with its NUL; one that is too long is dropped, not cut, since a cut path
  // could name another file.
  if (std::strlen(path) >= sizeof config.path) return;
  config.choice = choice;
  config.read_only = flag;
  std::memcpy(config.path, path, std::strlen(path) + 1);
  if (!launcher_model_set_peripheral(m, row, &config))
    std::fprintf(stderr, "[dbg] peripheral: %s\n", m->peripherals[row].error);
}

// Splits at '|' and keeps empty pieces: "a||b" passes three paths, and an empty argument passes
// one empty path.
void dlcs(LauncherModel* m, std::string_view argument) {
  std::vector<std::string> paths;
  while (true) {
    const std::size_t bar = argument.find('|');
    paths.emplace_back(argument.substr(0, bar));
    if (bar == std::string_view::npos) break;
    argument.remove_prefix(bar + 1);
  }
  // The pointers are collected after the last path is in place: a growing vector moves its
  // strings, which would leave earlier c_str() pointers dangling.
  std::vector<const char*> list;
  for (const std::string& path : paths) list.push_back(path.c_str());
  launcher_model_import_dlcs(m, list.data(), list.size());
}

// The mods page's selected feature, when the provider can give it.
bool selected_feature(const LauncherModel* m, TrelkLauncherCModFeature* out) {
  const TrelkLauncherCModProvider* mods = m->mod_provider;
  if (mods == nullptr || mods->feature_get == nullptr) return false;
  *out = {};
  if (mods->feature_get(mods->context, m->mod_selected_feature, out) == 0) return false;
  // The ids are used as C strings from here on, so both arrays are terminated whatever the
  // provider wrote into them.
  out->id[sizeof out->id - 1] = '\0';
  out->package_id[sizeof out->package_id - 1] = '\0';
  return true;
}

// Splits "id:rest" with an id of at most 95 characters.
bool split_id(std::string_view argument, std::string* id, std::string* rest) {
  // The first colon splits, so the rest may contain more: "res:C:/pack" gives the id "res" and the
  // rest "C:/pack".
  const std::size_t colon = argument.find(':');
  if (colon == std::string_view::npos || colon > kMaxModId) return false;
  *id = std::string(argument.substr(0, colon));
  *rest = std::string(argument.substr(colon + 1));
  return true;
}

// Sets an option of the feature that "mod-select:" chose, so that command comes first in a script.
// Having no such feature and a refusal by the provider print the same message; a malformed
// argument or a provider without a setter is passed over silently.
void mod_option(LauncherModel* m, std::string_view argument) {
  std::string option, value;
  const TrelkLauncherCModProvider* mods = m->mod_provider;
  if (!split_id(argument, &option, &value) || mods == nullptr || mods->feature_set_option == nullptr) return;
  TrelkLauncherCModFeature feature;
  if (!selected_feature(m, &feature) ||
      mods->feature_set_option(mods->context, feature.package_id, feature.id, option.c_str(), value.c_str()) == 0)
    std::fprintf(stderr, "Launcher script: mod option rejected: %s\n", option.c_str());
}

void resource_import(LauncherModel* m, std::string_view argument) {
  std::string resource, path;
  TrelkLauncherCModFeature feature;
  // Both the split and the selected feature are needed; if either fails, nothing is imported and
  // nothing is printed.
  if (!split_id(argument, &resource, &path) || !selected_feature(m, &feature)) return;
  launcher_model_import_mod_resource(m, feature.package_id, feature.id, resource.c_str(), path.c_str());
}

// Takes "type|path|name". Only the first two bars split, so "map|/tmp/a|My|Map" has the name
// "My|Map".
void content_import(LauncherModel* m, std::string_view argument) {
  if (argument.size() > kMaxContentImport) return;
  const std::size_t first = argument.find('|');
  // Without a first bar the second is npos too, so the one test below covers both.
  const std::size_t second = first == std::string_view::npos ? first : argument.find('|', first + 1);
  if (second == std::string_view::npos) return;
  const std::string type(argument.substr(0, first));
  const std::string path(argument.substr(first + 1, second - first - 1));
  const std::string name(argument.substr(second + 1));
  // The custom content page is opened first, so the import runs with its own page in view.
  launcher_model_set_view(m, kViewCustomContent);
  launcher_model_custom_content_import(m, type.c_str(), path.c_str(), name.c_str());
}

// The frame's own Play action; false when it refused.
bool play(LauncherModel* m) {
  // A missing handler counts as a refusal, which ends the script through `run`.
  if (g_play_handler == nullptr || !g_play_handler(m)) {
    std::fprintf(stderr, "[dbg] Play refused by the normal launch gate\n");
    return false;
  }
  // A handler may accept without launching at once, while the launch is still being prepared.
  // step() then holds the script until the launch goes ahead or falls through.
  g_state.wait_play = m->exit_request != kExitLaunch;
  std::fprintf(stderr, "[dbg] Play requested through the normal button action\n");
  return true;
}

// Runs one command; true asks to quit.
bool run(LauncherPlatform* p, LauncherModel* m, const ScriptCommand& command) {
  const std::string_view arg = command.argument;
  // `m` may be null in this first switch, so its cases must not touch the model. They are the
  // commands that script_op_is_window_level accepts, plus kUnknown, which step() holds back until
  // there is a model. A command added to that list has to be handled here.
  switch (command.op) {
    case ScriptOp::kSize: resize(p, arg); return false;
    case ScriptOp::kClick: click(p, arg); return false;
    case ScriptOp::kKey: key(p, arg); return false;
    case ScriptOp::kText: text_input(p, arg); return false;
    // "wait:3" lets three further frames pass and runs the next command on the fourth; zero or
    // less does not wait.
    case ScriptOp::kWait: g_state.wait_frames = number(arg); return false;
    case ScriptOp::kShot:
      // The capture reads the frame buffer, so it takes the drawable size and not the logical one,
      // which differs on a scaled display.
      if (has_window(p)) launcher_capture_png(std::string(arg).c_str(), p->pixel_width, p->pixel_height);
      return false;
    case ScriptOp::kQuit: return true;
    case ScriptOp::kUnknown:
      std::fprintf(stderr, "[dbg] unknown command: %.*s\n", static_cast<int>(arg.size()), arg.data());
      return false;
    default: break;
  }
  // From here on `m` is not null. The copy gives the model calls a terminated string.
  const std::string text(arg);
  switch (command.op) {
    case ScriptOp::kMediaKey:
      if (!launcher_model_set_system_media_key_path(m, text.c_str()))
        std::fprintf(stderr, "[dbg] media key refused: %s\n", m->media_key_error);
      break;
    case ScriptOp::kMediaOptions:
      if (m->set_advanced != nullptr) m->set_advanced(number(arg) != 0);
      break;
    case ScriptOp::kDlcs: dlcs(m, arg); break;
    case ScriptOp::kMedia:
      if (m->media_label != nullptr) launcher_model_start_prepare_disc(m, text.c_str());
      break;
    case ScriptOp::kPeripheral: peripheral(m, arg); break;
    case ScriptOp::kDlc: launcher_model_import_dlc(m, text.c_str()); break;
    case ScriptOp::kView:
      // A name that is not in the view table gives -1 and leaves the page as it is.
      if (const int view = sablon::launcher::script_view_index(arg); view >= 0) {
        if (view == kViewNetplay) m->netplay_connected = false;
        launcher_model_set_view(m, view);
      }
      break;
    // A refused Play asks to quit, so the script does not go on as if the game had started.
    case ScriptOp::kPlay: return !play(m);
    case ScriptOp::kNetplay: {
      // A positive answer means done, 0 means not yet, and a negative one is a refusal that ends
      // the script.
      const int answer = g_netplay_handler != nullptr ? g_netplay_handler(m, text.c_str()) : -1;
      if (answer == 0) {
        // Undoes the advance made in step(), so the same command is asked again on the next frame.
        --g_state.index;
      } else if (answer < 0) {
        std::fprintf(stderr, "[dbg] netplay command refused: %s\n", text.c_str());
        return true;
      }
      break;
    }
    case ScriptOp::kModSelect: m->mod_selected_feature = number(arg); break;
    case ScriptOp::kModOption: mod_option(m, arg); break;
    case ScriptOp::kResourceImport: resource_import(m, arg); break;
    case ScriptOp::kImportSave:
      // With a save importer the file goes to a preview, which the later import-save commands
      // review, confirm or cancel; without one it is imported directly.
      if (m->save_import != nullptr) {
        launcher_model_save_import_preview(m, m->rom_source_selected, text.c_str());
        if (m->save_import_request == 0) std::fprintf(stderr, "[dbg] Save preview refused\n");
      } else {
        launcher_model_import_sram(m, text.c_str());
      }
      break;
    case ScriptOp::kImportSaveSource: {
      const int n = number(arg);
      // The source stays fixed while the confirmation is open, because confirming uses the
      // selected source.
      if (n >= 0 && n < launcher_model_rom_source_count(m) && !m->save_import_confirm_open) {
        m->rom_source_selected = n;
      } else {
        std::fprintf(stderr, "[dbg] Save source selection refused\n");
      }
      break;
    }
    case ScriptOp::kImportSaveFile:
      if (launcher_model_save_import_select_file(m, m->rom_source_selected, number(arg)) == 0)
        std::fprintf(stderr, "[dbg] Save file selection refused\n");
      break;
    case ScriptOp::kImportSaveReview:
      launcher_model_save_import_request_confirm(m, m->rom_source_selected);
      if (!m->save_import_confirm_open) std::fprintf(stderr, "[dbg] Save import review refused\n");
      break;
    case ScriptOp::kImportSaveConfirm:
      // Confirming goes through the same request as the review and requires the confirmation to be
      // open, so a script needs no separate "import-save-review" before it.
      launcher_model_save_import_request_confirm(m, m->rom_source_selected);
      if (!m->save_import_confirm_open || launcher_model_save_import_confirm(m, m->rom_source_selected) == 0)
        std::fprintf(stderr, "[dbg] Save import confirmation refused\n");
      break;
    case ScriptOp::kImportSaveCancel: launcher_model_save_import_cancel(m); break;
    case ScriptOp::kWaitReady:
      // Repeats frame after frame until neither a page job nor custom content is busy. An error
      // left on the page is then printed, but the script goes on.
      if (m->job_busy || launcher_model_custom_content_busy(m)) {
        --g_state.index;
      } else if (m->error_text[0] != '\0') {
        std::fprintf(stderr, "[dbg] page error: %s\n", m->error_text);
      }
      break;
    // Out-of-range players are moved to the nearest end: 9 becomes 7.
    case ScriptOp::kPlayer: m->config_player = std::clamp(number(arg), 0, 7); break;
    case ScriptOp::kTab: launcher_model_set_player_tab(m, number(arg)); break;
    case ScriptOp::kStart: launcher_model_select_start(m, number(arg)); break;
    case ScriptOp::kDisc: launcher_model_select_disc(m, number(arg)); break;
    case ScriptOp::kCardTab: launcher_model_set_card_tab(m, number(arg)); break;
    case ScriptOp::kCapButton: launcher_model_begin_capture(m, number(arg)); break;
    case ScriptOp::kCapPad: {
      int row = 0, slot = 0;
      // The slot is optional: "cappad:3" captures row 3 in slot 0, and any slot other than 1 also
      // means 0.
      if (std::sscanf(text.c_str(), "%d,%d", &row, &slot) >= 1) {
        launcher_model_begin_pad_capture(m, row);
        m->capture_slot = slot == 1 ? 1 : 0;
      }
      break;
    }
    case ScriptOp::kPadButton: pad_button(p, arg); break;
    case ScriptOp::kPadAxis: pad_axis(p, arg); break;
    case ScriptOp::kCapHotkey: launcher_model_begin_hk_capture(m, number(arg)); break;
    case ScriptOp::kCapAssist: {
      int row = 0, flag = 0;
      if (std::sscanf(text.c_str(), "%d,%d", &row, &flag) == 2) launcher_model_begin_assist_capture(m, row, flag != 0);
      break;
    }
    case ScriptOp::kContentImport: content_import(m, arg); break;
    case ScriptOp::kContentSubmit: launcher_model_custom_content_review_submit(m); break;
    case ScriptOp::kContentCancel: launcher_model_custom_content_review_cancel(m); break;
    default: break;
  }
  return false;
}

// One frame's step; true asks to quit.
bool step(LauncherPlatform* p, LauncherModel* m) {
  if (!g_state.active) return false;
  if (m != nullptr) {
    // An exit has already been requested, so the remaining commands stay where they are, possibly
    // for the run after a launch.
    if (m->exit_request != kExitNone) return false;
    if (g_state.wait_play) {
      // While the launch is still announced the script waits. Once it is not, and no exit was
      // requested, the preparation has failed and the script asks to quit.
      if (launcher_model_launch_announced(m)) return false;
      g_state.wait_play = false;
      std::fprintf(stderr, "[dbg] Play preparation refused: %s\n", m->mod_note);
      return true;
    }
  } else if (g_state.wait_play) {
    // The outcome of a Play is read from the model, so without one the script keeps waiting.
    return false;
  }
  if (g_state.wait_frames > 0) {
    // Frames count down with and without a model, so a wait also runs while a job holds the page.
    --g_state.wait_frames;
    return false;
  }
  // A script that has run out asks to quit, so it needs no closing "quit" command.
  if (g_state.index >= static_cast<int>(g_state.commands.size())) return true;
  // The parsed argument is a view into this stored string, so `commands` must not change while the
  // command runs.
  const ScriptCommand command = sablon::launcher::script_command_parse(g_state.commands[g_state.index]);
  // Leaving before the advance keeps the command due: it runs on the first later frame that has a
  // model.
  if (m == nullptr && !sablon::launcher::script_op_is_window_level(command.op)) return false;
  // Advances before running, because "netplay:" and "wait-ready" step back from here to repeat
  // themselves.
  ++g_state.index;
  return run(p, m, command);
}

}  // namespace

void launcher_debug_init_script(const char* text) {
  // Drops every trace of an earlier script, including a pending wait or carry-over; null or empty
  // text therefore just stops the driver.
  g_state = {};
  if (text == nullptr || text[0] == '\0') return;
  g_state.commands = sablon::launcher::script_split(text);
  if (g_state.commands.empty()) return;
  g_state.active = true;
  std::fprintf(stderr, "[dbg] script: %d commands\n", static_cast<int>(g_state.commands.size()));
}

void launcher_debug_init() {
  // The carry-over is good for one start: the flag is cleared here, so a further start without a
  // launch in between reads ZAV_SCRIPT afresh.
  if (g_state.resume_after_launch) {
    g_state.resume_after_launch = false;
    return;
  }
  // The script may name files: it is read as UTF-8 on every host.
  const auto script = sablon::platform::environment_variable("ZAV_SCRIPT");
  launcher_debug_init_script(script ? script->c_str() : nullptr);
}

void launcher_debug_set_play_handler(LauncherPlayHandler handler) { g_play_handler = handler; }

void launcher_debug_set_netplay_handler(LauncherNetplayHandler handler) { g_netplay_handler = handler; }

bool launcher_debug_active() { return g_state.active; }

// Ends the wait for Play and marks the script to be kept, as launcher_debug_step does when it sees
// the launch request itself. Without an active script there is nothing to carry over.
void launcher_debug_note_launch() {
  if (!g_state.active) return;
  g_state.wait_play = false;
  g_state.resume_after_launch = true;
}

void launcher_debug_step(LauncherPlatform* p, LauncherModel* m) {
  if (m == nullptr) return;
  if (step(p, m)) {
    // The end of the script reaches the launcher as an ordinary quit request.
    m->exit_request = kExitQuit;
    return;
  }
  if (g_state.active && m->exit_request == kExitLaunch) {
    // The launch is what "netplay:wait-start" waits for. If that command is still due, because it
    // stepped back to repeat, it is skipped; otherwise the next launcher run would begin by
    // waiting for a start that has already happened.
    if (g_state.index < static_cast<int>(g_state.commands.size()) &&
        g_state.commands[g_state.index] == "netplay:wait-start")
      ++g_state.index;
    g_state.wait_play = false;
    g_state.resume_after_launch = true;
  }
}

bool launcher_debug_step_pending(LauncherPlatform* p) { return step(p, nullptr); }
