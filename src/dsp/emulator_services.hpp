// The few services of a whole console emulator that the high-level DSP code is written against, reduced
// to what a DSP inside this program needs: guest memory and ARAM reached through the host's range
// callbacks, the DSP interrupt line, the time base and the clock rates. None holds state of its own; all
// of them work on the host state that the high-level backend publishes.
#pragma once

#include <span>

#include "base/types.hpp"

namespace DSP {

enum class DSPInterruptType : int { INT_DSP = 0x80 };

class DSPManager {
 public:
  void GenerateDSPInterruptFromDSPEmu(DSPInterruptType type, int cycles_into_future = 0);
  u8* GetARAMPtr() const;
  u32 GetARAMSize() const;
  // On the Wii, "ARAM" addresses are guest physical addresses and go to guest memory.
  u8 ReadARAM(u32 address) const;
  void WriteARAM(u8 value, u32 address);
};

}  // namespace DSP

namespace Memory {

class MemoryManager {
 public:
  // The guest range as host bytes, counted as written; null when it cannot be resolved.
  u8* GetPointerForRange(u32 address, u64 size) const;
  // The same range as a span, empty when it cannot be resolved.
  std::span<u8> GetSpanForRange(u32 address, u64 size) const;
  // A guest range only read; it is not reported as written.
  std::span<const u8> GetReadSpan(u32 address, u64 size) const;

  u16 Read_U16(u32 address) const;
  u32 Read_U32(u32 address) const;
  u32 Read_U32_Swap(u32 address) const;
  void Write_U16(u16 value, u32 address);
  void Write_U32(u32 value, u32 address);
  void CopyToEmu(u32 address, const void* source, u64 size);
};

}  // namespace Memory

namespace SystemTimers {
class SystemTimersManager {
 public:
  u32 GetTicksPerSecond() const;
  u64 GetFakeTimeBase() const;
};
}  // namespace SystemTimers

namespace CoreTiming {
class CoreTimingManager {
 public:
  void ForceExceptionCheck(s64) {}
};
}  // namespace CoreTiming

enum class GameQuirk : int { Unknown };

class QuilletAnalytics {
 public:
  static QuilletAnalytics& Instance();
  void ReportGameQuirk(GameQuirk) {}
};

namespace Core {

class System {
 public:
  static System& GetInstance();
  DSP::DSPManager& GetDSP();
  Memory::MemoryManager& GetMemory();
  CoreTiming::CoreTimingManager& GetCoreTiming();
  SystemTimers::SystemTimersManager& GetSystemTimers();
};

}  // namespace Core
