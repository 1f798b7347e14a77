/*
 * Collects GX commands as big-endian bytes until drain hands them to the decoder. Each typed write
 * goes through write_value, which picks the target: the caller's block between begin_display_list
 * and end_display_list, otherwise the growing library buffer. init must run first, as it allocates
 * that buffer and resets both targets. The state is plain globals without locking, so writers and
 * drain must not run at the same time.
 */
#include "renderer/orlith/gx/fifo_buffer.hpp"

#include <bit>
#include <cstring>
#include <memory>

#include "base/big_endian.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/log_modules.hpp"

namespace orlith::gx::fifo {
namespace detail {

std::unique_ptr<u8[]> sBufferData;
// Bytes in use, at most sBufferCapacity.
u32 sBufferSize = 0;
u32 sBufferCapacity = 0;
bool sInDisplayList = false;
u8* sDlBuffer = nullptr;
u32 sDlSize = 0;
// Next free byte of the caller's block, at most sDlSize.
u32 sDlWritePos = 0;

}  // namespace detail

namespace {

using namespace detail;

constexpr u32 kInitialCapacity = 65536;
constexpr u32 kDisplayListAlignment = 32;

template <typename T>
void write_value(T value) {
  u8 bytes[sizeof(T)];
  sablon::store_be(bytes, value);
  if (sInDisplayList) {
    // A value that does not fit the block is dropped whole and the position stays put. The sum is
    // taken in 64 bits so that it cannot wrap.
    if (u64{sDlWritePos} + sizeof(T) <= sDlSize) {
      std::memcpy(sDlBuffer + sDlWritePos, bytes, sizeof(T));
      sDlWritePos += sizeof(T);
    }
    return;
  }
  if (u64{sBufferSize} + sizeof(T) <= sBufferCapacity) {
    std::memcpy(sBufferData.get() + sBufferSize, bytes, sizeof(T));
    sBufferSize += sizeof(T);
    return;
  }
  write_data_grow(bytes, sizeof(T));
}

}  // namespace

void init() {
  sBufferData = std::make_unique<u8[]>(kInitialCapacity);
  sBufferCapacity = kInitialCapacity;
  sBufferSize = 0;
  sInDisplayList = false;
  sDlBuffer = nullptr;
  sDlSize = 0;
  sDlWritePos = 0;
}

void write_u8(u8 value) { write_value(value); }
void write_u16(u16 value) { write_value(value); }
void write_u32(u32 value) { write_value(value); }
void write_u64(u64 value) { write_value(value); }
// Sends the float's bit pattern, so 1.0 is written as the bytes 3F 80 00 00.
void write_f32(f32 value) { write_value(std::bit_cast<u32>(value)); }

// Appends to the library buffer, enlarging it when needed. src must not point into that buffer,
// because growing frees the old block before the copy.
void write_data_grow(const u8* src, u32 len) {
  const u64 needed = u64{sBufferSize} + len;
  if (needed > 0xFFFFFFFFu) kFifoLog.fatal("fifo: command buffer would pass 4 GiB ({} bytes)", needed);
  if (needed > sBufferCapacity) {
    const u64 doubled = u64{sBufferCapacity} * 2;
    // Doubles, or takes the needed size if larger, capped at what a u32 holds: a full 65536 byte
    // buffer that needs 4 more grows to 131072.
    const u32 capacity = static_cast<u32>(std::min<u64>(std::max(doubled, needed), 0xFFFFFFFFu));
    auto grown = std::make_unique<u8[]>(capacity);
    if (sBufferSize != 0) std::memcpy(grown.get(), sBufferData.get(), sBufferSize);
    sBufferData = std::move(grown);
    sBufferCapacity = capacity;
  }
  if (len != 0) std::memcpy(sBufferData.get() + sBufferSize, src, len);
  sBufferSize += len;
}

// Overwrites four bytes already written, for values known only later. It is fatal during display
// list capture or when the four bytes do not all lie within the used part.
u32 patch_u32(u32 offset, u32 value) {
  if (sInDisplayList || u64{offset} + 4 > sBufferSize) {
    kFifoLog.fatal("fifo::patch_u32: invalid patch offset {} (buffer size {})", offset, sBufferSize);
  }
  sablon::store_be32(sBufferData.get() + offset, value);
  return offset;
}

void begin_display_list(u8* destination, u32 size) {
  sInDisplayList = true;
  sDlBuffer = destination;
  sDlSize = size;
  sDlWritePos = 0;
}

u32 end_display_list() {
  const u64 rounded = (u64{sDlWritePos} + kDisplayListAlignment - 1) / kDisplayListAlignment * kDisplayListAlignment;
  const u64 padded_end = std::min<u64>(rounded, sDlSize);
  // Zero-fills up to the next 32-byte boundary without passing the end of the block: 37 bytes
  // written into a block of 64 get 27 zeros.
  if (sDlBuffer != nullptr && padded_end > sDlWritePos) {
    std::memset(sDlBuffer + sDlWritePos, 0, static_cast<std::size_t>(padded_end - sDlWritePos));
  }
  sInDisplayList = false;
  sDlBuffer = nullptr;
  sDlSize = 0;
  sDlWritePos = 0;
  return static_cast<u32>(rounded);
}

bool in_display_list() { return sInDisplayList; }

void drain() {
  if (sBufferSize == 0) return;
  process(std::span<const u8>{sBufferData.get(), sBufferSize}, StreamSource::Library);
  sBufferSize = 0;
}

const u8* get_buffer_data() { return sBufferData.get(); }
u32 get_buffer_size() { return sBufferSize; }
u32 get_buffer_capacity() { return sBufferCapacity; }
void clear_buffer() { sBufferSize = 0; }

}  // namespace orlith::gx::fifo
