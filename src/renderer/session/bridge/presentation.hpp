// Presentation frames: a host-made picture wider than the console's XFB, tied to the XFB it stands for, and
// the title view composed from it around the console picture when that XFB is presented.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "renderer/orlith/gpu/texture_with_sampler.hpp"
#include "renderer_api/presentation_api.hpp"

namespace morvik::gpu_bridge {

struct PresentationFrame {
  std::uint32_t address = 0;  // guest physical address of its XFB, top three bits cleared
  std::uint32_t width = 0;    // of the host frame; 0 when there is none
  std::uint32_t height = 0;
  std::uint32_t source_width = 0;    // the console picture's width inside it, centred
  std::vector<std::uint8_t> pixels;  // RGBA8, red first
  // Full-resolution image of the XFB made by a display copy above internal scale 1.
  std::shared_ptr<orlith::webgpu::TextureWithSampler> generation;
  std::uint32_t generation_width = 0;
  std::uint32_t generation_height = 0;
  bool filtered = false;
  std::uint32_t tint = 0xFFFFFFFF;  // red bits 0..7, green 8..15, blue 16..23
  std::uint32_t step = 1;
  std::uint32_t top = 0, middle = 0, bottom = 0;
};

inline constexpr std::uint32_t kMaxPresentationWidth = 864;
inline constexpr std::uint32_t kMaxPresentationHeight = 576;

bool set_presentation_frame(std::uint32_t address, const GcWiiNativePresentationFrame* frame);
bool set_filtered_presentation_frame(std::uint32_t address, const GcWiiNativePresentationFrame* frame,
                                     std::uint32_t tint);
// True when no frame is pending or it stands for this address.
bool presentation_matches_copy(std::uint32_t address);
// Reads the composed title view back; with null pixels only its size.
bool read_presentation(std::uint8_t* pixels, std::uint32_t size, std::uint32_t* width, std::uint32_t* height);

}  // namespace morvik::gpu_bridge
