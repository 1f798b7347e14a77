// The in-game menu's model through its operations: pages and folders from item paths, value changes,
// confirmations, buttons and pointer taps against a recording host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "launcher/ingame_menu/menu_record.hpp"
#include "recording_host.hpp"

namespace {

using sablon::testing::item;
using sablon::testing::RecordingHost;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the menu through its functions and checks what it shows and what reaches the host. A
// typical test builds items, lets a RecordingHost supply the callbacks, creates the menu and
// enters a page before it works on rows. Values live in the host's table, so a test sets them
// there, acts on the menu, then reads the table, the status or the call record. The host is
// declared before the menu and so outlives it, which matters because destroying an open menu still
// calls the host. The last tests cover the standard items, the panel layout and pointer taps.
struct MenuDeleter {
  void operator()(TrelkRuntimeUi* ui) const { trelk_runtime_ui_destroy(ui); }
};
using Menu = std::unique_ptr<TrelkRuntimeUi, MenuDeleter>;

// The config takes a pointer into the caller's vector, so callers keep the items in a named
// variable declared before the menu. A test for skipping disabled rows opts in through nav_flags;
// the default of 0 leaves them selectable.
Menu make(RecordingHost& host, const std::vector<TrelkRuntimeUiItem>& items, s32 nav_flags = 0, s32 layout = 0) {
  TrelkRuntimeUiConfig config = host.config(items.data(), items.size());
  config.nav_flags = nav_flags;
  config.layout_flags = layout;
  return Menu(trelk_runtime_ui_create(&config));
}

std::vector<std::string> pages(const TrelkRuntimeUi* ui) {
  std::vector<std::string> out;
  for (const auto& page : ui->pages) out.push_back(page);
  return out;
}

// The rows of the current position: item ids, or "name/" for folders.
std::vector<std::string> rows(const TrelkRuntimeUi* ui) {
  std::vector<std::string> out;
  for (u64 i = 0; i < trelk_runtime_ui_page_entry_count(ui); ++i) {
    char name[64];
    // A null return marks a folder row, whose name is then read from the buffer. The slash added
    // to it keeps a folder from passing for an item whose id is the same word.
    const TrelkRuntimeUiItem* it = trelk_runtime_ui_page_entry(ui, i, name, sizeof name);
    out.push_back(it != nullptr ? std::string(it->id) : std::string(name) + "/");
  }
  return out;
}

std::string title(const TrelkRuntimeUi* ui) {
  char out[96];
  trelk_runtime_ui_page_title(ui, out, sizeof out);
  return out;
}

// Sends the press alone, with no release after it, and drops the result. Tests that care whether
// the menu used the button call trelk_runtime_ui_handle_input themselves.
void press(TrelkRuntimeUi* ui, int button, int repeat = 0) { trelk_runtime_ui_handle_input(ui, button, 1, repeat); }

// A choice of two labels for the values 0 and 1.
TrelkRuntimeUiItem two_labels(const char* id, const char* const* labels) {
  // The range 0 to 1 has to agree with the choice_count of 2 below. The item keeps the labels
  // pointer as given, so callers pass static arrays.
  TrelkRuntimeUiItem choice = item(id, "P", kTrelkUiChoice, 0, 1);
  choice.choice_labels = labels;
  choice.choice_count = 2;
  return choice;
}

// The first part of a path names the page and the parts after it nest folders. "Displayed" gets
// its own page, so names are compared as whole parts and not as prefixes. A path with an empty
// part ("/x", "a//b", "a/") hides its item, and no page "a" appears for it. An empty or null path
// puts the item on the "Settings" page.
TEST(RuntimeUiModel, PathsMakePagesAndFolders) {
  RecordingHost host;
  const std::vector items = {
      item("a", "Display", kTrelkUiToggle),
      item("b", "Display/Advanced", kTrelkUiToggle),
      item("c", "Display/Advanced/Deep", kTrelkUiToggle),
      item("d", "Displayed", kTrelkUiToggle),
      item("e", "Display/Advanced", kTrelkUiToggle),
      item("hidden1", "/x", kTrelkUiToggle),
      item("hidden2", "a//b", kTrelkUiToggle),
      item("hidden3", "a/", kTrelkUiToggle),
      item("f", "", kTrelkUiToggle),
      item("g", nullptr, kTrelkUiToggle),
  };
  Menu ui = make(host, items);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(pages(ui.get()), (std::vector<std::string>{"Display", "Displayed", "Settings"}));
  trelk_runtime_ui_enter_section(ui.get(), 0);
  // Three items lie somewhere below Advanced, yet it takes a single row, at the place of the first
  // of them.
  EXPECT_EQ(rows(ui.get()), (std::vector<std::string>{"a", "Advanced/"}));
  ASSERT_TRUE(trelk_runtime_ui_enter_folder(ui.get(), 1));
  // Deep/ stands between b and e because its item c was listed between them; folders are not
  // gathered at either end.
  EXPECT_EQ(rows(ui.get()), (std::vector<std::string>{"b", "Deep/", "e"}));
  EXPECT_EQ(title(ui.get()), "Display > Advanced");
  EXPECT_FALSE(trelk_runtime_ui_enter_folder(ui.get(), 0)) << "an item row is no folder";
  ASSERT_TRUE(trelk_runtime_ui_enter_folder(ui.get(), 1));
  EXPECT_EQ(rows(ui.get()), (std::vector<std::string>{"c"}));
  ASSERT_TRUE(trelk_runtime_ui_leave_folder(ui.get()));
  EXPECT_EQ(ui->row, 1u) << "back on the folder it was entered from";
  // Advanced is still open at this point. The rows that follow show that entering a page starts at
  // its top level and forgets the old folder.
  trelk_runtime_ui_enter_section(ui.get(), 2);
  EXPECT_EQ(rows(ui.get()), (std::vector<std::string>{"f", "g"}));
  // Only "a" lies directly on the page; the folder row and the items inside it do not count.
  EXPECT_EQ(trelk_runtime_ui_section_item_count(ui.get(), 0), 1u);
  // The title stops while no more than four bytes of the buffer remain.
  trelk_runtime_ui_enter_section(ui.get(), 0);
  trelk_runtime_ui_enter_folder(ui.get(), 1);
  // With ten bytes, the sixth letter is written while five are left. Then four remain, so "Display
  // > Advanced" ends as "Displa".
  char small[10];
  trelk_runtime_ui_page_title(ui.get(), small, sizeof small);
  EXPECT_STREQ(small, "Displa");
}

TEST(RuntimeUiModel, RefusesANinthFolderLevel) {
  RecordingHost host;
  // The path has nine folder parts after the page, one more than the menu will enter. At each
  // level the next folder is the sole row, hence row 0 throughout.
  const std::vector items = {item("deep", "P/1/2/3/4/5/6/7/8/9", kTrelkUiToggle)};
  Menu ui = make(host, items);
  trelk_runtime_ui_enter_section(ui.get(), 0);
  for (int level = 0; level < 8; ++level) ASSERT_TRUE(trelk_runtime_ui_enter_folder(ui.get(), 0)) << level;
  EXPECT_FALSE(trelk_runtime_ui_enter_folder(ui.get(), 0));
  EXPECT_EQ(ui->depth, 8u);
  // The folder string holds the eight entered parts without the page name, and the refused ninth
  // has left no trace in it.
  EXPECT_STREQ(ui->folder, "1/2/3/4/5/6/7/8");
}

// One case of the table below: the host holds start, the menu steps once in direction, and the
// host must then hold expected. If expected equals start, the host must not be called to store
// anything at all.
struct Change {
  const char* what;
  TrelkRuntimeUiItem item;
  s32 start;
  int direction;
  s32 expected;
};

TEST(RuntimeUiModel, ChangesValuesWithinTheirRange) {
  static const char* const kLabels[] = {"x", "y", "z"};
  static const s32 kValues[] = {10, 20, 30};
  TrelkRuntimeUiItem labelled = item("c", "P", kTrelkUiChoice, 0, 2);
  labelled.choice_labels = kLabels;
  labelled.choice_count = 3;
  TrelkRuntimeUiItem valued = labelled;
  // With choice_values the host stores 10, 20 or 30 instead of the position 0 to 2, while the
  // labels still go by position.
  valued.choice_values = kValues;
  // Ranges stop at their ends: 4 + 3 gives 7, but 10 + 3 stays 10. A step below 1 counts as 1, so
  // -4 moves 4 back to 3. Choices wrap by their count: -8 + 1 is -7, which wraps in steps of three
  // to 2. For -5 to -3, INT_MIN stepped back wraps to -3. The INT_MAX and INT_MIN cases need sums
  // wider than 32 bits. The unlisted 99 steps back to 30, just as the first entry would. A toggle
  // ignores direction: non-zero becomes 0, and 0 becomes 1.
  const Change cases[] = {
      {"range at its max", item("r", "P", kTrelkUiRange, 0, 10, 3), 10, 1, 10},
      {"range step", item("r", "P", kTrelkUiRange, 0, 10, 3), 4, 1, 7},
      {"range step below 1", item("r", "P", kTrelkUiRange, 0, 10, -4), 4, -1, 3},
      {"range step past INT_MAX", item("r", "P", kTrelkUiRange, INT_MIN, INT_MAX, INT_MAX), INT_MAX - 1, 1, INT_MAX},
      {"range step past INT_MIN", item("r", "P", kTrelkUiRange, INT_MIN, INT_MAX, INT_MAX), INT_MIN + 1, -1, INT_MIN},
      {"choice wraps forward", labelled, 2, 1, 0},
      {"choice wraps back", labelled, 0, -1, 2},
      {"choice far below min", item("c", "P", kTrelkUiChoice, 0, 2), -8, 1, 2},
      {"choice far below a negative min", item("c", "P", kTrelkUiChoice, -5, -3), INT_MIN, -1, -3},
      {"choice over the whole int range", item("c", "P", kTrelkUiChoice, INT_MIN, INT_MAX), INT_MAX, 1, INT_MIN},
      {"choice values", valued, 30, 1, 10},
      {"choice value not listed", valued, 99, -1, 30},
      {"toggle from 7", item("t", "P", kTrelkUiToggle), 7, 1, 0},
      {"toggle from 0", item("t", "P", kTrelkUiToggle), 0, -1, 1},
  };
  for (const Change& c : cases) {
    // A fresh host and menu for each case keep the record empty and the status blank, so a call or
    // status left by an earlier case cannot satisfy the checks.
    RecordingHost host;
    const std::vector items = {c.item};
    Menu ui = make(host, items);
    trelk_runtime_ui_enter_section(ui.get(), 0);
    // The value is set after the menu exists and its page is entered, so the step has to read it
    // from the host and not from a copy made earlier.
    host.values[c.item.id] = c.start;
    trelk_runtime_ui_adjust_current(ui.get(), c.direction, 0, 0);
    EXPECT_EQ(host.values[c.item.id], c.expected) << c.what;
    // A real change is stored first and announced after, so "changed" is the last call. A step
    // that ends on the same value, such as a range already at its maximum, must leave no "set" in
    // the record either.
    if (c.expected != c.start) {
      EXPECT_STREQ(ui->status, "Saved") << c.what;
      EXPECT_EQ(ui->status_ticks, 90u) << c.what;
      EXPECT_EQ(host.calls.back(), "changed") << c.what;
    } else {
      EXPECT_THAT(host.calls, IsEmpty()) << c.what;
    }
  }
}

TEST(RuntimeUiModel, ShowsValueTextsAndRefusals) {
  static const char* const kLabels[] = {"Off-ish", "Mid"};
  const TrelkRuntimeUiItem choice = two_labels("c", kLabels);
  RecordingHost host;
  const std::vector items = {item("t", "P", kTrelkUiToggle), choice, item("r", "P", kTrelkUiRange, -5, 5),
                             item("a", "P", kTrelkUiAction), item("x", "P", kTrelkUiText)};
  Menu ui = make(host, items);
  trelk_runtime_ui_enter_section(ui.get(), 0);
  host.values = {{"t", 3}, {"c", 1}, {"r", -5}};
  host.texts["x"] = "name";
  // Builds the row anew on each call, so a change made to the host between two calls shows in the
  // next text.
  const auto value = [&](u64 row) {
    TrelkRuntimeUiRow out{};
    EXPECT_TRUE(trelk_runtime_ui_view_row(ui.get(), row, &out));
    return std::string(out.value);
  };
  // The host holds 3 here: any non-zero toggle value reads as on.
  EXPECT_EQ(value(0), "On");
  EXPECT_EQ(value(1), "Mid");
  EXPECT_EQ(value(2), "-5");
  EXPECT_EQ(value(3), ">");
  EXPECT_EQ(value(4), "name");
  // 7 has no label among the two, and the row shows a question mark, the same text as for a value
  // the host fails to give.
  host.values["c"] = 7;
  EXPECT_EQ(value(1), "?");
  host.failing.insert("r");
  EXPECT_EQ(value(2), "?");
  TrelkRuntimeUiRow out{};
  // The page has rows 0 to 4, so row 5 is the first one past the end.
  EXPECT_FALSE(trelk_runtime_ui_view_row(ui.get(), 5, &out));

  // A refused set leaves the status alone; a disabled item takes no change.
  host.refuse_sets = true;
  // Row 0 is the toggle "t". The host notes the attempt but keeps 3, and no "Saved" may appear for
  // it.
  trelk_runtime_ui_adjust_current(ui.get(), 1, 1, 0);
  EXPECT_EQ(ui->status_ticks, 0u);
  host.refuse_sets = false;
  host.disabled.insert("t");
  trelk_runtime_ui_adjust_current(ui.get(), 1, 1, 0);
  // Still 3: an accepted toggle would have stored 0.
  EXPECT_EQ(host.values["t"], 3);

  // Accepting a text item starts editing with the host's text; a commit stores it.
  ui->row = 4;
  // Buttons other than the menu button do nothing while the menu is closed, so it is opened before
  // Accept is pressed. Entering a page picks a row itself, which is why row 4 is set again
  // afterwards.
  trelk_runtime_ui_open(ui.get());
  trelk_runtime_ui_enter_section(ui.get(), 0);
  ui->row = 4;
  press(ui.get(), kTrelkUiAccept);
  EXPECT_TRUE(trelk_runtime_ui_wants_text_input(ui.get()));
  EXPECT_STREQ(ui->edit_text, "name");
  // The commit is given the menu's own item from config.items, and the new text replaces "name" in
  // the host's table.
  EXPECT_TRUE(trelk_runtime_ui_commit_text(ui.get(), &ui->config.items[4], "new"));
  EXPECT_EQ(host.texts["x"], "new");
  EXPECT_STREQ(ui->status, "Saved");
}

// The ImGui rows' wording of the same values: an unlabelled choice shows its number even below its range.
TEST(RuntimeUiModel, DetailValueTexts) {
  static const char* const kLabels[] = {"Low", "High"};
  const TrelkRuntimeUiItem labelled = two_labels("c", kLabels);
  RecordingHost host;
  const std::vector items = {item("t", "P", kTrelkUiToggle),
                             labelled,
                             item("n", "P", kTrelkUiChoice, 2, 5),
                             item("r", "P", kTrelkUiRange, 0, 300),
                             item("input.gyro_sensitivity", "P", kTrelkUiRange, 0, 300),
                             item("a", "P", kTrelkUiAction),
                             item("x", "P", kTrelkUiText)};
  Menu ui = make(host, items);
  const auto text = [&](u64 i) {
    char out[128];
    // Takes an item by its index in the config, not by its row, so no page has to be entered
    // first.
    menu_detail_value_text(ui.get(), &ui->config.items[i], out, sizeof out);
    return std::string(out);
  };
  // These texts differ from the row view's: a labelled choice out of range reads "Unavailable"
  // where the row shows "?". Of two ranges with the same limits, 42 prints plainly, while
  // input.gyro_sensitivity prints 150 as "1.50x", in hundredths; the id makes the difference.
  const struct {
    const char* id;
    s32 value;
    u64 index;
    const char* shown;
  } cases[] = {
      {"t", 0, 0, "Off"},
      {"c", 1, 1, "High"},
      {"c", -1, 1, "Unavailable"},
      {"n", 0, 2, "0"},
      {"n", 4, 2, "4"},
      {"r", 42, 3, "42"},
      {"input.gyro_sensitivity", 150, 4, "1.50x"},
  };
  for (const auto& c : cases) {
    host.values[c.id] = c.value;
    EXPECT_EQ(text(c.index), c.shown) << c.id << " = " << c.value;
  }
  EXPECT_EQ(text(5), "OPEN");
  // The host has no text for "x" yet and hands back an empty one, which is shown as "(not set)".
  EXPECT_EQ(text(6), "(not set)");
  host.texts["x"] = "Ann";
  EXPECT_EQ(text(6), "Ann");
  // The host gave 42 for this item a moment ago. Once the read fails, the text must not fall back
  // on that earlier value.
  host.failing.insert("r");
  EXPECT_EQ(text(3), "Unavailable");
}

TEST(RuntimeUiModel, WindowScaleIsDisabledInEveryFullScreenMode) {
  RecordingHost host;
  const std::vector items = {item("display.window_scale", "D", kTrelkUiRange, 1, 8),
                             item("display.fullscreen", "D", kTrelkUiChoice, 0, 2)};
  Menu ui = make(host, items);
  // The host itself reports the scale as enabled in all three modes, so the refusal for modes 1
  // and 2 comes from the menu, which looks up the value of display.fullscreen.
  for (s32 mode : {0, 1, 2}) {
    host.values["display.fullscreen"] = mode;
    EXPECT_EQ(trelk_runtime_ui_item_enabled(ui.get(), &items[0]), mode == 0 ? 1 : 0) << mode;
  }
  host.values["display.fullscreen"] = 0;
  // In windowed mode the host's own answer still counts: both the mode and the host must allow the
  // item.
  host.disabled.insert("display.window_scale");
  EXPECT_EQ(trelk_runtime_ui_item_enabled(ui.get(), &items[0]), 0);
}

TEST(RuntimeUiModel, ButtonsNavigateOpenAndClose) {
  RecordingHost host;
  const std::vector items = {item("a", "One", kTrelkUiToggle), item("b", "One/F", kTrelkUiToggle),
                             item("c", "Two", kTrelkUiToggle)};
  Menu ui = make(host, items);
  EXPECT_EQ(trelk_runtime_ui_handle_input(ui.get(), kTrelkUiAccept, 1, 0), 0) << "closed: only the menu button";
  EXPECT_EQ(trelk_runtime_ui_handle_input(ui.get(), kTrelkUiMenu, 1, 1), 0) << "a repeat does not open";
  press(ui.get(), kTrelkUiMenu);
  EXPECT_THAT(host.take(), ElementsAre("open 1"));
  EXPECT_EQ(trelk_runtime_ui_handle_input(ui.get(), 9, 1, 0), 1) << "unknown buttons are used up while open";
  press(ui.get(), kTrelkUiUp);
  EXPECT_EQ(ui->page, 1u) << "wraps to the last page";
  // There are two pages, so Down from the last one wraps to page 0, where "a" and the folder F
  // are.
  press(ui.get(), kTrelkUiDown);
  press(ui.get(), kTrelkUiAccept);
  EXPECT_TRUE(ui->in_section);
  press(ui.get(), kTrelkUiAccept);
  EXPECT_EQ(host.values["a"], 1);
  press(ui.get(), kTrelkUiUp);
  EXPECT_EQ(ui->row, 1u) << "wraps to the folder row";
  press(ui.get(), kTrelkUiAccept);
  EXPECT_STREQ(ui->folder, "F");
  // A held button repeats. For a toggle that would flicker between on and off, so only the first
  // press may change it.
  press(ui.get(), kTrelkUiRight, 1);
  EXPECT_EQ(host.values["b"], 0) << "a repeat does not toggle";
  // Back undoes one level a press: first the folder, then the page, and at last the menu itself.
  press(ui.get(), kTrelkUiBack);
  EXPECT_STREQ(ui->folder, "");
  press(ui.get(), kTrelkUiBack);
  EXPECT_FALSE(ui->in_section);
  // Drops the record of the toggle change, so that the next look sees the closing alone.
  host.take();
  press(ui.get(), kTrelkUiBack);
  EXPECT_FALSE(trelk_runtime_ui_is_open(ui.get()));
  EXPECT_THAT(host.take(), ElementsAre("open 0"));
  // The menu is closed here: opening a page by its name opens the menu too, which the record read
  // at the end confirms as "open 1".
  EXPECT_TRUE(trelk_runtime_ui_open_section(ui.get(), "Two"));
  EXPECT_EQ(ui->page, 2u - 1);
  // An unknown page name is refused without closing the menu or calling the host; otherwise the
  // final record would hold more than one opening and one closing.
  EXPECT_FALSE(trelk_runtime_ui_open_section(ui.get(), "Three"));
  ui.reset();
  EXPECT_THAT(host.take(), ElementsAre("open 1", "open 0")) << "destroying an open menu tells the host";
}

TEST(RuntimeUiModel, SkipsDisabledItemsWhenAsked) {
  RecordingHost host;
  const std::vector items = {item("a", "P", kTrelkUiToggle), item("b", "P", kTrelkUiToggle),
                             item("c", "P", kTrelkUiToggle)};
  // With no row enabled, the search for the next one must give up after a full round instead of
  // running forever, and the selection ends on row 0.
  host.disabled = {"a", "b", "c"};
  Menu ui = make(host, items, kTrelkUiSkipDisabled);
  trelk_runtime_ui_open(ui.get());
  trelk_runtime_ui_enter_section(ui.get(), 0);
  EXPECT_EQ(ui->row, 0u);
  press(ui.get(), kTrelkUiDown);
  press(ui.get(), kTrelkUiUp);
  EXPECT_EQ(ui->row, 0u);
  host.disabled = {"a", "b"};
  trelk_runtime_ui_enter_section(ui.get(), 0);
  EXPECT_EQ(ui->row, 2u) << "the first selection skips too";
  // Going down from c wraps past the disabled a and b and arrives at c again.
  press(ui.get(), kTrelkUiDown);
  EXPECT_EQ(ui->row, 2u);
}

// The config carries no items because trelk_runtime_ui_create_standard builds them from the
// feature bits. Tests change view_modes and the labels on the returned struct before they create
// the menu.
TrelkRuntimeUiStandard standard(RecordingHost& host, u64 features) {
  TrelkRuntimeUiStandard s{};
  s.config = host.config(nullptr, 0);
  s.features = features;
  s.view_modes = 6;
  return s;
}

TEST(RuntimeUiStandard, BuildsOneItemPerKnownFeatureBit) {
  RecordingHost host;
  TrelkRuntimeUiStandard all = standard(host, ~u64{0});
  Menu ui(trelk_runtime_ui_create_standard(&all));
  ASSERT_NE(ui, nullptr);
  ASSERT_EQ(ui->config.item_count, 23u) << "bits 0 to 21, bit 19 twice; higher bits build nothing";
  // A missing id or label would reach the host's callbacks or the drawing as a null string, so
  // each built item is checked for both.
  for (u64 i = 0; i < ui->config.item_count; ++i) {
    ASSERT_NE(ui->config.items[i].id, nullptr) << i;
    ASSERT_NE(ui->config.items[i].label, nullptr) << i;
  }
  EXPECT_EQ(pages(ui.get()), (std::vector<std::string>{"Display", "Graphics", "Audio", "System"}));
  // Bit 40 alone builds no item, and without items there is no menu to return.
  TrelkRuntimeUiStandard high = standard(host, u64{1} << 40);
  EXPECT_EQ(trelk_runtime_ui_create_standard(&high), nullptr);

  // The view modes carry their own labels and values.
  TrelkRuntimeUiStandard view = standard(host, u64{1} << 2);
  view.view_modes = 4;
  view.adaptive_label = "Live";
  Menu views(trelk_runtime_ui_create_standard(&view));
  trelk_runtime_ui_enter_section(views.get(), 0);
  host.values["display.view_mode"] = 2;
  TrelkRuntimeUiRow row{};
  ASSERT_TRUE(trelk_runtime_ui_view_row(views.get(), 0, &row));
  EXPECT_STREQ(row.value, "Live");
  // From 2, the last value offered, one step forward wraps to 0.
  trelk_runtime_ui_adjust_current(views.get(), 1, 0, 0);
  EXPECT_EQ(host.values["display.view_mode"], 0);
}

TEST(RuntimeUiStandard, ConfirmsLeavingAndQuittingWithASecondPress) {
  RecordingHost host;
  TrelkRuntimeUiStandard s = standard(host, (u64{1} << 17) | (u64{1} << 18) | (u64{1} << 12));
  Menu ui(trelk_runtime_ui_create_standard(&s));
  trelk_runtime_ui_open(ui.get());
  trelk_runtime_ui_enter_section(ui.get(), 0);
  // The steps below set ui->row by number, so this order must hold: 0 resumes, 1 returns to the
  // launcher, 2 quits.
  ASSERT_EQ(rows(ui.get()), (std::vector<std::string>{"system.resume", "system.return_to_launcher", "system.quit"}));
  host.take();
  ui->row = 1;
  press(ui.get(), kTrelkUiAccept);
  EXPECT_STREQ(ui->status, "Press again for the launcher");
  EXPECT_THAT(host.take(), IsEmpty());
  // Only one confirmation can be pending. Asking about quitting replaces the launcher prompt, so
  // going back to row 1 asks afresh instead of running the action.
  ui->row = 2;
  press(ui.get(), kTrelkUiAccept);
  EXPECT_STREQ(ui->status, "Press again to quit") << "the pending confirmation moves";
  ui->row = 1;
  press(ui.get(), kTrelkUiAccept);
  EXPECT_STREQ(ui->status, "Press again for the launcher");
  // The second press in a row on the same item runs it, and that uses up the confirmation.
  press(ui.get(), kTrelkUiAccept);
  EXPECT_THAT(host.take(), ElementsAre("run system.return_to_launcher"));
  EXPECT_STREQ(ui->status, "Done");
  EXPECT_EQ(ui->pending_confirm, nullptr);
  // A prompt that ran out asks again.
  press(ui.get(), kTrelkUiAccept);
  // Stands in for drawing frames until the prompt is gone, since a drawn menu frame takes one tick
  // off. The next press then asks again and runs nothing.
  ui->status_ticks = 0;
  press(ui.get(), kTrelkUiAccept);
  EXPECT_THAT(host.take(), IsEmpty());
  // An action without confirmation drops the pending one.
  ui->row = 0;
  // The launcher prompt from the press before is still pending. Resuming needs no confirmation, so
  // it runs at once and clears that prompt.
  press(ui.get(), kTrelkUiAccept);
  EXPECT_EQ(ui->pending_confirm, nullptr);
  EXPECT_THAT(host.take(), ElementsAre("run system.resume"));
}

TEST(RuntimeUiModel, HostConfirmationsNeedTheSameItemWhileThePromptShows) {
  RecordingHost host;
  const std::vector items = {item("a", "P", kTrelkUiAction), item("b", "P", kTrelkUiAction)};
  Menu ui = make(host, items);
  // Returns 0 when it has only asked and 1 when the same item is confirmed while its prompt shows.
  // Without a text of its own, the prompt is the general one and lasts 180 ticks.
  EXPECT_EQ(trelk_runtime_ui_confirm(ui.get(), &items[0], nullptr), 0);
  EXPECT_STREQ(ui->status, "Press again to confirm");
  EXPECT_EQ(ui->status_ticks, 180u);
  // A different item starts its own question, so "b" needs two calls of its own and gains nothing
  // from the one made for "a".
  EXPECT_EQ(trelk_runtime_ui_confirm(ui.get(), &items[1], "Sure?"), 0);
  EXPECT_EQ(trelk_runtime_ui_confirm(ui.get(), &items[1], "Sure?"), 1);
  trelk_runtime_ui_confirm(ui.get(), &items[0], nullptr);
  trelk_runtime_ui_set_status(ui.get(), "Other");
  EXPECT_EQ(trelk_runtime_ui_confirm(ui.get(), &items[0], nullptr), 0) << "a new status drops the pending item";
}

TEST(RuntimeUiLayout, ScalesByWholeSteps) {
  RecordingHost host;
  const std::vector items = {item("a", "P", kTrelkUiToggle)};
  Menu ui = make(host, items);
  // The scale is the height divided by 224 in whole numbers, but at least 1: 223 gives 1, while
  // 448 and 480 both give 2.
  EXPECT_EQ(runtime_layout(ui.get(), 320, 223).scale, 1);
  EXPECT_EQ(runtime_layout(ui.get(), 640, 448).scale, 2);
  const TrelkRuntimeUiLayout l = runtime_layout(ui.get(), 640, 480);
  EXPECT_EQ(l.scale, 2);
  // At scale 2 the margins are 12 pixels, so the height is 480 - 24 = 456. The width is the
  // smaller of 640 - 24 and 244 x 2, thus 488, and centring puts it at (640 - 488) / 2 = 76.
  EXPECT_EQ(l.panel.x, 76);
  EXPECT_EQ(l.panel.y, 12);
  EXPECT_EQ(l.panel.w, 488);
  EXPECT_EQ(l.panel.h, 456);
}

TEST(RuntimeUiPointer, ATapActsOnReleaseOverWhatWasPressed) {
  RecordingHost host;
  const std::vector items = {item("a", "P", kTrelkUiToggle), item("b", "P", kTrelkUiToggle)};
  Menu ui = make(host, items);
  trelk_runtime_ui_open(ui.get());
  trelk_runtime_ui_enter_section(ui.get(), 0);
  // At 640 x 480 (scale 2) the row bands start at y = 76 - 6 and are 30 high, from x = 84.
  const auto tap = [&](int x, int y, int phase) {
    // Phase 1 is a press, 0 a release and -1 a cancel.
    return trelk_runtime_ui_handle_pointer(ui.get(), 640, 480, x, y, phase);
  };
  // y = 80 lies in the first band, 70 to 99, and y = 110 in the second, 100 to 129.
  tap(100, 80, 1);
  tap(100, 110, 0);
  EXPECT_EQ(host.values["a"] + host.values["b"], 0) << "released over another row";
  tap(100, 110, 1);
  tap(100, 80, 1);  // ignored: a press is armed
  tap(100, 110, 0);
  // Had the second press taken over, the release would be over another row than the one armed and
  // "b" would still be 0. The tap also moves the selection to its row.
  EXPECT_EQ(host.values["b"], 1);
  EXPECT_EQ(ui->row, 1u);
  tap(100, 80, 1);
  tap(100, 80, -1);
  tap(100, 80, 0);
  EXPECT_EQ(host.values["a"], 0) << "a cancel disarms";
  // The panel starts at (76, 12). The result 1 says the open menu has used up the tap.
  EXPECT_EQ(tap(5, 5, 1), 1) << "outside the panel hits nothing, but the menu is open";
}

}  // namespace
