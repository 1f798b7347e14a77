/*
 * Keeps one process-wide copy of the installed entries and returns references to it.
 */
#include "renderer/orlith/frame/neighbours.hpp"

namespace orlith::gfx {

namespace {
Neighbours g_neighbours;
}

void install_neighbours(const Neighbours& neighbours) { g_neighbours = neighbours; }

const Neighbours& neighbours() { return g_neighbours; }

}  // namespace orlith::gfx
