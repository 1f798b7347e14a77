// Small value records of the frame core: staged data ranges, rectangles, views and growable byte buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orlith {

// A non-owning view of a pointer and an element count, passed by value.
template <typename T>
struct ArrayRef {
  const T* data = nullptr;
  std::size_t size = 0;

  const T* begin() const { return data; }
  const T* end() const { return data + size; }
  bool empty() const { return size == 0; }
};

// A growable byte array that either owns heap memory or wraps mapped staging memory it may not grow.
// Growing a wrapping buffer is a contract violation and ends the process.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(std::uint8_t* data, std::size_t capacity, bool owned) : data_(data), capacity_(capacity), owned_(owned) {}
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  // Rounds the length up to a multiple of alignment (a power of two; 0 for none). Bytes within the capacity
  // are left as they are; memory gained by growing is zeroed.
  void pad_to(std::size_t alignment);
  // Pads to a multiple of any positive stride, not only powers of two.
  void pad_to_stride(std::size_t stride);
  void append(const void* bytes, std::size_t length);
  // Extends the length by count bytes without writing them; returns the old length.
  std::size_t extend(std::size_t count);
  // Points the buffer at memory it does not own, freeing heap memory it held.
  void wrap(std::uint8_t* data, std::size_t capacity);

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return length_; }
  std::size_t capacity() const { return capacity_; }
  bool owned() const { return owned_; }
  bool empty() const { return length_ == 0; }

 private:
  void reserve_for(std::size_t needed, bool zero_fill);

  std::uint8_t* data_ = nullptr;
  std::size_t length_ = 0;
  std::size_t capacity_ = 0;
  bool owned_ = true;
};

}  // namespace orlith

namespace orlith::gfx {

// Offset and size of data pushed into a staging area; after the worker's copy the same offset addresses the
// data in the shared buffer of that kind. A push outside a frame returns an empty Range.
struct Range {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;

  bool operator==(const Range&) const = default;
};
static_assert(sizeof(Range) == 8);

struct ClipRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool operator==(const ClipRect&) const = default;
};
static_assert(sizeof(ClipRect) == 16);

}  // namespace orlith::gfx
