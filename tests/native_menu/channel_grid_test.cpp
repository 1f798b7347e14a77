// The channel grid model: columns for the window, pages of the library, the tiles found on the guest's
// channel-select page and the positions they show.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "grid_fixture.hpp"

namespace {

using namespace sablon::menu;
using namespace grid_test;

struct ChannelGrid : GridFixture {
  u32 columns_for(u32 width, u32 height, bool enabled, bool fit) {
    wii_menu_grid_reset();
    wii_menu_grid_configure(enabled);
    wii_menu_grid_extent(width, height, fit);
    grid_geometry();
    return grid_state().columns;
  }
};

TEST_F(ChannelGrid, TheWindowDecidesTheColumns) {
  EXPECT_EQ(columns_for(1280, 720, true, true), 5u);  // floor(1.7778 x 2.8 + 0.1)
  EXPECT_EQ(columns_for(1024, 768, true, true), 3u);
  EXPECT_EQ(columns_for(2560, 1080, true, true), 6u);  // wider than 7:3
  EXPECT_EQ(columns_for(720, 1280, true, true), 2u);
  EXPECT_EQ(columns_for(1280, 720, false, true), 4u);
  EXPECT_EQ(columns_for(1280, 720, true, false), 4u);
  // Extents outside 160..16384 are ignored.
  EXPECT_EQ(columns_for(100, 720, true, true), 5u);
  EXPECT_EQ(grid_settings().width, 1280u);
}

TEST_F(ChannelGrid, PagesSplitTheLibrary) {
  grid_geometry();
  EXPECT_EQ(grid_state().columns, 4u);
  EXPECT_EQ(grid_state().pages, 4u);
  EXPECT_EQ(grid_state().count, 12u);

  channel_library().capacity = 96;
  wii_menu_grid_configure(true);
  grid_state().anchor = 30;
  grid_geometry();
  EXPECT_EQ(grid_state().columns, 5u);
  EXPECT_EQ(grid_state().page_index, 2u);  // 30 / 15
  EXPECT_EQ(grid_state().pages, 7u);
  EXPECT_EQ(grid_state().first, 30u);
  grid_state().page_index = 6;
  grid_geometry();
  EXPECT_EQ(grid_state().count, 6u);
  grid_state().page_index = 9;
  grid_geometry();
  EXPECT_EQ(grid_state().page_index, 6u);
}

TEST_F(ChannelGrid, FindsTheTilesAndShowsTheVisiblePositions) {
  page();
  grid_scan(&cpu, kPage);
  ASSERT_EQ(grid_state().live, 1);
  EXPECT_EQ(grid_state().empty_picture, kPanes + 0x8000);
  EXPECT_EQ(grid_state().clock, kPanes + 0x8100);
  EXPECT_EQ(grid_state().tiles[1][0].pane, kPanes + 0x100 * 12);
  EXPECT_EQ(grid_state().tiles[0][3].translate_x, 13.0f);

  grid_geometry();
  grid_map_slots();
  const GridState& g = grid_state();
  EXPECT_LE(g.visible_count, 36u);
  // Page 0 of 48 in four columns: positions 0-11, and the edge of the next page's first column.
  for (u32 p = 0; p < 13; ++p) EXPECT_TRUE(grid_visible(p)) << p;
  EXPECT_FALSE(grid_visible(13));
  EXPECT_EQ(g.visible_count, 15u);  // with the first column of the next page
  u32 shown = 0, active = 0;
  for (const auto& row : g.tiles) {
    for (const GridTile& t : row) {
      EXPECT_EQ(get8(t.pane + 207) & 1, t.position >= 0 ? 1 : 0);
      shown += t.position >= 0;
      active += get8(t.object + 124);
      if (t.position >= 12) {
        EXPECT_EQ(get8(t.object + 124), 0);
      }
    }
  }
  EXPECT_EQ(shown, g.visible_count);
  EXPECT_EQ(active, 12u);

  // Switching the grid off puts the native placement back.
  wii_menu_grid_configure(true);
  wii_menu_grid_configure(false);
  for (const auto& row : g.tiles) {
    for (const GridTile& t : row) {
      EXPECT_EQ(get8(t.pane + 207) & 1, 1);
      EXPECT_EQ(get8(t.object + 124), 1);
    }
  }
}

TEST_F(ChannelGrid, AtMost36PositionsShowWhilePagesScroll) {
  page();
  grid_scan(&cpu, kPage);
  channel_library().capacity = 6144;
  wii_menu_grid_configure(true);
  wii_menu_grid_extent(2560, 1080, true);
  grid_state().anchor = 3000;
  grid_geometry();
  grid_state().PX = 10;  // tiles so close that every candidate passes
  grid_state().scrolling = 1;
  grid_state().direction = 1;
  grid_state().fraction = 0.5f;
  grid_map_slots();
  EXPECT_EQ(grid_state().visible_count, 36u);
  for (const auto& row : grid_state().tiles) {
    for (const GridTile& t : row) {
      EXPECT_GE(t.position, 0);
      EXPECT_EQ(get8(t.object + 124), 0);  // nothing is active while scrolling
    }
  }
}

TEST_F(ChannelGrid, AScanWithAStrayOrMissingTileIsNotLive) {
  page(35);
  grid_scan(&cpu, kPage);
  EXPECT_EQ(grid_state().live, 0);
  page();
  put32(kObjects + 0x100 * 7 + 148, 0);
  grid_scan(&cpu, kPage);
  EXPECT_EQ(grid_state().live, 0);
  page();
  name(kPanes + 0x100 * 7, "N_Ch_b01");  // a second b01
  grid_scan(&cpu, kPage);
  EXPECT_EQ(grid_state().live, 0);
  page();
  name(kPanes + 0x100 * 7, "N_Ch_b13");
  grid_scan(&cpu, kPage);
  EXPECT_EQ(grid_state().live, 0);
  page();
  std::memset(at(kPanes + 0x100 * 7 + 180), 'x', 17);  // a name that does not end within its field
  grid_scan(&cpu, kPage);
  EXPECT_EQ(grid_state().live, 0);
}

TEST_F(ChannelGrid, FindsPanesByNameDepthFirst) {
  // root -> a -> a1; root -> b. Children link through their +4 from the parent's +20.
  const u32 root = 0x80900000, a = root + 0x100, a1 = root + 0x200, b = root + 0x300;
  name(root, "root");
  name(a, "a");
  name(a1, "target");
  name(b, "target");
  put32(root + 20, a + 4);
  put32(a + 4, b + 4);
  put32(b + 4, root + 20);  // back to the sentinel
  put32(a + 20, a1 + 4);
  put32(a1 + 4, 0);
  grid_state().ctx = &cpu;
  EXPECT_EQ(grid_find_pane(root, "target"), a1);
  EXPECT_EQ(grid_find_pane(root, "root"), root);
  EXPECT_EQ(grid_find_pane(root, "targe"), 0u);
  EXPECT_EQ(grid_find_pane(b, "target"), b);
}

TEST_F(ChannelGrid, ReportsItsStatus) {
  wii_menu_grid_configure(true);
  grid_geometry();
  char text[512];
  const int n = wii_menu_grid_status(text, sizeof text);
  EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)),
            "{\"ok\":true,\"enabled\":true,\"ready\":false,\"columns\":5,\"rows\":3,\"page\":0,\"pages\":4,\"first\":0,"
            "\"count\":15,\"scene\":0,\"width\":1280,\"height\":720,\"capacity\":48,\"populated\":0,\"omitted\":0,"
            "\"loading\":false,\"library_error\":\"\"}");
}

}  // namespace
