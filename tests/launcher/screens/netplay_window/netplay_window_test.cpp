// The netplay pages in the launcher window on the test lobby, clicked and typed into with xdotool and
// read back from the item registry and the lobby's record of calls.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display_tools.hpp"
#include "launch/host_state.hpp"
#include "launch/wii_descriptor.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"
#include "launcher/moderation/moderation.hpp"
#include "launcher/net/udp_port.hpp"
#include "launcher/screens/frame/footer_text.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/netplay/netplay_draw.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/netplay/netplay_rules.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_screen/screen_window.hpp"
#include "netplay_lobby/test_lobby.hpp"
#include "platform/socket.hpp"
#include "virtual_gamepads.hpp"

namespace {

using sablon::testing::ScreenItem;
using sablon::testing::ScreenWindow;
using sablon::testing::TestLobby;

// One launcher run of a player whose host gives the test lobby's table (or none).
struct LauncherRun {
  TrelkLauncherCConfig host{};
  LauncherSettings settings{};
  std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
  LauncherTheme theme{};
  std::string image;

  // A run on a descriptor of a host's own, as it stands.
  LauncherRun(const TrelkLauncherCConfig& config, const std::string& folder, const char* name) : host(config) {
    start(folder, name);
  }
  LauncherRun(const TrelkLauncherCNetplayCallbacks* table, const std::string& folder, const char* name,
              const TrelkLauncherCHostExt* ext = nullptr) {
    host.title = "Test Game";
    host.save_panel_hook = ext;
    host.console_name = "NINTENDO WII";
    host.players = 2;
    host.media_noun = "Game WAD";
    host.host_persists_selection = 1;
    host.cap_netplay = table != nullptr ? 1 : 0;
    host.netplay = table;
    start(folder, name);
  }
  void start(const std::string& folder, const char* name) {
    image = folder + "/" + name + ".wad";
    std::ofstream(image) << "game";
    std::snprintf(settings.netplay_name, sizeof settings.netplay_name, "%s", name);
    launcher_model_init(model.get(), &settings, &host, image.c_str());
    theme.background = theme.background2 = ZavColor{0.05f, 0.05f, 0.08f, 1};
    theme.panel = theme.control = ZavColor{0.15f, 0.15f, 0.18f, 1};
    theme.panel_hovered = theme.control_hovered = ZavColor{0.22f, 0.22f, 0.26f, 1};
    theme.border = ZavColor{0.4f, 0.4f, 0.45f, 1};
    theme.accent = theme.accent2 = theme.focus_ring = ZavColor{0.9f, 0.15f, 0.15f, 1};
    theme.text = theme.good = theme.accent_text = ZavColor{1, 1, 1, 1};
    theme.text_muted = ZavColor{0.6f, 0.6f, 0.6f, 1};
    theme.warn = ZavColor{1, 0.7f, 0.2f, 1};
    g_th = &theme;
  }
  ~LauncherRun() {
    g_th = nullptr;
    launcher_model_release(model.get());
  }
  LauncherModel* m() { return model.get(); }
  void draw() { draw_ui(m(), &theme, ImGui::GetMainViewport()->Size.x); }
};

class NetplayWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("sablon-netplay-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(folder_);
  }
  std::string folder() const { return folder_.string(); }

 private:
  std::filesystem::path folder_, old_;
};

bool has(const ScreenWindow& w, std::string_view label) { return w.items().find(label) != nullptr; }

// Dear ImGui takes queued input a few events a frame, so a burst of typed keys can hold a later click
// back for several frames: each action is followed by frames until its events have all been taken and,
// for a click, the pointer is at its target with the button up. Results are read only after that.
void settle(ScreenWindow& window, const std::function<void()>& draw, float x, float y) {
  const bool done = window.frames_until(draw, [&] {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.InputEventsQueue.Size == 0 && g.IO.MousePos.x == x && g.IO.MousePos.y == y && !g.IO.MouseDown[0] &&
           !g.IO.MouseDown[1];
  });
  ASSERT_TRUE(done) << "the click at " << x << "," << y << " never arrived";
  window.frame(draw);  // the frame that acts on the release
}

// The first item with this label once the layout holds still: a dialog that grows (a refusal's text
// under its buttons) is centred again on the next frame, which moves every button in it, so a
// position read in the frame of the change is already stale.
const ScreenItem* settled_item(ScreenWindow& window, const std::function<void()>& draw, std::string_view label,
                               int nth) {
  const auto find = [&]() -> const ScreenItem* {
    int seen = 0;
    for (const ScreenItem& item : window.items().items())
      if (item.named(label) && seen++ == nth) return &item;
    return nullptr;
  };
  for (int i = 0; i < 60; ++i) {
    const ScreenItem* before = find();
    if (before == nullptr) return nullptr;
    const ScreenItem seen = *before;
    window.frame(draw);
    const ScreenItem* now = find();
    if (now != nullptr && now->x0 == seen.x0 && now->y0 == seen.y0 && now->x1 == seen.x1 && now->y1 == seen.y1)
      return now;
  }
  return nullptr;
}

// A click on the middle of an item, taken in full before the test goes on.
void click_item(ScreenWindow& window, const std::function<void()>& draw, const ScreenItem& item, int button = 1) {
  const float x = static_cast<float>(static_cast<int>(item.centre_x()));
  const float y = static_cast<float>(static_cast<int>(item.centre_y()));
  window.click_at(x, y, button);
  settle(window, draw, x, y);
}

// A click on the first item with this label.
void press(ScreenWindow& window, const std::function<void()>& draw, std::string_view label, int button = 1,
           int nth = 0) {
  const ScreenItem* item = settled_item(window, draw, label, nth);
  ASSERT_NE(item, nullptr) << "no item \"" << label << "\" that holds still";
  click_item(window, draw, *item, button);
}

// Selects the focused field's text and types over it, until the field's buffer holds the text.
template <u64 N>
void type_over(ScreenWindow& window, const std::function<void()>& draw, const std::string& text,
               const char (&field)[N]) {
  window.key("ctrl+a");
  window.type(text);
  ASSERT_TRUE(window.frames_until(draw, [&] { return text == field; }))
      << "typed " << text << ", field holds " << field;
  ASSERT_TRUE(window.frames_until(draw, [] { return ImGui::GetCurrentContext()->InputEventsQueue.Size == 0; }));
}

// Presses the left button on one point, moves in two steps to another and lets go there, with frames
// between the steps so that Dear ImGui sees a drag start, the drop target under it and the release.
void drag(ScreenWindow& window, const std::function<void()>& draw, float x0, float y0, float x1, float y1) {
  const std::string id = std::to_string(window.x11_window());
  const auto pointer = [&](float x, float y, const char* then) {
    const std::string command = "xdotool mousemove --window " + id + " " + std::to_string(static_cast<int>(x)) + " " +
                                std::to_string(static_cast<int>(y)) + then;
    ASSERT_EQ(sablon::testing::display_command(command), 0) << command;
  };
  const auto arrive = [&](float x, float y, bool down) {
    ASSERT_TRUE(window.frames_until(draw,
                                    [&] {
                                      const ImGuiContext& g = *ImGui::GetCurrentContext();
                                      return g.InputEventsQueue.Size == 0 && g.IO.MousePos.x == static_cast<int>(x) &&
                                             g.IO.MousePos.y == static_cast<int>(y) && g.IO.MouseDown[0] == down;
                                    }))
        << "the pointer never reached " << x << "," << y;
    for (int i = 0; i < 3; ++i) window.frame(draw);
  };
  pointer(x0, y0, " mousedown 1");
  arrive(x0, y0, true);
  pointer(x0, (y0 + y1) / 2, "");
  arrive(x0, (y0 + y1) / 2, true);
  pointer(x1, y1, "");
  arrive(x1, y1, true);
  pointer(x1, y1, " mouseup 1");
  arrive(x1, y1, false);
}

// The items with this whole label, in drawing order.
std::vector<ScreenItem> all_of(const ScreenWindow& window, std::string_view label) {
  std::vector<ScreenItem> out;
  for (const ScreenItem& item : window.items().items())
    if (item.label == label) out.push_back(item);
  return out;
}

// Pixels of one colour family inside an item's rectangle of a capture.
int count_pixels(const sablon::testing::WindowCapture<sablon::testing::Rgb>& shot, const ScreenItem& area,
                 bool (*wanted)(const sablon::testing::Rgb&)) {
  int n = 0;
  for (u32 y = static_cast<u32>(std::max(0.0f, area.y0)); y < std::min<u32>(shot.height, static_cast<u32>(area.y1));
       ++y)
    for (u32 x = static_cast<u32>(std::max(0.0f, area.x0)); x < std::min<u32>(shot.width, static_cast<u32>(area.x1));
         ++x)
      n += wanted(shot.pixels[y * shot.width + x]);
  return n;
}

// The first line that a Python program prints; empty when it fails.
std::string python_line(const std::string& program) {
  const auto out = sablon::testing::display_output("python3 -c " + sablon::testing::shell_word(program));
  if (!out) return {};
  const std::size_t end = out->find('\n');
  return end == std::string::npos ? *out : out->substr(0, end + 1);
}

// The driven clock of the netplay pages: it moves only when a test moves it.
double s_test_seconds = 1000;
double test_clock() { return s_test_seconds; }

// A mod provider with one mod, "pak", whose feature "fx" needs one file of the player's own: a console
// BIOS image, chosen through the provider.
struct BiosMod {
  std::string path;
  TrelkLauncherCModProvider provider{};
  BiosMod() {
    provider.context = this;
    provider.resource_count = [](void*, const char* package, const char* feature) {
      return std::strcmp(package, "pak") == 0 && std::strcmp(feature, "fx") == 0 ? 1 : 0;
    };
    provider.resource_get = [](void* c, const char*, const char*, int index, TrelkLauncherCModResource* out) {
      if (index != 0) return 0;
      const BiosMod& self = *static_cast<BiosMod*>(c);
      std::snprintf(out->id, sizeof out->id, "bios");
      std::snprintf(out->name, sizeof out->name, "Console BIOS");
      std::snprintf(out->description, sizeof out->description, "The BIOS image of your own console.");
      std::snprintf(out->current_path, sizeof out->current_path, "%s", self.path.c_str());
      std::snprintf(out->extensions, sizeof out->extensions, "*.bin,*.rom");
      std::snprintf(out->type_label, sizeof out->type_label, "BIOS image");
      out->required = 1;
      out->ready = self.path.empty() ? 0 : 1;
      return 1;
    };
    // Only a ".bin" image passes the provider's check.
    provider.resource_set_path = [](void* c, const char*, const char*, const char* resource, const char* path) {
      if (std::strcmp(resource, "bios") != 0 || !std::string_view(path).ends_with(".bin")) return 0;
      static_cast<BiosMod*>(c)->path = path;
      return 1;
    };
  }
};

// The same mod as a host's provider lists it: feature "fx" of "pak", "Fancy Mod", with a switch and a
// number among its options; its lobby commit writes the feature's state and every option value.
struct OptionMod : BiosMod {
  int enabled = 0;
  std::map<std::string, std::string> values = {{"turbo", "false"}, {"laps", "1"}};
  std::string commit_path;

  static OptionMod& of(void* c) { return *static_cast<OptionMod*>(static_cast<BiosMod*>(c)); }
  OptionMod() {
    provider.feature_count = [](void*) { return 1; };
    provider.feature_get = [](void* c, int index, TrelkLauncherCModFeature* out) {
      if (index != 0) return 0;
      std::snprintf(out->id, sizeof out->id, "fx");
      std::snprintf(out->package_id, sizeof out->package_id, "pak");
      std::snprintf(out->name, sizeof out->name, "Fancy Mod");
      out->enabled = of(c).enabled;
      out->option_count = 2;
      return 1;
    };
    provider.feature_set_enabled = [](void* c, const char*, const char* feature, int on) {
      if (std::strcmp(feature, "fx") != 0) return 0;
      of(c).enabled = on;
      return 1;
    };
    provider.feature_option_get = [](void* c, const char*, const char*, int index, TrelkLauncherCModOption* out) {
      if (index < 0 || index > 1) return 0;
      const char* id = index == 0 ? "turbo" : "laps";
      std::snprintf(out->id, sizeof out->id, "%s", id);
      std::snprintf(out->label, sizeof out->label, "%s", index == 0 ? "Turbo" : "Laps");
      std::snprintf(out->value, sizeof out->value, "%s", of(c).values[id].c_str());
      out->kind = index == 0 ? kModOptionSwitch : kModOptionNumber;
      out->min = 1;
      out->max = 9;
      out->step = 2;
      return 1;
    };
    provider.feature_set_option = [](void* c, const char*, const char*, const char* option, const char* value) {
      of(c).values[option] = value;
      return 1;
    };
    provider.commit_lobby = [](void* c, const char*) {
      const OptionMod& self = of(c);
      std::ofstream out(self.commit_path);
      out << "[fx]\nenabled = " << self.enabled << "\nbios = " << self.path << "\n";
      for (const auto& [id, value] : self.values) out << id << " = " << value << "\n";
      return 1;
    };
  }
};

// The desktop's file dialog as a test answers it: the title and patterns it was asked with, and a chosen
// file.
struct ChosenFile {
  static inline std::string answer, title;
  static inline std::vector<std::string> patterns;
  static bool available() { return true; }
  static int pick(const char* t, const char* const* list, int count, const char*, char* out, u64 size) {
    title = t != nullptr ? t : "";
    patterns.assign(list, list + count);
    std::snprintf(out, size, "%s", answer.c_str());
    return 1;
  }
  static int none(const char*, const char* const*, int, const char*, char*, u64) { return 0; }
  static int folder(const char*, const char*, char*, u64) { return 0; }
  static void message(const char*, const char*) {}
  static constexpr PickerNativeOps kOps = {available, pick, none, folder, message};
};

// A LAN room that `host` holds on a free port from `from` on, with `guests` joined in turn; its endpoint.
std::string open_room(TestLobby::Player& host, std::initializer_list<TestLobby::Player*> guests, int seats, int from) {
  const int port = launcher_udp_find_free_port(from, 500);
  EXPECT_GT(port, 0);
  const std::string endpoint = "127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(host.table.create_lobby(&host, "Cy's Room", endpoint.c_str(), "", nullptr, 1, seats), 0);
  TrelkLauncherCNetplayLobby row{};
  std::snprintf(row.id, sizeof row.id, "lan:%s", endpoint.c_str());
  for (TestLobby::Player* guest : guests) EXPECT_EQ(guest->table.join_lobby(guest, &row, "", "0.0.0.0:0"), 0);
  return endpoint;
}

// Clicks the last item drawn with this shown label.
void click_last(ScreenWindow& window, std::string_view label) {
  const ScreenItem* last = nullptr;
  for (const ScreenItem& item : window.items().items())
    if (item.shown() == label) last = &item;
  ASSERT_NE(last, nullptr) << label;
  window.click_at(last->centre_x(), last->centre_y());
}

TEST_F(NetplayWindow, ModePageLanCardLockedLobbyPasswordJoinRoomAndLeave) {
  TestLobby lobby;
  TestLobby::Player& cy = lobby.add_player("Cy");
  TestLobby::Player& ana = lobby.add_player("Ana");
  lobby.set_latency(ana, cy, 42);
  // Cy hosts a locked LAN room on a free port.
  const int port = launcher_udp_find_free_port(43000, 500);
  ASSERT_GT(port, 0);
  const std::string endpoint = "127.0.0.1:" + std::to_string(port);
  ASSERT_EQ(cy.table.create_lobby(&cy, "Cy's Room", endpoint.c_str(), "pw", nullptr, 1, 2), 0);
  cy.ready = true;

  ScreenWindow window(1100, 720);
  LauncherRun run(&ana.table, folder(), "Ana");
  launcher_model_set_view(run.m(), kViewNetplayMode);
  const auto draw = [&] { run.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "##card"); }, 20));
  window.click("##card");  // the first card: LAN / Direct IP
  ASSERT_TRUE(window.frames_until(draw, [&] { return run.m()->view == kViewNetplay && has(window, "##lobby_row"); }));
  EXPECT_EQ(run.m()->netplay_scope, 1);
  {
    // The browser's first frame: the network settings, then the list request, then the list.
    const std::vector<std::string> calls = lobby.calls_of("Ana");
    const std::vector<std::string> order = {"network_switch_a", "network_switch_b", "host_address", "set_lobby_scope",
                                            "refresh_lobbies",  "lobby_count",      "get_lobby"};
    auto from = calls.begin();
    for (const std::string& name : order) {
      from = std::find(from, calls.end(), name);
      ASSERT_NE(from, calls.end()) << name << " missing or out of order";
    }
  }
  lobby.log.clear();
  click_last(window, "Join");  // the row's button, after the column header
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Password"); }));
  for (int i = 0; i < 3; ++i) window.frame(draw);
  EXPECT_EQ(std::count(lobby.log.begin(), lobby.log.end(), "Ana.join_lobby"), 0);
  const ScreenItem* field = window.items().find("Password");
  ASSERT_NE(field, nullptr);
  window.click_at(field->x0 + 20, field->centre_y());  // the field, left of its label
  window.frame(draw);
  window.type("pw");
  for (int i = 0; i < 3; ++i) window.frame(draw);
  EXPECT_STREQ(run.m()->join_password, "pw");
  click_last(window, "Join");  // the dialog's, drawn after the list's
  ASSERT_TRUE(
      window.frames_until(draw, [&] { return run.m()->view == kViewLobby && has(window, "##member_row_drop"); }));
  EXPECT_EQ(cy.room, ana.room);
  EXPECT_EQ(ana.slot, 1);
  {
    // A room frame: the frame's own look at the room, then the page's poll, errors, readiness, a waiting
    // launch and the room itself, in that order.
    lobby.log_queries = true;
    const u64 before = lobby.log.size();
    window.frame(draw);
    lobby.log_queries = false;
    const std::vector<std::string> order = {"Ana.in_lobby",          "Ana.poll",         "Ana.last_error",
                                            "Ana.set_local_ready 1", "Ana.launch_ready", "Ana.in_lobby",
                                            "Ana.is_host",           "Ana.member_count"};
    auto from = lobby.log.begin() + static_cast<long>(before);
    for (const std::string& call : order) {
      from = std::find(from, lobby.log.end(), call);
      ASSERT_NE(from, lobby.log.end()) << call << " missing or out of order";
      ++from;
    }
  }
  EXPECT_TRUE(ana.ready) << "the room reports this player's verified copy";
  window.click("Leave Lobby");
  ASSERT_TRUE(window.frames_until(draw, [&] { return run.m()->view == kViewNetplay; }));
  EXPECT_EQ(ana.room, nullptr);
  EXPECT_FALSE(run.m()->room_public_address_fetched);
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();

  // The table calls of the browser frame come in the order the screens give them.
  const std::vector<std::string> calls = lobby.calls_of("Ana");
  const auto at = [&](const char* name) { return std::find(calls.begin(), calls.end(), name) - calls.begin(); };
  EXPECT_LT(at("join_lobby"), at("leave_lobby"));
}

TEST_F(NetplayWindow, WithoutATableEveryViewShowsItsNotAvailableState) {
  ScreenWindow window(1100, 720);
  LauncherRun run(nullptr, folder(), "Ana");
  const auto draw = [&] { run.draw(); };
  for (const int view : {kViewNetplayMode, kViewSignIn, kViewNetplay, kViewLobby}) {
    SCOPED_TRACE(view);
    launcher_model_set_view(run.m(), view);
    for (int i = 0; i < 3; ++i) window.frame(draw);
    if (view == kViewNetplayMode) {
      std::vector<ScreenItem> cards;
      for (const ScreenItem& item : window.items().items())
        if (item.label == "##card") cards.push_back(item);
      ASSERT_EQ(cards.size(), 2u);
      EXPECT_NE(cards[1].item_flags & ImGuiItemFlags_Disabled, 0) << "the online card is disabled";
      window.click("##card");
      for (int i = 0; i < 3; ++i) window.frame(draw);
      EXPECT_EQ(run.m()->view, kViewNetplay);
    }
  }
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

TEST_F(NetplayWindow, CreateLobbyRefusesAPortThisTestHoldsAndTheDialogStaysUsable) {
  // A UDP socket of the test's own holds a port on all interfaces.
  sablon::platform::NetError error = sablon::platform::NetError::None;
  auto held = sablon::platform::Socket::create(sablon::platform::SocketType::Datagram, 0, false, error);
  ASSERT_TRUE(held.has_value());
  ASSERT_EQ(held->bind({sablon::platform::kIpv4Any, 0}), sablon::platform::NetError::None);
  const auto bound = held->local_endpoint(error);
  ASSERT_TRUE(bound.has_value());
  const std::string port = std::to_string(bound->port);
  const int free_port = launcher_udp_find_free_port(45000, 500);
  ASSERT_GT(free_port, 0);

  TestLobby lobby;
  TestLobby::Player& ana = lobby.add_player("Ana");
  TrelkLauncherCNetplayAddress lan{};
  std::snprintf(lan.address, sizeof lan.address, "127.0.0.1");
  lobby.script.addresses = {lan};
  ScreenWindow window(1100, 720);
  LauncherRun run(&ana.table, folder(), "Ana");
  run.m()->netplay_scope = 1;
  launcher_model_set_view(run.m(), kViewNetplay);
  const auto draw = [&] { run.draw(); };
  const auto created = [&] {
    const auto calls = lobby.calls_of("Ana");
    return std::count(calls.begin(), calls.end(), "create_lobby");
  };
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "##np_host"); }, 20));
  press(window, draw, "##np_host");
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "##host_port"); }));
  EXPECT_TRUE(run.m()->host_lan_only);

  // The player types the held port over the default one.
  press(window, draw, "##host_port");
  type_over(window, draw, port, run.m()->preferred_port);
  lobby.log.clear();
  press(window, draw, "Create Lobby");
  EXPECT_EQ(created(), 0) << "nothing reached the table";
  EXPECT_TRUE(run.m()->host_dialog_open);
  EXPECT_EQ(std::string(np_host_dialog_status()),
            "Port " + port + " is already in use. Choose a different port for this LAN lobby.");

  // After the refusal the dialog still answers: Cancel closes it and forgets the failure.
  press(window, draw, "Cancel");
  ASSERT_TRUE(window.frames_until(draw, [&] { return !has(window, "##host_port"); }));
  EXPECT_FALSE(run.m()->host_dialog_open);
  EXPECT_STREQ(np_host_dialog_status(), "");

  // Opened again, a free port typed over the held one creates the LAN lobby there.
  press(window, draw, "##np_host");
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "##host_port"); }));
  press(window, draw, "##host_port");
  type_over(window, draw, std::to_string(free_port), run.m()->preferred_port);
  press(window, draw, "Create Lobby");
  ASSERT_TRUE(window.frames_until(draw, [&] { return run.m()->view == kViewLobby; }));
  EXPECT_EQ(created(), 1);
  EXPECT_EQ(ana.room != nullptr ? ana.room->endpoint : "", "127.0.0.1:" + std::to_string(free_port));
  EXPECT_FALSE(run.m()->host_dialog_open);
  held.reset();
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

TEST_F(NetplayWindow, RoomDragsSwapsKeepsTheSeatKicksAndHidesAnIgnoredSender) {
  trelk_moderation_load(folder().c_str());
  s_test_seconds = 1000;
  np_use_clock_for_testing(test_clock);
  TestLobby lobby;
  lobby.script.signin_state = 2;
  TestLobby::Player& cy = lobby.add_player("Cy");
  TestLobby::Player& ana = lobby.add_player("Ana");
  TestLobby::Player& bo = lobby.add_player("Boris Longname");
  lobby.set_latency(cy, ana, 30);
  lobby.set_latency(cy, bo, 60);
  open_room(cy, {&ana, &bo}, 4, 46000);
  ASSERT_NE(cy.room, nullptr);
  cy.room->spectator_places = 2;
  ana.ready = bo.ready = true;
  ASSERT_EQ(bo.table.lobby_chat_send(&bo, "hello from Boris"), 0);
  ASSERT_EQ(cy.table.lobby_chat_send(&cy, "hi all"), 0);

  ScreenWindow window(1280, 800);
  LauncherRun run(&cy.table, folder(), "Cy");
  run.theme.good = ZavColor{0.1f, 0.9f, 0.2f, 1};  // own names: green, others': the red accent
  run.m()->netplay_scope = 2;
  const auto draw = [&] { run.draw(); };
  // Four seats and two spectator places, each a row with a drop target and a drag handle.
  ASSERT_TRUE(window.frames_until(draw, [&] { return all_of(window, "##member_row_drop").size() == 6; }, 60));
  for (int i = 0; i < 3; ++i) window.frame(draw);

  // The host drags Boris from P3 to the first spectator place.
  {
    const auto handles = all_of(window, "##member_drag_handle");
    const auto rows = all_of(window, "##member_row_drop");
    lobby.log.clear();
    drag(window, draw, handles[2].centre_x(), handles[2].centre_y(), rows[4].centre_x() + 200, rows[4].centre_y());
    EXPECT_EQ(std::count(lobby.log.begin(), lobby.log.end(), "Cy.move_member 2,8"), 1);
    EXPECT_TRUE(bo.spectating);
    EXPECT_EQ(bo.slot, 0);
  }
  // The host's own row dropped on Ana's occupied seat asks her to swap.
  {
    ASSERT_TRUE(window.frames_until(draw, [&] { return all_of(window, "##member_drag_handle").size() == 6; }));
    const auto handles = all_of(window, "##member_drag_handle");
    const auto rows = all_of(window, "##member_row_drop");
    drag(window, draw, handles[0].centre_x(), handles[0].centre_y(), rows[1].centre_x() + 200, rows[1].centre_y());
    EXPECT_EQ(std::count(lobby.log.begin(), lobby.log.end(), "Cy.ask_swap 1"), 1);
    EXPECT_EQ(ana.swap_from, "Cy");
    EXPECT_EQ(cy.swap_result, 1);
    ana.table.answer_swap(&ana, 0);
    for (int i = 0; i < 3; ++i) window.frame(draw);
    press(window, draw, "OK##swapres");  // "That player kept their seat."
    EXPECT_EQ(cy.swap_result, 0);
  }

  // Ana asks the host to swap; "Keep my seat" declines and declines by itself for 30 s of the clock.
  ASSERT_EQ(ana.table.ask_swap(&ana, 0), 0);
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Keep my seat"); }));
  lobby.log.clear();
  press(window, draw, "Keep my seat");
  const auto answers = lobby.calls_of("Cy");
  EXPECT_EQ(std::count(answers.begin(), answers.end(), "answer_swap"), 1);
  EXPECT_EQ(std::count(lobby.log.begin(), lobby.log.end(), "Cy.answer_swap 0"), 1);
  EXPECT_EQ(ana.swap_result, -1);
  EXPECT_EQ(cy.slot, 0);
  // The room counts the declining time down in whole seconds, the one under way included.
  window.record_text();
  for (const auto& [later, shown] : {std::pair{1.0, "another 30 s."}, std::pair{29.5, "another 1 s."}}) {
    SCOPED_TRACE(later);
    s_test_seconds = 1000 + later;
    ana.swap_result = 0;
    lobby.log.clear();
    ASSERT_EQ(ana.table.ask_swap(&ana, 0), 0);
    for (int i = 0; i < 3; ++i) window.frame(draw);
    EXPECT_FALSE(has(window, "Keep my seat")) << "declined without asking";
    EXPECT_EQ(std::count(lobby.log.begin(), lobby.log.end(), "Cy.answer_swap 0"), 1);
    EXPECT_EQ(ana.swap_result, -1);
    EXPECT_TRUE(window.items().shows_text(std::string("Declining seat requests for ") + shown))
        << window.items().text();
  }
  s_test_seconds = 1000 + 30.5;
  ASSERT_EQ(ana.table.ask_swap(&ana, 0), 0);
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Swap"); }));
  EXPECT_FALSE(window.items().shows_text("Declining seat requests")) << "the 30 s are over";
  press(window, draw, "Swap");
  EXPECT_EQ(ana.swap_result, 2);
  EXPECT_EQ(cy.slot, 1);
  EXPECT_EQ(ana.slot, 0);

  // The chat shows Boris's line under his red name until the host ignores him from its menu.
  ASSERT_TRUE(window.frames_until(draw, [&] { return !has(window, "Swap"); }));
  for (int i = 0; i < 3; ++i) window.frame(draw);
  const auto red = [](const sablon::testing::Rgb& p) { return p.r > 180 && p.g < 90 && p.b < 90; };
  const auto log_area = [&] {
    for (const ScreenItem& item : window.items().items())
      if (item.label.find("##chat_log") != std::string::npos) return item;
    ADD_FAILURE() << "no chat log";
    return ScreenItem{};
  };
  const ScreenItem chat = log_area();
  EXPECT_GT(count_pixels(window.capture(), chat, red), 20) << "the other player's name";
  window.click_at(chat.x0 + 14, chat.y0 + 14, 3);  // Boris's name, the log's first line
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Ignore Player"); }));
  press(window, draw, "Ignore Player");
  EXPECT_TRUE(trelk_moderation_is_ignored("acct-Boris Longname"));
  for (int i = 0; i < 3; ++i) window.frame(draw);
  EXPECT_EQ(count_pixels(window.capture(), log_area(), red), 0) << "the ignored sender's line is hidden";
  EXPECT_EQ(cy.room->chat.size(), 2u);

  // The host kicks Boris from the spectator place: the enabled boot on his row.
  {
    const auto rows = all_of(window, "##member_row_drop");
    const ScreenItem& spectator = rows[4];
    const ScreenItem* boot = nullptr;
    for (const ScreenItem& item : window.items().items())
      if (item.label == "\xF0\x9F\x91\xA2" && (item.item_flags & ImGuiItemFlags_Disabled) == 0 &&
          item.centre_y() > spectator.y0 && item.centre_y() < spectator.y1)
        boot = &item;
    ASSERT_NE(boot, nullptr);
    lobby.log.clear();
    click_item(window, draw, *boot);
    EXPECT_EQ(std::count(lobby.log.begin(), lobby.log.end(), "Cy.kick_member 8"), 1);
    EXPECT_EQ(bo.room, nullptr);
  }
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
  np_use_clock_for_testing(nullptr);
  trelk_moderation_load(folder().c_str());
}

TEST_F(NetplayWindow, OnlineSignInOnADrivenClockThenABlockedPlayerIsNeverListed) {
  trelk_moderation_load(folder().c_str());
  trelk_moderation_set("acct-Kim", "Kim", kModerationBlocked);
  s_test_seconds = 2000;
  np_use_clock_for_testing(test_clock);
  TestLobby lobby;
  TestLobby::Player& ana = lobby.add_player("Ana");
  lobby.script.signin_state = 0;
  lobby.script.account_name = "Ana";
  for (const char* name : {"Ana", "Zed", "Kim"}) {
    TrelkLauncherCNetplayOnlinePlayer p{};
    std::snprintf(p.name, sizeof p.name, "%s", name);
    std::snprintf(p.account_id, sizeof p.account_id, "acct-%s", name);
    p.is_self = std::strcmp(name, "Ana") == 0;
    lobby.script.players_online.push_back(p);
  }
  TrelkLauncherCNetplayChatMessage line{};
  std::snprintf(line.sender, sizeof line.sender, "Zed");
  std::snprintf(line.sender_id, sizeof line.sender_id, "acct-Zed");
  std::snprintf(line.message_id, sizeof line.message_id, "s1");
  std::snprintf(line.text, sizeof line.text, "anyone up for a match");
  line.sequence = 1;
  lobby.script.server_chat = {line};

  ScreenWindow window(1280, 800);
  LauncherRun run(&ana.table, folder(), "Ana");
  launcher_model_set_view(run.m(), kViewNetplayMode);
  const auto draw = [&] { run.draw(); };
  const auto online_card = [&] {
    const auto cards = all_of(window, "##card");
    return cards.size() == 2 ? cards[1] : ScreenItem{};
  };
  const auto card_enabled = [&] { return (online_card().item_flags & ImGuiItemFlags_Disabled) == 0; };
  const auto begun = [&] {
    const auto calls = lobby.calls_of("Ana");
    return std::count(calls.begin(), calls.end(), "begin_signin");
  };
  ASSERT_TRUE(window.frames_until(draw, [&] { return all_of(window, "##card").size() == 2; }, 20));

  // Signed out: the card leads to the sign-in page, whose retry offer waits 10 s of the clock.
  EXPECT_TRUE(card_enabled());
  press(window, draw, "##card", 1, 1);
  ASSERT_TRUE(window.frames_until(draw, [&] { return run.m()->view == kViewSignIn; }));
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Sign in with Discord"); }));
  press(window, draw, "Sign in with Discord");
  EXPECT_EQ(begun(), 1);
  lobby.script.signin_state = 1;
  for (int i = 0; i < 3; ++i) window.frame(draw);
  s_test_seconds += 10;
  for (int i = 0; i < 3; ++i) window.frame(draw);
  EXPECT_FALSE(has(window, "Retry Discord Sign In")) << "10 s is not yet more than 10";
  s_test_seconds += 0.5;
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Retry Discord Sign In"); }, 5));
  press(window, draw, "Retry Discord Sign In");
  EXPECT_EQ(begun(), 2);
  press(window, draw, "Back");
  ASSERT_TRUE(window.frames_until(draw, [&] { return run.m()->view == kViewNetplayMode; }));

  // A saved sign-in the host checks for 6 s: the card is disabled for 5 s of the clock, then enabled.
  ASSERT_TRUE(window.frames_until(draw, [&] { return all_of(window, "##card").size() == 2; }));
  const double check_start = s_test_seconds;
  for (const double at : {0.0, 2.5, 5.0}) {
    s_test_seconds = check_start + at;
    for (int i = 0; i < 2; ++i) window.frame(draw);
    EXPECT_FALSE(card_enabled()) << "at " << at << " s";
  }
  s_test_seconds = check_start + 5.5;
  for (int i = 0; i < 2; ++i) window.frame(draw);
  EXPECT_TRUE(card_enabled());
  s_test_seconds = check_start + 6;
  lobby.script.signin_state = 2;
  for (int i = 0; i < 2; ++i) window.frame(draw);
  EXPECT_TRUE(card_enabled());
  press(window, draw, "##card", 1, 1);
  ASSERT_TRUE(window.frames_until(draw, [&] { return run.m()->view == kViewNetplay && has(window, "Send"); }));
  EXPECT_EQ(run.m()->netplay_scope, 2);

  // The browser online: Kim is blocked and never listed; this player always is.
  const auto player_rows = [&] {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      if (std::strstr(w->Name, "netplay_online_table") != nullptr && w->Active) return w->ContentSize.y;
    return -1.0f;
  };
  for (int i = 0; i < 3; ++i) window.frame(draw);
  const float two_rows = player_rows();
  ASSERT_GT(two_rows, 40.0f);
  EXPECT_EQ(std::count(lobby.log.begin(), lobby.log.end(), "Ana.set_block_list acct-Kim"), 1);
  // Blocking Zed from his name in the server chat hides him from the list too.
  const ScreenItem* chat = nullptr;
  for (const ScreenItem& item : window.items().items())
    if (item.label.find("server_chat") != std::string::npos && item.label.find("##chat_log") != std::string::npos)
      chat = &item;
  ASSERT_NE(chat, nullptr);
  window.click_at(chat->x0 + 12, chat->y0 + 14, 3);
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Block Player"); }));
  press(window, draw, "Block Player");
  ASSERT_TRUE(window.frames_until(draw, [&] {
    return std::count(lobby.log.begin(), lobby.log.end(), "Ana.set_block_list acct-Kim;acct-Zed") == 1;
  }));
  for (int i = 0; i < 3; ++i) window.frame(draw);
  EXPECT_NEAR(player_rows(), two_rows / 2, 2) << "one row left: this player's";
  // The moderation file as another program reads it.
  const std::string script = "import configparser; c = configparser.ConfigParser(); c.optionxform = str; c.read('" +
                             sablon::testing::display_path(folder() + "/moderation.ini") +
                             "'); print(','.join(sorted(c['blocked'])))";
  EXPECT_EQ(python_line(script), "acct-Kim,acct-Zed\n");
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
  np_use_clock_for_testing(nullptr);
  trelk_moderation_load(folder().c_str());
}

TEST_F(NetplayWindow, AGuestLackingAModFileBlocksPlayUntilTheDialogPicksIt) {
  TestLobby lobby;
  TestLobby::Player& cy = lobby.add_player("Cy");
  TestLobby::Player& ana = lobby.add_player("Ana");
  BiosMod cy_mods, ana_mods;
  cy_mods.path = "/home/cy/bios.bin";
  cy.mods = &cy_mods.provider;
  ana.mods = &ana_mods.provider;
  TrelkLauncherCNetplayPlanEntry entry{};
  std::snprintf(entry.id, sizeof entry.id, "pak");
  std::snprintf(entry.name, sizeof entry.name, "Fancy Mod");
  std::snprintf(entry.needed, sizeof entry.needed, "fx");
  entry.installed = 1;
  lobby.script.plan = {entry};
  open_room(cy, {&ana}, 2, 47000);
  cy.ready = ana.ready = true;
  ChosenFile::answer = folder() + "/scph.bin";
  picker_set_native_ops(&ChosenFile::kOps);

  // The host runs without a window: its room copy and the script's "play" show what its PLAY may do.
  LauncherRun host(&cy.table, folder(), "Cy");
  host.host.mod_provider = &cy_mods.provider;
  host.m()->mod_provider = &cy_mods.provider;
  host.m()->in_lan_lobby = true;
  ScreenWindow window(1100, 720);
  LauncherRun run(&ana.table, folder(), "Ana");
  run.m()->mod_provider = &ana_mods.provider;
  const auto draw = [&] { run.draw(); };
  const auto host_room = [&] {
    LobbySnapshot room;
    np_lobby_snapshot(host.m(), &cy.table, &room);
    return room;
  };

  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Select file"); }, 60)) << "Mod files needed";
  EXPECT_EQ(host_room().needs_files_count, 1);
  EXPECT_STREQ(host_room().needs_files, "Ana (Console BIOS)");
  EXPECT_STREQ(footer_lobby_play_blocker(host_room()),
               "Waiting for every player to select the files this lobby's mods need");
  EXPECT_EQ(np_debug_lan_command(host.m(), "play"), 0) << "the host's start waits";
  const auto calls = lobby.calls_of("Cy");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "start_match"), 0);

  // A file the provider's check refuses leaves the file unselected, with the provider's refusal noted.
  ChosenFile::answer = folder() + "/notes.txt";
  press(window, draw, "Select file");
  EXPECT_EQ(ChosenFile::title, "Console BIOS");
  EXPECT_EQ(ChosenFile::patterns, (std::vector<std::string>{"*.bin", "*.rom"}));
  EXPECT_TRUE(ana_mods.path.empty());
  EXPECT_STREQ(run.m()->mod_note, "The mod operation failed.");
  EXPECT_EQ(host_room().needs_files_count, 1);
  ASSERT_TRUE(has(window, "Select file"));

  ChosenFile::answer = folder() + "/scph.bin";
  press(window, draw, "Select file");
  EXPECT_EQ(ana_mods.path, ChosenFile::answer);
  EXPECT_STREQ(run.m()->mod_note, "Console BIOS verified. Changes apply on PLAY.");
  ASSERT_TRUE(window.frames_until(draw, [&] { return !has(window, "Select file"); }, 20)) << "the dialog closes";
  EXPECT_EQ(host_room().needs_files_count, 0);
  EXPECT_EQ(footer_lobby_play_blocker(host_room()), nullptr);
  EXPECT_EQ(np_debug_lan_command(host.m(), "play"), 1);
  EXPECT_EQ(host.m()->exit_request, kExitLaunch);
  picker_set_native_ops(nullptr);
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

TEST_F(NetplayWindow, TheHostsLobbyModsSwitchAModOnAskForItsFileAndEditItsOptionsUpToTheCommit) {
  TestLobby lobby;
  TestLobby::Player& cy = lobby.add_player("Cy");
  TestLobby::Player& ana = lobby.add_player("Ana");
  OptionMod mods;
  mods.commit_path = folder() + "/lobby-commit.ini";
  open_room(cy, {&ana}, 2, 53000);
  cy.ready = ana.ready = true;
  ChosenFile::answer = folder() + "/scph.bin";
  ChosenFile::title.clear();
  picker_set_native_ops(&ChosenFile::kOps);
  ScreenWindow window(1100, 720);
  LauncherRun run(&cy.table, folder(), "Cy");
  run.m()->mod_provider = &mods.provider;
  run.m()->in_lan_lobby = true;
  const auto draw = [&] { run.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Mods"); }, 60));
  press(window, draw, "Mods");
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "##en"); }));
  EXPECT_FALSE(has(window, "Turbo##boolean")) << "a feature that is off shows no options";

  // Switching the mod on tells the lobby and asks at once for the file it needs.
  lobby.log.clear();
  press(window, draw, "##en");
  EXPECT_EQ(mods.enabled, 1);
  EXPECT_EQ(std::count(lobby.log.begin(), lobby.log.end(), "Cy.lobby_mods_changed"), 1);
  EXPECT_EQ(ChosenFile::title, "Console BIOS");
  EXPECT_EQ(mods.path, ChosenFile::answer);
  EXPECT_STREQ(run.m()->mod_note, "Console BIOS verified. Changes apply on PLAY.");

  // Its options, edited in place: the switch, and the number's step button (1 + 2 on the grid from 1).
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Turbo##boolean") && has(window, "+"); }));
  press(window, draw, "Turbo##boolean");
  EXPECT_EQ(mods.values["turbo"], "true");
  press(window, draw, "+");
  EXPECT_EQ(mods.values["laps"], "3");
  EXPECT_EQ(std::count(lobby.log.begin(), lobby.log.end(), "Cy.lobby_mods_changed"), 1)
      << "an option is the provider's; only the mod set goes to the lobby";
  press(window, draw, "Close");
  ASSERT_TRUE(window.frames_until(draw, [&] { return !has(window, "##en"); }));

  // The match starts and the lobby commit carries the values, as another program reads them.
  EXPECT_EQ(np_debug_lan_command(run.m(), "play"), 1);
  ASSERT_TRUE(window.frames_until(draw, [&] { return run.m()->exit_request == kExitLaunch; }));
  const std::string script = "import configparser; c = configparser.ConfigParser(); c.read('" +
                             sablon::testing::display_path(mods.commit_path) +
                             "'); f = c['fx']; print(f['enabled'], f['bios'], f['turbo'], f['laps'])";
  EXPECT_EQ(python_line(script), "1 " + ChosenFile::answer + " true 3\n");
  picker_set_native_ops(nullptr);
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

TEST_F(NetplayWindow, NetworkSettingsFileCarriesOverToTheNextLauncherRunByteForByte) {
  TestLobby lobby;
  TestLobby::Player& ana = lobby.add_player("Ana");
  TrelkLauncherCNetplayAddress wired{}, wifi{};
  std::snprintf(wired.address, sizeof wired.address, "127.0.0.1");
  std::snprintf(wired.label, sizeof wired.label, "Wired");
  std::snprintf(wifi.address, sizeof wifi.address, "127.0.0.2");
  std::snprintf(wifi.label, sizeof wifi.label, "Wi-Fi");
  lobby.script.addresses = {wired, wifi};
  const int port = launcher_udp_find_free_port(48000, 500);
  ASSERT_GT(port, 0);
  const std::string file = folder() + "/saves/netplay/network settings";
  const auto read = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  ScreenWindow window(1100, 720);
  std::string first;
  {
    LauncherRun run(&ana.table, folder(), "Ana");
    run.m()->netplay_scope = 1;
    launcher_model_set_view(run.m(), kViewNetplay);
    const auto draw = [&] { run.draw(); };
    ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "##np_host"); }, 20));
    press(window, draw, "##np_host");
    ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "##host_port"); }));
    // Two candidate addresses make the address a choice; choosing one writes the file.
    // A combo reports no label to the item hooks: it is the unlabelled item left of the port, on its row.
    const ScreenItem* port_field = settled_item(window, draw, "##host_port", 0);
    ASSERT_NE(port_field, nullptr);
    const ScreenItem* address = nullptr;
    for (const ScreenItem& item : window.items().items())
      if (item.label.empty() && item.y0 == port_field->y0 && item.x1 <= port_field->x0) address = &item;
    ASSERT_NE(address, nullptr);
    window.click_at(static_cast<int>(address->centre_x()), static_cast<int>(address->centre_y()));
    ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "127.0.0.2 (Wi-Fi)"); }));
    press(window, draw, "127.0.0.2 (Wi-Fi)");
    EXPECT_EQ(read(), "lobby_url=\npreferred_ip=127.0.0.2\npreferred_port=7777\n");
    // A port typed into its field is written when the field is left.
    press(window, draw, "##host_port");
    type_over(window, draw, std::to_string(port), run.m()->preferred_port);
    press(window, draw, "Cancel");
    first = read();
    EXPECT_EQ(first, "lobby_url=\npreferred_ip=127.0.0.2\npreferred_port=" + std::to_string(port) + "\n");
    window.frame([] {});
  }
  // The next launcher run in this process starts from the file, not from empty values: its lobby, made
  // on the saved address and port, writes the same bytes back.
  lobby.log.clear();
  LauncherRun run(&ana.table, folder(), "Ana");
  run.m()->netplay_scope = 1;
  launcher_model_set_view(run.m(), kViewNetplay);
  const auto draw = [&] { run.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "##np_host"); }, 20));
  EXPECT_STREQ(run.m()->preferred_port, std::to_string(port).c_str());
  EXPECT_STREQ(run.m()->host_ip, "127.0.0.2");
  const auto calls = lobby.calls_of("Ana");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "network_switch_a"), 0) << "once per process";
  press(window, draw, "##np_host");
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Create Lobby"); }));
  press(window, draw, "Create Lobby");
  ASSERT_TRUE(window.frames_until(draw, [&] { return run.m()->view == kViewLobby; }));
  EXPECT_EQ(ana.room != nullptr ? ana.room->endpoint : "", "127.0.0.2:" + std::to_string(port));
  EXPECT_EQ(read(), first);
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

// Every netplay view drawn for one run, then each dialog in turn over the last of them.
void sweep_views(ScreenWindow& window, LauncherRun& run, TestLobby* lobby, const std::vector<int>& views) {
  const auto draw = [&] { run.draw(); };
  LauncherModel* m = run.m();
  for (u64 v = 0; v < views.size(); ++v) {
    const int view = views[v];
    const int dialogs = v + 1 == views.size() ? 7 : 1;
    for (int dialog = 0; dialog < dialogs; ++dialog) {
      m->netplay_scope = view == 30 ? 2 : 1;
      launcher_model_set_view(m, view == 30 ? kViewNetplay : view);
      m->host_dialog_open = dialog == 1;
      m->automatch_open = dialog == 2;
      if (lobby != nullptr) lobby->script.automatch_state = dialog == 2 ? 2 : 0;
      m->name_dialog_open = dialog == 3;
      m->report_open = dialog == 4;
      std::snprintf(m->report_message_id, sizeof m->report_message_id, "m1");
      m->lobby_settings_open = dialog == 5;
      m->lobby_mods_open = dialog == 6;
      window.frame(draw);
    }
  }
  m->host_dialog_open = m->automatch_open = m->name_dialog_open = m->report_open = false;
  m->lobby_settings_open = m->lobby_mods_open = false;
  if (lobby != nullptr) lobby->script.automatch_state = 0;
  window.frame(draw);
}

TEST_F(NetplayWindow, EveryViewAndDialogDrawsWithoutATableForTheWiiHostAndWithEachCallbackNulled) {
  const std::vector<int> outside = {kViewNetplayMode, kViewSignIn, kViewNetplay, 30};  // 30: the browser online
  const std::vector<int> all = {kViewNetplayMode, kViewSignIn, kViewNetplay, kViewLobby, 30};
  ScreenWindow window(1100, 720);
  {
    LauncherRun run(nullptr, folder(), "Ana");
    sweep_views(window, run, nullptr, all);
    EXPECT_FALSE(run.m()->netplay_available);
  }
  {
    // The Wii host: its descriptor offers no netplay, so every view shows its "not available" state.
    sablon::launch::TitlePackage package;
    package.boot_title = 0x0001000053574245ull;
    package.name = "Demo";
    package.import_wad = true;
    std::filesystem::create_directories(folder() + "/user");
    sablon::launch::open_host_state(package, folder() + "/user");
    const sablon::launch::WiiDescriptor wii{package, folder() + "/user"};
    EXPECT_EQ(wii.config().cap_netplay, 0);
    EXPECT_EQ(wii.config().netplay, nullptr);
    LauncherRun run(wii.config(), folder(), "Ana");
    EXPECT_FALSE(run.m()->netplay_available);
    sweep_views(window, run, nullptr, all);
    sablon::launch::reset_host_state();
  }

  // A full lobby: a host and a guest in a room with a spectator place, chat, a mod plan, queues, an
  // offered match, the lists online and a player outside; then each callback in turn left out.
  TestLobby lobby;
  TestLobby::Player& cy = lobby.add_player("Cy");
  TestLobby::Player& ana = lobby.add_player("Ana");
  TestLobby::Player& dee = lobby.add_player("Dee");
  BiosMod mods;
  cy.mods = ana.mods = &mods.provider;
  open_room(cy, {&ana}, 4, 49000);
  ASSERT_NE(cy.room, nullptr);
  cy.room->spectator_places = 2;
  cy.ready = true;
  ASSERT_EQ(ana.table.lobby_chat_send(&ana, "hello %s %n ##"), 0);
  ASSERT_EQ(ana.table.ask_swap(&ana, 0), 0);
  TrelkLauncherCNetplayPlanEntry entry{};
  std::snprintf(entry.id, sizeof entry.id, "pak");
  std::snprintf(entry.name, sizeof entry.name, "%s", "Fancy %s Mod");
  std::snprintf(entry.needed, sizeof entry.needed, "fx");
  std::snprintf(entry.notes, sizeof entry.notes, "%s", "line one\nline %n two");
  entry.installed = 1;
  lobby.script.plan = {entry, entry};
  lobby.script.plan[1].installed = 0;
  TrelkLauncherCNetplayQueue queue{};
  std::snprintf(queue.id, sizeof queue.id, "ranked");
  std::snprintf(queue.description, sizeof queue.description, "%s", "%s%s%s");
  lobby.script.queues = {queue};
  std::snprintf(lobby.script.match.opponent, sizeof lobby.script.match.opponent, "%s", "Zed %d");
  std::snprintf(lobby.script.match.country, sizeof lobby.script.match.country, "de");
  lobby.script.match.seconds_to_expiry = 4;
  TrelkLauncherCNetplayOnlinePlayer player{};
  std::snprintf(player.name, sizeof player.name, "%s", "Kim %s");
  std::snprintf(player.account_id, sizeof player.account_id, "acct-Kim");
  player.in_lobby = 1;
  std::snprintf(player.lobby_name, sizeof player.lobby_name, "%s", "%n room");
  lobby.script.players_online = {player};
  TrelkLauncherCNetplayChatMessage line{};
  std::snprintf(line.sender, sizeof line.sender, "%s", "Kim %s");
  std::snprintf(line.sender_id, sizeof line.sender_id, "acct-Kim");
  std::snprintf(line.text, sizeof line.text, "%s", "%s%n");
  line.sequence = 3;
  lobby.script.server_chat = {line};
  lobby.script.online_lobbies.resize(1);
  std::snprintf(lobby.script.online_lobbies[0].name, sizeof lobby.script.online_lobbies[0].name, "%s", "%s lobby");
  lobby.script.online_lobbies[0].latency_estimated = 1;
  lobby.script.signin_state = 2;
  TrelkLauncherCNetplayAddress a{}, b{};
  std::snprintf(a.address, sizeof a.address, "127.0.0.1");
  std::snprintf(b.address, sizeof b.address, "127.0.0.2");
  lobby.script.addresses = {a, b};

  constexpr int kSlots = sizeof(TrelkLauncherCNetplayCallbacks) / sizeof(void*);
  for (int slot = 0; slot < kSlots; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    for (TestLobby::Player* who : {&cy, &ana, &dee}) {
      TrelkLauncherCNetplayCallbacks table = who->table;
      if (slot > 0) reinterpret_cast<void**>(&table)[slot] = nullptr;  // slot 0 is the context: all present
      LauncherRun run(&table, folder(), who->name.c_str());
      run.m()->mod_provider = &mods.provider;
      run.m()->in_lan_lobby = who->room != nullptr;
      sweep_views(window, run, &lobby, who->room != nullptr ? std::vector<int>{kViewLobby} : outside);
      lobby.log.clear();
    }
    ASSERT_NE(cy.room, nullptr) << "the sweep never leaves the room";
    if (testing::Test::HasFatalFailure()) return;
  }
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

TEST_F(NetplayWindow, AGuestsLobbyModsListThePlanWithItsDownloadArrows) {
  TestLobby lobby;
  TestLobby::Player& cy = lobby.add_player("Cy");
  TestLobby::Player& ana = lobby.add_player("Ana");
  BiosMod mods;
  mods.path = "/home/ana/bios.bin";
  TrelkLauncherCNetplayPlanEntry have{}, lack{};
  std::snprintf(have.id, sizeof have.id, "pak");
  std::snprintf(have.name, sizeof have.name, "Alpha Mod");
  std::snprintf(have.version, sizeof have.version, "1.0");
  std::snprintf(have.notes, sizeof have.notes, "%s", "widescreen\nfaster menus");
  have.installed = 1;
  std::snprintf(lack.id, sizeof lack.id, "beta");
  std::snprintf(lack.name, sizeof lack.name, "%s", "Beta %s Mod");
  std::snprintf(lack.version, sizeof lack.version, "2.0");
  lobby.script.plan = {have, lack};
  lobby.script.download_offered = 1;
  lobby.script.download_answer = -2;
  open_room(cy, {&ana}, 2, 50000);
  ScreenWindow window(1100, 720);
  LauncherRun run(&ana.table, folder(), "Ana");
  run.m()->mod_provider = &mods.provider;
  run.m()->in_lan_lobby = true;
  const auto draw = [&] { run.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "View Mods"); }, 60));
  press(window, draw, "View Mods");
  ASSERT_TRUE(window.frames_until(draw, [&] { return all_of(window, "##download").size() == 2; }));
  // One arrow a row, both offered; the missing mod's says the host is busy.
  lobby.log.clear();
  press(window, draw, "##download", 1, 1);
  EXPECT_EQ(std::count(lobby.log.begin(), lobby.log.end(), "Ana.download_plan_entry 1"), 1);
  EXPECT_STREQ(run.m()->mod_note, "Already downloading \xE2\x80\x94 let it finish, then get Beta %s Mod.");
  // The first row's download under way shows its progress in place of its arrow.
  lobby.script.plan_progress = {40};
  ASSERT_TRUE(window.frames_until(draw, [&] { return all_of(window, "##download").size() == 1; }));
  press(window, draw, "Download");
  EXPECT_EQ(std::count(lobby.log.begin(), lobby.log.end(), "Ana.download_all"), 1);
  EXPECT_STREQ(run.m()->mod_note,
               "The download did not start. Leave and re-join to be offered these mods, or install them yourself.");
  // Without the offer the arrows stay, greyed.
  lobby.script.download_offered = 0;
  lobby.script.plan_progress.clear();
  ASSERT_TRUE(window.frames_until(draw, [&] {
    const auto arrows = all_of(window, "##download");
    return arrows.size() == 2 && (arrows[0].item_flags & ImGuiItemFlags_Disabled) != 0 &&
           (arrows[1].item_flags & ImGuiItemFlags_Disabled) != 0;
  }));
  press(window, draw, "Close");
  ASSERT_TRUE(window.frames_until(draw, [&] { return !has(window, "##download"); }));
  EXPECT_FALSE(run.m()->lobby_mods_open);
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

TEST_F(NetplayWindow, APs1RoomOffersP2sMemoryCardToItsOwnerAndToTheHost) {
  s_lobby_rom_dismissed = false;  // "Later" holds for the process until the game copy is accepted
  TestLobby lobby;
  TestLobby::Player& cy = lobby.add_player("Cy");
  TestLobby::Player& ana = lobby.add_player("Ana");
  open_room(cy, {&ana}, 2, 51000);
  ana.can_bring_card = true;
  const auto card_calls = [&](const std::string& call) { return std::count(lobby.log.begin(), lobby.log.end(), call); };
  ScreenWindow window(1100, 720);
  {
    // P2 herself: her card, in her slot 1, is hers to offer.
    LauncherRun run(&ana.table, folder(), "Ana");
    run.m()->system_profile = lm_profile_by_id("psx");
    run.m()->ps1_card_enabled = 1;
    run.m()->in_lan_lobby = true;
    const auto draw = [&] { run.draw(); };
    ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "##p2_card"); }, 60));
    EXPECT_TRUE(ana.has_card) << "the room reports this player's slot-1 card";
    // The test's game file is no PS1 disc: "Game ROM needed" asks for one, and is put off.
    ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Later"); }, 20));
    press(window, draw, "Later");
    ASSERT_TRUE(window.frames_until(draw, [&] { return !has(window, "Later"); }, 20));
    lobby.log.clear();
    press(window, draw, "##p2_card");
    EXPECT_EQ(card_calls("Ana.set_memory_card 1,1"), 1);
    EXPECT_TRUE(ana.offers_card);
    window.frame([] {});
  }
  // The host: the offered card is in; a click turns guest cards off, another back on.
  LauncherRun run(&cy.table, folder(), "Cy");
  run.m()->system_profile = lm_profile_by_id("psx");
  run.m()->in_lan_lobby = true;
  const auto draw = [&] { run.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "##p2_card"); }, 60));
  for (int i = 0; i < 3; ++i) window.frame(draw);
  EXPECT_FALSE(has(window, "Later")) << "put off once for the process";
  lobby.log.clear();
  press(window, draw, "##p2_card");
  EXPECT_EQ(card_calls("Cy.set_guest_cards 0"), 1);
  EXPECT_FALSE(cy.room->guest_cards_allowed);
  press(window, draw, "##p2_card");
  EXPECT_EQ(card_calls("Cy.set_guest_cards 1"), 1);
  EXPECT_TRUE(cy.room->guest_cards_allowed);
  EXPECT_TRUE(ana.offers_card) << "the host never changes P2's own offer";
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

TEST_F(NetplayWindow, AChatLineIsReportedWithItsReasonsCode) {
  trelk_moderation_load(folder().c_str());
  TestLobby lobby;
  lobby.script.signin_state = 2;
  TestLobby::Player& cy = lobby.add_player("Cy");
  TestLobby::Player& bo = lobby.add_player("Boris Longname");
  open_room(cy, {&bo}, 2, 52000);
  ASSERT_EQ(bo.table.lobby_chat_send(&bo, "buy gold at example dot com"), 0);
  ScreenWindow window(1100, 720);
  LauncherRun run(&cy.table, folder(), "Cy");
  run.m()->netplay_scope = 2;
  const auto draw = [&] { run.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Send"); }, 60));
  for (int i = 0; i < 3; ++i) window.frame(draw);
  const ScreenItem* chat = nullptr;
  for (const ScreenItem& item : window.items().items())
    if (item.label.find("##chat_log") != std::string::npos) chat = &item;
  ASSERT_NE(chat, nullptr);
  window.click_at(chat->x0 + 14, chat->y0 + 14, 3);  // the sender's name
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Report Message..."); }));
  press(window, draw, "Report Message...");
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Send Report"); }));
  EXPECT_STREQ(run.m()->report_name, "Boris Longname");
  run.m()->report_reason = 9;  // out of range: shown and sent as the first reason
  press(window, draw, "##report_note");
  type_over(window, draw, "spam bot", run.m()->report_note);
  lobby.log.clear();
  press(window, draw, "Send Report");
  EXPECT_EQ(std::count(lobby.log.begin(), lobby.log.end(), "Cy.report_message m1,1,harassment,spam bot"), 1);
  EXPECT_STREQ(run.m()->netplay_status, "Report sent to the moderation queue.");
  EXPECT_FALSE(run.m()->report_open);
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

// A host's cartridge library of Game Boy cartridges for Transfer Paks: two entries, the first verified,
// and the player's chosen entry and battery save, as the launcher sets them.
struct GameBoyLibrary {
  TrelkLauncherCCartridgeLibrary library{};
  TrelkLauncherCHostExt ext{};
  std::string cartridge[2];
  int chosen = 0;
  std::string save;
  static GameBoyLibrary& of(void* c) { return *static_cast<GameBoyLibrary*>(c); }
  GameBoyLibrary() {
    library.context = this;
    library.entry_count = 2;
    library.entry = [](void* c, int index, char* name, int name_size, char* path, int path_size, int* verified) {
      if (index < 0 || index > 1) return 0;
      std::snprintf(name, static_cast<u64>(name_size), "%s", index == 0 ? "Red Cartridge" : "Blue Cartridge");
      std::snprintf(path, static_cast<u64>(path_size), "%s", of(c).cartridge[index].c_str());
      *verified = index == 0;
      return 1;
    };
    library.set_cartridge = [](void* c, int index, const char* path) { of(c).cartridge[index & 1] = path; };
    library.selected = [](void* c) { return of(c).chosen; };
    library.select = [](void* c, int index) { of(c).chosen = index; };
    library.save_path = [](void* c) { return of(c).save.c_str(); };
    library.set_save_path = [](void* c, const char* path) { of(c).save = path; };
    library.note = "Both players need the same cartridge.";
    library.transfer_pak = 1;
    ext.cartridges = &library;
  }
};

TEST_F(NetplayWindow, ATransferPakRoomShowsItsCartridgesAndChatInTabsWithAnUnreadMark) {
  TestLobby lobby;
  TestLobby::Player& cy = lobby.add_player("Cy");
  TestLobby::Player& ana = lobby.add_player("Ana");
  open_room(cy, {&ana}, 2, 53000);
  ana.ready = true;
  GameBoyLibrary games;
  picker_set_native_ops(&ChosenFile::kOps);
  ScreenWindow window(1280, 800);
  LauncherRun run(&cy.table, folder(), "Cy", &games.ext);
  const auto draw = [&] { run.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return all_of(window, "##tab").size() == 2; }, 60));
  for (int i = 0; i < 3; ++i) window.frame(draw);

  // The first tab holds the library: each entry's file, the player's own game and its battery save.
  EXPECT_FALSE(has(window, "##chat_edit"));
  ChosenFile::answer = folder() + "/red.gb";
  press(window, draw, "Browse");
  EXPECT_EQ(ChosenFile::title, "Red Cartridge");
  EXPECT_EQ(ChosenFile::patterns, (std::vector<std::string>{"*.gb", "*.gbc"}));
  EXPECT_EQ(games.cartridge[0], ChosenFile::answer);
  EXPECT_FALSE(has(window, "Select Transfer Pak save")) << "no game chosen yet";
  {
    // Combos tell the item hooks no label: "My game" is the frame-high item under the last "Browse", at
    // the side panel's left edge.
    const float below = all_of(window, "Browse").back().y1;
    const float left = all_of(window, "##tab").front().x0;
    const ScreenItem* combo = nullptr;
    for (const ScreenItem& item : window.items().items())
      if (combo == nullptr && item.label.empty() && item.x0 == left && item.y0 > below && item.y1 - item.y0 < 30)
        combo = &item;
    ASSERT_NE(combo, nullptr);
    click_item(window, draw, *combo);
  }
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Blue Cartridge"); }));
  press(window, draw, "Blue Cartridge");
  EXPECT_EQ(games.chosen, 2);
  ChosenFile::answer = folder() + "/blue.sav";
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Select Transfer Pak save"); }));
  press(window, draw, "Select Transfer Pak save");
  EXPECT_EQ(ChosenFile::title, "Select your Transfer Pak cartridge save");
  EXPECT_EQ(ChosenFile::patterns, (std::vector<std::string>{"*.sav", "*.srm"}));
  EXPECT_EQ(games.save, ChosenFile::answer);

  // A line from the other player lights the chat tab's mark until the chat is shown.
  const auto highlight = [](const sablon::testing::Rgb& p) {
    return p.b > 220 && p.r > 40 && p.r < 90 && p.g > 120 && p.g < 170;
  };
  const auto chat_tab = [&] { return all_of(window, "##tab").at(1); };
  EXPECT_EQ(count_pixels(window.capture(), chat_tab(), highlight), 0);
  ASSERT_EQ(ana.table.lobby_chat_send(&ana, "ready when you are"), 0);
  for (int i = 0; i < 3; ++i) window.frame(draw);
  EXPECT_GT(count_pixels(window.capture(), chat_tab(), highlight), 20);
  press(window, draw, "##tab", 1, 1);
  EXPECT_EQ(run.m()->lobby_side_tab, 1);
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "##chat_edit"); }));
  for (int i = 0; i < 3; ++i) window.frame(draw);
  EXPECT_EQ(count_pixels(window.capture(), chat_tab(), highlight), 0);
  EXPECT_FALSE(has(window, "Browse"));

  // The script's "panel=" turns back to the cartridges; a new line waits there, marked.
  EXPECT_EQ(np_debug_lan_command(run.m(), "panel=cartridges"), 1);
  ASSERT_EQ(ana.table.lobby_chat_send(&ana, "still there?"), 0);
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Browse"); }));
  for (int i = 0; i < 3; ++i) window.frame(draw);
  EXPECT_GT(count_pixels(window.capture(), chat_tab(), highlight), 20);
  picker_set_native_ops(nullptr);
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

// A virtual gamepad held by a test: a button is pressed for two frames and let go for two.
struct Pad {
  sablon::testing::VirtualGamepads pads;
  SDL_Joystick* joystick = nullptr;
  Pad() {
    joystick = SDL_OpenJoystick(pads.attach("netplay pad"));
    EXPECT_NE(joystick, nullptr) << SDL_GetError();
  }
  ~Pad() {
    if (joystick != nullptr) SDL_CloseJoystick(joystick);
  }
  void tap(ScreenWindow& window, const std::function<void()>& draw, SDL_GamepadButton button) {
    SDL_SetJoystickVirtualButton(joystick, button, true);
    for (int i = 0; i < 2; ++i) window.frame(draw);
    SDL_SetJoystickVirtualButton(joystick, button, false);
    for (int i = 0; i < 2; ++i) window.frame(draw);
  }
};

// Moves the pad's navigation onto the item, one press at a time from the item that holds it now: the
// D-pad towards the item, A into a child window that holds it, and B out to the window around where the
// last direction led nowhere or the focus is on nothing drawn. True once it is there. The target is a copy:
// each frame rebuilds the item list that it was found in.
bool pad_to(Pad& pad, ScreenWindow& window, const std::function<void()>& draw, ScreenItem target) {
  ImGuiID last = 0;
  bool stuck = false;
  for (int step = 0; step < 40; ++step) {
    const ImGuiID at = ImGui::GetCurrentContext()->NavId;
    if (at == target.id) return true;
    const ScreenItem* from = nullptr;
    for (const ScreenItem& item : window.items().items())
      if (item.id == at) from = &item;
    SDL_GamepadButton button = SDL_GAMEPAD_BUTTON_EAST;
    if (from != nullptr && (at != last || !stuck)) {
      // A child window's own item is the one without a label.
      const bool holds = from->label.empty() && from->x0 <= target.x0 && target.x1 <= from->x1 &&
                         from->y0 <= target.y0 && target.y1 <= from->y1;
      const float dx = target.centre_x() - from->centre_x();
      const float dy = target.centre_y() - from->centre_y();
      if (holds) {
        button = SDL_GAMEPAD_BUTTON_SOUTH;
      } else if (std::abs(dy) >= std::max(1.0f, (from->y1 - from->y0) / 2)) {
        button = dy > 0 ? SDL_GAMEPAD_BUTTON_DPAD_DOWN : SDL_GAMEPAD_BUTTON_DPAD_UP;
      } else {
        button = dx > 0 ? SDL_GAMEPAD_BUTTON_DPAD_RIGHT : SDL_GAMEPAD_BUTTON_DPAD_LEFT;
      }
    }
    stuck = button != SDL_GAMEPAD_BUTTON_EAST && at == last;
    last = at;
    pad.tap(window, draw, button);
  }
  return false;
}

TEST_F(NetplayWindow, AGamepadChoosesLanJoinsARowAndLeavesTheRoom) {
  TestLobby lobby;
  TestLobby::Player& cy = lobby.add_player("Cy");
  TestLobby::Player& ana = lobby.add_player("Ana");
  open_room(cy, {}, 2, 54000);
  cy.ready = true;
  ScreenWindow window(1100, 720);
  Pad pad;
  LauncherRun run(&ana.table, folder(), "Ana");
  launcher_model_set_view(run.m(), kViewNetplayMode);
  // The launcher window lets the pad move the focus once a pad is in use; so does this test.
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
  const auto draw = [&] { run.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] {
    return (ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad) != 0 && has(window, "##card");
  }));

  ASSERT_TRUE(pad_to(pad, window, draw, all_of(window, "##card").front()));
  pad.tap(window, draw, SDL_GAMEPAD_BUTTON_SOUTH);
  ASSERT_TRUE(window.frames_until(draw, [&] { return run.m()->view == kViewNetplay && has(window, "##lobby_row"); }));
  EXPECT_EQ(run.m()->netplay_scope, 1);

  ASSERT_TRUE(pad_to(pad, window, draw, all_of(window, "Join").back()));
  pad.tap(window, draw, SDL_GAMEPAD_BUTTON_SOUTH);
  ASSERT_TRUE(window.frames_until(draw, [&] { return run.m()->view == kViewLobby; }));
  EXPECT_EQ(ana.room, cy.room);

  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Leave Lobby"); }));
  ASSERT_TRUE(pad_to(pad, window, draw, *window.items().find("Leave Lobby")));
  pad.tap(window, draw, SDL_GAMEPAD_BUTTON_SOUTH);
  ASSERT_TRUE(window.frames_until(draw, [&] { return run.m()->view == kViewNetplay; }));
  EXPECT_EQ(ana.room, nullptr);
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

// The host's connection types, "Direct" (id 1) and "Relay" (id 2), the chosen one an id of the test's.
struct ConnectionTypes {
  static inline int chosen = 2;
  static int count(void*) { return 2; }
  static const char* name(void*, int index, int* id) {
    *id = index + 1;
    return index == 0 ? "Direct" : "Relay";
  }
  static int current(void*) { return chosen; }
  static void choose(void*, int id) { chosen = id; }
  static const char* label(void*) { return "Route"; }
};

TEST_F(NetplayWindow, LobbySettingsOfferTheHostsConnectionTypes) {
  TestLobby lobby;
  TestLobby::Player& cy = lobby.add_player("Cy");
  TestLobby::Player& ana = lobby.add_player("Ana");
  open_room(cy, {&ana}, 2, 55000);
  cy.table.connection_type_count = ConnectionTypes::count;
  cy.table.connection_type_name = ConnectionTypes::name;
  cy.table.connection_type = ConnectionTypes::current;
  cy.table.set_connection_type = ConnectionTypes::choose;
  cy.table.connection_type_label = ConnectionTypes::label;
  ScreenWindow window(1100, 720);
  LauncherRun run(&cy.table, folder(), "Cy");
  run.m()->lobby_settings_open = true;
  window.record_text();
  const auto draw = [&] { run.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "##manual_input_delay"); }, 60));
  for (int i = 0; i < 3; ++i) window.frame(draw);
  EXPECT_TRUE(window.items().shows_text("Route")) << window.items().text();
  EXPECT_TRUE(window.items().shows_text("Relay"));
  // Combos tell the item hooks no label: the selector is the wide, frame-high item just above the
  // delay's checkbox.
  const ScreenItem* combo = nullptr;
  const float above = window.items().find("##manual_input_delay")->y0;
  for (const ScreenItem& item : window.items().items())
    if (item.label.empty() && item.y1 <= above && item.y1 - item.y0 < 30 && item.x1 - item.x0 > 150) combo = &item;
  ASSERT_NE(combo, nullptr);
  click_item(window, draw, *combo);
  ASSERT_TRUE(window.frames_until(draw, [&] { return has(window, "Direct"); }));
  press(window, draw, "Direct");
  EXPECT_EQ(ConnectionTypes::chosen, 1);

  // A current type the host does not list reads as unsupported.
  ConnectionTypes::chosen = 7;
  for (int i = 0; i < 3; ++i) window.frame(draw);
  EXPECT_TRUE(window.items().shows_text("Unsupported connection type")) << window.items().text();
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

}  // namespace
