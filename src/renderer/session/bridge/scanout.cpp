/*
 * Decodes a frame's two-byte pixels into an RGBA target, chooses what is shown of it, and moves on
 * to the next frame. present and present_display_spans check their input, set up the target and
 * input buffer through prepare_scanout and ensure_input, then pass both to queue_scanout. That
 * function records the decode plus an optional title view or grid cell, ends the frame and begins
 * another. The steps share g_state: frame_presentation and queued_scanout must be set before
 * queue_scanout reads them. complete_frame instead submits the work so far without presenting, and
 * can wait for the GPU.
 */
#include "renderer/session/bridge/scanout.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/overlay/imgui.hpp"
#include "renderer/orlith/platform.hpp"
#include "renderer/orlith/present_trace.hpp"
#include "renderer/orlith/window/window.hpp"
#include "renderer/session/bridge/bridge_state.hpp"
#include "renderer/session/bridge/pixel_pair_pass.hpp"

namespace morvik::display_aspect {

// Two 32-bit values packed in one word, so that a reader gets both from the same update.
std::atomic<std::uint64_t> pending{0};
// The packed value of the latest frame whose closing job has run on the render worker.
std::atomic<std::uint64_t> presented{0};

}  // namespace morvik::display_aspect

namespace morvik::gpu_bridge {

using namespace detail;

namespace {

constexpr std::uint32_t kAddressMask = 0x1FFFFFFF;
constexpr std::uint32_t kScanoutTraceKind = 2;

using Cell = ScanoutCell;

std::optional<Cell> local_cell(const ScanoutView& view, std::uint32_t width, std::uint32_t height) {
  return local_view_cell(view.column, view.row, view.columns, view.rows, view.margin, width, height);
}

SharedTarget local_target(const Cell& cell, const TextureWithSampler& scanout) {
  const SharedTarget& held = g_state.local_scanout;
  // Position is not compared, since the cell is copied to the target's origin and only its size
  // matters. On a change of size a new shared object is made, and queued work that holds the old
  // one keeps it alive.
  if (held && held->size.width == cell.width && held->size.height == cell.height) return held;
  auto target = std::make_shared<TextureWithSampler>(
      create_target("Local multiplayer scanout", cell.width, cell.height, scanout.format,
                    wgpu::TextureUsage::CopySrc | wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::TextureBinding |
                        wgpu::TextureUsage::StorageBinding,
                    scanout.sampler));
  g_state.local_scanout = target;
  return target;
}

void decode(wgpu::CommandEncoder& encoder, const wgpu::Buffer& yuy2, std::uint32_t width, std::uint32_t height,
            bool dimmed, const std::vector<DisplaySpan>& spans, const std::vector<std::uint8_t>& bytes,
            const TextureWithSampler& target) {
  // This queue write takes effect before the encoder's commands, which are submitted later, so the
  // image spans copied below land over the zeros left for them in bytes.
  if (!bytes.empty()) orlith::webgpu::g_queue.WriteBuffer(yuy2, 0, bytes.data(), bytes.size());
  for (const DisplaySpan& span : spans) {
    if (span.image) {
      encoder.CopyBufferToBuffer(span.image->buffer, span.source_offset, yuy2, span.destination_offset, span.length);
    }
  }
  const wgpu::ComputePipeline& pipeline = g_state.scanout_decoder;
  // Binds only this frame's bytes, as the buffer may be larger from an earlier frame; 640 x 480
  // binds 614400 bytes.
  const wgpu::BindGroupEntry entries[] = {
      {.binding = 0, .buffer = yuy2, .size = std::uint64_t{width} * height * 2},
      {.binding = 1, .textureView = target.view},
      {.binding = 2, .buffer = g_state.scanout_levels[dimmed ? 1 : 0], .size = 16},
  };
  detail::encode_pixel_pair_pass(encoder, pipeline, entries, width, height);
}

void ensure_input(std::uint64_t total, const char* label) {
  // The buffer grows but does not shrink. Queued frames hold their own reference, so replacing it
  // here leaves them intact.
  if (g_state.scanout_input && g_state.scanout_input_capacity >= total) return;
  g_state.scanout_input = create_buffer(label, total, wgpu::BufferUsage::Storage | wgpu::BufferUsage::CopyDst);
  g_state.scanout_input_capacity = total;
}

}  // namespace

// Sizes are worked in 64 bits, and an empty cell means no local view.
std::optional<ScanoutCell> local_view_cell(std::uint32_t column, std::uint32_t row, std::uint32_t columns,
                                           std::uint32_t rows, std::uint32_t margin, std::uint32_t width,
                                           std::uint32_t height) {
  if (columns == 0 || rows == 0 || column >= columns || row >= rows) return std::nullopt;
  std::uint64_t top = margin;
  std::uint64_t usable = height;
  // A margin that would use up the whole height is dropped. A 1 x 1 grid without a usable margin
  // is simply the full picture, so it gets no cell.
  if (2 * top >= height || (top == 0 && columns == 1 && rows == 1)) {
    if (columns == 1 && rows == 1) return std::nullopt;
    top = 0;
  } else {
    // The margin is cut from top and bottom: height 480 with margin 24 leaves 432 lines, so row 1
    // of 2 starts at 216 + 24 = 240 and is 216 lines high.
    usable = height - 2 * top;
  }
  // Scales the edges rather than a cell size, so neighbours share an edge and no pixel is lost:
  // 640 pixels in 3 columns split at 213 and 426, giving widths of 213, 213 and 214.
  const std::uint64_t x0 = std::uint64_t{column} * width / columns;
  const std::uint64_t x1 = (std::uint64_t{column} + 1) * width / columns;
  const std::uint64_t y0 = std::uint64_t{row} * usable / rows;
  const std::uint64_t y1 = (std::uint64_t{row} + 1) * usable / rows;
  // A grid with more columns or rows than there are pixels leaves some cells empty.
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return ScanoutCell{static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0 + top),
                     static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)};
}

void prepare_scanout(std::uint32_t width, std::uint32_t height) {
  validate_submission();
  if (height < 1 || height > kMaxScanoutHeight || width < 1 || width > kMaxScanoutWidth || width % 2 != 0) {
    throw std::runtime_error("Invalid VI scanout");
  }
  TextureWithSampler& scanout = g_state.scanout;
  if (scanout.texture) {
    if (scanout.size.width == width && scanout.size.height == height) return;
    // The render worker may still be busy with frames of the old size, so it is drained before the
    // target is replaced.
    orlith::gfx::render_worker::synchronize();
    ++g_state.counters.scanout_joins;
  }
  const wgpu::SamplerDescriptor sampler{.magFilter = wgpu::FilterMode::Linear,
                                        .minFilter = wgpu::FilterMode::Linear,
                                        .lodMinClamp = 0,
                                        .lodMaxClamp = 32};
  const TextureWithSampler created = create_target(
      "GameCube VI scanout", width, height, wgpu::TextureFormat::RGBA8Unorm,
      wgpu::TextureUsage::CopySrc | wgpu::TextureUsage::TextureBinding | wgpu::TextureUsage::StorageBinding,
      orlith::webgpu::g_device.CreateSampler(&sampler));
  scanout = created;
  // queue_scanout captures this shared handle, so a queued frame keeps its target even after
  // scanout has been replaced.
  g_state.queued_scanout = std::make_shared<TextureWithSampler>(created);
}

bool present(const std::uint8_t* bytes, std::uint32_t width, std::uint32_t height, std::uint32_t stride) {
  // Cleared first, so a frame without a match does not inherit the presentation of the one before.
  g_state.frame_presentation = nullptr;
  const std::uint64_t row = std::uint64_t{width} * 2;
  const std::uint64_t total = row * height;
  if (bytes == nullptr || stride < row) throw std::runtime_error("Invalid VI scanout bytes");
  // Looks for a recorded presentation with exactly these bytes, which lets queue_scanout use its
  // title view. The comparison takes the picture as one block and so needs rows without gaps.
  if (stride == row && g_state.presentation_source_selected) {
    const auto& records = g_state.cpu_presentations;
    // Goes from newest to oldest, as an address can occur in several records. The size is tested
    // ahead of memcmp, which would otherwise read past a shorter record.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
      if (it->presentation && it->presentation->address == g_state.presentation_source_address &&
          it->bytes.size() == total && std::memcmp(it->bytes.data(), bytes, total) == 0) {
        g_state.frame_presentation = it->presentation;
        break;
      }
    }
  }
  prepare_scanout(width, height);
  ensure_input(total, "GameCube VI YUY2 bytes");
  std::vector<std::uint8_t> copy;
  if (stride == row) {
    // The bytes move into the recorded work, so the caller's buffer is not needed after this call
    // returns.
    copy.assign(bytes, bytes + total);
  } else {
    g_state.pixels.assign(total, 0);
    // Packs the lines: at width 640 and stride 1408, 1280 bytes of each line are kept and 128
    // skipped.
    for (std::uint32_t line = 0; line < height; ++line) {
      std::memcpy(g_state.pixels.data() + line * row, bytes + std::uint64_t{line} * stride, row);
    }
    copy = g_state.pixels;
  }
  return queue_scanout(g_state.scanout_input, width, height, {}, std::move(copy));
}

bool present_display_spans(const std::vector<DisplaySpan>& spans, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t total = std::uint64_t{width} * height * 2;
  if (spans.empty()) {
    if (total != 0) return false;
    g_state.frame_presentation = nullptr;
    prepare_scanout(width, height);
    return false;
  }
  std::uint64_t covered = 0;
  bool any_bytes = false;
  for (const DisplaySpan& span : spans) {
    // Spans must tile the picture in order, each starting where the last one ended. For 640 x 480,
    // two spans of 307200 bytes at offsets 0 and 307200 fit. Offsets and lengths are multiples of
    // 4, which WebGPU demands of buffer copies. A bad list returns false before any state is
    // changed.
    if (span.length == 0 || span.length % 4 != 0 || span.source_offset % 4 != 0 || span.destination_offset % 4 != 0 ||
        span.destination_offset != covered || std::uint64_t{span.length} + span.destination_offset > total) {
      return false;
    }
    if (span.image) {
      // The copied range must lie within the source image, which holds two bytes per pixel.
      if (!span.image->buffer ||
          std::uint64_t{span.source_offset} + span.length > std::uint64_t{span.image->width} * span.image->height * 2) {
        return false;
      }
    } else {
      if (span.bytes.size() != span.length) return false;
      any_bytes = true;
    }
    covered += span.length;
  }
  if (covered != total) return false;

  g_state.frame_presentation = nullptr;
  const EncodedImageHandle& first = spans.front().image;
  // The frame counts as one presentation only if its spans rebuild a single image of the same size
  // with no part moved; a mixture has no single source.
  if (first && first->width == width && first->height == height &&
      std::all_of(spans.begin(), spans.end(), [&](const DisplaySpan& span) {
        return span.image == first && span.source_offset == span.destination_offset;
      })) {
    g_state.frame_presentation = first->presentation;
  }
  prepare_scanout(width, height);
  ensure_input(total, "GameCube native VI composition");
  std::vector<std::uint8_t> bytes;
  if (any_bytes) {
    // Ranges that belong to image spans stay zero here and are filled by the GPU copies in decode.
    // With image spans alone, bytes stays empty and nothing is uploaded.
    bytes.assign(total, 0);
    for (const DisplaySpan& span : spans) {
      if (!span.image) std::memcpy(bytes.data() + span.destination_offset, span.bytes.data(), span.length);
    }
  }
  return queue_scanout(g_state.scanout_input, width, height, spans, std::move(bytes));
}

bool queue_scanout(const wgpu::Buffer& yuy2, std::uint32_t width, std::uint32_t height, std::vector<DisplaySpan> spans,
                   std::vector<std::uint8_t> bytes) {
  // Settings are read while recording, so a later change affects the next frame and not one
  // already queued.
  const bool dimmed = g_state.idle_dimming;
  const SharedTarget target = g_state.queued_scanout;
  const std::shared_ptr<PresentationFrame> frame = g_state.frame_presentation;
  ++g_state.counters.scanout_frames;
  g_state.presentation_shown = false;

  SharedTarget source = target;
  std::optional<TitleViewPass> title;
  if (frame) {
    // A title view takes precedence, and the grid cell is considered only when none could be
    // prepared.
    if (SharedTarget output = prepare_title_view(frame, *target)) {
      title = title_view_pass(frame);
      source = output;
    }
  }
  std::optional<Cell> cell;
  if (!title) {
    cell = local_cell(g_state.scanout_view, target->size.width, target->size.height);
    if (cell) source = local_target(*cell, *target);
  }

  // Everything is captured by value so the work does not depend on this call's locals. Inside,
  // decode must come first, because both the title view and the cell copy read the target it
  // fills.
  orlith::gfx::machine_encode_tail([yuy2, width, height, dimmed, spans = std::move(spans), bytes = std::move(bytes),
                                    target, title, cell,
                                    local = cell ? source : SharedTarget{}](wgpu::CommandEncoder& encoder) {
    run_guarded([&] {
      decode(encoder, yuy2, width, height, dimmed, spans, bytes, *target);
      if (title) {
        encode_title_view(*title, target, dimmed, encoder);
      } else if (cell) {
        const wgpu::TexelCopyTextureInfo from{.texture = target->texture, .origin = {cell->x, cell->y, 0}};
        const wgpu::TexelCopyTextureInfo to{.texture = local->texture};
        const wgpu::Extent3D extent{cell->width, cell->height, 1};
        encoder.CopyTextureToTexture(&from, &to, &extent);
      }
    });
  });

  // Read once, so both worker jobs below use the same pair even if pending changes in between. The
  // upper half becomes the first value: 0x0000000400000003 unpacks to 4 and 3.
  const std::uint64_t aspect = display_aspect::pending.load();
  // Queued ahead of the frame's end, with the reset queued after it, so the override covers this
  // frame alone.
  orlith::gfx::render_worker::enqueue_work([source, aspect] {
    display_aspect::active = {static_cast<std::uint32_t>(aspect >> 32), static_cast<std::uint32_t>(aspect)};
    orlith::webgpu::set_present_source_override(source.get());
  });
  orlith_end_frame();
  // Although source is not used in this job, capturing it keeps the target alive until the raw
  // pointer set by the first job has been cleared.
  orlith::gfx::render_worker::enqueue_work([source, aspect] {
    orlith::webgpu::set_present_source_override(nullptr);
    display_aspect::presented.store(aspect);
    display_aspect::active = {0, 0};
  });

  g_state.recorded_copies = false;
  orlith::imgui::new_frame(orlith::window::get_window_size());
  const bool begun = orlith::gfx::begin_frame(true);
  if (present_trace::source.records != nullptr) {
    present_trace::record(present_trace::source, static_cast<present_trace::Event>(kScanoutTraceKind),
                          g_state.counters.scanout_frames, 0);
  }
  return begun;
}

void select_presentation_source(std::uint32_t address) {
  g_state.presentation_source_selected = true;
  // Masked because present compares it directly with the addresses in the records.
  g_state.presentation_source_address = address & kAddressMask;
}

void set_idle_dimming(bool dimmed) { g_state.idle_dimming = dimmed; }

void set_scanout_view(std::uint32_t column, std::uint32_t row, std::uint32_t columns, std::uint32_t rows,
                      std::uint32_t reserved0, std::uint32_t reserved1, std::uint32_t margin) {
  // An impossible grid is ignored and the previous view stays in force.
  if (columns == 0 || rows == 0 || column >= columns || row >= rows) return;
  g_state.scanout_view = {column, row, columns, rows, reserved0, reserved1, margin};
}

void set_scanout_timing(std::uint64_t) {}

void complete_frame(bool wait) {
  if (!orlith::gfx::segment_frame()) throw std::runtime_error("Native frame completion submission failed");
  g_state.recorded_copies = false;
  if (wait) {
    struct Done {
      std::atomic<bool> ran{false};
      std::atomic<bool> success{false};
    };
    // Shared by this call, the worker job and the callback, so the flags live as long as the last
    // of them.
    auto done = std::make_shared<Done>();
    orlith::gfx::render_worker::enqueue_work([done] {
      const wgpu::Future future = orlith::webgpu::g_queue.OnSubmittedWorkDone(
          wgpu::CallbackMode::WaitAnyOnly, [done](wgpu::QueueWorkDoneStatus status, wgpu::StringView) {
            done->success.store(status == wgpu::QueueWorkDoneStatus::Success);
            done->ran.store(true);
          });
      // The limit is in nanoseconds, here 5 seconds. If it runs out, ran stays false and the check
      // below throws.
      orlith::webgpu::g_instance.WaitAny(future, 5'000'000'000);
    });
    // Waits for the job above to finish, so both flags are settled before they are read.
    orlith::gfx::render_worker::synchronize();
    if (!done->ran.load() || !done->success.load()) throw std::runtime_error("Native frame GPU completion failed");
  }
  validate_submission();
}

namespace detail {

void reset_scanout_state() {
  g_state.pixels = {};
  g_state.queued_scanout = nullptr;
  g_state.local_scanout = nullptr;
  g_state.scanout_view = ScanoutView{};
  g_state.scanout_input = nullptr;
  // Reset together with the buffer: ensure_input relies on the capacity describing the buffer that
  // is held.
  g_state.scanout_input_capacity = 0;
}

}  // namespace detail

}  // namespace morvik::gpu_bridge
