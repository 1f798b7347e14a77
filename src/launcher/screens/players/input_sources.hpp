// The input-source choice of the player cards and the configuration page, and which gamepad a pad
// capture listens to.
#pragma once

#include "base/types.hpp"

struct LauncherModel;

// The host's own gameplay-device selection, exchanged with its host controls by value.
struct TrelkLauncherCHostInput {
  s32 kind;  // 1 keyboard, 3 none, 4 a gamepad by identity; 0 and 2 read as keyboard
  char guid[33];
  char path[1025];
  char name[256];
};

// The selectable entries inside an open source combo of this player.
void draw_source_selectables(LauncherModel* m, int player);
// The width of the widest text the player's source combo may show, closed or open.
float source_choices_width(const LauncherModel* m, int player);
// The same when the host's controls own the gameplay device.
void draw_host_sources(LauncherModel* m);
// True while the host registered controls with both input callbacks.
bool host_controls_present();
TrelkLauncherCHostInput host_input();
// The preview text of the host's selection; valid until the next call.
const char* host_source_label();
bool host_selected_pad_live();

// The instance id + 1 of the gamepad whose input the running pad capture accepts; 0 when none is chosen.
s32 selected_capture_pad_instance(const LauncherModel* m);
// True on the consoles whose pad captures need a chosen gamepad and ignore every other pad.
bool capture_needs_selected_pad(const LauncherModel* m);
// While a capture waits for the pad to be let go: ends the wait once the event's pad is the accepted one
// (or any pad where none is needed) and is at rest.
void capture_release_watch(LauncherModel* m, u32 instance);

// Mouse buttons may be bound as keys: player 1 plays with keyboard and mouse together.
bool launcher_mouse_binding(const LauncherModel* m);

// The local player's seat in the netplay room, 0 when it cannot be told.
s32 np_guess_local_seat(const LauncherModel* m);
