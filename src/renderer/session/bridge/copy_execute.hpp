// The EFB copy that a write of the BP copy-execute register asks for, read from the mirror of the BP
// registers: a display copy to the XFB or a copy to a texture in one of the GX texture formats.
#pragma once

#include <array>
#include <cstdint>

#include "renderer/session/bridge/display_copy.hpp"

namespace morvik::gpu_bridge {

inline constexpr std::uint32_t kBpCopyExecute = 0x52;

// The BP registers as the retail path mirrors them: every value written, and whether it was.
struct BpRegisters {
  const std::array<std::uint32_t, 256>& values;
  const std::array<std::uint8_t, 256>& written;
};

struct RetailCopy {
  EfbCopyCommand command{};
  bool display = false;
  std::uint32_t stride = 0;  // bytes between rows of the destination
  float vertical_scale = 1;  // display copies
  DisplayCopyFilter filter;  // display copies
};

// Throws "Native retail copy format is unsupported" for a texture format without a tile layout.
RetailCopy decode_copy_execute(const BpRegisters& bp, std::uint32_t value);

}  // namespace morvik::gpu_bridge
