// Big-endian loads and stores, and the reader and writer through which outside bytes (guest memory,
// packets, files) are taken apart and put together. Both know their end: a read or write that would pass
// it fails, marks the stream as failed for good, and yields zeros or an empty span.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <span>
#include <string_view>

#include "base/types.hpp"

namespace sablon {

template <typename T>
constexpr T byte_swap(T value) {
  static_assert(std::is_integral_v<T>);
  if constexpr (sizeof(T) == 1) {
    return value;
  } else if constexpr (sizeof(T) == 2) {
    return static_cast<T>(__builtin_bswap16(static_cast<u16>(value)));
  } else if constexpr (sizeof(T) == 4) {
    return static_cast<T>(__builtin_bswap32(static_cast<u32>(value)));
  } else {
    static_assert(sizeof(T) == 8);
    return static_cast<T>(__builtin_bswap64(static_cast<u64>(value)));
  }
}

// Reads a big-endian T from at least sizeof(T) bytes at `p`.
template <typename T>
inline T load_be(const void* p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  if constexpr (std::endian::native == std::endian::little) value = byte_swap(value);
  return value;
}

template <typename T>
inline void store_be(void* p, T value) {
  if constexpr (std::endian::native == std::endian::little) value = byte_swap(value);
  std::memcpy(p, &value, sizeof(T));
}

inline u16 load_be16(const void* p) { return load_be<u16>(p); }
inline u32 load_be32(const void* p) { return load_be<u32>(p); }
inline u64 load_be64(const void* p) { return load_be<u64>(p); }
inline void store_be16(void* p, u16 v) { store_be(p, v); }
inline void store_be32(void* p, u32 v) { store_be(p, v); }
inline void store_be64(void* p, u64 v) { store_be(p, v); }

// Runs of 16-bit words between big-endian bytes and host order, eight words a step where SSE2 is there:
// the parameter blocks and sample buffers that the DSP's microcodes walk every frame.
inline void load_be16_run(const void* bytes, u16* words, std::size_t count) {
  const auto* in = static_cast<const u8*>(bytes);
#if defined(__SSE2__)
  if constexpr (std::endian::native == std::endian::little) {
    for (std::size_t steps = count / 8; steps != 0; --steps, in += 16, words += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(words), _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
    }
    count %= 8;
  }
#endif
  for (; count != 0; --count, in += 2) *words++ = load_be16(in);
}

inline void store_be16_run(void* bytes, const u16* words, std::size_t count) {
  auto* out = static_cast<u8*>(bytes);
#if defined(__SSE2__)
  if constexpr (std::endian::native == std::endian::little) {
    for (std::size_t steps = count / 8; steps != 0; --steps, out += 16, words += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
    }
    count %= 8;
  }
#endif
  for (; count != 0; --count, out += 2) store_be16(out, *words++);
}

class BigEndianReader {
 public:
  constexpr explicit BigEndianReader(std::span<const ::u8> bytes) : bytes_(bytes) {}

  ::u8 u8() { return take<::u8>(); }
  ::u16 u16() { return take<::u16>(); }
  ::u32 u32() { return take<::u32>(); }
  ::u64 u64() { return take<::u64>(); }
  ::s8 s8() { return static_cast<::s8>(take<::u8>()); }
  ::s16 s16() { return static_cast<::s16>(take<::u16>()); }
  ::s32 s32() { return static_cast<::s32>(take<::u32>()); }
  ::f32 f32() { return std::bit_cast<::f32>(take<::u32>()); }
  ::f64 f64() { return std::bit_cast<::f64>(take<::u64>()); }

  // The next `count` bytes, or an empty span (and a failed reader) when fewer remain.
  std::span<const ::u8> bytes(::u64 count) {
    if (!can_take(count)) return fail_span();
    const auto out = bytes_.subspan(offset_, static_cast<std::size_t>(count));
    offset_ += static_cast<std::size_t>(count);
    return out;
  }
  void skip(::u64 count) { (void)bytes(count); }
  // Moves to an absolute offset; an offset past the end fails the reader.
  void seek(::u64 offset) {
    if (offset > bytes_.size()) {
      failed_ = true;
      offset_ = bytes_.size();
    } else {
      offset_ = static_cast<std::size_t>(offset);
    }
  }

  bool ok() const { return !failed_; }
  bool at_end() const { return offset_ == bytes_.size(); }
  std::size_t offset() const { return offset_; }
  std::size_t remaining() const { return bytes_.size() - offset_; }
  std::span<const ::u8> rest() const { return bytes_.subspan(offset_); }

 private:
  bool can_take(::u64 count) {
    if (failed_ || count > remaining()) {
      failed_ = true;
      return false;
    }
    return true;
  }
  std::span<const ::u8> fail_span() {
    failed_ = true;
    return {};
  }
  template <typename T>
  T take() {
    if (!can_take(sizeof(T))) return T{};
    const T value = load_be<T>(bytes_.data() + offset_);
    offset_ += sizeof(T);
    return value;
  }

  std::span<const ::u8> bytes_;
  std::size_t offset_ = 0;
  bool failed_ = false;
};

class BigEndianWriter {
 public:
  constexpr explicit BigEndianWriter(std::span<::u8> bytes) : bytes_(bytes) {}

  void u8(::u8 v) { put(v); }
  void u16(::u16 v) { put(v); }
  void u32(::u32 v) { put(v); }
  void u64(::u64 v) { put(v); }
  void f32(::f32 v) { put(std::bit_cast<::u32>(v)); }
  void f64(::f64 v) { put(std::bit_cast<::u64>(v)); }
  void bytes(std::span<const ::u8> data) {
    if (!can_put(data.size())) return;
    if (!data.empty()) std::memcpy(bytes_.data() + offset_, data.data(), data.size());
    offset_ += data.size();
  }
  void fill(::u8 value, ::u64 count) {
    if (!can_put(count)) return;
    std::memset(bytes_.data() + offset_, value, static_cast<std::size_t>(count));
    offset_ += static_cast<std::size_t>(count);
  }
  void seek(::u64 offset) {
    if (offset > bytes_.size()) {
      failed_ = true;
      offset_ = bytes_.size();
    } else {
      offset_ = static_cast<std::size_t>(offset);
    }
  }

  bool ok() const { return !failed_; }
  std::size_t offset() const { return offset_; }
  std::size_t remaining() const { return bytes_.size() - offset_; }

 private:
  bool can_put(::u64 count) {
    if (failed_ || count > remaining()) {
      failed_ = true;
      return false;
    }
    return true;
  }
  template <typename T>
  void put(T value) {
    if (!can_put(sizeof(T))) return;
    store_be(bytes_.data() + offset_, value);
    offset_ += sizeof(T);
  }

  std::span<::u8> bytes_;
  std::size_t offset_ = 0;
  bool failed_ = false;
};

}  // namespace sablon
