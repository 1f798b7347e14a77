/*
 * Splits each constants record into a head, kept per entry, and four parts kept as numbered
 * chunks, and puts whole records back together in one buffer on request. A generation number taken
 * from a shared counter goes with the chunk numbers wherever they are remembered, so that equal
 * numbers can stand for equal bytes without reading them. The comparison of two pools and the
 * refilling of step slots both rest on that pair. Some const methods write mutable caches, so
 * calls on one pool must not overlap across threads.
 */
#include "renderer/gxcore/interpolation/constants_pool.hpp"

#include <cstring>

namespace orlith::gfx::frame_interp {

namespace {

// The head and the four ranges must cover the record without a gap, or bytes would be lost when it
// is split and put back together.
static_assert(ConstantsPool::kPartRanges[0].offset == sizeof(ConstantsHead));
static_assert(ConstantsPool::kParts == 4);
// kept_parts speaks of the lights as bit 2, so the third part has to begin with them.
static_assert(offsetof(VertexShaderConstants, lights) == ConstantsPool::kPartRanges[2].offset);
static_assert(ConstantsPool::kPartRanges[ConstantsPool::kParts - 1].offset +
                  ConstantsPool::kPartRanges[ConstantsPool::kParts - 1].size ==
              sizeof(VertexShaderConstants));

const std::byte* bytes_of(const VertexShaderConstants& v) { return reinterpret_cast<const std::byte*>(&v); }

// Pools are cleared on the thread that ends the game frame, while no draw is matched.
std::uint64_t g_generations = 0;

// The parts that the difference of two records looks at: the texture matrices, the matrix memory, and the
// lights and materials.
constexpr std::size_t kComparedParts = 3;
static_assert(offsetof(VertexShaderConstants, texmatrices) == ConstantsPool::kPartRanges[0].offset);
static_assert(offsetof(VertexShaderConstants, transformmatrices) == ConstantsPool::kPartRanges[1].offset);
static_assert(offsetof(VertexShaderConstants, materials) + sizeof(VertexShaderConstants::materials) <=
              ConstantsPool::kPartRanges[kComparedParts].offset);

}  // namespace

ConstantsPool::ConstantsPool() : generation_(++g_generations) {}

// Chunk numbers start again from 0 after this, so without a new generation a remembered source
// could match chunks that hold other bytes.
void ConstantsPool::clear() {
  generation_ = ++g_generations;
  entries_.clear();
  for (std::vector<std::byte>& p : parts_) p.clear();
  assembledIndex_ = kNone;
}

// Only the newest chunk of a part is compared. Contents A, B, A therefore store three chunks,
// numbered 0, 1 and 2, and a fourth record with A shares chunk 2.
void ConstantsPool::push_back(const VertexShaderConstants& v) {
  Entry& e = entries_.emplace_back();
  std::memcpy(&e.head, &v, sizeof e.head);
  for (std::size_t p = 0; p < kParts; ++p) {
    const Part range = kPartRanges[p];
    std::vector<std::byte>& chunks = parts_[p];
    const std::byte* mine = bytes_of(v) + range.offset;
    const std::size_t count = chunks.size() / range.size;
    if (count != 0 && std::memcmp(part(p, static_cast<std::uint32_t>(count - 1)), mine, range.size) == 0) {
      e.parts[p] = static_cast<std::uint32_t>(count - 1);
      continue;
    }
    // Growth may move the bytes, which is why entries hold chunk numbers and not pointers.
    chunks.insert(chunks.end(), mine, mine + range.size);
    e.parts[p] = static_cast<std::uint32_t>(count);
  }
}

bool ConstantsPool::back_equals(const VertexShaderConstants& v) const {
  const Entry& e = entries_.back();
  if (std::memcmp(&e.head, &v, sizeof e.head) != 0) return false;
  for (std::size_t p = 0; p < kParts; ++p) {
    const Part range = kPartRanges[p];
    if (std::memcmp(part(p, e.parts[p]), bytes_of(v) + range.offset, range.size) != 0) return false;
  }
  return true;
}

const VertexShaderConstants& ConstantsPool::assembled(std::size_t i) const {
  if (assembledIndex_ == i) return assembled_;
  const Entry& e = entries_[i];
  auto* out = reinterpret_cast<std::byte*>(&assembled_);
  std::memcpy(out, &e.head, sizeof e.head);
  // Before the first fill, assembledParts_ holds zeros or numbers from before a clear; trusting
  // them would skip copies that the buffer needs.
  const bool filled = assembledIndex_ != kNone;
  for (std::size_t p = 0; p < kParts; ++p) {
    // Entries mostly share their parts: only what differs from the buffer is copied.
    if (filled && assembledParts_[p] == e.parts[p]) continue;
    std::memcpy(out + kPartRanges[p].offset, part(p, e.parts[p]), kPartRanges[p].size);
    assembledParts_[p] = e.parts[p];
  }
  assembledIndex_ = i;
  return assembled_;
}

}  // namespace orlith::gfx::frame_interp

namespace orlith::gfx::frame_interp {

std::optional<ConstantsDiff> ConstantsPool::diff_when_shared(std::size_t i, const ConstantsPool& other,
                                                             std::size_t j) const {
  const Entry& mine = entries_[i];
  const Entry& theirs = other.entries_[j];
  Shared& s = shared_;
  // The remembered answer holds for one pair of chunk sets in one pair of generations; a push into
  // either pool leaves existing chunks alone and does not spoil it.
  if (s.generation != generation_ || s.otherGeneration != other.generation_ || s.parts != mine.parts ||
      s.otherParts != theirs.parts) {
    s = {generation_, other.generation_, mine.parts, theirs.parts, true};
    for (std::size_t p = 0; p < kComparedParts && s.equal; ++p) {
      s.equal = std::memcmp(part(p, mine.parts[p]), other.part(p, theirs.parts[p]), kPartRanges[p].size) == 0;
    }
  }
  if (!s.equal) return std::nullopt;
  ConstantsDiff d;
  // The projection belongs to the entry and not to the shared parts, so it is compared on each
  // call.
  d.projection = std::memcmp(&mine.head.projection, &theirs.head.projection, sizeof mine.head.projection) != 0;
  d.texmatrices = false;
  d.memoryTextures = false;
  d.furtherRows = false;
  d.lights = false;
  d.materials = false;
  return d;
}

}  // namespace orlith::gfx::frame_interp

namespace orlith::gfx::frame_interp {

std::uint8_t kept_parts(const SlotSource& slot, const ConstantsPool::Source* now, bool rewrites_light_vectors) {
  if (now == nullptr || now->generation == 0 || slot.source.generation != now->generation) return 0;
  std::uint8_t kept = 0;
  for (std::size_t p = 0; p < ConstantsPool::kParts; ++p) {
    if (slot.source.chunks[p] == now->chunks[p] && ((slot.changed >> p) & 1u) == 0) kept |= std::uint8_t(1u << p);
  }
  constexpr std::uint8_t kLightsPart = 1u << 2;
  // The loop looks only at bits 0 to 3 and misses changed light vectors. With equal chunks and
  // changed 0x12 it gives 0x0D, which becomes 0x09 here unless the blend rewrites those vectors
  // itself.
  if ((slot.changed & kLightVectors) != 0 && !rewrites_light_vectors) kept &= std::uint8_t(~kLightsPart);
  return kept;
}

void copy_unkept(const VertexShaderConstants& from, VertexShaderConstants& out, std::uint8_t kept) {
  if (kept == 0) {
    out = from;
    return;
  }
  // No bit stands for the head, so it is copied whatever is kept.
  std::memcpy(&out, &from, sizeof(ConstantsHead));
  for (std::size_t p = 0; p < ConstantsPool::kParts; ++p) {
    if ((kept >> p) & 1u) continue;
    const ConstantsPool::Part range = ConstantsPool::kPartRanges[p];
    std::memcpy(reinterpret_cast<std::byte*>(&out) + range.offset, bytes_of(from) + range.offset, range.size);
  }
}

}  // namespace orlith::gfx::frame_interp
