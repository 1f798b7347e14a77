// Tests that drive presentation time themselves must know that the render worker has seen each moment
// they set, whatever the host's speed: its idle tick runs before the worker takes each item, so it has run
// at least once between two items queued one after the other.
#pragma once

#include "renderer/orlith/frame/render_worker.hpp"

namespace sablon::testing {

// Returns once the render worker's idle tick has run after this call began.
inline void await_worker_idle_tick() {
  orlith::gfx::render_worker::synchronize();
  orlith::gfx::render_worker::synchronize();
}

}  // namespace sablon::testing
