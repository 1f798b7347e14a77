// The headers of the PlayStation target's saved states, their previews and its input replays, as the
// start-from list reads them. Every number is little-endian; every check that fails leaves the file out.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "base/types.hpp"

inline constexpr u64 kStateHeaderSize = 36;
inline constexpr u64 kPreviewHeaderSize = 12;
inline constexpr u64 kReplayHeaderSize = 28;

// The code-generation hash of the build that wrote a state, from its first 36 bytes.
std::optional<u32> parse_state_header(std::span<const u8> head);

struct PreviewHeader {
  u32 width;
  u32 height;
};
// A preview's 12-byte header, checked against the file's size.
std::optional<PreviewHeader> parse_preview_header(std::span<const u8> head, u64 file_size);

struct ReplayInfo {
  u32 frame_count = 0;
  bool from_power_on = false;
  bool has_code_hash = false;
  u32 code_hash = 0;
  std::string title;
  u32 image_offset = 0;  // of the preview's pixels in the file, 0 for none
  u32 image_width = 0;
  u32 image_height = 0;
};
// The length of the chunk area a replay's 28-byte header declares, or none when the header is refused.
std::optional<u32> replay_chunk_area(std::span<const u8> header, u64 file_size);
// A replay from its header and chunk area (the first 28 + chunk-area bytes) and the file's whole size.
std::optional<ReplayInfo> parse_replay(std::span<const u8> head, u64 file_size);
