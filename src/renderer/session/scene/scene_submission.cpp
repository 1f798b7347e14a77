/*
 * Decides whether a native draw may go ahead now, then turns its texture addresses into host
 * pointers and submits the plan. The session is reached only through the callbacks in g_host,
 * which must be installed before a draw can pass. native_scene_ready has to run first, because
 * texture resolution dereferences the config it checks for. An unreadable texture only adds to the
 * rejected count, while a plan the draw path turns down is also reported as a failure.
 */
#include <cstdio>

#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/session/guest_range.hpp"
#include "renderer/session/scene/native_scene.hpp"

namespace morvik {

namespace gx = gxnative::gxcore;

namespace {

constexpr std::uint32_t kMaxPaletteEntries = 16384;
constexpr std::uint32_t kMaxPaletteFormat = 2;

SceneHost g_host;

// A callback that was not installed answers no, so an empty host reads as uninitialised rather
// than crashing.
bool ask(bool (*query)()) { return query != nullptr && query(); }

void unreadable(std::uint32_t address, std::uint32_t size) {
  std::fprintf(stderr, "[native-scene-rejected] Unreadable resource address=%08x size=%u\n", address, size);
}

// Fills the descriptor's host texel and palette pointers; false (counted) when any range is unreadable.
bool resolve_texture_memory(gx::PlanTexture& texture) {
  NativeScene& scene = native_scene();
  const MorvikNativeGxConfig& config = *g_host.config;
  const std::uint8_t* bytes = nullptr;
  std::uint32_t available = 0;
  if (!resolve_guest_range(config, texture.guest_address, texture.byte_size, &bytes, &available)) {
    unreadable(texture.guest_address, texture.byte_size);
    scene.count_rejected();
    return false;
  }
  texture.host_texels = bytes;
  texture.host_texels_size = available;
  if (texture.has_palette == 0) return true;
  // Checked before the multiplication below: entries take two bytes each, so the largest palette
  // is 16384 * 2 = 32768 bytes and the product cannot wrap.
  if (texture.palette_entries > kMaxPaletteEntries || texture.palette_format > kMaxPaletteFormat) {
    scene.count_rejected();
    return false;
  }
  const std::uint32_t palette_bytes = texture.palette_entries * 2;
  if (!resolve_guest_range(config, texture.palette_address, palette_bytes, &bytes, &available) ||
      g_host.observe_pending_memory == nullptr ||
      !g_host.observe_pending_memory(texture.palette_address, palette_bytes)) {
    unreadable(texture.palette_address, palette_bytes);
    scene.count_rejected();
    return false;
  }
  texture.host_palette = bytes;
  texture.host_palette_size = available;
  return true;
}

}  // namespace

void install_scene_host(const SceneHost& host) { g_host = host; }
void uninstall_scene_host() { g_host = {}; }

bool resolve_guest_range(const MorvikNativeGxConfig& config, std::uint32_t address, std::uint32_t size,
                         const std::uint8_t** host, std::uint32_t* available) {
  session::HostRange range;
  if (!session::resolve_range(config, address, size, range)) return false;
  *host = range.pointer;
  *available = range.available;
  return true;
}

bool scene_session_usable() {
  return g_host.config != nullptr && ask(g_host.initialized) && !ask(g_host.failed) && !ask(g_host.fifo_worker);
}

void report_failure(const char* sentence) {
  if (g_host.fail != nullptr) {
    g_host.fail(sentence);
  } else {
    // With no host installed the sentence is still printed, but no failure flag is set.
    std::fprintf(stderr, "morvik native GX: %s\n", sentence);
  }
}

bool native_scene_ready() {
  const bool initialized = g_host.config != nullptr && ask(g_host.initialized);
  const bool frame = ask(g_host.frame_open);
  const bool failed = ask(g_host.failed);
  const bool worker = ask(g_host.fifo_worker);
  const bool frontend = ask(g_host.fifo_frontend);
  const std::uint64_t pending = g_host.fifo_pending_bytes != nullptr ? g_host.fifo_pending_bytes() : 0;
  // Even one pending FIFO byte blocks the draw. The frontend flag is only printed and plays no
  // part in the decision.
  if (initialized && frame && !failed && !worker && pending == 0) return true;
  std::fprintf(stderr, "[native-scene-boundary] initialized=%u frame=%u failed=%u worker=%u frontend=%u pending=%zu\n",
               unsigned{initialized}, unsigned{frame}, unsigned{failed}, unsigned{worker}, unsigned{frontend},
               static_cast<std::size_t>(pending));
  native_scene().count_rejected();
  return false;
}

bool submit_native_scene(gx::DrawPlan* plan) {
  if (plan == nullptr) return false;
  NativeScene& scene = native_scene();
  if (plan->texture_set == 1) {
    if (plan->texture_mask != 0) {
      for (std::uint32_t slot = 0; slot < plan->textures.size(); ++slot) {
        // A mask of 5 resolves slots 0 and 2 and skips the rest. A zero mask means the plan uses
        // its single texture instead.
        if ((plan->texture_mask & (1u << slot)) == 0) continue;
        gx::PlanTextureSlot& entry = plan->textures[slot];
        if (entry.present == 0) {
          scene.count_rejected();
          return false;
        }
        if (!resolve_texture_memory(entry.texture)) return false;
      }
    } else if (!resolve_texture_memory(plan->texture)) {
      return false;
    }
  }
  if (!orlith::gfx::gxcore::submit_draw_plan(*plan)) {
    ++scene.rejected_;
    report_failure("Native scene draw submission failed");
    return false;
  }
  ++scene.submitted_;
  // Runs only after a successful submission, so refused draws leave the session's draw count and
  // EFB generation alone.
  if (g_host.note_draw != nullptr) g_host.note_draw();
  return true;
}

}  // namespace morvik
