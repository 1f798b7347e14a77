// Any bytes as what the netplay screens read from outside: pieces split at 0x1E are the network settings
// file, a launcher script's netplay command, a member's missing-files text, and the records a host's
// table answers with (lobbies, members, chat lines, plan entries, queues, the offered match, addresses,
// online players, resources), taken from the last piece in turn with wild counts and slots and texts
// left unterminated. The settings reader keeps every value terminated and free of line ends, the command
// answers -1, 0 or 1, and every page and dialog draws in a headless Dear ImGui context; the sanitizers
// catch any text drawn as a format.
#include <imgui.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/netplay/netplay_rules.hpp"
#include "launcher/theme/theme.hpp"

namespace {

// The table's answers, drawn from the records piece in turn, wrapping around.
struct Feed {
  std::string bytes;
  std::size_t at = 0;
  int number() {
    if (bytes.empty()) return 0;
    const int b = static_cast<unsigned char>(bytes[at++ % bytes.size()]);
    return b < 0xF0 ? b % 12 : -(b & 0x0F) * 1000;  // mostly small counts, now and then a wild one
  }
  void fill(void* out, std::size_t n) {
    auto* p = static_cast<unsigned char*>(out);
    for (std::size_t i = 0; i < n; ++i)
      p[i] = bytes.empty() ? 'A' : static_cast<unsigned char>(bytes[at++ % bytes.size()]);
  }
  const char* text() {
    static char out[64];
    fill(out, sizeof out - 1);
    out[sizeof out - 1] = '\0';
    return out;
  }
};
Feed g_feed;

int num(void*) { return g_feed.number(); }
int num1(void*, int) { return g_feed.number(); }
const char* text(void*) { return g_feed.text(); }
template <typename R>
int record(void*, int, R* out) {
  g_feed.fill(out, sizeof *out);
  return g_feed.number() != 0;
}
int record_out(void*, char* out, int size) {
  g_feed.fill(out, static_cast<std::size_t>(size));
  return g_feed.number() != 0;
}
void none(void*) {}
void none1(void*, int) {}
void none2(void*, int, int) {}
void none_text(void*, const char*) {}
int answer_text(void*, const char*) { return g_feed.number() != 0; }

TrelkLauncherCNetplayCallbacks make_table() {
  TrelkLauncherCNetplayCallbacks t{};
  t.current_lobby_url = text;
  t.set_lobby_url = none_text;
  t.connect = none;
  t.is_connected = num;
  t.poll = none;
  t.set_player_name = none_text;
  t.refresh_lobbies = none;
  t.lobby_count = num;
  t.get_lobby = record<TrelkLauncherCNetplayLobby>;
  t.local_address = record_out;
  t.public_address = record_out;
  t.create_lobby = [](void*, const char*, const char*, const char*, const LauncherSettings*, int, int) {
    return g_feed.number() % 2 != 0 ? -4 : 0;
  };
  t.join_lobby = [](void*, const TrelkLauncherCNetplayLobby*, const char*, const char*) { return g_feed.number() - 3; };
  t.leave_lobby = none1;
  t.in_lobby = num;
  t.is_host = num;
  t.member_count = num;
  t.get_member = record<TrelkLauncherCNetplayMember>;
  t.move_member = [](void*, int, int) { return g_feed.number(); };
  t.set_mods_complete = none1;
  t.start_match = [](void*, const LauncherSettings*) { return g_feed.number() % 2; };
  t.launch_ready = num;
  t.clear_launch = none;
  t.take_launch = [](void*, TrelkLauncherCNetplayLaunch* out) {
    g_feed.fill(out, sizeof *out);
    return g_feed.number();
  };
  t.host_address = record<TrelkLauncherCNetplayAddress>;
  t.kick_member = none1;
  t.last_error = text;
  t.clear_error = none;
  t.input_delay = num;
  t.set_input_delay = none1;
  t.room_max_players = num;
  t.rollback_enabled = num;
  t.set_rollback = none1;
  t.rollback_window = num;
  t.set_rollback_window = none1;
  t.multitap_analog = num;
  t.set_multitap_analog = none1;
  t.is_connecting = num;
  t.cancel_downloads = none;
  t.plan_progress = num;
  t.transfer_error = record_out;
  t.lobby_types_supported = num;
  t.lobby_type = num;
  t.set_lobby_type = none1;
  t.lobby_mods_changed = none;
  t.plan_count = num;
  t.get_plan_entry = record<TrelkLauncherCNetplayPlanEntry>;
  t.plan_missing = num;
  t.download_all = num;
  t.download_offered = num;
  t.download_plan_entry = num1;
  t.plan_entry_progress = num1;
  t.take_seat = num1;
  t.ask_swap = num1;
  t.swap_request = [](void*, char* name, int size, int* slot) {
    g_feed.fill(name, static_cast<std::size_t>(size));
    *slot = g_feed.number() - 4;
    return g_feed.number() % 2;
  };
  t.answer_swap = none1;
  t.swap_result = [](void*) { return g_feed.number() % 4 - 1; };
  t.clear_swap_result = none;
  t.spectators_allowed = num;
  t.set_spectators_allowed = none1;
  t.spectators_enabled = num;
  t.spectator_places = num;
  t.spectator_first_slot = num1;
  t.set_memory_card = none2;
  t.guest_cards_allowed = num;
  t.set_guest_cards = none2;
  t.lobby_chat_send = answer_text;
  t.lobby_chat_count = num;
  t.lobby_chat_get = record<TrelkLauncherCNetplayChatMessage>;
  t.host_can_spectate = num;
  t.players_online_count = num;
  t.get_online_player = record<TrelkLauncherCNetplayOnlinePlayer>;
  t.server_chat_send = answer_text;
  t.server_chat_count = num;
  t.server_chat_get = record<TrelkLauncherCNetplayChatMessage>;
  t.check_name = answer_text;
  t.signin_available = num;
  t.begin_signin = num;
  t.signin_state = [](void*) { return g_feed.number() % 5 - 1; };
  t.account_name = text;
  t.account_handle = text;
  t.signin_error = text;
  t.sign_out = none;
  t.set_account_name = answer_text;
  t.report_message = [](void*, const char*, int, const char*, const char*) { return g_feed.number(); };
  t.set_block_list = none_text;
  t.set_lobby_scope = none1;
  t.automatch_offered = num;
  t.queue_count = num;
  t.get_queue = record<TrelkLauncherCNetplayQueue>;
  t.join_queue = answer_text;
  t.leave_queue = none;
  t.automatch_state = [](void*) { return g_feed.number() % 5; };
  t.queue_seconds = num;
  t.queue_waiting = num;
  t.get_match = [](void*, TrelkLauncherCNetplayMatch* out) {
    g_feed.fill(out, sizeof *out);
    return g_feed.number() % 2;
  };
  t.answer_match = none1;
  t.matchmaking_message = text;
  t.connection_type_count = num;
  t.connection_type_name = [](void*, int, int* id) {
    *id = g_feed.number();
    return g_feed.text();
  };
  t.connection_type = num;
  t.set_connection_type = none1;
  t.set_room_size = num1;
  t.relay_info = record_out;
  t.set_local_ready = none1;
  t.relay_guest_pending = num1;
  t.connection_type_label = text;
  return t;
}

// A provider whose features, options and resources come from the feed.
TrelkLauncherCModProvider make_provider() {
  TrelkLauncherCModProvider p{};
  p.feature_count = [](void*) { return g_feed.number() % 4; };
  p.feature_get = [](void*, int, TrelkLauncherCModFeature* out) {
    g_feed.fill(out, sizeof *out);
    return g_feed.number() % 2;
  };
  p.feature_option_get = [](void*, const char*, const char*, int, TrelkLauncherCModOption* out) {
    g_feed.fill(out, sizeof *out);
    return g_feed.number() % 2;
  };
  p.feature_choice_get = [](void*, const char*, const char*, const char*, int, TrelkLauncherCModChoice* out) {
    g_feed.fill(out, sizeof *out);
    return g_feed.number() % 2;
  };
  p.resource_count = [](void*, const char*, const char*) { return g_feed.number(); };
  p.resource_get = [](void*, const char*, const char*, int, TrelkLauncherCModResource* out) {
    g_feed.fill(out, sizeof *out);
    return g_feed.number() % 2;
  };
  p.last_error = text;
  return p;
}

std::vector<std::string> pieces(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> out(4);
  std::size_t k = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0x1E && k < 3) {
      ++k;
    } else {
      out[k].push_back(static_cast<char>(data[i]));
    }
  }
  return out;
}

template <std::size_t N>
void expect_clean(const char (&field)[N]) {
  const std::size_t n = strnlen(field, N);
  if (n == N || std::memchr(field, '\n', n) != nullptr || std::memchr(field, '\r', n) != nullptr) std::abort();
}

void frame(const std::function<void()>& body) {
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(1280, 720));
  ImGui::Begin("##fuzz");
  body();
  ImGui::End();
  ImGui::Render();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = [] {
    char name[] = "/tmp/sablon-fuzz-netplay-XXXXXX";
    if (::mkdtemp(name) == nullptr || ::chdir(name) != 0) std::abort();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 60;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    return std::string(name);
  }();
  const std::vector<std::string> part = pieces(data, size);
  g_feed = Feed{part[3]};
  static const TrelkLauncherCNetplayCallbacks table = make_table();
  static const TrelkLauncherCModProvider provider = make_provider();
  TrelkLauncherCConfig host{};
  host.title = "Fuzz";
  host.players = 4;
  host.cap_netplay = 1;
  host.netplay = &table;
  host.mod_provider = &provider;
  LauncherSettings settings{};
  std::snprintf(settings.netplay_name, sizeof settings.netplay_name, "Fuzz");
  auto model = std::make_unique<LauncherModel>();
  LauncherModel* m = model.get();
  launcher_model_init(m, &settings, &host, nullptr);

  // The settings file: lines of any length and bytes.
  const std::string path = folder + "/network settings";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(part[0].data(), 1, part[0].size(), f);
    std::fclose(f);
  }
  np_read_network_settings(m, path.c_str());
  expect_clean(m->lobby_url);
  expect_clean(m->host_ip);
  expect_clean(m->preferred_ip);
  expect_clean(m->preferred_port);

  const int answer = np_debug_lan_command(m, part[1].c_str());
  if (answer < -1 || answer > 1) std::abort();
  (void)lobby_files_labels(m, part[2].c_str());
  LobbySnapshot room;
  np_lobby_snapshot(m, &table, &room);
  if (room.seat_count < 2 || room.seat_count > 8 || room.spectator_count < 0 || room.spectator_count > 4) std::abort();
  np_ingest_last_error(m, &table);

  LauncherTheme theme{};
  const auto pages = [&] {
    draw_netplay_mode_page(m, &theme);
    draw_netplay_signin_page(m, &theme);
    m->netplay_scope = 1 + g_feed.number() % 2;
    draw_netplay(m, &theme);
    draw_lobby(m, &theme);
    m->host_dialog_open = m->automatch_open = m->name_dialog_open = m->report_open = true;
    m->lobby_settings_open = m->lobby_mods_open = true;
    draw_netplay_player_modal(m, &theme);
    draw_netplay_host_modal(m, &theme);
    draw_netplay_automatch_modal(m, &theme);
    draw_netplay_report_modal(m, &theme);
  };
  for (int i = 0; i < 2; ++i) frame(pages);
  launcher_model_release(m);
  return 0;
}
