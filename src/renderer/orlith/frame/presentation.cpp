#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>

#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/gpu/gpu_profiler.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"

namespace orlith::gfx {

namespace {

using Clock = std::chrono::steady_clock;
using Callback = std::function<void(wgpu::CommandEncoder&)>;

constexpr std::int64_t kSecondNs = 1'000'000'000;
constexpr std::int64_t kMaxGameFrameGapNs = 100'000'000;
constexpr std::int64_t kSlowFrameNs = 25'000'000;
constexpr std::int64_t kMinDelayPerStepNs = 3'000'000;
constexpr std::int64_t kMaxDelayNs = 40'000'000;

struct DeferredPresent {
  std::int64_t due = 0;
  const webgpu::TextureWithSampler* source = nullptr;
  Callback presentCallback;
  std::uint64_t frame = 0;
  std::int32_t step = -1;
  std::int64_t expires = 0;
  std::uint32_t aspectWidth = 0;
  std::uint32_t aspectHeight = 0;
  bool scanout = false;
};

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Worker state.
std::deque<DeferredPresent> g_deferredPresents;
webgpu::TextureWithSampler g_heldFrame;
bool g_heldShown = false;
std::int64_t g_lastDue = 0;
std::int64_t g_gameFramePeriodNs = 0;
std::int64_t g_lastGameFrameEnd = 0;

// Read by any thread.
std::mutex g_presentStatsMutex;
std::deque<std::int64_t> g_gameFrameTimes;
std::deque<std::int64_t> g_presentTimes;
std::atomic<std::uint64_t> g_shownFrames{0};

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

float rate(std::deque<std::int64_t>& times) {
  std::lock_guard lock{g_presentStatsMutex};
  prune(times, now_ns());
  if (times.size() < 2) return 0;
  const double span = static_cast<double>(times.back() - times.front()) / 1e9;
  return span > 0 ? static_cast<float>(static_cast<double>(times.size() - 1) / span) : 0;
}

void present_deferred(DeferredPresent& entry) {
  if (entry.expires != 0 && now_ns() > entry.expires) return;
  if (entry.scanout) webgpu::set_fixed_present_aspect(entry.aspectWidth, entry.aspectHeight);
  webgpu::set_present_source_override(entry.source);
  const wgpu::CommandEncoderDescriptor descriptor{.label = "Held frame present encoder"};
  wgpu::CommandEncoder encoder = webgpu::g_device.CreateCommandEncoder(&descriptor);
  entry.presentCallback(encoder);
  webgpu::set_present_source_override(nullptr);
  g_heldShown = entry.source == &g_heldFrame;
}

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

void defer_present(std::int64_t due, const webgpu::TextureWithSampler* source, const Callback& callback,
                   std::uint64_t frame, std::int32_t step) {
  g_deferredPresents.push_back(
      DeferredPresent{.due = due, .source = source, .presentCallback = callback, .frame = frame, .step = step});
}

void present_held(wgpu::CommandEncoder& encoder, const Callback& callback, std::int32_t steps) {
  if (g_heldShown) {
    webgpu::set_present_source_override(&g_heldFrame);
    const wgpu::CommandEncoderDescriptor descriptor{.label = "Repeated frame present encoder"};
    wgpu::CommandEncoder repeat = webgpu::g_device.CreateCommandEncoder(&descriptor);
    callback(repeat);
    webgpu::set_present_source_override(nullptr);
  }
  const webgpu::TextureWithSampler& source = *webgpu::present_source();
  ensure_held_texture(g_heldFrame, source);
  const wgpu::TexelCopyTextureInfo from{.texture = source.texture};
  const wgpu::TexelCopyTextureInfo to{.texture = g_heldFrame.texture};
  const wgpu::Extent3D extent{source.size.width, source.size.height, 1};
  encoder.CopyTextureToTexture(&from, &to, &extent);
  webgpu::gpu_prof::frame_end(encoder);
  const wgpu::CommandBufferDescriptor buffer{.label = "Held frame command buffer"};
  const wgpu::CommandBuffer commands = encoder.Finish(&buffer);
  webgpu::g_queue.Submit(1, &commands);
  webgpu::gpu_prof::after_submit();
  after_submit();
  const std::int64_t k = std::clamp(steps, 1, 7);
  const std::int64_t delay = std::min(std::max(g_gameFramePeriodNs * k / (k + 1), k * kMinDelayPerStepNs), kMaxDelayNs);
  defer_present(now_ns() + delay, &g_heldFrame, callback, 0, -1);
  g_lastDue = 0;
}

void run_deferred_present() {
  while (!g_deferredPresents.empty()) {
    DeferredPresent entry = std::move(g_deferredPresents.front());
    g_deferredPresents.pop_front();
    present_deferred(entry);
  }
}

}  // namespace

void deferred_present_tick() {
  while (!g_deferredPresents.empty() && g_deferredPresents.front().due <= now_ns()) {
    DeferredPresent entry = std::move(g_deferredPresents.front());
    g_deferredPresents.pop_front();
    present_deferred(entry);
  }
}

bool deferred_presents_due() { return !g_deferredPresents.empty() && g_deferredPresents.front().due <= now_ns(); }

void flush_deferred_presents() { run_deferred_present(); }

void present_frame(std::uint64_t frameSlot, wgpu::CommandEncoder& encoder, const Callback& callback) {
  FramePacket& packet = g_framePackets[frameSlot];
  const bool observable = packet.endsGameFrame;
  const std::shared_ptr<const webgpu::TextureWithSampler> scanout = std::move(packet.scanoutSource);
  const std::uint32_t aspect_width = packet.scanoutAspectWidth;
  const std::uint32_t aspect_height = packet.scanoutAspectHeight;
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
  const bool held = observable && !scanout && slow && callback && !packet.interpolate && interp_enabled != nullptr &&
                    interp_enabled();
  g_stats.drawCalls = packet.drawCount;
  g_stats.mergedDrawCalls = packet.mergedDrawCount;
  g_stats.vertBytes = packet.vertBytes;
  g_stats.uniformBytes = packet.uniformBytes;
  g_stats.indexBytes = packet.indexBytes;
  g_stats.storageBytes = packet.storageBytes;
  g_stats.textureDataBytes = packet.textureDataBytes;
  packet = FramePacket{};

  if (!observable) {
    if (callback) callback(encoder);
    return;
  }
  run_deferred_present();
  if (held) {
    present_held(encoder, callback, steps);
    return;
  }
  if (!callback) return;
  g_heldShown = false;
  if (scanout) {
    webgpu::set_fixed_present_aspect(aspect_width, aspect_height);
    webgpu::set_present_source_override(scanout.get());
  }
  callback(encoder);
  if (scanout) webgpu::set_present_source_override(nullptr);
}

void after_present() {
  g_shownFrames.fetch_add(1);
  const std::int64_t now = now_ns();
  std::lock_guard lock{g_presentStatsMutex};
  g_presentTimes.push_back(now);
  prune(g_presentTimes, now);
}

float calculate_fps() { return rate(g_presentTimes); }

float calculate_game_fps() { return rate(g_gameFrameTimes); }

void reset_presentation_state() {
  g_deferredPresents.clear();
  g_heldFrame = webgpu::TextureWithSampler{};
  g_heldShown = false;
  g_lastDue = 0;
  g_lastGameFrameEnd = 0;
  g_gameFramePeriodNs = 0;
}

void clear_present_statistics() {
  std::lock_guard lock{g_presentStatsMutex};
  g_presentTimes.clear();
  g_gameFrameTimes.clear();
}

}  // namespace orlith::gfx

extern "C" {
float orlith_get_fps() { return orlith::gfx::calculate_fps(); }
std::uint64_t orlith_get_shown_frames() { return orlith::gfx::g_shownFrames.load(); }
}
