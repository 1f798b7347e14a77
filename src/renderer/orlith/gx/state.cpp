/*
 * Holds the one process-wide GX state record, and resets it by assigning a freshly
 * default-constructed one.
 */
#include "renderer/orlith/gx/state.hpp"

namespace orlith::gx {

GXState g_gxState;

void reset_gx_state() { g_gxState = GXState{}; }

}  // namespace orlith::gx
