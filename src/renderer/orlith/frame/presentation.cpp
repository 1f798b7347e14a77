/*
 * Decides when each finished frame is shown. present_frame takes a recorded packet and its encoder
 * and either presents at once, replays the packet into in-between pictures, or copies the picture
 * into a held texture to show later. Later presents wait in g_deferredPresents, a first-in,
 * first-out queue whose due entries deferred_present_tick shows. Queue entries only point at their
 * textures, so entries using a held texture must be presented before it is overwritten. Pacing
 * follows a smoothed game frame period, and times are in nanoseconds from one replaceable clock.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "renderer/orlith/environment_text.hpp"
#include "renderer/orlith/frame/depth_peek.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/interp_staging.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/pipeline_registry.hpp"
#include "renderer/orlith/frame/presentation_private.hpp"
#include "renderer/orlith/gpu/gpu_profiler.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/present_trace.hpp"

namespace orlith::gfx {

namespace {

using Clock = std::chrono::steady_clock;
using Callback = PresentCallback;

constexpr std::int64_t kSecondNs = 1'000'000'000;
// Gaps of 100 ms or more between game frames are kept out of the smoothed period, so one long
// pause does not distort the pacing.
constexpr std::int64_t kMaxGameFrameGapNs = 100'000'000;
// 25 ms is 40 frames a second. In-between and held frames are used only while the smoothed period
// is longer than this.
constexpr std::int64_t kSlowFrameNs = 25'000'000;
// The limits on computed delays: at least 3 ms a step, and never more than 40 ms in total, which
// wins if the two conflict.
constexpr std::int64_t kMinDelayPerStepNs = 3'000'000;
constexpr std::int64_t kMaxDelayNs = 40'000'000;

std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Tests drive presentation time; everything else reads the steady clock. Set while the worker polls it.
std::atomic<std::int64_t (*)()> g_clock{steady_ns};

std::int64_t now_ns() { return g_clock.load(std::memory_order_relaxed)(); }

// Set at load when TAZEL_ORLITH_PRESENT_LOG begins with "1".
const bool g_presentLog = [] {
  const char* value = orlith::environment_text("TAZEL_ORLITH_PRESENT_LOG");
  return value != nullptr && value[0] == '1';
}();

// Worker state.
webgpu::TextureWithSampler g_heldFrame;
// True while the last deferred present to run showed g_heldFrame; only then may present_held
// repeat it.
bool g_heldShown = false;
// Due time of the last real frame queued by present_steps. 0 means there is no schedule to
// continue, and the next one starts from the current time.
std::int64_t g_lastDue = 0;
std::int64_t g_lastGameFrameEnd = 0;

// Read by any thread.
std::mutex g_presentStatsMutex;
// Time stamps of about the last second, oldest first, guarded by g_presentStatsMutex.
std::deque<std::int64_t> g_gameFrameTimes;
std::deque<std::int64_t> g_presentTimes;
std::atomic<std::uint64_t> g_shownFrames{0};

// orlith_get_stats hands this out as an untyped pointer, so callers depend on the order and width
// of the fields.
struct FrameStats {
  std::uint32_t queuedPipelines;
  std::uint32_t createdPipelines;
  std::uint32_t drawCalls;
  std::uint32_t mergedDrawCalls;
  std::uint32_t vertBytes;
  std::uint32_t uniformBytes;
  std::uint32_t indexBytes;
  std::uint32_t storageBytes;
  std::uint32_t textureDataBytes;
};
FrameStats g_stats{};

void prune(std::deque<std::int64_t>& times, std::int64_t now) {
  while (!times.empty() && times.front() + kSecondNs < now) times.pop_front();
}

// Events per second over the stamps kept. Stamps enclose one interval fewer than their number, so
// 31 stamps spanning 0.5 s give 30 / 0.5 = 60. Fewer than two stamps, or a span of zero, give 0.
// Pruning here as well lets the rate fall to 0 once events stop.
float rate(std::deque<std::int64_t>& times) {
  std::lock_guard lock{g_presentStatsMutex};
  prune(times, now_ns());
  if (times.size() < 2) return 0;
  const double span = static_cast<double>(times.back() - times.front()) / 1e9;
  return span > 0 ? static_cast<float>(static_cast<double>(times.size() - 1) / span) : 0;
}

void present_deferred(DeferredPresent& entry, const char* reason) {
  namespace trace = morvik::present_trace;
  // An entry past its expiry is dropped without being shown; an expiry of 0 means it has none.
  if (entry.expires != 0 && now_ns() > entry.expires) {
    log_present("dropped-generated", entry.frame, entry.step, entry.due);
    return;
  }
  if (entry.scanout) webgpu::set_fixed_present_aspect(entry.aspectWidth, entry.aspectHeight);
  trace::record_render(trace::kDeferredPresentBegins, entry.frame, entry.step);
  log_present(reason, entry.frame, entry.step, entry.due);
  // The callback gets an empty encoder, and the override tells it which texture to show. The
  // override is a bare pointer, so it is reset as soon as the callback returns.
  webgpu::set_present_source_override(entry.source);
  trace::record_render(trace::kSourceOverrideSet, entry.frame);
  const wgpu::CommandEncoderDescriptor descriptor{.label = "Held frame present encoder"};
  wgpu::CommandEncoder encoder = webgpu::g_device.CreateCommandEncoder(&descriptor);
  trace::record_render(trace::kPresentEncoderCreated, entry.frame);
  const std::int64_t started = now_ns();
  entry.presentCallback(encoder);
  trace::record_render(trace::kPresentCallbackReturned, entry.frame);
  if (g_presentLog) trace::text("[present-took] {:.2f}\n", static_cast<double>(now_ns() - started) / 1e6);
  webgpu::set_present_source_override(nullptr);
  g_heldShown = entry.source == &g_heldFrame;
}

// Appends without sorting. The tick looks only at the front entry, so an entry queued behind a
// later due time waits for that one. The source is kept as a pointer and must outlive the entry. A
// step of -1 marks a real frame, 0 and up an in-between one.
void defer_present(std::int64_t due, const webgpu::TextureWithSampler* source, const Callback& callback,
                   std::uint64_t frame, std::int32_t step) {
  g_deferredPresents.push_back(
      DeferredPresent{.due = due, .source = source, .presentCallback = callback, .frame = frame, .step = step});
}

void copy_present_source_into(const wgpu::CommandEncoder& encoder, webgpu::TextureWithSampler& target);

// Hands the frame encoder to the caller's present step, which submits it; without one it is dropped.
void present_or_drop(wgpu::CommandEncoder& encoder, const Callback& callback) {
  if (!callback) {
    depth_peek::frame_dropped();
    return;
  }
  depth_peek::before_frame_submit();
  callback(encoder);
}

// Handles a frame without in-between pictures while interpolation is on. The previous picture is
// shown once more in place of an in-between one and the new picture is delayed, so the rhythm
// stays close to that of interpolated frames. The caller empties the queue first, because
// g_heldFrame is overwritten here.
void present_held(wgpu::CommandEncoder& encoder, const Callback& callback, std::int32_t steps) {
  // The repeat has to be presented before the copy below replaces the old picture in g_heldFrame.
  if (g_heldShown) {
    webgpu::set_present_source_override(&g_heldFrame);
    const wgpu::CommandEncoderDescriptor descriptor{.label = "Repeated frame present encoder"};
    wgpu::CommandEncoder repeat = webgpu::g_device.CreateCommandEncoder(&descriptor);
    callback(repeat);
    webgpu::set_present_source_override(nullptr);
  }
  copy_present_source_into(encoder, g_heldFrame);
  submit_encoder(encoder, "Held frame command buffer");
  const std::int64_t k = std::clamp(steps, 1, 7);
  // The real frame follows k of k + 1 equal parts of the period. At 33 ms, k = 1 gives 16.5 ms and
  // k = 3 gives 24.75 ms. At 50 ms, k = 7 gives 43.75 ms, which is cut to 40.
  const std::int64_t delay = std::min(std::max(g_gameFramePeriodNs * k / (k + 1), k * kMinDelayPerStepNs), kMaxDelayNs);
  defer_present(now_ns() + delay, &g_heldFrame, callback, 0, -1);
  g_lastDue = 0;
}

// Two sets used in turn, so one frame's pictures can still be queued while the next frame's are
// made. Entries 0 to 6 hold in-between pictures and entry 7 the real frame.
std::array<std::array<webgpu::TextureWithSampler, 8>, 2> g_heldSteps;
std::int32_t g_heldSet = 0;

// On unless the variable begins with "0"; read once, at the first call. When off, a frame with
// fewer than two steps takes the path through present_with_in_between.
bool steady_clock_on() {
  static const bool on = [] {
    const char* value = orlith::environment_text("TAZEL_ORLITH_PRESENT_CLOCK");
    return !(value != nullptr && value[0] == '0');
  }();
  return on;
}

void copy_present_source_into(const wgpu::CommandEncoder& encoder, webgpu::TextureWithSampler& target) {
  const webgpu::TextureWithSampler& source = *webgpu::present_source();
  ensure_held_texture(target, source);
  copy_texture(encoder, source, target);
}

constexpr std::array<const char*, 7> kDumpNames{"between",  "between2", "between3", "between4",
                                                "between5", "between6", "between7"};

// Set when TAZEL_ORLITH_FRAME_INTERP_DUMP_PASSES is set: a dumped in-between frame is also written after
// each of its operations.
bool dump_passes() {
  static const bool on = orlith::environment_text("TAZEL_ORLITH_FRAME_INTERP_DUMP_PASSES") != nullptr;
  return on;
}

// Encodes every operation of the packet again as an in-between frame. With dumps of each operation the
// encoder is submitted and replaced after every one, so the picture so far can be read.
void encode_in_between(FramePacket& packet, wgpu::CommandEncoder& encoder, bool dumpEachOp = false,
                       std::uint64_t frame = 0) {
  const Neighbours& n = neighbours();
  // Set around the whole replay and cleared afterwards, so that later encoding does not count as
  // interpolated. Either entry may be missing in a build without interpolation.
  if (n.interp_set_encoding_interpolated != nullptr) n.interp_set_encoding_interpolated(true);
  for (std::size_t i = 0; i < packet.ops.size(); ++i) {
    FrameOp& op = packet.ops[i];
    const RenderPass* pass = op.type == FrameOpType::Pass ? op.pass : nullptr;
    if (pass != nullptr) {
      render(encoder, packet, *op.pass, op.index);
    } else if (op.copy != nullptr) {
      // Texture copies are replayed in their recorded place among the passes, so later passes see
      // the same order of operations as in the real frame.
      encoder.CopyTextureToTexture(&op.copy->src, &op.copy->dst, &op.copy->size);
    }
    if (!dumpEachOp) continue;
    submit_encoder(encoder, "In-between frame command buffer");
    dump_texture(*webgpu::present_source(), fmt::format("between-op{}", i), frame);
    if (pass != nullptr && pass->resolveTarget && pass->resolveTarget->texture &&
        (pass->resolveTarget->format == wgpu::TextureFormat::RGBA8Unorm ||
         pass->resolveTarget->format == wgpu::TextureFormat::BGRA8Unorm)) {
      const TextureRef& copy = *pass->resolveTarget;
      dump_texture(copy.texture, copy.size, copy.format, fmt::format("between-op{}-copy", i), frame);
    }
    const wgpu::CommandEncoderDescriptor descriptor{.label = "In-between frame encoder"};
    // A finished encoder cannot record any more. The replacement goes into the caller's variable,
    // so the caller can keep encoding after the last operation.
    encoder = webgpu::g_device.CreateCommandEncoder(&descriptor);
  }
  if (n.interp_set_encoding_interpolated != nullptr) n.interp_set_encoding_interpolated(false);
}

std::int64_t clamp_delay(std::int64_t delay, std::int64_t minimum) {
  return std::min(std::max(delay, minimum), kMaxDelayNs);
}

// Saves the real picture, replays the packet once for each step into its own texture, and queues
// the in-between pictures followed by the real one at equal intervals. Due presents are run
// between the stages, so that encoding does not hold them up for longer than needed.
void present_steps(FramePacket& packet, std::uint64_t slot, wgpu::CommandEncoder& encoder, const Callback& callback,
                   std::int32_t steps) {
  g_heldSet = 1 - g_heldSet;
  auto& set = g_heldSteps[static_cast<std::size_t>(g_heldSet)];
  // The set about to be overwritten may still be queued from two frames ago. Those entries, and
  // the ones ahead of them, are shown now.
  flush_presents_from(&set[0], &set[7]);
  // The replays draw over the present source, so the real picture has to be copied away first.
  copy_present_source_into(encoder, set[7]);
  submit_encoder(encoder, "Real frame command buffer");
  const bool dumping = dump_frame(packet.gameFrameNumber);
  if (dumping) dump_texture(set[7], "real", packet.gameFrameNumber);
  deferred_present_tick();
  // The blended data must be uploaded before any in-between pass is submitted.
  upload_interp_data(slot);
  g_replayFrameSlot = slot;
  // At most 7 steps, because entry 7 of the set belongs to the real frame.
  const std::int64_t n = std::clamp(steps, 1, 7);
  // n pictures and the real frame share the period: 32 ms with n = 3 gives 8 ms between presents.
  const std::int64_t interval = clamp_delay(g_gameFramePeriodNs / (n + 1), kMinDelayPerStepNs);
  std::int64_t base = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    g_replayStep = static_cast<std::uint32_t>(i);
    const std::int64_t step_start = now_ns();
    const wgpu::CommandEncoderDescriptor descriptor{.label = "In-between frame encoder"};
    wgpu::CommandEncoder step = webgpu::g_device.CreateCommandEncoder(&descriptor);
    encode_in_between(packet, step);
    copy_present_source_into(step, set[static_cast<std::size_t>(i)]);
    submit_encoder(step, "In-between frame command buffer");
    if (g_presentLog) {
      morvik::present_trace::text("[encode-took] step={} {:.2f}\n", i,
                                  static_cast<double>(now_ns() - step_start) / 1e6);
    }
    if (dumping)
      dump_texture(set[static_cast<std::size_t>(i)], kDumpNames[static_cast<std::size_t>(i)], packet.gameFrameNumber);
    if (i == 0) {
      const std::int64_t now = now_ns();
      // Chosen once the first picture exists. It continues one interval after the last due time,
      // but no earlier than now and no later than one interval ahead. With an interval of 8 ms and
      // a last due time of 100, now = 105 gives 108, now = 110 gives 110 and now = 95 gives 103.
      base = g_lastDue == 0 ? now : std::clamp(g_lastDue + interval, now, now + interval);
    }
    defer_present(base + i * interval, &set[static_cast<std::size_t>(i)], callback, packet.gameFrameNumber,
                  static_cast<std::int32_t>(i));
    deferred_present_tick();
  }
  g_replayStep = 0;
  // The real frame closes the sequence: base 108, n = 3 and 8 ms give in-between frames at 108,
  // 116 and 124 and the real one at 132. The next frame continues from there.
  g_lastDue = base + n * interval;
  defer_present(g_lastDue, &set[7], callback, packet.gameFrameNumber, -1);
  deferred_present_tick();
}

// The variant with a single in-between picture: it is presented at once through its own encoder,
// and the real frame follows half a period later from g_heldFrame. The caller empties the queue
// first, since g_heldFrame is overwritten.
void present_with_in_between(FramePacket& packet, std::uint64_t slot, wgpu::CommandEncoder& encoder,
                             const Callback& callback) {
  copy_present_source_into(encoder, g_heldFrame);
  submit_encoder(encoder, "Real frame command buffer");
  const bool dumping = dump_frame(packet.gameFrameNumber);
  if (dumping) dump_texture(g_heldFrame, "real", packet.gameFrameNumber);
  upload_interp_data(slot);
  const wgpu::CommandEncoderDescriptor descriptor{.label = "In-between frame encoder"};
  wgpu::CommandEncoder between = webgpu::g_device.CreateCommandEncoder(&descriptor);
  g_replayFrameSlot = slot;
  g_replayStep = 0;
  encode_in_between(packet, between, dumping && dump_passes(), packet.gameFrameNumber);
  log_present("in-between", packet.gameFrameNumber, 0, 0);
  // The callback submits this encoder, so there is no submit_encoder call for it here.
  callback(between);
  if (dumping) dump_texture(*webgpu::present_source(), "between", packet.gameFrameNumber);
  const std::int64_t delay = clamp_delay(g_gameFramePeriodNs / 2, kMinDelayPerStepNs);
  defer_present(now_ns() + delay, &g_heldFrame, callback, packet.gameFrameNumber, -1);
  g_lastDue = 0;
}

}  // namespace

std::deque<DeferredPresent> g_deferredPresents;
// Smoothed time between game frame ends; 0 until a first usable gap has been measured.
std::int64_t g_gameFramePeriodNs = 0;

std::int64_t present_now_ns() { return now_ns(); }

bool present_log_on() { return g_presentLog; }

// Times are printed in milliseconds. An entry with a due time of 0 was not scheduled and is logged
// with a lateness of 0.
void log_present(const char* reason, std::uint64_t frame, std::int32_t step, std::int64_t due) {
  if (!g_presentLog) return;
  const std::int64_t now = now_ns();
  morvik::present_trace::text("[present] {} frame={} step={} t={:.2f} late={:.2f}\n", reason, frame, step,
                              static_cast<double>(now) / 1e6, due != 0 ? static_cast<double>(now - due) / 1e6 : 0.0);
}

// Makes the target match the source in size and format, and keeps the existing texture if it
// already does. Queued presents point at the TextureWithSampler, not at the texture inside, so a
// target must not be queued when it is replaced.
void ensure_held_texture(webgpu::TextureWithSampler& target, const webgpu::TextureWithSampler& source) {
  if (target.texture && target.size.width == source.size.width && target.size.height == source.size.height &&
      target.format == source.format) {
    return;
  }
  const wgpu::TextureDescriptor descriptor{
      .label = "Held frame",
      .usage = wgpu::TextureUsage::CopySrc | wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::TextureBinding |
               wgpu::TextureUsage::RenderAttachment,
      .dimension = wgpu::TextureDimension::e2D,
      .size = {source.size.width, source.size.height, 1},
      .format = source.format,
      .mipLevelCount = 1,
      .sampleCount = 1,
  };
  target.texture = webgpu::g_device.CreateTexture(&descriptor);
  target.view = target.texture.CreateView();
  target.size = {source.size.width, source.size.height, 1};
  target.format = source.format;
  target.sampler = source.sampler;
}

// Copies the whole of from at mip level 0 without scaling or conversion, so to must be at least as
// large and of a copy-compatible format.
void copy_texture(const wgpu::CommandEncoder& encoder, const webgpu::TextureWithSampler& from,
                  const webgpu::TextureWithSampler& to) {
  const wgpu::TexelCopyTextureInfo source{.texture = from.texture};
  const wgpu::TexelCopyTextureInfo target{.texture = to.texture};
  const wgpu::Extent3D extent{from.size.width, from.size.height, 1};
  encoder.CopyTextureToTexture(&source, &target, &extent);
}

// Presents every entry up to the last one whose source lies in the inclusive range first to last.
// Older entries from other textures go too, which keeps the order: with A, set[0], B queued, A and
// set[0] are shown and B stays.
void flush_presents_from(const webgpu::TextureWithSampler* first, const webgpu::TextureWithSampler* last) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < g_deferredPresents.size(); ++i) {
    const webgpu::TextureWithSampler* source = g_deferredPresents[i].source;
    if (source >= first && source <= last) count = i + 1;
  }
  for (std::size_t i = 0; i < count; ++i) {
    DeferredPresent entry = std::move(g_deferredPresents.front());
    g_deferredPresents.pop_front();
    present_deferred(entry, "flushed");
  }
}

// Empties the queue in order without waiting for due times; expired entries are still dropped.
void run_deferred_present() {
  while (!g_deferredPresents.empty()) {
    DeferredPresent entry = std::move(g_deferredPresents.front());
    g_deferredPresents.pop_front();
    present_deferred(entry, "flushed");
  }
}

void submit_encoder(wgpu::CommandEncoder& encoder, const char* label) {
  depth_peek::before_frame_submit();
  // The profiler gets the encoder while it can still record; Finish ends that.
  webgpu::gpu_prof::frame_end(encoder);
  const wgpu::CommandBufferDescriptor descriptor{.label = label};
  const wgpu::CommandBuffer commands = encoder.Finish(&descriptor);
  webgpu::g_queue.Submit(1, &commands);
  webgpu::gpu_prof::after_submit();
  after_submit();
}

// Shows entries from the front until one is not yet due. The clock is read again for each entry,
// so one that falls due during a present is shown in the same call.
void deferred_present_tick() {
  while (!g_deferredPresents.empty() && g_deferredPresents.front().due <= now_ns()) {
    DeferredPresent entry = std::move(g_deferredPresents.front());
    g_deferredPresents.pop_front();
    present_deferred(entry, "due");
  }
}

bool deferred_presents_due() { return !g_deferredPresents.empty() && g_deferredPresents.front().due <= now_ns(); }

void flush_deferred_presents() { run_deferred_present(); }

// Updates the period and statistics from the packet, then picks one path: timed or immediate
// in-between frames, a direct submit for a packet that does not end a game frame, timed scanout, a
// held frame, or a plain present.
void present_frame(std::uint64_t frameSlot, wgpu::CommandEncoder& encoder, const Callback& callback) {
  FramePacket& packet = g_framePackets[frameSlot];
  const bool observable = packet.endsGameFrame;
  // Moved to a local owner, so the image outlives the reset of the packet below.
  const std::shared_ptr<const webgpu::TextureWithSampler> scanout = std::move(packet.scanoutSource);
  const ScanoutFrame scanout_frame{.image = scanout,
                                   .rateHz = packet.scanoutRateHz,
                                   .aspectWidth = packet.scanoutAspectWidth,
                                   .aspectHeight = packet.scanoutAspectHeight,
                                   .timeNs = packet.scanoutTimeNs,
                                   .frameId = packet.frameId};
  const auto steps = static_cast<std::int32_t>(packet.interpSteps);
  bool slow = false;
  if (observable) {
    const std::int64_t now = now_ns();
    {
      std::lock_guard lock{g_presentStatsMutex};
      g_gameFrameTimes.push_back(now);
      prune(g_gameFrameTimes, now);
    }
    if (g_lastGameFrameEnd != 0) {
      const std::int64_t d = now - g_lastGameFrameEnd;
      if (d > 0 && d < kMaxGameFrameGapNs)
        g_gameFramePeriodNs = g_gameFramePeriodNs == 0 ? d : (d + 7 * g_gameFramePeriodNs) / 8;
      slow = g_gameFramePeriodNs > kSlowFrameNs;
    }
    g_lastGameFrameEnd = now;
  }
  const auto interp_enabled = neighbours().interp_enabled;
  const bool in_between = observable && !scanout && slow && callback && packet.interpolate;
  // Interpolation is on but this frame has no in-between frames, so it is held to keep the pacing
  // even.
  const bool held = observable && !scanout && slow && callback && !packet.interpolate && interp_enabled != nullptr &&
                    interp_enabled();
  // Copied out before the packet is reset.
  g_stats.drawCalls = packet.drawCount;
  g_stats.mergedDrawCalls = packet.mergedDrawCount;
  g_stats.vertBytes = packet.vertBytes;
  g_stats.uniformBytes = packet.uniformBytes;
  g_stats.indexBytes = packet.indexBytes;
  g_stats.storageBytes = packet.storageBytes;
  g_stats.textureDataBytes = packet.textureDataBytes;
  if (in_between) {
    if (steps >= 2 || steady_clock_on()) {
      present_steps(packet, frameSlot, encoder, callback, steps);
    } else {
      run_deferred_present();
      present_with_in_between(packet, frameSlot, encoder, callback);
    }
    // Reset only now, because the in-between frames replay the packet's operations.
    packet = FramePacket{};
    return;
  }
  packet = FramePacket{};

  if (!observable) {
    present_or_drop(encoder, callback);
    return;
  }
  if (scanout && scanout_frame.rateHz > 0 && callback) {
    if (scanout->texture && scanout->format == wgpu::TextureFormat::RGBA8Unorm) {
      present_scanout(scanout_frame, encoder, callback);
      return;
    }
    // A scanout without a texture or in another format cannot take the timed path. It ends that
    // timing and goes on to the plain present at the end.
    interrupt_scanout_timing();
  }
  if (held) {
    run_deferred_present();
    present_held(encoder, callback, steps);
    return;
  }
  present_plainly(scanout.get(), scanout_frame.aspectWidth, scanout_frame.aspectHeight, encoder, callback);
}

void present_plainly(const webgpu::TextureWithSampler* source, std::uint32_t aspectWidth, std::uint32_t aspectHeight,
                     wgpu::CommandEncoder& encoder, const PresentCallback& callback) {
  // Older queued pictures go out first, so that none appears after this newer one.
  run_deferred_present();
  if (!callback) {
    present_or_drop(encoder, callback);
    return;
  }
  g_heldShown = false;
  // Without a source the usual present source is shown and the aspect is left as it was.
  if (source != nullptr) {
    webgpu::set_fixed_present_aspect(aspectWidth, aspectHeight);
    webgpu::set_present_source_override(source);
  }
  present_or_drop(encoder, callback);
  if (source != nullptr) webgpu::set_present_source_override(nullptr);
}

// Counts a shown frame and stamps it for calculate_fps.
void after_present() {
  const std::uint64_t shown = g_shownFrames.fetch_add(1) + 1;
  morvik::present_trace::record_render(morvik::present_trace::kSurfacePresented, shown);
  const std::int64_t now = now_ns();
  if (g_presentLog) morvik::present_trace::text("[display-timing] present={} us={}\n", shown, now / 1000);
  std::lock_guard lock{g_presentStatsMutex};
  g_presentTimes.push_back(now);
  prune(g_presentTimes, now);
}

float calculate_fps() { return rate(g_presentTimes); }

float calculate_game_fps() { return rate(g_gameFrameTimes); }

void reset_presentation_state() {
  // Queued entries are discarded unshown, before the textures they point at are released. The
  // frame rate stamps are left for clear_present_statistics.
  g_deferredPresents.clear();
  for (auto& set : g_heldSteps) set.fill(webgpu::TextureWithSampler{});
  g_heldFrame = webgpu::TextureWithSampler{};
  g_heldShown = false;
  g_lastDue = 0;
  g_lastGameFrameEnd = 0;
  g_gameFramePeriodNs = 0;
  reset_scanout_state();
}

void clear_present_statistics() {
  std::lock_guard lock{g_presentStatsMutex};
  g_presentTimes.clear();
  g_gameFrameTimes.clear();
}

namespace testing {
// A null clock restores the steady clock.
void set_present_clock(std::int64_t (*clock)()) {
  g_clock.store(clock != nullptr ? clock : steady_ns, std::memory_order_relaxed);
}
}  // namespace testing

}  // namespace orlith::gfx

extern "C" {
const void* orlith_get_stats() {
  // Only the two pipeline counters are read at the time of the call; the other fields are from the
  // last present_frame. The pointer is to static storage that later frames overwrite.
  orlith::gfx::g_stats.queuedPipelines = orlith::gfx::queuedPipelines.load(std::memory_order_relaxed);
  orlith::gfx::g_stats.createdPipelines = orlith::gfx::createdPipelines.load(std::memory_order_relaxed);
  return &orlith::gfx::g_stats;
}
float orlith_get_fps() { return orlith::gfx::calculate_fps(); }
std::uint64_t orlith_get_shown_frames() { return orlith::gfx::g_shownFrames.load(); }
}
