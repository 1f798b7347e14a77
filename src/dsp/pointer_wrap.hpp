// The byte stream through which every DSP class saves and restores its state. One pass of a class's
// DoState either measures how many bytes it needs, writes them, or reads them back; integers travel in
// host byte order. A pass that runs out of buffer drops to measuring, so the caller sees its mode change
// and knows the snapshot is short; a class that rejects what it reads sets the refused mode.
#pragma once

#include <array>
#include <cstring>
#include <span>
#include <type_traits>

#include "base/types.hpp"

class PointerWrap {
 public:
  enum class Mode : int { Read = 0, Write = 1, Measure = 2, Refused = 3 };

  // Reads from `bytes`.
  static PointerWrap reader(std::span<const u8> bytes, std::size_t start = 0) {
    return PointerWrap{nullptr, bytes.data(), bytes.size(), start, Mode::Read};
  }
  // Writes into `bytes`.
  static PointerWrap writer(std::span<u8> bytes, std::size_t start = 0) {
    return PointerWrap{bytes.data(), nullptr, bytes.size(), start, Mode::Write};
  }
  // Counts the bytes a pass would take, from `start`.
  static PointerWrap measurer(std::size_t start = 0) { return PointerWrap{nullptr, nullptr, 0, start, Mode::Measure}; }

  Mode GetMode() const { return mode_; }
  void SetMode(Mode mode) { mode_ = mode; }
  bool IsReadMode() const { return mode_ == Mode::Read; }
  bool IsWriteMode() const { return mode_ == Mode::Write; }
  bool IsMeasureMode() const { return mode_ == Mode::Measure; }
  std::size_t position() const { return position_; }
  std::size_t size() const { return size_; }

  void DoBytes(void* data, std::size_t count) {
    if (mode_ != Mode::Measure && (position_ > size_ || count > size_ - position_)) mode_ = Mode::Measure;
    if (count != 0) {
      if (mode_ == Mode::Read) {
        std::memcpy(data, read_ + position_, count);
      } else if (mode_ == Mode::Write) {
        std::memcpy(write_ + position_, data, count);
      }
    }
    position_ += count;
  }

  // A bool travels as one byte and reads as true for any non-zero byte.
  void Do(bool& value) {
    u8 byte = value ? 1 : 0;
    DoBytes(&byte, 1);
    if (mode_ == Mode::Read) value = byte != 0;
  }

  template <typename T>
    requires(std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool>)
  void Do(T& value) {
    DoBytes(&value, sizeof(T));
  }

  template <typename T, std::size_t N>
    requires(std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool>)
  void DoArray(std::array<T, N>& values) {
    DoBytes(values.data(), sizeof(T) * N);
  }

  template <typename T>
    requires(std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool>)
  void DoArray(T* values, std::size_t count) {
    DoBytes(values, sizeof(T) * count);
  }

 private:
  PointerWrap(u8* write, const u8* read, std::size_t size, std::size_t start, Mode mode)
      : write_(write), read_(read), size_(size), position_(start), mode_(mode) {}

  u8* write_;
  const u8* read_;
  std::size_t size_;
  std::size_t position_;
  Mode mode_;
};
