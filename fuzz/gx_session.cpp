// Guest FIFO streams through the renderer library itself, loaded by path and driven through its tables
// alone, on the display and GPU that scripts/with-display gives: register loads, draws with their vertex
// bytes, display lists, EFB and XFB copies, texture and TLUT loads, each built from a few input bytes, and
// the main memory they name written by the input too. The stream goes in as the console's 32-byte chunks;
// the frame is then drained and presented. No input may end the process: a stream the library refuses
// fails the session (the program then ends the run), and the next input starts a new one.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/environment.hpp"
#include "platform/library.hpp"
#include "renderer_api/session_api.hpp"
#include "support/fuzz_bytes.hpp"
#include "support/gx_stream_builder.hpp"
#include "support/native_gx_host.hpp"

namespace {

using sablon::fuzzing::FuzzBytes;
using sablon::test::GxStream;

constexpr std::size_t kChunk = 32;
constexpr int kMaxListDepth = 2;
// Guest memory: addresses the input names directly lie in the first 2 MiB, in 32-byte steps; the vertex
// arrays (64 KiB each) lie in the second half of that, the display lists above it, the XFB above those.
constexpr u32 kWindowShift = 5, kWindowMask = 0xFFFF;
constexpr u32 kArrays = 0x00100000, kArrayBytes = 0x10000;
constexpr u32 kDisplayLists = 0x00200000;
constexpr u32 kXfb = 0x00400000, kXfbWidth = 640, kXfbHeight = 480;

// What one step of the input does: the op byte, taken modulo the count, picks one.
enum Op : u8 {
  kBp,
  kCp,
  kXfLoad,
  kXfIndexed,
  kDraw,
  kDisplayList,
  kMemoryBytes,
  kMemoryFill,
  kEfbCopy,
  kTexture,
  kTlutLoad,
  kVertexLayout,
  kRaw,
  kFraming,
  kFrameEnd,
  kOpCount
};

u32 window_address(FuzzBytes& in) { return (u32{in.get<u16>()} & kWindowMask) << kWindowShift; }

// The vertex layout registers as the stream has set them, so that most draws carry exactly the bytes
// their layout needs: a draw that runs over into the next command only ever tests the decoder's refusal.
struct LayoutModel {
  u32 descriptor_low = 0, descriptor_high = 0;
  std::array<std::array<u32, 3>, 8> formats{};

  void cp(u8 reg, u32 value) {
    if (reg == 0x50) descriptor_low = value;
    if (reg == 0x60) descriptor_high = value;
    if (reg >= 0x70 && reg < 0xA0 && (reg & 0xF) < 8) formats[reg & 7][(reg >> 4) - 7] = value;
  }

  // Bytes of one vertex in `format`, worked out from the console's register layout.
  u32 vertex_size(u32 format) const {
    constexpr u32 kScalar[8] = {1, 1, 2, 2, 4, 0, 0, 0};
    constexpr u32 kColour[8] = {2, 3, 4, 2, 3, 4, 0, 0};
    const auto& f = formats[format];
    const auto bits = [](u32 word, u32 shift, u32 width) { return (word >> shift) & ((1u << width) - 1); };
    u32 size = 0;
    for (u32 matrix = 0; matrix < 9; ++matrix) size += bits(descriptor_low, matrix, 1);
    const auto add = [&](u32 kind, u32 direct_bytes, u32 indexes) {
      if (kind == 1) size += direct_bytes;
      if (kind >= 2) size += (kind == 2 ? 1 : 2) * indexes;
    };
    add(bits(descriptor_low, 9, 2), kScalar[bits(f[0], 1, 3)] * (bits(f[0], 0, 1) ? 3 : 2), 1);
    const bool nbt = bits(f[0], 9, 1) != 0;
    const bool three_indexes = nbt && bits(f[0], 31, 1) != 0;
    add(bits(descriptor_low, 11, 2), kScalar[bits(f[0], 10, 3)] * (nbt ? 9 : 3), three_indexes ? 3 : 1);
    add(bits(descriptor_low, 13, 2), kColour[bits(f[0], 14, 3)], 1);
    add(bits(descriptor_low, 15, 2), kColour[bits(f[0], 18, 3)], 1);
    // Texture coordinates 0 to 7: where each one's count and type bits lie in the three format words.
    constexpr std::array<std::array<u32, 2>, 8> kTexCoord = {
        {{0, 21}, {1, 0}, {1, 9}, {1, 18}, {1, 27}, {2, 5}, {2, 14}, {2, 23}}};
    for (u32 t = 0; t < 8; ++t) {
      const u32 word = f[kTexCoord[t][0]], shift = kTexCoord[t][1];
      add(bits(descriptor_high, 2 * t, 2), kScalar[bits(word, shift + 1, 3)] * (bits(word, shift, 1) ? 2 : 1), 1);
    }
    return size;
  }
};

struct Run {
  sablon::test::NativeGxHost& host;
  FuzzBytes in;
  GxStream stream;
  LayoutModel layout;
  u32 next_list = kDisplayLists;
  bool failed = false;

  void write(u32 address, const u8* bytes, std::size_t size) {
    if (size == 0 || address >= host.mem1.size()) return;
    size = std::min<std::size_t>(size, host.mem1.size() - address);
    std::memcpy(host.mem1.data() + address, bytes, size);
  }

  // The console's own framing of a 640 x 480 frame, so that draws land on the EFB.
  static void framing(GxStream& s) {
    s.xf_floats(0x101A, {320, -240, 16777215, 662, 582, 16777215});
    s.xf(0x1020, {std::bit_cast<u32>(2.0f / 640), std::bit_cast<u32>(-1.0f), std::bit_cast<u32>(-2.0f / 480),
                  std::bit_cast<u32>(1.0f), std::bit_cast<u32>(1.0f), std::bit_cast<u32>(0.0f), 1});
    s.bp(0x20, 342u << 12 | 342).bp(0x21, 981u << 12 | 821).bp(0x59, 171u | 171u << 10);
    // Every vertex array in memory of its own, so that a layout with indexed attributes finds them.
    for (u8 array = 0; array < 16; ++array) s.array_base(array, kArrays + array * kArrayBytes).array_stride(array, 16);
  }

  void op(GxStream& s, int depth) {
    switch (in.get<u8>() % kOpCount) {
      // Arguments of one call are read into names first: their order of evaluation is not fixed.
      case kBp: {
        const u8 reg = in.get<u8>();
        s.bp(reg, in.get<u32>());
        break;
      }
      case kCp: {
        const u8 reg = in.get<u8>();
        const u32 value = in.get<u32>();
        s.cp(reg, value);
        layout.cp(reg, value);
        break;
      }
      case kXfLoad: {
        // Either the register block or the matrix and light memory below it.
        const u16 word = in.get<u16>();
        const u16 address = (word & 0x8000) ? static_cast<u16>(0x1000 | (word & 0x7F)) : (word & 0x7FF);
        const u32 count = in.get<u8>() % 16 + 1;
        s.u8(0x10).u32((count - 1) << 16 | address);
        for (u32 i = 0; i < count; ++i) s.u32(in.get<u32>());
        break;
      }
      case kXfIndexed: {
        const int array = in.get<u8>() % 4;
        const u16 index = in.get<u16>();
        const u16 address = in.get<u16>() & 0xFFF;
        s.xf_indexed(array, index, address, static_cast<u16>(in.get<u8>() % 16 + 1));
        break;
      }
      case kDraw: {
        const u8 primitive = static_cast<u8>(0x80 + 8 * (in.get<u8>() % 8));
        const u8 format = in.get<u8>() % 8;
        const u16 count = in.get<u8>();
        // Mostly the layout's own size, now and then another.
        const u8 size = in.get<u8>();
        const u32 vertex_bytes = size < 0xC0 ? layout.vertex_size(format) : size % 48;
        s.draw(primitive, format, count);
        for (u32 i = 0; i < u32{count} * vertex_bytes; ++i) s.u8(in.get<u8>());
        break;
      }
      case kDisplayList: {
        // Each list has memory of its own above the window, so that what the input writes later cannot
        // turn one into a call of itself; the input's own addresses still can.
        const u32 address = next_list;
        GxStream list;
        const int ops = in.get<u8>() % 8;
        for (int i = 0; i < ops && depth < kMaxListDepth; ++i) op(list, depth + 1);
        while (list.size() % kChunk != 0) list.nop();
        write(address, list.bytes().data(), list.size());
        next_list += static_cast<u32>(list.size()) + kChunk;
        // Now and then a length that is not the list's own.
        const u8 skew = in.get<u8>();
        const u32 length = skew < 0xF0 ? static_cast<u32>(list.size()) : (u32{skew} & 0xF) << 5;
        s.call_display_list(address, length);
        break;
      }
      case kMemoryBytes: {
        const u32 address = window_address(in);
        const u32 size = in.get<u8>();
        std::array<u8, 256> bytes{};
        in.take(bytes.data(), size);
        write(address, bytes.data(), size);
        break;
      }
      case kMemoryFill: {
        const u32 address = window_address(in);
        const u32 size = u32{in.get<u16>()} * 4;
        const u8 value = in.get<u8>();
        if (address < host.mem1.size()) {
          std::memset(host.mem1.data() + address, value, std::min<std::size_t>(size, host.mem1.size() - address));
        }
        break;
      }
      case kEfbCopy: {
        // Mostly a rectangle inside the EFB with an even width, unscaled, and a stride wide enough for a
        // row of the widest format's tiles; now and then anything the registers hold.
        const bool any = in.get<u8>() >= 0xC0;
        // Display or texture copy, format, clear, scaling, filter and gamma as the input says.
        const u32 execute = in.get<u32>();
        const bool display = (execute & (1u << 14)) != 0;
        u32 origin = in.get<u32>() & 0xFFFFF;
        u32 size = in.get<u32>() & 0xFFFFF;
        if (!any) {
          const u32 x = (origin & 0x3FF) % 639, y = (origin >> 10) % 528;
          const u32 width = 2 * (1 + (size & 0x3FF) % ((640 - x) / 2)), height = 1 + (size >> 10) % (528 - y);
          origin = x | y << 10;
          size = (width - 1) | (height - 1) << 10;
        }
        s.bp(0x49, origin).bp(0x4A, size).bp(0x4B, window_address(in) >> kWindowShift);
        const u16 stride = in.get<u16>();
        const u32 width = (size & 0x3FF) + 1;
        const u32 wide_enough = display ? (2 * width + 31) / 32 : (width + 3) / 4 * 2;
        s.bp(0x4D, any ? stride & 0x3FF : wide_enough);
        const u16 scale = in.get<u16>() & 0x1FF;
        s.bp(0x4E, any ? scale : 256);
        s.bp(0x4F, in.get<u16>());
        s.bp(0x50, in.get<u16>());
        s.bp(0x51, in.get<u32>());
        s.bp(0x52, execute);
        break;
      }
      case kTexture: {
        const u8 map = in.get<u8>() % 8;
        const u8 base = map < 4 ? static_cast<u8>(0x80 + map) : static_cast<u8>(0xA0 + map - 4);
        s.bp(base, in.get<u32>());                                             // mode 0
        s.bp(static_cast<u8>(base + 4), in.get<u32>());                        // mode 1
        s.bp(static_cast<u8>(base + 8), in.get<u32>());                        // size and format
        s.bp(static_cast<u8>(base + 20), window_address(in) >> kWindowShift);  // texel address
        s.bp(static_cast<u8>(base + 24), in.get<u32>());                       // palette
        break;
      }
      case kTlutLoad:
        s.bp(0x64, window_address(in) >> kWindowShift);
        s.bp(0x65, in.get<u32>());
        break;
      case kVertexLayout: {
        const u8 format = in.get<u8>() % 8;
        const u32 low = in.get<u32>();
        const u32 high = in.get<u32>();
        s.vertex_descriptor(low, high);
        const u32 a = in.get<u32>();
        const u32 b = in.get<u32>();
        const u32 c = in.get<u32>();
        s.vertex_format(format, a, b, c);
        layout.cp(0x50, low);
        layout.cp(0x60, high);
        layout.cp(static_cast<u8>(0x70 + format), a);
        layout.cp(static_cast<u8>(0x80 + format), b);
        layout.cp(static_cast<u8>(0x90 + format), c);
        const u8 base_array = in.get<u8>() % 16;
        s.array_base(base_array, window_address(in));
        const u8 stride_array = in.get<u8>() % 16;
        s.array_stride(stride_array, in.get<u8>());
        break;
      }
      case kRaw: {
        const u32 size = in.get<u8>() % 64;
        for (u32 i = 0; i < size; ++i) s.u8(in.get<u8>());
        break;
      }
      case kFraming: framing(s); break;
      case kFrameEnd:
        if (depth == 0) end_frame();
        break;
      default: break;
    }
  }

  // Hands the stream over in the console's chunks, then drains and presents the frame as a field does.
  void end_frame() {
    if (failed) return;
    const MorvikNativeGxApi* api = host.api();
    while (stream.size() % kChunk != 0) stream.nop();
    for (std::size_t at = 0; at < stream.size() && !failed; at += kChunk) {
      failed = api->fifo(stream.bytes().data() + at, kChunk) == 0;
    }
    stream = GxStream{};
    if (!failed) failed = api->drain() == 0;
    if (!failed) failed = api->present(host.mem1.data() + kXfb, kXfbWidth, kXfbHeight, 2 * kXfbWidth) == 0;
    if (!failed) failed = host.status().failed != 0;
  }
};

sablon::test::NativeGxHost& host() {
  static const bool configured = [] {
    // Pipelines are built before the draw that needs them, so that every input draws what it names.
    sablon::platform::set_environment_variable("ORLITH_SYNC_PIPELINES", "1");
    // Xlib stays loaded for the whole process, as in a program linked with it: SDL would otherwise unload
    // it with each failed session's window, and the tables it keeps for the process would look leaked.
    std::string error;
    static auto* const xlib =
        new sablon::platform::SharedLibrary(sablon::platform::SharedLibrary::open("libX11.so.6", error));
    return static_cast<bool>(*xlib);
  }();
  (void)configured;
  // A long run may take a copy of the library from elsewhere, so that rebuilding does not pull it away.
  static const char* const path = std::getenv("FUZZ_RENDERER_LIBRARY");
  static sablon::test::NativeGxHost library{path != nullptr ? path : RENDERER_LIBRARY};
  if (!library) {
    std::fprintf(stderr, "gx_session: %s\n", library.error().c_str());
    std::abort();
  }
  return library;
}

bool g_live = false;

// Stops the session still live after the last input. It is registered once the first session has started,
// and exit runs handlers in the reverse order of their registration: the software driver's compiler, loaded
// by that start, registers its teardown then, so this runs before it. The host's own destructor was
// registered before the driver was loaded; stopping from there would have the driver compile the frame's
// last shaders with a compiler already torn down.
void stop_live_session() {
  if (!g_live) return;
  host().stop();
  g_live = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sablon::test::NativeGxHost& gx = host();
  if (g_live) {
    // The window stays from one input to the next; everything else starts again.
    if (const auto* session = gx.table<GcWiiNativeSessionApi>()) session->retain_session();
    gx.stop();
  }
  std::fill(gx.mem1.begin(), gx.mem1.end(), 0);
  gx.calls.clear();
  gx.owned.clear();
  g_live = gx.start();
  if (!g_live) {
    std::fputs("gx_session: the renderer did not start\n", stderr);
    std::abort();
  }
  static const bool stops_at_exit = std::atexit(stop_live_session) == 0;
  (void)stops_at_exit;
  Run run{gx, FuzzBytes{data, size}, {}};
  Run::framing(run.stream);
  while (run.in.size != 0 && !run.failed) run.op(run.stream, 0);
  run.end_frame();
  if (run.failed) {
    // A refused stream fails the session for good: stop it whole, window and all.
    if (const auto* session = gx.table<GcWiiNativeSessionApi>()) session->cancel_session();
    gx.stop();
    g_live = false;
  }
  return 0;
}
