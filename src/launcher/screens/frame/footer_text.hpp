// The footer's texts that depend on the model: the play button's caption and why it is blocked.
#pragma once

#include "base/types.hpp"

struct LauncherModel;

// "RESUME" in game, else "PLAY", or "LAUNCH" for hosts that label their game files and need no key.
const char* footer_play_caption(const LauncherModel* m);
// The first reason that applies why Play is disabled, into `out`; false when none does (the tooltip
// then shows the image's headline and detail, or, without a detail, asks for a valid image).
bool footer_play_blocked_reason(const LauncherModel* m, int tpak_port, int card_slot, char* out, u64 size);
