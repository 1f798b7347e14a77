// The netplay helpers built on the host's table, the delay rules, the error codes and the network
// settings file. Nothing here draws.
#include "launcher/screens/netplay/netplay_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "launcher/model/model.hpp"
#include "launcher/moderation/moderation.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/settings/mod_actions.hpp"
#include "launcher/shell/script.hpp"
#include "platform/c_file.hpp"
#include "platform/path_text.hpp"

namespace {

// Fills a fixed array from a string and always terminates it. The array's own size sets the limit:
// with N = 4, "abcdef" becomes "abc". A null source empties the array. The bytes go through
// memcpy, so the source must not overlap the destination.
template <u64 N>
void copy_text(char (&out)[N], const char* text) {
  if (text == nullptr) text = "";
  const u64 n = std::min<u64>(std::strlen(text), N - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// Gives null for a null model as well as for one without netplay, so a caller that has checked the
// table for null may also use the model without a check of its own.
const TrelkLauncherCNetplayCallbacks* table_of(const LauncherModel* m) {
  if (m == nullptr || !m->netplay_available) return nullptr;
  return m->netplay;
}

// Calls an optional host callback with the table's context in front of the arguments, or answers
// `fallback` when the host left the pointer null. The table itself must not be null.
template <typename F, typename... A>
int ask(const TrelkLauncherCNetplayCallbacks* t, F fn, int fallback, A... args) {
  return fn != nullptr ? fn(t->context, args...) : fallback;
}

// The two network switches go to the host once per process, after the first settings file.
bool s_network_switches_sent = false;

}  // namespace

// The checks run from least to most available: no table, no sign-in state to ask for, a saved
// sign-in still being checked, then everything else. Whatever the sign-in says, the card is
// enabled only when the table has a connect callback.
NpOnlineCard np_online_card(const TrelkLauncherCNetplayCallbacks* t, double now, double* checking_since) {
  static constexpr const char* kOffline = "Online play is not available in this build.";
  static constexpr const char* kNeedsSignin = "Online play requires Discord sign-in. Sign-in is currently unavailable.";
  static constexpr const char* kFindPlayers =
      "Find players on the lobby server. Sign in with Discord so your name is yours across sessions.";
  NpOnlineCard card;
  card.body = kOffline;
  double unused = 0;
  // A caller that passes null gets a throwaway start time, which begins at 0 on each call. The 5
  // second wait then never runs out for it, so the start time has to be kept between calls for
  // `long_check` to come on.
  double& since = checking_since != nullptr ? *checking_since : unused;
  if (t == nullptr) {
    since = 0;
    return card;
  }
  // Sign-in counts as usable only when the host can both begin it and report it as available.
  card.ready = t->signin_available != nullptr && t->begin_signin != nullptr && t->signin_available(t->context) != 0;
  const bool can_connect = t->connect != nullptr;
  if (t->signin_state == nullptr) {
    since = 0;
    card.enabled = can_connect;
    card.body = can_connect ? kNeedsSignin : kOffline;
    return card;
  }
  card.state = t->signin_state(t->context);
  // State 1 is timed as a running check only while sign-in is usable; otherwise it falls through
  // to the general case below.
  if (card.state == 1 && card.ready) {
    // 0 marks "not timing", so only the first call that sees the check stores the time. With a
    // start at 10 the card stays disabled up to and including 15, and from just after 15 it is
    // enabled even though the check still runs.
    if (since == 0) since = now;
    card.long_check = now - since > 5;
    card.enabled = card.long_check && can_connect;
    card.body = !can_connect ? kOffline : card.long_check ? kFindPlayers : "Checking your saved sign-in\xE2\x80\xA6";
    return card;
  }
  // Once the check is over the timer goes back to 0, so a later check gets its full wait again.
  since = 0;
  card.enabled = can_connect;
  card.body = !can_connect ? kOffline : card.ready ? kFindPlayers : kNeedsSignin;
  return card;
}

// Signs, spaces and a null or empty text are all refused, while leading zeros pass: "007" is 7.
// Since -1 means failure, the range should not include negative numbers.
long np_decimal_in(const char* text, long lo, long hi) {
  if (text == nullptr || text[0] == '\0') return -1;
  long value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return -1;
    value = value * 10 + (*c - '0');
    // Testing the upper bound after each digit ends a long text early instead of letting the value
    // grow until it overflows. With hi = 65535, "70000" is refused at its last digit.
    if (value > hi) return -1;
  }
  return value >= lo ? value : -1;
}

// With rollback the delay comes from fixed latency steps, each bound belonging to the next step:
// 79 ms gives 5 and 80 ms gives 7. Without rollback it grows with the latency. Both branches give
// at least 4.
int np_auto_input_delay(bool rollback, int rtt_ms) {
  if (rollback) {
    if (rtt_ms < 50) return 4;
    if (rtt_ms < 80) return 5;
    if (rtt_ms < 120) return 7;
    if (rtt_ms < 160) return 8;
    if (rtt_ms < 200) return 9;
    return 10;
  }
  if (rtt_ms <= 0) return 4;
  const long long capped = std::min(rtt_ms, 60000);
  // Latency in frames at 60 per second, rounded up by the + 999, plus 3 frames of margin. 50 ms is
  // 3999 / 1000 = 3, so 6 in all; 100 ms gives 6 + 3 = 9. From 284 ms on, the limit of 20 applies.
  const long long frames = (capped * 60 + 999) / 1000 + 3;
  return static_cast<int>(std::min<long long>(frames, 20));
}

// A delay of 0 gives 6, a delay of 7 gives 11, and from 12 on the window stays at 16.
int np_auto_rollback_window(int input_delay) { return std::min(std::max(input_delay, 2) + 4, 16); }

// The order of the lookups decides which wording wins: the two name rejections, the first table,
// the relay wording, the second table, the cooldown text, and last a generic line that shows the
// code itself. A null or empty code leaves the kind at kNone.
NpErrorEffect np_error_effect(const char* code, const char* relay_text, const char* matchmaking) {
  NpErrorEffect e;
  if (code == nullptr || code[0] == '\0') return e;
  struct Row {
    const char* code;
    const char* text;
  };
  // These texts win even when relay wording exists for the same code. A row moved to the second
  // table would give way to it.
  static const Row kBefore[] = {
      {"password_invalid", "That password can't be used. Use a shorter one without control characters."},
      {"need_players", "Need two players before starting."},
      {"missing_endpoints", "Peer connection info missing \xE2\x80\x94 have guests rejoin, then retry Play."},
  };
  // Consulted only when the caller has no relay wording, so a text here is the fallback for a code
  // that the relay also words.
  static const Row kAfter[] = {
      {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
      {"not_host", "Only the host can start the match."},
      {"not_all_ready", "Lobby server is outdated (ready gate). Retry Play, or redeploy trelk-net-server main."},
      {"connect_timeout_ice",
       "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
      {"connect_timeout_lan",
       "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
      {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
      {"transport_unavailable", "Online transport could not start. This build must include ICE/NAT traversal."},
      {"netplay_start_failed", "Netplay could not start. Check the log and retry."},
      {"disc_mismatch", "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
      {"version_mismatch", "Game version does not match the lobby."},
      {"game_mismatch", "This lobby is for a different game."},
      {"peer_needs_mods",
       "Cannot start yet: a player is missing mods this lobby uses. Open Mods to see who, or turn the mod off."},
      {"peer_not_ready", "Cannot start yet: a player has not selected their copy of the game."},
      {"local_not_ready", "Cannot start yet: select your copy of the game first."},
      {"peer_needs_files",
       "Cannot start yet: a player has not selected the files this lobby's mods need (a ROM of another game)."},
      {"need_mods", "This lobby needs mods you do not have. Open Mods to see which, install them, then join again."},
      {"mod_offer_too_large", "Too many mods installed to announce to the lobby. Remove some and try again."},
  };
  // Set before the lookups because every path below except the two name rejections ends in the
  // status line.
  e.kind = NpErrorEffect::kStatus;
  if (std::strcmp(code, "name_rejected") == 0) {
    e.kind = NpErrorEffect::kNameRejected;
    e.text = "That name can't be used. Please pick another one.";
    return e;
  }
  if (std::strcmp(code, "lobby_name_rejected") == 0) {
    e.kind = NpErrorEffect::kLobbyNameRejected;
    e.text = "That lobby name can't be used. Please rename the lobby.";
    return e;
  }
  for (const Row& r : kBefore) {
    if (std::strcmp(code, r.code) == 0) return e.text = r.text, e;
  }
  if (relay_text != nullptr) return e.text = relay_text, e;
  for (const Row& r : kAfter) {
    if (std::strcmp(code, r.code) == 0) return e.text = r.text, e;
  }
  if (std::strcmp(code, "cooldown") == 0) {
    e.text = "Matchmaking: ";
    e.text += matchmaking != nullptr && matchmaking[0] != '\0' ? matchmaking : "Cooldown For Declining";
    return e;
  }
  e.text = "Lobby error: ";
  e.text += code;
  return e;
}

// Keys that are not listed and lines without '=' are skipped, and an empty value leaves the
// model's field as it was. The answer says only that the file could be opened, not that a setting
// was found in it.
bool np_read_network_settings(LauncherModel* m, const char* path) {
  if (m == nullptr || path == nullptr) return false;
  std::FILE* f = sablon::platform::open_c_file(sablon::platform::path_from_utf8(path), "rb");
  if (f == nullptr) return false;
  char line[320];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    // strcspn stops at the terminator when there is no newline, so a last line without one is kept
    // whole. The file is opened in binary mode, so a carriage return has to be cut off here too.
    line[std::strcspn(line, "\n")] = '\0';
    line[std::strcspn(line, "\r")] = '\0';
    // Only the first '=' splits the line, so a lobby address may contain further ones in its
    // value.
    char* eq = std::strchr(line, '=');
    if (eq == nullptr) continue;
    *eq = '\0';
    const char* value = eq + 1;
    if (value[0] == '\0') continue;
    if (std::strcmp(line, "lobby_url") == 0) {
      copy_text(m->lobby_url, value);
    } else if (std::strcmp(line, "preferred_ip") == 0) {
      copy_text(m->host_ip, value);
      copy_text(m->preferred_ip, value);
    } else if (std::strcmp(line, "preferred_port") == 0) {
      copy_text(m->preferred_port, value);
    }
  }
  std::fclose(f);
  return true;
}

// Opening with "wb" empties the old file first. The keys written here must match the ones
// np_read_network_settings compares.
void np_write_network_settings(const LauncherModel* m, const char* path) {
  if (m == nullptr || path == nullptr) return;
  std::FILE* f = sablon::platform::open_c_file(sablon::platform::path_from_utf8(path), "wb");
  if (f == nullptr) return;
  std::fprintf(f, "lobby_url=%s\n", m->lobby_url);
  // Until an address has been preferred, the one currently shown is stored in its place.
  std::fprintf(f, "preferred_ip=%s\n", m->preferred_ip[0] != '\0' ? m->preferred_ip : m->host_ip);
  std::fprintf(f, "preferred_port=%s\n", m->preferred_port);
  std::fclose(f);
}

void np_save_network_settings(LauncherModel* m) {
  if (m == nullptr) return;
  std::error_code error;
  // The overload with an error code reports failure without throwing. If the directory can't be
  // made, the open in the writer fails and nothing is saved.
  std::filesystem::create_directories("saves/netplay", error);
  np_write_network_settings(m, kNpNetworkSettingsPath);
}

void np_load_network_settings(LauncherModel* m) {
  if (m == nullptr || m->network_settings_read) return;
  // Set before the attempt, so a missing file is not tried again for this model.
  m->network_settings_read = true;
  const bool read = np_read_network_settings(m, kNpNetworkSettingsPath);
  const TrelkLauncherCNetplayCallbacks* t = table_of(m);
  if (t == nullptr) return;
  if (read && m->lobby_url[0] != '\0' && t->set_lobby_url != nullptr) t->set_lobby_url(t->context, m->lobby_url);
  // This flag outlives the model, so a second model in the same process reads the file again but
  // does not send the switches again. It is reached only with a table present, so a model without
  // netplay does not use it up.
  if (!s_network_switches_sent) {
    s_network_switches_sent = true;
    if (t->network_switch_a != nullptr) t->network_switch_a(t->context, 1);
    if (t->network_switch_b != nullptr) t->network_switch_b(t->context, 1);
  }
  // Has to follow the read, because the choice of address starts from the `preferred_ip` the file
  // may have supplied.
  np_refresh_host_ip(m);
}

// The account name counts only in sign-in state 2 and when it is not empty; otherwise the name in
// the settings is used. The result is not a copy: it points at the host's string or into the
// model.
const char* np_effective_name(const LauncherModel* m) {
  if (m == nullptr) return "";
  const TrelkLauncherCNetplayCallbacks* t = table_of(m);
  if (t != nullptr && t->signin_state != nullptr && t->account_name != nullptr && t->signin_state(t->context) == 2) {
    const char* name = t->account_name(t->context);
    if (name != nullptr && name[0] != '\0') return name;
  }
  return m->settings.netplay_name;
}

void np_connect_and_list(LauncherModel* m) {
  const TrelkLauncherCNetplayCallbacks* t = table_of(m);
  if (t == nullptr) return;
  if (t->set_player_name != nullptr && m->settings.netplay_name[0] != '\0')
    t->set_player_name(t->context, m->settings.netplay_name);
  // Both answers are taken before the connect call, so the status below describes the moment the
  // player asked. An attempt already under way is not started twice but still shows the connecting
  // text.
  const bool connected = ask(t, t->is_connected, 0) != 0;
  const bool connecting = ask(t, t->is_connecting, 0) != 0;
  if (!connected && !connecting && t->connect != nullptr) t->connect(t->context);
  if (t->refresh_lobbies != nullptr) t->refresh_lobbies(t->context);
  m->lobby_list_requested = true;
  if (!connected) copy_text(m->netplay_status, "Connecting to lobby server\xE2\x80\xA6");
}

// Rebuilds the address list from nothing, then settles which entry is shown and preferred. An
// earlier choice survives only if the host still reports it; otherwise the first entry replaces
// it.
void np_refresh_host_ip(LauncherModel* m) {
  const TrelkLauncherCNetplayCallbacks* t = table_of(m);
  if (t == nullptr) return;
  m->host_address_count = 0;
  if (t->host_address != nullptr) {
    for (int i = 0; i < 8; ++i) {
      TrelkLauncherCNetplayAddress a{};
      if (t->host_address(t->context, i, &a) == 0) break;
      // The host filled these arrays, so they are terminated here before any string function reads
      // them.
      a.address[63] = '\0';
      a.label[63] = '\0';
      if (a.address[0] == '\0') continue;
      bool seen = false;
      // An address reported twice is listed once, under the label that came first.
      for (int k = 0; k < m->host_address_count; ++k) seen |= std::strcmp(m->host_addresses[k].address, a.address) == 0;
      if (!seen) m->host_addresses[m->host_address_count++] = a;
    }
  }
  // The single local address is asked for only when the list above came out empty.
  if (m->host_address_count == 0 && t->local_address != nullptr) {
    char local[64] = {};
    if (t->local_address(t->context, local, sizeof local) != 0) {
      local[63] = '\0';
      if (local[0] != '\0') {
        TrelkLauncherCNetplayAddress& a = m->host_addresses[m->host_address_count++];
        a = {};
        copy_text(a.address, local);
        copy_text(a.label, "Local network");
      }
    }
  }
  if (m->host_address_count == 0) {
    copy_text(m->host_ip, "Unavailable");
    return;
  }
  const char* wanted = m->preferred_ip[0] != '\0' ? m->preferred_ip : m->host_ip;
  const TrelkLauncherCNetplayAddress* pick = &m->host_addresses[0];
  for (int k = 0; k < m->host_address_count; ++k) {
    if (std::strcmp(m->host_addresses[k].address, wanted) == 0) pick = &m->host_addresses[k];
  }
  char chosen[64];
  copy_text(chosen, pick->address);
  copy_text(m->host_ip, chosen);
  copy_text(m->preferred_ip, chosen);
}

// Only an answer of 0 clears the status line. For any other, the host's matchmaking message is
// shown if there is one, else a fixed text.
void np_automatch_queue(LauncherModel* m, const char* queue_id) {
  const TrelkLauncherCNetplayCallbacks* t = table_of(m);
  if (t == nullptr) return;
  const int answer = t->join_queue != nullptr ? t->join_queue(t->context, queue_id != nullptr ? queue_id : "") : 0;
  if (answer == 0) {
    m->netplay_status[0] = '\0';
    return;
  }
  const char* message = t->matchmaking_message != nullptr ? t->matchmaking_message(t->context) : nullptr;
  copy_text(m->netplay_status,
            message != nullptr && message[0] != '\0' ? message : "Could not join the automatch queue.");
}

// Sends the block list on a new connection and whenever it changes, so calling this often costs
// the host nothing extra. The remembered state is static and so shared by all models in the
// process.
void np_push_blocks(LauncherModel* m) {
  static bool s_was_connected = false;
  static char s_last[10496];
  const TrelkLauncherCNetplayCallbacks* t = table_of(m);
  if (t == nullptr || t->set_block_list == nullptr) return;
  if (t->is_connected == nullptr || t->is_connected(t->context) == 0) {
    // Forgetting the connection makes the next one receive the list even if it has not changed.
    s_was_connected = false;
    return;
  }
  char list[10496] = {};
  trelk_moderation_blocked_list(list, sizeof list);
  list[sizeof list - 1] = '\0';
  if (!s_was_connected || std::strcmp(list, s_last) != 0) {
    t->set_block_list(t->context, list);
    // Copies the whole buffer, so `list` and `s_last` must keep the same size.
    std::memcpy(s_last, list, sizeof s_last);
    s_was_connected = true;
  }
}

// Starts from 0 and skips this player and any member the host can't describe. Peers at 40 and 95
// ms give 95; a room without peers gives 0, which np_auto_input_delay turns into 4 frames.
int np_lobby_max_peer_rtt_ms(const TrelkLauncherCNetplayCallbacks* t) {
  if (t == nullptr || t->member_count == nullptr || t->get_member == nullptr) return 0;
  const int n = t->member_count(t->context);
  int best = 0;
  for (int i = 0; i < n && i < 64; ++i) {
    TrelkLauncherCNetplayMember member{};
    if (t->get_member(t->context, i, &member) == 0 || member.is_self != 0) continue;
    best = std::max(best, member.latency_ms);
  }
  return best;
}

// The steps build on each other: the rollback mode picks the delay rule, the delay sets the
// window, and all of it reaches the host before the match is started.
bool np_lobby_start(LauncherModel* m, const TrelkLauncherCNetplayCallbacks* t) {
  if (m == nullptr || !m->netplay_available || t == nullptr) return false;
  if (t->set_rollback != nullptr) t->set_rollback(t->context, m->lobby_rollback ? 1 : 0);
  // The host has the last word on the mode. If rollback was asked for and it answers 0, the delay
  // below follows the rule without rollback and the window is left alone.
  if (t->rollback_enabled != nullptr) m->lobby_rollback = t->rollback_enabled(t->context) != 0;
  const int rtt = np_lobby_max_peer_rtt_ms(t);
  if (!m->lobby_manual_delay && t->set_input_delay != nullptr) {
    m->lobby_input_delay = np_auto_input_delay(m->lobby_rollback, rtt);
    t->set_input_delay(t->context, m->lobby_input_delay);
  }
  // Uses the delay in force, whether it was computed above or set by hand. At 90 ms with rollback
  // the delay is 7 and the window 11.
  if (m->lobby_rollback && !m->lobby_manual_window) {
    m->lobby_rollback_window = np_auto_rollback_window(m->lobby_input_delay);
    if (t->set_rollback_window != nullptr) t->set_rollback_window(t->context, m->lobby_rollback_window);
  }
  // A host that can't report missing mods is treated as having none missing.
  if (t->set_mods_complete != nullptr)
    t->set_mods_complete(t->context, t->plan_missing == nullptr || t->plan_missing(t->context) == 0 ? 1 : 0);
  if (t->start_match == nullptr || t->start_match(t->context, &m->settings) != 0) {
    copy_text(m->netplay_status, "Could not start lobby (need at least two players, or server rejected start).");
    return false;
  }
  // Cleared before the launch attempt, because np_try_launch may write its own refusal there. The
  // function still answers true in that case, as the host did accept the start.
  m->netplay_status[0] = '\0';
  if (t->launch_ready != nullptr && t->launch_ready(t->context) != 0) {
    np_try_launch(m);
  } else {
    copy_text(m->netplay_status, "Starting match\xE2\x80\xA6");
  }
  return true;
}

void np_try_launch(LauncherModel* m) {
  const TrelkLauncherCNetplayCallbacks* t = table_of(m);
  if (t == nullptr || t->take_launch == nullptr) return;
  TrelkLauncherCNetplayLaunch launch{};
  // Without a pending, enabled launch nothing in the model changes, so this can be called before
  // one is ready.
  if (t->take_launch(t->context, &launch) == 0 || launch.enabled == 0) return;
  const char* noun = m->media_noun != nullptr && m->media_noun[0] != '\0' ? m->media_noun : "ROM";
  if (!launcher_model_can_launch(m)) {
    std::fprintf(stderr, "netplay: launch refused: no verified %s selected\n", noun);
    std::snprintf(m->netplay_status, sizeof m->netplay_status, "Cannot start: select your %s first.", noun);
    // A launch refused for want of a game is withdrawn from the host too.
    if (t->clear_launch != nullptr) t->clear_launch(t->context);
    return;
  }
  const TrelkLauncherCModProvider* p = m->mod_provider;
  // Mods are committed before the launch is stored, so a failed commit leaves no exit request
  // behind. A provider without this callback skips the step.
  if (p != nullptr && p->commit_lobby != nullptr && p->commit_lobby(p->context, launcher_model_rom_path(m)) == 0) {
    mod_note_error(m);
    const char* why = p->last_error != nullptr ? p->last_error(p->context) : nullptr;
    std::snprintf(m->netplay_status, sizeof m->netplay_status, "Cannot start: %s",
                  why != nullptr && why[0] != '\0' ? why : "this lobby's mods could not be applied on this machine.");
    return;
  }
  m->netplay_launch = launch;
  if (launcher_debug_active()) {
    std::fprintf(stderr, "[dbg] netplay-launch delay=%d slot=%d enabled=%d\n", launch.input_delay, launch.local_slot,
                 launch.enabled);
  }
  if (t->clear_launch != nullptr) t->clear_launch(t->context);
  // Requested last, when the model already holds the launch data.
  m->exit_request = kExitLaunch;
}

void np_ingest_last_error(LauncherModel* m, const TrelkLauncherCNetplayCallbacks* t) {
  if (m == nullptr || !m->netplay_available || t == nullptr || t->last_error == nullptr) return;
  const char* raw = t->last_error(t->context);
  if (raw == nullptr || raw[0] == '\0') return;
  char code[128];
  // The calls below go back into the host, so the code is copied first and does not depend on the
  // host keeping its string unchanged.
  copy_text(code, raw);
  const bool pending = t->relay_guest_pending != nullptr && t->relay_guest_pending(t->context, 0) != 0;
  const char* relay = launcher_model_relay_error_text(code, pending);
  const char* matchmaking = t->matchmaking_message != nullptr ? t->matchmaking_message(t->context) : nullptr;
  const NpErrorEffect e = np_error_effect(code, relay, matchmaking);
  switch (e.kind) {
    case NpErrorEffect::kNameRejected:
      copy_text(m->name_dialog_error, e.text.c_str());
      // Emptying the rejected name also keeps np_connect_and_list from sending it again, since
      // that skips an empty name.
      m->settings.netplay_name[0] = '\0';
      m->name_dialog_open = true;
      m->name_dialog_initialised = true;
      break;
    case NpErrorEffect::kLobbyNameRejected:
      copy_text(m->host_dialog_error, e.text.c_str());
      m->host_dialog_open = true;
      break;
    case NpErrorEffect::kStatus: copy_text(m->netplay_status, e.text.c_str()); break;
    case NpErrorEffect::kNone: break;
  }
  // Cleared only after the effect has been applied, and for every kind of effect.
  if (t->clear_error != nullptr) t->clear_error(t->context);
}
