/*
 * Holds the current sink in a pointer that is never null, with an idle default.
 */
#include "renderer/orlith/gx/frame_sink.hpp"

namespace orlith::gx {
namespace {

FrameSink g_idleSink;
FrameSink* g_sink = &g_idleSink;

}  // namespace

FrameSink& frame_sink() { return *g_sink; }

void set_frame_sink(FrameSink* sink) { g_sink = sink != nullptr ? sink : &g_idleSink; }

}  // namespace orlith::gx
