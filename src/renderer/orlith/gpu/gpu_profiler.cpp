/*
 * Times named zones and passes of a frame with GPU timestamps and sums the results per kind of
 * name. A frame runs frame_begin, then zones and pass_writes, then frame_end, which copies the
 * timestamps to the current slot's buffer; after_submit requests the mapping and measures slots
 * whose mapping has finished. One index walks the slots for recording and another for reading, so
 * results are taken in frame order. Timestamps are recorded whenever the device supports them; the
 * environment switch only decides whether they are summed and printed.
 */
#include "renderer/orlith/gpu/gpu_profiler.hpp"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "renderer/orlith/environment_text.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/logger.hpp"

namespace orlith::webgpu::gpu_prof {

namespace {

constexpr Module Log{"orlith::webgpu::gpu_prof"};

// Zone n owns queries 2n and 2n + 1, so 1023 zones use 0 to 2045 and leave 2046 and 2047 for the
// frame's own pair. A larger value would let zones overwrite that pair.
constexpr std::uint32_t kMaxZones = 1023;
constexpr std::uint32_t kFrameBeginQuery = 2046;
constexpr std::uint32_t kFrameEndQuery = 2047;
constexpr std::uint32_t kQueryCount = 2048;
constexpr std::uint64_t kReadbackBytes = kQueryCount * sizeof(std::uint64_t);
constexpr std::size_t kSlots = 4;
constexpr std::uint32_t kReportFrames = 240;
constexpr std::size_t kReportKinds = 12;
constexpr double kMsPerNs = 0.000001;

enum class MarkKind : std::uint8_t { ZoneBegin = 0, PassBegin = 1, End = 2 };
enum SlotState : std::uint8_t { kFree = 0, kRecording = 1, kRequested = 2, kMapped = 3, kFailed = 4 };

struct ZoneMark {
  const char* name;
  std::uint32_t query;
  MarkKind kind;
};

struct Slot {
  wgpu::Buffer readback;
  std::vector<ZoneMark> marks;
  // Atomic because the map callback may run spontaneously, possibly on another thread.
  std::atomic<std::uint8_t> state{kFree};
};

struct LogKind {
  double totalMs = 0;
  std::uint64_t count = 0;
};

bool g_enabled = false;
bool g_log = false;
wgpu::QuerySet g_querySet;
wgpu::Buffer g_resolveBuffer;
std::array<Slot, kSlots> g_slots;
std::size_t g_recordSlot = 0;
std::size_t g_emitSlot = 0;
std::uint32_t g_zoneCount = 0;
bool g_frameActive = false;
// Set by frame_end and cleared by after_submit: the slot's copy command is encoded, and its buffer
// may be mapped only once that has been submitted.
bool g_framePending = false;
std::array<wgpu::PassTimestampWrites, kSlots> g_passWrites;
std::uint64_t g_passWritesIndex = 0;
std::array<std::uint64_t, 5> g_logBytes{};
absl::flat_hash_map<std::string, LogKind> g_logKinds;
double g_logBusyMs = 0;
double g_logFrameMs = 0;
double g_logFrameMax = 0;
std::uint32_t g_logFrames = 0;

// Returns a null-terminated copy that is kept until the process ends. The text has its own
// allocation, so the pointer stays good when the map rehashes and moves its entries.
const char* intern_name(std::string_view name) {
  static auto* names = new absl::flat_hash_map<std::string, std::unique_ptr<char[]>>();
  auto [it, inserted] = names->try_emplace(std::string(name));
  if (inserted) {
    it->second = std::make_unique<char[]>(name.size() + 1);
    std::copy(name.begin(), name.end(), it->second.get());
    it->second[name.size()] = '\0';
  }
  return it->second.get();
}

bool switch_on() {
  const char* value = orlith::environment_text("TAZEL_ORLITH_GPU_PROF");
  return value != nullptr && value[0] == '1';
}

bool take_zone(std::uint32_t& zone) {
  if (!g_enabled || !g_frameActive || g_zoneCount >= kMaxZones) return false;
  zone = g_zoneCount++;
  return true;
}

// Called only once 240 frames are counted, so the divisor is not zero. Apart from the maximum, the
// figures are totals divided by the measured frames; the twelve kinds with the most time are
// printed.
void print_report() {
  const double frames = g_logFrames;
  std::string line = fmt::format("[gpu-prof] frames={} frame_ms={:.3f} max={:.3f} busy_ms={:.3f}", g_logFrames,
                                 g_logFrameMs / frames, g_logFrameMax, g_logBusyMs / frames);
  line += fmt::format(" copy_kb verts={:.0f} uniforms={:.0f} indices={:.0f} storage={:.0f} textures={:.0f}",
                      g_logBytes[0] / 1024.0 / frames, g_logBytes[1] / 1024.0 / frames, g_logBytes[2] / 1024.0 / frames,
                      g_logBytes[3] / 1024.0 / frames, g_logBytes[4] / 1024.0 / frames);
  std::vector<std::pair<std::string, LogKind>> kinds(g_logKinds.begin(), g_logKinds.end());
  std::sort(kinds.begin(), kinds.end(),
            [](const auto& a, const auto& b) { return a.second.totalMs > b.second.totalMs; });
  for (std::size_t i = 0; i < std::min(kinds.size(), kReportKinds); ++i) {
    line += fmt::format(" | {} {:.3f} x{:.1f}", kinds[i].first, kinds[i].second.totalMs / frames,
                        kinds[i].second.count / frames);
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  g_logBusyMs = g_logFrameMax = g_logFrameMs = 0;
  g_logFrames = 0;
  g_logKinds.clear();
  g_logBytes.fill(0);
}

void measure(const Slot& slot, const std::uint64_t* t) {
  if (!g_log) return;
  std::uint64_t start = 0, end = 0;
  // The frame spans the earliest to the latest nonzero zone timestamp. If that gives no usable
  // range, the frame's own pair is tried, and a frame with neither stays out of the averages.
  for (const ZoneMark& mark : slot.marks) {
    const std::uint64_t value = t[mark.query];
    if (value != 0 && (start == 0 || value < start)) start = value;
    end = std::max(end, value);
  }
  if (start == 0 || start >= end) {
    if (t[kFrameBeginQuery] == 0 || t[kFrameBeginQuery] >= t[kFrameEndQuery]) return;
    start = t[kFrameBeginQuery];
    end = t[kFrameEndQuery];
  }
  // Marks lie in recording order, so counting begins against ends gives the nesting depth. Only
  // depth 0 adds to busy, or nested time would count twice: a 5 ms zone around a 2 ms pass adds 5
  // and 2 to their kinds, but 5 to busy.
  int depth = 0;
  double busy = 0;
  for (const ZoneMark& mark : slot.marks) {
    if (mark.kind == MarkKind::End) {
      depth = std::max(depth - 1, 0);
      continue;
    }
    const std::uint64_t begin = t[mark.query];
    const std::uint64_t finish = t[mark.query + 1];
    if (begin != 0 && begin < finish) {
      const double ms = static_cast<double>(finish - begin) * kMsPerNs;
      LogKind& kind = g_logKinds[std::string(kind_name(mark.name))];
      kind.totalMs += ms;
      ++kind.count;
      if (depth == 0) busy += ms;
    }
    ++depth;
  }
  const double span = static_cast<double>(end - start) * kMsPerNs;
  ++g_logFrames;
  g_logBusyMs += busy;
  g_logFrameMs += span;
  g_logFrameMax = std::max(g_logFrameMax, span);
  if (g_logFrames >= kReportFrames) print_report();
}

}  // namespace

// Blanks are cut only if digits were: "Shadow 12" gives "Shadow", while "Blur2x" stays whole. A
// name of digits alone, such as "42", comes back unchanged rather than empty. The result is a view
// into the argument's text.
std::string_view kind_name(std::string_view name) {
  std::size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  if (end == name.size()) return name;
  while (end > 0 && name[end - 1] == ' ') --end;
  return end == 0 ? name : name.substr(0, end);
}

void initialize() {
  g_enabled = g_device && g_device.HasFeature(wgpu::FeatureName::TimestampQuery);
  if (!g_enabled) {
    Log.info("Timestamp queries unsupported; GPU profiling disabled");
    return;
  }
  g_log = switch_on();
  const wgpu::QuerySetDescriptor queries{
      .label = "GPU profiler timestamps", .type = wgpu::QueryType::Timestamp, .count = kQueryCount};
  g_querySet = g_device.CreateQuerySet(&queries);
  const wgpu::BufferDescriptor resolve{.label = "GPU profiler resolve",
                                       .usage = wgpu::BufferUsage::QueryResolve | wgpu::BufferUsage::CopySrc,
                                       .size = kReadbackBytes};
  g_resolveBuffer = g_device.CreateBuffer(&resolve);
  for (Slot& slot : g_slots) {
    // WebGPU allows a MapRead buffer no other usage than CopyDst, so queries are resolved into a
    // separate GPU buffer and copied from there.
    const wgpu::BufferDescriptor readback{.label = "GPU profiler readback",
                                          .usage = wgpu::BufferUsage::MapRead | wgpu::BufferUsage::CopyDst,
                                          .size = kReadbackBytes};
    slot.readback = g_device.CreateBuffer(&readback);
    slot.marks.clear();
    slot.marks.reserve(2 * kMaxZones);
    slot.state.store(kFree);
  }
  g_framePending = false;
  g_recordSlot = g_emitSlot = 0;
  Log.info("GPU profiling enabled ({} zones max)", kMaxZones);
}

void shutdown() {
  g_passWrites.fill(wgpu::PassTimestampWrites{});
  g_passWritesIndex = 0;
  g_querySet = nullptr;
  g_resolveBuffer = nullptr;
  for (Slot& slot : g_slots) {
    slot.readback = nullptr;
    slot.marks.clear();
    slot.state.store(kFree);
  }
  g_enabled = g_frameActive = g_framePending = false;
}

bool enabled() { return g_enabled; }

void frame_begin(const wgpu::CommandEncoder& encoder) {
  if (!g_enabled) return;
  Slot& slot = g_slots[g_recordSlot];
  // A slot still recording belongs to a frame begun but never ended (every session start makes one):
  // it is taken over rather than left blocking every later frame.
  const std::uint8_t state = slot.state.load();
  // The slot's earlier results are still on their way, so this frame goes unmeasured instead of
  // waiting; take_zone then refuses its zones and passes.
  if (state != kFree && state != kRecording) {
    g_frameActive = false;
    return;
  }
  slot.state.store(kRecording);
  slot.marks.clear();
  g_zoneCount = 0;
  g_frameActive = true;
  encoder.WriteTimestamp(g_querySet, kFrameBeginQuery);
}

// Keeps only a pointer to the encoder, which must outlive the zone. When no zone number is given
// out, encoder_ stays null and the destructor does nothing.
Zone::Zone(const wgpu::CommandEncoder& encoder, std::string_view name) {
  std::uint32_t zone = 0;
  if (!take_zone(zone)) return;
  g_slots[g_recordSlot].marks.push_back({intern_name(name), 2 * zone, MarkKind::ZoneBegin});
  encoder.WriteTimestamp(g_querySet, 2 * zone);
  encoder_ = &encoder;
  endIndex_ = 2 * zone + 1;
}

Zone::~Zone() {
  if (encoder_ == nullptr) return;
  g_slots[g_recordSlot].marks.push_back({nullptr, endIndex_, MarkKind::End});
  encoder_->WriteTimestamp(g_querySet, endIndex_);
}

const wgpu::PassTimestampWrites* pass_writes(std::string_view name) {
  std::uint32_t zone = 0;
  if (!take_zone(zone)) return nullptr;
  auto& marks = g_slots[g_recordSlot].marks;
  marks.push_back({intern_name(name), 2 * zone, MarkKind::PassBegin});
  // The pass writes both timestamps itself, so its end mark can follow at once.
  marks.push_back({nullptr, 2 * zone + 1, MarkKind::End});
  wgpu::PassTimestampWrites& writes = g_passWrites[g_passWritesIndex++ % kSlots];
  writes.nextInChain = nullptr;
  writes.querySet = g_querySet;
  writes.beginningOfPassWriteIndex = 2 * zone;
  writes.endOfPassWriteIndex = 2 * zone + 1;
  return &writes;
}

void count_copy(CopyKind kind, std::uint64_t bytes) {
  if (g_log && kind < g_logBytes.size()) g_logBytes[kind] += bytes;
}

// Zones have to be closed before this call, since timestamps written after the resolve do not
// reach this frame's slot.
void frame_end(const wgpu::CommandEncoder& encoder) {
  if (!g_enabled || !g_frameActive) return;
  g_frameActive = false;
  encoder.WriteTimestamp(g_querySet, kFrameEndQuery);
  encoder.ResolveQuerySet(g_querySet, 0, kQueryCount, g_resolveBuffer, 0);
  encoder.CopyBufferToBuffer(g_resolveBuffer, 0, g_slots[g_recordSlot].readback, 0, kReadbackBytes);
  g_framePending = true;
}

void after_submit() {
  if (!g_enabled) return;
  if (g_framePending) {
    g_framePending = false;
    Slot& slot = g_slots[g_recordSlot];
    // Stored before MapAsync because the callback may run at once, and a later store would
    // overwrite its result.
    slot.state.store(kRequested);
    slot.readback.MapAsync(wgpu::MapMode::Read, 0, kReadbackBytes, wgpu::CallbackMode::AllowSpontaneous,
                           [&slot](wgpu::MapAsyncStatus status, wgpu::StringView) {
                             slot.state.store(status == wgpu::MapAsyncStatus::Success ? kMapped : kFailed);
                           });
    g_recordSlot = (g_recordSlot + 1) % kSlots;
  }
  g_instance.ProcessEvents();
  // Takes finished slots oldest first and stops at the first that is free, recording or still
  // waiting for its map. A failed map gives no numbers but still frees its slot; otherwise
  // frame_begin would skip the frames that land on it.
  for (;;) {
    Slot& slot = g_slots[g_emitSlot];
    const std::uint8_t state = slot.state.load();
    if (state == kMapped) {
      if (const auto* data = static_cast<const std::uint64_t*>(slot.readback.GetConstMappedRange(0, kReadbackBytes))) {
        measure(slot, data);
      }
      // Ends the life of the data pointer, so it follows measure; a buffer that is still mapped
      // could not take the next copy.
      slot.readback.Unmap();
    } else if (state != kFailed) {
      break;
    }
    slot.state.store(kFree);
    g_emitSlot = (g_emitSlot + 1) % kSlots;
  }
}

}  // namespace orlith::webgpu::gpu_prof
