// The software renderer's frames against a second, plain drawer written here from the font table and
// the layout rules, pixel by pixel; and the menu driven by taps at the positions drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/ingame_menu/menu_record.hpp"
#include "launcher/theme/theme.hpp"
#include "recording_host.hpp"

namespace {

using sablon::testing::item;
using sablon::testing::RecordingHost;

// The 5 x 7 font as rows of 5-bit numbers, bit 4 leftmost.
const char* const kFontRows =
    "  0 0 0 0 0 0 0|! 4 4 4 4 4 0 4|# 10 31 10 10 31 10 0|% 17 2 4 4 8 16 17|' 4 4 2 0 0 0 0|( 2 4 8 8 8 4 2|"
    ") 8 4 2 2 2 4 8|+ 0 4 4 31 4 4 0|, 0 0 0 0 6 6 4|- 0 0 0 31 0 0 0|. 0 0 0 0 0 6 6|/ 1 2 2 4 8 8 16|"
    "0 14 17 19 21 25 17 14|1 4 12 4 4 4 4 14|2 14 17 1 2 4 8 31|3 30 1 1 14 1 1 30|4 2 6 10 18 31 2 2|"
    "5 31 16 16 30 1 1 30|6 14 16 16 30 17 17 14|7 31 1 2 4 8 8 8|8 14 17 17 14 17 17 14|9 14 17 17 15 1 1 14|"
    ": 0 4 4 0 4 4 0|< 2 4 8 16 8 4 2|= 0 0 31 0 31 0 0|> 8 4 2 1 2 4 8|? 14 17 1 2 4 0 4|"
    "A 14 17 17 31 17 17 17|B 30 17 17 30 17 17 30|C 14 17 16 16 16 17 14|D 30 17 17 17 17 17 30|"
    "E 31 16 16 30 16 16 31|F 31 16 16 30 16 16 16|G 14 17 16 23 17 17 15|H 17 17 17 31 17 17 17|"
    "I 14 4 4 4 4 4 14|J 7 2 2 2 18 18 12|K 17 18 20 24 20 18 17|L 16 16 16 16 16 16 31|M 17 27 21 21 17 17 17|"
    "N 17 25 21 19 17 17 17|O 14 17 17 17 17 17 14|P 30 17 17 30 16 16 16|Q 14 17 17 17 21 18 13|"
    "R 30 17 17 30 20 18 17|S 15 16 16 14 1 1 30|T 31 4 4 4 4 4 4|U 17 17 17 17 17 17 14|V 17 17 17 17 17 10 4|"
    "W 17 17 17 21 21 21 10|X 17 17 10 4 10 17 17|Y 17 17 10 4 4 4 4|Z 31 1 2 4 8 16 31|[ 14 8 8 8 8 8 14|"
    "] 14 2 2 2 2 2 14|_ 0 0 0 0 0 0 31";

// Parses kFontRows on the first call and keeps the table for later ones. An entry is the character
// itself followed by seven row numbers, and '|' ends it, so that character cannot have a glyph of
// its own.
const std::map<char, std::array<int, 7>>& font() {
  static const auto table = [] {
    std::map<char, std::array<int, 7>> out;
    std::stringstream all(kFontRows);
    for (std::string entry; std::getline(all, entry, '|');) {
      // Skips the character before reading numbers. Otherwise the entry for "0" would take its own
      // name as the first row and shift the rest down by one.
      std::istringstream rows(entry.substr(1));
      std::array<int, 7> glyph{};
      for (int& r : glyph) rows >> r;
      out[entry[0]] = glyph;
    }
    return out;
  }();
  return table;
}

// Small letters use the capital shapes. A character without a glyph gets the rows 14 17 2 4 4 0 4,
// which are close to but not the same as those of '?' in the table (14 17 1 2 4 0 4), so the
// fallback must not become a lookup of '?'.
std::array<int, 7> glyph_of(unsigned char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
  const auto found = font().find(static_cast<char>(c));
  return found != font().end() ? found->second : std::array<int, 7>{14, 17, 2, 4, 4, 0, 4};
}

// A frame drawn one pixel at a time.
struct Canvas {
  int w, h;
  std::vector<u32> px;
  Canvas(int width, int height, u32 fill) : w(width), h(height), px(static_cast<size_t>(width) * height, fill) {}
  // Ignores points outside the frame, so callers may pass shapes that hang over the edge. The
  // blend works on unsigned numbers and needs an alpha of 0 to 255.
  void put(int x, int y, u32 rgb, int alpha = 255) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    u32& p = px[static_cast<size_t>(y) * w + x];
    if (alpha == 255) {
      p = 0xFF000000u | rgb;
      return;
    }
    u32 out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
      // One division for the whole sum, cut and not rounded: black at alpha 130 over 60 gives 60 x
      // 125 / 255 = 29. Frames are compared exactly, so a different rounding would show as
      // differing pixels.
      const u32 mixed = (((rgb >> shift) & 0xFF) * alpha + ((p >> shift) & 0xFF) * (255 - alpha)) / 255;
      out |= mixed << shift;
    }
    p = out;
  }
  void fill(int x, int y, int ww, int hh, u32 rgb, int alpha = 255) {
    for (int j = y; j < y + hh; ++j)
      for (int i = x; i < x + ww; ++i) put(i, j, rgb, alpha);
  }
  // The border of t pixels lies inside the given rectangle, so it adds nothing to the outer size.
  void frame(int x, int y, int ww, int hh, int t, u32 rgb) {
    for (int j = y; j < y + hh; ++j) {
      for (int i = x; i < x + ww; ++i) {
        if (j < y + t || j >= y + hh - t || i < x + t || i >= x + ww - t) put(i, j, rgb);
      }
    }
  }
  // Counts ASCII bytes only, six columns for each, with the gap after the last glyph included.
  // "Name été" counts as six characters, because both bytes of each é have the top bit set; at
  // scale 2 that makes 72 pixels.
  static int width_of(const std::string& text, int s) {
    return s * 6 * static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }));
  }
  void text(int x, int y, int s, u32 rgb, const std::string& t, int limit) {
    for (unsigned char c : t) {
      if (c >= 128) continue;
      // A glyph is drawn whole or not at all, and the first that does not fit ends the text. Only
      // its five columns count, since the gap after it may cross the limit.
      if (x + 5 * s > limit) return;
      const auto g = glyph_of(c);
      for (int r = 0; r < 7; ++r)
        for (int k = 0; k < 5; ++k)
          if (g[r] & (16 >> k)) fill(x + k * s, y + r * s, s, s, rgb);
      x += 6 * s;
    }
  }
};

u32 rgb(const ZavColor& c) {
  // The casts cut the fraction, so 0.5 becomes 127 and not 128. The top byte stays 0 here; put()
  // adds the opaque alpha, and tests that compare pixels add it themselves.
  return (static_cast<u32>(c.r * 255) << 16) | (static_cast<u32>(c.g * 255) << 8) | static_cast<u32>(c.b * 255);
}

// The menu as the layout rules place it, from what the menu shows through its row views.
Canvas plain_drawing(const TrelkRuntimeUi* ui, int W, int H, u32 game) {
  LauncherTheme th{};
  launcher_theme_for_game(&th, ui->config.theme_id);
  const u32 text = rgb(th.text), muted = rgb(th.text_muted), bar = rgb(th.control_hovered), accent = rgb(th.accent2),
            line = rgb(th.border), panel = rgb(th.panel);
  Canvas c(W, H, game);
  // Whole steps of 224 rows, at least 1: a height of 480 draws at scale 2 and 150 at scale 1.
  // Nearly all distances below are multiples of s.
  const int s = H < 224 ? 1 : H / 224;
  const bool touch = ui->config.layout_flags & 1;
  const int pw = std::max(1, std::min(W - 12 * s, 244 * s)), px = (W - pw) / 2, py = 6 * s, ph = H - 12 * s;
  const int right = px + pw - 8 * s;
  // The title, if there is one, takes the first of at most eight lines. With neither title nor
  // body nothing is drawn, not even an empty box.
  const auto toast = [&](int ts) {
    std::vector<std::string> lines;
    if (ui->toast_title[0]) lines.push_back(ui->toast_title);
    std::stringstream body(ui->toast_body);
    for (std::string l; lines.size() < 8 && std::getline(body, l);) lines.push_back(l);
    if (lines.empty()) return;
    int widest = 0;
    for (const auto& l : lines) widest = std::max(widest, Canvas::width_of(l, ts));
    // For "one", "two", "three" at scale 2 the widest line is 60, so the box is 76 wide and 3 x 18
    // + 12 = 66 high. The width is capped to leave ts pixels free on both sides.
    const int bw = std::min(widest + 8 * ts, W - 2 * ts), bh = ts * static_cast<int>(lines.size()) * 9 + 6 * ts;
    const int x = (W - bw) / 2;
    c.fill(x, 4 * ts, bw, bh, panel, static_cast<int>(230 * ui->menu_opacity));
    c.frame(x, 4 * ts, bw, bh, std::max(1, ts / 2), accent);
    for (size_t i = 0; i < lines.size(); ++i) {
      c.text(x + 4 * ts, 8 * ts + static_cast<int>(i) * 9 * ts, ts, i == 0 && ui->toast_title[0] ? accent : text,
             lines[i], x + bw - 4 * ts);
    }
  };
  // A closed menu draws its toast straight on the game picture, without the dark backdrop or the
  // panel.
  if (!ui->open) {
    toast(std::max(1, H / 224));
    return c;
  }
  // The backdrop goes first, over the whole frame, because the half-clear panel blends with the
  // darkened game under it. A dim of 0.5882353 gives alpha 130. A dim of 1 comes out a hair below
  // 221, which the cast cuts to 220.
  c.fill(0, 0, W, H, 0, std::min(255, static_cast<int>(130.0f * ui->backdrop_dim / 0.5882353f)));
  c.fill(px, py, pw, ph, panel, static_cast<int>(238 * ui->menu_opacity));
  c.frame(px, py, pw, ph, s, accent);

  const std::string title = ui->config.title ? ui->config.title : "Settings";
  std::string second = ui->config.subtitle ? ui->config.subtitle : "";
  // Inside a folder the path takes the place of the subtitle.
  if (ui->in_section && ui->folder[0]) {
    char t[192];
    trelk_runtime_ui_page_title(ui, t, sizeof t);
    second = t;
  }
  // The second text drops to a line of its own when it cannot share the title's. At 640 x 480
  // there are 456 pixels: "Settings" and the fixture's subtitle are 35 characters, so 35 x 12 + 8
  // = 428 fits, while 38 characters would need 464. The divider and the list move down by the same
  // amount.
  const int drop = !second.empty() && Canvas::width_of(title + second, s) + 4 * s > pw - 16 * s ? 10 * s : 0;
  c.text(px + 8 * s, py + 8 * s, s, accent, title, right);
  c.text(std::max(px + 8 * s, right - Canvas::width_of(second, s)), py + 8 * s + drop, s, muted, second, right);
  c.fill(px + 8 * s, py + 24 * s + drop, pw - 16 * s, s, line);

  // Without a drop at 640 x 480, top is 76. The plain layout has bottom at 412 and rows of 30, so
  // 11 fit; the touch layout has bottom at 404 and rows of 52, so 6 fit.
  const int top = 38 * s + drop, bottom = H - 6 * s - (touch ? 32 : 28) * s, rh = (touch ? 26 : 15) * s;
  const int visible = std::max(1, (bottom - top) / rh);
  const int count = static_cast<int>(trelk_runtime_ui_view_row_count(ui));
  const int selected = static_cast<int>(trelk_runtime_ui_view_selected_row(ui));
  // Scrolls just far enough to keep the selected row last in view. With 11 visible and row 12
  // selected, the list starts at row 2.
  const int first = std::max(0, selected - visible + 1);
  std::string help = "UP/DOWN SELECT  LEFT/RIGHT CHANGE  ENTER ACCEPT";
  for (int k = 0; k < visible && first + k < count; ++k) {
    TrelkRuntimeUiRow row{};
    trelk_runtime_ui_view_row(ui, first + k, &row);
    const bool sel = first + k == selected;
    const int ty = top + k * rh, by = ty - s;
    // The bar starts 3 x s above the text and is as high as the row, so neighbouring bands meet
    // without a gap; at scale 2 the first begins at 76 - 6 = 70.
    if (sel) c.fill(px + 4 * s, ty - 3 * s, pw - 8 * s, rh, bar);
    // Pages and folders have no item behind them. The list of pages keeps the general help line,
    // and only a folder row within a page changes it.
    if (row.item == nullptr) {
      c.text(px + 8 * s, ty, s, sel ? text : muted, row.label, right - 12 * s);
      c.text(right - 5 * s, ty, s, sel ? accent : muted, ">", right);
      if (sel && ui->in_section) help = "ENTER OPEN  ESC BACK";
      continue;
    }
    if (sel && row.item->help && row.item->help[0]) help = row.item->help;
    // A disabled row stays muted even when it is selected; the bar alone shows where the selection
    // is.
    const u32 colour = row.enabled && sel ? text : muted;
    const int vw = Canvas::width_of(row.value, s);
    if (touch && row.item->kind >= 0 && row.item->kind <= 2) {
      // Laid out from the right, so the minus box moves with the width of the value. For "80" at
      // scale 2: right is 548, plus is 504, and minus is 504 - 16 - 24 - 44 = 420. The value
      // starts at 472, with 8 pixels free on either side.
      const int plus = right - 22 * s, minus = plus - 8 * s - vw - 22 * s;
      c.frame(minus, by, 22 * s, 22 * s, s, line);
      c.frame(plus, by, 22 * s, 22 * s, s, line);
      c.text(px + 8 * s, ty, s, colour, row.label, minus - 4 * s);
      c.text(minus + 26 * s, ty, s, colour, row.value, plus - 4 * s);
      // Centres the seven rows of the sign in the 22 of the box. Multiplying before halving keeps
      // the 7.5 exact at scale 2, where it is 15.
      c.text(minus + 8 * s, by + 15 * s / 2, s, colour, "-", right);
      c.text(plus + 8 * s, by + 15 * s / 2, s, colour, "+", right);
    } else {
      // The label stops ahead of the value, so a long label loses its end and does not run into
      // it.
      c.text(px + 8 * s, ty, s, colour, row.label, right - vw - 8 * s);
      c.text(right - vw, ty, s, row.enabled && sel ? accent : colour, row.value, right);
    }
  }
  c.fill(px + 8 * s, bottom - 4 * s, pw - 16 * s, s, line);
  if (touch) {
    // Four buttons share the panel less two margins of 8 and three gaps of 4, which add up to 28.
    // At scale 2 that is (488 - 56) / 4 = 108 pixels for each.
    const int bw = (pw - 28 * s) / 4;
    const char* labels[] = {"Back", "Up", "Down", "Close"};
    for (int i = 0; i < 4; ++i) {
      const int bx = px + 8 * s + i * (bw + 4 * s), by = bottom + s;
      c.frame(bx, by, bw, 22 * s, s, line);
      c.text(bx + (bw - Canvas::width_of(labels[i], s)) / 2, by + (22 * s - 7 * s) / 2, s, text, labels[i], right);
    }
  } else {
    c.text(px + 8 * s, bottom + 3 * s, s, muted, help, right);
  }
  if (ui->status_ticks > 0) {
    // Shares no line with the help or the buttons: it sits near the panel's lower edge, or under
    // the buttons in the touch layout.
    c.text(right - Canvas::width_of(ui->status, s), touch ? bottom + 24 * s : py + ph - 12 * s, s, accent, ui->status,
           right);
  }
  // Drawn after everything else, so that it covers the top of the panel.
  toast(s);
  return c;
}

// Frees the menu when a test ends, also when a failed ASSERT leaves it early. The host and the
// items are members of the fixture and are still alive at that moment.
struct MenuDeleter {
  void operator()(TrelkRuntimeUi* ui) const { trelk_runtime_ui_destroy(ui); }
};
using Menu = std::unique_ptr<TrelkRuntimeUi, MenuDeleter>;

constexpr u32 kGame = 0xFF3C7850;  // a green game frame under the menu

std::vector<u32> software_frame(TrelkRuntimeUi* ui, int W, int H) {
  std::vector<u32> px(static_cast<size_t>(W) * H, kGame);
  // The last argument is the length of a row in bytes, four for each pixel. With the menu open
  // this call also takes one tick off a showing status, so an extra frame changes the state under
  // test.
  trelk_runtime_ui_render_argb8888(ui, px.data(), W, H, W * 4);
  return px;
}

// Gives a count, so a failure prints one number and not two frames of 307200 pixels. b must be at
// least as long as a.
int differing(const std::vector<u32>& a, const std::vector<u32>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

// Gives the tests one host and six items on three pages: Display is 0, Audio 1 and System 2. The
// items cover labelled choices, ranges, an action, a text and a toggle in a folder, which is row 2
// of the System page.
class SoftwareMenu : public ::testing::Test {
 protected:
  static constexpr const char* kChoices[] = {"Windowed", "Borderless", "Exclusive"};
  void SetUp() override {
    items = {item("display.fullscreen", "Display", kTrelkUiChoice, 0, 2),
             item("display.window_scale", "Display", kTrelkUiRange, 1, 8),
             item("audio.volume", "Audio", kTrelkUiRange, 0, 100, 5),
             item("system.resume", "System", kTrelkUiAction),
             item("system.name", "System", kTrelkUiText),
             item("system.deep", "System/More options", kTrelkUiToggle)};
    items[0].choice_labels = kChoices;
    items[0].choice_count = 3;
    items[0].label = "Fullscreen";
    items[0].help = "Choose windowed or fullscreen output.";
    items[1].label = "Window scale (x)";
    items[2].label = "Volume";
    items[3].label = "Resume game";
    items[4].label = "Name \xC3\xA9t\xC3\xA9";  // UTF-8 bytes take no room
    items[5].label = "lower case text";
    // display.fullscreen has no entry and so reads as 0, windowed, which leaves the window scale
    // enabled at first.
    host.values = {{"display.window_scale", 3}, {"audio.volume", 80}};
    host.texts["system.name"] = "Player_1";
  }
  Menu make(s32 layout = 0) {
    TrelkRuntimeUiConfig config = host.config(items.data(), items.size());
    config.subtitle = "A game with a long subtitle";
    config.layout_flags = layout;
    return Menu(trelk_runtime_ui_create(&config));
  }
  void expect_same(TrelkRuntimeUi* ui, int W, int H, const char* what) {
    // Drawn before the renderer runs, because the renderer counts the status down. With one tick
    // left, the plain drawing would otherwise find 0 and leave the status out.
    const Canvas expected = plain_drawing(ui, W, H, kGame);
    const u32 ticks = ui->status_ticks;
    EXPECT_EQ(differing(software_frame(ui, W, H), expected.px), 0) << what;
    EXPECT_EQ(ui->status_ticks, ticks > 0 && ui->open ? ticks - 1 : ticks) << what;  // one tick a drawn menu frame
  }
  RecordingHost host;
  std::vector<TrelkRuntimeUiItem> items;
};

TEST_F(SoftwareMenu, FramesMatchAPlainDrawingOfTheLayout) {
  // The same walk runs in both layouts, since row height, value boxes and the foot of the panel
  // differ between them.
  for (s32 layout : {0, kTrelkUiTouchLayout}) {
    SCOPED_TRACE(layout);
    Menu ui = make(layout);
    expect_same(ui.get(), 640, 480, "closed, nothing to draw");
    trelk_runtime_ui_open(ui.get());
    expect_same(ui.get(), 640, 480, "page list");
    trelk_runtime_ui_enter_section(ui.get(), 0);
    expect_same(ui.get(), 640, 480, "display page, first row");
    // Any value but 0 does this through the menu's own rule, without the host naming the item as
    // disabled.
    host.values["display.fullscreen"] = 1;  // window scale disabled
    ui->row = 1;
    expect_same(ui.get(), 640, 480, "disabled row selected");
    trelk_runtime_ui_enter_section(ui.get(), 2);
    ui->row = 2;
    trelk_runtime_ui_set_status(ui.get(), "Saved");
    expect_same(ui.get(), 640, 480, "folder row selected, status");
    trelk_runtime_ui_enter_folder(ui.get(), 2);
    trelk_runtime_ui_set_toast(ui.get(), "Saved state", "Slot 3\nat 12:04\n\xF0\x9F\x98\x80 ok");
    // The first number is the dim and the second the opacity of the menu. At 0.5 the panel blends
    // with alpha 119 and the toast with 115.
    trelk_runtime_ui_set_backdrop(ui.get(), 1.0f, 0.5f);
    expect_same(ui.get(), 640, 480, "inside a folder, toast, darker backdrop");
    trelk_runtime_ui_close(ui.get());
    // With no title, the first line of the body has to appear in the text colour and not in the
    // accent.
    trelk_runtime_ui_set_toast(ui.get(), "", "one\ntwo\nthree");
    expect_same(ui.get(), 640, 480, "closed with a toast");
    expect_same(ui.get(), 300, 150, "a small frame at scale 1");
  }
}

TEST_F(SoftwareMenu, PlacesThePanelAndDimsTheGameAsSpecified) {
  Menu ui = make();
  trelk_runtime_ui_open(ui.get());
  const auto at = [](const std::vector<u32>& f, int x, int y) { return f[static_cast<size_t>(y) * 640 + x]; };
  LauncherTheme th{};
  // The fixture's config leaves the theme id unset, so this is the same theme that the menu draws
  // with.
  launcher_theme_for_game(&th, nullptr);
  const u32 accent = 0xFF000000u | rgb(th.accent2);
  auto frame = software_frame(ui.get(), 640, 480);
  // The panel's border: 488 x 456 at (76, 12), two pixels thick at scale 2.
  EXPECT_EQ(at(frame, 76, 12), accent);
  // The last pixel of the panel, 488 - 1 and 456 - 1 from its first.
  EXPECT_EQ(at(frame, 76 + 487, 12 + 455), accent);
  EXPECT_NE(at(frame, 75, 240), accent);
  // Columns 76 and 77 are the border; 75 is still game and 78 already panel.
  EXPECT_NE(at(frame, 78, 240), accent);
  // Game pixels outside the panel: 130 of 255 at the default dim, 220 at full dim, untouched at none.
  const auto dimmed = [](u32 alpha) {
    // Black over the game, worked out apart from Canvas: at alpha 130 the channels 60, 120 and 80
    // become 29, 58 and 39.
    u32 out = 0xFF000000u;
    for (int shift : {16, 8, 0}) out |= (((kGame >> shift) & 0xFF) * (255 - alpha) / 255) << shift;
    return out;
  };
  EXPECT_EQ(at(frame, 10, 240), dimmed(130));
  trelk_runtime_ui_set_backdrop(ui.get(), 1.0f, 1.0f);
  EXPECT_EQ(at(software_frame(ui.get(), 640, 480), 10, 240), dimmed(220));
  trelk_runtime_ui_set_backdrop(ui.get(), 0.0f, 1.0f);
  EXPECT_EQ(at(software_frame(ui.get(), 640, 480), 10, 240), kGame);
  // A "Saved" status shows for 90 drawn frames.
  trelk_runtime_ui_enter_section(ui.get(), 0);
  // Steps fullscreen from 0 to 1, a real change, which is what brings up the status.
  trelk_runtime_ui_adjust_current(ui.get(), 1, 0, 0);
  for (int i = 0; i < 90; ++i) software_frame(ui.get(), 640, 480);
  EXPECT_EQ(ui->status_ticks, 0u);
  // Refused buffers are left alone.
  std::vector<u32> small(4, kGame);
  // Two pixels need 8 bytes a row, so 7 is too short. The next two calls pass no buffer and a
  // width of 0.
  trelk_runtime_ui_render_argb8888(ui.get(), small.data(), 2, 2, 7);
  trelk_runtime_ui_render_argb8888(ui.get(), nullptr, 2, 2, 8);
  trelk_runtime_ui_render_argb8888(ui.get(), small.data(), 0, 2, 8);
  EXPECT_EQ(small, std::vector<u32>(4, kGame));
}

// The centre of the first drawn pixel of a colour inside a band of rows, searched left to right.
std::pair<int, int> find_colour(const std::vector<u32>& f, int W, u32 colour, int y0, int y1) {
  // Goes row by row from the top, so the result is the first matching pixel of the uppermost
  // shape, not the middle of it. It finds exact, opaque colours only, and callers check for -1
  // before they use the position.
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < W; ++x)
      if (f[static_cast<size_t>(y) * W + x] == colour) return {x, y};
  return {-1, -1};
}

TEST_F(SoftwareMenu, TapsOnTheDrawnRowsAndBoxesChangeTheHostsValues) {
  Menu ui = make(kTrelkUiTouchLayout);
  trelk_runtime_ui_open(ui.get());
  LauncherTheme th{};
  launcher_theme_for_game(&th, nullptr);
  const u32 bar = 0xFF000000u | rgb(th.control_hovered), line = 0xFF000000u | rgb(th.border);
  // Press and release at the same point, since a tap counts only if it ends over what it began on.
  const auto tap = [&](std::pair<int, int> at) {
    trelk_runtime_ui_handle_pointer(ui.get(), 640, 480, at.first, at.second, 1);
    trelk_runtime_ui_handle_pointer(ui.get(), 640, 480, at.first, at.second, 0);
  };
  // The page list: the second page's row lies one highlight bar lower than the first.
  auto frame = software_frame(ui.get(), 640, 480);
  const auto first_bar = find_colour(frame, 640, bar, 0, 480);
  ASSERT_GE(first_bar.first, 0);
  // The bar starts at y = 70, so this is y = 132, well inside the second band of 122 to 173.
  tap({first_bar.first + 20, first_bar.second + 52 + 10});  // row height 26 x 2
  ASSERT_TRUE(ui->in_section);
  ASSERT_EQ(ui->page, 1u) << "the Audio page";
  // The volume row's plus box is the rightmost box outline on its row; minus the one left of the value.
  frame = software_frame(ui.get(), 640, 480);
  const auto row_bar = find_colour(frame, 640, bar, 0, 480);
  int plus_x = -1, minus_x = -1;
  const int y = row_bar.second + 2 + 10;  // inside the boxes, below their top edge
  // The boxes are outlined in the line colour, so on this row the first match is the left edge of
  // minus and the last the right edge of plus.
  for (int x = 0; x < 640; ++x) {
    if (frame[static_cast<size_t>(y) * 640 + x] != line) continue;
    if (minus_x < 0) minus_x = x;
    plus_x = x;
  }
  ASSERT_GT(plus_x, minus_x);
  // Ten pixels in from an edge is inside a box of 44. The step is 5, so 80 becomes 85, and two
  // taps on minus then give 75. The value keeps two digits, so the minus box stays where it was
  // found.
  tap({plus_x - 10, y});
  EXPECT_EQ(host.values["audio.volume"], 85);
  tap({minus_x + 10, y});
  tap({minus_x + 10, y});
  EXPECT_EQ(host.values["audio.volume"], 75);
  // The on-screen Back button, found by its outline below the list, returns to the page list.
  const auto back = find_colour(frame, 640, line, 480 - 6 * 2 - 32 * 2 + 2 * 2, 480);
  ASSERT_GE(back.first, 0);
  tap({back.first + 10, back.second + 10});
  // Back leaves the page and stops there; closing the menu would take another step.
  EXPECT_FALSE(ui->in_section);
  EXPECT_TRUE(trelk_runtime_ui_is_open(ui.get()));
}

}  // namespace
