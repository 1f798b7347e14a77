// The guest's GX FIFO on its way into the GX command decoder: bytes are appended to the session's intake
// buffer, the decoder consumes every complete command, and the start of an incomplete one waits there for
// the next chunk. Translation is synchronous, on the caller's thread.
#pragma once

#include <span>

#include "base/types.hpp"

namespace morvik::session {

// Decodes the intake buffer and finishes the retail batch; keeps the unconsumed tail. Throws "Retail
// decoder consumed beyond its input" when the decoder claims more than it was given.
void translate_frontend();

// Before a setter of the retail path: translates what the intake holds, then finishes the batch once more.
void flush_frontend_for_retail();

// Keeps the last bytes of the stream for the "[native-gx-fifo-tail]" line.
void note_fifo_tail(std::span<const u8> bytes);

}  // namespace morvik::session
