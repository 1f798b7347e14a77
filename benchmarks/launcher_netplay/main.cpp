// CPU cost of the two busiest netplay pages against 3 ms a frame: the lobby browser online with 200
// lobbies, 200 players online and 500 server chat lines, and a lobby room of 8 seats and 4 spectator
// places with 500 chat lines (also with the Transfer Pak tabs), drawn into a headless Dear ImGui context
// on the test lobby's table.
#include <fmt/format.h>
#include <imgui.h>

#include <cstdio>
#include <memory>
#include <string>

#include "headless_imgui.hpp"
#include "headless_theme.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/theme/theme.hpp"
#include "netplay_lobby/test_lobby.hpp"
#include "report.hpp"

namespace {

using sablon::testing::TestLobby;
constexpr double kBudgetMs = 3.0;

template <std::size_t N>
void put(char (&out)[N], const std::string& text) {
  std::snprintf(out, N, "%s", text.c_str());
}

// One launcher run of a player on the lobby's table.
struct Run {
  TrelkLauncherCConfig host{};
  LauncherSettings settings{};
  std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
  Run(const TrelkLauncherCNetplayCallbacks* table, const char* name, const TrelkLauncherCHostExt* ext = nullptr) {
    host.title = "Test Game";
    host.save_panel_hook = ext;
    host.players = 2;
    host.cap_netplay = 1;
    host.netplay = table;
    put(settings.netplay_name, name);
    launcher_model_init(model.get(), &settings, &host, nullptr);
  }
  ~Run() { launcher_model_release(model.get()); }
};

// Frames until the page has drawn at least `least` vertices over an empty frame; the mean time of a
// frame after that.
double page_ms(const char* what, int rounds, const std::function<void()>& page, int least) {
  for (int i = 0; i < 3; ++i) sablon::bench::headless_frame(page);
  const int drawn = ImGui::GetDrawData()->TotalVtxCount;
  sablon::bench::headless_frame([] {});
  const int empty = ImGui::GetDrawData()->TotalVtxCount;
  if (drawn < empty + least) {
    std::fprintf(stderr, "the %s drew %d vertices over an empty frame's %d\n", what, drawn, empty);
    std::exit(1);
  }
  const double empty_ms = sablon::bench::headless_measure(rounds, [] {}).first;
  return std::max(0.0, sablon::bench::headless_measure(rounds, page).first - empty_ms);
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  ImGuiContext* context = sablon::bench::headless_imgui();
  LauncherTheme theme = sablon::bench::headless_theme();

  TestLobby lobby;
  lobby.logging = false;
  lobby.script.signin_state = 2;
  lobby.script.account_name = "Viewer";
  for (int i = 0; i < 200; ++i) {
    TrelkLauncherCNetplayLobby row{};
    put(row.id, fmt::format("online:{}", i));
    put(row.name, fmt::format("Lobby number {} of the evening", i));
    row.players = 1 + i % 2;
    row.seats = 2;
    row.latency_ms = i % 7 == 0 ? -1 : 20 + i;
    row.latency_estimated = i % 3 == 0;
    row.password = i % 5 == 0;
    put(row.country, i % 2 == 0 ? "DE" : "jp");
    lobby.script.online_lobbies.push_back(row);
    TrelkLauncherCNetplayOnlinePlayer p{};
    put(p.name, fmt::format("Player {}", i));
    put(p.account_id, fmt::format("acct-{}", i));
    put(p.country, "FR");
    p.in_lobby = i % 3 == 0;
    p.hosting = i % 6 == 0;
    put(p.lobby_name, "A lobby");
    p.is_self = i == 0;
    lobby.script.players_online.push_back(p);
  }
  for (int i = 0; i < 500; ++i) {
    TrelkLauncherCNetplayChatMessage line{};
    put(line.sender, fmt::format("Player {}", i % 200));
    put(line.sender_id, fmt::format("acct-{}", i % 200));
    put(line.message_id, fmt::format("s{}", i));
    put(line.text, fmt::format("line {} of the server chat, about as long as people write", i));
    line.sequence = i + 1;
    lobby.script.server_chat.push_back(line);
  }

  // A room of 8 seats and 4 spectator places, every place taken, with 500 lines of chat.
  TestLobby::Player& host = lobby.add_player("Host");
  if (host.table.create_lobby(&host, "Full room", "127.0.0.1:7777", "", nullptr, 1, 8) != 0) return 1;
  host.room->spectator_places = 4;
  TrelkLauncherCNetplayLobby row{};
  put(row.id, "lan:127.0.0.1:7777");
  for (int i = 1; i < 12; ++i) {
    TestLobby::Player& guest = lobby.add_player(fmt::format("Guest {}", i));
    guest.ready = true;
    lobby.set_latency(host, guest, 10 * i);
    if (i < 8) {
      if (guest.table.join_lobby(&guest, &row, "", "0.0.0.0:0") != 0) return 1;
    } else {
      guest.room = host.room;
      guest.spectating = true;
      guest.slot = i - 8;
    }
  }
  for (int i = 0; i < 500; ++i)
    host.table.lobby_chat_send(&host, fmt::format("room line {} with a few words in it", i).c_str());

  TestLobby::Player& viewer = lobby.add_player("Viewer");
  Run browser(&viewer.table, "Viewer");
  browser.model->netplay_scope = 2;
  browser.model->lobby_list_requested = true;
  Run room(&host.table, "Host");
  room.model->in_lan_lobby = true;
  // The same room for a host whose cartridge library runs Transfer Paks, its chat tab shown: the chat's
  // lines are read once more for the unread mark.
  TrelkLauncherCCartridgeLibrary cartridges{};
  cartridges.transfer_pak = 1;
  TrelkLauncherCHostExt ext{};
  ext.cartridges = &cartridges;
  Run tabbed(&host.table, "Host", &ext);
  tabbed.model->in_lan_lobby = true;
  tabbed.model->lobby_side_tab = 1;

  const int rounds = brief ? 3 : 300;
  const double browser_ms = page_ms("lobby browser", rounds, [&] { draw_netplay(browser.model.get(), &theme); }, 2000);
  const double room_ms = page_ms("lobby room", rounds, [&] { draw_lobby(room.model.get(), &theme); }, 2000);
  sablon::bench::report("Lobby browser, 200 lobbies, 200 online, 500 chat lines, CPU per frame",
                        fmt::format("{:.3f} ms", browser_ms), "< 3 ms", browser_ms / kBudgetMs);
  const double tabbed_ms = page_ms("tabbed lobby room", rounds, [&] { draw_lobby(tabbed.model.get(), &theme); }, 2000);
  sablon::bench::report("Lobby room, 8 seats, 4 spectators, 500 chat lines, CPU per frame",
                        fmt::format("{:.3f} ms", room_ms), "< 3 ms", room_ms / kBudgetMs);
  sablon::bench::report("Lobby room with Transfer Pak tabs, chat shown, CPU per frame",
                        fmt::format("{:.3f} ms", tabbed_ms), "< 3 ms", tabbed_ms / kBudgetMs);
  ImGui::DestroyContext(context);
  return 0;
}
