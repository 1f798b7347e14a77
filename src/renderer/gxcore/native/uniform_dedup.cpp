/*
 * Returns the range of the previous push when a uniform block repeats within the same frame, and
 * pushes a new copy otherwise. Each cache remembers just its latest block, so under CompareBytes
 * two different blocks that alternate are pushed every time.
 */
#include <cstring>

#include "renderer/gxcore/native/native_state.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/staging.hpp"

namespace orlith::gfx::gxcore {

namespace {
constexpr std::uint64_t kReuseReportPeriod = 262144;
}  // namespace

UniformCache g_vertexUniformCache;
UniformCache g_pixelUniformCache;
UniformCache g_uberPixelUniformCache;
UniformCache g_interpUniformCache;
std::uint64_t g_pushedConstantsId = 0;

Range push_uniform_dedup(UniformCache& cache, const void* bytes, std::uint64_t length, DedupHint hint) {
  const std::uint64_t frame = current_frame_id();
  // A range from another frame or of another length is not reused, and frame 0 never matches. An
  // Unchanged hint is taken at its word, without comparing bytes.
  if (settings().uniform_dedup && frame != 0 && frame == cache.frame && length == cache.range.size) {
    const bool same =
        hint == DedupHint::Unchanged || (hint == DedupHint::CompareBytes && cache.bytes.size() == length &&
                                         std::memcmp(cache.bytes.data(), bytes, length) == 0);
    if (same) {
      ++cache.reused;
      return cache.range;
    }
  }
  ++cache.pushed;
  cache.range = push_uniform(bytes, length);
  cache.frame = frame;
  cache.bytes.assign(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + length);
  const std::uint64_t total = cache.pushed + cache.reused;
  if (total % kReuseReportPeriod == 0 && minimum_log_level() <= kOrlithLogInfo) {
    Log.info("GXCore uniform reuse: {} of {} blocks reused", cache.reused, total);
  }
  return cache.range;
}

}  // namespace orlith::gfx::gxcore
