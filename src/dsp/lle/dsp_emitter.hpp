// The interface of a code generator for the DSP, and the only generator this program has: it compiles
// nothing and runs nothing, so that a core asked for one executes no instructions. The interpreter is the
// core that runs code.
#pragma once

#include <memory>

#include "base/types.hpp"
#include "dsp/pointer_wrap.hpp"

namespace DSP::JIT {

class DSPEmitter {
 public:
  virtual ~DSPEmitter() = default;
  // The cycles left over; a generator that ran nothing leaves none.
  virtual u16 RunCycles(u16 cycles) = 0;
  // Drops code compiled from instruction memory, which new code replaced.
  virtual void ClearIRAM() = 0;
  virtual void DoState(PointerWrap& p) = 0;
};

class DSPEmitterNull final : public DSPEmitter {
 public:
  u16 RunCycles(u16) override { return 0; }
  void ClearIRAM() override {}
  void DoState(PointerWrap&) override {}
};

inline std::unique_ptr<DSPEmitter> CreateDSPEmitter() { return std::make_unique<DSPEmitterNull>(); }

}  // namespace DSP::JIT
