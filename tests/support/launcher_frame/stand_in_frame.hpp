// A stand-in for the launcher's frame loop, linked only into tests, so that the launcher run can be driven
// through its whole course without the pages. Each frame it polls the window's events, steps the launch
// sequence, draws the theme's backdrop with an accent bar, runs the script driver's step and presents.
// A test may add its own work to every frame through a hook, such as changing settings through model
// commands as the pages would.
#pragma once

#include <string>

struct LauncherModel;

namespace sablon::testing {

// Called once a frame, after the events and the jobs and before the launch sequence, as a page would be;
// `frame` counts from 0.
using StandInFrameHook = void (*)(LauncherModel* m, int frame, void* user);

void stand_in_frame_set_hook(StandInFrameHook hook, void* user);
// When set, the loop ends once an exit is asked for even while a job is busy, as the real frame may
// while a DLC import runs, so that the run has to wait for the job itself.
void stand_in_frame_end_while_busy(bool end);
// True from the moment the last frame loop returned until the next one starts; safe from any thread.
bool stand_in_frame_loop_ended();

// What the frame saw of its last run.
struct StandInFrameRecord {
  int runs = 0;                // frame loops entered
  int frames = 0;              // frames of the last loop
  std::string assets_folder;   // the folder set while the last loop ran
  bool assets_cleared = true;  // the folder was cleared again afterwards
  int logical_width = 0, logical_height = 0;
  int gl_major = 0, gl_minor = 0;  // the context the frame drew with
  bool gl_core = false;
};

const StandInFrameRecord& stand_in_frame_record();

}  // namespace sablon::testing
