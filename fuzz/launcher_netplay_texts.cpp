// Any bytes as what the netplay screens read from outside: pieces split at 0x1E are the network settings
// file, a launcher script's netplay command, a member's missing-files text, and the records a host's
// table answers with (lobbies, members, chat lines, plan entries, queues, the offered match, addresses,
// online players, resources, cartridges), taken from the last piece in turn with wild counts and slots
// and texts left unterminated. The settings reader keeps every value terminated and free of line ends, the command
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
  // Grows without being reset; the modulo at each read does the wrapping. Every callback advances
  // it, so the order of calls decides which bytes each answer gets.
  std::size_t at = 0;
  // Bytes below 0xF0 give 0 to 11, the rest give 0 down to -15000 in steps of 1000. For example
  // 0x1D is 29 and gives 5, while 0xF3 gives -3000. An empty feed answers 0.
  int number() {
    if (bytes.empty()) return 0;
    const int b = static_cast<unsigned char>(bytes[at++ % bytes.size()]);
    return b < 0xF0 ? b % 12 : -(b & 0x0F) * 1000;  // mostly small counts, now and then a wild one
  }
  // Overwrites all n bytes and adds no terminator, repeating the feed when it is shorter than n.
  // An empty feed gives a run of 'A', so text fields are then unterminated as well.
  void fill(void* out, std::size_t n) {
    auto* p = static_cast<unsigned char*>(out);
    for (std::size_t i = 0; i < n; ++i)
      p[i] = bytes.empty() ? 'A' : static_cast<unsigned char>(bytes[at++ % bytes.size()]);
  }
  // Unlike the records, this text is terminated, at 63 characters at most. All callers share one
  // static buffer, so the next call changes the text behind a pointer returned earlier.
  const char* text() {
    static char out[64];
    fill(out, sizeof out - 1);
    out[sizeof out - 1] = '\0';
    return out;
  }
};
// Global because the callbacks ignore their context pointer. The tables are built once and stay
// valid while each input puts a new feed here.
Feed g_feed;

int num(void*) { return g_feed.number(); }
int num1(void*, int) { return g_feed.number(); }
const char* text(void*) { return g_feed.text(); }
// One instance per record type fits each callback's signature. The record is filled even when the
// answer is 0, and the fill comes first, so the answer is read from the byte after the record.
template <typename R>
int record(void*, int, R* out) {
  g_feed.fill(out, sizeof *out);
  return g_feed.number() != 0;
}
// Fills the whole buffer the caller offers, last byte included, so the reader has to bound the
// text itself.
int record_out(void*, char* out, int size) {
  g_feed.fill(out, static_cast<std::size_t>(size));
  return g_feed.number() != 0;
}
void none(void*) {}
void none1(void*, int) {}
void none2(void*, int, int) {}
void none_text(void*, const char*) {}
int answer_text(void*, const char*) { return g_feed.number() != 0; }

using Table = TrelkLauncherCNetplayCallbacks;

// The callbacks that answer alike, by their form: counts and flags, texts, the records' out-buffers,
// and those that only take a value.
constexpr int (*Table::* kNumbers[])(void*) = {
    &Table::is_connected,      &Table::lobby_count,           &Table::in_lobby,
    &Table::is_host,           &Table::member_count,          &Table::launch_ready,
    &Table::input_delay,       &Table::room_max_players,      &Table::rollback_enabled,
    &Table::rollback_window,   &Table::multitap_analog,       &Table::is_connecting,
    &Table::plan_progress,     &Table::lobby_types_supported, &Table::lobby_type,
    &Table::plan_count,        &Table::plan_missing,          &Table::download_all,
    &Table::download_offered,  &Table::spectators_allowed,    &Table::spectators_enabled,
    &Table::spectator_places,  &Table::guest_cards_allowed,   &Table::lobby_chat_count,
    &Table::host_can_spectate, &Table::players_online_count,  &Table::server_chat_count,
    &Table::signin_available,  &Table::begin_signin,          &Table::automatch_offered,
    &Table::queue_count,       &Table::queue_seconds,         &Table::queue_waiting,
    &Table::connection_type};
// Each array holds pointers to members of one exact function type, so a callback placed in the
// wrong group does not compile.
constexpr int (*Table::* kNumbersOf[])(void*, int) = {
    &Table::download_plan_entry,  &Table::plan_entry_progress, &Table::take_seat,          &Table::ask_swap,
    &Table::spectator_first_slot, &Table::set_room_size,       &Table::relay_guest_pending};
constexpr const char* (*Table::* kTexts[])(void*) = {
    &Table::current_lobby_url, &Table::last_error,          &Table::account_name,         &Table::account_handle,
    &Table::signin_error,      &Table::matchmaking_message, &Table::connection_type_label};
constexpr int (*Table::* kTextAnswers[])(void*, const char*) = {&Table::lobby_chat_send, &Table::server_chat_send,
                                                                &Table::check_name, &Table::set_account_name,
                                                                &Table::join_queue};
constexpr int (*Table::* kOutTexts[])(void*, char*, int) = {&Table::local_address, &Table::public_address,
                                                            &Table::transfer_error, &Table::relay_info};
constexpr void (*Table::* kActions[])(void*) = {&Table::connect,
                                                &Table::poll,
                                                &Table::refresh_lobbies,
                                                &Table::clear_launch,
                                                &Table::clear_error,
                                                &Table::cancel_downloads,
                                                &Table::lobby_mods_changed,
                                                &Table::clear_swap_result,
                                                &Table::sign_out,
                                                &Table::leave_queue};
constexpr void (*Table::* kValueSetters[])(void*, int) = {
    &Table::leave_lobby,         &Table::set_mods_complete,      &Table::kick_member,         &Table::set_input_delay,
    &Table::set_rollback,        &Table::set_rollback_window,    &Table::set_multitap_analog, &Table::set_lobby_type,
    &Table::answer_swap,         &Table::set_spectators_allowed, &Table::set_lobby_scope,     &Table::answer_match,
    &Table::set_connection_type, &Table::set_local_ready,        &Table::network_switch_a,    &Table::network_switch_b};
constexpr void (*Table::* kTextSetters[])(void*, const char*) = {&Table::set_lobby_url, &Table::set_player_name,
                                                                 &Table::set_block_list};

// The table starts zeroed, so a callback that is in none of the arrays and not assigned below
// stays null. A new callback has to be added to one or the other to be exercised.
Table make_table() {
  Table t{};
  for (const auto slot : kNumbers) t.*slot = num;
  for (const auto slot : kNumbersOf) t.*slot = num1;
  for (const auto slot : kTexts) t.*slot = text;
  for (const auto slot : kTextAnswers) t.*slot = answer_text;
  for (const auto slot : kOutTexts) t.*slot = record_out;
  for (const auto slot : kActions) t.*slot = none;
  for (const auto slot : kValueSetters) t.*slot = none1;
  for (const auto slot : kTextSetters) t.*slot = none_text;
  t.set_memory_card = t.set_guest_cards = none2;
  t.get_lobby = record<TrelkLauncherCNetplayLobby>;
  t.get_member = record<TrelkLauncherCNetplayMember>;
  t.host_address = record<TrelkLauncherCNetplayAddress>;
  t.get_plan_entry = record<TrelkLauncherCNetplayPlanEntry>;
  t.lobby_chat_get = t.server_chat_get = record<TrelkLauncherCNetplayChatMessage>;
  t.get_online_player = record<TrelkLauncherCNetplayOnlinePlayer>;
  t.get_queue = record<TrelkLauncherCNetplayQueue>;
  // An odd number fails with -4 and an even one succeeds with 0. The wild numbers are multiples of
  // 1000, so they succeed.
  t.create_lobby = [](void*, const char*, const char*, const char*, const LauncherSettings*, int, int) {
    return g_feed.number() % 2 != 0 ? -4 : 0;
  };
  // Gives -3 to 8, or down to -15003 for a wild number, so negative, zero and positive results all
  // occur.
  t.join_lobby = [](void*, const TrelkLauncherCNetplayLobby*, const char*, const char*) { return g_feed.number() - 3; };
  t.move_member = [](void*, int, int) { return g_feed.number(); };
  t.start_match = [](void*, const LauncherSettings*) { return g_feed.number() % 2; };
  t.take_launch = [](void*, TrelkLauncherCNetplayLaunch* out) {
    g_feed.fill(out, sizeof *out);
    return g_feed.number();
  };
  // The name is left unterminated, and the slot runs from -4 to 7 or far below, so it can lie
  // outside the seats on either side.
  t.swap_request = [](void*, char* name, int size, int* slot) {
    g_feed.fill(name, static_cast<std::size_t>(size));
    *slot = g_feed.number() - 4;
    return g_feed.number() % 2;
  };
  // Gives -1 to 2. Wild numbers divide evenly by 4 and land on -1.
  t.swap_result = [](void*) { return g_feed.number() % 4 - 1; };
  t.signin_state = [](void*) { return g_feed.number() % 5 - 1; };
  t.report_message = [](void*, const char*, int, const char*, const char*) { return g_feed.number(); };
  t.automatch_state = [](void*) { return g_feed.number() % 5; };
  t.get_match = [](void*, TrelkLauncherCNetplayMatch* out) {
    g_feed.fill(out, sizeof *out);
    return g_feed.number() % 2;
  };
  t.connection_type_name = [](void*, int, int* id) {
    *id = g_feed.number();
    return g_feed.text();
  };
  return t;
}

// A provider whose features, options and resources come from the feed.
TrelkLauncherCModProvider make_provider() {
  TrelkLauncherCModProvider p{};
  // Kept to 0 to 3, since a wild number is a multiple of 4 and becomes 0. resource_count below has
  // no such limit and can answer -15000.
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

// A cartridge library whose entries, selection, save and notes come from the feed, in Transfer Pak mode
// or not as the feed says.
TrelkLauncherCCartridgeLibrary make_cartridges() {
  TrelkLauncherCCartridgeLibrary c{};
  // Fixed at three entries, while selected answers -1 to 3: nothing chosen, a valid index, or one
  // past the last entry.
  c.entry_count = 3;
  c.entry = [](void*, int, char* name, int name_size, char* path, int path_size, int* verified) {
    g_feed.fill(name, static_cast<std::size_t>(name_size));
    g_feed.fill(path, static_cast<std::size_t>(path_size));
    *verified = g_feed.number() % 2;
    return g_feed.number() % 3;
  };
  c.selected = [](void*) { return g_feed.number() % 5 - 1; };
  c.save_path = text;
  c.ready = num1;
  c.status_text = text;
  c.busy = num;
  // Drawn as a format, this would read and write through arguments that do not exist. In a Dear
  // ImGui label, "##" also starts the part that is not shown.
  c.note = "%s%n##";
  return c;
}

// Always returns four pieces, so the caller can index them without checking. "a", 0x1E, "b" gives
// "a", "b" and two empty ones. After the third separator, further 0x1E bytes stay in the records
// piece as data.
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

// Taking the array by reference gives its real size, so a field without a terminator shows up as n
// == N. Bytes after the first NUL are not looked at.
template <std::size_t N>
void expect_clean(const char (&field)[N]) {
  const std::size_t n = strnlen(field, N);
  if (n == N || std::memchr(field, '\n', n) != nullptr || std::memchr(field, '\r', n) != nullptr) std::abort();
}

// Widgets need an open window and a started frame, so the body runs inside both. Render closes the
// frame and builds the draw lists, which nothing here displays.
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
  // Runs once per process. The change of directory makes relative paths used later resolve inside
  // the temporary folder, and the one Dear ImGui context serves all inputs.
  static const std::string folder = [] {
    char name[] = "/tmp/sablon-fuzz-netplay-XXXXXX";
    if (::mkdtemp(name) == nullptr || ::chdir(name) != 0) std::abort();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Stops Dear ImGui from loading and saving its window layout in an ini file, which would carry
    // state between runs.
    io.IniFilename = nullptr;
    // No platform backend runs here, so the display size and time step it would supply are set by
    // hand.
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 60;
    // Declares texture support on behalf of the absent renderer, so NewFrame does not demand a
    // font atlas built beforehand.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    return std::string(name);
  }();
  const std::vector<std::string> part = pieces(data, size);
  // Has to come before the first callback or direct draw. It also returns the position to 0, so an
  // input does not depend on how far the last one read.
  g_feed = Feed{part[3]};
  static const TrelkLauncherCNetplayCallbacks table = make_table();
  static const TrelkLauncherCModProvider provider = make_provider();
  static TrelkLauncherCCartridgeLibrary cartridges = make_cartridges();
  // Takes the first number of the records piece, and the library choice below takes the second.
  // Bytes 01 03 turn Transfer Pak mode on but leave the library out, as 3 % 3 is 0.
  cartridges.transfer_pak = static_cast<u32>(g_feed.number() % 2);
  static TrelkLauncherCHostExt ext{};
  ext.cartridges = g_feed.number() % 3 != 0 ? &cartridges : nullptr;
  TrelkLauncherCConfig host{};
  host.title = "Fuzz";
  // The cartridge library reaches the launcher through this extension record, which is static and
  // so outlives the model.
  host.save_panel_hook = &ext;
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

  // Gives -2 to 9 or far below, so the lobby also starts from tab numbers that name no tab.
  m->lobby_side_tab = g_feed.number() - 2;
  // Passed as C text, so the command ends at the first NUL in its piece.
  const int answer = np_debug_lan_command(m, part[1].c_str());
  if (answer < -1 || answer > 1) std::abort();
  (void)lobby_files_labels(m, part[2].c_str());
  LobbySnapshot room;
  np_lobby_snapshot(m, &table, &room);
  // The table may report thousands below zero or more members than fit, yet the snapshot has to
  // stay within 2 to 8 seats and 0 to 4 spectators.
  if (room.seat_count < 2 || room.seat_count > 8 || room.spectator_count < 0 || room.spectator_count > 4) std::abort();
  np_ingest_last_error(m, &table);

  LauncherTheme theme{};
  const auto pages = [&] {
    draw_netplay_mode_page(m, &theme);
    draw_netplay_signin_page(m, &theme);
    // Gives 1 or 2. Wild numbers are even and give 1.
    m->netplay_scope = 1 + g_feed.number() % 2;
    draw_netplay(m, &theme);
    draw_lobby(m, &theme);
    // Set again in every frame, just before the dialogs are drawn, so a dialog that was closed in
    // the first frame is open in the second.
    m->host_dialog_open = m->automatch_open = m->name_dialog_open = m->report_open = true;
    m->lobby_settings_open = m->lobby_mods_open = true;
    draw_netplay_player_modal(m, &theme);
    draw_netplay_host_modal(m, &theme);
    draw_netplay_automatch_modal(m, &theme);
    draw_netplay_report_modal(m, &theme);
  };
  // The feed is not rewound between frames, so the second can get other answers to the same
  // questions. Dear ImGui also measures auto-sized windows in their first frame and shows them
  // from the next.
  for (int i = 0; i < 2; ++i) frame(pages);
  launcher_model_release(m);
  return 0;
}
