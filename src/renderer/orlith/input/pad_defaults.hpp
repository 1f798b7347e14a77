// The mappings a gamepad starts with before its file is read, and what corrupt file contents are reset to.
#pragma once

#include <array>
#include <cstdint>

#include "renderer/orlith/input/pad_mappings.hpp"

namespace orlith::input {

using PadButtonTable = std::array<PADButtonMapping, kPadButtonMappingCount>;
using PadAxisTable = std::array<PADAxisMapping, kPadAxisMappingCount>;

// The default button table for a gamepad type (the gamepad library's numbering) and product; a
// Switch Pro-typed gamepad with product 0x2073 gets the table of the GameCube-style controller.
const PadButtonTable& default_buttons(int gamepad_type, std::uint16_t product);
// Replaces the table that default_buttons gives for this type and product.
void set_default_buttons(int gamepad_type, std::uint16_t product, const PadButtonTable& table);

const PadAxisTable& default_axes();
void set_default_axes(const PadAxisTable& table);

}  // namespace orlith::input
