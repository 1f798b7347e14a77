// What an adapter keeps of its low-level core: the callbacks the core reaches its host through and the
// two flags of its lifecycle.
#pragma once

#include "dsp/adapter.hpp"

namespace ferrant::dsp {

struct LleState {
  HostCallbacks callbacks;
  bool initialized = false;
  bool running = false;
};

}  // namespace ferrant::dsp
