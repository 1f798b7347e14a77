// A lobby service for tests, held in one process: several netplay tables (one per player, each its own
// context) share one `TestLobby`, which keeps the LAN / Direct IP rooms with their seats and spectator
// places, swaps, chat, readiness, the mod plan and the match launch, and answers sign-in, online
// lobbies, players online, server chat and automatch from scripted values. Every call is logged as
// "<player>.<callback>" with its arguments, in order. Nothing here touches the network; single-threaded.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "launcher/api/mod_provider.hpp"
#include "launcher/api/netplay.hpp"

namespace sablon::testing {

class TestLobby {
 public:
  struct Player;
  struct Room {
    std::string endpoint;  // "address:port"
    std::string name;
    std::string password;
    Player* host = nullptr;
    int seats = 2;
    int spectator_places = 0;  // first spectator slot is 8
    bool lan_only = true;
    std::vector<TrelkLauncherCNetplayChatMessage> chat;
    int next_sequence = 1;
    bool started = false;
    int input_delay = 6;
    bool rollback = false;
    int rollback_window = 10;
    int lobby_type = 0;
    bool guest_cards_allowed = true;
  };
  struct Player {
    TestLobby* lobby = nullptr;
    std::string name;
    std::string account_id;
    TrelkLauncherCNetplayCallbacks table{};
    Room* room = nullptr;
    int slot = -1;
    bool spectating = false;
    bool ready = false;
    int files_missing = 0;
    std::string missing_files;
    // This player's own mod provider: when set, the lobby works out from it which files of the mod plan
    // the player still lacks, as a hosting target would, in place of the two fields above.
    const TrelkLauncherCModProvider* mods = nullptr;
    // The PS1 BIOS and slot-1 memory card this player reports.
    bool bios_reported = false, has_bios_dump = false, uses_builtin_bios = false;
    bool can_bring_card = false, has_card = false, offers_card = false;
    // Settings sent before a room exists, applied to the room this player creates.
    int input_delay = 6;
    bool rollback = false;
    int rollback_window = 10;
    bool launch_waiting = false;
    TrelkLauncherCNetplayLaunch launch{};
    std::string last_error;
    // A waiting swap request from another player: its name and slot.
    std::string swap_from;
    int swap_slot = -1;
    int swap_result = 0;
  };

  // Scripted answers shared by every player.
  struct Script {
    int signin_available = 1;
    int signin_state = 0;
    std::string account_name;
    std::string signin_error;
    std::vector<TrelkLauncherCNetplayLobby> online_lobbies;
    std::vector<TrelkLauncherCNetplayOnlinePlayer> players_online;
    std::vector<TrelkLauncherCNetplayChatMessage> server_chat;
    std::vector<TrelkLauncherCNetplayQueue> queues;
    int automatch_state = 0;
    TrelkLauncherCNetplayMatch match{};
    std::string matchmaking_message;
    std::vector<TrelkLauncherCNetplayPlanEntry> plan;
    int download_offered = 0;
    int download_answer = 0;         // what a download request answers: 0 started, -2 busy
    std::vector<int> plan_progress;  // per entry, 0..99, -2 failed; -1 or missing: none under way
    std::vector<TrelkLauncherCNetplayAddress> addresses;
  } script;

  TestLobby() = default;
  TestLobby(const TestLobby&) = delete;
  TestLobby& operator=(const TestLobby&) = delete;

  // A new player with its own table; the table lives as long as the lobby.
  Player& add_player(const std::string& name);
  // Round-trip time between two players, both ways.
  void set_latency(const Player& a, const Player& b, int ms);
  int latency(const Player& a, const Player& b) const;

  // Calls logged so far, "<player>.<callback> arg,arg"; a benchmark turns the record off.
  std::vector<std::string> log;
  bool logging = true;
  // The room's queries (in_lobby, is_host, member_count, last_error, launch_ready, set_local_ready) are
  // recorded too while this is set, for a test of the calling order.
  bool log_queries = false;
  // Only the callback names of one player, in order, without "poll".
  std::vector<std::string> calls_of(const std::string& player) const;

  std::vector<Player*> members(const Room* room) const;

  void note(const Player& p, const std::string& call, const std::string& args = {});

 private:
  std::vector<std::unique_ptr<Player>> players_;
  std::vector<std::unique_ptr<Room>> rooms_;
  std::map<std::pair<const Player*, const Player*>, int> latency_;

  friend struct TestLobbyCallbacks;
};

}  // namespace sablon::testing
