// The host's netplay table: one record of pointer-sized slots, `context` at slot 0 and callbacks that all
// take it first. Any slot may be null and every caller tests it. Texts a callback returns belong to the
// host and stay valid until its next call. Slot positions are fixed (asserted below); slots nobody uses
// stay null.
#pragma once

#include <cstddef>

#include "base/types.hpp"

struct LauncherSettings;

struct TrelkLauncherCNetplayAddress {
  char address[64];
  char label[64];
};

// The launch a netplay match hands to the host after the launcher ends.
struct TrelkLauncherCNetplayLaunch {
  s32 enabled;
  s32 local_slot;
  s32 input_delay;
  s32 host_fields[29];  // the host's own
};

// One listed lobby (240 bytes).
struct TrelkLauncherCNetplayLobby {
  char id[40];     // "lan:" ids are LAN / direct lobbies whose address follows the prefix
  char name[160];  // empty: "Unnamed lobby"
  s32 players;
  s32 seats;
  s32 password;     // password protected
  s32 latency_ms;   // negative = unknown
  s32 kind;         // 1 = the alternative lobby kind
  char country[4];  // two letters and a terminator
  s32 spectators_allowed;
  s32 spectator_places;
  s32 spectators_present;
  s32 latency_estimated;
};

// One lobby member.
struct TrelkLauncherCNetplayMember {
  s32 slot;  // seats first, then spectator places
  char name[64];
  char account_id[40];  // empty for signed-out players
  s32 ready;            // has selected their copy of the game
  s32 is_host;
  s32 latency_ms;
  s32 is_self;
  s32 bios_reported;
  s32 has_bios_dump;
  s32 uses_builtin_bios;
  s32 spectating;
  s32 can_bring_card;
  s32 has_card;
  s32 offers_card;
  char country[4];
  s32 mod_check_done;
  s32 mods_missing;
  s32 files_missing;
  char missing_files[256];
};

struct TrelkLauncherCNetplayOnlinePlayer {
  char name[64];
  char account_id[40];
  char country[4];
  char lobby_name[64];
  s32 in_lobby;
  s32 hosting;
  s32 is_self;
};

struct TrelkLauncherCNetplayChatMessage {
  char sender[64];
  char message_id[40];
  char sender_id[40];
  char text[256];
  s32 own;
  s32 system;
  s32 sequence;
};

// One entry of a guest's mod plan.
struct TrelkLauncherCNetplayPlanEntry {
  char id[96];
  char version[32];
  char name[64];
  s32 installed;
  char status[96];
  s32 builtin;
  char notes[196];   // lines separated by '\n'
  char needed[192];  // feature ids separated by ','
};

struct TrelkLauncherCNetplayQueue {
  char id[48];
  char name[64];
  char description[128];
  char release[52];
};

struct TrelkLauncherCNetplayMatch {
  char opponent[64];
  char opponent_handle[64];
  char country[4];
  char queue_name[64];
  s32 latency_ms;         // negative = unknown
  s32 seconds_to_expiry;  // until the offer declines itself
};

struct TrelkLauncherCNetplayCallbacks {
  void* context;
  const char* (*current_lobby_url)(void* context);        // lobby server address in use
  void (*set_lobby_url)(void* context, const char* url);  // lobby server address from the settings file
  void (*connect)(void* context);                         // start connecting to the lobby server
  int (*is_connected)(void* context);
  void (*poll)(void* context);  // pump netplay work, once per frame by each netplay page
  void (*set_player_name)(void* context, const char* name);
  void* reserved_7;
  void (*refresh_lobbies)(void* context);
  int (*lobby_count)(void* context);
  int (*get_lobby)(void* context, int index, TrelkLauncherCNetplayLobby* out);
  int (*local_address)(void* context, char* out, int size);   // this machine's address, 64 bytes
  int (*public_address)(void* context, char* out, int size);  // 64 bytes
  int (*create_lobby)(void* context, const char* name, const char* endpoint, const char* password,
                      const LauncherSettings* settings, int lan_only, int seats);  // 0 created, -4 port in use
  int (*join_lobby)(void* context, const TrelkLauncherCNetplayLobby* lobby, const char* password,
                    const char* bind);               // 0 joined, -2 wrong password, -3 no lobby there
  void (*leave_lobby)(void* context, int reserved);  // called with 0
  int (*in_lobby)(void* context);
  int (*is_host)(void* context);
  int (*member_count)(void* context);
  int (*get_member)(void* context, int index, TrelkLauncherCNetplayMember* out);
  int (*move_member)(void* context, int from_slot, int to_slot);  // non-zero = failure
  void* reserved_21;
  void* reserved_22;
  void (*set_mods_complete)(void* context, int complete);               // 1 when no lobby mod is missing here
  int (*start_match)(void* context, const LauncherSettings* settings);  // 0 accepted
  int (*launch_ready)(void* context);
  void (*clear_launch)(void* context);
  int (*take_launch)(void* context, TrelkLauncherCNetplayLaunch* out);
  int (*host_address)(void* context, int index, TrelkLauncherCNetplayAddress* out);  // index 0..7
  void (*kick_member)(void* context, int slot);
  const char* (*last_error)(void* context);  // code of the last error
  void (*clear_error)(void* context);
  int (*input_delay)(void* context);
  void (*set_input_delay)(void* context, int frames);
  void* reserved_34;
  void* reserved_35;
  int (*room_max_players)(void* context);  // valid above 1
  void* reserved_37;
  void* reserved_38;
  int (*rollback_enabled)(void* context);
  void (*set_rollback)(void* context, int on);
  int (*rollback_window)(void* context);
  void (*set_rollback_window)(void* context, int frames);
  int (*multitap_analog)(void* context);
  void (*set_multitap_analog)(void* context, int on);
  int (*is_connecting)(void* context);
  void* reserved_46;
  void* reserved_47;
  void* reserved_48;
  void* reserved_49;
  void (*cancel_downloads)(void* context);
  int (*plan_progress)(void* context);
  int (*transfer_error)(void* context, char* out, int size);  // 256 bytes
  int (*lobby_types_supported)(void* context);
  int (*lobby_type)(void* context);  // 0 standard, 1 the alternative kind
  void (*set_lobby_type)(void* context, int type);
  void (*lobby_mods_changed)(void* context);
  int (*plan_count)(void* context);
  int (*get_plan_entry)(void* context, int index, TrelkLauncherCNetplayPlanEntry* out);
  int (*plan_missing)(void* context);
  int (*download_all)(void* context);  // non-zero = failure
  int (*download_offered)(void* context);
  int (*download_plan_entry)(void* context, int index);                 // 0 started, -2 busy
  int (*plan_entry_progress)(void* context, int index);                 // 0..99, -2 failed
  int (*take_seat)(void* context, int slot);                            // non-zero = refused
  int (*ask_swap)(void* context, int slot);                             // non-zero = failure
  int (*swap_request)(void* context, char* name, int size, int* slot);  // a swap request waits
  void (*answer_swap)(void* context, int accept);
  int (*swap_result)(void* context);  // 1 waiting, -1 refused, 2 done
  void (*clear_swap_result)(void* context);
  int (*spectators_allowed)(void* context);
  void (*set_spectators_allowed)(void* context, int on);
  int (*spectators_enabled)(void* context);
  int (*spectator_places)(void* context);
  void* reserved_74;
  void* reserved_75;
  int (*spectator_first_slot)(void* context, int reserved);     // called with 0
  void (*set_memory_card)(void* context, int card, int offer);  // -1 leaves a value unchanged
  int (*guest_cards_allowed)(void* context);
  void (*set_guest_cards)(void* context, int allow, int reserved);
  int (*lobby_chat_send)(void* context, const char* text);  // non-zero = failure
  int (*lobby_chat_count)(void* context);
  int (*lobby_chat_get)(void* context, int index, TrelkLauncherCNetplayChatMessage* out);
  int (*host_can_spectate)(void* context);
  int (*players_online_count)(void* context);
  int (*get_online_player)(void* context, int index, TrelkLauncherCNetplayOnlinePlayer* out);
  int (*server_chat_send)(void* context, const char* text);  // non-zero = failure
  int (*server_chat_count)(void* context);
  int (*server_chat_get)(void* context, int index, TrelkLauncherCNetplayChatMessage* out);
  int (*check_name)(void* context, const char* name);  // non-zero = rejected
  int (*signin_available)(void* context);
  int (*begin_signin)(void* context);  // non-zero = could not start
  int (*signin_state)(void* context);  // 0 out, 1 signing in, 2 in, 3 failed
  const char* (*account_name)(void* context);
  const char* (*account_handle)(void* context);
  const char* (*signin_error)(void* context);
  void (*sign_out)(void* context);
  int (*set_account_name)(void* context, const char* name);  // non-zero = rejected
  // The reported message ids and their count, the reason's code ("spam", ...) and the note; 0 sent.
  int (*report_message)(void* context, const char* ids, int count, const char* reason, const char* note);
  void (*set_block_list)(void* context, const char* ids);  // blocked account ids joined by ';'
  void (*set_lobby_scope)(void* context, int scope);       // 1 LAN, 2 online
  int (*automatch_offered)(void* context);
  int (*queue_count)(void* context);
  int (*get_queue)(void* context, int index, TrelkLauncherCNetplayQueue* out);
  int (*join_queue)(void* context, const char* queue_id);  // non-zero = failure
  void (*leave_queue)(void* context);
  int (*automatch_state)(void* context);  // 0 idle, 1 queued, 2 offered, 3 accepted
  int (*queue_seconds)(void* context);
  int (*queue_waiting)(void* context);
  int (*get_match)(void* context, TrelkLauncherCNetplayMatch* out);
  void (*answer_match)(void* context, int accept);
  const char* (*matchmaking_message)(void* context);
  int (*connection_type_count)(void* context);
  const char* (*connection_type_name)(void* context, int index, int* id);
  int (*connection_type)(void* context);
  void (*set_connection_type)(void* context, int id);
  int (*room_size_for)(void* context, int lan, int player_count);  // above 1: the room's seats
  int (*set_room_size)(void* context, int players);                // 0 or more is the rollback default
  void* reserved_118;
  void* reserved_119;
  void (*network_switch_b)(void* context, int on);        // switched on after the settings file
  int (*relay_info)(void* context, char* out, int size);  // 200 bytes
  void (*set_local_ready)(void* context, int ready);
  int (*relay_guest_pending)(void* context, int reserved);  // called with 0
  void (*network_switch_a)(void* context, int on);          // switched on after the settings file
  const char* (*connection_type_label)(void* context);
  int (*settle_match)(void* context, u64* match);  // 31 zeroed words; non-zero when settled
  void (*apply_match)(void* context);              // after a successful hand-off
  int (*parse_launch_record)(void* context, const char* record, char* message,
                             int size);                        // 0 accepted, else the reason
  const char* (*default_player_name)(void* context);           // asked when the settings' name is empty
  int (*in_session)(void* context);                            // a netplay session is live
  int (*input_delay_default)(void* context);                   // below 2 the launcher uses 6
  int (*lobby_option_default)(void* context);                  // default of the lobby option flag
  int (*lobby_option_for_room)(void* context, int room_size);  // negative: no answer
  int (*script_command)(void* context, const char* command);   // a launcher script's netplay command
};

#define TRELK_NETPLAY_SLOT(field, k)                                                    \
  static_assert(offsetof(TrelkLauncherCNetplayCallbacks, field) == sizeof(void*) * (k), \
                "netplay slot " #field " must sit at position " #k)
TRELK_NETPLAY_SLOT(current_lobby_url, 1);
TRELK_NETPLAY_SLOT(set_lobby_url, 2);
TRELK_NETPLAY_SLOT(connect, 3);
TRELK_NETPLAY_SLOT(is_connected, 4);
TRELK_NETPLAY_SLOT(poll, 5);
TRELK_NETPLAY_SLOT(set_player_name, 6);
TRELK_NETPLAY_SLOT(refresh_lobbies, 8);
TRELK_NETPLAY_SLOT(lobby_count, 9);
TRELK_NETPLAY_SLOT(get_lobby, 10);
TRELK_NETPLAY_SLOT(local_address, 11);
TRELK_NETPLAY_SLOT(public_address, 12);
TRELK_NETPLAY_SLOT(create_lobby, 13);
TRELK_NETPLAY_SLOT(join_lobby, 14);
TRELK_NETPLAY_SLOT(leave_lobby, 15);
TRELK_NETPLAY_SLOT(in_lobby, 16);
TRELK_NETPLAY_SLOT(is_host, 17);
TRELK_NETPLAY_SLOT(member_count, 18);
TRELK_NETPLAY_SLOT(get_member, 19);
TRELK_NETPLAY_SLOT(move_member, 20);
TRELK_NETPLAY_SLOT(set_mods_complete, 23);
TRELK_NETPLAY_SLOT(start_match, 24);
TRELK_NETPLAY_SLOT(launch_ready, 25);
TRELK_NETPLAY_SLOT(clear_launch, 26);
TRELK_NETPLAY_SLOT(take_launch, 27);
TRELK_NETPLAY_SLOT(host_address, 28);
TRELK_NETPLAY_SLOT(kick_member, 29);
TRELK_NETPLAY_SLOT(last_error, 30);
TRELK_NETPLAY_SLOT(clear_error, 31);
TRELK_NETPLAY_SLOT(input_delay, 32);
TRELK_NETPLAY_SLOT(set_input_delay, 33);
TRELK_NETPLAY_SLOT(room_max_players, 36);
TRELK_NETPLAY_SLOT(rollback_enabled, 39);
TRELK_NETPLAY_SLOT(set_rollback, 40);
TRELK_NETPLAY_SLOT(rollback_window, 41);
TRELK_NETPLAY_SLOT(set_rollback_window, 42);
TRELK_NETPLAY_SLOT(multitap_analog, 43);
TRELK_NETPLAY_SLOT(set_multitap_analog, 44);
TRELK_NETPLAY_SLOT(is_connecting, 45);
TRELK_NETPLAY_SLOT(cancel_downloads, 50);
TRELK_NETPLAY_SLOT(plan_progress, 51);
TRELK_NETPLAY_SLOT(transfer_error, 52);
TRELK_NETPLAY_SLOT(lobby_types_supported, 53);
TRELK_NETPLAY_SLOT(lobby_type, 54);
TRELK_NETPLAY_SLOT(set_lobby_type, 55);
TRELK_NETPLAY_SLOT(lobby_mods_changed, 56);
TRELK_NETPLAY_SLOT(plan_count, 57);
TRELK_NETPLAY_SLOT(get_plan_entry, 58);
TRELK_NETPLAY_SLOT(plan_missing, 59);
TRELK_NETPLAY_SLOT(download_all, 60);
TRELK_NETPLAY_SLOT(download_offered, 61);
TRELK_NETPLAY_SLOT(download_plan_entry, 62);
TRELK_NETPLAY_SLOT(plan_entry_progress, 63);
TRELK_NETPLAY_SLOT(take_seat, 64);
TRELK_NETPLAY_SLOT(ask_swap, 65);
TRELK_NETPLAY_SLOT(swap_request, 66);
TRELK_NETPLAY_SLOT(answer_swap, 67);
TRELK_NETPLAY_SLOT(swap_result, 68);
TRELK_NETPLAY_SLOT(clear_swap_result, 69);
TRELK_NETPLAY_SLOT(spectators_allowed, 70);
TRELK_NETPLAY_SLOT(set_spectators_allowed, 71);
TRELK_NETPLAY_SLOT(spectators_enabled, 72);
TRELK_NETPLAY_SLOT(spectator_places, 73);
TRELK_NETPLAY_SLOT(spectator_first_slot, 76);
TRELK_NETPLAY_SLOT(set_memory_card, 77);
TRELK_NETPLAY_SLOT(guest_cards_allowed, 78);
TRELK_NETPLAY_SLOT(set_guest_cards, 79);
TRELK_NETPLAY_SLOT(lobby_chat_send, 80);
TRELK_NETPLAY_SLOT(lobby_chat_count, 81);
TRELK_NETPLAY_SLOT(lobby_chat_get, 82);
TRELK_NETPLAY_SLOT(host_can_spectate, 83);
TRELK_NETPLAY_SLOT(players_online_count, 84);
TRELK_NETPLAY_SLOT(get_online_player, 85);
TRELK_NETPLAY_SLOT(server_chat_send, 86);
TRELK_NETPLAY_SLOT(server_chat_count, 87);
TRELK_NETPLAY_SLOT(server_chat_get, 88);
TRELK_NETPLAY_SLOT(check_name, 89);
TRELK_NETPLAY_SLOT(signin_available, 90);
TRELK_NETPLAY_SLOT(begin_signin, 91);
TRELK_NETPLAY_SLOT(signin_state, 92);
TRELK_NETPLAY_SLOT(account_name, 93);
TRELK_NETPLAY_SLOT(account_handle, 94);
TRELK_NETPLAY_SLOT(signin_error, 95);
TRELK_NETPLAY_SLOT(sign_out, 96);
TRELK_NETPLAY_SLOT(set_account_name, 97);
TRELK_NETPLAY_SLOT(report_message, 98);
TRELK_NETPLAY_SLOT(set_block_list, 99);
TRELK_NETPLAY_SLOT(set_lobby_scope, 100);
TRELK_NETPLAY_SLOT(automatch_offered, 101);
TRELK_NETPLAY_SLOT(queue_count, 102);
TRELK_NETPLAY_SLOT(get_queue, 103);
TRELK_NETPLAY_SLOT(join_queue, 104);
TRELK_NETPLAY_SLOT(leave_queue, 105);
TRELK_NETPLAY_SLOT(automatch_state, 106);
TRELK_NETPLAY_SLOT(queue_seconds, 107);
TRELK_NETPLAY_SLOT(queue_waiting, 108);
TRELK_NETPLAY_SLOT(get_match, 109);
TRELK_NETPLAY_SLOT(answer_match, 110);
TRELK_NETPLAY_SLOT(matchmaking_message, 111);
TRELK_NETPLAY_SLOT(connection_type_count, 112);
TRELK_NETPLAY_SLOT(connection_type_name, 113);
TRELK_NETPLAY_SLOT(connection_type, 114);
TRELK_NETPLAY_SLOT(set_connection_type, 115);
TRELK_NETPLAY_SLOT(room_size_for, 116);
TRELK_NETPLAY_SLOT(set_room_size, 117);
TRELK_NETPLAY_SLOT(network_switch_b, 120);
TRELK_NETPLAY_SLOT(relay_info, 121);
TRELK_NETPLAY_SLOT(set_local_ready, 122);
TRELK_NETPLAY_SLOT(relay_guest_pending, 123);
TRELK_NETPLAY_SLOT(network_switch_a, 124);
TRELK_NETPLAY_SLOT(connection_type_label, 125);
TRELK_NETPLAY_SLOT(settle_match, 126);
TRELK_NETPLAY_SLOT(apply_match, 127);
TRELK_NETPLAY_SLOT(parse_launch_record, 128);
TRELK_NETPLAY_SLOT(default_player_name, 129);
TRELK_NETPLAY_SLOT(in_session, 130);
TRELK_NETPLAY_SLOT(input_delay_default, 131);
TRELK_NETPLAY_SLOT(lobby_option_default, 132);
TRELK_NETPLAY_SLOT(lobby_option_for_room, 133);
TRELK_NETPLAY_SLOT(script_command, 134);

static_assert(sizeof(TrelkLauncherCNetplayCallbacks) == sizeof(void*) * 135);
static_assert(sizeof(TrelkLauncherCNetplayLobby) == 240);
