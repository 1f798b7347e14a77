// Snapshots keep some guest records as an image: each field in host byte order at its guest offset.
#pragma once

#include <array>
#include <cstring>

#include "dsp/pointer_wrap.hpp"

namespace DSP::HLE {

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
