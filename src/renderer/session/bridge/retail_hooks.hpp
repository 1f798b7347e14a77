// The session's side of the retail-path hooks: the one texture identity table, emptied at start and
// reported and emptied at stop.
#pragma once

#include "renderer/session/bridge/retail_identity.hpp"

namespace morvik::gpu_bridge {

RetailTextureIdentity& retail_texture_ids();
void reset_retail_identity();
// Prints the identity counters and empties the tables.
void stop_retail_identity();

}  // namespace morvik::gpu_bridge
