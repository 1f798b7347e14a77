// The background decoder of replacement pack files: the guest lookup hands it a file to read and
// convert, and picks the converted data up at a later lookup of the same key, so that image files are
// never read on the thread that records frames. One job per key at a time; the thread starts with the
// first job and stops at the registry's shutdown, which joins it.
#pragma once

#include <filesystem>
#include <optional>

#include "base/types.hpp"
#include "renderer/orlith/textures/replacement_registry.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"

namespace orlith::texture {

struct DecodeJob {
  ReplacementKey key;
  u64 entryId = 0;
  std::filesystem::path path;
};

// A finished job: the entry it decoded, and its data or nothing when the file failed.
struct DecodeResult {
  u64 entryId = 0;
  std::optional<gfx::ConvertedTexture> texture;
};

// The result stored for the key, taken out together with its pending mark; nothing when none is stored.
std::optional<DecodeResult> take_decoded(const ReplacementKey& key);
// A job for the key is queued or being decoded, or its result waits to be taken.
bool decode_pending(const ReplacementKey& key);
// Queues the job and marks its key pending, starting the decoder thread when none runs.
void queue_decode(DecodeJob job);
// Empties the queue, stops and joins the thread, and forgets every result and pending key; the next
// queued job starts a new thread.
void stop_decoder();

}  // namespace orlith::texture
