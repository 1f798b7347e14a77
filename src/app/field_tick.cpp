/*
 * Turns the end of a video field into the host's work for it. The video interface's callback sets
 * a flag and nothing more; the slice loop's after_tick hook later finds the flag and calls run(),
 * which ticks the renderer, feeds the keyboard and remotes from the status it returned, calls the
 * observer and then sleeps until the field is due. Scripted input and the Sync press do not wait
 * for a field: next_event names the cycle they need and after_tick delivers them. A new machine
 * must go through attach() before it runs, or its fields never reach this object.
 */
#include "app/field_tick.hpp"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>

#include "app/remote_input.hpp"
#include "diagnostics/input_recorder.hpp"
#include "ios/bluetooth/bluetooth_controller.hpp"
#include "ios/usb/keyboard.hpp"
#include "machine/control.hpp"
#include "machine/machine.hpp"
#include "platform/clock.hpp"
#include "platform/signals.hpp"

namespace sablon::app {

namespace {

struct Observer {
  FieldObserver observer = nullptr;
  void* context = nullptr;
};

Observer& field_observer() {
  // One observer for the whole process, so it outlives any FieldTick and setting another replaces
  // it.
  static Observer observer;
  return observer;
}

}  // namespace

void set_field_observer(FieldObserver observer, void* context) { field_observer() = {observer, context}; }

FieldTick::FieldTick(WiiMachine* machine, machine::GxSession* session, bool paced)
    : machine_(machine), session_(session), paced_(paced && session) {
  attach(machine);
  pacer_.start(platform::monotonic_ns(), gcn_vi_field_ns(&machine->vi));
}

// The machine keeps a raw pointer to this object, which must therefore stay at its address while
// the machine runs. Clearing the flag drops a field that the former machine ended but that was
// never run.
void FieldTick::attach(WiiMachine* machine) {
  machine_ = machine;
  machine->vi.field_end = field_ended;
  machine->vi.field_end_context = this;
  field_pending_ = false;
}

void FieldTick::field_ended(void* context, WiiMachine*) { static_cast<FieldTick*>(context)->field_pending_ = true; }

void FieldTick::set_players(const LauncherSettings& committed) {
  players_.emplace(committed);
  // Mapped at once, so that a feed before the first renderer status already has each player's
  // input.
  player_inputs_ = players_->map(host_input_);
}

void FieldTick::set_script(std::optional<InputScript> script, std::optional<u64> sync_cycle) {
  script_ = std::move(script);
  sync_cycle_ = sync_cycle;
}

u64 FieldTick::next_event(void* context) {
  const auto* self = static_cast<const FieldTick*>(context);
  // The earlier of the two wins: a script event at 500 and a Sync press at 300 give 300. A press
  // already taken no longer counts.
  u64 next = self->script_ ? self->script_->next_cycle() : kNoInputEvent;
  if (self->sync_cycle_) next = std::min(next, *self->sync_cycle_);
  return next;
}

bool FieldTick::take_scripted_events() {
  const u64 now = machine_->cpu->cycles;
  bool changed = script_ && script_->advance(now);
  if (sync_cycle_ && *sync_cycle_ <= now) {
    // Forgetting the cycle makes the press happen once. With a press at 1000 and a tick ending at
    // 1003, it is taken at 1003 and held until run() has fed that field's input.
    sync_cycle_.reset();
    sync_held_ = true;
    changed = true;
  }
  return changed;
}

std::optional<machine::RunEnd> FieldTick::after_tick(void* context, WiiMachine*) {
  auto* self = static_cast<FieldTick*>(context);
  if (self->take_scripted_events()) self->feed_remote();
  wii_control_poll(self->control_, self->machine_->cpu);
  // These ends come before the field's work, so a field that ended in the same tick is neither
  // presented nor counted.
  if (platform::interrupt_requested()) return machine::RunEnd::kInterrupted;
  if (self->machine_->ios.launch_pending) return machine::RunEnd::kHandOff;
  // The guest went back to the System Menu, which a game package hands to its launcher.
  if (wii_host_session_menu_requested(&self->machine_->ios)) return machine::RunEnd::kHandOff;
  if (!self->field_pending_) return std::nullopt;
  // A flag, not a count: two fields ending within one tick give one run().
  self->field_pending_ = false;
  return self->run();
}

std::optional<machine::RunEnd> FieldTick::run() {
  ++fields_;
  if (session_) {
    const machine::GxTickResult tick = session_->tick();
    if (tick.failed) {
      // A renderer that failed ends the run as a stop request does, so that the exit status shows it.
      std::fputs("sablon-native: the renderer failed; the run ends\n", stderr);
      gcn_request_halt(machine_->cpu);
      return machine::RunEnd::kRendererFailed;
    }
    // Closing the window does not halt the CPU, so unlike a failed renderer it does not by itself
    // make the exit status 1.
    if (tick.close_requested) return machine::RunEnd::kWindowClosed;
    if (!feed_input(&tick.status, tick.menu_keyboard_visible)) return machine::RunEnd::kDomainFailed;
  } else {
    if (!feed_input(nullptr)) return machine::RunEnd::kDomainFailed;
  }
  // Cleared after the feed above, which still has to carry the press.
  sync_held_ = false;
  if (const Observer& watch = field_observer(); watch.observer) watch.observer(watch.context, fields_);
  if (paced_) {
    // The guest may have chosen its video format since the last field.
    const u64 now = platform::monotonic_ns();
    pacer_.follow(now, gcn_vi_field_ns(&machine_->vi));
    platform::sleep_until_ns(pacer_.field_ended(now));
  }
  return std::nullopt;
}

bool FieldTick::feed_input(const MorvikNativeGxStatus* status, bool typing) {
  if (status) {
    // Kept beyond this call because after_tick may feed the remote between fields, when there is
    // no fresh status.
    last_status_input_ = remote_input_from_status(*status);
    if (players_) {
      players_->poll(host_input_, status);
      player_inputs_ = players_->map(host_input_);
    }
  }
  // Host keys become the USB keyboard's report: a script's keys when it has any, else the window's keyboard
  // state, which is SDL's, shared with the renderer. Without either there is no guest input to give.
  u8 state[512] = {};
  u32 length = 0;
  if (script_ && script_->drives_keyboard()) {
    std::copy(script_->key_state().begin(), script_->key_state().end(), state);
    length = static_cast<u32>(script_->key_state().size());
  } else if (status) {
    int count = 0;
    const bool* keys = SDL_GetKeyboardState(&count);
    // A missing key array counts as no keys, and a longer one is cut to what the buffer holds.
    length = keys ? static_cast<u32>(std::clamp(count, 0, 512)) : 0;
    for (u32 i = 0; i < length; ++i) state[i] = keys[i] ? 1 : 0;
  }
  // With a renderer but no keys the other branch still runs, so a report is queued for the field.
  if (!status && length == 0) {
    wii_keyboard_host_reset();
  } else {
    wii_keyboard_host_begin(typing);
    if (length > 0) wii_keyboard_host_keys(state, length, true);
    u8 report[8] = {};
    wii_keyboard_host_end(true, report);
    if (wii_ios_native_keyboard_input(&machine_->ios, report) < 0) {
      std::fputs("sablon-native: the USB keyboard's report queue failed\n", stderr);
      gcn_request_halt(machine_->cpu);
      return false;
    }
  }
  // Without a renderer only scripted input or the Sync button move remote 1.
  if (status || script_ || sync_held_) feed_remote();
  return true;
}

void FieldTick::feed_remote() {
  WiiIosNativeState* ios = &machine_->ios;
  // A script takes precedence over the players and drives one remote; the others get no new input
  // from here.
  const u32 remotes = players_ && !script_ ? kRemotePlayers : 1;
  for (u32 index = 0; index < remotes; ++index) {
    WiiBluetoothInput input = script_    ? script_->input()
                              : players_ ? player_inputs_[index]
                              : session_ ? last_status_input_
                                         : resting_remote_input();
    if (index == 0 && sync_held_) input.pairing_request = 1;
    // Filtered before both uses below, so the recorder stores what the controller was given, and
    // stores it even when there is no controller.
    wii_home_menu_mod_filter(ios, &input);
    if (WiiBluetooth* controller = wii_bluetooth_of(ios->bluetooth.get())) {
      wii_bluetooth_set_input_indexed(controller, index, &input);
    }
    wii_diagnostics_input(machine_->cpu->cycles, index, &input);
  }
}

}  // namespace sablon::app
