// Guest FIFO bytes and the guest memory their display lists, arrays, TLUTs and copies name, both from the
// fuzzer: the first two bytes give the memory's share of the input, the FIFO bytes are fed in chunks of the
// sizes the next byte picks. No input may abort, read outside what the resolver hands out, or leave the
// decoder unable to run the next input.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/guest_address.hpp"
#include "renderer/orlith/gx/state.hpp"

namespace {

struct Memory {
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
};
Memory g_memory;

bool resolve(void*, u32 address, u32 size, orlith::gx::trelk::AddressSpace, orlith::gx::trelk::ResourceKind,
             const u8** host, u32* available) {
  const u32 offset = address & 0x1FFFFFFF;
  if (offset >= g_memory.size || g_memory.size - offset < size) return false;
  *host = g_memory.data + offset;
  *available = g_memory.size - offset;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t memory_size = std::min<std::size_t>(size - 3, (std::size_t{data[0]} << 8 | data[1]) * 4);
  const std::uint8_t chunk = static_cast<std::uint8_t>(data[2] % 64 + 1);
  // A private copy, so that reads past the memory's end show as such under the sanitizer.
  std::vector<std::uint8_t> memory(data + 3, data + 3 + memory_size);
  g_memory = {memory.data(), static_cast<std::uint32_t>(memory.size())};
  const std::vector<std::uint8_t> fifo(data + 3 + memory_size, data + size);

  orlith::gx::reset_gx_state();
  orlith::gx::fifo::discard_batch();
  morvik_orlith_retail_reset();
  orlith::gx::trelk::set_guest_address_resolver(&resolve, nullptr);
  std::vector<std::uint8_t> pending;
  try {
    for (std::size_t offset = 0; offset < fifo.size(); offset += chunk) {
      const std::size_t take = std::min<std::size_t>(chunk, fifo.size() - offset);
      pending.insert(pending.end(), fifo.begin() + static_cast<std::ptrdiff_t>(offset),
                     fifo.begin() + static_cast<std::ptrdiff_t>(offset + take));
      const u32 consumed = morvik_orlith_retail_process(pending.data(), static_cast<u32>(pending.size()));
      morvik_orlith_retail_finish();
      pending.erase(pending.begin(), pending.begin() + consumed);
    }
  } catch (const std::runtime_error&) {
    // A hostile stream fails the session; the next input starts a new one.
    orlith::gx::fifo::discard_batch();
  }
  if (orlith::gx::fifo::s_display_list_depth != 0) __builtin_trap();
  orlith::gx::trelk::clear_guest_address_resolver();
  return 0;
}
