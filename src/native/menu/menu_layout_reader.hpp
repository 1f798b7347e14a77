// The big-endian reader of guest layout objects, and the steps that the picture, window and text
// preparations share. A refusal is a run-time error whose sentence names what was refused; nothing
// here writes guest memory.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/big_endian.hpp"
#include "native/menu/menu_picture.hpp"
#include "native/menu/menu_text.hpp"

namespace sablon::menu {

class Reader {
 public:
  struct Messages {
    const char* unreadable;
    const char* nonfinite;
    const char* past_the_end;  // a range that passes the end of the address space
  };
  static constexpr Messages kLayoutMessages{"Unreadable Wii Menu object range", "Nonfinite Wii Menu geometry",
                                            "Unreadable Wii Menu object range"};

  explicit Reader(const WiiMenuGuestAccess& access, Messages messages = kLayoutMessages)
      : access_(access), messages_(messages) {}

  const WiiMenuClassTable& classes() const {
    return access_.classes != nullptr ? *access_.classes : kWiiMenuSystemClasses;
  }

  // `length` bytes at `address`.
  const u8* bytes(u32 address, u32 length) const {
    if (u64{address} + length > 0x1'0000'0000ull) throw std::runtime_error(messages_.past_the_end);
    const u8* p = access_.read(access_.context, address, length);
    if (p == nullptr) throw std::runtime_error(messages_.unreadable);
    return p;
  }
  u8 byte(u32 address) const { return *bytes(address, 1); }
  u16 half(u32 address) const { return load_be16(bytes(address, 2)); }
  s16 signed_half(u32 address) const { return static_cast<s16>(half(address)); }
  u32 word(u32 address) const { return load_be32(bytes(address, 4)); }
  float real(u32 address) const { return finite(raw_real(address)); }
  float raw_real(u32 address) const { return std::bit_cast<float>(word(address)); }
  float finite(float value) const {
    if (!std::isfinite(value)) throw std::runtime_error(messages_.nonfinite);
    return value;
  }

 private:
  WiiMenuGuestAccess access_;
  Messages messages_;
};

// Fields of every layout pane.
inline constexpr u32 kPaneClass = 0;
inline constexpr u32 kPaneMaterial = 40;
inline constexpr u32 kPaneWidth = 76;
inline constexpr u32 kPaneHeight = 80;
inline constexpr u32 kPaneMatrix = 132;
inline constexpr u32 kPaneBasePosition = 204;
inline constexpr u32 kPaneAlpha = 206;

// The guest keeps corners as top-left, top-right, bottom-left, bottom-right; quads run around.
inline constexpr u32 kGuestCorner[4] = {0, 1, 3, 2};

// A material outside the fixed families: the preparation is tried once more as a GUI program.
class MaterialFamily : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An explicit quad cut from a Window pane; the pane still gives alpha, base position and matrix.
struct QuadInput {
  u32 material;
  u32 sets;  // 1..8
  float x;
  float y;
  float width;
  float height;
  u8 colors[4][4];    // quad corner order
  float uv[8][4][2];  // per set, quad corner order
};

// The coordinate sets of a quad: a Picture pane's, or those of an explicit quad.
struct Coordinates {
  const Reader& in;
  u32 pane;
  const QuadInput* quad;

  u32 sets() const;
  u32 storage() const;  // the Picture pane's set address
  // Quad corner `k` of set `set`.
  void corner(u32 storage_address, u32 set, u32 k, float& s, float& t) const;
};

// The texel blocks of a GX texture format: width and height in texels and bytes, or all 0 for a format
// that layouts do not draw.
struct TextureBlock {
  u32 width;
  u32 height;
  u32 bytes;
};
inline constexpr u32 kFormatC4 = 8;
inline constexpr u32 kFormatC8 = 9;
inline constexpr u32 kFormatC14X2 = 10;
constexpr TextureBlock texture_block(u32 format) {
  constexpr TextureBlock kBlocks[15] = {
      {8, 8, 32}, {8, 4, 32}, {8, 4, 32}, {4, 4, 32}, {4, 4, 32}, {4, 4, 32}, {4, 4, 64}, {0, 0, 0},
      {8, 8, 32}, {8, 4, 32}, {4, 4, 32}, {0, 0, 0},  {0, 0, 0},  {0, 0, 0},  {8, 8, 32},
  };
  return format < std::size(kBlocks) ? kBlocks[format] : TextureBlock{};
}
// The byte size of an image of a format with blocks.
constexpr u32 texture_bytes(const TextureBlock& block, u32 width, u32 height) {
  return (width + block.width - 1) / block.width * ((height + block.height - 1) / block.height) * block.bytes;
}

// Copies `text` into a caller's (buffer, size), cut short and always terminated.
inline void copy_message(char* buffer, std::size_t size, const char* text) {
  if (buffer == nullptr || size == 0) return;
  const std::size_t n = std::min(size - 1, std::strlen(text));
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

// Runs a preparation or lookup for a plain entry point: `*out` is written only on success, and the
// caller's message holds an empty text or the sentence of the refusal.
template <typename Out, typename Run>
int guarded(const WiiMenuGuestAccess* access, bool inputs, Out* out, char* message, std::size_t size,
            Reader::Messages messages, const char* missing, Run run) {
  if (access == nullptr || access->read == nullptr || !inputs || out == nullptr) {
    copy_message(message, size, missing);
    return 0;
  }
  try {
    *out = run(Reader{*access, messages});
  } catch (const std::runtime_error& e) {
    copy_message(message, size, e.what());
    return 0;
  }
  copy_message(message, size, "");
  return 1;
}

// The sentences with which a view is refused.
struct ViewMessages {
  const char* nonfinite_projection;
  const char* nonfinite_viewport;
  const char* invalid;
  const char* depth;
};
inline constexpr ViewMessages kLayoutViewMessages{"Nonfinite Wii Menu projection", "Nonfinite Wii Menu view",
                                                  "Invalid Wii Menu view",
                                                  "Wii Menu depth comparison needs a native shader family"};

// Checks `view` and copies it into `draw`, ORing its depth flags into the draw's.
void apply_view(const WiiMenuView& view, GcWiiNativeDraw& draw, const ViewMessages& messages = kLayoutViewMessages);

// A glyph of a guest font object, or a refusal with the font's sentence.
WiiMenuGlyph font_glyph(const WiiMenuGuestAccess& access, u32 font, u16 code);

WiiMenuPicture prepare_impl(const Reader& reader, u32 pane, u32 draw_info, const WiiMenuView& view,
                            const QuadInput* quad, bool program_path);
// prepare_impl, retried once on the GUI program path when the material fits no fixed family.
WiiMenuPicture prepare_with_retry(const Reader& reader, u32 pane, u32 draw_info, const WiiMenuView& view,
                                  const QuadInput* quad);
WiiMenuWindowPictures prepare_window_pictures(const Reader& reader, u32 pane, u32 draw_info, const WiiMenuView& view);

GcWiiNativeTexture texture(const Reader& reader, u32 texture_object);
GcWiiNativeTextureMatrix texture_transform(const Reader& reader, u32 srt);
// The transform that takes the first rectangle of coordinates onto the second (quad corner order).
GcWiiNativeTextureMatrix relative_uv(const float (&first)[4][2], const float (&second)[4][2]);

// A material's capacity or count word.
struct Counts {
  u32 word;
  u32 texture_maps() const { return word >> 28 & 0xF; }
  u32 texture_srts() const { return word >> 24 & 0xF; }
  u32 generators() const { return word >> 20 & 0xF; }
  u32 indirect_srts() const { return word >> 18 & 0x3; }
  u32 indirect_stages() const { return word >> 15 & 0x7; }
  bool swap_table() const { return word >> 14 & 1; }
  u32 tev_stages() const { return word >> 9 & 0x1F; }
  bool channel_control() const { return word >> 8 & 1; }
  bool material_color() const { return word >> 7 & 1; }
  bool alpha_compare() const { return word >> 6 & 1; }
  bool blend_mode() const { return word >> 5 & 1; }
};

// Where a material's storage sections lie, from its capacity word.
struct MaterialSections {
  u32 texture_objects;
  u32 texture_srts;
  u32 generators;
  u32 channel_control;
  u32 material_color;
  u32 swap_table;
  u32 alpha_compare;
  u32 blend_mode;
  u32 tev_stages;
};

struct MaterialInfo {
  u32 address;
  Counts capacity;
  Counts count;
  MaterialSections sections;
};

// The pixel equation that draws a material, as the fixed families tell them apart.
enum class Equation : u8 {
  kPlain,          // vertex colours, no texture
  kPlainTexture,   // one texture under the vertex colours
  kSingleTexture,  // one stage of two colours over one texture, white vertices
  kSingleRaster,   // one stage of raster colour, no texture
  kCutout,
  kOneImageGui,
  kMask,
  kAdd,
  kProduct,
  kLayered,
  kProgram,
};

struct MaterialPlan {
  MaterialInfo info;
  Equation equation;
  u32 kind;  // the single-stage kind or the two-texture row
  u32 mask_mode;
  u32 mask_alpha;
  u32 primary_map;
  bool uses_texture;
};

// The material steps of a preparation up to the texture maps: class, allocation, storage, the family
// and its checks, the blend flag and the two colours with the family's adjustments.
MaterialPlan plan_material(const Reader& reader, u32 pane, u32 material, bool program_path, WiiMenuPicture& picture);

// The family records, once the texture maps are read: their textures, and their coordinates before and
// after the maps' matrices.
struct TextureMaps {
  u32 count;
  GcWiiNativeTexture textures[3];
  GcWiiNativeTextureMatrix matrices[3];
  float unmapped[3][4][2];
  float mapped[3][4][2];
};
void family_records(const Reader& reader, const MaterialPlan& plan, const TextureMaps& maps, WiiMenuPicture& picture);

// One coordinate generator of a material: the coordinate set it reads and its 2x3 matrix, or the
// refusal that names what it lacks.
struct GeneratorMessages {
  const char* unsupported;
  const char* invalid_matrix;
  const char* missing_transform;
};
struct Generator {
  u32 set;
  GcWiiNativeTextureMatrix matrix;
};
Generator read_generator(const Reader& reader, const MaterialInfo& material, u32 n, u32 sets,
                         const GeneratorMessages& messages);

void program_material(const Reader& reader, u32 pane, const QuadInput* quad, const MaterialInfo& material,
                      WiiMenuPicture& picture);

}  // namespace sablon::menu
