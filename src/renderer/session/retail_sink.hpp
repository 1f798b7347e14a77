// The decoder's frame sink while a session runs: the frame core's recording, and the retail hooks through
// which decoded draws, BP writes and guest textures and arrays reach the session.
#pragma once

namespace morvik::session {

void install_retail_sink();
void remove_retail_sink();

}  // namespace morvik::session
