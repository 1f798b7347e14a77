// A first-in first-out queue of fixed capacity kept in place, so that a full run of pushes and pops
// allocates nothing.
#pragma once

#include <array>
#include <cstddef>

namespace IOS::HLE {

template <typename T, std::size_t N>
class FixedQueue {
 public:
  bool empty() const { return size_ == 0; }
  bool full() const { return size_ == N; }
  std::size_t size() const { return size_; }
  static constexpr std::size_t capacity() { return N; }
  T& front() { return items_[head_]; }
  const T& front() const { return items_[head_]; }
  // The caller checks full() first.
  T& push_back() {
    T& slot = items_[(head_ + size_) % N];
    ++size_;
    return slot;
  }
  void pop_front() {
    head_ = (head_ + 1) % N;
    --size_;
  }
  void clear() { head_ = size_ = 0; }

 private:
  std::array<T, N> items_{};
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace IOS::HLE
