// Marks in the DSP's instruction memories where instructions start, where hardware loops end and where the
// code polls a mailbox in a tight loop (idle points, where a run may give back the rest of its budget).
#pragma once

#include <array>

#include "base/types.hpp"

namespace DSP {

class SDSP;

class Analyzer {
 public:
  static constexpr u8 CODE_START_OF_INST = 0x01;
  static constexpr u8 CODE_IDLE_SKIP = 0x02;
  static constexpr u8 CODE_LOOP_START = 0x04;
  static constexpr u8 CODE_LOOP_END = 0x08;
  static constexpr u8 CODE_CHECK_EXC = 0x20;

  void Reset() { flags_.fill(0); }
  void Analyze(const SDSP& dsp);
  void AnalyzeRange(const SDSP& dsp, u16 start, u16 end);
  void FindInstructionStarts(const SDSP& dsp, u16 start, u16 end);
  void FindIdleSkips(const SDSP& dsp, u16 start, u16 end);

  bool IsLoopEnd(u16 address) const { return (flags_[address] & CODE_LOOP_END) != 0; }
  bool IsIdleSkip(u16 address) const { return (flags_[address] & CODE_IDLE_SKIP) != 0; }
  u8 GetFlags(u16 address) const { return flags_[address]; }

 private:
  std::array<u8, 0x10000> flags_{};
};

}  // namespace DSP
