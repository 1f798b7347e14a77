// The netplay pages, dialogs and the netplay actions the frame and footer use.
#pragma once

#include "base/types.hpp"
#include "launcher/api/netplay.hpp"

struct LauncherModel;
struct LauncherTheme;

// One frame's copy of the room, zeroed first and filled from the host's lobby queries.
struct LobbySnapshot {
  TrelkLauncherCNetplayMember seats[8];
  u8 seat_occupied[8];
  TrelkLauncherCNetplayMember spectators[4];
  u8 spectator_occupied[4];
  s32 seat_count;  // 2..8
  s32 spectator_count;
  s32 first_spectator_slot;
  s32 occupied_seats;
  s32 not_ready_count;
  char not_ready_names[160];  // joined by ", "
  s32 needs_files_count;
  char needs_files[256];  // "name (files)" joined by ", "
  s32 local_missing_count;
  char local_missing[160];
  u8 cannot_launch;  // this player's copy of the game is not accepted
  u8 is_host;
  u8 linked_consoles;
};

// The "Game ROM needed" prompt was put off for this lobby.
extern bool s_lobby_rom_dismissed;

void draw_netplay(LauncherModel* m, const LauncherTheme* theme);  // lobby browser
void draw_lobby(LauncherModel* m, const LauncherTheme* theme);    // lobby room
void draw_netplay_mode_page(LauncherModel* m, const LauncherTheme* theme);
void draw_netplay_signin_page(LauncherModel* m, const LauncherTheme* theme);
void draw_netplay_player_modal(LauncherModel* m, const LauncherTheme* theme);
void draw_netplay_host_modal(LauncherModel* m, const LauncherTheme* theme);
void draw_netplay_automatch_modal(LauncherModel* m, const LauncherTheme* theme);
void draw_netplay_report_modal(LauncherModel* m, const LauncherTheme* theme);
// The footer's Host Lobby action.
void footer_host_lobby(LauncherModel* m);
// The room's cartridge section, with the host's cartridge library only; under a "Cartridges" header
// unless `open`.
void draw_cartridge_library(LauncherModel* m, bool open);
// Picks the local player's copy of the game for the lobby.
void lobby_pick_game_rom(LauncherModel* m);
void np_automatch_queue(LauncherModel* m, const char* queue_id);
void np_connect_and_list(LauncherModel* m);
// A launcher script's netplay command: 1 done, 0 not yet, -1 refused.
int np_debug_lan_command(LauncherModel* m, const char* command);
// The player's shown name: the signed-in account's, else the typed one.
const char* np_effective_name(const LauncherModel* m);
// One frame's copy of the room.
void np_lobby_snapshot(const LauncherModel* m, const TrelkLauncherCNetplayCallbacks* table, LobbySnapshot* out);
// The host starts the match; false when the server refuses.
bool np_lobby_start(LauncherModel* m, const TrelkLauncherCNetplayCallbacks* table);
void np_open_name_modal(LauncherModel* m);
void np_save_network_settings(LauncherModel* m);
// The lobby screens' copy of the room settings is current; cleared when the page enters or leaves a lobby.
extern bool g_lobby_settings_synced;
