// The device shader cache: Dawn's compiled shader and pipeline blobs persisted in one SQLite file,
// "dawn_cache.db", their values compressed with zstd. Opened lazily; a failed open leaves it inert.
#pragma once

#include <cstddef>
#include <cstdint>

struct sqlite3;

namespace morvik {

// Opens (creating when missing) the SQLite database at a UTF-8 path; 0 when open.
int open_shader_cache(const char* path, sqlite3** db);

}  // namespace morvik

namespace orlith::webgpu {

// Dawn's load callback: 0 for a miss; with a null buffer the stored size; with a buffer of exactly the stored
// size that size after filling it; with any other buffer the stored size, copying nothing.
std::size_t load_from_cache(const void* key, std::size_t keySize, void* value, std::size_t valueSize, void* userdata);
void store_to_cache(const void* key, std::size_t keySize, const void* value, std::size_t valueSize, void* userdata);
// Deletes every entry this run did not touch, then compacts.
void cache_prune();
void cache_shutdown();
// Loads that found and copied a stored value since the process started.
std::uint64_t cache_hits();

}  // namespace orlith::webgpu
