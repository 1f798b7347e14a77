// Guest memory with layout objects written into it, and renderer tables that record what the layout
// renderer asks of them, for tests of the native layout and text renderers.
#pragma once

#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/big_endian.hpp"
#include "native/menu/menu_picture.hpp"

namespace layout_test {

// MEM1 at its cached mirror; everything else is unmapped.
class GuestMemory {
 public:
  // 24 MiB, so valid addresses run from 0x80000000 up to but not including 0x81800000.
  static constexpr u32 kBase = 0x80000000;
  static constexpr u32 kSize = 0x01800000;

  // The vector starts zeroed. The builders below count on this: a field they do not write, such as
  // the multiply flag of the draw information, reads as zero.
  GuestMemory() : bytes_(kSize) {}

  // The access carries a pointer to this object, so the memory must stay in place and alive while
  // a renderer uses it.
  WiiMenuGuestAccess access(const WiiMenuClassTable* classes = nullptr) { return {this, &read, classes}; }

  // An address below kBase wraps to a large index, so at() throws for it as it does for one past
  // the end.
  void put8(u32 at, u8 v) { bytes_.at(at - kBase) = v; }
  void put16(u32 at, u16 v) { sablon::store_be16(span(at, 2), v); }
  void put32(u32 at, u32 v) { sablon::store_be32(span(at, 4), v); }
  void putf(u32 at, float v) { put32(at, std::bit_cast<u32>(v)); }
  void put(u32 at, const std::vector<u8>& v) { std::memcpy(span(at, static_cast<u32>(v.size())), v.data(), v.size()); }

 private:
  u8* span(u32 at, u32 length) {
    // The sum is taken in 64 bits, so a large length cannot wrap round and pass. A range that ends
    // exactly at kSize is accepted.
    if (at < kBase || u64{at - kBase} + length > kSize) throw std::out_of_range("test write outside MEM1");
    return bytes_.data() + (at - kBase);
  }
  // Unlike a write, which throws because the test itself is wrong, a read outside the memory
  // returns null, as an unmapped address would. The pointer looks into the live bytes, so later
  // writes show through it.
  static const u8* read(void* context, u32 address, u32 length) {
    auto* self = static_cast<GuestMemory*>(context);
    if (address < kBase || u64{address - kBase} + length > kSize) return nullptr;
    return self->bytes_.data() + (address - kBase);
  }
  std::vector<u8> bytes_;
};

// Bytes from hexadecimal text.
inline std::vector<u8> hex(const std::string& text) {
  std::vector<u8> out;
  // Takes two digits per byte; an odd digit at the end is dropped.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<u8>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return out;
}

// The counted items of a material, as a capacity or count word.
struct Shape {
  u32 maps = 0, srts = 0, generators = 0, stages = 0, indirect = 0;
  bool swap = false, channel = false, color = false, alpha = false, blend = false;
  u32 word() const {
    // Counts are not masked, so one too large for its field spills into the next. One map, one
    // generator and one stage give 0x10000000 | 0x00100000 | 0x200 = 0x10100200. The low five bits
    // stay clear.
    return maps << 28 | srts << 24 | generators << 20 | indirect << 15 | u32{swap} << 14 | stages << 9 |
           u32{channel} << 8 | u32{color} << 7 | u32{alpha} << 6 | u32{blend} << 5;
  }
};

// Where a material's sections were put.
struct MaterialAt {
  // Guest addresses, not offsets. A section that the shape leaves out has the same address as the
  // one after it, so writing through its field would damage that neighbour.
  u32 address, textures, srts, generators, channel, color, swap, alpha, blend, stages;
};

inline constexpr WiiMenuClassTable kClasses = kWiiMenuSystemClasses;

// A material of `shape` (capacity = count) with its storage at `storage`.
inline MaterialAt material(GuestMemory& m, u32 address, u32 storage, const Shape& shape) {
  m.put32(address, kClasses.material);
  // The capacity word is at +76 and the count word at +80. Both get the same value here, and a
  // test rewrites one of them to make them disagree.
  m.put32(address + 76, shape.word());
  m.put32(address + 80, shape.word());
  m.put32(address + 88, shape.word() != 0 ? storage : 0);
  for (u32 k = 0; k < 4; ++k) m.put16(address + 44 + 2 * k, 255);  // colour 1 white: plain by default
  MaterialAt at{};
  at.address = address;
  // The sections are packed in a fixed order with no gaps. For one map, one generator and one
  // stage, the generator is at storage + 32 and the stage at storage + 36.
  u32 p = storage;
  at.textures = p, p += 32 * shape.maps;
  at.srts = p, p += 20 * shape.srts;
  at.generators = p, p += 4 * shape.generators;
  at.channel = p, p += shape.channel ? 4 : 0;
  at.color = p, p += shape.color ? 4 : 0;
  at.swap = p, p += shape.swap ? 4 : 0;
  at.alpha = p, p += shape.alpha ? 4 : 0;
  at.blend = p, p += shape.blend ? 4 : 0;
  // Indirect entries take up room before the stages but have no address in MaterialAt.
  p += 4 * shape.indirect;
  at.stages = p;
  // Source 4 is coordinate set 0 and matrix 60 means no transform, so each generator passes set 0
  // through until a test overwrites it.
  for (u32 g = 0; g < shape.generators; ++g) m.put(at.generators + 4 * g, {1, static_cast<u8>(4), 60, 0});
  return at;
}

inline void color_register(GuestMemory& m, const MaterialAt& at, u32 n, std::array<s16, 4> c) {
  // Register 0 is at +36 and register 1 at +44. The components are signed 16-bit values, so a test
  // can go beyond 255.
  for (u32 k = 0; k < 4; ++k) m.put16(at.address + 36 + 8 * n + 2 * k, static_cast<u16>(c[k]));
}

// A GX texture object: format, size, image address and sampler word.
inline void texture_object(GuestMemory& m, u32 at, u32 format, u32 width, u32 height, u32 image = 0x00400000,
                           u32 sampler = 0) {
  m.put32(at, sampler);
  // Sizes are stored less one in ten bits each, so they must lie in 1..1024. Format 1 at 8 x 4
  // gives 0x00100C07.
  m.put32(at + 8, format << 20 | (height - 1) << 10 | (width - 1));
  // The address is kept in units of 32 bytes, so the low five bits of an unaligned image would be
  // lost.
  m.put32(at + 12, image >> 5);
}

struct PaneSpec {
  // Zero stands for no material. A zero set_storage likewise leaves the texture coordinates
  // unwritten.
  u32 material = 0;
  float width = 100, height = 40;
  u8 position = 0, alpha = 255;
  std::array<std::array<u8, 4>, 4> colors{
      {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}}};  // guest order
  u8 sets = 1;
  u32 set_storage = 0;
};

// A Picture pane with an identity matrix and set 0 running 0..1 over the quad.
inline void picture_pane(GuestMemory& m, u32 at, const PaneSpec& s) {
  m.put32(at, kClasses.picture);
  m.put32(at + 40, s.material);
  m.putf(at + 76, s.width);
  m.putf(at + 80, s.height);
  // The diagonal of the 3 x 4 matrix: +132, +152 and +172.
  for (u32 r = 0; r < 3; ++r) m.putf(at + 132 + 4 * (5 * r), 1.0f);
  m.put8(at + 204, s.position);
  m.put8(at + 206, s.alpha);
  for (u32 k = 0; k < 4; ++k) {
    for (u32 c = 0; c < 4; ++c) m.put8(at + 212 + 4 * k + c, s.colors[k][c]);
  }
  m.put8(at + 229, s.sets);
  m.put32(at + 232, s.set_storage);
  if (s.set_storage != 0) {
    // Guest corners run left to right and row by row, while the drawn quad goes round its edge, so
    // the last two change places on the way.
    const float guest_corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (u32 set = 0; set < s.sets; ++set) {
      for (u32 k = 0; k < 4; ++k) {
        // Set n is shifted by n along u, so set 1 runs from 1 to 2 and a test can tell which set
        // was read.
        m.putf(s.set_storage + 32 * set + 8 * k, guest_corners[k][0] + static_cast<float>(set));
        m.putf(s.set_storage + 32 * set + 8 * k + 4, guest_corners[k][1]);
      }
    }
  }
}

// Where a Window pane and its parts are put.
struct WindowAt {
  u32 pane = 0x80100000, content = 0x80200000, frames = 0x80110000;
  u32 frame_materials = 0x80210000, frame_storage = 0x80310000, content_storage = 0x80300000;
};

// Frame material n of one texture of `size` x `size`, drawn through the render table.
inline u32 window_frame_material(GuestMemory& m, const WindowAt& at, u32 n, u32 size) {
  // Each frame has 0x100 bytes for its material and as many for its storage, so frames do not
  // overlap.
  const u32 address = at.frame_materials + 0x100 * n;
  const MaterialAt made = material(m, address, at.frame_storage + 0x100 * n, Shape{.maps = 1, .generators = 1});
  texture_object(m, made.textures, 1, size, size);
  return address;
}

// A 100 x 40 Window pane at the origin with `frames` frame entries of (flip, material), of which it
// claims `count`, and a plain content material.
inline void window_pane(GuestMemory& m, const WindowAt& at, const std::vector<std::pair<u8, u32>>& frames, u8 count) {
  material(m, at.content, at.content_storage, Shape{});
  m.put32(at.pane, kClasses.window);
  m.put32(at.pane + 40, at.content);
  m.putf(at.pane + 76, 100);
  m.putf(at.pane + 80, 40);
  for (u32 r = 0; r < 3; ++r) m.putf(at.pane + 132 + 4 * (5 * r), 1.0f);
  m.put8(at.pane + 206, 255);
  for (u32 k = 0; k < 16; ++k) m.put8(at.pane + 228 + k, 255);
  m.put32(at.pane + 252, frames.empty() ? 0 : at.frames);
  // The count is passed apart from the list, so a window can claim more or fewer frames than it
  // has entries.
  m.put8(at.pane + 256, count);
  for (u32 f = 0; f < frames.size(); ++f) {
    // An entry is eight bytes: the flip at +0 and the material's address at +4.
    m.put8(at.frames + 8 * f, frames[f].first);
    m.put32(at.frames + 8 * f + 4, frames[f].second);
  }
}

// Draw information with an identity view matrix, no multiply, and an empty view rectangle.
inline void draw_info(GuestMemory& m, u32 at) {
  for (u32 r = 0; r < 3; ++r) m.putf(at + 4 + 4 * (5 * r), 1.0f);
}

inline WiiMenuView plain_view() {
  WiiMenuView v{};
  // Steps of five walk the diagonal of the flat 4 x 4 matrix.
  for (u32 r = 0; r < 4; ++r) v.projection[5 * r] = 1;
  v.viewport_width = 640;
  v.viewport_height = 528;
  v.depth_far = 1;
  v.scissor_width = 640;
  v.scissor_height = 528;
  v.depth_function = 3;
  return v;
}

// What the renderer stand-in was asked, in order.
struct Recorder {
  struct Mesh {
    u64 id;
    std::vector<float> vertices;
    std::vector<float> extra;
    u32 sets;
  };
  std::vector<std::string> calls;
  std::vector<Mesh> meshes;
  std::vector<u64> destroyed;
  // These two make creation return 0 and drawing return 0, so a test can follow the renderer's
  // failure paths.
  bool refuse_create = false;
  bool refuse_draw = false;
  // Starts at 1 because 0 is what a refused creation returns.
  u64 next_id = 1;
  GcWiiNativeDraw last_draw{};
  GcWiiNativeGuiDraw last_gui{};
  GcWiiNativeGuiMaskDraw last_mask{};
  GcWiiNativeGuiProductDraw last_product{};
  GcWiiNativeGuiProgramDraw last_program{};
};

// The tables hold plain function pointers that cannot capture a test's object, so the record is
// one shared static. It must be emptied between tests.
inline Recorder& recorder() {
  static Recorder r;
  return r;
}

inline u64 record_mesh(const char* via, const GcWiiNativeMesh& mesh, const float* extra, u32 sets) {
  Recorder& r = recorder();
  // The request is logged before it can be refused, so a failed creation still shows in calls.
  r.calls.push_back(std::string("create ") + via);
  if (r.refuse_create || sets > 4) return 0;  // the renderer takes at most four extra sets
  // The vertices are copied, nine floats each, because the mesh belongs to the caller.
  Recorder::Mesh stored{r.next_id++, {mesh.vertices, mesh.vertices + 9 * mesh.vertex_count}, {}, sets};
  if (extra != nullptr) stored.extra.assign(extra, extra + 2 * sets * mesh.vertex_count);
  r.meshes.push_back(stored);
  return stored.id;
}

inline u32 record_draw(const char* slot) {
  recorder().calls.push_back(std::string("draw ") + slot);
  return recorder().refuse_draw ? 0 : 1;
}

inline constexpr GcWiiNativeRenderApi kRender{
    1,
    0,
    [](const GcWiiNativeMesh* m) { return record_mesh("mesh", *m, nullptr, 0); },
    [](u64 id) -> u32 {
      // The mesh stays in meshes after it is destroyed, so its vertices can still be examined.
      recorder().calls.push_back("destroy " + std::to_string(id));
      recorder().destroyed.push_back(id);
      return 1;
    },
    [](const GcWiiNativeDraw* d) {
      recorder().last_draw = *d;
      return record_draw("mesh");
    },
    nullptr};
inline constexpr GcWiiNativeGuiApi kGui{1, 0, [](const GcWiiNativeGuiDraw* d) {
                                          recorder().last_gui = *d;
                                          return record_draw("gui");
                                        }};
inline constexpr GcWiiNativeGuiLayersApi kLayers{1, 0,
                                                 [](const GcWiiNativeGuiLayersDraw*) { return record_draw("layers"); }};
inline constexpr GcWiiNativeGuiMaskApi kMask{1, 0, [](const GcWiiNativeGuiMaskDraw* d) {
                                               recorder().last_mask = *d;
                                               return record_draw("mask");
                                             }};
inline constexpr GcWiiNativeGuiEffectsApi kEffects{
    1,
    0,
    [](const GcWiiNativeGuiMesh* m) { return record_mesh("effects", m->mesh, m->extra_texcoords, m->extra_sets); },
    [](const GcWiiNativeGuiCutoutDraw*) { return record_draw("cutout"); },
    [](const GcWiiNativeGuiAddDraw*) { return record_draw("add"); },
    [](const GcWiiNativeGuiProductDraw* d) {
      recorder().last_product = *d;
      return record_draw("product");
    }};
inline constexpr GcWiiNativeGuiProgramApi kProgram{
    1, 0,
    [](const GcWiiNativeGuiMesh* m) { return record_mesh("program", m->mesh, m->extra_texcoords, m->extra_sets); },
    [](const GcWiiNativeGuiProgramDraw* d) {
      recorder().last_program = *d;
      return record_draw("program");
    }};

// A context over `memory` with every table bound, the recorder emptied.
inline WiiMenuNative* context_with_all_tables(GuestMemory& memory, WiiMenuGuestAccess& access) {
  // The record is emptied first, so mesh ids start again at 1 for each context.
  recorder() = Recorder{};
  // The access is written to the caller's variable because its address goes to the context, and a
  // local one would be gone on return. The caller must also destroy the context.
  access = memory.access();
  WiiMenuNative* c = wii_menu_native_create(&access, &kRender);
  wii_menu_native_gui(c, &kGui);
  wii_menu_native_gui_layers(c, &kLayers);
  wii_menu_native_gui_mask(c, &kMask);
  wii_menu_native_gui_effects(c, &kEffects);
  wii_menu_native_gui_program(c, &kProgram);
  return c;
}

}  // namespace layout_test
