// What the driver does at the end of each video field: the renderer tick (service, present, status),
// the host keyboard and remote 1's input handed to IOS and the input recorder, field pacing to wall-clock
// time, and the checks that end a run (window closed, renderer failed, interrupt). Scripted input, when
// given, drives remote 1 in place of the renderer's pad and reaches it at the cycles the script names; a
// launcher start's players drive remotes 1 to 4.
#pragma once

#include <optional>

#include "app/input_script.hpp"
#include "app/player_remotes.hpp"
#include "machine/gx_session.hpp"
#include "machine/pacing.hpp"
#include "machine/slice_loop.hpp"

struct WiiControl;
struct WiiMachine;

namespace sablon::app {

// Called at the end of each field, once the renderer has presented it, with the number of fields the run
// has ended so far; null for none. Programs that watch a run (tests) set it; it runs on the emulation
// thread, which waits for it.
using FieldObserver = void (*)(void* context, u64 fields);
void set_field_observer(FieldObserver observer, void* context);

class FieldTick {
 public:
  // `session` may be null (no renderer): then nothing is presented and nothing is paced.
  FieldTick(WiiMachine* machine, machine::GxSession* session, bool paced);

  // The slice loop's hooks: the tick when a field ended since the last call, and scripted input.
  static std::optional<machine::RunEnd> after_tick(void* context, WiiMachine* machine);
  static u64 next_event(void* context);
  machine::SliceHooks hooks() { return {after_tick, next_event, this}; }

  // Remote 1 follows the script from now on; the Sync button is pressed at `sync_cycle` and released at
  // the end of that field.
  void set_script(std::optional<InputScript> script, std::optional<u64> sync_cycle);

  u64 fields() const { return fields_; }
  // Remotes 1 to 4 follow the launcher's committed players from now on, in place of the renderer's first
  // pad on remote 1 (a script still drives remote 1 alone).
  void set_players(const LauncherSettings& committed);
  // The control channel polled after every machine tick (null: none).
  void set_control(WiiControl* control) { control_ = control; }
  // Follows the machine after a title hand-off.
  void attach(WiiMachine* machine);

 private:
  static void field_ended(void* context, WiiMachine* machine);
  std::optional<machine::RunEnd> run();
  // False when the keyboard's report could not be queued, which ends the run.
  // `typing`: the menu's software keyboard is on screen, so host keys type into it.
  bool feed_input(const MorvikNativeGxStatus* status, bool typing = false);
  void feed_remote();
  bool take_scripted_events();

  WiiMachine* machine_;
  machine::GxSession* session_;
  bool paced_;
  machine::FieldPacer pacer_;
  WiiControl* control_ = nullptr;
  bool field_pending_ = false;
  u64 fields_ = 0;
  std::optional<InputScript> script_;
  std::optional<u64> sync_cycle_;
  bool sync_held_ = false;
  WiiBluetoothInput last_status_input_{};
  std::optional<PlayerRemotes> players_;
  HostInput host_input_;
  std::array<WiiBluetoothInput, kRemotePlayers> player_inputs_{};
};

}  // namespace sablon::app
