/*
 * Holds a run of bytes that grows on the C heap, or fills a caller's block of fixed size after
 * wrap. The append, extend and pad methods ask reserve_for for room first and move length_
 * afterwards. The flag owned_ decides both whether the block is freed and whether it may grow.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "renderer/orlith/frame/range.hpp"
#include "renderer/orlith/logger.hpp"

namespace orlith {

namespace {
constexpr Module kLog{"orlith::gfx"};
}

// The source is left empty and owning, so its destructor frees a null pointer.
ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      owned_(std::exchange(other.owned_, true)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    if (owned_) std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    owned_ = std::exchange(other.owned_, true);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() {
  if (owned_) std::free(data_);
}

void ByteBuffer::wrap(std::uint8_t* data, std::size_t capacity) {
  if (owned_) std::free(data_);
  data_ = data;
  length_ = 0;
  capacity_ = capacity;
  owned_ = false;
}

// With 64 bytes held, a need of 65 grows to 128 and a need of 200 to 200. realloc may move the
// block, which ends the use of older pointers into it.
void ByteBuffer::reserve_for(std::size_t needed, bool zero_fill) {
  if (needed <= capacity_) return;
  if (!owned_) kLog.fatal("Staging area overflow: {} bytes needed, {} available", needed, capacity_);
  const std::size_t new_capacity = data_ == nullptr ? needed : std::max(capacity_ * 2, needed);
  auto* grown = static_cast<std::uint8_t*>(std::realloc(data_, new_capacity));
  if (grown == nullptr) throw std::bad_alloc();
  if (zero_fill) std::memset(grown + capacity_, 0, new_capacity - capacity_);
  data_ = grown;
  capacity_ = new_capacity;
}

// The mask needs a power of two: length 13 with alignment 8 gives 16.
void ByteBuffer::pad_to(std::size_t alignment) {
  if (alignment == 0) return;
  const std::size_t target = (length_ + alignment - 1) & ~(alignment - 1);
  reserve_for(target, true);
  length_ = target;
}

// Works for strides that are no power of two: length 10 with stride 12 gives 12, and 24 stays 24.
void ByteBuffer::pad_to_stride(std::size_t stride) {
  if (stride == 0) return;
  const std::size_t target = length_ + (stride - length_ % stride) % stride;
  reserve_for(target, true);
  length_ = target;
}

void ByteBuffer::append(const void* bytes, std::size_t length) {
  if (length == 0) return;
  reserve_for(length_ + length, false);
  std::memcpy(data_ + length_, bytes, length);
  length_ += length;
}

// Returns the offset of the new bytes, which the caller still has to write.
std::size_t ByteBuffer::extend(std::size_t count) {
  const std::size_t old = length_;
  reserve_for(length_ + count, false);
  length_ += count;
  return old;
}

}  // namespace orlith
