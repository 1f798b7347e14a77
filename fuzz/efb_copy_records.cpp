// Any bytes taken as the host's display-copy and texture-capture records, and as BP registers with a
// copy-execute word, are refused with a sentence or give a copy that stays inside the EFB, inside its
// guest range and within the XFB's line limit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <variant>

#include "renderer/session/bridge/copy_execute.hpp"
#include "renderer/session/bridge/retained_copies.hpp"

namespace {

namespace bridge = morvik::gpu_bridge;

// Cuts the input, in order, into a display-copy record, a texture-capture record, a copy-execute
// word and five-byte register writes. Each part goes to its bridge decoder, and a result outside
// its bounds traps.
constexpr std::uint64_t kMemory = 0x1800000;

// The sum is taken in 64 bits so that a high address cannot wrap round to a low one. A range may
// end exactly at kMemory.
bool in_memory(std::uint32_t address, std::uint64_t size) { return std::uint64_t{address} + size <= kMemory; }

void check_inside_efb(const bridge::EfbCopyCommand& c) {
  if (c.source_width == 0 || c.source_height == 0 || std::uint64_t{c.source_x} + c.source_width > 640 ||
      std::uint64_t{c.source_y} + c.source_height > 528) {
    __builtin_trap();
  }
}

// Short input leaves the rest of the record zero, so later records still exist when the bytes run
// out.
template <typename Record>
Record take(const std::uint8_t*& data, std::size_t& size) {
  Record record{};
  const std::size_t n = std::min(size, sizeof(Record));
  std::memcpy(&record, data, n);
  data += n;
  size -= n;
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto display = take<GcWiiNativeDisplayCopy>(data, size);
  const auto display_result = bridge::native_display_copy_command(&display, in_memory);
  if (const auto* copy = std::get_if<bridge::NativeDisplayCopy>(&display_result)) {
    check_inside_efb(copy->command);
    const double lines = static_cast<double>(copy->command.source_height) * copy->vertical_scale;
    // The negated test also traps on a NaN scale, which fails both comparisons. 480 lines at 1.2
    // give 576 and pass.
    if (!(lines >= 1 && lines < 577) || !in_memory(copy->command.destination, std::uint64_t(lines) * copy->stride)) {
      __builtin_trap();
    }
  } else if (std::get<std::string>(display_result).empty()) {
    __builtin_trap();
  }

  const auto capture = take<GcWiiNativeTextureCopy>(data, size);
  const auto capture_result = bridge::native_texture_capture_command(&capture, in_memory);
  if (const auto* copy = std::get_if<bridge::NativeTextureCapture>(&capture_result)) {
    check_inside_efb(copy->command);
    if (!in_memory(copy->command.destination, copy->command.destination_size)) __builtin_trap();
  }

  std::array<std::uint32_t, 256> values{};
  std::array<std::uint8_t, 256> written{};
  const auto value = take<std::uint32_t>(data, size);
  // The register number is one byte, so it always fits the 256 entries. A later write to the same
  // register wins, and up to four trailing bytes are ignored.
  while (size >= 5) {
    const std::uint8_t reg = data[0];
    std::memcpy(&values[reg], data + 1, 4);
    written[reg] = 1;
    data += 5;
    size -= 5;
  }
  // This decoder refuses by throwing std::runtime_error; an exception not derived from it escapes
  // and ends the run.
  try {
    const bridge::RetailCopy copy = bridge::decode_copy_execute({values, written}, value);
    const bridge::EfbCopyCommand& c = copy.command;
    if (c.source_width < 1 || c.source_width > 1024 || c.dest_width > c.source_width ||
        c.dest_height > c.source_height || c.destination >= 0x20000000) {
      __builtin_trap();
    }
  } catch (const std::runtime_error&) {
  }
  return 0;
}
