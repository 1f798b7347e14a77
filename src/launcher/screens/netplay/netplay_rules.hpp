// The netplay screens' rules that need no window: the automatic input delay and rollback window, the
// host's error codes, the network settings file, the room snapshot, the lobby file checks, the host
// helpers built on the netplay table and the launcher script's netplay commands.
#pragma once

#include <string>
#include <vector>

#include "base/types.hpp"
#include "launcher/api/mod_provider.hpp"
#include "launcher/api/netplay.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"

struct LauncherModel;

inline constexpr const char* kNpNetworkSettingsPath = "saves/netplay/network settings";

// The netplay pages' clock in seconds: Dear ImGui's frame clock, or the one a test drives in its place
// (null puts the frame clock back). The sign-in waits and the "Keep my seat" declines run on it.
double np_clock_seconds();
void np_use_clock_for_testing(double (*now_seconds)());

// The mode page's online card as the host's answers and the clock make it. `checking_since` is when the
// page first saw the saved sign-in check running (0 while none runs); the caller keeps it across frames.
struct NpOnlineCard {
  bool enabled = false;
  const char* body = "";
  int state = -1;           // the host's sign-in state; -1 when not asked
  bool ready = false;       // the sign-in service is usable
  bool long_check = false;  // a saved sign-in check has run for more than 5 s
};
NpOnlineCard np_online_card(const TrelkLauncherCNetplayCallbacks* table, double now, double* checking_since);

// A decimal number of digits alone within [lo, hi]; -1 otherwise.
long np_decimal_in(const char* text, long lo, long hi);

// Input delay in frames for the highest peer latency (milliseconds).
int np_auto_input_delay(bool rollback, int rtt_ms);
// Rollback window for an input delay: max(delay, 2) + 4, at most 16.
int np_auto_rollback_window(int input_delay);

// What a host error code does to the screens.
struct NpErrorEffect {
  enum Kind { kNone, kStatus, kNameRejected, kLobbyNameRejected } kind = kNone;
  std::string text;  // the status line or the dialog's error
};
// `relay_text` is the relay wording for the code (null when it is not a relay code); `matchmaking` the
// host's matchmaking message (may be null).
NpErrorEffect np_error_effect(const char* code, const char* relay_text, const char* matchmaking);

// Network settings file: reads it into the model (each new model), answering whether it was read.
bool np_read_network_settings(LauncherModel* m, const char* path);
void np_write_network_settings(const LauncherModel* m, const char* path);
// The first view of the lobby browser in a launcher run: the file into the model, then the host told.
void np_load_network_settings(LauncherModel* m);

void np_refresh_host_ip(LauncherModel* m);
void np_push_blocks(LauncherModel* m);
int np_lobby_max_peer_rtt_ms(const TrelkLauncherCNetplayCallbacks* table);
void np_try_launch(LauncherModel* m);
void np_ingest_last_error(LauncherModel* m, const TrelkLauncherCNetplayCallbacks* table);
// The room's work each frame before it draws: poll, errors, this player's readiness and a waiting
// launch; answers whether the player is still in the room.
bool np_lobby_tick(LauncherModel* m);

// The room's side panel has the "Cartridges" and "Chat" tabs: the host's cartridge library runs Transfer
// Paks.
bool np_room_has_side_tabs(const LauncherModel* m);
// Whether the room chat holds a line from another player, not ignored and not a system line, newer than
// the last one the chat panel showed. Keeps the newest sequence counted; when that went down (a new
// room) the shown one starts again from 0.
bool np_lobby_chat_unread(LauncherModel* m, const TrelkLauncherCNetplayCallbacks* table);

// The PS1 room's parts: whether the console is the PS1, the slot-1 card this player reports (0 none),
// the BIOS line under the seats (null while no host is seated; `warn` when it is a warning) and the
// P2 memory card's state and tooltip for the player looking at it.
bool np_room_is_psx(const LauncherModel* m);
int np_local_card(const LauncherModel* m);
const char* np_bios_line(const LobbySnapshot& room, bool* warn);
struct NpGuestCard {
  bool in = false;         // P2 brings the card and the host allows it
  bool clickable = false;  // P2 toggles the offer, the host the permission
  std::string tooltip;
};
NpGuestCard np_guest_card(const TrelkLauncherCNetplayMember& p2, bool allowed, bool viewer_is_host);

// One file a lobby mod needs that this machine has not chosen yet.
struct LobbyMissingFile {
  std::string package_id;
  std::string feature_id;
  std::string mod_name;
  TrelkLauncherCModResource resource;
};
std::vector<LobbyMissingFile> lobby_local_missing_files(const LauncherModel* m,
                                                        const TrelkLauncherCNetplayCallbacks* table);
// Key of a list: package '/' feature '/' resource ';' for each file.
std::string lobby_missing_files_key(const std::vector<LobbyMissingFile>& files);
std::string lobby_files_labels(const LauncherModel* m, const char* text);
