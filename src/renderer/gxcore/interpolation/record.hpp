// One offered draw as the frame store keeps it, so that the next game frame can find it again.
#pragma once

#include <array>
#include <cstdint>

namespace orlith::gfx::frame_interp {

inline constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;

struct Record {
  std::uint64_t key = 0;  // as matching stores it; the sort key
  std::uint32_t constantsIndex = 0;
  std::uint32_t samplesIndex = kNoEntry;
  std::array<float, 3> translation{};  // the anchor translation, or a screen sprite's box centre and 0
  std::uint8_t followsCamera = 0;
  std::uint32_t firstVertex = kNoEntry;
  std::uint32_t vertexCount = 0;
  std::uint32_t age = 0;
  std::uint32_t pixelIndex = kNoEntry;
  std::uint32_t texcoordStart = kNoEntry;
  std::uint8_t texcoordMask = 0;
  std::array<float, 2> boxSize{};
  std::uint8_t taken = 0;
};

}  // namespace orlith::gfx::frame_interp
