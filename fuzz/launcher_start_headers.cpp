// Any bytes read as a saved state's header, a preview's header or a whole replay file are refused or
// accepted with values inside the format's bounds, reading nothing past the bytes given.
#include <cstddef>
#include <cstdint>
#include <span>

#include "launcher/formats/start_from_headers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)parse_state_header(bytes);
  if (const auto preview = parse_preview_header(bytes, size)) {
    if (preview->width < 1 || preview->width > 512 || preview->height < 1 || preview->height > 512) __builtin_trap();
  }
  if (const auto replay = parse_replay(bytes, size)) {
    if (replay->frame_count < 1 || replay->frame_count > 1000000 || replay->title.size() > 96) __builtin_trap();
    if (replay->image_offset != 0 &&
        replay->image_offset + std::uint64_t{replay->image_width} * replay->image_height * 4 > size) {
      __builtin_trap();
    }
  }
  return 0;
}
