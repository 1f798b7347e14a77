/*
 * Owns the one PadState that pad_state() hands out; a reset refills it in place, so references
 * stay valid.
 */
#include "renderer/orlith/input/pad_state.hpp"

namespace orlith::input {
namespace {

PadState g_pad;

}  // namespace

PadState& pad_state() { return g_pad; }

void reset_pad_state() { g_pad = PadState{}; }

GameController* pad_controller(std::uint32_t port) {
  return port < kPortCount ? get_controller_for_player(port) : nullptr;
}

}  // namespace orlith::input
