/*
 * Serves the DSP code's requests for memory, ARAM, time and clock rate from g_host and a few
 * hooks. Guest memory goes through one of two callbacks: write_pointer for ranges that will be
 * changed, read_pointer for ranges that are only read. The sized reads and writes sit on top of
 * these and convert between big-endian guest bytes and host values. When a range comes back null,
 * reads give zero and writes are dropped. Callers reach the managers through Core::System.
 */
#include "dsp/emulator_services.hpp"

#include <cstring>
#include <limits>

#include "base/big_endian.hpp"
#include "dsp/hle_backend.hpp"

using ferrant::dsp::g_host;

namespace DSP {

// Both arguments are ignored, so the interrupt is pending at once. Since this is a flag and not a
// count, calls made before it is cleared merge into one.
void DSPManager::GenerateDSPInterruptFromDSPEmu(DSPInterruptType, int) { g_host.interrupt_pending = 1; }

u8* DSPManager::GetARAMPtr() const { return g_host.aram; }
u32 DSPManager::GetARAMSize() const { return g_host.aram_size; }

u8 DSPManager::ReadARAM(u32 address) const {
  if (morvik_dsp_hle_wii) {
    const auto bytes = Core::System::GetInstance().GetMemory().GetReadSpan(address, 1);
    return bytes.empty() ? 0 : bytes[0];
  }
  if (g_host.aram == nullptr || g_host.aram_size == 0) return 0;
  // The mask wraps the address and needs a power-of-two size: with 0x1000000 bytes of ARAM,
  // address 0x1000010 reads byte 0x10.
  return g_host.aram[address & (g_host.aram_size - 1)];
}

void DSPManager::WriteARAM(u8 value, u32 address) {
  if (morvik_dsp_hle_wii) {
    const auto bytes = Core::System::GetInstance().GetMemory().GetSpanForRange(address, 1);
    if (!bytes.empty()) bytes[0] = value;
    return;
  }
  if (g_host.aram == nullptr || g_host.aram_size == 0) return;
  g_host.aram[address & (g_host.aram_size - 1)] = value;
}

}  // namespace DSP

namespace Memory {
namespace {

constexpr u64 kLargestRange = std::numeric_limits<u32>::max();

}  // namespace

u8* MemoryManager::GetPointerForRange(u32 address, u64 size) const {
  // The size is compared in 64 bits before the cast; 0x100000004 would otherwise shrink to 4 and
  // resolve a far shorter range than was asked for.
  if (size > kLargestRange || g_host.write_pointer == nullptr) return nullptr;
  return g_host.write_pointer(g_host.context, address, static_cast<u32>(size));
}

std::span<u8> MemoryManager::GetSpanForRange(u32 address, u64 size) const {
  u8* pointer = GetPointerForRange(address, size);
  if (pointer == nullptr) return {};
  // A size of zero also yields an empty span, even when the pointer resolved.
  return {pointer, static_cast<std::size_t>(size)};
}

std::span<const u8> MemoryManager::GetReadSpan(u32 address, u64 size) const {
  if (size > kLargestRange || g_host.read_pointer == nullptr) return {};
  const u8* pointer = g_host.read_pointer(g_host.context, address, static_cast<u32>(size));
  if (pointer == nullptr) return {};
  return {pointer, static_cast<std::size_t>(size)};
}

u16 MemoryManager::Read_U16(u32 address) const {
  const auto bytes = GetReadSpan(address, 2);
  return bytes.empty() ? 0 : sablon::load_be16(bytes.data());
}

u32 MemoryManager::Read_U32(u32 address) const {
  const auto bytes = GetReadSpan(address, 4);
  return bytes.empty() ? 0 : sablon::load_be32(bytes.data());
}

// Read_U32 has already converted from big-endian, so this gives the little-endian reading: bytes
// 12 34 56 78 become 0x78563412.
u32 MemoryManager::Read_U32_Swap(u32 address) const { return sablon::byte_swap(Read_U32(address)); }

void MemoryManager::Write_U16(u16 value, u32 address) {
  const auto bytes = GetSpanForRange(address, 2);
  if (!bytes.empty()) sablon::store_be16(bytes.data(), value);
}

void MemoryManager::Write_U32(u32 value, u32 address) {
  const auto bytes = GetSpanForRange(address, 4);
  if (!bytes.empty()) sablon::store_be32(bytes.data(), value);
}

// Copies the bytes in the order they have in source, with no big-endian conversion, unlike
// Write_U16 and Write_U32.
void MemoryManager::CopyToEmu(u32 address, const void* source, u64 size) {
  const auto bytes = GetSpanForRange(address, size);
  if (!bytes.empty() && size != 0) std::memcpy(bytes.data(), source, static_cast<std::size_t>(size));
}

}  // namespace Memory

namespace SystemTimers {

u32 SystemTimersManager::GetTicksPerSecond() const { return morvik_dsp_hle_wii ? 729000000u : 486000000u; }

u64 SystemTimersManager::GetFakeTimeBase() const {
  return ferrant_dsp_fake_timebase_hook != nullptr ? ferrant_dsp_fake_timebase_hook() : 0;
}

}  // namespace SystemTimers

QuilletAnalytics& QuilletAnalytics::Instance() {
  static QuilletAnalytics instance;
  return instance;
}

namespace Core {
namespace {

DSP::DSPManager g_dsp_manager;
Memory::MemoryManager g_memory_manager;
CoreTiming::CoreTimingManager g_core_timing;
SystemTimers::SystemTimersManager g_system_timers;

}  // namespace

System& System::GetInstance() {
  static System instance;
  return instance;
}

DSP::DSPManager& System::GetDSP() { return g_dsp_manager; }
Memory::MemoryManager& System::GetMemory() { return g_memory_manager; }
CoreTiming::CoreTimingManager& System::GetCoreTiming() { return g_core_timing; }
SystemTimers::SystemTimersManager& System::GetSystemTimers() { return g_system_timers; }

}  // namespace Core
