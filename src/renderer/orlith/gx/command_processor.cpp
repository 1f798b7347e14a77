/*
 * Reads a graphics command stream byte by byte and carries out each command: register loads,
 * matrix loads, nested display lists and draws. Every step applies one command and moves on by the
 * length it reports, because a draw's length depends on the vertex layout set by earlier commands.
 * The library's own stream and guest bytes share this path, but private commands are accepted only
 * from the library. process() expects complete commands, while the retail entry point first
 * measures each one and leaves an unfinished tail for the caller.
 */
#include "renderer/orlith/gx/command_processor.hpp"

#include <stdexcept>
#include <string>

#include "base/big_endian.hpp"
#include "renderer/orlith/gx/guest_address.hpp"
#include "renderer/orlith/gx/log_modules.hpp"

namespace orlith::gx::fifo {

// Number of display lists being run at the moment; call_display_list() checks it before going one
// level deeper.
u32 s_display_list_depth = 0;

namespace {

using sablon::load_be16;
using sablon::load_be32;

enum Command : u8 {
  kNop = 0x00,
  kLoadCp = 0x08,
  kLoadXf = 0x10,
  kLoadIndexedPosMtx = 0x20,
  kLoadIndexedNrmMtx = 0x28,
  kLoadIndexedTexMtx = 0x30,
  kLoadIndexedLight = 0x38,
  kCallDisplayList = 0x40,
  kInvalidateVertexCache = 0x48,
  kPrivate = 0x50,
  kLoadBp = 0x60,
  kFirstDraw = 0x80,
};
// The low three bits of an opcode are not part of the command; in draws they name the vertex
// format.
constexpr u8 kCommandMask = 0xF8;
constexpr u8 kVertexFormatMask = 0x07;
// retail_needed() compares whole opcodes, so guest chunks must use exactly 0x61 for BP writes,
// although apply_command() masks the low bits away.
constexpr u8 kRetailBpOpcode = 0x61;
constexpr u64 kDrawHeaderBytes = 3;
constexpr u64 kXfHeaderBytes = 5;
constexpr u64 kMaxRetailDrawBytes = 0xFFFFFE;

// Draw commands are 0x80 (quads) and 0x90-0xB8; 0x88 and everything from 0xC0 up are unknown.
bool is_draw(u8 command) { return command == kFirstDraw || (command >= 0x90 && command <= 0xB8); }

[[noreturn]] void truncated() { throw std::runtime_error("Native retail command runs past the end of its stream"); }

void require(std::span<const u8> rest, u64 length) {
  if (rest.size() < length) truncated();
}

std::string hex_dump(std::span<const u8> stream, std::size_t first, std::size_t last, std::size_t marked) {
  std::string out;
  for (std::size_t i = first; i <= last && i < stream.size(); ++i) {
    out += i == marked ? fmt::format("[{:02x}]", stream[i]) : fmt::format(" {:02x}", stream[i]);
  }
  return out;
}

// A fault of the library's own stream ends the process; the same fault in guest bytes is logged at the
// same level and fails the session instead.
template <typename... Args>
[[noreturn]] void stream_fault(StreamSource source, fmt::format_string<Args...> format, Args&&... args) {
  const std::string message = fmt::format(format, std::forward<Args>(args)...);
  // The message is emitted directly and not through a fatal call, so that a fault in guest bytes
  // can still be thrown to the caller.
  if (log_level_admits(kOrlithLogFatal)) kFifoLog.emit(kOrlithLogFatal, message);
  if (source == StreamSource::Library) abort_process();
  throw std::runtime_error(message);
}

[[noreturn]] void unknown_opcode(std::span<const u8> stream, std::size_t position, StreamSource source) {
  if (log_level_admits(kOrlithLogError)) {
    const std::size_t first = position >= 16 ? position - 16 : 0;
    const std::size_t last = std::min(stream.size(), position + 17) - 1;
    kFifoLog.error("  hex dump (pos {}-{}):{}", first, last, hex_dump(stream, first, last, position));
  }
  stream_fault(source, "command_processor: unknown opcode 0x{:02X} at pos {}", stream[position], position);
}

bool is_batched(u8 command) { return command == kFirstDraw || (command >= 0x90 && command <= 0xA0); }

// Vertex data shorter than its count: batched draws refuse it as truncated input, lines and points
// report the overrun around the draw's opcode.
[[noreturn]] void draw_overrun(std::span<const u8> stream, std::size_t position, u8 command, u64 bytes,
                               StreamSource source) {
  if (is_batched(command)) throw std::runtime_error("Native retail batch vertex input truncated");
  const std::size_t vertices = position + kDrawHeaderBytes;
  if (log_level_admits(kOrlithLogError)) {
    const std::size_t first = position >= 16 ? position - 16 : 0;
    const std::size_t last = std::min(stream.size(), vertices + 29) - 1;
    kFifoLog.error("  hex dump around draw cmd (pos {}-{}):{}", first, last, hex_dump(stream, first, last, position));
  }
  stream_fault(source, "draw vertex data overrun: need {} bytes at pos {}, have {}", bytes, vertices, stream.size());
}

// Counts a level for as long as it is in scope, so the depth is also restored when a command in
// the list throws.
class DisplayListDepth {
 public:
  DisplayListDepth() { ++s_display_list_depth; }
  ~DisplayListDepth() { --s_display_list_depth; }
  DisplayListDepth(const DisplayListDepth&) = delete;
  DisplayListDepth& operator=(const DisplayListDepth&) = delete;
};

void call_display_list(u32 address, u32 length) {
  if (length == 0) return;
  // Stops a list that calls itself before it can use up the stack.
  if (s_display_list_depth >= kMaxDisplayListDepth) {
    throw std::runtime_error("Native retail display-list recursion exceeded");
  }
  const u8* host = nullptr;
  u32 available = 0;
  if (!trelk::resolve_guest_address(address, length, trelk::AddressSpace::DisplayList, trelk::ResourceKind::DisplayList,
                                    &host, &available) ||
      host == nullptr || available < length) {
    throw std::runtime_error("Native retail display-list address did not resolve");
  }
  DisplayListDepth depth;
  // A list always runs as guest data, even when the library's stream called it, so private
  // commands inside it are refused.
  process(std::span<const u8>{host, length}, StreamSource::Guest);
}

// Copies words from a vertex array into XF memory. The operand holds the count minus one in its
// top four bits and the address below: 0xB000 means 12 words at address 0.
void load_indexed_xf(u8 command, u16 index, u16 word) {
  machine_flush_batch();
  // The four indexed commands lie 8 apart, and their arrays follow one another in the same order.
  const u32 attr = GX_POS_MTX_ARRAY + (command - kLoadIndexedPosMtx) / 8;
  const u32 address = word & 0xFFF;
  const u32 count = (word >> 12) + 1;
  const VertexArray& array = g_gxState.arrays[attr];
  const u64 offset = u64{index} * array.stride;
  const u64 needed = u64{count} * 4 + offset;
  // The end of the copy is computed in 64 bits, so a large index cannot wrap past this check. A
  // missing or short array is logged and skipped, and the stream goes on.
  if (array.data != nullptr && array.size >= needed) {
    copy_xf_data(address, array.data + offset, count);
    return;
  }
  kFifoLog.warn("Skipping indexed XF load outside array {} (index={}, stride={}, bytes={}, available={})", attr, index,
                array.stride, count * 4, array.size);
}

// Applies the command at the start of `rest` and returns its length. Its fixed operands are checked
// against the end of `rest` before anything is applied.
u64 apply_command(std::span<const u8> stream, std::size_t position, StreamSource source) {
  const std::span<const u8> rest = stream.subspan(position);
  const u8 opcode = rest[0];
  const u8 command = opcode & kCommandMask;
  const u8* operands = rest.data() + 1;
  switch (command) {
    case kNop: return 1;
    case kLoadCp:
      require(rest, 6);
      handle_cp(operands[0], load_be32(operands + 1));
      return 6;
    case kLoadXf: {
      require(rest, kXfHeaderBytes);
      const u32 header = load_be32(operands);
      // The header stores the word count minus one: 0x000B0000 loads 12 words, 5 + 48 = 53 bytes
      // in all.
      const u64 count = u64{header >> 16} + 1;
      const u64 length = kXfHeaderBytes + 4 * count;
      require(rest, length);
      handle_xf(header & 0xFFFF, static_cast<u32>(count), operands + 4);
      return length;
    }
    case kLoadIndexedPosMtx:
    case kLoadIndexedNrmMtx:
    case kLoadIndexedTexMtx:
    case kLoadIndexedLight:
      require(rest, 5);
      load_indexed_xf(command, load_be16(operands), load_be16(operands + 2));
      return 5;
    case kCallDisplayList:
      require(rest, 9);
      call_display_list(load_be32(operands), load_be32(operands + 4));
      return 9;
    case kInvalidateVertexCache: return 1;
    case kPrivate:
      if (source != StreamSource::Library) unknown_opcode(stream, position, source);
      return 1 + handle_orlith(rest.subspan(1));
    case kLoadBp:
      require(rest, 5);
      handle_bp(load_be32(operands));
      return 5;
    default: break;
  }
  if (!is_draw(command)) unknown_opcode(stream, position, source);
  require(rest, kDrawHeaderBytes);
  const u16 count = load_be16(operands);
  const u32 format = opcode & kVertexFormatMask;
  // An empty draw is only its header, and is consumed before the vertex layout is consulted.
  if (count == 0) return kDrawHeaderBytes;
  const u64 bytes = u64{vertex_size(format)} * count;
  if (rest.size() < kDrawHeaderBytes + bytes) draw_overrun(stream, position, command, bytes, source);
  draw_prim(command, format, count, rest.subspan(kDrawHeaderBytes, static_cast<std::size_t>(bytes)));
  return kDrawHeaderBytes + bytes;
}

// Bytes the first command of a guest chunk needs, or nothing when even that cannot be told yet.
u64 retail_needed(std::span<const u8> rest) {
  // An empty chunk still needs its opcode byte.
  if (rest.empty()) return 1;
  const u8 opcode = rest[0];
  if (opcode == kNop || opcode == kInvalidateVertexCache) return 1;
  if (opcode == kLoadCp) return 6;
  if (opcode == kLoadXf) {
    // Until the header is there, its size is the answer; the caller asks again once it has those
    // bytes and then gets the full length.
    if (rest.size() < kXfHeaderBytes) return kXfHeaderBytes;
    return kXfHeaderBytes + 4 * (u64{load_be32(rest.data() + 1) >> 16} + 1);
  }
  if (opcode == kLoadIndexedPosMtx || opcode == kLoadIndexedNrmMtx || opcode == kLoadIndexedTexMtx ||
      opcode == kLoadIndexedLight || opcode == kRetailBpOpcode) {
    return 5;
  }
  if (opcode == kCallDisplayList) return 9;
  if ((opcode >= 0x80 && opcode <= 0x87) || (opcode >= 0x90 && opcode <= 0xBF)) {
    if (rest.size() < kDrawHeaderBytes) return kDrawHeaderBytes;
    const u16 count = load_be16(rest.data() + 1);
    if (count == 0) return kDrawHeaderBytes;
    const u64 size = vertex_size(opcode & kVertexFormatMask);
    // A zero vertex size would make the draw look like a bare header, and its vertex data would
    // then be read as commands.
    if (size == 0) throw std::runtime_error("Retail draw has no live vertex layout");
    if (size * count >= kMaxRetailDrawBytes) throw std::runtime_error("Retail FIFO command exceeds bounded storage");
    return kDrawHeaderBytes + size * count;
  }
  throw std::runtime_error("Unsupported retail FIFO opcode");
}

}  // namespace

void process(std::span<const u8> stream, StreamSource source) {
  std::size_t position = 0;
  while (position < stream.size()) {
    position += static_cast<std::size_t>(apply_command(stream, position, source));
  }
}

}  // namespace orlith::gx::fifo

// Runs the complete commands in a chunk and returns the bytes consumed. The caller keeps the rest
// and passes it again with more data after it.
u32 morvik_orlith_retail_process(const u8* data, u32 size) {
  using namespace orlith::gx::fifo;
  if (data == nullptr) return 0;
  const std::span<const u8> stream{data, size};
  std::size_t position = 0;
  while (position < stream.size()) {
    // Measured only after the commands before it have been applied, since those may change the
    // vertex size. With 12-byte vertices, a draw of 4 needs 3 + 48 = 51 bytes.
    const u64 needed = retail_needed(stream.subspan(position));
    if (stream.size() - position < needed) break;
    position += static_cast<std::size_t>(apply_command(stream, position, StreamSource::Guest));
  }
  return static_cast<u32>(position);
}

// Tells the caller how many bytes to gather for the next command. The answer can grow as more of a
// header arrives, and an opcode that is not supported throws.
u64 morvik_orlith_retail_required(const u8* data, u32 size) {
  if (data == nullptr) return 1;
  return orlith::gx::fifo::retail_needed(std::span<const u8>{data, size});
}
