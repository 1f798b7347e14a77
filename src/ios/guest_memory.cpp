/*
 * Turns guest addresses into host memory for the IOS devices and carries their writes back as
 * guest stores. Every lookup starts with physical(), which decides whether an address is
 * acceptable, and gcn_mem_resolve then gives the host pointer and the bytes left behind it. Writes
 * go either through one copy plus explicit invalidation or byte by byte through the store path.
 */
#include "ios/guest_memory.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/big_endian.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/reservation.hpp"

namespace sablon::ios {

namespace {

struct View {
  u32 base;
  u32 physical;
  bool mem2;
};

// In the order the check tries them.
constexpr std::array kViews{
    View{0x80000000, 0, false},
    View{0xC0000000, 0, false},
    View{0x00000000, 0, false},
    View{0x90000000, kMem2Physical, true},
    View{0xD0000000, kMem2Physical, true},
};

}  // namespace

// Each subtraction is unsigned, so an address below a view's base wraps to a huge offset and fails
// the size test. For example 0x90001000 misses the first three views, has offset 0x1000 in the
// fourth and gives 0x10001000.
std::optional<u32> GuestMemory::physical(u32 address) const {
  for (const View& view : kViews) {
    const u32 offset = address - view.base;
    if (offset >= (view.mem2 ? kMem2ViewSize : kMem1ViewSize)) continue;
    // Inside a view but past the installed memory is a final refusal; no later entry is tried.
    if (offset >= (view.mem2 ? cpu_->mem2_size : cpu_->mem1_size)) return std::nullopt;
    return view.physical + offset;
  }
  // Physical MEM2 has no entry in the table and is returned unchanged.
  const u32 offset = address - kMem2Physical;
  if (address >= kMem2Physical && offset < cpu_->mem2_size) return address;
  return std::nullopt;
}

bool GuestMemory::accepts(u32 address) const { return physical(address).has_value(); }

// Only the first byte goes through accepts(); the rest of the range is covered by comparing length
// with the bytes available. The 64-bit length keeps a large product from wrapping before that
// comparison.
std::optional<std::span<u8>> GuestMemory::buffer(u32 address, u64 length) const {
  if (!accepts(address)) return std::nullopt;
  u32 available = 0;
  u8* host = gcn_mem_resolve(cpu_, address, &available);
  if (!host || available < length) return std::nullopt;
  return std::span<u8>{host, static_cast<std::size_t>(length)};
}

std::optional<std::span<u8>> GuestMemory::reachable(u32 address, u32 limit) const {
  if (!accepts(address)) return std::nullopt;
  u32 available = 0;
  u8* host = gcn_mem_resolve(cpu_, address, &available);
  if (!host || available == 0) return std::nullopt;
  return std::span<u8>{host, std::min(available, limit)};
}

std::optional<u32> GuestMemory::read32(u32 address) const {
  const auto bytes = buffer(address, 4);
  if (!bytes) return std::nullopt;
  return load_be32(bytes->data());
}

void GuestMemory::store8(u32 address, u8 value) { mem_write8_cia(cpu_, address, value, cpu_->pc); }

void GuestMemory::store32(u32 address, u32 value) { mem_write32_cia(cpu_, address, value, cpu_->pc); }

void GuestMemory::store(u32 address, std::span<const u8> bytes) {
  if (bytes.empty()) return;
  u32 available = 0;
  // An address that is not accepted leaves host null and so joins the bytewise path below.
  u8* host = accepts(address) ? gcn_mem_resolve(cpu_, address, &available) : nullptr;
  if (!host || available < bytes.size()) {
    // Not one block of RAM: each byte takes the store path and its own fault handling.
    for (std::size_t i = 0; i < bytes.size(); ++i) store8(address + static_cast<u32>(i), bytes[i]);
    return;
  }
  std::memcpy(host, bytes.data(), bytes.size());
  const u32 length = static_cast<u32>(bytes.size());
  // The copy bypasses the store path, so the reservation and the translated code over the range
  // must be told about it here.
  sablon::runtime::reservation_device_write(cpu_, address, length);
  gcn_native_code_content_dirty(address, length);
}

void GuestMemory::store_zero(u32 address, u64 length) {
  static constexpr std::array<u8, 256> kZeros{};
  // Works in pieces of the static zero block: 600 bytes go out as 256, 256 and 88.
  while (length > 0) {
    const u64 chunk = std::min<u64>(length, kZeros.size());
    store(address, {kZeros.data(), static_cast<std::size_t>(chunk)});
    address += static_cast<u32>(chunk);
    length -= chunk;
  }
}

u64 GuestMemory::now() const { return cpu_->cycles; }

u32 GuestMemory::pc() const { return cpu_->pc; }

void GuestMemory::end_slice() { gcn_set_deadline(cpu_, cpu_->cycles); }

}  // namespace sablon::ios
