/*
 * Runs a netplay lobby in memory for tests, with several players in one process. `add_player`
 * gives each player a callback table whose context is that player, and all tables work on the same
 * `TestLobby`, so what one player does through its table shows up in the answers the others get.
 * Rooms, seats, swaps, room chat and launches are really kept and changed here, while sign-in,
 * online lists, the plan, downloads and automatch are answered from `script`, which the test sets.
 * Calls that go through `note` are logged in the order they were made.
 */
#include "netplay_lobby/test_lobby.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace sablon::testing {

namespace {

// Cuts the text to fit and ends it with a zero in every case: "abcdef" into a char[4] becomes
// "abc".
template <std::size_t N>
void put(char (&out)[N], const std::string& text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Rooms are clamped to at most 8 seats, so seats use slots 0 to 7 and can't collide with
// spectators. Spectator place 1 has the absolute slot 9.
constexpr int kFirstSpectatorSlot = 8;

// Seats first, then the spectator places from the first spectator slot on, as the table numbers them.
int absolute_slot(const TestLobby::Player& p) { return p.spectating ? kFirstSpectatorSlot + p.slot : p.slot; }

}  // namespace

// None of the callbacks captures anything: all they work on is reached through the context
// pointer, by way of `me` and `lobby`.
struct TestLobbyCallbacks {
  using P = TestLobby::Player;
  static P& me(void* context) { return *static_cast<P*>(context); }
  static TestLobby& lobby(void* context) { return *me(context).lobby; }
  static void note(void* c, const char* call, const std::string& args = {}) { lobby(c).note(me(c), call, args); }
  // For calls a test may not want in its log; they are written only while `log_queries` is set.
  // `note` still applies its own `logging` switch after that.
  static void query(void* c, const char* call, const std::string& args = {}) {
    if (lobby(c).log_queries) note(c, call, args);
  }

  // A room whose host has left stays in `rooms_` with a null host and is skipped here, so its
  // endpoint can be used again for a new room.
  static TestLobby::Room* room_at(TestLobby& l, const std::string& endpoint) {
    for (auto& r : l.rooms_)
      if (r->endpoint == endpoint && r->host != nullptr) return r.get();
    return nullptr;
  }

  // Gives the lowest seat nobody holds, or -1 when the room is full: with seats 0 and 2 taken the
  // answer is 1. Spectators are left out because their places count from 0 as well and would
  // otherwise seem to block seats.
  static int free_seat(TestLobby& l, const TestLobby::Room* room) {
    for (int s = 0; s < room->seats; ++s) {
      const auto all = l.members(room);
      if (std::none_of(all.begin(), all.end(), [&](const P* p) { return !p->spectating && p->slot == s; })) return s;
    }
    return -1;
  }

  // Takes a player out of its room; does nothing when it is in none. A leaving host closes the
  // room for everybody.
  static void leave(P& p) {
    TestLobby::Room* room = p.room;
    if (room == nullptr) return;
    // Cleared before `members` is asked below, so a leaving host is no longer in that list and
    // does not get the disconnect error meant for the others.
    p.room = nullptr;
    p.slot = -1;
    p.spectating = false;
    if (room->host == &p) {
      for (P* other : p.lobby->members(room)) {
        other->room = nullptr;
        other->slot = -1;
        other->last_error = "peer_disconnected";
      }
      // The room object is kept, only marked closed; `room_at`, `lobby_count` and `get_lobby` pass
      // over it from now on.
      room->host = nullptr;
    }
  }

  // The plan's needed files that a player's own provider reports required and not yet chosen: their
  // count and the "package/feature" tokens, joined by ';'.
  static std::pair<int, std::string> missing_files(const TestLobby& l, const P& who) {
    // Without a usable provider the values set on the player itself are the answer, so a test can
    // state missing files directly.
    const TrelkLauncherCModProvider* mods = who.mods;
    if (mods == nullptr || mods->resource_count == nullptr || mods->resource_get == nullptr)
      return {who.files_missing, who.missing_files};
    int count = 0;
    std::string tokens;
    for (const TrelkLauncherCNetplayPlanEntry& entry : l.script.plan) {
      // Entries that are not installed are left to `plan_missing`, which counts exactly those.
      if (entry.installed == 0) continue;
      // The length is bounded by the field because a completely filled one may have no terminating
      // zero.
      const std::string needed(entry.needed, strnlen(entry.needed, sizeof entry.needed));
      std::size_t start = 0;
      // Splits at commas. For "a,b" the first round takes "a" and sets `start` to 2, the second
      // takes "b" and sets it to 4, past the length 3, which ends the loop. An empty list runs one
      // round with an empty feature, which is skipped.
      while (start <= needed.size()) {
        std::size_t end = needed.find(',', start);
        if (end == std::string::npos) end = needed.size();
        const std::string feature = needed.substr(start, end - start);
        start = end + 1;
        if (feature.empty()) continue;
        bool lacks = false;
        for (int r = 0; r < mods->resource_count(mods->context, entry.id, feature.c_str()); ++r) {
          TrelkLauncherCModResource res{};
          if (mods->resource_get(mods->context, entry.id, feature.c_str(), r, &res) == 0) continue;
          // The count is per resource but the token per feature: two unready resources of one
          // feature add 2 to the count and a single token.
          if (res.required != 0 && res.ready == 0) ++count, lacks = true;
        }
        if (lacks) tokens += (tokens.empty() ? "" : ";") + std::string(entry.id) + "/" + feature;
      }
    }
    return {count, tokens};
  }

  // Clears the whole row first. The number of players and the latency are left to `get_lobby`,
  // since the latency depends on who asks. Of the password only its presence is told.
  static void fill(TestLobby::Room* room, TrelkLauncherCNetplayLobby* out) {
    *out = {};
    put(out->id, "lan:" + room->endpoint);
    put(out->name, room->name);
    out->seats = room->seats;
    out->password = room->password.empty() ? 0 : 1;
    out->spectator_places = room->spectator_places;
    out->spectators_allowed = room->spectator_places > 0;
  }

  // Wires a player's table. The context is the player's own address, so the player must not move
  // afterwards. The table is cleared first, which leaves every callback not assigned below null.
  static void install(P& player) {
    TrelkLauncherCNetplayCallbacks& t = player.table;
    t = {};
    t.context = &player;
    t.poll = [](void* c) { note(c, "poll"); };
    t.set_player_name = [](void* c, const char* name) { note(c, "set_player_name", name); };
    t.set_lobby_url = [](void* c, const char* url) { note(c, "set_lobby_url", url); };
    t.network_switch_a = [](void* c, int on) { note(c, "network_switch_a", std::to_string(on)); };
    t.network_switch_b = [](void* c, int on) { note(c, "network_switch_b", std::to_string(on)); };
    t.set_lobby_scope = [](void* c, int scope) { note(c, "set_lobby_scope", std::to_string(scope)); };
    t.refresh_lobbies = [](void* c) { note(c, "refresh_lobbies"); };
    // Counts the scripted online lobbies and the open rooms; `get_lobby` must accept just as many
    // indexes.
    t.lobby_count = [](void* c) {
      note(c, "lobby_count");
      TestLobby& l = lobby(c);
      int n = static_cast<int>(l.script.online_lobbies.size());
      for (auto& r : l.rooms_) n += r->host != nullptr;
      return n;
    };
    // Open rooms come first, then the scripted lobbies. Each open room passed takes one off
    // `index`, so after the loop it counts within the scripted list: with two open rooms, index 3
    // becomes 1. A negative index only gets smaller and is refused below.
    t.get_lobby = [](void* c, int index, TrelkLauncherCNetplayLobby* out) {
      note(c, "get_lobby", std::to_string(index));
      TestLobby& l = lobby(c);
      for (auto& r : l.rooms_) {
        if (r->host == nullptr) continue;
        if (index-- == 0) {
          fill(r.get(), out);
          out->players = static_cast<int>(l.members(r.get()).size());
          out->latency_ms = l.latency(me(c), *r->host);
          return 1;
        }
      }
      if (index < 0 || index >= static_cast<int>(l.script.online_lobbies.size())) return 0;
      *out = l.script.online_lobbies[index];
      return 1;
    };
    t.host_address = [](void* c, int index, TrelkLauncherCNetplayAddress* out) {
      note(c, "host_address", std::to_string(index));
      const auto& list = lobby(c).script.addresses;
      if (index < 0 || index >= static_cast<int>(list.size())) return 0;
      *out = list[index];
      return 1;
    };
    t.create_lobby = [](void* c, const char* name, const char* endpoint, const char* password, const LauncherSettings*,
                        int lan_only, int seats) {
      note(c, "create_lobby",
           std::string(name) + "," + endpoint + "," + password + "," + std::to_string(lan_only) + "," +
               std::to_string(seats));
      P& p = me(c);
      TestLobby& l = lobby(c);
      // Checked before leaving, so a refused call keeps the player in its present room. A room the
      // player itself hosts at this endpoint also counts as taken.
      if (room_at(l, endpoint) != nullptr) return -4;
      leave(p);
      auto room = std::make_unique<TestLobby::Room>();
      room->endpoint = endpoint;
      room->name = name;
      room->password = password;
      room->host = &p;
      // At least two seats, and no more than there are slots below the first spectator slot: a
      // request for 12 gives 8.
      room->seats = std::clamp(seats, 2, 8);
      room->lan_only = lan_only != 0;
      // The room starts with its host's settings. While players are in it, the setting callbacks
      // read and write the room's values, not their own.
      room->input_delay = p.input_delay;
      room->rollback = p.rollback;
      room->rollback_window = p.rollback_window;
      p.room = room.get();
      p.slot = 0;
      // `p.room` was set before this move, which empties the local pointer; the room itself stays
      // at the same address.
      l.rooms_.push_back(std::move(room));
      return 0;
    };
    // Returns 0 on success, -2 for a wrong password and -3 when the id is no LAN id, the room is
    // gone or no seat is free. The player leaves its old room only after all these checks, so a
    // refusal changes nothing.
    t.join_lobby = [](void* c, const TrelkLauncherCNetplayLobby* row, const char* password, const char* bind) {
      note(c, "join_lobby", std::string(row->id) + "," + password + "," + bind);
      P& p = me(c);
      TestLobby& l = lobby(c);
      const std::string id(row->id, strnlen(row->id, sizeof row->id));
      if (id.rfind("lan:", 0) != 0) return -3;
      // Strips the "lan:" that `fill` put before the endpoint: "lan:abc" looks for the room at
      // "abc".
      TestLobby::Room* room = room_at(l, id.substr(4));
      if (room == nullptr) return -3;
      if (room->password != password) return -2;
      const int seat = free_seat(l, room);
      if (seat < 0) return -3;
      leave(p);
      p.room = room;
      p.slot = seat;
      return 0;
    };
    t.leave_lobby = [](void* c, int) {
      note(c, "leave_lobby");
      leave(me(c));
    };
    t.in_lobby = [](void* c) {
      query(c, "in_lobby");
      return me(c).room != nullptr ? 1 : 0;
    };
    t.is_host = [](void* c) {
      query(c, "is_host");
      return me(c).room != nullptr && me(c).room->host == &me(c) ? 1 : 0;
    };
    t.member_count = [](void* c) {
      query(c, "member_count");
      P& p = me(c);
      return p.room != nullptr ? static_cast<int>(p.lobby->members(p.room).size()) : 0;
    };
    // The index follows the order of `members`: seats first, then spectators. The row is made for
    // the asking player, so the same member has different latency and `is_self` values in
    // different tables.
    t.get_member = [](void* c, int index, TrelkLauncherCNetplayMember* out) {
      P& p = me(c);
      if (p.room == nullptr) return 0;
      const auto all = p.lobby->members(p.room);
      if (index < 0 || index >= static_cast<int>(all.size())) return 0;
      const P& who = *all[index];
      *out = {};
      out->slot = absolute_slot(who);
      put(out->name, who.name);
      put(out->account_id, who.account_id);
      out->ready = who.ready ? 1 : 0;
      out->is_host = p.room->host == &who;
      out->latency_ms = &who == &p ? 0 : p.lobby->latency(p, who);
      out->is_self = &who == &p;
      out->spectating = who.spectating;
      out->mod_check_done = 1;
      out->bios_reported = who.bios_reported;
      out->has_bios_dump = who.has_bios_dump;
      out->uses_builtin_bios = who.uses_builtin_bios;
      out->can_bring_card = who.can_bring_card;
      out->has_card = who.has_card;
      out->offers_card = who.offers_card;
      const auto [files, tokens] = missing_files(*p.lobby, who);
      out->files_missing = files;
      put(out->missing_files, tokens);
      return 1;
    };
    t.room_max_players = [](void* c) { return me(c).room != nullptr ? me(c).room->seats : 0; };
    t.spectators_enabled = [](void* c) { return me(c).room != nullptr && me(c).room->spectator_places > 0 ? 1 : 0; };
    t.spectator_places = [](void* c) { return me(c).room != nullptr ? me(c).room->spectator_places : 0; };
    t.spectator_first_slot = [](void*, int) { return kFirstSpectatorSlot; };
    t.set_local_ready = [](void* c, int ready) {
      query(c, "set_local_ready", std::to_string(ready));
      me(c).ready = ready != 0;
    };
    // An offer of -1 means no change to the offer: only `has_card` is updated and nothing is
    // logged.
    t.set_memory_card = [](void* c, int card, int offer) {
      if (offer != -1) note(c, "set_memory_card", std::to_string(card) + "," + std::to_string(offer));
      me(c).has_card = card != 0;
      if (offer != -1) me(c).offers_card = offer != 0;
    };
    t.guest_cards_allowed = [](void* c) { return me(c).room != nullptr && me(c).room->guest_cards_allowed ? 1 : 0; };
    t.set_guest_cards = [](void* c, int allow, int) {
      note(c, "set_guest_cards", std::to_string(allow));
      P& p = me(c);
      if (p.room != nullptr && p.room->host == &p) p.room->guest_cards_allowed = allow != 0;
    };
    // Only the host may move members, and slot 0 can be neither source nor target. Returns 0 when
    // a member was moved, 1 otherwise. A target of 10 makes the member a spectator in place 2, a
    // target of 3 puts it in seat 3.
    t.move_member = [](void* c, int from, int to) {
      note(c, "move_member", std::to_string(from) + "," + std::to_string(to));
      P& p = me(c);
      if (p.room == nullptr || p.room->host != &p || from == 0 || to == 0) return 1;
      for (P* who : p.lobby->members(p.room)) {
        if (absolute_slot(*who) != from) continue;
        who->spectating = to >= kFirstSpectatorSlot;
        who->slot = who->spectating ? to - kFirstSpectatorSlot : to;
        return 0;
      }
      return 1;
    };
    t.kick_member = [](void* c, int slot) {
      note(c, "kick_member", std::to_string(slot));
      P& p = me(c);
      if (p.room == nullptr || p.room->host != &p) return;
      // `members` returns its own list, so players leaving during the loop do not disturb it. The
      // host is excluded, so a kick never closes the room.
      for (P* who : p.lobby->members(p.room)) {
        if (who != &p && absolute_slot(*who) == slot) leave(*who);
      }
    };
    // Leaves the request on the asked player, with the asker's name and absolute slot, and sets
    // the asker's result to 1 until an answer turns it into 2 for accepted or -1 for declined.
    t.ask_swap = [](void* c, int slot) {
      note(c, "ask_swap", std::to_string(slot));
      P& p = me(c);
      if (p.room == nullptr) return 1;
      for (P* who : p.lobby->members(p.room)) {
        if (who != &p && absolute_slot(*who) == slot) {
          who->swap_from = p.name;
          who->swap_slot = absolute_slot(p);
          p.swap_result = 1;
          return 0;
        }
      }
      return 1;
    };
    // Reading does not use up the request; `answer_swap` clears it. Either output may be null. The
    // name is cut to the buffer: "Player" with size 4 becomes "Pla".
    t.swap_request = [](void* c, char* name, int size, int* slot) {
      P& p = me(c);
      if (p.swap_from.empty()) return 0;
      if (name != nullptr && size > 0) {
        const std::size_t n = std::min<std::size_t>(p.swap_from.size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(name, p.swap_from.data(), n);
        name[n] = '\0';
      }
      if (slot != nullptr) *slot = p.swap_slot;
      return 1;
    };
    t.answer_swap = [](void* c, int accept) {
      note(c, "answer_swap", std::to_string(accept));
      P& p = me(c);
      if (p.room == nullptr || p.swap_from.empty()) return;
      // The asker is looked up by name among the present members. If it has left, no places change
      // and the request is just cleared.
      for (P* who : p.lobby->members(p.room)) {
        if (who->name != p.swap_from) continue;
        if (accept != 0) {
          // Slot and spectator flag must change hands together, since both make up the absolute
          // slot. When seat 1 asks spectator place 0, the asker ends at absolute slot 8 and the
          // other in seat 1.
          std::swap(who->slot, p.slot);
          std::swap(who->spectating, p.spectating);
        }
        who->swap_result = accept != 0 ? 2 : -1;
      }
      p.swap_from.clear();
      p.swap_slot = -1;
    };
    t.swap_result = [](void* c) { return me(c).swap_result; };
    t.clear_swap_result = [](void* c) { me(c).swap_result = 0; };
    t.lobby_chat_send = [](void* c, const char* text) {
      note(c, "lobby_chat_send", text);
      P& p = me(c);
      if (p.room == nullptr) return 1;
      TrelkLauncherCNetplayChatMessage msg{};
      put(msg.sender, p.name);
      put(msg.sender_id, p.account_id);
      put(msg.text, text);
      // The room numbers its messages, and the id is made from that number, so ids differ within a
      // room but can repeat between rooms.
      msg.sequence = p.room->next_sequence++;
      put(msg.message_id, "m" + std::to_string(msg.sequence));
      p.room->chat.push_back(msg);
      return 0;
    };
    t.lobby_chat_count = [](void* c) { return me(c).room != nullptr ? static_cast<int>(me(c).room->chat.size()) : 0; };
    t.lobby_chat_get = [](void* c, int index, TrelkLauncherCNetplayChatMessage* out) {
      P& p = me(c);
      if (p.room == nullptr || index < 0 || index >= static_cast<int>(p.room->chat.size())) return 0;
      *out = p.room->chat[index];
      // Worked out for each reader on its own copy, because the stored message is shared by the
      // whole room.
      out->own = std::strcmp(out->sender, p.name.c_str()) == 0;
      return 1;
    };
    // In a room the room's value counts, outside it the player's own. A player's own value is not
    // touched by changes made in a room and applies again after leaving. The rollback switch and
    // window work the same way.
    t.input_delay = [](void* c) { return me(c).room != nullptr ? me(c).room->input_delay : me(c).input_delay; };
    t.set_input_delay = [](void* c, int frames) {
      note(c, "set_input_delay", std::to_string(frames));
      (me(c).room != nullptr ? me(c).room->input_delay : me(c).input_delay) = frames;
    };
    t.rollback_enabled = [](void* c) {
      return (me(c).room != nullptr ? me(c).room->rollback : me(c).rollback) ? 1 : 0;
    };
    t.set_rollback = [](void* c, int on) {
      note(c, "set_rollback", std::to_string(on));
      (me(c).room != nullptr ? me(c).room->rollback : me(c).rollback) = on != 0;
    };
    t.rollback_window = [](void* c) {
      return me(c).room != nullptr ? me(c).room->rollback_window : me(c).rollback_window;
    };
    t.set_rollback_window = [](void* c, int frames) {
      note(c, "set_rollback_window", std::to_string(frames));
      (me(c).room != nullptr ? me(c).room->rollback_window : me(c).rollback_window) = frames;
    };
    t.set_mods_complete = [](void* c, int complete) { note(c, "set_mods_complete", std::to_string(complete)); };
    t.lobby_mods_changed = [](void* c) { note(c, "lobby_mods_changed"); };
    t.start_match = [](void* c, const LauncherSettings*) {
      note(c, "start_match");
      P& p = me(c);
      TestLobby::Room* room = p.room;
      if (room == nullptr || room->host != &p) return 1;
      const auto all = p.lobby->members(room);
      const int seated = static_cast<int>(std::count_if(all.begin(), all.end(), [](P* w) { return !w->spectating; }));
      // Spectators do not count: a host with one spectator and no second seated player can't
      // start.
      if (seated < 2) return 1;
      room->started = true;
      // Every member gets its own launch record, reset first so nothing of an earlier match
      // remains. Spectators get the local slot -1. The input delay is copied now, so later changes
      // in the room do not reach this launch.
      for (P* who : all) {
        who->launch_waiting = true;
        who->launch = {};
        who->launch.enabled = 1;
        who->launch.local_slot = who->spectating ? -1 : who->slot;
        who->launch.input_delay = room->input_delay;
      }
      return 0;
    };
    t.launch_ready = [](void* c) {
      query(c, "launch_ready");
      return me(c).launch_waiting ? 1 : 0;
    };
    // Copies the launch but leaves it waiting: `launch_ready` keeps answering 1 until
    // `clear_launch` is called.
    t.take_launch = [](void* c, TrelkLauncherCNetplayLaunch* out) {
      note(c, "take_launch");
      if (!me(c).launch_waiting) return 0;
      *out = me(c).launch;
      return 1;
    };
    t.clear_launch = [](void* c) {
      note(c, "clear_launch");
      me(c).launch_waiting = false;
    };
    // The pointer leads into the player's own string, so it holds only until the error is next set
    // or cleared.
    t.last_error = [](void* c) {
      query(c, "last_error");
      return me(c).last_error.c_str();
    };
    t.clear_error = [](void* c) { me(c).last_error.clear(); };
    t.plan_count = [](void* c) { return static_cast<int>(lobby(c).script.plan.size()); };
    t.get_plan_entry = [](void* c, int index, TrelkLauncherCNetplayPlanEntry* out) {
      const auto& plan = lobby(c).script.plan;
      if (index < 0 || index >= static_cast<int>(plan.size())) return 0;
      *out = plan[index];
      return 1;
    };
    t.plan_missing = [](void* c) {
      const auto& plan = lobby(c).script.plan;
      return static_cast<int>(std::count_if(plan.begin(), plan.end(), [](const auto& e) { return e.installed == 0; }));
    };
    t.download_offered = [](void* c) { return lobby(c).script.download_offered; };
    // Gives the scripted answer and changes nothing in the plan; a test that wants the entry
    // installed afterwards sets that in the script.
    t.download_plan_entry = [](void* c, int index) {
      note(c, "download_plan_entry", std::to_string(index));
      return lobby(c).script.download_answer;
    };
    t.download_all = [](void* c) {
      note(c, "download_all");
      return lobby(c).script.download_answer;
    };
    // An index without a scripted progress value gives -1.
    t.plan_entry_progress = [](void* c, int index) {
      const auto& list = lobby(c).script.plan_progress;
      return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : -1;
    };
    // Sign-in, the lobby server's lists and automatch answer from the script.
    t.connect = [](void* c) { note(c, "connect"); };
    t.is_connected = [](void* c) { return lobby(c).script.signin_state == 2 ? 1 : 0; };
    t.signin_available = [](void* c) { return lobby(c).script.signin_available; };
    // Only logs the call. The sign-in state stays as it is until the test changes it in the
    // script, and `is_connected` answers 1 only for state 2.
    t.begin_signin = [](void* c) {
      note(c, "begin_signin");
      return 0;
    };
    t.signin_state = [](void* c) { return lobby(c).script.signin_state; };
    t.account_name = [](void* c) { return lobby(c).script.account_name.c_str(); };
    t.signin_error = [](void* c) { return lobby(c).script.signin_error.c_str(); };
    t.players_online_count = [](void* c) { return static_cast<int>(lobby(c).script.players_online.size()); };
    t.get_online_player = [](void* c, int index, TrelkLauncherCNetplayOnlinePlayer* out) {
      const auto& list = lobby(c).script.players_online;
      if (index < 0 || index >= static_cast<int>(list.size())) return 0;
      *out = list[index];
      return 1;
    };
    t.server_chat_send = [](void* c, const char* text) {
      note(c, "server_chat_send", text);
      auto& list = lobby(c).script.server_chat;
      TrelkLauncherCNetplayChatMessage msg{};
      put(msg.sender, me(c).name);
      put(msg.sender_id, me(c).account_id);
      put(msg.text, text);
      msg.own = 1;
      // Continues from the last message in the list, scripted ones included: after sequence 41
      // comes 42 with the id "s42". An empty list starts at 1.
      msg.sequence = list.empty() ? 1 : list.back().sequence + 1;
      put(msg.message_id, "s" + std::to_string(msg.sequence));
      list.push_back(msg);
      return 0;
    };
    t.server_chat_count = [](void* c) { return static_cast<int>(lobby(c).script.server_chat.size()); };
    t.server_chat_get = [](void* c, int index, TrelkLauncherCNetplayChatMessage* out) {
      const auto& list = lobby(c).script.server_chat;
      if (index < 0 || index >= static_cast<int>(list.size())) return 0;
      *out = list[index];
      return 1;
    };
    t.set_block_list = [](void* c, const char* ids) { note(c, "set_block_list", ids); };
    t.report_message = [](void* c, const char* ids, int count, const char* reason, const char* text) {
      note(c, "report_message", std::string(ids) + "," + std::to_string(count) + "," + reason + "," + text);
      return 0;
    };
    t.queue_count = [](void* c) { return static_cast<int>(lobby(c).script.queues.size()); };
    t.get_queue = [](void* c, int index, TrelkLauncherCNetplayQueue* out) {
      const auto& list = lobby(c).script.queues;
      if (index < 0 || index >= static_cast<int>(list.size())) return 0;
      *out = list[index];
      return 1;
    };
    // A scripted matchmaking message makes the call fail with 1; the automatch state is not
    // changed either way.
    t.join_queue = [](void* c, const char* id) {
      note(c, "join_queue", id);
      return lobby(c).script.matchmaking_message.empty() ? 0 : 1;
    };
    t.automatch_state = [](void* c) { return lobby(c).script.automatch_state; };
    // The match is copied out in every state; the return value tells whether it counts, which is
    // in state 2 only.
    t.get_match = [](void* c, TrelkLauncherCNetplayMatch* out) {
      *out = lobby(c).script.match;
      return lobby(c).script.automatch_state == 2 ? 1 : 0;
    };
    t.matchmaking_message = [](void* c) { return lobby(c).script.matchmaking_message.c_str(); };
  }
};

// Players are held by pointer so that their addresses stay fixed as the list grows: table
// contexts, room hosts and latency keys all refer to them by address.
TestLobby::Player& TestLobby::add_player(const std::string& name) {
  players_.push_back(std::make_unique<Player>());
  Player& p = *players_.back();
  p.lobby = this;
  p.name = name;
  p.account_id = "acct-" + name;
  TestLobbyCallbacks::install(p);
  return p;
}

// Stored in both directions, so `latency` needs just one lookup whichever player asks.
void TestLobby::set_latency(const Player& a, const Player& b, int ms) {
  latency_[{&a, &b}] = ms;
  latency_[{&b, &a}] = ms;
}

// Gives -1 for a pair that was never set.
int TestLobby::latency(const Player& a, const Player& b) const {
  const auto it = latency_.find({&a, &b});
  return it != latency_.end() ? it->second : -1;
}

// The order here defines the member indexes of `get_member`. False sorts before true, so seats 0
// and 1 come before spectator place 0. A null room gives an empty list, not the players who are in
// no room.
std::vector<TestLobby::Player*> TestLobby::members(const Room* room) const {
  std::vector<Player*> out;
  for (const auto& p : players_)
    if (room != nullptr && p->room == room) out.push_back(p.get());
  std::sort(out.begin(), out.end(), [](const Player* a, const Player* b) {
    return std::pair(a->spectating, a->slot) < std::pair(b->spectating, b->slot);
  });
  return out;
}

void TestLobby::note(const Player& p, const std::string& call, const std::string& args) {
  if (!logging) return;
  log.push_back(p.name + "." + call + (args.empty() ? "" : " " + args));
}

std::vector<std::string> TestLobby::calls_of(const std::string& player) const {
  std::vector<std::string> out;
  // The dot belongs to the prefix, so asking for "Al" does not pick up lines of "Alice".
  const std::string prefix = player + ".";
  for (const std::string& line : log) {
    if (line.rfind(prefix, 0) != 0) continue;
    // The name goes first and the cut at the space second, so names with spaces work: "Ann
    // Lee.join_queue q1" becomes "join_queue". Polls are dropped from the result.
    std::string call = line.substr(prefix.size());
    call = call.substr(0, call.find(' '));
    if (call != "poll") out.push_back(call);
  }
  return out;
}

}  // namespace sablon::testing
