// Pipelines compile on background threads. A test that draws with them waits until none is queued, for as
// long as that takes on this host: a bound in time would make the outcome hang on the host's speed, and a
// build that never ends is caught by the test's own time limit.
#pragma once

#include <chrono>
#include <thread>

#include "renderer/orlith/frame/pipeline_registry.hpp"

namespace sablon::testing {

inline void await_queued_pipelines() {
  while (orlith::gfx::queuedPipelines.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds{1});
}

}  // namespace sablon::testing
