// What the driver does at the end of each video field: the renderer tick (service, present, status),
// the host keyboard and remote 1's input handed to IOS and the input recorder, field pacing to wall-clock
// time, and the checks that end a run (window closed, renderer failed, interrupt).
#pragma once

#include <optional>

#include "machine/gx_session.hpp"
#include "machine/pacing.hpp"
#include "machine/slice_loop.hpp"

struct WiiControl;
struct WiiMachine;

namespace sablon::app {

class FieldTick {
 public:
  // `session` may be null (no renderer): then nothing is presented and nothing is paced.
  FieldTick(WiiMachine* machine, machine::GxSession* session, bool paced);

  // The slice loop's hook: runs the tick when a field ended since the last call.
  static std::optional<machine::RunEnd> after_tick(void* context, WiiMachine* machine);

  u64 fields() const { return fields_; }
  // The control channel polled after every machine tick (null: none).
  void set_control(WiiControl* control) { control_ = control; }
  // Follows the machine after a title hand-off.
  void attach(WiiMachine* machine);

 private:
  static void field_ended(void* context, WiiMachine* machine);
  std::optional<machine::RunEnd> run();
  void feed_input(const MorvikNativeGxStatus& status);

  WiiMachine* machine_;
  machine::GxSession* session_;
  bool paced_;
  machine::FieldPacer pacer_;
  WiiControl* control_ = nullptr;
  bool field_pending_ = false;
  u64 fields_ = 0;
};

}  // namespace sablon::app
