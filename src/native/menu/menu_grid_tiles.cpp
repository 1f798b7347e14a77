// The grid's answers to the menu's hooks: pane placement for the grid's columns and pages, the footer
// fitted to the window, the page label, and the pictures that cover the native 4 x 3 block cut into one
// piece per visible channel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "native/menu/menu_grid.hpp"

namespace sablon::menu {
namespace {

// Byte offsets into guest panes. The four matrix entries belong to one row-major 3 x 4 float
// matrix at 132, so entry (row, column) lies at 132 + 4 * (4 * row + column): (1, 1) gives 152 and
// (1, 3) gives 160.
constexpr u32 kPaneChildrenRoot = 20;
constexpr u32 kPaneM00 = 132;
constexpr u32 kPaneM03 = 144;
constexpr u32 kPaneM11 = 152;
constexpr u32 kPaneM13 = 160;
// Vertical footer scaling has the form (y + 228) * t - 228, which leaves y = -228 in place. With t
// = 0.5, a y of -128 moves to -178.
constexpr float kFooterBase = 228;
// Matrix scales smaller than this are not divided by; the placement code then leaves the pane or
// the vertices as they were, or skips the picture.
constexpr float kDegenerate = 0.01f;

// Limits on the parent walks. The pane itself is tested too, so 11 ancestors means at most 12
// tests.
constexpr u32 kCursorAncestors = 11;
constexpr u32 kFooterAncestors = 15;
constexpr u32 kSceneAncestors = 8;

// The scale and translation entries of a parent's matrix. Turning a global x back into a local one
// is (x - m03) / m00, which takes no account of rotation or shear.
struct Parent {
  float m00, m03, m11, m13;
};
Parent parent_of(u32 pane) {
  const u32 p = grid_read32(pane + kPaneParent);
  return {grid_readf(p + kPaneM00), grid_readf(p + kPaneM03), grid_readf(p + kPaneM11), grid_readf(p + kPaneM13)};
}

bool wider_than_7_3() {
  const GridSettings& s = grid_settings();
  // Cross-multiplying in 64 bits avoids both rounding and overflow. 2560 x 1080 gives 7560 < 7680
  // and counts as wider; exactly 7:3 does not.
  return u64{s.height} * 7 < u64{s.width} * 3;
}

// The window's vertical and horizontal factors for the footer, the cursor and the label.
void window_factors(float& t, float& u) {
  const GridSettings& s = grid_settings();
  // Beyond 7:3 the factors stay at their values for 7:3, since (16/9) / (7/3) = 16/21. The general
  // formula below meets them at that limit without a jump.
  if (wider_than_7_3()) {
    t = 1;
    u = 16.0f / 21.0f;
    return;
  }
  const float a = static_cast<float>(s.width) / static_cast<float>(s.height);
  // At 16:9 both factors are 1. Below an aspect of 1.4 the vertical factor shrinks with the window
  // while u settles at 16 / (9 * 1.4), about 1.27.
  t = std::min(a / 1.4f, 1.0f);
  u = t * 16.0f / 9.0f / a;
}

bool adaptive() { return grid_settings().enabled && grid_settings().fit; }

// The pane's name, cut at 16 characters.
void name_of(u32 pane, char (&text)[17]) {
  for (u32 i = 0; i < 17; ++i) {
    text[i] = static_cast<char>(grid_read8(pane + kPaneName + i));
    if (text[i] == '\0') return;
  }
  text[16] = '\0';
}

// A vertex of a prepared picture in window coordinates.
bool project(const WiiMenuPicture& p, u32 k, float& x, float& y) {
  const auto& m = p.draw.model_view;
  const float* v = p.vertices[k];
  float eye[4] = {0, 0, 0, 1};
  for (u32 r = 0; r < 3; ++r) eye[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2] + m[r][3];
  float clip[4];
  for (u32 r = 0; r < 4; ++r) {
    clip[r] = p.draw.projection[r][0] * eye[0] + p.draw.projection[r][1] * eye[1] + p.draw.projection[r][2] * eye[2] +
              p.draw.projection[r][3] * eye[3];
  }
  // A clip w near zero would blow up the divisions below. Written as a negated >=, the test would
  // refuse NaN as well.
  if (!std::isfinite(clip[3]) || !(std::fabs(clip[3]) >= 1e-6f)) return false;
  x = (clip[0] / clip[3] + 1) * p.draw.viewport_width * 0.5f + p.draw.viewport_x;
  // Clip y points up and window y points down, hence the 1 - y; x above has no such flip.
  y = (1 - clip[1] / clip[3]) * p.draw.viewport_height * 0.5f + p.draw.viewport_y;
  return std::isfinite(x) && std::isfinite(y);
}

// Whether corners 0, 1 and 3 of the background span a frame in the window.
bool background_basis(const WiiMenuPicture& background) {
  float x0, y0, x1, y1, x3, y3;
  if (!project(background, 0, x0, y0) || !project(background, 1, x1, y1) || !project(background, 3, x3, y3)) {
    return false;
  }
  // The cross product of the edges from corner 0 to corners 1 and 3. It is zero when the corners
  // coincide or lie on one line, and then they span no frame.
  const float d = (x1 - x0) * (y3 - y0) - (x3 - x0) * (y1 - y0);
  return std::isfinite(d) && std::fabs(d) > 1e-6f;
}

GridFooter* footer_of(u32 pane) {
  GridState& g = grid_state();
  for (u32 i = 0; i < g.footer_count; ++i) {
    // The test against 0 keeps a null pane from matching a record whose pane is 0. The returned
    // pointer refers to the shared grid state, not to a copy.
    if (g.footer[i].pane == pane && pane != 0) return &g.footer[i];
  }
  return nullptr;
}

// The pane or one of its `ancestors` nearest ancestors that `test` takes, or 0.
template <typename Test>
u32 self_or_ancestor(u32 pane, u32 ancestors, Test test) {
  // The count bounds the walk even if the guest's parent links form a loop.
  for (u32 n = 0; n <= ancestors && pane != 0; ++n, pane = grid_read32(pane + kPaneParent)) {
    if (test(pane)) return pane;
  }
  return 0;
}

// Gives the address of the cursor's N_Trans pane, not just a yes, because the cursor cut scales
// the picture about that pane's position. Without adaptive fitting, or while the page is not
// showing, no pane counts as a cursor.
u32 cursor_of(u32 pane) {
  if (!adaptive() || !grid_state().live || !grid_page_showing()) return 0;
  return self_or_ancestor(pane, kCursorAncestors, [](u32 p) {
    return grid_pane_named(p, "N_Trans") && grid_find_pane(p, "N_Rot") != 0 && grid_find_pane(p, "N_SRot") != 0;
  });
}

bool under_menu_footer(u32 pane) {
  return self_or_ancestor(pane, kFooterAncestors, [](u32 p) {
           const GridFooter* f = footer_of(p);
           return f != nullptr && f->kind == FooterKind::kWiiMenu;
         }) != 0;
}

// kUnchanged and kNone both leave the picture alone in wii_menu_grid_picture_tile. They differ in
// the copy count that classify reports: 0 for kUnchanged, -1 for kNone.
enum class Cut { kUnchanged, kNone, kBackground, kCursor, kFooterClip, kSheet, kCells };

// What the grid does with a pane's picture, and how many copies that takes.
Cut classify(u32 pane, int& copies) {
  GridState& g = grid_state();
  copies = 1;
  // Background, cursor and footer are recognised before the scene test, so they need not lie under
  // the scene's root. The name tests further down apply just to panes within its reach.
  if (pane == g.background && pane != 0) return Cut::kBackground;
  if (cursor_of(pane) != 0) return Cut::kCursor;
  if (under_menu_footer(pane)) return Cut::kFooterClip;
  const u32 root = grid_read32(g.scene + kPaneChildrenRoot);
  copies = 0;
  if (root == 0 || self_or_ancestor(pane, kSceneAncestors, [&](u32 p) { return p == root; }) == 0) {
    return Cut::kUnchanged;
  }
  char name[17];
  name_of(pane, name);
  const std::size_t length = std::strlen(name);
  const bool sheet = (length == 6 && (std::strncmp(name, "board", 5) == 0 || std::strncmp(name, "Shade", 5) == 0)) ||
                     (length == 5 && std::strncmp(name, "Line", 4) == 0);
  if (sheet) {
    // The last character selects the one sheet that is drawn: "board2" gives three pieces,
    // "board1" gives -1.
    copies = name[length - 1] == '2' ? 3 : -1;
    return copies > 0 ? Cut::kSheet : Cut::kNone;
  }
  // One numbered pane of each family stands for the whole block and is copied once per visible
  // channel; its siblings get -1. BaseMask2 is cut into cells only while no usable background is
  // stored, so the answer depends on the last background picture handled.
  const bool cells =
      (std::strncmp(name, "BaseMask", 8) == 0 && std::strcmp(name, "BaseMask2") == 0 && !g.background_valid) ||
      std::strcmp(name, "Edge2") == 0 || std::strcmp(name, "Picture_00") == 0;
  if (std::strncmp(name, "BaseMask", 8) == 0 || std::strncmp(name, "Edge", 4) == 0 ||
      std::strncmp(name, "Picture_0", 9) == 0) {
    copies = cells ? static_cast<int>(g.visible_count) : -1;
    return cells ? Cut::kCells : Cut::kNone;
  }
  return Cut::kUnchanged;
}

// Bilinear sampling of the source quad's attribute at (u, v).
float bilinear(const float (&c)[4], float u, float v) {
  // Corners run around the quad, so v blends the edge 0-1 with the edge 3-2. With c = {0, 4, 4, 0}
  // and u = 0.25 the result is 1 for every v.
  return (c[0] + (c[1] - c[0]) * u) * (1 - v) + (c[3] + (c[2] - c[3]) * u) * v;
}

// Sets corner k of `out` from the source's attributes at (u, v): colour, texture coordinates, the second
// set and the program's sets.
void sample_attributes(const WiiMenuPicture& src, float u, float v, WiiMenuPicture& out, u32 k) {
  // Entries 0 to 2 are the position and are left out here: the callers set x and y themselves, and
  // z keeps the value already in `out`.
  for (u32 a = 3; a < 9; ++a) {
    const float c[4] = {src.vertices[0][a], src.vertices[1][a], src.vertices[2][a], src.vertices[3][a]};
    out.vertices[k][a] = bilinear(c, u, v);
  }
  for (u32 a = 0; a < 2; ++a) {
    const float c[4] = {src.second_set_uv[0][a], src.second_set_uv[1][a], src.second_set_uv[2][a],
                        src.second_set_uv[3][a]};
    out.second_set_uv[k][a] = bilinear(c, u, v);
    for (u32 s = 0; s < kWiiMenuMaxExtraSets; ++s) {
      const float e[4] = {src.extra_uv[0][s][a], src.extra_uv[1][s][a], src.extra_uv[2][s][a], src.extra_uv[3][s][a]};
      out.extra_uv[k][s][a] = bilinear(e, u, v);
    }
  }
}

float bilinear_position(const WiiMenuPicture& src, u32 axis, float u, float v) {
  const float c[4] = {src.vertices[0][axis], src.vertices[1][axis], src.vertices[2][axis], src.vertices[3][axis]};
  return bilinear(c, u, v);
}

// Unit offsets of the quad's corners in running order. Added to a tile's column or row, they give
// the corners of that tile.
constexpr u32 kCornerX[4] = {0, 1, 1, 0};
constexpr u32 kCornerY[4] = {0, 0, 1, 1};

void footer_sheet(const WiiMenuPicture& src, u32 tile, WiiMenuPicture& p) {
  if (tile > 2) return;
  const auto& m = src.draw.model_view;
  const float m00 = m[0][0], m03 = m[0][3], m11 = m[1][1], m13 = m[1][3];
  // Leaves the picture whole when the matrix cannot be inverted; the negated comparisons also
  // catch NaN.
  if (!(std::fabs(m00) >= kDegenerate) || !(std::fabs(m11) >= kDegenerate)) return;
  float t, u;
  window_factors(t, u);
  const float w = grid_state().W;
  // An end piece is a quarter of the sheet's width times u, but at most 0.4 of the grid's width,
  // so the middle keeps at least a fifth. A sheet 800 wide with u = 1 and W = 400 would want 200
  // and gets 160, leaving 80 between the ends.
  const float cap = std::min(std::fabs((src.vertices[1][0] - src.vertices[0][0]) * m00) * 0.25f * u, 0.4f * w);
  // Source cuts and target edges pair up by index: tile 1 stretches the source from 0.25 to 0.75
  // between the two caps, while tiles 0 and 2 are the ends.
  const float s[4] = {0, 0.25f, 0.75f, 1};
  const float e[4] = {-w / 2, -w / 2 + cap, w / 2 - cap, w / 2};
  for (u32 k = 0; k < 4; ++k) {
    const float f = s[tile + kCornerX[k]], fy = static_cast<float>(kCornerY[k]);
    p.vertices[k][0] = (e[tile + kCornerX[k]] - m03) / m00;
    const float y0 = bilinear_position(src, 1, f, fy);
    // Goes from local to global y, scales about the footer base, then undoes the pane's matrix,
    // because that matrix is applied again when the picture is drawn.
    p.vertices[k][1] = ((y0 * m11 + m13 + kFooterBase) * t - kFooterBase - m13) / m11;
    sample_attributes(src, f, fy, p, k);
  }
}

void channel_cell(const WiiMenuPicture& src, u32 tile, WiiMenuPicture& p) {
  const GridState& g = grid_state();
  if (tile >= g.visible_count) return;
  const auto& m = src.draw.model_view;
  const float m00 = m[0][0], m03 = m[0][3], m11 = m[1][1], m13 = m[1][3];
  if (!(std::fabs(m00) >= kDegenerate) || !(std::fabs(m11) >= kDegenerate)) {
    p.skip = 1;
    return;
  }
  const u32 position = g.visible_list[tile];
  // A position counts through pages of 12. Position 17 is 5 on its page, so column 1, row 1, with
  // its centre at (0.375, 0.5) of the source quad.
  const float cx = static_cast<float>(position % 4), cy = static_cast<float>(position % 12 / 4);
  const float a = bilinear_position(src, 0, (cx + 0.5f) / 4, (cy + 0.5f) / 3);
  const float b = bilinear_position(src, 1, (cx + 0.5f) / 4, (cy + 0.5f) / 3);
  float x, y;
  grid_place(position, x, y);
  const float cell_x = (x - m03) / m00, cell_y = (y - m13) / m11;
  for (u32 k = 0; k < 4; ++k) {
    const float fu = (static_cast<float>(kCornerX[k]) + cx) * 0.25f;
    const float fv = (static_cast<float>(kCornerY[k]) + cy) / 3;
    // The corner's offset from the source cell's centre is scaled and then added to the new
    // centre, so each cell grows or shrinks in place. The texture coordinates still come from the
    // unscaled cell.
    p.vertices[k][0] = (bilinear_position(src, 0, fu, fv) - a) * g.S + cell_x;
    p.vertices[k][1] = (bilinear_position(src, 1, fu, fv) - b) * g.T + cell_y;
    sample_attributes(src, fu, fv, p, k);
  }
}

void footer_transform(const GridFooter& f, u32 pane) {
  float t, u;
  window_factors(t, u);
  const GridState& g = grid_state();
  auto place = [&](float tx, float ty, float sx, float sy) {
    grid_writef(pane + kPaneTranslateX, tx);
    grid_writef(pane + kPaneTranslateY, ty);
    grid_writef(pane + kPaneScaleX, sx);
    grid_writef(pane + kPaneScaleY, sy);
  };
  // Results are computed from the values saved in the footer record, not from the pane's current
  // ones, so repeated calls do not compound. Without fitting, those saved values are written back.
  if (!adaptive()) {
    place(f.translate_x, f.translate_y, f.scale_x, f.scale_y);
    return;
  }
  if (!grid_page_showing()) {
    grid_writef(pane + kPaneScaleX, f.scale_x);
    grid_writef(pane + kPaneScaleY, f.scale_y);
    // Off the grid page the kWiiMenu pane gets its scale back but its translation is left alone.
    if (f.kind != FooterKind::kWiiMenu) {
      grid_writef(pane + kPaneTranslateX, f.translate_x);
      grid_writef(pane + kPaneTranslateY, f.translate_y);
    }
    return;
  }
  const Parent m = parent_of(pane);
  const bool x_ok = std::fabs(m.m00) >= kDegenerate, y_ok = std::fabs(m.m11) >= kDegenerate;
  switch (f.kind) {
    case FooterKind::kButtonLeft:
    case FooterKind::kButtonRight: {
      if (!x_ok || !y_ok) return;
      // Buttons scale about their own side of the window. With W = 800 and u = 0.5, a left button
      // at global x = -300 is 100 from the edge at -400 and moves to -350.
      const float edge = f.kind == FooterKind::kButtonLeft ? -g.W / 2 : g.W / 2;
      place(((f.translate_x * m.m00 + m.m03 - edge) * u + edge - m.m03) / m.m00,
            ((f.translate_y * m.m11 + m.m13 + kFooterBase) * t - kFooterBase - m.m13) / m.m11, f.scale_x * u,
            f.scale_y * t);
      return;
    }
    case FooterKind::kArrow:
      if (std::fabs(m.m11) > kDegenerate) grid_writef(pane + kPaneTranslateY, (f.global_y - m.m13) / m.m11);
      return;
    case FooterKind::kDay:
      // The day scales horizontally about x = 0, so it stays centred, and its height comes from
      // the saved global y.
      if (std::fabs(m.m00) > kDegenerate) {
        grid_writef(pane + kPaneTranslateX, ((f.translate_x * m.m00 + m.m03) * u - m.m03) / m.m00);
      }
      if (std::fabs(m.m11) > kDegenerate) {
        grid_writef(pane + kPaneTranslateY, ((f.global_y + kFooterBase) * t - kFooterBase - m.m13) / m.m11);
      }
      grid_writef(pane + kPaneScaleX, f.scale_x * u);
      grid_writef(pane + kPaneScaleY, f.scale_y * t);
      return;
    case FooterKind::kWiiMenu:
    case FooterKind::kLayoutChild:
      grid_writef(pane + kPaneScaleX, f.scale_x * u);
      grid_writef(pane + kPaneScaleY, f.scale_y * t);
      // A layout child's translation is used directly, without the parent matrix, and keeps its
      // relation to the left edge. The kWiiMenu pane instead follows the clock's current global y.
      if (f.kind == FooterKind::kLayoutChild) {
        grid_writef(pane + kPaneTranslateX, (f.translate_x + g.W / 2) * u - g.W / 2);
        grid_writef(pane + kPaneTranslateY, (f.translate_y + kFooterBase) * t - kFooterBase);
      } else if (g.clock != 0 && std::fabs(m.m11) > kDegenerate) {
        const float clock_y = grid_readf(g.clock + kPaneM13);
        grid_writef(pane + kPaneTranslateY, ((clock_y + kFooterBase) * t - kFooterBase - m.m13) / m.m11);
      }
      return;
    case FooterKind::kNone: return;
  }
}

}  // namespace
}  // namespace sablon::menu

using namespace sablon::menu;

void wii_menu_grid_transform(CPUState* cpu, u32 pane) {
  GridState& g = grid_state();
  if (!grid_live_for(cpu)) return;
  // Footer panes are handled before grid_mod_on is asked, so footer_transform can still restore
  // their saved values.
  if (const GridFooter* f = footer_of(pane)) {
    footer_transform(*f, pane);
    return;
  }
  if (!grid_mod_on()) return;
  u32 row = 0;
  if (const GridTile* tile = grid_tile_of(pane, &row)) {
    const s32 p = tile->position;
    // The sign is tested before the casts, since a negative position would become a huge unsigned
    // one.
    if (p < 0 || static_cast<u32>(p) >= channel_library().capacity || g.columns == 0 ||
        !grid_visible(static_cast<u32>(p))) {
      return;
    }
    const Parent m = parent_of(pane);
    const float page_aspect = grid_readf(g.page + kPageAspect);
    if (g.scrolling) {
      const float span = 512 * page_aspect;
      if (span > 0) {
        // Scroll progress is the row's travel from its starting x, measured against the direction
        // and divided by the page span. With an aspect of 1 and direction 1, a row that moved from
        // 0 to -128 gives 128 / 512 = 0.25.
        g.fraction = std::clamp((m.m03 - g.row_x[row]) * static_cast<float>(-g.direction) / span, 0.0f, 1.0f);
      }
    }
    float x, y;
    grid_place(static_cast<u32>(p), x, y);
    if (!std::isfinite(m.m00) || !std::isfinite(m.m11) || !(std::fabs(m.m00) >= kDegenerate) ||
        !(std::fabs(m.m11) >= kDegenerate)) {
      return;
    }
    grid_writef(pane + kPaneTranslateX, (x - m.m03) / m.m00);
    grid_writef(pane + kPaneTranslateY, (y - m.m13) / m.m11);
    // Dividing by the parent's scale cancels it, so the tile's global size depends on the page
    // aspect and the grid factors alone.
    grid_writef(pane + kPaneScaleX, page_aspect * g.S / m.m00);
    grid_writef(pane + kPaneScaleY, g.T / m.m11);
    return;
  }
  for (u32 i = 0; i < g.secondary_count; ++i) {
    if (g.secondary[i].pane != pane) continue;
    grid_writef(pane + kPaneScaleX, g.S * g.secondary[i].x_scale);
    grid_writef(pane + kPaneScaleY, g.T * 1.0f);
    return;
  }
}

bool wii_menu_grid_clip(CPUState* cpu, u32 object, float* x_extent, float* y_extent) {
  const GridState& g = grid_state();
  // On a false return the extents are untouched; they are scaled for the grid's own page object
  // and no other.
  if (x_extent == nullptr || y_extent == nullptr || !grid_mod_on() || !grid_live_for(cpu) || object != g.page) {
    return false;
  }
  *x_extent *= g.S;
  *y_extent *= g.T;
  return true;
}

bool wii_menu_grid_aspect(u32* width, u32* height) {
  if (width == nullptr || height == nullptr || !adaptive() || !grid_state().live || !grid_page_showing()) return false;
  const GridSettings& s = grid_settings();
  if (wider_than_7_3()) {
    *width = 7;
    *height = 3;
  } else if (u64{s.height} > u64{s.width} * 4) {
    // The display takes no aspect narrower than 1:4; a taller window is drawn at 1:4.
    *width = 1;
    *height = 4;
  } else {
    *width = grid_settings().width;
    *height = grid_settings().height;
  }
  return true;
}

bool wii_menu_grid_page_label(CPUState* cpu, u32 pane, WiiMenuTextLabel* label) {
  const GridState& g = grid_state();
  if (label == nullptr || channel_library().capacity <= kWiiMenuNativePlaces || !grid_live_for(cpu) || g.pages == 0) {
    return false;
  }
  const u32 state = grid_read32(g.page + kPageState);
  const GridFooter* f = footer_of(pane);
  // The label replaces the day's text, and only in page states 0 to 3, 12 and 13.
  if (!(state == 12 || state == 13 || state <= 3) || f == nullptr || f->kind != FooterKind::kDay) return false;
  *label = WiiMenuTextLabel{};
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%u / %u", g.page_index + 1, g.pages);
  // Stopping at 31 leaves the entries after the text at the zero set by the value initialisation
  // above. Page index 0 of 4 pages reads "1 / 4".
  for (int i = 0; i < n && i < 31; ++i) label->text[i] = static_cast<u8>(text[i]);
  float t, u;
  window_factors(t, u);
  const float m = adaptive() && !wider_than_7_3() ? t : 1.0f;
  // Puts the label 30 units below the day's saved height before scaling both about the footer
  // base.
  label->y = (f->global_y + kFooterBase - 30) * m - kFooterBase;
  label->scale = 0.6f;
  return true;
}

int wii_menu_grid_picture_tiles(CPUState* cpu, u32 pane) {
  if (!grid_mod_on() || !grid_live_for(cpu)) return 0;
  int copies = 0;
  // Only the count matters here; wii_menu_grid_picture_tile classifies the pane again to choose
  // the cut.
  classify(pane, copies);
  return copies;
}

void wii_menu_grid_picture_tile(CPUState* cpu, u32 pane, u32 tile, WiiMenuPicture* picture) {
  if (picture == nullptr || !grid_mod_on() || !grid_live_for(cpu)) return;
  GridState& g = grid_state();
  // The cuts read all four source corners while writing new ones, so they need a copy that stays
  // unchanged.
  const WiiMenuPicture source = *picture;
  int copies = 0;
  switch (classify(pane, copies)) {
    case Cut::kBackground: {
      // Only a plain textured quad with a usable frame is stored. Any other background clears the
      // flag, which turns BaseMask2 back into cells.
      const bool plain = !source.skip && !source.program && !source.has_mask && !source.has_layers &&
                         source.effect == kWiiMenuEffectNone && source.draw.texture.size != 0 &&
                         background_basis(source);
      g.background_valid = plain ? 1 : 0;
      if (plain) g.background_picture = source;
      return;
    }
    case Cut::kCursor: {
      const u32 anchor = cursor_of(pane);
      const float ax = grid_readf(anchor + kPaneM03), ay = grid_readf(anchor + kPaneM13);
      float t, u;
      window_factors(t, u);
      auto& m = picture->draw.model_view;
      // Scaling whole rows of the matrix acts after the cursor's own rotation, in view axes. The
      // translation is scaled about the anchor, so that point stays where it is.
      for (u32 c = 0; c < 3; ++c) m[0][c] *= u;
      m[0][3] = (m[0][3] - ax) * u + ax;
      for (u32 c = 0; c < 3; ++c) m[1][c] *= t;
      m[1][3] = (m[1][3] - ay) * t + ay;
      return;
    }
    case Cut::kFooterClip: {
      float t, u;
      window_factors(t, u);
      const GridSettings& s = grid_settings();
      const float aspect = static_cast<float>(s.width) / static_cast<float>(s.height);
      // The opening matches the footer sheet's end pieces: a quarter times u, at most 0.4. At 16:9
      // it runs from 0.25 to 0.75, or 480 to 1440 in a viewport 1920 wide at x = 0; the wide case
      // is 16/21 / 4 = 4/21.
      const float a = wider_than_7_3() ? 4.0f / 21.0f : std::min(t * 16.0f / 9.0f / aspect * 0.25f, 0.4f);
      const float b = wider_than_7_3() ? 17.0f / 21.0f : 1 - a;
      GcWiiNativeDraw& d = picture->draw;
      const s32 left = std::max(d.scissor_x, static_cast<s32>(std::ceil(d.viewport_x + a * d.viewport_width)));
      // The right edge must be taken from the old scissor before scissor_x is overwritten below.
      // Rounding the left up and the right down keeps partly covered pixels out.
      const s32 right =
          std::min(static_cast<s32>(std::floor(d.viewport_x + b * d.viewport_width)), d.scissor_x + d.scissor_width);
      if (left < right) {
        d.scissor_x = left;
        d.scissor_width = right - left;
      } else {
        d.scissor_width = 0;
        picture->skip = 1;
      }
      return;
    }
    case Cut::kSheet: footer_sheet(source, tile, *picture); return;
    case Cut::kCells: channel_cell(source, tile, *picture); return;
    case Cut::kUnchanged:
    case Cut::kNone: return;
  }
}
