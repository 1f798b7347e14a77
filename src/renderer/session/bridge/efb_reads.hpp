// Whole-buffer reads of the EFB for CPU peeks: colour as RGBA8, depth converted on the GPU to 24-bit
// GameCube Z, and single pixels of the last scanout.
#pragma once

#include <cstdint>
#include <vector>

namespace morvik::gpu_bridge {

// The colour target as RGBA8 pixels (bytes R, G, B, A), row after row.
std::vector<std::uint32_t> read_efb(std::uint32_t& width, std::uint32_t& height);
// The depth target as 24-bit values, 0 nearest.
std::vector<std::uint32_t> read_depth(std::uint32_t& width, std::uint32_t& height);
// A pixel of the last scanout as 0xAARRGGBB; false before any scanout or outside it.
// The last scanout as RGBA8 bytes, row after row; empty before any scanout.
std::vector<std::uint8_t> read_scanout(std::uint32_t& width, std::uint32_t& height);
bool peek_scanout(std::uint16_t x, std::uint16_t y, std::uint32_t* value);
void release_depth();

}  // namespace morvik::gpu_bridge
