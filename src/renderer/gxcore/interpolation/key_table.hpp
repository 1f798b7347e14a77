// A hash table from 64-bit keys to small values, emptied once per game frame without freeing or touching
// its storage: every slot carries the number of the emptying it was written in, and a slot of an older
// number is free. Once it has grown to a frame's keys it allocates nothing more.
#pragma once

#include <cstdint>
#include <vector>

namespace orlith::gfx::frame_interp {

template <typename Value>
class KeyTable {
 public:
  std::size_t size() const { return size_; }

  void clear() {
    size_ = 0;
    if (++epoch_ == 0) {  // the stamps wrapped around: forget them all once
      for (Slot& s : slots_) s.epoch = 0;
      epoch_ = 1;
    }
  }

  // Room for `count` keys without growing.
  void reserve(std::size_t count) {
    std::size_t capacity = 16;
    while (capacity < 2 * count) capacity *= 2;
    if (capacity > slots_.size()) rehash(capacity);
  }

  Value* find(std::uint64_t key) {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = home(key);; i = (i + 1) & mask()) {
      Slot& s = slots_[i];
      if (s.epoch != epoch_) return nullptr;
      if (s.key == key) return &s.value;
    }
  }

  // The key's value, a value-initialised one when the key is new; `inserted` tells which.
  Value& find_or_insert(std::uint64_t key, bool* inserted = nullptr) {
    if (2 * (size_ + 1) > slots_.size()) rehash(slots_.empty() ? 16 : 2 * slots_.size());
    for (std::size_t i = home(key);; i = (i + 1) & mask()) {
      Slot& s = slots_[i];
      if (s.epoch != epoch_) {
        s = {key, epoch_, Value{}};
        ++size_;
        if (inserted != nullptr) *inserted = true;
        return s.value;
      }
      if (s.key == key) {
        if (inserted != nullptr) *inserted = false;
        return s.value;
      }
    }
  }

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t epoch = 0;
    Value value{};
  };

  std::size_t mask() const { return slots_.size() - 1; }
  std::size_t home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> 32) & mask();
  }

  void rehash(std::size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    const std::uint32_t epoch = epoch_;
    size_ = 0;
    epoch_ = 1;
    for (const Slot& s : old) {
      if (s.epoch == epoch) find_or_insert(s.key) = s.value;
    }
  }

  std::vector<Slot> slots_;
  std::uint32_t epoch_ = 1;
  std::size_t size_ = 0;
};

}  // namespace orlith::gfx::frame_interp
