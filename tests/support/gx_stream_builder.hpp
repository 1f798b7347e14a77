// Builds GX command streams in the console's FIFO format (opcode byte, big-endian operands) for tests
// of every part of the renderer that takes one.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace sablon::test {

class GxStream {
 public:
  GxStream& u8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  GxStream& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v >> 8)).u8(static_cast<std::uint8_t>(v)); }
  GxStream& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v >> 16)).u16(static_cast<std::uint16_t>(v)); }
  GxStream& u64(std::uint64_t v) { return u32(static_cast<std::uint32_t>(v >> 32)).u32(static_cast<std::uint32_t>(v)); }
  GxStream& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
  GxStream& raw(std::span<const std::uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }

  GxStream& nop() { return u8(0x00); }
  GxStream& cp(std::uint8_t reg, std::uint32_t value) { return u8(0x08).u8(reg).u32(value); }
  // One BP write; `reg` goes to bits 24-31, `value` (24 bits) below it.
  GxStream& bp(std::uint8_t reg, std::uint32_t value) {
    return u8(0x61).u32(static_cast<std::uint32_t>(reg) << 24 | (value & 0xFFFFFF));
  }
  GxStream& bp_mask(std::uint32_t mask) { return bp(0xFE, mask); }
  GxStream& xf(std::uint16_t address, std::initializer_list<std::uint32_t> values) {
    u8(0x10).u32(static_cast<std::uint32_t>(values.size() - 1) << 16 | address);
    for (std::uint32_t v : values) u32(v);
    return *this;
  }
  GxStream& xf_floats(std::uint16_t address, std::initializer_list<float> values) {
    u8(0x10).u32(static_cast<std::uint32_t>(values.size() - 1) << 16 | address);
    for (float v : values) f32(v);
    return *this;
  }
  // Indexed XF load: `array` 0 position matrices, 1 normal matrices, 2 texture matrices, 3 lights.
  GxStream& xf_indexed(int array, std::uint16_t index, std::uint16_t address, std::uint16_t count) {
    return u8(static_cast<std::uint8_t>(0x20 + 8 * array))
        .u16(index)
        .u16(static_cast<std::uint16_t>((count - 1) << 12 | (address & 0xFFF)));
  }
  GxStream& call_display_list(std::uint32_t address, std::uint32_t length) { return u8(0x40).u32(address).u32(length); }
  GxStream& invalidate_vertex_cache() { return u8(0x48); }
  // Draw header: primitive (0x80 quads ... 0xB8 points) with its vertex format, then the count; the
  // vertex bytes follow through `raw` or the value writers.
  GxStream& draw(std::uint8_t primitive, std::uint8_t format, std::uint16_t count) {
    return u8(static_cast<std::uint8_t>(primitive | (format & 7))).u16(count);
  }
  GxStream& private_command(std::uint16_t subcommand) { return u8(0x50).u16(subcommand); }

  // Vertex layouts: descriptor low word (CP 0x50), high word (CP 0x60) and the three format words of a format.
  GxStream& vertex_descriptor(std::uint32_t low, std::uint32_t high) { return cp(0x50, low).cp(0x60, high); }
  GxStream& vertex_format(std::uint8_t format, std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0) {
    return cp(static_cast<std::uint8_t>(0x70 + format), a)
        .cp(static_cast<std::uint8_t>(0x80 + format), b)
        .cp(static_cast<std::uint8_t>(0x90 + format), c);
  }
  GxStream& array_base(std::uint8_t array, std::uint32_t physical) {
    return cp(static_cast<std::uint8_t>(0xA0 + array), physical);
  }
  GxStream& array_stride(std::uint8_t array, std::uint32_t stride) {
    return cp(static_cast<std::uint8_t>(0xB0 + array), stride);
  }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::span<const std::uint8_t> span() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Position XYZ as three direct f32 components in format word A (count bit 0 = XYZ, type 4 = F32).
inline constexpr std::uint32_t kVatPositionXyzF32 = 1u | 4u << 1;
// Descriptor low word with the position direct.
inline constexpr std::uint32_t kVcdPositionDirect = 1u << 9;

}  // namespace sablon::test
