/*
 * Hashes a byte stream in 8-byte words, carrying up to seven leftover bytes in buffer_ between
 * updates and mixing them in, with the total length, at the finish.
 */
#include "diagnostics/replay_hash.hpp"

#include <bit>
#include <cstring>

namespace trelk::diagnostics {
namespace {

// Builds the word from the last byte down, so the value does not depend on the host's byte order.
u64 load_le64(const u8* p) {
  u64 word = 0;
  for (int i = 7; i >= 0; --i) word = (word << 8) | p[i];
  return word;
}

}  // namespace

void ReplayHash::absorb_word(u64 word) { accumulator_ = std::rotl(accumulator_ + word * kPrime2, 31) * kPrime1; }

void ReplayHash::update(const void* data, u64 length) {
  const u8* in = static_cast<const u8*>(data);
  total_length_ += length;
  // A partial word is topped up first: 5 bytes and then 6 absorb one word and leave 3 buffered, as
  // 11 bytes at once would.
  if (buffered_ > 0) {
    while (buffered_ < 8 && length > 0) {
      buffer_[buffered_++] = *in++;
      --length;
    }
    if (buffered_ < 8) return;
    absorb_word(load_le64(buffer_.data()));
    buffered_ = 0;
  }
  for (; length >= 8; length -= 8, in += 8) absorb_word(load_le64(in));
  if (length > 0) std::memcpy(buffer_.data(), in, static_cast<std::size_t>(length));
  buffered_ = static_cast<u32>(length);
}

u64 ReplayHash::finish() const {
  u64 h = accumulator_ ^ (total_length_ * kPrime1);
  for (u32 i = 0; i < buffered_; ++i) {
    h ^= u64{buffer_[i]} * kPrime3;
    h = std::rotl(h, 11) * kPrime1;
  }
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

u64 replay_hash(const void* data, u64 length) {
  ReplayHash hash;
  hash.update(data, length);
  return hash.finish();
}

}  // namespace trelk::diagnostics
