/*
 * Moves EFB copies to guest memory, or holds them on the GPU when the host takes ownership. A
 * texture copy is carried out at once, while display copies queue in pending until
 * flush_display_copies drains them as one batch. A held copy gets a fresh id, an entry in retained
 * and an announcement to the host through own; the materialize functions later read its bytes
 * back, and release_copy drops it. producers leads from a guest address to the texture copy held
 * there, from which owned_texture answers. All of this shares g_copies, and install_copy_host has
 * to come before the first copy.
 */
#include "renderer/session/bridge/retained_copies.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "renderer/session/bridge/copy_geometry.hpp"
#include "renderer/session/bridge/presentation.hpp"

namespace morvik::gpu_bridge {

namespace {

constexpr std::uint32_t kMaxDisplayStride = 2048;
constexpr std::uint32_t kMaxXfbLines = 576;
constexpr std::uint64_t kGuestRangeLimit = std::uint64_t{1} << 32;
// Once this many distinct mismatches have been stored, owned_texture stops reporting, which bounds
// both the set and the output.
constexpr std::size_t kIncompatibleReports = 128;
constexpr std::uint32_t kPhysicalAddressMask = 0x1FFFFFFF;

// One recorded display copy waiting for the flush. Its index in pending must match the index of
// its image in the list the flush gets back. The width is in pixels, the stride in bytes, and rows
// already includes the vertical scale.
struct PendingDisplay {
  std::uint32_t address, width, rows, stride;
  float scale;
};

struct CopyState {
  CopyHost host;
  std::mutex retained_mutex;
  std::unordered_map<std::uint64_t, RetainedCopy> retained;    // under retained_mutex
  std::unordered_map<std::uint32_t, std::uint64_t> producers;  // under retained_mutex
  // The last id handed out. An id of 0 is not issued, so a RetainedCopy with copy_id 0 means that
  // nothing was found.
  std::uint64_t next_copy_token = 0;
  std::vector<PendingDisplay> pending;
  std::vector<std::uint8_t> xfb;
  CopyStatistics statistics;
  std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                      std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, bool>>
      incompatible_reported;
};

CopyState g_copies;

bool output_owned() { return g_copies.host.config != nullptr && g_copies.host.config->output_own != nullptr; }

bool live() { return g_copies.host.live && g_copies.host.live(); }

// Callers pass lambdas that capture their locals by reference and catch what the effect throws, so
// machine_effect has to run the effect before it returns.
void run_effect(const std::function<void()>& effect) {
  if (g_copies.host.machine_effect) {
    g_copies.host.machine_effect(effect);
  } else {
    effect();
  }
}

void after_copy() {
  if (g_copies.host.after_copy) g_copies.host.after_copy();
}

bool resolves(std::uint32_t address, std::uint64_t size) {
  // The size is tested before the cast below: a size of 2^32 + 16 would otherwise be cut to 16 and
  // could pass.
  if (size >= kGuestRangeLimit || !g_copies.host.resolve) return false;
  return g_copies.host.resolve(address, static_cast<std::uint32_t>(size)).has_value();
}

std::uint64_t next_id() {
  // Throws rather than wrapping round to 0, which stands for no copy.
  if (g_copies.next_copy_token == UINT64_MAX) throw std::runtime_error("GPU copy identity exhausted");
  return ++g_copies.next_copy_token;
}

// The guest range a copy covers, as [first, end) in 64 bits.
std::pair<std::uint64_t, std::uint64_t> guest_range(const MorvikNativeGxCopy& copy) {
  // The last row counts with its own bytes, not its full stride: 3 rows of 64 bytes at stride 256
  // cover 2 * 256 + 64 = 576 bytes.
  const std::uint64_t length = copy.rows == 0 ? 0 : (std::uint64_t{copy.rows} - 1) * copy.stride + copy.bytes_per_row;
  return {copy.address, std::uint64_t{copy.address} + length};
}

// Invalidates texture producers whose copy the new one overlaps; retained_mutex held.
void invalidate_overlapping_texture_producers(const MorvikNativeGxCopy& copy) {
  const auto [first, end] = guest_range(copy);
  for (auto it = g_copies.producers.begin(); it != g_copies.producers.end();) {
    const auto found = g_copies.retained.find(it->second);
    // A producer whose retained entry is gone counts as overlapping and is dropped as well.
    bool overlaps = true;
    if (found != g_copies.retained.end()) {
      const auto [other_first, other_end] = guest_range(found->second.copy);
      // Both ranges are half open, so copies that merely touch do not overlap: one ending at 576
      // leaves a producer starting at 576 alone. Only the producer entry goes; the older copy
      // stays in retained and can still be materialized by id.
      overlaps = other_first < end && first < other_end;
    }
    it = overlaps ? g_copies.producers.erase(it) : std::next(it);
  }
}

// Turns a missing callback or a false return into an exception carrying the refusal text. Texture
// writes pass 0 for width, rows and bytes_per_row; whole rows of a display copy pass their
// geometry.
void write(std::uint32_t address, const std::uint8_t* bytes, std::uint64_t size, std::uint32_t flags,
           std::uint32_t width, std::uint32_t rows, std::uint32_t bytes_per_row, const char* refusal) {
  const MorvikNativeGxConfig* config = g_copies.host.config;
  if (config == nullptr || config->write_copy == nullptr ||
      !config->write_copy(config->host, address, bytes, static_cast<std::uint32_t>(size), flags, width, rows,
                          bytes_per_row)) {
    throw std::runtime_error(refusal);
  }
}

// Uses config and output_own without testing them, so call it only after output_owned() has
// returned true.
void own(const MorvikNativeGxCopy& copy, const char* refusal) {
  const MorvikNativeGxConfig* config = g_copies.host.config;
  if (!config->output_own(config->host, &copy)) throw std::runtime_error(refusal);
}

std::uint64_t elapsed_ns(std::chrono::steady_clock::time_point since) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count());
}

void retain_pending_displays() {
  const std::vector<EncodedImageHandle> images = retain_display_copies();
  // Images and pending entries are paired by index, so a differing count would tie an image to the
  // wrong guest address.
  if (images.size() != g_copies.pending.size()) throw std::runtime_error("Resident copy fence mismatch");
  for (std::size_t i = 0; i < images.size(); ++i) {
    const PendingDisplay& entry = g_copies.pending[i];
    const std::uint64_t id = next_id();
    // A display pixel takes two bytes, so a width of 640 gives 1280 bytes per row.
    const MorvikNativeGxCopy copy{id, entry.address, 2 * entry.width, entry.rows, entry.stride};
    {
      std::lock_guard lock{g_copies.retained_mutex};
      // The new copy replaces the guest bytes under older texture copies, so these may no longer
      // answer texture reads. No producer is added for a display copy, which keeps it out of
      // owned_texture's reach.
      invalidate_overlapping_texture_producers(copy);
      g_copies.retained[id] = RetainedCopy{copy,
                                           kRetainedDisplayCopy,
                                           images[i],
                                           nullptr,
                                           entry.width,
                                           entry.rows,
                                           gxnative::gxcore::kDisplayCopyFormat};
    }
    try {
      // Runs after the lock is released, because release_copy and retained_copy take the same
      // non-recursive mutex. The entry is already stored, so the id can be looked up while the
      // host is being told of it.
      run_effect([&] { own(copy, "Machine rejected GPU copy ownership"); });
    } catch (...) {
      // Withdraws just the refused copy; those accepted earlier in the batch stay retained.
      release_copy(id);
      throw;
    }
    ++g_copies.statistics.display_copies_retained;
  }
  after_copy();
}

void write_pending_displays() {
  const auto started = std::chrono::steady_clock::now();
  const std::vector<DisplayImageBytes> images = take_display_copies();
  g_copies.statistics.readback_ns += elapsed_ns(started);
  if (images.size() != g_copies.pending.size()) throw std::runtime_error("GPU display-copy fence mismatch");
  for (std::size_t i = 0; i < images.size(); ++i) {
    const PendingDisplay& entry = g_copies.pending[i];
    const DisplayImageBytes& image = images[i];
    const std::uint64_t row = std::uint64_t{entry.width} * 2;
    // The image height may differ from entry.rows, because vertical scaling happens below. A
    // height of 0 has to be refused here, since source_row subtracts 1 from it.
    if (image.width != entry.width || image.height == 0 || image.bytes.size() != row * image.height) {
      throw std::runtime_error("GPU display-copy byte geometry mismatch");
    }
    const auto source_row = [&](std::uint32_t j) {
      const auto scaled = static_cast<std::uint64_t>(static_cast<double>(j) / entry.scale + 0.5);
      return std::min<std::uint64_t>(image.height - 1, scaled);
    };
    if (entry.stride > row) {
      // A whole rows x stride buffer would overwrite the guest's bytes between the lines.
      run_effect([&] {
        for (std::uint32_t j = 0; j < entry.rows; ++j) {
          write(entry.address + j * entry.stride, image.bytes.data() + source_row(j) * row, row,
                kMorvikNativeGxCopyDisplay, entry.width, 1, static_cast<std::uint32_t>(row),
                "Machine rejected completed GPU XFB write");
        }
      });
    } else {
      // The stride equals the row size here, as display_readback refuses a smaller one, so the
      // lines lie back to back and a single write covers them.
      g_copies.xfb.assign(std::size_t{entry.rows} * entry.stride, 0);
      for (std::uint32_t j = 0; j < entry.rows; ++j) {
        std::memcpy(g_copies.xfb.data() + std::size_t{j} * entry.stride, image.bytes.data() + source_row(j) * row, row);
      }
      run_effect([&] {
        write(entry.address, g_copies.xfb.data(), g_copies.xfb.size(), kMorvikNativeGxCopyDisplay, entry.width,
              entry.rows, entry.stride, "Machine rejected completed GPU XFB write");
      });
    }
    after_copy();
  }
}

// Tells whether a copy made in one format can answer a texture read in another. The two numberings
// differ: request 1 accepts eight copy formats and request 3 accepts only 19, while 0, 4 and 6
// need the same number. Other requests are refused.
bool formats_agree(std::uint32_t requested, std::uint32_t copied) {
  switch (requested) {
    case 1:
      return copied == 1 || copied == 17 || copied == 39 || copied == 40 || copied == 41 || copied == 42 ||
             copied == 57 || copied == 58;
    case 0:
    case 4:
    case 6: return copied == requested;
    case 3: return copied == 19;
    default: return false;
  }
}

}  // namespace

void install_copy_host(CopyHost host) { g_copies.host = std::move(host); }

bool uninstall_copy_host() {
  bool held = false;
  {
    std::lock_guard lock{g_copies.retained_mutex};
    held = !g_copies.retained.empty();
    g_copies.retained.clear();
    g_copies.producers.clear();
  }
  g_copies.pending.clear();
  g_copies.xfb = {};
  // Numbering starts again at 1 after this, so an id from before must not be used once a host is
  // installed again. The statistics are kept.
  g_copies.next_copy_token = 0;
  g_copies.incompatible_reported.clear();
  g_copies.host = CopyHost{};
  return held;
}

CopyStatistics copy_statistics() { return g_copies.statistics; }

void reset_copy_statistics() {
  g_copies.statistics = CopyStatistics{};
  // Clearing the set lets mismatches that were already reported be reported again.
  g_copies.incompatible_reported.clear();
}

void texture_copy(const EfbCopyCommand& command, std::uint32_t stride) {
  // Earlier display copies must reach guest memory or be retained first; otherwise an older one
  // could land on top of this texture copy.
  flush_display_copies();
  const std::optional<TileGeometry> tile = tile_geometry(command.format);
  if (!tile) throw std::runtime_error("Native texture-copy format/size is unsupported");
  const TiledLayout layout = tiled_layout(*tile, command.dest_width, command.dest_height);
  const std::uint64_t span = layout.rows == 0 ? 0 : (std::uint64_t{layout.rows} - 1) * stride + layout.bytes_per_row;
  if (command.dest_width == 0 || command.dest_height == 0 || stride == 0 || span >= kGuestRangeLimit ||
      !resolves(command.destination, span)) {
    throw std::runtime_error("Invalid native texture-copy memory layout");
  }
  // With a stride below bytes_per_row the rows overlap in guest memory. Such a copy is not
  // retained but written row by row below, where the later row wins.
  if (output_owned() && stride >= layout.bytes_per_row) {
    auto texture =
        std::make_shared<orlith::gfx::gxcore::OwnedTexture>(orlith::gfx::gxcore::capture_owned_efb_copy(command, true));
    const std::uint64_t id = next_id();
    const MorvikNativeGxCopy copy{id, command.destination, layout.bytes_per_row, layout.rows, stride};
    {
      std::lock_guard lock{g_copies.retained_mutex};
      invalidate_overlapping_texture_producers(copy);
      g_copies.retained[id] =
          RetainedCopy{copy, 0, nullptr, std::move(texture), command.dest_width, command.dest_height, command.format};
      // Has to follow the invalidation, which would remove this entry again because the copy
      // overlaps itself.
      g_copies.producers[command.destination] = id;
    }
    try {
      run_effect([&] { own(copy, "Machine rejected GPU texture ownership"); });
    } catch (...) {
      // Takes back the producer along with the entry, so no later texture read is answered from a
      // copy the host refused.
      release_copy(id);
      throw;
    }
    ++g_copies.statistics.texture_copies;
    ++g_copies.statistics.resident_textures;
    after_copy();
    return;
  }
  orlith::gfx::gxcore::copy_efb_to_texture(command);
  const std::vector<std::uint8_t> bytes = orlith::gfx::gxcore::read_efb_copy(command);
  // The loop below indexes the bytes by this layout, so a shorter buffer would be read past its
  // end.
  if (bytes.size() != std::uint64_t{layout.rows} * layout.bytes_per_row) {
    throw std::runtime_error("Native texture-copy CPU materialization is unsupported");
  }
  run_effect([&] {
    // Writing row by row leaves the guest's bytes between the tile rows as they were when the
    // stride is larger than a row.
    for (std::uint32_t r = 0; r < layout.rows; ++r) {
      write(command.destination + r * stride, bytes.data() + std::size_t{r} * layout.bytes_per_row,
            layout.bytes_per_row, 0, 0, 0, 0, "Machine rejected GPU texture-copy write");
    }
  });
  // The packed bytes match the guest range one to one only when there are no gaps between rows, so
  // only then are they published for that address.
  if (stride == layout.bytes_per_row) {
    orlith::gfx::gxcore::publish_efb_copy_memory(command.destination, bytes.data(),
                                                 static_cast<std::uint32_t>(bytes.size()), command.dest_width,
                                                 command.dest_height, command.format);
  }
  ++g_copies.statistics.texture_copies;
  after_copy();
}

void display_readback(const EfbCopyCommand& command, std::uint32_t destination, std::uint32_t stride,
                      float vertical_scale, const DisplayCopyFilter& filter) {
  // The recorder's batch is limited: with 16 copies pending, the 17th flushes them before it is
  // recorded.
  if (g_copies.pending.size() >= kMaxPendingDisplayCopies) flush_display_copies();
  const std::uint32_t width = command.source_width;
  // A fractional row is dropped: 448 source lines at a scale of 1.2 give 537.6, hence 537 rows.
  const double scaled = std::trunc(static_cast<double>(command.source_height) * vertical_scale);
  // The row test is written as a negated range so that a NaN scale, for which both comparisons are
  // false, is refused too.
  if (width < 1 || width > kEfbWidth || width % 2 != 0 || !(scaled >= 1 && scaled <= kMaxXfbLines) ||
      stride < 2 * width || stride > kMaxDisplayStride) {
    throw std::runtime_error("Invalid guest XFB dimensions/stride");
  }
  // Recorded before it is queued: if this throws, pending gains no entry without an image and the
  // pairing by index holds.
  record_display_copy(command, filter);
  g_copies.pending.push_back({destination, width, static_cast<std::uint32_t>(scaled), stride, vertical_scale});
  ++g_copies.statistics.copies;
}

void flush_display_copies() {
  if (g_copies.pending.empty()) return;
  // Every way out of the flush leaves nothing pending, so that a failed flush cannot break the next one.
  struct Empty {
    ~Empty() { g_copies.pending.clear(); }
  } empty;
  // Materializing writes the image's rows as they are, without resampling, so a retained display
  // copy must have scale 1. The images come back for the whole batch, so one scaled entry sends
  // all of it through the write path.
  const bool unscaled = std::all_of(g_copies.pending.begin(), g_copies.pending.end(),
                                    [](const PendingDisplay& entry) { return entry.scale == 1.0f; });
  if (output_owned() && unscaled) {
    retain_pending_displays();
  } else {
    write_pending_displays();
  }
}

std::size_t pending_display_copies() { return g_copies.pending.size(); }

// Writes a retained copy's bytes to guest memory and returns 1, or returns 0 when there is nothing
// to write or the write failed. It works on the value from retained_copy, so the lock is not held
// during readback or host writes. The entry stays retained, and standard exceptions go to the
// host's fail instead of the caller.
std::uint32_t materialize_copy(std::uint64_t id) {
  if (!live()) return 0;
  RetainedCopy copy = retained_copy(id);
  if (copy.copy.copy_id == 0 || (!copy.image && !copy.texture)) return 0;
  try {
    const auto started = std::chrono::steady_clock::now();
    const bool display = (copy.flags & kRetainedDisplayCopy) != 0;
    const MorvikNativeGxCopy& c = copy.copy;
    std::vector<std::uint8_t> bytes;
    if (display) {
      // An offset and size of 0 ask for the whole image, as the size check below expects rows *
      // bytes_per_row bytes.
      DisplayImageBytes image = materialize_display_copy(copy.image, 0, 0);
      if (std::uint64_t{image.width} * 2 != c.bytes_per_row || image.height != c.rows) {
        throw std::runtime_error("Resident XFB geometry changed");
      }
      bytes = std::move(image.bytes);
    } else {
      bytes = orlith::gfx::gxcore::materialize_owned_texture(*copy.texture);
    }
    if (bytes.size() != std::uint64_t{c.rows} * c.bytes_per_row) {
      throw std::runtime_error("Resident copy byte geometry changed");
    }
    const std::uint32_t flags = copy.flags | kMorvikNativeGxCopyMaterialize;
    if (c.stride == c.bytes_per_row) {
      write(c.address, bytes.data(), bytes.size(), flags, display ? copy.width : 0, display ? c.rows : 0,
            display ? c.bytes_per_row : 0, "Machine rejected observed GPU bytes");
    } else {
      // The bytes between rows belong to the guest, so each row is its own write, and a display
      // row is announced with a row count of 1.
      for (std::uint32_t r = 0; r < c.rows; ++r) {
        write(c.address + r * c.stride, bytes.data() + std::size_t{r} * c.bytes_per_row, c.bytes_per_row, flags,
              display ? copy.width : 0, display ? 1 : 0, display ? c.bytes_per_row : 0,
              "Machine rejected observed GPU row");
      }
    }
    ++g_copies.statistics.copy_materializations;
    if (!display) ++g_copies.statistics.resident_texture_materializations;
    g_copies.statistics.readback_ns += elapsed_ns(started);
    return 1;
  } catch (const std::exception& error) {
    if (g_copies.host.fail) g_copies.host.fail(error.what());
    return 0;
  }
}

// Returns 1 when the range was written, 0 when this copy cannot be served by range, and -1 when no
// session is live or the attempt failed.
std::int32_t materialize_copy_range(std::uint64_t id, std::uint32_t offset, std::uint32_t size) {
  if (!live()) return -1;
  const RetainedCopy copy = retained_copy(id);
  // Needs a display image without gaps between rows, because one offset serves both image and
  // guest range: with 1280-byte rows, offset 1284 is byte 4 of row 1 in both.
  if (copy.copy.copy_id == 0 || !copy.image || size == 0 || copy.copy.stride != copy.copy.bytes_per_row) return 0;
  try {
    const auto started = std::chrono::steady_clock::now();
    const DisplayImageBytes image = materialize_display_copy(copy.image, offset, size);
    write(copy.copy.address + offset, image.bytes.data(), image.bytes.size(), kMorvikNativeGxCopyMaterialize, 0, 0, 0,
          "Machine rejected observed GPU byte range");
    ++g_copies.statistics.copy_materializations;
    g_copies.statistics.readback_ns += elapsed_ns(started);
    return 1;
  } catch (const std::exception& error) {
    if (g_copies.host.fail) g_copies.host.fail(error.what());
    return -1;
  }
}

void release_copy(std::uint64_t id) {
  std::lock_guard lock{g_copies.retained_mutex};
  const auto found = g_copies.retained.find(id);
  if (found == g_copies.retained.end()) return;
  const auto producer = g_copies.producers.find(found->second.copy.address);
  // A newer copy at the same address has put its own id there, and releasing the older copy must
  // leave that producer in place.
  if (producer != g_copies.producers.end() && producer->second == id) g_copies.producers.erase(producer);
  g_copies.retained.erase(found);
}

RetainedCopy retained_copy(std::uint64_t id) {
  std::lock_guard lock{g_copies.retained_mutex};
  const auto found = g_copies.retained.find(id);
  // Returns a value, so the caller can go on using it without the lock; an unknown id gives a
  // default RetainedCopy.
  return found == g_copies.retained.end() ? RetainedCopy{} : found->second;
}

orlith::gfx::TextureHandle owned_texture(std::uint32_t offset, std::uint32_t size, std::uint32_t format,
                                         std::uint32_t width, std::uint32_t height) {
  RetainedCopy copy;
  {
    std::lock_guard lock{g_copies.retained_mutex};
    // Copies are keyed by physical address; a texture may name it through a cached or uncached mirror.
    const auto producer = g_copies.producers.find(offset & kPhysicalAddressMask);
    if (producer == g_copies.producers.end()) return nullptr;
    const auto found = g_copies.retained.find(producer->second);
    if (found == g_copies.retained.end()) return nullptr;
    copy = found->second;
  }
  const MorvikNativeGxCopy& c = copy.copy;
  // A texture read sees contiguous bytes, so the copy must have no row gaps and exactly the
  // requested size: 8 rows of 1024 bytes answer a request for 8192 bytes and no other.
  const bool compatible = copy.texture && copy.texture->texture && copy.width == width && copy.height == height &&
                          c.stride == c.bytes_per_row &&
                          std::uint64_t{size} == std::uint64_t{c.bytes_per_row} * c.rows &&
                          formats_agree(format, copy.format);
  if (compatible) {
    ++g_copies.statistics.resident_texture_hits;
    return copy.texture->texture;
  }
  ++g_copies.statistics.resident_texture_incompatible;
  // The insertion comes last, so nothing is stored while profiling is off or once the limit is
  // reached. It succeeds only for a new combination, which keeps a mismatch repeated on each frame
  // to one line.
  if (g_copies.host.profile && g_copies.incompatible_reported.size() < kIncompatibleReports &&
      g_copies.incompatible_reported
          .insert({format, width, height, size, copy.format, copy.width, copy.height, c.bytes_per_row, c.rows, c.stride,
                   copy.texture != nullptr})
          .second) {
    std::fprintf(stderr, "[native-owned-incompatible] request=%u/%ux%u/%u copy=%u/%ux%u rows=%u/%u/%u texture=%u\n",
                 format, width, height, size, copy.format, copy.width, copy.height, c.bytes_per_row, c.rows, c.stride,
                 copy.texture ? 1u : 0u);
  }
  return nullptr;
}

}  // namespace morvik::gpu_bridge
