// The launcher script's netplay commands, the delay rules, the error codes and the network settings file,
// with two launcher models on one in-process test lobby.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../ios/tools.hpp"
#include "launcher/model/model.hpp"
#include "launcher/moderation/moderation.hpp"
#include "launcher/net/udp_port.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/netplay/netplay_rules.hpp"
#include "launcher/shell/script.hpp"
#include "netplay_lobby/test_lobby.hpp"
#include "support/linux_tools.hpp"

namespace {

using sablon::testing::TestLobby;

#ifndef _WIN32
// Collects standard output only, in pieces of at most 511 characters that are joined again. A
// command that gives no pipe yields an empty string, in which the caller's search then finds
// nothing.
std::string run(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

#endif

// The delays and windows that the separate Python rules give for these latencies, kept by the rules'
// text and the latencies, so that a build that cannot run Python reads what the Linux build made.
std::vector<std::pair<int, int>> python_delays(bool rollback, const std::vector<int>& rtts) {
  // For rollback and the latencies 49 and 50 the text is "python3 delay_rules.py 1 49 50". It is
  // part of what the kept output is found by, so a change of wording, spacing or order here calls
  // for a new Linux run.
  std::string command = std::string("python3 delay_rules.py ") + (rollback ? "1" : "0");
  for (const int rtt : rtts) command += " " + std::to_string(rtt);
  const std::vector<u8> rules = sablon::ios::testing::file_bytes(std::string(NETPLAY_TEST_DIR) + "/delay_rules.py");
  const std::string out = sablon::ios::testing::run_kept_tool(command, {{"delay_rules.py", rules}}).output;
  std::istringstream in(out);
  std::vector<std::pair<int, int>> rows;
  for (int delay, window; in >> delay >> window;) rows.emplace_back(delay, window);
  EXPECT_EQ(rows.size(), rtts.size()) << "delay_rules.py printed: " << out;
  // The expectation above does not stop the test, so missing rows are filled with -1. Callers can
  // then index one row for each latency, and a filled row fails its own comparison instead of
  // being read out of range.
  rows.resize(rtts.size(), {-1, -1});
  return rows;
}

#ifndef _WIN32
// A Python process holding a UDP port until the test lets it go.
class HeldPort {
 public:
  // The child's input and output become two pipes, and the constructor blocks until the script has
  // printed its port. Each side closes the ends it does not use: a write end left open in the
  // child would keep its input from ever ending, and one left open in the parent would make the
  // read below wait forever if the child died early.
  HeldPort() {
    int to_child[2], from_child[2];
    EXPECT_EQ(::pipe(to_child), 0);
    EXPECT_EQ(::pipe(from_child), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      ::close(to_child[1]);
      ::close(from_child[0]);
      const std::string script = std::string(NETPLAY_TEST_DIR) + "/hold_udp_port.py";
      ::execlp("python3", "python3", script.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    // This end stays open for the object's lifetime, as closing it is the signal that lets the
    // child go.
    release_ = to_child[1];
    // The zeroed array and the bound on the loop keep a terminator after at most 31 characters. If
    // Python cannot be started, the child exits with 127, the pipe ends, the line stays empty and
    // the port becomes 0, which the test asserts against.
    char line[32] = {};
    u64 used = 0;
    while (used + 1 < sizeof line && ::read(from_child[0], line + used, 1) == 1 && line[used] != '\n') ++used;
    ::close(from_child[0]);
    port = std::atoi(line);
  }
  // The pipe is closed before the wait. The other way round, the parent would wait for a child
  // that is itself still waiting for its input to end.
  ~HeldPort() {
    ::close(release_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  int port = 0;

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};
#endif

// One launcher run of one player: a Wii-like descriptor with the player's netplay table and a game.
struct Peer {
  TrelkLauncherCConfig host{};
  LauncherSettings settings{};
  std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
  std::string image;

  Peer(TestLobby::Player& player, const std::string& folder, bool netplay = true,
       const TrelkLauncherCHostExt* ext = nullptr) {
    host.title = "Test Game";
    // The host extension, such as a cartridge library, reaches the model through this field. It is
    // null unless a test passes one, and the record must then outlive the peer.
    host.save_panel_hook = ext;
    host.console_name = "NINTENDO WII";
    host.players = 2;
    host.media_noun = "Game WAD";
    host.host_persists_selection = 1;
    // The capability flag and the table are set or cleared together, so a peer without netplay has
    // neither.
    host.cap_netplay = netplay ? 1 : 0;
    host.netplay = netplay ? &player.table : nullptr;
    // The file is named after the player, so two peers in one folder each have their own copy of
    // the game.
    image = folder + "/" + player.name + ".wad";
    std::ofstream(image) << "game";
    std::snprintf(settings.netplay_name, sizeof settings.netplay_name, "%s", player.name.c_str());
    launcher_model_init(model.get(), &settings, &host, image.c_str());
  }
  // The body of a destructor runs before the members go, so the model is released while the
  // descriptor, settings and image path given to it still exist.
  ~Peer() { launcher_model_release(model.get()); }
  // With this operator, host->field reads the launcher's model, while host.command and host.model
  // belong to the peer itself.
  LauncherModel* operator->() { return model.get(); }
  // The tests read three answers: 1 for a command that was carried out or a wait that is met, 0
  // for one to be tried again later, and -1 for one that is refused.
  int command(const std::string& text) { return np_debug_lan_command(model.get(), text.c_str()); }
};

// Gives each test an empty folder and makes it the working directory, because the network settings
// are read and written under a relative path. The directory belongs to the whole process, so tests
// with this fixture cannot run side by side in threads of one process.
class NetplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("sablon-netplay-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  // The old directory is restored first: Windows does not remove a folder that is a process's
  // working directory, and elsewhere the process would be left in a folder that is gone.
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(folder_);
  }
  std::string folder() const { return folder_.string(); }

 private:
  std::filesystem::path folder_, old_dir_;
};

std::vector<std::string> dbg_lines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    // Searching backwards from position 0 can only match at the start of the line, so this is a
    // prefix test. Other output on the error stream is passed over.
    if (line.rfind("[dbg] netplay-", 0) == 0) lines.push_back(line);
  }
  return lines;
}

struct MatchCase {
  bool rollback;
  int rtt;
};

class LanMatch : public NetplayTest, public ::testing::WithParamInterface<MatchCase> {};

// Plays one match from hosting to launch, with both models driven by hand in one thread. Nothing
// moves on between the commands by itself, so each wait is tried before and after the step that
// should satisfy it, and the order of the calls is part of the test.
TEST_P(LanMatch, TwoModelsHostJoinChatAndLaunchWithTheRulesDelay) {
  const MatchCase c = GetParam();
  TestLobby lobby;
  TestLobby::Player& ana = lobby.add_player("Ana");
  TestLobby::Player& bo = lobby.add_player("Bo");
  lobby.set_latency(ana, bo, c.rtt);
  Peer host(ana, folder());
  Peer guest(bo, folder());
  host->lobby_rollback = c.rollback;
  launcher_debug_init_script("netplay:wait-start");  // a script runs, so the launch is reported
  const int port = launcher_udp_find_free_port(41000, 500);
  ASSERT_GT(port, 0);
  char bind[32];
  ASSERT_EQ(launcher_udp_prepare_guest_bind(bind, sizeof bind), 0);
  const std::string endpoint = "127.0.0.1:" + std::to_string(port);

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(guest.command("wait-players=2"), 0);  // not in a lobby yet
  EXPECT_EQ(host.command("host=" + endpoint), 1);
  EXPECT_EQ(host.command("wait-players=2"), 0);
  EXPECT_EQ(guest.command("join=" + endpoint + "," + bind), 1);
  EXPECT_EQ(host.command("wait-players=2"), 1);
  EXPECT_EQ(guest.command("wait-players=2"), 1);
  EXPECT_EQ(host.command("wait-chat=1"), 0);
  // The line holds printf conversions, which have to travel as plain text: used as a format they
  // would read arguments that nobody passed.
  EXPECT_EQ(guest.command("chat=hello %s %n ##x"), 1);
  EXPECT_EQ(host.command("wait-chat=1"), 1);
  // The wait is met once the latency is at least the number given: at 49 ms, wait-rtt=50 still
  // answers 0 and wait-rtt=49 answers 1.
  EXPECT_EQ(host.command("wait-rtt=" + std::to_string(c.rtt + 1)), 0);
  EXPECT_EQ(host.command("wait-rtt=" + std::to_string(c.rtt)), 1);
  EXPECT_EQ(guest.command("play"), -1);  // guests never start
  EXPECT_EQ(host.command("play"), 0);    // the guest has not reported its copy of the game yet
  // This tick lets the guest report its copy of the game, which turns the same play command from 0
  // into 1.
  EXPECT_TRUE(np_lobby_tick(guest.model.get()));
  EXPECT_EQ(host.command("play"), 1);
  EXPECT_EQ(host->exit_request, kExitLaunch);
  // The host's start does not reach into the guest's model. The guest takes it up at its own next
  // tick, and only then asks to launch.
  EXPECT_EQ(guest->exit_request, kExitNone);
  np_lobby_tick(guest.model.get());
  EXPECT_EQ(guest->exit_request, kExitLaunch);
  const std::string err = ::testing::internal::GetCapturedStderr();
  launcher_debug_init_script(nullptr);

  // The expected numbers come from the Python rules, so the launcher's computation is not compared
  // with itself. The window is compared only with rollback on.
  const auto [delay, window] = python_delays(c.rollback, {c.rtt})[0];
  EXPECT_EQ(host->lobby_input_delay, delay);
  if (c.rollback) {
    EXPECT_EQ(host->lobby_rollback_window, window);
  }
  EXPECT_EQ(host->netplay_launch.input_delay, delay);
  EXPECT_EQ(guest->netplay_launch.input_delay, delay);
  EXPECT_EQ(guest->netplay_launch.local_slot, 1);
  const std::string d = std::to_string(delay);
  const std::string rtt = std::to_string(c.rtt);
  // The room line shows a delay of 6 at every latency, since it is printed before the rules' delay
  // takes over at the launch. The whole list is compared, so a missing, extra or reordered line
  // fails, with the host's launch (slot 0) before the guest's (slot 1).
  const std::vector<std::string> expected = {
      "[dbg] netplay-host seated=1 auto=1",
      "[dbg] netplay-room peers=1 rtt_ms=" + rtt + " auto=1 delay=6 backend_delay=6",
      "[dbg] netplay-launch delay=" + d + " slot=0 enabled=1",
      "[dbg] netplay-start rtt_ms=" + rtt + " auto=1 delay=" + d + " backend_delay=" + d +
          " rollback=" + (c.rollback ? "1" : "0"),
      "[dbg] netplay-launch delay=" + d + " slot=1 enabled=1",
  };
  EXPECT_EQ(dbg_lines(err), expected) << err;
  // The room the guest saw: its id names the host's endpoint, its bind the guest's port.
  bool joined = false;
  for (const std::string& line : lobby.log) joined |= line == "Bo.join_lobby lan:" + endpoint + ",," + bind;
  EXPECT_TRUE(joined);
}

INSTANTIATE_TEST_SUITE_P(Latencies, LanMatch,
                         ::testing::Values(MatchCase{true, 49}, MatchCase{true, 87}, MatchCase{true, 250},
                                           MatchCase{false, 1}, MatchCase{false, 100}, MatchCase{false, 1000}));

TEST_F(NetplayTest, AHeldPortRefusesHostingBeforeTheTableHearsOfIt) {
#ifdef _WIN32
  GTEST_SKIP() << "a Python process holds the port and ss lists it, and a Windows program under Wine starts neither";
#else
  TestLobby lobby;
  TestLobby::Player& ana = lobby.add_player("Ana");
  Peer host(ana, folder());
  HeldPort held;
  ASSERT_GT(held.port, 0);
  const std::string listening = run("ss -uln");
  // The space after the number ends the match there, so that a held port 4100 is not found in a
  // line for 41000.
  EXPECT_NE(listening.find(":" + std::to_string(held.port) + " "), std::string::npos) << listening;
  // Building the peer may already have called the table, so the log is emptied to leave only what
  // the host command causes.
  lobby.log.clear();
  EXPECT_EQ(host.command("host=127.0.0.1:" + std::to_string(held.port)), -1);
  EXPECT_EQ(lobby.calls_of("Ana"), std::vector<std::string>{});
  EXPECT_FALSE(host->in_lan_lobby);
#endif
}

TEST_F(NetplayTest, MalformedArgumentsAreRefusedAndLeaveTheModelAlone) {
  TestLobby lobby;
  TestLobby::Player& ana = lobby.add_player("Ana");
  Peer host(ana, folder());
  // A missing or malformed port never falls back to a default port.
  for (const char* bad : {"host=127.0.0.1",
                          "host=127.0.0.1:",
                          "host=127.0.0.1:0",
                          "host=127.0.0.1:65536",
                          "host=127.0.0.1:77x7",
                          "host=127.0.0.1:+7777",
                          "host=",
                          "wait-players=5",
                          "wait-players=1",
                          "wait-players=2a",
                          "wait-players=",
                          "wait-rtt=60001",
                          "wait-rtt=-1",
                          "wait-rtt=",
                          "wait-chat=0",
                          "wait-chat=65",
                          "wait-chat=1 ",
                          "chat=hi",
                          "leave",
                          "join=",
                          "join=,0.0.0.0:7778",
                          "join=127.0.0.1:7777",
                          "panel=chat",
                          "bogus",
                          ""}) {
    // Emptied for each entry, so that a call found afterwards belongs to the command just tried.
    lobby.log.clear();
    EXPECT_EQ(host.command(bad), -1) << bad;
    for (const std::string& call : lobby.calls_of("Ana")) ADD_FAILURE() << bad << " reached " << call;
    EXPECT_FALSE(host->in_lan_lobby) << bad;
  }
  // The port is valid here and the endpoint is 96 characters long, so it is the length that gets
  // it refused.
  const std::string long_endpoint = "host=" + std::string(90, 'a') + ":40001";
  EXPECT_EQ(host.command(long_endpoint), -1);
  // A valid wait with no match started is merely unmet, which sets it apart from the refusals
  // around it.
  EXPECT_EQ(host.command("wait-start"), 0);
  EXPECT_EQ(np_debug_lan_command(nullptr, "leave"), -1);
  EXPECT_EQ(np_debug_lan_command(host.model.get(), nullptr), -1);
}

TEST_F(NetplayTest, WithoutATableEveryCommandIsRefused) {
  TestLobby lobby;
  TestLobby::Player& ana = lobby.add_player("Ana");
  Peer host(ana, folder(), false);
  EXPECT_FALSE(host->netplay_available);
  for (const char* command : {"host=127.0.0.1:40002", "wait-start", "play", "leave", "chat=x"})
    EXPECT_EQ(host.command(command), -1) << command;
  // The log was not cleared after the peer was built, so this covers the start of the model as
  // well as the commands.
  EXPECT_TRUE(lobby.log.empty());
  LobbySnapshot snap;
  // A null table is accepted here and gives a snapshot without seats, and the player's name still
  // comes from the settings.
  np_lobby_snapshot(host.model.get(), nullptr, &snap);
  EXPECT_EQ(snap.seat_count, 0);
  EXPECT_FALSE(np_lobby_tick(host.model.get()));
  EXPECT_STREQ(np_effective_name(host.model.get()), "Ana");
}

TEST_F(NetplayTest, HostingClampsTheSeatsToTheLanRoomSize) {
  TestLobby lobby;
  TestLobby::Player& ana = lobby.add_player("Ana");
  // The host offers 3 seats for LAN rooms and 8 for online ones.
  ana.table.room_size_for = [](void*, int lan, int) { return lan != 0 ? 3 : 8; };
  Peer host(ana, folder());
  // Both fields start at values that a LAN room cannot keep. The host command has to switch the
  // room to LAN only and bring the 8 seats down to the 3 offered.
  host->host_lan_only = false;
  host->host_max_players = 8;
  const int port = launcher_udp_find_free_port(42000, 500);
  ASSERT_EQ(host.command("host=127.0.0.1:" + std::to_string(port)), 1);
  EXPECT_EQ(host->host_max_players, 3);
  EXPECT_EQ(host->room_max_players, 3);
  EXPECT_TRUE(host->host_lan_only);
  EXPECT_EQ(lobby.log.back().find("Ana.create_lobby Native LAN check,127.0.0.1:"), 0u) << lobby.log.back();
  EXPECT_NE(lobby.log.back().find(",,1,3"), std::string::npos) << lobby.log.back();
  EXPECT_EQ(host.command("leave"), 1);
  EXPECT_FALSE(host->in_lan_lobby);
  EXPECT_EQ(host->view, kViewNetplay);
  // The first leave ended the room, so a second one has nothing to leave and is refused.
  EXPECT_EQ(host.command("leave"), -1);
}

// A host's cartridge library, in Transfer Pak mode or not, whose ready check the test answers.
struct Cartridges {
  TrelkLauncherCCartridgeLibrary library{};
  TrelkLauncherCHostExt ext{};
  int ready = 1;
  // The library keeps a pointer to this object and the extension one to the library inside it. A
  // copy would still point at the original, so the object stays where it was built and is declared
  // before the peer that uses it.
  explicit Cartridges(bool transfer_pak) {
    library.context = this;
    library.transfer_pak = transfer_pak ? 1 : 0;
    // Only check 1 gets the test's answer; another number counts as not ready. The lambda captures
    // nothing, as it must to become a plain function pointer, and finds the object through the
    // context.
    library.ready = [](void* c, int check) { return check == 1 ? static_cast<Cartridges*>(c)->ready : 0; };
    ext.cartridges = &library;
  }
};

TEST_F(NetplayTest, ATransferPakLibraryGivesTheRoomItsTabsItsUnreadMarkAndItsReadiness) {
  trelk_moderation_load(folder().c_str());
  TestLobby lobby;
  TestLobby::Player& ana = lobby.add_player("Ana");
  TestLobby::Player& bo = lobby.add_player("Bo");
  {
    // A library without Transfer Paks gives the room no tabs to choose.
    Cartridges plain(false);
    Peer peer(ana, folder(), true, &plain.ext);
    EXPECT_FALSE(np_room_has_side_tabs(peer.model.get()));
    EXPECT_EQ(peer.command("panel=chat"), -1);
  }
  Cartridges pak(true);
  Peer host(ana, folder(), true, &pak.ext);
  Peer guest(bo, folder());
  LauncherModel* m = host.model.get();
  EXPECT_TRUE(np_room_has_side_tabs(m));
  EXPECT_EQ(host.command("panel=chat"), 1);
  EXPECT_EQ(m->lobby_side_tab, 1);
  EXPECT_EQ(host.command("panel=cartridges"), 1);
  EXPECT_EQ(m->lobby_side_tab, 0);
  // Panel names are matched whole, with case and trailing spaces counting, and a refused name
  // leaves the chosen tab as it was.
  for (const char* bad : {"panel=", "panel=Chat", "panel=chat ", "panel=cartridge", "panel=2"}) {
    EXPECT_EQ(host.command(bad), -1) << bad;
    EXPECT_EQ(m->lobby_side_tab, 0) << bad;
  }

  // Used for two rooms in turn. An ASSERT in here returns from the lambda only, so the test itself
  // goes on after a failure.
  const auto open_room = [&] {
    const int port = launcher_udp_find_free_port(44000, 500);
    char bind[32];
    ASSERT_EQ(launcher_udp_prepare_guest_bind(bind, sizeof bind), 0);
    const std::string endpoint = "127.0.0.1:" + std::to_string(port);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(host.command("host=" + endpoint), 1);
    ASSERT_EQ(guest.command("join=" + endpoint + "," + bind), 1);
    ::testing::internal::GetCapturedStderr();
  };
  open_room();
  // The library's own check holds this player's readiness back.
  pak.ready = 0;
  // The check is asked again at each tick shown here, so readiness follows the library both ways
  // without a new join.
  EXPECT_TRUE(np_lobby_tick(m));
  EXPECT_FALSE(ana.ready);
  pak.ready = 1;
  EXPECT_TRUE(np_lobby_tick(m));
  EXPECT_TRUE(ana.ready);

  // Only another player's line, from a sender not ignored, newer than the one the chat showed, is unread.
  EXPECT_FALSE(np_lobby_chat_unread(m, &ana.table));
  ASSERT_EQ(ana.table.lobby_chat_send(&ana, "my own line"), 0);
  TrelkLauncherCNetplayChatMessage system{};
  std::snprintf(system.text, sizeof system.text, "Bo joined");
  system.system = 1;
  // The line put in by hand takes its number from the room's counter, so that the lines sent after
  // it still count upwards.
  system.sequence = ana.room->next_sequence++;
  ana.room->chat.push_back(system);
  EXPECT_FALSE(np_lobby_chat_unread(m, &ana.table));
  trelk_moderation_set("acct-Bo", "Bo", kModerationIgnored);
  ASSERT_EQ(bo.table.lobby_chat_send(&bo, "hello"), 0);
  EXPECT_FALSE(np_lobby_chat_unread(m, &ana.table));
  // No new line is sent: lifting the mark makes Bo's earlier line unread again, so being ignored
  // hid it without marking it as seen.
  trelk_moderation_set("acct-Bo", "Bo", kModerationNone);
  EXPECT_TRUE(np_lobby_chat_unread(m, &ana.table));
  // The player's own line is 1, the system's 2 and Bo's 3, so 3 covers them all.
  m->lobby_chat_seen = 3;  // the chat panel showed the room up to its last line
  EXPECT_FALSE(np_lobby_chat_unread(m, &ana.table));

  // In a new room the lines count from 1 again, below the last seen: they are unread.
  ASSERT_EQ(host.command("leave"), 1);
  open_room();
  ASSERT_EQ(bo.table.lobby_chat_send(&bo, "new room"), 0);
  EXPECT_TRUE(np_lobby_chat_unread(m, &ana.table));
  EXPECT_EQ(m->lobby_chat_seen, 0);
  trelk_moderation_load(folder().c_str());
}

TEST(NetplayDelayRules, MatchTheSeparateComputation) {
  for (const bool rollback : {true, false}) {
    // The list holds neighbours such as 49 and 50, 79 and 80 or 283 and 284, so that a limit off
    // by one shows up, as well as negative and very large values.
    const std::vector<int> rtts = {-20, -1,  0,   1,   16,  17,  49,  50,  79,   80,    119,
                                   120, 159, 160, 199, 200, 250, 283, 284, 1000, 60000, 99999};
    const auto rows = python_delays(rollback, rtts);
    for (u64 i = 0; i < rtts.size(); ++i) {
      const int rtt = rtts[i];
      const auto [delay, window] = rows[i];
      EXPECT_EQ(np_auto_input_delay(rollback, rtt), delay) << rollback << " " << rtt;
      if (rollback) {
        // The window is worked out from the delay and not from the latency, so it is given the
        // value that the line above has just confirmed.
        EXPECT_EQ(np_auto_rollback_window(delay), window) << rtt;
      }
    }
  }
  // A manual delay of 18 with an automatic window caps the window at 16.
  EXPECT_EQ(np_auto_rollback_window(18), 16);
}

TEST(NetplayErrorCodes, MapInTheirOrder) {
  struct Case {
    const char* code;
    const char* relay;
    const char* matchmaking;
    NpErrorEffect::Kind kind;
    const char* text;
  };
  // The rows show which text wins. A relay text replaces the wording for "not_host" but not for
  // "need_players" or "lobby_name_rejected". A matchmaking text is shown after its prefix, with a
  // fixed wording when it is empty. An unknown code appears as it came, percent signs included.
  const Case cases[] = {
      {"", nullptr, nullptr, NpErrorEffect::kNone, ""},
      {"name_rejected", nullptr, nullptr, NpErrorEffect::kNameRejected,
       "That name can't be used. Please pick another one."},
      {"lobby_name_rejected", "relay", nullptr, NpErrorEffect::kLobbyNameRejected,
       "That lobby name can't be used. Please rename the lobby."},
      {"need_players", "relay", nullptr, NpErrorEffect::kStatus, "Need two players before starting."},
      {"not_host", "relay wording", nullptr, NpErrorEffect::kStatus, "relay wording"},
      {"not_host", nullptr, nullptr, NpErrorEffect::kStatus, "Only the host can start the match."},
      {"cooldown", nullptr, "", NpErrorEffect::kStatus, "Matchmaking: Cooldown For Declining"},
      {"cooldown", nullptr, "Wait 5 minutes", NpErrorEffect::kStatus, "Matchmaking: Wait 5 minutes"},
      {"%s%n##", nullptr, nullptr, NpErrorEffect::kStatus, "Lobby error: %s%n##"},
  };
  for (const Case& c : cases) {
    const NpErrorEffect e = np_error_effect(c.code, c.relay, c.matchmaking);
    EXPECT_EQ(e.kind, c.kind) << c.code;
    EXPECT_EQ(e.text, c.text) << c.code;
  }
}

TEST_F(NetplayTest, TheHostsErrorBecomesTheStatusAndIsCleared) {
  TestLobby lobby;
  TestLobby::Player& ana = lobby.add_player("Ana");
  Peer host(ana, folder());
  ana.last_error = "name_rejected";
  np_ingest_last_error(host.model.get(), &ana.table);
  EXPECT_TRUE(host->name_dialog_open);
  EXPECT_STREQ(host->settings.netplay_name, "");
  // Taking the error in also empties it at the host, so the same rejection is not handled again at
  // the next call.
  EXPECT_TRUE(ana.last_error.empty());
  ana.last_error = "relay_unavailable";
  np_ingest_last_error(host.model.get(), &ana.table);
  EXPECT_STREQ(host->netplay_status, launcher_model_relay_error_text("relay_unavailable", false));
}

// Binary mode keeps line endings as they are on disk, so the comparison covers the exact bytes. A
// file that cannot be opened reads as empty.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(NetplayTest, NetworkSettingsCarryOverTwoRunsInOneProcess) {
  TestLobby lobby;
  TestLobby::Player& ana = lobby.add_player("Ana");
  TrelkLauncherCNetplayAddress lan{};
  std::snprintf(lan.address, sizeof lan.address, "192.0.2.7");
  std::snprintf(lan.label, sizeof lan.label, "Wired");
  TrelkLauncherCNetplayAddress wifi{};
  std::snprintf(wifi.address, sizeof wifi.address, "198.51.100.4");
  // The first address is offered twice to show that repeats are dropped: three answers leave two
  // candidates, and the first is chosen while nothing is preferred.
  lobby.script.addresses = {lan, wifi, lan};
  std::string first;
  {
    Peer run1(ana, folder());
    np_load_network_settings(run1.model.get());
    EXPECT_EQ(run1->host_address_count, 2);  // the repeated address is kept once
    EXPECT_STREQ(run1->host_ip, "192.0.2.7");
    std::snprintf(run1->lobby_url, sizeof run1->lobby_url, "wss://lobby.test/path");
    std::snprintf(run1->preferred_ip, sizeof run1->preferred_ip, "198.51.100.4");
    std::snprintf(run1->preferred_port, sizeof run1->preferred_port, "7790");
    np_save_network_settings(run1.model.get());
    first = read_file(kNpNetworkSettingsPath);
    EXPECT_EQ(first, "lobby_url=wss://lobby.test/path\npreferred_ip=198.51.100.4\npreferred_port=7790\n");
  }
  // Emptied between the runs, so the calls checked at the end are those of the second run alone.
  lobby.log.clear();
  {
    Peer run2(ana, folder());
    np_load_network_settings(run2.model.get());
    EXPECT_STREQ(run2->lobby_url, "wss://lobby.test/path");
    EXPECT_STREQ(run2->preferred_port, "7790");
    EXPECT_STREQ(run2->host_ip, "198.51.100.4");  // the preferred address is among the candidates
    np_save_network_settings(run2.model.get());
    // Loading and saving without a change has to give the same bytes, so that the file does not
    // drift from run to run.
    EXPECT_EQ(read_file(kNpNetworkSettingsPath), first);
  }
  // The lobby address goes to every run's table; the two switches only once in the process.
  const auto calls = lobby.calls_of("Ana");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "set_lobby_url"), calls.end());
  // The first run has already made this call, so the second one must not repeat it.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "network_switch_a"), 0);
}

TrelkLauncherCNetplayAddress address(const std::string& text, const char* label = "") {
  TrelkLauncherCNetplayAddress a{};
  std::snprintf(a.address, sizeof a.address, "%s", text.c_str());
  std::snprintf(a.label, sizeof a.label, "%s", label);
  return a;
}

TEST_F(NetplayTest, HostAddressCandidatesAreAskedEightTimesAtMostAndFallBackToTheLocalAddress) {
  TestLobby lobby;
  TestLobby::Player& ana = lobby.add_player("Ana");
  Peer peer(ana, folder());
  // Ten answers, an empty one among them: the first eight indices are asked, the empty address is skipped.
  lobby.script.addresses = {address("")};
  for (int i = 1; i < 10; ++i) lobby.script.addresses.push_back(address("10.0.0." + std::to_string(i)));
  std::snprintf(peer->preferred_ip, sizeof peer->preferred_ip, "10.0.0.3");
  lobby.log.clear();
  np_refresh_host_ip(peer.model.get());
  EXPECT_EQ(std::count(lobby.log.begin(), lobby.log.end(), "Ana.host_address 7"), 1);
  EXPECT_EQ(std::count(lobby.log.begin(), lobby.log.end(), "Ana.host_address 8"), 0);
  ASSERT_EQ(peer->host_address_count, 7);
  EXPECT_STREQ(peer->host_addresses[6].address, "10.0.0.7");
  EXPECT_STREQ(peer->host_ip, "10.0.0.3");  // the preferred address is among them
  EXPECT_STREQ(peer->preferred_ip, "10.0.0.3");

  // No candidate from the host: its local address stands in, labelled as the local network.
  lobby.script.addresses.clear();
  ana.table.local_address = [](void*, char* out, int size) {
    std::snprintf(out, static_cast<u64>(size), "192.168.1.20");
    return 1;
  };
  np_refresh_host_ip(peer.model.get());
  ASSERT_EQ(peer->host_address_count, 1);
  EXPECT_STREQ(peer->host_addresses[0].label, "Local network");
  EXPECT_STREQ(peer->host_ip, "192.168.1.20");  // the old preferred address is gone: the first is taken
  EXPECT_STREQ(peer->preferred_ip, "192.168.1.20");

  // Nothing at all: the address reads "Unavailable" and the preferred one stays for a later try.
  ana.table.local_address = nullptr;
  np_refresh_host_ip(peer.model.get());
  EXPECT_EQ(peer->host_address_count, 0);
  EXPECT_STREQ(peer->host_ip, "Unavailable");
  EXPECT_STREQ(peer->preferred_ip, "192.168.1.20");
}

TEST_F(NetplayTest, SettingsFileLinesAreReadSafely) {
  // Opening a file for writing does not create its folders, so they have to exist first.
  std::filesystem::create_directories("saves/netplay");
  std::string text = "preferred_port=\r\nlobby_url=ws://a\r\nno equals here\n=empty key\n";
  text += "preferred_ip=" + std::string(400, 'x') + "\n";  // longer than a line: read in pieces
  // The length is given because the text holds a zero byte, at which a plain string literal would
  // end.
  text += std::string("bin\0\xff=\x01\n", 8);
  std::ofstream(kNpNetworkSettingsPath, std::ios::binary) << text;
  TestLobby lobby;
  TestLobby::Player& ana = lobby.add_player("Ana");
  Peer run(ana, folder());
  ASSERT_TRUE(np_read_network_settings(run.model.get(), kNpNetworkSettingsPath));
  EXPECT_STREQ(run->preferred_port, "7777");  // an empty value keeps the previous port
  EXPECT_STREQ(run->lobby_url, "ws://a");
  // Of the 400 characters 63 are kept, and the pieces of the line that follow do not replace them.
  EXPECT_EQ(std::strlen(run->preferred_ip), 63u);
}

}  // namespace

namespace {

// Members with wild slots and unterminated texts, as a faulty host could hand them out.
int wild_member_count(void*) { return 6; }
// The fill also overwrites the numbers, so each one that matters is set again afterwards. The
// copies into the texts leave out the terminator, so a reader has to stop at the end of the field.
int wild_member(void*, int index, TrelkLauncherCNetplayMember* out) {
  std::memset(out, 'A', sizeof *out);  // every text runs to the end of its field
  // By index: 9 and -5 fit no seat, 1 is an ordinary player, 3 and 8 are spectators, and 0 is the
  // host.
  const int slots[] = {9, -5, 1, 3, 8, 0};
  out->slot = slots[index];
  std::memcpy(out->name, "%s%n##", 6);
  out->spectating = index == 4 || index == 3 ? 1 : 0;
  out->is_host = index == 5;
  out->is_self = 0;
  out->ready = 0;
  out->mods_missing = 0;
  out->mod_check_done = 0;
  out->files_missing = 2;
  // The fill continues after these 17 bytes, so the last token is a run of the letter A without a
  // slash, and only "pkg/feat" can give a label.
  std::memcpy(out->missing_files, "pkg/feat;;nolash;", 17);
  return 1;
}
int two_places(void*) { return 2; }
int first_place(void*, int) { return 4; }
int on(void*) { return 1; }

}  // namespace

// Two spectator places from slot 4 on make 4 and 5 the only valid spectator slots. Of the six
// members just the player in slot 1 and the host in slot 0 are seated.
TEST_F(NetplayTest, ASnapshotOfWildMembersStaysInsideItsRecord) {
  TestLobby lobby;
  TestLobby::Player& ana = lobby.add_player("Ana");
  ana.table.member_count = wild_member_count;
  ana.table.get_member = wild_member;
  ana.table.spectators_enabled = on;
  ana.table.spectator_places = two_places;
  ana.table.spectator_first_slot = first_place;
  Peer peer(ana, folder());
  LobbySnapshot snap;
  np_lobby_snapshot(peer.model.get(), &ana.table, &snap);
  EXPECT_EQ(snap.seat_count, 2);
  EXPECT_EQ(snap.spectator_count, 2);
  EXPECT_EQ(snap.first_spectator_slot, 4);
  // Slot 9 and -5 are dropped, the spectator at slot 3 lies before the first place, slot 8 beyond the last.
  EXPECT_EQ(snap.occupied_seats, 2);
  EXPECT_EQ(snap.spectator_occupied[0] + snap.spectator_occupied[1], 0);
  EXPECT_EQ(snap.seats[1].name[sizeof snap.seats[1].name - 1], '\0');
  EXPECT_EQ(snap.not_ready_count, 1);  // the host in seat 0 never counts
  EXPECT_EQ(std::string(snap.not_ready_names).substr(0, 6), "%s%n##");
  // Without a mod provider the label of a missing file is its feature id; tokens without '/' give none.
  EXPECT_EQ(snap.needs_files_count, 1);
  // " (feat)" is seven characters long, so finding it first at the length minus 7 means that the
  // text ends with it and holds it once.
  EXPECT_EQ(std::string(snap.needs_files).find(" (feat)"), std::strlen(snap.needs_files) - 7) << snap.needs_files;
  EXPECT_LT(std::strlen(snap.needs_files), sizeof snap.needs_files);
  // The label is what follows the first slash, so "d/e/f" gives "e/f". The second "a/b" is dropped
  // as a repeat, and the empty token and "c" have no slash.
  EXPECT_EQ(lobby_files_labels(nullptr, "a/b;a/b;;c;d/e/f"), "b, e/f");
  EXPECT_EQ(lobby_files_labels(nullptr, ""), "");
  EXPECT_EQ(lobby_files_labels(nullptr, nullptr), "");
}
