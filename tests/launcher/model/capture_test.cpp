// Binding capture and map-all.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "model_fixture.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;

// Each turn stores a key for the current row and then advances. The walk is over when map_all
// drops, which must also end the capture.
TEST(LauncherCapture, MapAllWalksThePs1RowsInOrderThenEnds) {
  LauncherTestHost host("psx");
  // The source decides what the walk listens for: with the keyboard, capture_from_pad has to stay
  // false on every row.
  host.settings.controller_source[0] = kSourceKeyboard;
  ModelHolder m;
  m.init(&host.settings, &host.config);
  launcher_model_begin_map_all(m.get());
  std::vector<int> rows;
  while (m->map_all) {
    ASSERT_TRUE(m->capturing);
    EXPECT_FALSE(m->capture_from_pad);
    rows.push_back(m->capture_index);
    // The row is pushed before the key is computed, so the first row gets 4 + 1 = 5, the second 6,
    // and so on. Each row thus gets a code that tells its place in the walk.
    launcher_model_set_captured_key(m.get(), 4 + static_cast<int>(rows.size()));
    launcher_model_map_all_advance(m.get());
  }
  // The walk follows its own order and not the row numbers, yet visits each of the rows 0 to 23
  // exactly once.
  EXPECT_EQ(rows,
            (std::vector<int>{0, 1, 2, 3, 16, 17, 18, 19, 6, 5, 7, 4, 20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13}));
  EXPECT_FALSE(m->capturing);
  // Row 16 is the fifth one visited, so its key is 4 + 5 = 9.
  EXPECT_EQ(m->settings.binding_key[0][16], 9);
}

TEST(LauncherCapture, KeyAndPadStoresOnlyReachTheirOwnKindOfCapture) {
  LauncherTestHost host("wii");
  ModelHolder m;
  m.init(&host.settings, &host.config);
  launcher_model_begin_capture(m.get(), 2);
  // A key capture is running, so the pad code is dropped and the row keeps 0.
  launcher_model_set_captured_pad(m.get(), 5);
  EXPECT_EQ(m->settings.binding_pad[0][2], 0);
  launcher_model_set_captured_key(m.get(), 44);
  EXPECT_EQ(m->settings.binding_key[0][2], 44);
  launcher_model_begin_pad_capture(m.get(), 30);  // out of range: the running capture turns to the pad
  EXPECT_TRUE(m->capture_from_pad);
  EXPECT_EQ(m->capture_index, 2);
  launcher_model_set_captured_pad(m.get(), 103);
  EXPECT_EQ(m->settings.binding_pad[0][2], 103);
  // Hotkey 21 is out of range and leaves the running capture alone. Hotkey 20 is accepted and
  // takes over from it, so the two kinds of capture do not run at once.
  launcher_model_begin_hk_capture(m.get(), 21);
  EXPECT_TRUE(m->capturing);
  launcher_model_begin_hk_capture(m.get(), 20);
  EXPECT_FALSE(m->capturing);
  EXPECT_TRUE(m->hotkey_capturing);
  launcher_model_begin_capture(m.get(), 15);  // past the Wii's 15 rows
  EXPECT_FALSE(m->capturing);
}

TEST(LauncherCapture, LockedAssistEntriesRefuseKeysAndStoreUnboundPadsAsMinusOne) {
  LauncherTestHost host("wii");
  // Bit 1 is set, so entry 1 is locked to the pad while entry 0 still takes keys.
  host.config.host_shortcut_lock_mask = 0b10;
  host.config.host_shortcut_mask_entry = 1;
  ModelHolder m;
  m.init(&host.settings, &host.config);
  // The last argument tells whether the capture listens to the pad. Entry 1 is refused with false
  // and accepted with true.
  launcher_model_begin_assist_capture(m.get(), 1, false);
  EXPECT_FALSE(m->capturing);
  launcher_model_begin_assist_capture(m.get(), 1, true);
  ASSERT_TRUE(m->assist_capturing);
  // Zero means unbound for a pad, and an assist entry stores that as -1.
  launcher_model_set_captured_pad(m.get(), 0);
  EXPECT_EQ(m->settings.host_shortcut_pad[1], -1);
  // The code for a button depends on the entry: button 3 gives 1008 for entry 0, but 4 for entry
  // 1, which host_shortcut_mask_entry names. Button 32 is out of range and gives 0.
  EXPECT_EQ(launcher_model_assist_pad_button_capture_binding(m.get(), 0, 3), 1008);
  EXPECT_EQ(launcher_model_assist_pad_button_capture_binding(m.get(), 1, 3), 4);
  EXPECT_EQ(launcher_model_assist_pad_button_capture_binding(m.get(), 0, 32), 0);
  launcher_model_begin_assist_capture(m.get(), 0, false);
  launcher_model_set_captured_key(m.get(), 60);
  EXPECT_EQ(m->settings.host_shortcut_key[0], 60);
  launcher_model_reset_assist_bindings(m.get());
  // The reset brings back the default key 43, rather than leaving the 60 or an unbound 0.
  EXPECT_EQ(m->settings.host_shortcut_key[0], 43);
}

// The rows of a player's grid that share a key or a pad input with a row: by its own kind of binding and
// player, within the rows the grid shows; unbound rows (0, or -1 for a pad) share nothing.
TEST(LauncherCapture, RowsSharingAnInputAreTheOthersWithTheSameCode) {
  LauncherTestHost host("wii");
  ModelHolder m;
  m.init(&host.settings, &host.config);
  auto& keys = m->settings.binding_key;
  auto& pads = m->settings.binding_pad;
  // Clears what init left in the bindings, so that only the codes set below can match.
  for (int p = 0; p < kLauncherMaxPlayers; ++p)
    for (int r = 0; r < kLauncherBindingRows; ++r) keys[p][r] = pads[p][r] = 0;
  keys[0][2] = keys[0][5] = keys[0][9] = keys[0][23] = 44;
  // Row 3 has code 10 both as a key and as a pad input. Its cases expect no rows, since keys are
  // compared with keys and pads with pads.
  keys[0][3] = 10;
  pads[0][3] = 10;
  pads[0][4] = pads[0][6] = -1;
  pads[0][7] = pads[0][8] = 1003;
  // The same key 44 as in player 0's rows, to show that players are not compared with each other.
  keys[1][2] = 44;
  // One question and its answer: the player and row asked about, how many rows the grid shows,
  // which kind of binding, and the rows expected to share it.
  struct Case {
    int player, row, count;
    bool pad;
    std::vector<int> rows;
  };
  // With 8 rows shown, row 2 shares only with row 5, as 9 and 23 are hidden, and row 9 is itself
  // outside and shares nothing. A count of 99 gives the same as 24. Negative rows and players
  // outside the range give an empty mask.
  for (const Case& c : std::vector<Case>{{0, 2, 24, false, {5, 9, 23}},
                                         {0, 23, 24, false, {2, 5, 9}},
                                         {0, 2, 8, false, {5}},
                                         {0, 9, 8, false, {}},
                                         {0, 3, 24, false, {}},
                                         {0, 0, 24, false, {}},
                                         {0, 4, 24, true, {}},
                                         {0, 7, 24, true, {8}},
                                         {0, 3, 24, true, {}},
                                         {1, 2, 24, false, {}},
                                         {0, 2, 99, false, {5, 9, 23}},
                                         {-1, 2, 24, false, {}},
                                         {kLauncherMaxPlayers, 2, 24, false, {}},
                                         {0, -1, 24, false, {}}}) {
    // Bit b of the mask stands for row b, and the row asked about is left out. For row 2 of 24 the
    // bits 5, 9 and 23 are set: 32 + 512 + 8388608 = 8389152.
    const u32 mask = launcher_model_rows_sharing(m.get(), c.player, c.row, c.count, c.pad);
    std::vector<int> rows;
    for (int b = 0; b < 32; ++b)
      if ((mask >> b & 1u) != 0) rows.push_back(b);
    EXPECT_EQ(rows, c.rows) << "player " << c.player << ", row " << c.row << " of " << c.count
                            << (c.pad ? ", pad" : ", keys");
  }
  EXPECT_EQ(launcher_model_rows_sharing(nullptr, 0, 2, 24, false), 0u);
}

}  // namespace
