// What an adapter keeps of its low-level core: the core itself, the callbacks the core reaches its host
// through and the two flags of its lifecycle.
#pragma once

#include "dsp/adapter.hpp"
#include "dsp/lle/core.hpp"

namespace ferrant::dsp {

struct LleState {
  DSP::DSPCore core;
  HostCallbacks callbacks;
  bool initialized = false;
  bool running = false;  // instructions may execute: the CPU released the DSP or gave it code
};

}  // namespace ferrant::dsp
