// The netplay pages, dialogs and the netplay actions the frame and footer use.
#pragma once

struct LauncherModel;
struct LauncherTheme;
struct TrelkLauncherCNetplayCallbacks;
struct LobbySnapshot;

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
