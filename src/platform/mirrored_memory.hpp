// One block of memory seen at several places of one reserved address range: a memory whose mirrors are
// the same bytes at different addresses, each reached by plain host loads and stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

#include "base/types.hpp"

namespace sablon::platform {

// The coarsest granularity at which a host maps views of a memory object; offsets and places passed to
// MirroredMemory::map are multiples of it.
inline constexpr std::size_t kMirrorGranularity = std::size_t{64} << 10;

// The granularity of MirroredMemory::protect: the host page.
inline constexpr std::size_t kAccessGranularity = std::size_t{4} << 10;

class MirroredMemory {
 public:
  MirroredMemory() = default;
  ~MirroredMemory() { release(); }
  MirroredMemory(MirroredMemory&& other) noexcept
      : base_(std::exchange(other.base_, nullptr)),
        span_(std::exchange(other.span_, 0)),
        size_(std::exchange(other.size_, 0)),
        memory_(std::exchange(other.memory_, -1)),
        placeholders_(other.placeholders_),
        views_(std::exchange(other.views_, {})),
        pieces_(std::exchange(other.pieces_, {})) {}
  MirroredMemory& operator=(MirroredMemory&& other) noexcept {
    if (this != &other) {
      release();
      base_ = std::exchange(other.base_, nullptr);
      span_ = std::exchange(other.span_, 0);
      size_ = std::exchange(other.size_, 0);
      memory_ = std::exchange(other.memory_, -1);
      placeholders_ = other.placeholders_;
      views_ = std::exchange(other.views_, {});
      pieces_ = std::exchange(other.pieces_, {});
    }
    return *this;
  }
  MirroredMemory(const MirroredMemory&) = delete;
  MirroredMemory& operator=(const MirroredMemory&) = delete;

  // Reserves `span` bytes of address space, all inaccessible, and creates `size` bytes of zero-filled
  // memory that views of it can show.
  static MirroredMemory create(std::size_t span, std::size_t size, std::error_code& error);

  // Shows the memory's bytes [offset, offset + size) read-write at [at, at + size) of the range.
  // Where Windows has no placeholders, a place of the range is free for an instant while a view goes in;
  // should another thread take a place then, the whole range moves, views and all, to a new address: read
  // data() after the last view is mapped.
  bool map(std::size_t at, std::size_t offset, std::size_t size, std::error_code& error);

  // Another reserved range of `span` bytes, all inaccessible, over the same memory: views mapped into it
  // show the same bytes as this range's, and their access is set apart from this range's.
  MirroredMemory share(std::size_t span, std::error_code& error) const;

  // What the host lets code do with the bytes of a view.
  enum class Access : u8 { none, read, read_write };
  // Sets the access of [at, at + size) of the range, which views must cover whole. Both are multiples of
  // kAccessGranularity.
  bool protect(std::size_t at, std::size_t size, Access access, std::error_code& error);

  // The range's first byte.
  u8* data() const { return base_; }

  // One view: the memory's bytes [offset, offset + size) at [at, at + size) of the range.
  struct View {
    std::size_t at, offset, size;
  };
  explicit operator bool() const { return base_ != nullptr; }

 private:
  void release();
  // A fresh range of `span` bytes, all inaccessible, over the `size` bytes of `memory`, which it takes
  // over (and closes, should the range not be had).
  static MirroredMemory reserve_over(std::intptr_t memory, std::size_t span, std::size_t size, std::error_code& error) {
    MirroredMemory range;
    range.memory_ = memory;
    if (!range.reserve(span, error)) return {};
    range.size_ = size;
    error.clear();
    return range;
  }
  // Reserves the range's `span` bytes of address space, all inaccessible.
  bool reserve(std::size_t span, std::error_code& error);
  // False, with invalid_argument, unless [at, at + size) lies in the range, placed on the granularity.
  bool can_protect(std::size_t at, std::size_t size, std::error_code& error) const {
    if (base_ == nullptr || at % kAccessGranularity != 0 || size % kAccessGranularity != 0 || at > span_ ||
        size > span_ - at) {
      error = std::make_error_code(std::errc::invalid_argument);
      return false;
    }
    return true;
  }
  // False, with invalid_argument, unless the view fits the range and the memory, placed on the granularity.
  bool can_show(std::size_t at, std::size_t offset, std::size_t size, std::error_code& error) const {
    const bool placed = at % kMirrorGranularity == 0 && offset % kMirrorGranularity == 0;
    if (base_ == nullptr || !placed || size == 0 || at > span_ || size > span_ - at || offset > size_ ||
        size > size_ - offset) {
      error = std::make_error_code(std::errc::invalid_argument);
      return false;
    }
    return true;
  }

  u8* base_ = nullptr;
  std::size_t span_ = 0;
  std::size_t size_ = 0;
  std::intptr_t memory_ = -1;  // the memory object: a descriptor or a handle
  bool placeholders_ = false;  // Windows: the range is held as placeholders that views replace
  // Windows without placeholders: the views and the reserved pieces that are the range's own, so that
  // the range can move whole and its release frees nothing else.
  std::vector<View> views_;
  std::vector<u8*> pieces_;
};

}  // namespace sablon::platform
