/*
 * Drains a ring of draw jobs on one background thread and turns each into ranges of blended
 * vertices and uniforms. The helper takes jobs between tail and head in order, spins briefly when
 * the two meet, then sleeps on a condition variable. Each job goes through the installed blend
 * service, whose results are pushed step by step and handed to resolve_interp_job. Constants carry
 * over from one job to the next, so jobs must run in ring order. Waiting for an empty ring and
 * stopping the thread both rely on the helper's mutex.
 */
#include "renderer/gxcore/native/interp_helper.hpp"

#include <cstring>

#include "renderer/orlith/frame/frame_interp.hpp"
#include "renderer/orlith/frame/staging.hpp"
#include "renderer/orlith/frame/thread_cpu.hpp"

namespace orlith::gfx::gxcore {

namespace gx = gxnative::gxcore;

namespace {

// Re-reads of head before an idle helper takes the mutex and sleeps, so a job that arrives soon
// after needs no wake-up.
constexpr int kSpinReads = 256;

std::atomic<InterpHelper*> g_interpHelper{nullptr};
BlendService g_blendService;

void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// A per-step block answered from that step's cache when it repeats within the job's frame.
Range push_step_block(UniformCache& cache, std::uint64_t frame, std::uint64_t slot, const void* bytes,
                      std::uint32_t length, bool repeated) {
  // Frame 0 never matches, so such jobs push every time. The slot is not compared: a range pushed
  // for one slot also answers later slots of the same frame.
  const bool same_frame = frame != 0 && frame == cache.frame && cache.range.size == length;
  if (same_frame &&
      (repeated || (cache.bytes.size() == length && std::memcmp(cache.bytes.data(), bytes, length) == 0))) {
    ++cache.reused;
    return cache.range;
  }
  ++cache.pushed;
  cache.range = push_interp_uniform(slot, bytes, length);
  cache.frame = frame;
  cache.bytes.assign(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + length);
  return cache.range;
}

void run_job(InterpHelper& h, InterpJob& job) {
  InterpRanges ranges{};
  const int steps = std::min<int>(frame_interp::frame_steps(), static_cast<int>(kMaxInterpSteps));
  // Unflagged jobs are blended with the constants kept from an earlier job.
  if (job.hasConstants) h.constants = job.constants;
  if (job.hasPixel) h.pixel = job.pixel;
  const BlendService& blend = g_blendService;
  if (blend_service_ready()) {
    const gx::VertexShaderConstants* blended =
        blend.blend_draw(job.input, h.constants, job.unchanged, job.hasPixelUniform ? &h.pixel : nullptr);
    if (blended != nullptr) {
      const bool repeated = blend.last_blend_repeated();
      for (int k = 0; k < steps; ++k) {
        ranges.vertexUniform[k] = push_step_block(h.stepConstants[k], job.frame, job.slot, blend.blended_step(k),
                                                  kVertexBlockBytes, repeated);
      }
    }
    // Runs even when blend_draw returned null, so a draw can get blended vertices or pixel
    // constants without a blended vertex block.
    for (int i = 0; i < steps; ++i) {
      const float* positions = blend.blended_positions(i);
      const float* texcoords = blend.blended_texcoords(i);
      if (positions != nullptr || texcoords != nullptr) {
        ranges.vertices[i] = push_blended_vertices(job.slot, job.vertices, positions, texcoords,
                                                   blend.blended_texcoord_mask(), h.scratch);
      }
      if (const gx::PixelShaderConstants* pixel = blend.blended_pixel(i)) {
        // Passing false forces the byte comparison, because the repeat flag is consulted for the
        // vertex block alone.
        ranges.pixelUniform[i] = push_step_block(h.stepPixel[i], job.frame, job.slot, pixel, kPixelBlockBytes, false);
      }
    }
  }
  // Reached without a ready blend service too; the job then resolves with empty ranges.
  resolve_interp_job(job.slot, ranges);
}

}  // namespace

void install_blend_service(const BlendService& service) { g_blendService = service; }
const BlendService& blend_service() { return g_blendService; }
bool blend_service_ready() {
  const BlendService& b = g_blendService;
  return b.blend_draw != nullptr && b.blended_step != nullptr && b.blended_positions != nullptr &&
         b.blended_texcoords != nullptr && b.blended_texcoord_mask != nullptr && b.blended_pixel != nullptr &&
         b.last_blend_repeated != nullptr;
}

Range push_blended_vertices(std::uint64_t slot, const std::vector<float>& items, const float* positions,
                            const float* texcoords, std::uint8_t mask, std::vector<float>& scratch) {
  scratch.assign(items.begin(), items.end());
  const std::size_t vertices = items.size() / gx::kPlanVertexFloats;
  const float* uv = texcoords;
  for (std::size_t i = 0; i < vertices; ++i) {
    float* v = scratch.data() + i * gx::kPlanVertexFloats;
    if (positions != nullptr) std::memcpy(v, positions + 3 * i, 3 * sizeof(float));
    if (uv == nullptr) continue;
    for (unsigned b = 0; b < 5; ++b) {
      // Texture coordinates are packed: sets outside the mask take no room in the input. With mask
      // 5 each vertex consumes four floats, into v[12], v[13], v[16] and v[17], and vertex 1
      // starts at texcoords[4].
      if ((mask & (1u << b)) == 0) continue;
      v[12 + 2 * b] = *uv++;
      v[13 + 2 * b] = *uv++;
    }
  }
  return push_interp_vertices(slot, scratch.data(), scratch.size() * sizeof(float));
}

void interp_helper_main(InterpHelper* helper) {
  InterpHelper& h = *helper;
  thread_cpu::Registrations cpu;
  cpu.register_current(thread_cpu::InterpThread);
  for (;;) {
    std::uint64_t tail = h.tail.load(std::memory_order_relaxed);
    if (tail == h.head.load(std::memory_order_acquire)) {
      bool found = false;
      for (int i = 0; i < kSpinReads && !found; ++i) {
        spin_pause();
        found = tail != h.head.load(std::memory_order_acquire);
      }
      if (!found) {
        std::unique_lock lock{h.mutex};
        // A stop takes effect only once the ring is empty; with jobs left, the wait below returns
        // at once and the loop goes on draining.
        if (h.stopRequested && tail == h.head.load(std::memory_order_acquire)) return;
        h.sleeping.exchange(true);
        h.idle.notify_all();
        h.work.wait(lock, [&] { return h.stopRequested || h.head.load(std::memory_order_acquire) != h.tail.load(); });
        h.sleeping.store(false, std::memory_order_release);
        continue;
      }
    }
    run_job(h, h.jobs[tail % kInterpRing]);
    // Advancing tail gives the entry up, so the job must not be touched afterwards. The release
    // makes the job's results visible to a waiter that reads tail with acquire.
    h.tail.store(tail + 1, std::memory_order_release);
  }
}

InterpHelper* interp_helper() { return g_interpHelper.load(std::memory_order_acquire); }

InterpHelper& ensure_interp_helper() {
  if (InterpHelper* h = interp_helper()) return *h;
  auto* helper = new InterpHelper;
  helper->thread = std::thread(interp_helper_main, helper);
  // Published after the thread member is assigned, so whoever loads the pointer finds a complete
  // helper.
  g_interpHelper.store(helper, std::memory_order_release);
  return *helper;
}

void wait_interp_jobs() {
  InterpHelper* h = interp_helper();
  if (h == nullptr || h->tail.load(std::memory_order_acquire) == h->head.load(std::memory_order_acquire)) return;
  std::unique_lock lock{h->mutex};
  // The helper may be asleep with jobs still queued, so it is woken before waiting. It signals
  // idle when it next runs dry.
  h->work.notify_one();
  h->idle.wait(lock,
               [&] { return h->tail.load(std::memory_order_acquire) == h->head.load(std::memory_order_acquire); });
}

void stop_interp_helper() {
  // Taking the pointer out first leaves one caller to join and delete; a later stop finds null.
  InterpHelper* h = g_interpHelper.exchange(nullptr, std::memory_order_acq_rel);
  if (h == nullptr) return;
  {
    std::lock_guard lock{h->mutex};
    h->stopRequested = true;
  }
  h->work.notify_all();
  if (h->thread.joinable()) h->thread.join();
  delete h;
}

}  // namespace orlith::gfx::gxcore
