// The launcher script's "netplay:" commands: host or join a LAN lobby, chat, wait and start the match.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/model/model.hpp"
#include "launcher/net/udp_port.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/netplay/netplay_rules.hpp"

namespace {

// Gives the text that follows the prefix, or null when the command does not begin with it. "host="
// alone gives a non-null pointer to an empty string, so the empty argument is left for the handler
// to refuse.
const char* after(const char* command, const char* prefix) {
  const u64 n = std::strlen(prefix);
  return std::strncmp(command, prefix, n) == 0 ? command + n : nullptr;
}

// The backend's answer outranks the model's in_lan_lobby flag, which counts only when there is no
// in_lobby callback.
bool in_room(const LauncherModel* m, const TrelkLauncherCNetplayCallbacks* t) {
  return t->in_lobby != nullptr ? t->in_lobby(t->context) != 0 : m->in_lan_lobby;
}

int backend_delay(const TrelkLauncherCNetplayCallbacks* t) {
  return t->input_delay != nullptr ? t->input_delay(t->context) : -1;
}

// Cuts at N - 1 and always terminates. The length comes from the caller, so the source may run on
// past the part wanted, as join_lobby's text does after its comma.
template <u64 N>
void copy_text(char (&out)[N], const char* text, u64 length) {
  const u64 n = std::min<u64>(length, N - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// Every refusal is -1 and success is 1. There is no 0 here, as hosting is done at once and not
// waited for.
int host_lobby(LauncherModel* m, const TrelkLauncherCNetplayCallbacks* t, const char* endpoint) {
  const u64 length = std::strlen(endpoint);
  // At most 95 characters fit copy[96] with its terminator, so the endpoint is never cut.
  if (t->create_lobby == nullptr || !launcher_model_netplay_disc_ok(m) || length == 0 || length > 95) return -1;
  const char* colon = std::strrchr(endpoint, ':');
  // The part after the last colon must be a port: "host:7777" passes, "host:0" and a bare "host"
  // do not.
  if (colon == nullptr || np_decimal_in(colon + 1, 1, 65535) < 0) return -1;
  char copy[96];
  copy_text(copy, endpoint, length);
  // Tested before any backend call, so a busy port leaves the model and the backend's settings as
  // they were.
  if (!launcher_udp_port_available(launcher_endpoint_port(copy))) return -1;
  // Rollback, window and delay go to the backend before the lobby exists, so it is created with
  // the model's current choices.
  if (t->set_rollback != nullptr) t->set_rollback(t->context, m->lobby_rollback ? 1 : 0);
  if (t->set_rollback_window != nullptr) t->set_rollback_window(t->context, m->lobby_rollback_window);
  if (t->set_input_delay != nullptr) t->set_input_delay(t->context, m->lobby_input_delay);
  // The lobby is made LAN-only, so its seats follow the LAN room size.
  const int seats = std::min(std::clamp(m->host_max_players, 2, 8), launcher_model_netplay_room_max_players(m, true));
  m->host_max_players = seats;
  // Zero is success. The room fields below are written only after it, so a failed create never
  // marks the launcher as being in a room.
  if (t->create_lobby(t->context, "Native LAN check", copy, "", &m->settings, 1, seats) != 0) return -1;
  m->room_max_players = seats;
  m->in_lan_lobby = true;
  m->host_lan_only = true;
  copy_text(m->lan_address, copy, std::strlen(copy));
  std::fprintf(stderr, "[dbg] netplay-host seated=%d auto=%d\n", t->in_lobby != nullptr ? t->in_lobby(t->context) : 0,
               m->lobby_manual_delay ? 0 : 1);
  return 1;
}

// Takes "address,bind" split at the first comma. The bind part may be empty but the comma must be
// there.
int join_lobby(LauncherModel* m, const TrelkLauncherCNetplayCallbacks* t, const char* text) {
  if (t->join_lobby == nullptr || !launcher_model_netplay_disc_ok(m)) return -1;
  const char* comma = std::strchr(text, ',');
  if (comma == nullptr) return -1;
  const u64 address_length = static_cast<u64>(comma - text);
  const char* bind = comma + 1;
  if (address_length < 1 || address_length > 95 || std::strlen(bind) > 63) return -1;
  // Zeroed first, because only the id, "lan:" plus the address, is filled in for the join.
  TrelkLauncherCNetplayLobby row{};
  std::snprintf(row.id, sizeof row.id, "lan:%.*s", static_cast<int>(address_length), text);
  if (t->join_lobby(t->context, &row, "", bind) != 0) return -1;
  m->in_lan_lobby = true;
  m->room_max_players = launcher_model_netplay_room_max_players(m, true);
  copy_text(m->lan_address, text, address_length);
  return 1;
}

// Highest latency among the other members, with their number in *peers. Latencies of 12 and 40
// give 40 and 2 peers; a lone peer at -1 still counts as a peer but leaves the result at -1.
int peer_latency(const TrelkLauncherCNetplayCallbacks* t, int* peers) {
  *peers = 0;
  int best = -1;
  const int n = t->member_count != nullptr ? t->member_count(t->context) : 0;
  for (int i = 0; i < n && i < 64 && t->get_member != nullptr; ++i) {
    TrelkLauncherCNetplayMember member{};
    if (t->get_member(t->context, i, &member) == 0 || member.is_self != 0) continue;
    ++*peers;
    best = std::max(best, member.latency_ms);
  }
  return best;
}

// 0 asks the script to try again, -1 is a refusal. A guest is refused, while a room that is not
// filled or ready yet is only waited for.
int start(LauncherModel* m, const TrelkLauncherCNetplayCallbacks* t) {
  if (!in_room(m, t)) return 0;
  if (t->is_host == nullptr || t->is_host(t->context) == 0) return -1;
  LobbySnapshot snap;
  np_lobby_snapshot(m, t, &snap);
  if (snap.occupied_seats < 2 || snap.cannot_launch || snap.not_ready_count > 0 || snap.needs_files_count > 0 ||
      snap.local_missing_count > 0)
    return 0;
  const int rtt = np_lobby_max_peer_rtt_ms(t);
  const bool started = np_lobby_start(m, t);
  // The delays are read after np_lobby_start, so the line shows what the start left in place,
  // while the round trip was measured before it.
  std::fprintf(stderr, "[dbg] netplay-start rtt_ms=%d auto=%d delay=%d backend_delay=%d rollback=%d\n", rtt,
               m->lobby_manual_delay ? 0 : 1, m->lobby_input_delay, backend_delay(t), m->lobby_rollback ? 1 : 0);
  return started ? 1 : -1;
}

}  // namespace

// Runs one command and answers 1 for done, 0 for not yet and -1 for refused or unknown. Nothing
// here blocks: a "wait-" command tests the state once and is meant to be sent again while it
// answers 0.
int np_debug_lan_command(LauncherModel* m, const char* command) {
  if (m == nullptr || !m->netplay_available || m->netplay == nullptr || command == nullptr) return -1;
  const TrelkLauncherCNetplayCallbacks* t = m->netplay;
  // Polled before the command is looked at, so repeated waits also keep the backend moving.
  if (t->poll != nullptr) t->poll(t->context);
  if (const char* panel = after(command, "panel=")) {
    if (!np_room_has_side_tabs(m)) return -1;
    if (std::strcmp(panel, "cartridges") == 0) {
      m->lobby_side_tab = 0;
    } else if (std::strcmp(panel, "chat") == 0) {
      m->lobby_side_tab = 1;
    } else {
      return -1;
    }
    return 1;
  }
  if (const char* text = after(command, "chat=")) {
    if (!m->in_lan_lobby || t->lobby_chat_send == nullptr) return -1;
    return t->lobby_chat_send(t->context, text) == 0 ? 1 : -1;
  }
  if (const char* count = after(command, "wait-chat=")) {
    const long n = np_decimal_in(count, 1, 64);
    if (n < 0 || t->lobby_chat_count == nullptr) return -1;
    // Passes once the count reaches n; it is not the number of lines since the last wait.
    return t->lobby_chat_count(t->context) >= n ? 1 : 0;
  }
  if (std::strcmp(command, "leave") == 0) {
    // Has to come before in_lan_lobby is cleared, since in_room may fall back on that flag.
    if (!in_room(m, t)) return -1;
    s_lobby_rom_dismissed = false;
    m->in_lan_lobby = false;
    m->lobby_settings_open = false;
    m->lobby_mods_open = false;
    m->room_max_players = 0;
    m->room_public_address_fetched = false;
    if (t->leave_lobby != nullptr) t->leave_lobby(t->context, 0);
    launcher_model_set_view(m, kViewNetplay);
    m->lobby_list_requested = false;
    return 1;
  }
  if (const char* endpoint = after(command, "host=")) return host_lobby(m, t, endpoint);
  if (const char* target = after(command, "join=")) return join_lobby(m, t, target);
  if (const char* count = after(command, "wait-players=")) {
    const long n = np_decimal_in(count, 2, 4);
    if (n < 0) return -1;
    if (!in_room(m, t) || t->member_count == nullptr) return 0;
    // An exact match, unlike wait-chat: with three members present, "wait-players=2" keeps
    // answering 0.
    return t->member_count(t->context) == n ? 1 : 0;
  }
  if (const char* ms = after(command, "wait-rtt=")) {
    const long wanted = np_decimal_in(ms, 0, 60000);
    if (wanted < 0) return -1;
    if (!in_room(m, t)) return 0;
    int peers = 0;
    const int rtt = peer_latency(t, &peers);
    // Even "wait-rtt=0" needs a peer with a measured latency, because an unmeasured one leaves rtt
    // at -1.
    if (peers < 1 || rtt < wanted) return 0;
    std::fprintf(stderr, "[dbg] netplay-room peers=%d rtt_ms=%d auto=%d delay=%d backend_delay=%d\n", peers, rtt,
                 m->lobby_manual_delay ? 0 : 1, m->lobby_input_delay, backend_delay(t));
    return 1;
  }
  if (std::strcmp(command, "play") == 0) return start(m, t);
  if (std::strcmp(command, "wait-start") == 0) return 0;
  return -1;
}
