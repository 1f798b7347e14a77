// The in-game menu drawn by Dear ImGui in a real window with an OpenGL context, driven by clicks at
// the items it drew, against a recording host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/ingame_menu/menu_record.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_screen/screen_window.hpp"
#include "recording_host.hpp"
#include "support/display_tools.hpp"

namespace {

using sablon::testing::item;
using sablon::testing::RecordingHost;
using sablon::testing::Rgb;
using sablon::testing::ScreenItem;
using sablon::testing::ScreenWindow;

struct MenuDeleter {
  void operator()(TrelkRuntimeUi* ui) const { trelk_runtime_ui_destroy(ui); }
};

std::vector<ScreenItem> rows_drawn(const ScreenWindow& window) {
  std::vector<ScreenItem> out;
  for (const ScreenItem& it : window.items().items())
    if (it.label == "##setting") out.push_back(it);
  return out;
}

// Rows that other widgets may overlap take the hover a frame after the pointer arrives, as a person's
// pointer rests there before pressing. The click that follows goes a pixel further: xdotool's waited
// move does not end while the pointer stays where it is.
void hover(ScreenWindow& window, const std::function<void()>& draw, float x, float y) {
  const std::string move = "xdotool mousemove --sync --window " + std::to_string(window.x11_window()) + " " +
                           std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
  ASSERT_EQ(sablon::testing::display_command(move), 0);
  for (int i = 0; i < 3; ++i) window.frame(draw);
}

TEST(ImguiMenu, ClicksOnTheDrawnRowsChangeTheHostsValues) {
  ScreenWindow window(1280, 720);
  RecordingHost host;
  std::vector items = {item("video.vsync", "Display", kTrelkUiToggle),
                       item("video.scale", "Display", kTrelkUiRange, 1, 8),
                       item("player.name", "Display", kTrelkUiText), item("audio.mute", "Audio", kTrelkUiToggle)};
  items[0].label = "Vertical sync";
  items[0].help = "Wait for the display before each frame.";
  items[1].label = "Scale";
  items[2].label = "Name";
  host.values["video.scale"] = 2;
  TrelkRuntimeUiConfig config = host.config(items.data(), items.size());
  config.subtitle = "Test game";
  std::unique_ptr<TrelkRuntimeUi, MenuDeleter> ui(trelk_runtime_ui_create(&config));
  trelk_runtime_ui_open(ui.get());
  trelk_runtime_ui_enter_section(ui.get(), 0);
  const auto draw = [&] { trelk_runtime_ui_render_imgui(ui.get()); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return rows_drawn(window).size() == 3; }));

  // Two columns at 1280 x 720: the page list left of the rows.
  const ScreenItem* audio = window.items().find("Audio");
  ASSERT_NE(audio, nullptr);
  EXPECT_LT(audio->x1, rows_drawn(window)[0].x0);

  window.click_at(rows_drawn(window)[0].centre_x(), rows_drawn(window)[0].centre_y());
  ASSERT_TRUE(window.frames_until(draw, [&] { return host.values["video.vsync"] == 1; }));
  EXPECT_STREQ(ui->status, "Saved");

  window.click("+");
  ASSERT_TRUE(window.frames_until(draw, [&] { return host.values["video.scale"] == 3; }));
  window.click("-");
  const ScreenItem* minus = window.items().find("-");
  ASSERT_NE(minus, nullptr);
  window.click_at(minus->centre_x() + 1, minus->centre_y());  // the pointer moves, so the move completes
  ASSERT_TRUE(window.frames_until(draw, [&] { return host.values["video.scale"] == 1; }));

  // A text row edits in place: a click starts editing with the host's text, typing and Enter store it.
  const ScreenItem name_row = rows_drawn(window)[2];
  hover(window, draw, name_row.x0 + 20, name_row.centre_y());
  window.click_at(name_row.x0 + 21, name_row.centre_y());
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("##edit") != nullptr; }));
  EXPECT_TRUE(trelk_runtime_ui_wants_text_input(ui.get()));
  window.frame(draw);
  window.type("Ada");
  window.key("Return");
  ASSERT_TRUE(window.frames_until(draw, [&] { return host.texts["player.name"] == "Ada"; }));
  EXPECT_FALSE(ui->editing);
  // Escape leaves editing and keeps the stored text.
  hover(window, draw, name_row.x0 + 20, name_row.centre_y());
  window.click_at(name_row.x0 + 21, name_row.centre_y());
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("##edit") != nullptr; }));
  window.frame(draw);
  window.type("xyz");
  window.key("Escape");
  ASSERT_TRUE(window.frames_until(draw, [&] { return !ui->editing; }));
  EXPECT_EQ(host.texts["player.name"], "Ada");

  // The window shows the theme's backdrop and panel, not an empty frame.
  window.frame(draw);
  const auto shot = window.capture();
  ASSERT_EQ(shot.width, 1280);
  LauncherTheme th{};
  launcher_theme_for_game(&th, nullptr);
  const Rgb corner = shot.pixels[5 * shot.width + 5];
  EXPECT_LT(corner.r + corner.g + corner.b, 3 * 0.05 * 255) << "the game behind is darkened";
  int themed = 0;
  for (const Rgb& p : shot.pixels) {
    themed += std::abs(p.r - static_cast<int>(th.accent2.r * 255)) < 12 &&
              std::abs(p.g - static_cast<int>(th.accent2.g * 255)) < 12 &&
              std::abs(p.b - static_cast<int>(th.accent2.b * 255)) < 12;
  }
  EXPECT_GT(themed, 50) << "the title and the selected value in the accent colour";

  // Hovering the page list previews a page; Resume closes the menu.
  window.click("Audio");
  ASSERT_TRUE(window.frames_until(draw, [&] { return ui->page == 1; }));
  host.take();
  window.click("Resume");
  ASSERT_TRUE(window.frames_until(draw, [&] { return !trelk_runtime_ui_is_open(ui.get()); }));
  EXPECT_THAT(host.take(), ::testing::ElementsAre("open 0"));
}

TEST(ImguiMenu, OneColumnOnASmallDisplayEntersPagesByClicks) {
  ScreenWindow window(600, 500);
  RecordingHost host;
  const std::vector items = {item("a.one", "Alpha", kTrelkUiToggle), item("b.one", "Beta", kTrelkUiAction)};
  TrelkRuntimeUiConfig config = host.config(items.data(), items.size());
  std::unique_ptr<TrelkRuntimeUi, MenuDeleter> ui(trelk_runtime_ui_create(&config));
  trelk_runtime_ui_open(ui.get());
  const auto draw = [&] { trelk_runtime_ui_render_imgui(ui.get()); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Beta") != nullptr; }));
  window.click("Beta");
  ASSERT_TRUE(window.frames_until(draw, [&] { return ui->in_section && ui->page == 1; }));
  ASSERT_TRUE(window.frames_until(draw, [&] { return rows_drawn(window).size() == 1; }));
  window.click_at(rows_drawn(window)[0].centre_x(), rows_drawn(window)[0].centre_y());
  ASSERT_TRUE(window.frames_until(draw, [&] { return !host.calls.empty() && host.calls.back() == "run b.one"; }));
  window.click("< Back");
  ASSERT_TRUE(window.frames_until(draw, [&] { return !ui->in_section; }));
}

}  // namespace
