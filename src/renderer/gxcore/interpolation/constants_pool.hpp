// The vertex-shader constants of every draw of a game frame. From one draw to the next mostly the position,
// normal and projection matrices change, so each entry keeps those itself and shares every other part (the
// texture matrices, the matrix memory, the lights and materials, the memory's normal matrices) with the
// entry before it while that part is unchanged. A frame of thousands of draws thus stores a few hundred
// kilobytes instead of several megabytes, and the next frame reads it back from cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "renderer/gxcore/interpolation/matrix_math.hpp"
#include "renderer/orlith/native/draw_plan.hpp"

namespace orlith::gfx::frame_interp {

// The leading part of a constants record: the position and normal matrices and the projection.
struct ConstantsHead {
  std::array<gxnative::gxcore::Vec4f, 6> posnormalmatrix;
  std::array<gxnative::gxcore::Vec4f, 4> projection;
};
static_assert(sizeof(ConstantsHead) == offsetof(VertexShaderConstants, texmatrices));

inline Mat34f position_matrix(const ConstantsHead& c) { return load34(c.posnormalmatrix.data()); }

class ConstantsPool {
 public:
  ConstantsPool();
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Emptied with the capacity kept.
  void clear();
  void push_back(const VertexShaderConstants& v);
  // Whether the last entry equals `v` byte for byte; the pool is not empty.
  bool back_equals(const VertexShaderConstants& v) const;

  const ConstantsHead& head(std::size_t i) const { return entries_[i].head; }
  // Entry i whole. It is put together in one buffer of the pool, which a call for another entry overwrites:
  // hold the reference only until the next call.
  const VertexShaderConstants& assembled(std::size_t i) const;
  // Stands for entry i where two entries must be told apart: distinct for distinct entries, and stable while
  // the pool is not pushed to or cleared.
  const void* identity(std::size_t i) const { return &entries_[i]; }

  // Where entry i keeps its shared parts; generation 0 stands for no entry.
  struct Source {
    std::uint64_t generation = 0;
    std::array<std::uint32_t, 4> chunks{};
  };
  Source source_of(std::size_t i) const { return {generation_, entries_[i].parts}; }

  // The difference of entry i of this pool and entry j of `other` as diff_of gives it, when everything past
  // the projection that the difference looks at is byte-equal in the two; none otherwise. Draws that share
  // those parts share the answer, which is worked out once.
  std::optional<ConstantsDiff> diff_when_shared(std::size_t i, const ConstantsPool& other, std::size_t j) const;

  // The shared parts, as byte ranges of the record.
  struct Part {
    std::size_t offset;
    std::size_t size;
  };
  static constexpr std::size_t kParts = 4;
  static constexpr std::array<Part, kParts> kPartRanges = {{
      {offsetof(VertexShaderConstants, texmatrices),
       offsetof(VertexShaderConstants, transformmatrices) - offsetof(VertexShaderConstants, texmatrices)},
      {offsetof(VertexShaderConstants, transformmatrices),
       offsetof(VertexShaderConstants, lights) - offsetof(VertexShaderConstants, transformmatrices)},
      {offsetof(VertexShaderConstants, lights),
       offsetof(VertexShaderConstants, normalmatrices) - offsetof(VertexShaderConstants, lights)},
      {offsetof(VertexShaderConstants, normalmatrices),
       sizeof(VertexShaderConstants) - offsetof(VertexShaderConstants, normalmatrices)},
  }};

 private:
  struct Entry {
    ConstantsHead head;
    std::array<std::uint32_t, kParts> parts;  // chunk of each shared part
  };
  const std::byte* part(std::size_t p, std::uint32_t chunk) const {
    return parts_[p].data() + std::size_t{chunk} * kPartRanges[p].size;
  }

  // Told apart from every other pool and from this one before it was last cleared.
  std::uint64_t generation_ = 0;
  std::vector<Entry> entries_;
  std::array<std::vector<std::byte>, kParts> parts_;
  // The entry put together last, and the chunk of each part that the buffer holds.
  mutable VertexShaderConstants assembled_{};
  mutable std::size_t assembledIndex_ = kNone;
  mutable std::array<std::uint32_t, kParts> assembledParts_{};
  // The last comparison of shared parts with another pool's entry.
  struct Shared {
    std::uint64_t generation = 0, otherGeneration = 0;  // 0: none
    std::array<std::uint32_t, kParts> parts{}, otherParts{};
    bool equal = false;
  };
  mutable Shared shared_;
  static constexpr std::size_t kNone = ~std::size_t{0};
};

// A blend into a step slot copies the current record and then changes some of its parts. Bits of the parts
// it changed, by their index in ConstantsPool::kPartRanges; the light positions and directions, in the
// third part, have a bit of their own.
inline constexpr std::uint8_t kAllParts = 0x0F;
inline constexpr std::uint8_t kLightVectors = 0x10;

// What a step slot holds of the pooled record it was last filled from: parts that the blend did not change
// need not be copied again for the next draw whose record shares them.
struct SlotSource {
  ConstantsPool::Source source;
  std::uint8_t changed = kAllParts | kLightVectors;
};

// The parts of `slot` that already hold those of the pooled record `now` (none when it is null), for a
// blend that rewrites every light position and direction itself or not.
std::uint8_t kept_parts(const SlotSource& slot, const ConstantsPool::Source* now, bool rewrites_light_vectors);
// Copies `from` into `out` but for the kept parts.
void copy_unkept(const VertexShaderConstants& from, VertexShaderConstants& out, std::uint8_t kept);

}  // namespace orlith::gfx::frame_interp
