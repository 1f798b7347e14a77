// A guest Window pane cut into quads: the content, grown by its inflation, and one, four or eight frame
// parts around it, each textured from its anchor corner with the frame's flip.
#include "native/menu/menu_layout_reader.hpp"

namespace sablon::menu {
namespace {

constexpr u32 kInflation = 212;  // left, right, top, bottom
constexpr u32 kContentColors = 228;
constexpr u32 kContentSetCount = 245;
constexpr u32 kContentSets = 248;
constexpr u32 kFrameTable = 252;
constexpr u32 kFrameCount = 256;

constexpr u32 kMaterialCount = 80;
constexpr u32 kMaterialStorage = 88;

constexpr u8 kFlipFromEntry = 6;
constexpr u8 kLastFlip = 5;

enum Corner : u8 { kTopLeft, kTopRight, kBottomRight, kBottomLeft };
// Column and row of each quad corner.
constexpr u8 kColumn[4] = {0, 1, 1, 0};
constexpr u8 kRow[4] = {0, 0, 1, 1};

// Texture coordinates of the texture's top-left, top-right, bottom-left and bottom-right per flip.
constexpr float kFlips[6][4][2] = {
    {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}, {{0, 1}, {1, 1}, {0, 0}, {1, 0}},
    {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}, {{1, 0}, {1, 1}, {0, 0}, {0, 1}},
};
// The flip table's entry for a quad corner.
constexpr u32 kFlipCorner[4] = {0, 1, 3, 2};

struct Size {
  float width;
  float height;
};

class WindowCutter {
 public:
  WindowCutter(const Reader& in, u32 pane, u32 draw_info, const WiiMenuView& view, WiiMenuWindowPictures& out)
      : in_(in), pane_(pane), draw_info_(draw_info), view_(view), out_(out) {}

  u32 frame_table = 0;

  u32 frame_material(u32 frame) const {
    const u32 material = in_.word(frame_table + 8 * frame + 4);
    if (material == 0 || in_.word(material) != in_.classes().material) {
      throw std::runtime_error("Unbound Wii Menu Window border material");
    }
    return material;
  }

  // The first texture's size of a material, or nothing when it has no texture maps.
  bool texture_size(u32 material, Size& size) const {
    if (Counts{in_.word(material + kMaterialCount)}.texture_maps() == 0) return false;
    const u32 image = in_.word(in_.word(material + kMaterialStorage) + 8);
    size = {static_cast<float>((image & 0x3FF) + 1), static_cast<float>((image >> 10 & 0x3FF) + 1)};
    return true;
  }

  void add(const QuadInput& quad) {
    if (out_.count >= kWiiMenuWindowParts) throw std::runtime_error("Unbounded Wii Menu Window border count");
    out_.pictures[out_.count++] = prepare_with_retry(in_, pane_, draw_info_, view_, &quad);
  }

  void frame_part(u32 frame, Corner anchor, float x, float y, float width, float height, u8 flip) {
    const u32 material = frame_material(frame);
    Size texture{};
    if (!texture_size(material, texture)) return;
    if (flip == kFlipFromEntry) flip = in_.byte(frame_table + 8 * frame);
    if (flip > kLastFlip) throw std::runtime_error("Invalid Wii Menu Window border flip/texture");
    const auto& t = kFlips[flip];
    const auto& h = t[kFlipCorner[anchor]];
    // Flips 3 and 5 turn the texture a quarter: the part's x runs along the texture's t.
    const bool turned = flip == 3 || flip == 5;
    const u32 along_x = turned ? 1 : 0, along_y = turned ? 0 : 1;
    const float extent_x = turned ? texture.height : texture.width;
    const float extent_y = turned ? texture.width : texture.height;
    const float step_x = width / ((t[1][along_x] - t[0][along_x]) * extent_x);
    const float step_y = height / ((t[2][along_y] - t[0][along_y]) * extent_y);
    QuadInput quad{};
    quad.material = material;
    quad.sets = 1;
    quad.x = x;
    quad.y = y;
    quad.width = width;
    quad.height = height;
    for (u32 k = 0; k < 4; ++k) {
      for (u32 c = 0; c < 4; ++c) quad.colors[k][c] = 255;
      const float dx = static_cast<float>(kColumn[k]) - static_cast<float>(kColumn[anchor]);
      const float dy = static_cast<float>(kRow[k]) - static_cast<float>(kRow[anchor]);
      quad.uv[0][k][along_x] = h[along_x] + dx * step_x;
      quad.uv[0][k][along_y] = h[along_y] + dy * step_y;
    }
    add(quad);
  }

 private:
  const Reader& in_;
  u32 pane_;
  u32 draw_info_;
  const WiiMenuView& view_;
  WiiMenuWindowPictures& out_;
};

}  // namespace

WiiMenuWindowPictures prepare_window_pictures(const Reader& in, u32 pane, u32 draw_info, const WiiMenuView& view) {
  WiiMenuWindowPictures out{};
  if (in.word(pane + kPaneClass) != in.classes().window) throw std::runtime_error("Unbound Wii Menu Window class");
  const u32 frames = in.byte(pane + kFrameCount);
  WindowCutter cut{in, pane, draw_info, view, out};
  cut.frame_table = in.word(pane + kFrameTable);
  if (frames != 0 && frames != 1 && frames != 4 && frames != 8) {
    throw std::runtime_error("Unsupported Wii Menu Window frame count");
  }
  if (frames != 0 && cut.frame_table == 0) throw std::runtime_error("Missing Wii Menu Window frames");

  const float width = in.real(pane + kPaneWidth);
  const float height = in.real(pane + kPaneHeight);
  const u32 position = in.byte(pane + kPaneBasePosition);
  if (!(width >= 0) || !(height >= 0) || position >= 9) throw std::runtime_error("Invalid Wii Menu Window geometry");
  const float x0 = static_cast<float>(position % 3) * (-width / 2);
  const float y0 = static_cast<float>(position / 3) * (-height / 2);

  Size first{}, last{};
  if (frames != 0) {
    cut.texture_size(cut.frame_material(0), first);
    cut.texture_size(cut.frame_material(frames == 1 ? 0 : 3), last);
  }
  const float left = first.width, top = first.height, right = last.width, bottom = last.height;

  QuadInput content{};
  content.material = in.word(pane + kPaneMaterial);
  content.sets = in.byte(pane + kContentSetCount);
  if (content.sets > 8) throw std::runtime_error("Invalid Wii Menu Window content coordinates");
  const float grow_left = in.real(pane + kInflation), grow_right = in.real(pane + kInflation + 4);
  const float grow_top = in.real(pane + kInflation + 8), grow_bottom = in.real(pane + kInflation + 12);
  content.x = x0 + left - grow_left;
  content.y = y0 + top - grow_top;
  content.width = grow_left + (width - left) - right + grow_right;
  content.height = grow_top + (height - top) - bottom + grow_bottom;
  const u8* colors = in.bytes(pane + kContentColors, 16);
  const u32 sets = content.sets > 0 ? in.word(pane + kContentSets) : 0;
  for (u32 k = 0; k < 4; ++k) {
    std::memcpy(content.colors[k], colors + 4 * kGuestCorner[k], 4);
    for (u32 set = 0; set < content.sets; ++set) {
      const u32 at = sets + 32 * set + 8 * kGuestCorner[k];
      content.uv[set][k][0] = in.real(at);
      content.uv[set][k][1] = in.real(at + 4);
    }
  }
  cut.add(content);

  if (frames == 1 || frames == 4) {
    const u32 f[4] = {0, frames == 1 ? 0u : 1u, frames == 1 ? 0u : 3u, frames == 1 ? 0u : 2u};
    const u8 flip[4] = {
        static_cast<u8>(frames == 1 ? 0 : kFlipFromEntry), static_cast<u8>(frames == 1 ? 1 : kFlipFromEntry),
        static_cast<u8>(frames == 1 ? 4 : kFlipFromEntry), static_cast<u8>(frames == 1 ? 2 : kFlipFromEntry)};
    cut.frame_part(f[0], kTopLeft, x0, y0, width - right, top, flip[0]);
    cut.frame_part(f[1], kTopRight, x0 + width - right, y0, right, height - bottom, flip[1]);
    cut.frame_part(f[2], kBottomRight, x0 + left, y0 + height - bottom, width - left, bottom, flip[2]);
    cut.frame_part(f[3], kBottomLeft, x0, y0 + top, left, height - top, flip[3]);
  } else if (frames == 8) {
    const u8 e = kFlipFromEntry;
    cut.frame_part(0, kTopLeft, x0, y0, left, top, e);
    cut.frame_part(6, kTopLeft, x0 + left, y0, width - left - right, top, e);
    cut.frame_part(1, kTopRight, x0 + width - right, y0, right, top, e);
    cut.frame_part(5, kTopRight, x0 + width - right, y0 + top, right, height - top - bottom, e);
    cut.frame_part(3, kBottomRight, x0 + width - right, y0 + height - bottom, right, bottom, e);
    cut.frame_part(7, kBottomRight, x0 + left, y0 + height - bottom, width - left - right, bottom, e);
    cut.frame_part(2, kBottomLeft, x0, y0 + height - bottom, left, bottom, e);
    cut.frame_part(4, kBottomLeft, x0, y0 + top, left, height - top - bottom, e);
  }
  return out;
}

}  // namespace sablon::menu
