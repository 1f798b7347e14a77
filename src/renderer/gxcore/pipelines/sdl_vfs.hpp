// A read-only SQLite file layer over SDL's I/O streams, named "orlith_pipeline_cache_sdl_vfs", through
// which the bundled seed database is read.
#pragma once

namespace orlith::gfx {

inline constexpr const char* kSdlVfsName = "orlith_pipeline_cache_sdl_vfs";

// Registers the layer once per process; the SQLite result of that registration.
int register_sdl_vfs();

}  // namespace orlith::gfx
