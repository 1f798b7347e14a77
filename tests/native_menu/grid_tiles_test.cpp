// The grid's answers to the menu's hooks on a live channel page: footer placement for the window,
// tile placement, the page label, the clip, and the pictures cut into one piece per channel.
#include <gtest/gtest.h>

#include <cmath>

#include "grid_fixture.hpp"

namespace {

using namespace sablon::menu;
using namespace grid_test;

constexpr u32 kScene = 0x81234560;
constexpr u32 kRoot = 0x80A00000;
constexpr u32 kParentPane = 0x80A01000;
constexpr u32 kFooter = 0x80A02000;

struct GridTiles : GridFixture {
  void SetUp() override {
    GridFixture::SetUp();
    page();
    put32(kScene + 20, kRoot);
    // A parent with an identity global matrix for the panes below.
    putf(kParentPane + 132, 1);
    // Row 1, column 1 of the 3 x 4 matrix is at 132 + 4 * 5 = 152. With row 0 set above, x and y
    // pass through the parent unchanged.
    putf(kParentPane + 152, 1);
    grid_scan(&cpu, kPage);
    // A fatal failure in SetUp keeps the test body from running, so no test reads tiles or
    // visible_count from a page that the scan did not accept.
    ASSERT_EQ(grid_state().live, 1);
    wii_menu_grid_configure(true);
    grid_geometry();
    grid_map_slots();
  }

  // A pane below the scene's root, named `text`.
  u32 pane(u32 address, const std::string& text) {
    name(address, text);
    put32(address + 12, kRoot);
    return address;
  }
  // Puts kFooter in as the one footer record. Each call replaces the record before it, so a test
  // can change the kind or the saved placement at will.
  void footer(FooterKind kind, float tx, float ty, float global_y = 0) {
    put32(kFooter + 12, kParentPane);
    GridState& g = grid_state();
    g.footer[0] = {kFooter, tx, ty, 1, 1, global_y, kind};
    g.footer_count = 1;
  }
};

TEST_F(GridTiles, TheFooterFollowsTheWindowsFactors) {
  struct Case {
    u32 width, height;
    // t scales y and u scales x. For 1024 x 768, u / t is 4/3, which is 16:9 over 4:3. For 2560 x
    // 1080, u is 16/21, which is 16:9 over the 7:3 that wii_menu_grid_aspect reports; the window's
    // own 64:27 would give 0.75.
    float t, u;
  } cases[] = {{1280, 720, 1, 1}, {1024, 768, 0.952381f, 1.2698413f}, {2560, 1080, 1, 0.7619048f}};
  for (const Case& c : cases) {
    wii_menu_grid_extent(c.width, c.height, true);
    footer(FooterKind::kLayoutChild, 100, 50);
    wii_menu_grid_transform(&cpu, kFooter);
    const float w = grid_state().W;
    EXPECT_NEAR(getf(kFooter + 44), (100 + w / 2) * c.u - w / 2, 1e-3) << c.width;
    // y scales about -228 as x does about the left edge at -W / 2: with t = 0.952381, 278 * t -
    // 228 is about 36.76.
    EXPECT_NEAR(getf(kFooter + 48), (50 + 228) * c.t - 228, 1e-3) << c.width;
    EXPECT_NEAR(getf(kFooter + 68), c.u, 1e-6) << c.width;
    EXPECT_NEAR(getf(kFooter + 72), c.t, 1e-6) << c.width;
  }
  // Without the adaptive grid the saved placement comes back.
  wii_menu_grid_configure(false);
  // 7 and 8 differ from what the loop left in the pane, so a transform that wrote nothing would
  // fail here.
  footer(FooterKind::kButtonLeft, 7, 8);
  wii_menu_grid_transform(&cpu, kFooter);
  EXPECT_EQ(getf(kFooter + 44), 7);
  EXPECT_EQ(getf(kFooter + 48), 8);
}

TEST_F(GridTiles, TilesMoveToTheirPlaceInTheGrid) {
  const GridTile& tile = grid_state().tiles[0][0];
  // A negative position would become a huge index in the cast to u32 below.
  ASSERT_GE(tile.position, 0);
  // Under the identity parent, local and global coordinates agree, so the pane's translation can
  // be compared with grid_place directly.
  put32(tile.pane + 12, kParentPane);
  wii_menu_grid_transform(&cpu, tile.pane);
  float x, y;
  grid_place(static_cast<u32>(tile.position), x, y);
  EXPECT_EQ(getf(tile.pane + 44), x);
  EXPECT_EQ(getf(tile.pane + 48), y);
  EXPECT_EQ(getf(tile.pane + 72), grid_state().T);
  // A degenerate parent leaves the pane alone.
  putf(tile.pane + 44, 123);
  // 123 is a marker that a write would replace. The parent's x factor is small but not zero, so a
  // check against exact zero is not enough.
  putf(kParentPane + 132, 0.001f);
  wii_menu_grid_transform(&cpu, tile.pane);
  EXPECT_EQ(getf(tile.pane + 44), 123);
}

// The answer is a count of pieces, 0 for a picture that the grid leaves as it is, or -1 for one
// such as Line3 that belongs to a known group but is not the one cut up. Names match as a whole:
// Line2 gives 3, Lines2 gives 0.
TEST_F(GridTiles, PicturesByName) {
  struct Case {
    const char* name;
    int copies;
  } cases[] = {{"Picture_00", static_cast<int>(grid_state().visible_count)},
               {"Picture_03", -1},
               {"Picture_16", 0},
               {"Edge2", static_cast<int>(grid_state().visible_count)},
               {"Edge1", -1},
               {"BaseMask2", static_cast<int>(grid_state().visible_count)},
               {"Line2", 3},
               {"Line3", -1},
               {"board2", 3},
               {"boardX", -1},
               {"Shade2", 3},
               {"Lines2", 0},
               {"Icon", 0}};
  u32 address = 0x80B00000;
  for (const Case& c : cases) {
    EXPECT_EQ(wii_menu_grid_picture_tiles(&cpu, pane(address, c.name)), c.copies) << c.name;
    address += 0x100;
  }
  // Outside the scene's tree nothing changes.
  name(0x80B10000, "Line2");
  // This pane has a name but no parent word, which alone turns the answer from 3 to 0.
  EXPECT_EQ(wii_menu_grid_picture_tiles(&cpu, 0x80B10000), 0);
  // Nor on another processor, or with the grid off.
  CPUState other{};
  EXPECT_EQ(wii_menu_grid_picture_tiles(&other, pane(0x80B20000, "Line2")), 0);
}

// A quad of width x 10 with its corners in drawing order and texture coordinates from 0 to 1. The
// width must not be zero, because u is divided by it.
WiiMenuPicture unit_quad(float width) {
  WiiMenuPicture p{};
  const float corners[4][2] = {{0, 0}, {width, 0}, {width, 10}, {0, 10}};
  for (u32 k = 0; k < 4; ++k) {
    p.vertices[k][0] = corners[k][0];
    p.vertices[k][1] = corners[k][1];
    for (u32 c = 3; c < 7; ++c) p.vertices[k][c] = 1;
    p.vertices[k][7] = corners[k][0] / width;
    p.vertices[k][8] = corners[k][1] / 10;
  }
  for (u32 r = 0; r < 3; ++r) p.draw.model_view[r][r] = 1;
  return p;
}

TEST_F(GridTiles, AFooterSheetIsDrawnAsThreeSlicesAcrossTheLayout) {
  const u32 line = pane(0x80B00000, "Line2");
  ASSERT_EQ(wii_menu_grid_picture_tiles(&cpu, line), 3);
  const float w = grid_state().W;
  float left = 0, right = 0;
  for (u32 i = 0; i < 3; ++i) {
    // The call rewrites the vertices in place, so each slice starts from a fresh quad.
    WiiMenuPicture p = unit_quad(200);
    wii_menu_grid_picture_tile(&cpu, line, i, &p);
    if (i == 0) left = p.vertices[0][0];
    if (i == 2) right = p.vertices[1][0];
    if (i == 1) {
      EXPECT_EQ(p.vertices[0][7], 0.25f);  // the middle takes the texture's middle half
      EXPECT_EQ(p.vertices[1][7], 0.75f);
    }
  }
  EXPECT_EQ(left, -w / 2);
  EXPECT_EQ(right, w / 2);
}

TEST_F(GridTiles, ChannelCellsGoToTheirPlacesAndDegenerateOnesAreSkipped) {
  const u32 cells = pane(0x80B00000, "Picture_00");
  WiiMenuPicture p = unit_quad(400);
  wii_menu_grid_picture_tile(&cpu, cells, 0, &p);
  EXPECT_EQ(p.skip, 0);
  float x, y;
  // Piece 0 belongs to the first entry of the visible list, which need not be position 0.
  grid_place(grid_state().visible_list[0], x, y);
  // The cell's centre lands on the position's place.
  EXPECT_NEAR((p.vertices[0][0] + p.vertices[2][0]) / 2, x, 1e-3);
  EXPECT_NEAR((p.vertices[0][1] + p.vertices[2][1]) / 2, y, 1e-3);
  EXPECT_NEAR(p.vertices[1][7] - p.vertices[0][7], 0.25f, 1e-6);  // one column of four
  WiiMenuPicture flat = unit_quad(400);
  // A piece that cannot be placed is reported through skip, not through its vertices.
  flat.draw.model_view[0][0] = 0.001f;
  wii_menu_grid_picture_tile(&cpu, cells, 0, &flat);
  EXPECT_EQ(flat.skip, 1);
}

TEST_F(GridTiles, ThePageLabelCountsPages) {
  channel_library().capacity = 96;
  wii_menu_grid_configure(false);
  grid_geometry();
  // The index counts from zero, so 2 is shown as page 3.
  grid_state().page_index = 2;
  grid_state().pages = 7;
  footer(FooterKind::kDay, 0, 0, 100);
  WiiMenuTextLabel label{};
  ASSERT_TRUE(wii_menu_grid_page_label(&cpu, kFooter, &label));
  // The string is built up to the first zero unit, so the label's text must be terminated.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(label.text)), u"3 / 7");
  // Works out to 70, which is 30 below the footer's global y of 100.
  EXPECT_EQ(label.y, 100 + 228 - 30 - 228);
  EXPECT_EQ(label.scale, 0.6f);
  footer(FooterKind::kArrow, 0, 0, 100);
  EXPECT_FALSE(wii_menu_grid_page_label(&cpu, kFooter, &label));
}

TEST_F(GridTiles, TheClipAndTheAspectFollowTheGrid) {
  float x = 100, y = 50;
  ASSERT_TRUE(wii_menu_grid_clip(&cpu, kPage, &x, &y));
  EXPECT_EQ(x, 100 * grid_state().S);
  EXPECT_EQ(y, 50 * grid_state().T);
  EXPECT_FALSE(wii_menu_grid_clip(&cpu, kPage + 4, &x, &y));
  u32 w = 0, h = 0;
  ASSERT_TRUE(wii_menu_grid_aspect(&w, &h));
  EXPECT_EQ(w, 1280u);
  EXPECT_EQ(h, 720u);
  wii_menu_grid_extent(2560, 1080, true);
  // 2560 / 1080 is about 2.370, wider than 7 / 3 = 2.333, so the limit comes back in place of the
  // window's size.
  ASSERT_TRUE(wii_menu_grid_aspect(&w, &h));
  EXPECT_EQ(w, 7u);
  EXPECT_EQ(h, 3u);
  wii_menu_grid_extent(200, 900, true);  // taller than 1:4
  ASSERT_TRUE(wii_menu_grid_aspect(&w, &h));
  EXPECT_EQ(w, 1u);
  EXPECT_EQ(h, 4u);
  // Exactly 1:4 is still within the limit, and the size comes back unreduced.
  wii_menu_grid_extent(200, 800, true);
  ASSERT_TRUE(wii_menu_grid_aspect(&w, &h));
  EXPECT_EQ(w, 200u);
  EXPECT_EQ(h, 800u);
  // No new scan follows, so the answer depends on the page's state word at the time of the call.
  put32(kPage + 192, 5);  // another page state
  EXPECT_FALSE(wii_menu_grid_aspect(&w, &h));
}

}  // namespace
