// Guest records described once as a list of fields (offset, member): read from and written to guest memory
// big-endian a field at a time, in the list's order, and kept in snapshots as an image, each field in host
// byte order at its guest offset.
#pragma once

#include <array>
#include <cstring>

#include "dsp/emulator_services.hpp"
#include "dsp/pointer_wrap.hpp"

namespace DSP::HLE {

template <typename T>
void ReadField(const Memory::MemoryManager& memory, u32 address, T& value) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  if constexpr (sizeof(T) == 2) {
    value = static_cast<T>(memory.Read_U16(address));
  } else {
    value = static_cast<T>(memory.Read_U32(address));
  }
}
template <typename T, std::size_t N>
void ReadField(const Memory::MemoryManager& memory, u32 address, std::array<T, N>& values) {
  for (std::size_t i = 0; i < N; ++i) ReadField(memory, address + static_cast<u32>(i * sizeof(T)), values[i]);
}

template <typename T>
void WriteField(Memory::MemoryManager& memory, u32 address, const T& value) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  if constexpr (sizeof(T) == 2) {
    memory.Write_U16(static_cast<u16>(value), address);
  } else {
    memory.Write_U32(static_cast<u32>(value), address);
  }
}
template <typename T, std::size_t N>
void WriteField(Memory::MemoryManager& memory, u32 address, const std::array<T, N>& values) {
  for (std::size_t i = 0; i < N; ++i) WriteField(memory, address + static_cast<u32>(i * sizeof(T)), values[i]);
}

// `visit(field)` must call field(offset, member) for every member of the record.
template <typename Visit>
void ReadFields(const Memory::MemoryManager& memory, u32 address, Visit&& visit) {
  visit([&](std::size_t offset, auto& value) { ReadField(memory, address + static_cast<u32>(offset), value); });
}
template <typename Visit>
void WriteFields(Memory::MemoryManager& memory, u32 address, Visit&& visit) {
  visit([&](std::size_t offset, auto& value) { WriteField(memory, address + static_cast<u32>(offset), value); });
}

// `visit(field)` must call field(offset, member) for every member of the record.
template <std::size_t N, typename Visit>
void DoFieldImage(PointerWrap& p, Visit&& visit) {
  std::array<u8, N> image{};
  if (!p.IsReadMode()) {
    visit([&](std::size_t offset, auto& value) { std::memcpy(&image[offset], &value, sizeof(value)); });
  }
  p.DoArray(image);
  if (p.IsReadMode()) {
    visit([&](std::size_t offset, auto& value) { std::memcpy(&value, &image[offset], sizeof(value)); });
  }
}

}  // namespace DSP::HLE
