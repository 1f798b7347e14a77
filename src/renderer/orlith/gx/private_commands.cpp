// Private extension subcommands (opcode 0x50) of the library's own stream: host pointers to resolved
// arrays, texture and TLUT loads, render-space viewports, debug groups, evictions, EFB copy parameters,
// offscreen rendering, sized and indexed draws and depth bias. Guest streams never reach this decoder.
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "base/big_endian.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/efb_copy.hpp"
#include "renderer/orlith/gx/frame_sink.hpp"
#include "renderer/orlith/gx/log_modules.hpp"
#include "renderer/orlith/gx/texture_cache.hpp"

namespace orlith::gx::fifo {
namespace {

using sablon::BigEndianReader;

// Codes kFirstArray to kLastArray form one range in which the distance from the first selects the
// attribute: 0x0012 addresses GX_VA_POS + 2. A new subcommand must stay out of that range, which
// is tested before the switch.
enum Subcommand : u16 {
  kRenderViewport = 0x0001,
  kRenderScissor = 0x0002,
  kFirstArray = 0x0010,
  kLastArray = 0x001F,
  kPushDebugGroup = 0x0020,
  kPopDebugGroup = 0x0021,
  kDebugMarker = 0x0022,
  kLoadTexture = 0x0030,
  kLoadTlut = 0x0031,
  kEvictTexture = 0x0032,
  kEvictTlut = 0x0033,
  kEvictCopy = 0x0034,
  kCopySource = 0x0035,
  kCopyDestination = 0x0036,
  kCopyHost = 0x0037,
  kDepthSnapshot = 0x0038,
  kBeginOffscreen = 0x0039,
  kEndOffscreen = 0x003A,
  kDrawSized = 0x0040,
  kDrawIndexed = 0x0041,
  kDepthBias = 0x1000,
};

// Host pointers cross the stream as 64-bit values written by this library.
template <typename T>
T* host_pointer(u64 value) {
  return reinterpret_cast<T*>(static_cast<std::uintptr_t>(value));
}

// Handlers read a run of fields and then call this once, instead of testing each read. A handler
// that acts on what it read, by indexing or by calling the sink, has to call it before doing so.
void check(const BigEndianReader& in) {
  if (!in.ok()) throw std::runtime_error("Private GX command runs past the end of its stream");
}

// A 16-bit length precedes the characters. The view borrows the stream's bytes and has no
// terminator, so whoever keeps the text longer than the payload must copy it.
std::string_view read_string(BigEndianReader& in) {
  const auto bytes = in.bytes(in.u16());
  check(in);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Sending the same pointer, size and byte order again returns early and leaves both the cached
// range and stateDirty alone. New contents at an unchanged address are therefore not noticed here.
// On a real change the cached range goes, as it describes the old data. The stride is not part of
// the command and keeps its value.
void set_array(u32 attr, BigEndianReader& in) {
  const u8* data = host_pointer<const u8>(in.u64());
  const u32 size = in.u32();
  const bool little = in.u8() == 1;
  check(in);
  VertexArray& array = g_gxState.arrays[attr];
  if (array.data == data && array.size == size && array.littleEndian == little) return;
  array.data = data;
  array.size = size;
  array.littleEndian = little;
  array.cachedRange = {};
  g_gxState.stateDirty = true;
}

// Fills in the resolved half of a texture slot; mode0 and mode1, from which the sampler is built,
// are left untouched. Clearing kObjNoStableIdentity lets has_stable_identity accept the object
// when its id is nonzero, so the sender must change the generation whenever the contents change.
void load_texture(BigEndianReader& in) {
  const u8 map = in.u8();
  const u8* data = host_pointer<const u8>(in.u64());
  const u32 width = in.u32();
  const u32 height = in.u32();
  const u32 format = in.u32();
  const u32 tlut = in.u32();
  const u8 mipmapped = in.u8();
  const u32 id = in.u32();
  const u32 generation = in.u32();
  check(in);
  if (map >= g_gxState.texObjs.size()) kFifoLog.fatal("GX_ORLITH_LOAD_TEXTURE: texture map {} out of range", map);
  GXTexObj_& obj = g_gxState.texObjs[map];
  obj.data = data;
  obj.width = width;
  obj.height = height;
  obj.format = static_cast<s32>(format);
  obj.tlutSlot = tlut;
  obj.flags = static_cast<u8>(mipmapped ? obj.flags | kTexObjMipmapped : obj.flags & ~kTexObjMipmapped);
  obj.flags &= static_cast<u8>(~kObjNoStableIdentity);
  obj.id = id;
  obj.generation = generation;
  g_gxState.stateDirty = true;
}

// Works like load_texture, for a palette slot: the identity becomes stable again, and the two
// register fields keep their values.
void load_tlut(BigEndianReader& in) {
  const u8 slot = in.u8();
  const u8* data = host_pointer<const u8>(in.u64());
  const u32 format = in.u32();
  const u16 entries = in.u16();
  const u32 id = in.u32();
  const u32 generation = in.u32();
  check(in);
  if (slot >= g_gxState.tlutObjs.size()) kFifoLog.fatal("GX_ORLITH_LOAD_TLUT: slot {} out of range", slot);
  GXTlutObj_& tlut = g_gxState.tlutObjs[slot];
  tlut.data = data;
  tlut.format = format;
  tlut.numEntries = entries;
  tlut.id = id;
  tlut.generation = generation;
  tlut.flags &= static_cast<u8>(~kObjNoStableIdentity);
  g_gxState.stateDirty = true;
}

// The opcode byte packs the primitive in its upper five bits and the vertex format in the lower
// three: 0x93 is primitive 0x90 with format 3. The vertex count is derived, so 96 bytes of 12-byte
// vertices make 8. It must fit the 16 bits that draw_prim receives. A length of 0 draws nothing
// and skips the layout checks.
void draw_sized(BigEndianReader& in) {
  const u8 opcode = in.u8();
  const u32 length = in.u32();
  check(in);
  if (length == 0) return;
  const u32 format = opcode & 7;
  const u32 size = vertex_size(format);
  // The test for 0 stands first so that the remainder is not taken with a zero divisor.
  if (size == 0 || length % size != 0) {
    kFifoLog.fatal("GX_ORLITH_DRAW_SIZED: {} bytes is not a whole number of size-{} vertices", length, size);
  }
  if (length / size > 0xFFFF) kFifoLog.fatal("GX_ORLITH_DRAW_SIZED: too many vertices ({})", length / size);
  const auto vertices = in.bytes(length);
  check(in);
  draw_prim(opcode & 0xF8, format, static_cast<u16>(length / size), vertices);
}

// The indices lie ahead of the vertices in the stream, so they must be taken first. The arrays are
// measured and prepared even when there are no indices and nothing gets recorded.
void draw_indexed(BigEndianReader& in) {
  const u8 opcode = in.u8();
  const u16 count = in.u16();
  const u32 index_count = in.u32();
  check(in);
  if ((opcode & 0xF8) != GX_TRIANGLES) {
    kFifoLog.fatal("GX_ORLITH_DRAW_INDEXED: primitive must be GX_TRIANGLES, got {}", opcode & 0xF8);
  }
  // Widened before multiplying: 0x80000000 indices times 2 would wrap to 0 in 32 bits and pass the
  // length check.
  const auto index_bytes = in.bytes(u64{index_count} * 2);
  const u32 format = opcode & 7;
  const auto vertices = in.bytes(u64{vertex_size(format)} * count);
  check(in);
  ArrayExtents extents{};
  machine_accumulate_array_sizes(format, count, vertices, extents);
  machine_prepare_arrays(extents, vertices.size(), u64{count} * 12);
  if (index_count == 0) return;
  // Indices travel in host order; copy them out so that their alignment does not matter.
  static std::vector<u16> indices;
  // The static buffer keeps its capacity from draw to draw and is overwritten by the next one, so
  // two threads must not decode indexed draws at once.
  indices.resize(index_count);
  std::memcpy(indices.data(), index_bytes.data(), index_bytes.size());
  GxDraw draw;
  draw.primitive = GX_TRIANGLES;
  draw.vertexFormat = format;
  draw.vertexCount = count;
  draw.vertices = vertices;
  draw.indices = indices;
  draw.arrayExtents = extents;
  frame_sink().record_draw(draw);
}

}  // namespace

// Decodes one subcommand and returns how far it read, counting the two bytes of the id, so that
// the caller can step over it. An unknown id is logged and its arguments stay unread. A truncated
// command throws.
u64 handle_orlith(std::span<const u8> payload) {
  BigEndianReader in{payload};
  const u16 id = in.u16();
  check(in);
  GXState& s = g_gxState;
  FrameSink& sink = frame_sink();
  if (id >= kFirstArray && id <= kLastArray) {
    set_array(id - kFirstArray + GX_VA_POS, in);
    return in.offset();
  }
  switch (id) {
    case kRenderViewport: {
      // Braces guarantee that the reads run from left to right; as arguments in parentheses they
      // could run in any order and mix up the fields.
      webgpu::Viewport v{in.f32(), in.f32(), in.f32(), in.f32(), in.f32(), in.f32()};
      check(in);
      set_render_viewport(v);
      break;
    }
    case kRenderScissor: {
      gfx::ClipRect r{in.s32(), in.s32(), in.s32(), in.s32()};
      check(in);
      set_render_scissor(r);
      break;
    }
    case kPushDebugGroup: sink.push_debug_group(read_string(in)); break;
    case kPopDebugGroup: sink.pop_debug_group(); break;
    case kDebugMarker: sink.insert_debug_marker(read_string(in)); break;
    case kLoadTexture: load_texture(in); break;
    case kLoadTlut: load_tlut(in); break;
    // Textures and palettes are evicted by a 32-bit object number, EFB copies by their host
    // address.
    case kEvictTexture: {
      const u32 object = in.u32();
      check(in);
      evict_texture_object(object);
      break;
    }
    case kEvictTlut: {
      const u32 object = in.u32();
      check(in);
      evict_tlut_object(object);
      break;
    }
    case kEvictCopy: {
      const u64 pointer = in.u64();
      check(in);
      evict_copy_texture(host_pointer<const u8>(pointer));
      break;
    }
    case kCopySource:
      s.efbCopy.srcLeft = in.u32();
      s.efbCopy.srcTop = in.u32();
      s.efbCopy.srcWidth = in.u32();
      s.efbCopy.srcHeight = in.u32();
      check(in);
      break;
    case kCopyDestination:
      s.efbCopy.dstWidth = in.u32();
      s.efbCopy.dstHeight = in.u32();
      s.efbCopy.texFormat = in.u32();
      in.skip(1);
      check(in);
      // Raised after the check, so a destination cut short throws before it can request a copy.
      s.efbCopy.copyRequested = true;
      break;
    case kCopyHost:
      s.efbCopy.dstHost = host_pointer<u8>(in.u64());
      check(in);
      break;
    case kDepthSnapshot: sink.request_depth_snapshot(); break;
    case kBeginOffscreen: {
      const u32 width = in.u32();
      const u32 height = in.u32();
      check(in);
      sink.begin_offscreen(width, height);
      break;
    }
    case kEndOffscreen: sink.end_offscreen(); break;
    case kDrawSized: draw_sized(in); break;
    case kDrawIndexed: draw_indexed(in); break;
    case kDepthBias:
      // Wire order: bias and slope scale, the same pair for front culling, then one clamp shared
      // by both.
      s.depthBias = in.f32();
      s.depthBiasSlopeScale = in.f32();
      s.depthBiasFrontCull = in.f32();
      s.depthBiasSlopeScaleFrontCull = in.f32();
      s.depthBiasClamp = in.f32();
      check(in);
      s.stateDirty = true;
      break;
    default: kFifoLog.error("Unknown Orlith subcommand: {:04X}", id); break;
  }
  return in.offset();
}

}  // namespace orlith::gx::fifo
