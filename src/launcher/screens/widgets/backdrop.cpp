// The animated backdrops behind every page: the default gradient with its glow, spiral and scan lines,
// the column city seen from above, and the glass emblem. Each is a function of the rectangle and the
// clock; only the city's column layout is built once.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/theme/theme.hpp"

namespace {

// Clamping keeps a computed channel outside 0 to 255 from spilling into its neighbours in the
// packed colour.
u32 rgba(int r, int g, int b, int a) {
  const auto c = [](int v) { return static_cast<u32>(std::clamp(v, 0, 255)); };
  return IM_COL32(c(r), c(g), c(b), c(a));
}

// The scale multiplies the theme colour's own alpha, so a colour that is already translucent gets
// fainter still.
u32 themed(const ZavColor& c, float alpha_scale) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * alpha_scale));
}

// Shades the vertices added since `first` from colour A at p0 to colour B at p4, keeping their alpha.
void shade_linear(ImDrawList* draw, int first, ImVec2 p0, ImVec2 p4, u32 a, u32 b) {
  const ImVec2 axis(p4.x - p0.x, p4.y - p0.y);
  const float length2 = axis.x * axis.x + axis.y * axis.y;
  // Two equal end points give no direction, and the division below would be by zero.
  if (length2 <= 0) return;
  const ImVec4 ca = ImGui::ColorConvertU32ToFloat4(a), cb = ImGui::ColorConvertU32ToFloat4(b);
  for (int i = first; i < draw->VtxBuffer.Size; ++i) {
    ImDrawVert& v = draw->VtxBuffer[i];
    // Position along the axis as a fraction: 0 at p0, 1 at p4, with vertices beyond either end
    // held at that end's colour.
    const float t = std::clamp(((v.pos.x - p0.x) * axis.x + (v.pos.y - p0.y) * axis.y) / length2, 0.0f, 1.0f);
    // ImGui smooths edges with extra vertices of zero alpha; keeping each vertex's alpha preserves
    // that soft border.
    const ImVec4 own = ImGui::ColorConvertU32ToFloat4(v.col);
    v.col = ImGui::ColorConvertFloat4ToU32(
        ImVec4(ca.x + (cb.x - ca.x) * t, ca.y + (cb.y - ca.y) * t, ca.z + (cb.z - ca.z) * t, own.w));
  }
}

void draw_default(ImDrawList* bg, ImVec2 o, ImVec2 s, const LauncherTheme& th, double time) {
  const u32 top = themed(th.background, 1), mid = themed(th.background2, 1);
  // The background colours run top to mid and back to top, meeting 42% of the way down: at y 420
  // in a 1000 pixel high area.
  const float split = o.y + 0.42f * s.y;
  bg->AddRectFilledMultiColor(o, ImVec2(o.x + s.x, split), top, top, mid, mid);
  bg->AddRectFilledMultiColor(ImVec2(o.x, split), ImVec2(o.x + s.x, o.y + s.y), mid, mid, top, top);
  bg->AddRectFilledMultiColor(o, ImVec2(o.x + s.x, o.y + 90), themed(th.accent, 0.1f), themed(th.accent, 0.1f),
                              themed(th.accent, 0), themed(th.accent, 0));
  if (th.background_kind == kBackgroundSwirl) {
    const ImVec2 m(o.x + 0.81f * s.x, o.y + 0.47f * s.y);
    const float r = 0.43f * std::min(s.x, s.y);
    const float t = 0.035f * static_cast<float>(time);
    // Three arms, each starting 0.12 radians after the last, thinner and fainter: widths 10, 8 and
    // 6, alpha scales 0.045, 0.034 and 0.023.
    for (int a = 0; a < 3; ++a) {
      const float start = t + 0.12f * a;
      ImVec2 prev(m.x + 0.05f * r * std::cos(start), m.y + 0.05f * r * std::sin(start));
      const u32 colour = themed(th.accent, 0.045f - 0.011f * a);
      for (int i = 1; i <= 160; ++i) {
        // One arm is 160 short lines winding 13.4 radians, a little over two turns, while the
        // radius grows from 5% to 100% of r. The starting point above is this formula at u = 0.
        const float u = i / 160.0f;
        const float angle = 13.4f * u + start;
        const float radius = (0.05f + 0.95f * u) * r;
        const ImVec2 next(m.x + radius * std::cos(angle), m.y + radius * std::sin(angle));
        bg->AddLine(prev, next, colour, 10.0f - 2 * a);
        prev = next;
      }
    }
  }
  if (th.scanlines != 0) {
    // The foreground list is drawn after the windows, so the lines cover the page as well as the
    // backdrop.
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    const u32 line = themed(th.scanline_color, 1);
    for (float y = o.y; y < o.y + s.y; y += 3) fg->AddLine(ImVec2(o.x, y), ImVec2(o.x + s.x, y), line, 1.0f);
  }
}

// ---- The column city ----

struct Point {
  float x, y, z;
};

// Looks down on the point (0, 2.6, 0). p and q are the vertical and horizontal parts of the unit
// view direction, so p² + q² must be 1; at d = 31 they're about 0.999 and 0.053, almost straight
// down. The focal length is in pixels.
struct Camera {
  float ox, oy, width, height, sin_yaw, cos_yaw, distance, p, q, focal;
  static constexpr float kTargetHeight = 2.6f;
  float depth(const Point& v) const {
    // f is the ground distance towards the camera's side, and s in project is the distance across
    // it.
    const float f = sin_yaw * v.x + cos_yaw * v.z;
    return distance - q * f - p * (v.y - kTargetHeight);
  }
  ImVec2 project(const Point& v) const {
    const float f = sin_yaw * v.x + cos_yaw * v.z;
    const float s = cos_yaw * v.x - sin_yaw * v.z;
    const float dy = v.y - kTargetHeight;
    // The floor of 2 keeps points near or behind the camera from dividing by zero or flipping
    // over. depth leaves it out, since it only ranks faces.
    const float k = focal / std::max(distance - q * f - p * dy, 2.0f);
    return ImVec2(ox + width / 2 + s * k, oy + height / 2 - (q * dy - p * f) * k);
  }
};

// Corners of a column side are listed with the bottom edge first, because the fade in draw_city
// takes corners 0 and 1 as the foot. `column` marks a top, which gets specks and shadows.
struct Face {
  Point corner[4];
  u32 colour;
  float depth;
  s32 column;  // -1 for anything but a column top
  u8 side;
};

// x and z are the centre on the ground; the column rises from y = 0 to its height.
struct Column {
  float x, z, width, depth, height;
  u32 seed;
};

// Uses the low 16 bits only, giving 65536 steps from 0 to 1 with both ends included.
float unit(u32 x) { return static_cast<float>(x & 0xFFFF) / 65535.0f; }

// A fixed mix of the number's bits: the same input gives the same value each frame, so brightness
// and specks stay put without being stored.
float r_hash(u32 n) {
  u32 x = n;
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return unit(x);
}

float cell_key(u32 i) {
  u32 x = i * 0x7D7B7073u + 0x767F4D91u;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return unit(x);
}

const std::array<Column, 90>& columns() {
  static const std::array<Column, 90> table = [] {
    std::array<u32, 120> cells{};
    for (u32 i = 0; i < 120; ++i) cells[i] = i;
    // Picks 90 of the 120 cells by sorting on a hash, which leaves 30 gaps. Two cells can share a
    // key, so the index breaks ties and the order is the same with any sort.
    std::sort(cells.begin(), cells.end(), [](u32 a, u32 b) {
      const float ka = cell_key(a), kb = cell_key(b);
      return ka != kb ? ka < kb : a < b;
    });
    std::array<Column, 90> out{};
    for (int k = 0; k < 90; ++k) {
      const u32 i = cells[k];
      // Different for each cell, so it also serves as the column's identity when shadows are
      // drawn.
      const u32 seed = 47 * i + 809;
      // Cells form a 12 by 10 grid centred on the origin. Cell 0 sits at x = -5.5 × 2.25 = -12.375
      // and z = -4.5 × 1.72 = -7.74; heights run from 3.3 to 11.9.
      out[k] = Column{(static_cast<float>(i % 12) - 5.5f) * 2.25f,
                      (static_cast<float>(i / 12) - 4.5f) * 1.72f,
                      1.58f,
                      1.36f,
                      3.3f + 8.6f * r_hash(seed),
                      seed};
    }
    return out;
  }();
  return table;
}

// Room for the worst case: 90 columns with a top and at most two visible sides make 270 faces, and
// four pairs of cubes add 48, 318 in all. More columns or cubes need a larger limit.
constexpr int kMaxFaces = 320;

void draw_city(ImDrawList* draw, ImVec2 o, ImVec2 s, float t) {
  if (s.x <= 0 || s.y <= 0) return;
  draw->PushClipRect(o, ImVec2(o.x + s.x, o.y + s.y), true);
  float yaw = 0.025f + 0.035f * std::sin(0.045f * t);
  const float u = std::clamp(t / 6.0f, 0.0f, 1.0f);
  // Eases the camera from 31 down to 30 over the first six seconds, then holds. At t = 3, u is 0.5
  // and d is 30.5.
  float d = 31 - (3 - 2 * u) * u * u;
  if (!std::isfinite(t)) {
    yaw = 0.025f;
    d = 31;
  }
  Camera cam{};
  cam.ox = o.x;
  cam.oy = o.y;
  cam.width = s.x;
  cam.height = s.y;
  cam.sin_yaw = std::sin(yaw);
  cam.cos_yaw = std::cos(yaw);
  // The camera stands d above its target and 1.65 to the side; this is the straight distance,
  // which makes p and q a unit pair.
  cam.distance = std::sqrt(d * d + 1.65f * 1.65f);
  cam.p = d / cam.distance;
  cam.q = 1.65f / cam.distance;
  cam.focal = 0.92f * s.y;
  draw->AddRectFilled(o, ImVec2(o.x + s.x, o.y + s.y), rgba(22, 22, 24, 255));
  const ImVec2 glow_at = cam.project(Point{0, 4, 0});
  // Eight faint discs on one centre, so their alpha adds up towards the middle and reads as a soft
  // glow.
  for (int k = 8; k >= 1; --k) draw->AddCircleFilled(glow_at, (0.12f + 0.032f * k) * s.y, rgba(29, 45, 102, 5), 32);

  // One buffer serves every call and is refilled from index 0, so two calls must not overlap.
  static std::array<Face, kMaxFaces> faces;
  int count = 0;
  const auto add = [&](const Face& f) {
    // Faces beyond the limit are dropped without notice.
    if (count < kMaxFaces) faces[count++] = f;
  };
  // Depth is the mean over the four corners, which the sort below uses to order whole faces.
  const auto finish = [&](Face f) {
    float sum = 0;
    for (const Point& c : f.corner) sum += cam.depth(c);
    f.depth = sum / 4;
    add(f);
  };
  // The camera's position on the ground, used to decide which column sides it can see.
  const float cx = 1.65f * cam.sin_yaw, cz = 1.65f * cam.cos_yaw;
  const auto& cols = columns();
  for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
    const Column& c = cols[i];
    const float dist = std::hypot(c.x, c.z);
    // A random brightness from 0.66 to 1.05, dimmed with distance from the centre: nothing up to
    // 7, half the dimming (× 0.81) at 11.5, and the full × 0.62 from 16 on.
    const float b = (0.66f + 0.39f * r_hash(c.seed + 5)) * (1 - 0.38f * std::clamp((dist - 7) / 9, 0.0f, 1.0f));
    const float g = std::max(0.0f, 1 - dist / 14);
    const u32 col_a = rgba(static_cast<int>(48 * b), static_cast<int>(53 * b), static_cast<int>(65 * b + 14 * g), 255);
    const u32 col_b = rgba(static_cast<int>(69 * b), static_cast<int>(74 * b), static_cast<int>(87 * b + 15 * g), 255);
    const u32 col_top = rgba(static_cast<int>(174 * b), static_cast<int>(180 * b), static_cast<int>(195 * b), 255);
    const float x0 = c.x - c.width / 2, x1 = c.x + c.width / 2, z0 = c.z - c.depth / 2, z1 = c.z + c.depth / 2;
    const float h = c.height;
    finish(Face{{{x0, h, z0}, {x1, h, z0}, {x1, h, z1}, {x0, h, z1}}, col_top, 0, i, 0});
    // A side shows only if the camera is beyond its plane. The two x tests exclude each other, as
    // do the two z tests, so a column adds two sides at most.
    if (cx > x1) finish(Face{{{x1, 0, z0}, {x1, 0, z1}, {x1, h, z1}, {x1, h, z0}}, col_a, 0, -1, 1});
    if (cx < x0) finish(Face{{{x0, 0, z1}, {x0, 0, z0}, {x0, h, z0}, {x0, h, z1}}, col_b, 0, -1, 1});
    if (cz > z1) finish(Face{{{x1, 0, z1}, {x0, 0, z1}, {x0, h, z1}, {x1, h, z1}}, col_b, 0, -1, 1});
    if (cz < z0) finish(Face{{{x0, 0, z0}, {x1, 0, z0}, {x1, h, z0}, {x0, h, z0}}, col_a, 0, -1, 1});
  }
  const Point centres[4] = {{-8.5f, 11.0f, -4.7f}, {7.6f, 11.3f, -4.0f}, {-7.8f, 11.4f, 6.3f}, {-1.0f, 12.1f, -0.3f}};
  // Each row indexes the cube corners built below, where bit 1 of the index selects z, bit 2 x and
  // bit 4 y. Row n must stay paired with normals[n]: row 0 has the four corners without bit 4, the
  // face pointing down.
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  const Point normals[6] = {{0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
  // The same camera position as in `cam`, written in world coordinates for the facing test.
  const Point eye{1.65f * cam.sin_yaw, 2.6f + d, 1.65f * cam.cos_yaw};
  for (int i = 0; i < 4; ++i) {
    Point centre = centres[i];
    centre.y += 0.25f * std::sin(1.6f * i + 0.5f * t);
    // Each cube holds a smaller one with the same centre that turns at a different rate about one
    // axis.
    for (int inner = 0; inner < 2; ++inner) {
      const float half = inner ? 0.86f : 1.37f;
      const float a = 0.42f * i + 0.11f * t, bb = 1.4f * i + (inner ? 0.21f : 0.29f) * t, cc = 1.4f * i + 0.2f * t;
      // Three rotations in turn, used for corners and normals alike, so that the lighting follows
      // the cube.
      const auto turn = [&](Point v) {
        const float x1 = v.x * std::cos(cc) - v.y * std::sin(cc), y1 = v.x * std::sin(cc) + v.y * std::cos(cc);
        const float y2 = y1 * std::cos(bb) - v.z * std::sin(bb), z2 = y1 * std::sin(bb) + v.z * std::cos(bb);
        return Point{z2 * std::cos(a) - x1 * std::sin(a), z2 * std::sin(a) + x1 * std::cos(a), y2};
      };
      Point corner[8];
      for (int k = 0; k < 8; ++k) {
        const Point local{(k & 2) ? half : -half, (k & 4) ? half : -half, (k & 1) ? half : -half};
        const Point w = turn(local);
        corner[k] = Point{centre.x + w.x, centre.y + w.y, centre.z + w.z};
      }
      for (int f = 0; f < 6; ++f) {
        const Point n = turn(normals[f]);
        const float light = std::max(0.0f, 0.93f * n.y - 0.31f * n.x + 0.17f * n.z);
        // Measured from the cube's centre, not the face's. The sign only selects the alpha: faces
        // turned away are still drawn, fainter, because the cubes are see-through.
        const float facing = n.x * (eye.x - centre.x) + n.y * (eye.y - centre.y) + n.z * (eye.z - centre.z);
        const int alpha = facing > 0 ? (inner ? 104 : 63) : (inner ? 56 : 31);
        finish(Face{{corner[quads[f][0]], corner[quads[f][1]], corner[quads[f][2]], corner[quads[f][3]]},
                    rgba(static_cast<int>(61 + 62 * light), static_cast<int>(71 + 62 * light),
                         static_cast<int>(97 + 71 * light), alpha),
                    0,
                    -1,
                    0});
      }
    }
  }
  // Farthest first, as the draw list has no depth test and later faces simply paint over earlier
  // ones.
  std::sort(faces.begin(), faces.begin() + count, [](const Face& x, const Face& y) { return x.depth > y.depth; });
  for (int f = 0; f < count; ++f) {
    const Face& face = faces[f];
    ImVec2 screen[4];
    for (int k = 0; k < 4; ++k) screen[k] = cam.project(face.corner[k]);
    const float winding = (screen[1].x - screen[0].x) * (screen[2].y - screen[0].y) -
                          (screen[1].y - screen[0].y) * (screen[2].x - screen[0].x);
    // ImGui's edge smoothing expects clockwise corners, which give a positive value here because
    // screen y points down. Swapping corners 1 and 3 reverses the direction around the same
    // outline.
    if (winding < 0) std::swap(screen[1], screen[3]);
    const int first = draw->VtxBuffer.Size;
    draw->AddConvexPolyFilled(screen, 4, face.colour);
    if (face.side) {
      const ImVec2 bottom((screen[0].x + screen[1].x) / 2, (screen[0].y + screen[1].y) / 2);
      const ImVec2 top((screen[2].x + screen[3].x) / 2, (screen[2].y + screen[3].y) / 2);
      const ImVec2 axis(top.x - bottom.x, top.y - bottom.y);
      const float length2 = axis.x * axis.x + axis.y * axis.y;
      const ImVec4 face_c = ImGui::ColorConvertU32ToFloat4(face.colour);
      // The same grey as the fill behind the city, so the foot of each column melts into the
      // ground.
      const ImVec4 floor_c(22 / 255.0f, 22 / 255.0f, 24 / 255.0f, 1);
      for (int v = first; v < draw->VtxBuffer.Size; ++v) {
        ImDrawVert& vert = draw->VtxBuffer[v];
        float e = 0;
        if (length2 > 0.0009f) {
          const float tt =
              std::clamp(((vert.pos.x - bottom.x) * axis.x + (vert.pos.y - bottom.y) * axis.y) / length2, 0.0f, 1.0f);
          // Smooth step from the floor colour at the foot to the full colour at the top edge;
          // halfway up it is 0.5.
          e = (3 - 2 * tt) * tt * tt;
        }
        const float own = ImGui::ColorConvertU32ToFloat4(vert.col).w;
        vert.col = ImGui::ColorConvertFloat4ToU32(ImVec4(floor_c.x + (face_c.x - floor_c.x) * e,
                                                         floor_c.y + (face_c.y - floor_c.y) * e,
                                                         floor_c.z + (face_c.z - floor_c.z) * e, own));
      }
    }
    // Drawn straight after the top itself, so that nearer faces still to come can cover the
    // details.
    if (face.column >= 0) {
      const Column& c = cols[face.column];
      const float x0 = c.x - c.width / 2, z0 = c.z - c.depth / 2, h = c.height;
      const auto quad = [&](float ax, float az, float bx, float bz, u32 colour) {
        const ImVec2 q[4] = {cam.project({ax, h, az}), cam.project({bx, h, az}), cam.project({bx, h, bz}),
                             cam.project({ax, h, bz})};
        draw->AddQuadFilled(q[0], q[1], q[2], q[3], colour);
      };
      for (int k = 0; k < 24; ++k) {
        const u32 n = c.seed + 173 * k;
        // The offset is at most 0.92 of the width and the speck at most 0.05, so specks end by
        // 0.97 and stay on the top.
        const float sx = x0 + (0.04f + 0.88f * r_hash(n + 1)) * c.width;
        const float sz = z0 + (0.04f + 0.88f * r_hash(n + 2)) * c.depth;
        const float w = (0.018f + 0.032f * r_hash(n + 3)) * c.width, dd = (0.018f + 0.032f * r_hash(n + 4)) * c.depth;
        quad(sx, sz, sx + w, sz + dd, k % 2 == 0 ? rgba(9, 12, 20, 22) : rgba(235, 237, 244, 18));
      }
      int shadows = 0;
      for (const Column& other : cols) {
        // At most four shadows fall on a top, taken in table order and not by size.
        if (shadows >= 4) break;
        if (other.seed == c.seed || other.height <= c.height) continue;
        const float delta = other.height - c.height;
        // A shadow shifts with the height difference: a column 2 units taller casts its outline
        // 0.62 towards +x and 0.34 towards -z.
        const float ox0 = other.x - other.width / 2 + 0.31f * delta, ox1 = ox0 + other.width;
        const float oz0 = other.z - other.depth / 2 - 0.17f * delta, oz1 = oz0 + other.depth;
        // Cuts the shadow to the part that overlaps this top; an empty overlap draws nothing and
        // doesn't count towards the four.
        const float ix0 = std::max(ox0, x0), ix1 = std::min(ox1, x0 + c.width);
        const float iz0 = std::max(oz0, z0), iz1 = std::min(oz1, z0 + c.depth);
        if (ix0 >= ix1 || iz0 >= iz1) continue;
        quad(ix0, iz0, ix1, iz1, rgba(8, 12, 25, 92));
        ++shadows;
      }
    }
  }
  // Seven lights circle at radii from 4 to 6.28, the outer ones faster. They are drawn after the
  // sorted faces, so no column hides them.
  for (int k = 0; k < 7; ++k) {
    const float phi = (0.4f + 0.033f * k) * t + 0.897f * k;
    const float r = 4 + 0.38f * k;
    const ImVec2 at = cam.project(Point{r * std::cos(phi), 10.3f + 1.5f * std::sin(1.3f * phi), r * std::sin(phi)});
    const bool warm = k == 1 || k == 5;
    draw->AddCircleFilled(at, 7, warm ? rgba(188, 80, 66, 10) : rgba(123, 157, 230, 12), 12);
    draw->AddCircleFilled(at, 3.2f, warm ? rgba(220, 108, 87, 35) : rgba(161, 190, 244, 45), 10);
    draw->AddCircleFilled(at, 1.3f, rgba(225, 228, 242, 130), 8);
  }
  // Darkens the four borders towards the edges. Colours are passed as upper left, upper right,
  // lower right, lower left, so the two `dark` values must sit on the outer side.
  const u32 dark = rgba(0, 0, 0, 155), clear = rgba(0, 0, 0, 0);
  const ImVec2 e(o.x + s.x, o.y + s.y);
  draw->AddRectFilledMultiColor(o, ImVec2(o.x + 0.18f * s.x, e.y), dark, clear, clear, dark);
  draw->AddRectFilledMultiColor(ImVec2(e.x - 0.18f * s.x, o.y), e, clear, dark, dark, clear);
  draw->AddRectFilledMultiColor(o, ImVec2(e.x, o.y + 0.16f * s.y), dark, dark, clear, clear);
  draw->AddRectFilledMultiColor(ImVec2(o.x, e.y - 0.16f * s.y), e, clear, clear, dark, dark);
  draw->PopClipRect();
}

// ---- The emblem ----

constexpr float kOctagon[8][2] = {{-0.7277f, -1.07565f}, {0.9277f, -0.92435f}, {1.019f, -0.805f}, {0.841f, 0.975f},
                                  {0.7277f, 1.07565f},   {-0.9277f, 0.92435f}, {-1.019f, 0.805f}, {-0.841f, -0.975f}};

// `out` must have room for eight points. Corners 0 and 4 lie exactly opposite each other through
// the centre, which glass uses as its gradient axis.
void octagon(ImVec2 centre, float f, ImVec2* out) {
  for (int i = 0; i < 8; ++i) out[i] = ImVec2(centre.x + kOctagon[i][0] * f, centre.y + kOctagon[i][1] * f);
}

}  // namespace

namespace gamecube_background {

void glass(ImDrawList* draw, const ImVec2* points, u32 a, u32 b) {
  // Taken before the polygon is added, so that only its own vertices are shaded.
  const int first = draw->VtxBuffer.Size;
  draw->AddConvexPolyFilled(points, 8, a);
  shade_linear(draw, first, points[0], points[4], a, b);
}

}  // namespace gamecube_background

void draw_gamecube_background(ImDrawList* draw, ImVec2 o, ImVec2 s, double time) {
  draw->AddRectFilledMultiColor(o, ImVec2(o.x + s.x, o.y + s.y), rgba(13, 10, 29, 255), rgba(28, 18, 56, 255),
                                rgba(17, 12, 37, 255), rgba(9, 7, 20, 255));
  // The height sets the upper limit. At 1920 by 1080 the first term is 0.7 × 768 = 537.6 and the
  // limit 0.42 × 1080 = 453.6, so f is 453.6.
  const float f = std::min(0.7f * std::max(0.46f * s.y, 0.4f * s.x), 0.42f * s.y);
  const ImVec2 q(o.x + s.x / 2, o.y + s.y / 2);
  for (int i = 1; i <= 16; ++i) draw->AddCircleFilled(q, (0.3f + 0.064f * i) * f, rgba(84, 64, 166, 4), 64);
  // The emblem drifts up and down by 1.7% of the height, about once in seven seconds, while the
  // halo behind it stays still.
  const ImVec2 e(q.x, q.y + 0.017f * s.y * static_cast<float>(std::sin(0.9 * time)));
  ImVec2 pts[8];
  // A copy shifted right and up goes in first, so the main pane covers most of it and it reads as
  // the far side of thick glass.
  octagon(ImVec2(e.x + 0.053f * f, e.y - 0.069f * f), f, pts);
  gamecube_background::glass(draw, pts, rgba(56, 94, 112, 122), rgba(33, 77, 81, 122));
  draw->AddPolyline(pts, 8, rgba(114, 141, 176, 154), ImDrawFlags_Closed, 1.0f);
  ImVec2 main[8];
  octagon(e, f, main);
  gamecube_background::glass(draw, main, rgba(89, 126, 126, 190), rgba(36, 27, 100, 190));
  ImVec2 l975[8], l936[8], l905[8];
  octagon(e, 0.975f * f, l975);
  octagon(e, 0.936f * f, l936);
  octagon(e, 0.905f * f, l905);
  // Nested panes, from large to small. Each covers the middle of the one before, and the uncovered
  // rims form the bevel.
  gamecube_background::glass(draw, l975, rgba(139, 167, 172, 149), rgba(66, 56, 147, 149));
  gamecube_background::glass(draw, l936, rgba(34, 53, 76, 220), rgba(23, 17, 61, 220));
  gamecube_background::glass(draw, l905, rgba(77, 113, 110, 185), rgba(33, 23, 82, 185));
  draw->AddPolyline(main, 8, rgba(181, 181, 228, 145), ImDrawFlags_Closed, 1.0f);
  draw->AddPolyline(l905, 8, rgba(149, 161, 201, 92), ImDrawFlags_Closed, 1.0f);
  // Highlights along the top edge and the upper left corner cut, with a dimmer violet one along
  // the bottom edge.
  draw->AddLine(l975[0], l975[1], rgba(210, 236, 226, 162), 2.0f);
  draw->AddLine(l975[7], l975[0], rgba(194, 221, 219, 140), 1.7f);
  draw->AddLine(l975[4], l975[5], rgba(133, 114, 224, 147), 2.0f);
}

void draw_ps2_startup_background(ImDrawList* draw, ImVec2 origin, ImVec2 size, float time) {
  draw_city(draw, origin, size, time);
}

void draw_crt_background(const ImVec2& position, const ImVec2& size) {
  const LauncherTheme fallback{};
  // Without a current theme, a default-constructed one supplies the colours and the background
  // kind.
  const LauncherTheme& th = g_th != nullptr ? *g_th : fallback;
  ImDrawList* bg = ImGui::GetBackgroundDrawList();
  const double time = ImGui::GetTime();
  switch (th.background_kind) {
    case kBackgroundStartupScene: draw_ps2_startup_background(bg, position, size, static_cast<float>(time)); return;
    case kBackgroundAnimatedScene: draw_gamecube_background(bg, position, size, time); return;
    // Takes the remaining kinds, the swirl among them, which draw_default adds itself.
    default: draw_default(bg, position, size, th, time);
  }
}
