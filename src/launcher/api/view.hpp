// The launcher's pages, the ways a window can end and the results a launcher run gives its host.
#pragma once

#include "base/types.hpp"

// The page shown (`LauncherModel::view`).
enum LauncherView : s32 {
  kViewDashboard = 0,
  kViewSettings = 1,
  kViewController = 2,
  kViewNetplay = 3,
  kViewMods = 4,
  kViewAssistTools = 5,
  kViewCredits = 6,
  kViewLobby = 7,
  kViewNetplayMode = 8,
  kViewSignIn = 9,
  kViewCustomContent = 10,
};
inline constexpr s32 kViewLast = kViewCustomContent;

// `LauncherModel::exit_request`: what ends the window; the frame loop stops once it is not 0.
enum LauncherExitRequest : s32 {
  kExitNone = 0,
  kExitLaunch = 1,
  kExitQuit = 2,
  kExitRestart = 3,
};

// `LauncherModel::launch_state`: the launch sequence after Play.
enum LauncherLaunchState : s32 {
  kLaunchIdle = 0,
  kLaunchRequested = 1,
  kLaunchAnnounced = 2,
  kLaunchDue = 3,
};

// What `trelk_launcher_run_window` answers its host.
enum LauncherRunResult : int {
  kRunLaunch = 0,     // start the game with the returned path
  kRunQuit = 1,       // the user closed the launcher
  kRunFailure = 2,    // the window could not open
  kRunRelaunch = 3,   // restart the program
  kRunEarlyExit = 4,  // ended before the window, e.g. a netplay hand-off or a refused start
};
