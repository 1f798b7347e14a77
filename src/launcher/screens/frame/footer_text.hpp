// The footer's texts that depend on the model: the play button's caption and why it is blocked.
#pragma once

#include "base/types.hpp"

struct LauncherModel;
struct LobbySnapshot;

// "RESUME" in game, else "PLAY", or "LAUNCH" for hosts that label their game files and need no key.
const char* footer_play_caption(const LauncherModel* m);
// The first reason that applies why Play is disabled, into `out`; false when none does (the tooltip
// then shows the image's headline and detail, or, without a detail, asks for a valid image).
bool footer_play_blocked_reason(const LauncherModel* m, int tpak_port, int card_slot, char* out, u64 size);

// The lobby browser's automatch state as the host's queries give it (each 0 when absent).
struct FooterAutomatch {
  bool supported = false;  // the host has the offered query
  bool offered = false;
  int state = 0;  // 1 queued, 2 or 3 a match offer waits for an answer
  int waiting = 0;
  int seconds = 0;
  bool pending() const { return state == 2 || state == 3; }
  bool queued() const { return state == 1; }
};

// "⚡ Queued m:ss" while queued, else "⚡ Automatch" (before the emoji display form).
void footer_automatch_label(const FooterAutomatch& a, char* out, u64 size);
const char* footer_automatch_tooltip(const FooterAutomatch& a);

// Why the lobby host's PLAY is disabled, or null when the match may start.
const char* footer_lobby_play_blocker(const LobbySnapshot& room);
