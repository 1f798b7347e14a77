// The hooks through which the GX decoder calls back into the library while it decodes guest FIFO bytes.
#include "renderer/orlith/gx/retail_hooks.hpp"

#include <cstdio>
#include <optional>
#include <span>
#include <stdexcept>

#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/state.hpp"
#include "renderer/session/bridge/copy_execute.hpp"
#include "renderer/session/bridge/retail_hooks.hpp"
#include "renderer/session/bridge/retained_copies.hpp"
#include "renderer/session/diagnostics.hpp"
#include "renderer/session/guest_memory.hpp"
#include "renderer/session/session_state.hpp"

namespace morvik::gpu_bridge {

namespace {

constexpr std::uint32_t kBpPeDone = 0x45;
constexpr std::uint32_t kBpPeToken = 0x47;
constexpr std::uint32_t kBpPeTokenRaise = 0x48;

// Shared by the array and texture hooks below, which both draw their ids from it.
RetailTextureIdentity g_identity;

bool retail_active() { return session::session().retail_active; }

// The guest offset of a host pointer into guest memory, or none.
std::optional<std::uint32_t> guest_offset(const void* pointer, std::uint32_t length) {
  // When the host supplies `locate`, its answer is final and `mem1` is not consulted.
  const MorvikNativeGxConfig& config = session::session().config;
  if (config.locate != nullptr) {
    std::uint32_t offset = 0;
    if (!config.locate(config.host, pointer, length, &offset)) return std::nullopt;
    return offset;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(pointer);
  // The lower bound is tested before subtracting, so the offset cannot come out negative.
  if (config.mem1 == nullptr || bytes < config.mem1) return std::nullopt;
  const std::uint64_t start = static_cast<std::uint64_t>(bytes - config.mem1);
  // The end is summed in 64 bits. With a size of 0x1800000, a start of 0x17FFFF0 and a length of
  // 0x20 end at 0x1800010 and are refused.
  if (start + length > config.mem1_size) return std::nullopt;
  return static_cast<std::uint32_t>(start);
}

// Runs the copy described by the BP registers recorded so far. Pending decoder work is finished
// first, so the draws that came before the copy are part of what it reads.
void copy_execute(std::uint32_t value) {
  const session::diagnostics::Measure measure{session::diagnostics::kCopyCost};
  morvik_orlith_retail_finish();
  session::State& s = session::session();
  const RetailCopy copy = decode_copy_execute({s.sink.values, s.sink.written}, value);
  // Only a copy that clears changes the EFB, so only then does the generation advance.
  if (copy.command.clear != 0) ++s.efb_generation;
  // Display copies return early because they skip the texture reload that a texture copy forces
  // below.
  if (copy.display) {
    display_readback(copy.command, copy.command.destination, copy.stride, copy.vertical_scale, copy.filter);
    return;
  }
  texture_copy(copy.command, copy.stride);
  // The decoder reloads every texture after a copy that may have replaced one.
  orlith::gx::g_gxState.stateDirty = true;
  orlith::gx::g_gxState.boundTextures = {};
}

}  // namespace

RetailTextureIdentity& retail_texture_ids() { return g_identity; }

void reset_retail_identity() { g_identity.clear(); }

// The counters must be printed from the table itself; emptying it drops the entries but not the
// totals.
void stop_retail_identity() {
  std::fprintf(stderr, "[native-retail-textures] queries=%llu reused=%llu stable_array_hits=%llu\n",
               static_cast<unsigned long long>(g_identity.lookups()),
               static_cast<unsigned long long>(g_identity.reuses()),
               static_cast<unsigned long long>(g_identity.scope_reuses()));
  g_identity.clear();
}

}  // namespace morvik::gpu_bridge

using morvik::gpu_bridge::g_identity;

// Each draw may change the EFB, so it advances the generation just as a clearing copy does.
void morvik_orlith_retail_draw() {
  if (!morvik::gpu_bridge::retail_active()) return;
  morvik::session::State& s = morvik::session::session();
  ++s.state.draws;
  ++s.efb_generation;
}

// Returns 1 when the register was handled here and 0 otherwise. Even an unhandled value is
// recorded, since a later copy is decoded from these registers.
std::uint8_t morvik_orlith_retail_bp(std::uint32_t reg, std::uint32_t value) {
  namespace bridge = morvik::gpu_bridge;
  // The range test also guards the indexing of the register tables below.
  if (!bridge::retail_active() || reg > 0xFF) return 0;
  morvik::session::State& s = morvik::session::session();
  s.sink.values[reg] = value;
  s.sink.written[reg] = 1;
  switch (reg) {
    case bridge::kBpPeDone:
    case bridge::kBpPeToken:
    case bridge::kBpPeTokenRaise:
      // The order matters: finish the draws, flush the display copies, then queue the effect, so
      // the guest is not told of completion ahead of that work. The lambda captures by value and
      // so does not depend on this call's locals.
      morvik_orlith_retail_finish();
      bridge::flush_display_copies();
      morvik::session::machine_effect([reg, value] { morvik::session::bp_effect(reg, value); });
      return 1;
    case bridge::kBpCopyExecute: bridge::copy_execute(value); return 1;
    default: return 0;
  }
}

// A range that starts outside guest memory is ignored, while one that starts inside but runs past
// the end throws, as does a failed observation.
void morvik_orlith_retail_observe(const void* host, std::uint32_t length) {
  if (!morvik::gpu_bridge::retail_active() || host == nullptr || length == 0) return;
  const MorvikNativeGxConfig& config = morvik::session::session().config;
  // A pointer outside guest memory is not the host's to prepare.
  if (config.locate != nullptr) {
    std::uint32_t ignored = 0;
    // A length of zero asks about the start address alone; the full range is checked afterwards.
    if (!config.locate(config.host, host, 0, &ignored)) return;
  } else {
    const auto* bytes = static_cast<const std::uint8_t*>(host);
    if (config.mem1 == nullptr || bytes < config.mem1 || bytes >= config.mem1 + config.mem1_size) return;
  }
  const auto offset = morvik::gpu_bridge::guest_offset(host, length);
  if (!offset || !morvik::session::observe_pending_memory(*offset, length)) {
    throw std::runtime_error("Native retail resource observation failed");
  }
}

// Packs the id in the high half and the version in the low half: id 3, version 2 gives
// 0x0000000300000002. Ids start at 1, so 0 can only mean that the retail path is inactive.
std::uint64_t morvik_orlith_retail_array(const void* host, std::uint32_t length) {
  if (!morvik::gpu_bridge::retail_active()) return 0;
  morvik::session::State& s = morvik::session::session();
  morvik::RetailTextureIdentity::Identity identity;
  const std::span<const std::uint8_t> bytes{static_cast<const std::uint8_t*>(host), length};
  // With the writers stopped, bytes already compared in this read scope need no second look, so no
  // epoch is requested.
  if (s.array_writers_stopped) {
    if (host == nullptr || length == 0) throw std::runtime_error("Invalid native vertex array span");
    const auto offset = morvik::gpu_bridge::guest_offset(host, length);
    if (!offset) throw std::runtime_error("Native retail array exceeds consumer memory");
    identity = g_identity.scoped_array(*offset, bytes, s.array_read_scope);
  } else {
    const auto offset = morvik::gpu_bridge::guest_offset(host, length);
    if (!offset) throw std::runtime_error("Native retail array exceeds consumer memory");
    morvik::RetailTextureIdentity::Epoch epoch;
    // If the host does not track the range, the identity table falls back to comparing the bytes.
    epoch.tracked = morvik::session::memory_epoch(*offset, length, &epoch.token);
    identity = g_identity.array(*offset, bytes, epoch);
  }
  return std::uint64_t{identity.id} << 32 | identity.version;
}

// On 0 the outputs are left untouched. Unlike the array hook, a range outside guest memory is
// reported by the return value and does not throw.
std::uint8_t morvik_orlith_retail_texture(const void* host, std::uint32_t length, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t format, std::uint32_t mipLevels,
                                          std::uint32_t* id, std::uint32_t* version) {
  if (!morvik::gpu_bridge::retail_active() || host == nullptr || id == nullptr || version == nullptr) return 0;
  const auto offset = morvik::gpu_bridge::guest_offset(host, length);
  if (!offset) return 0;
  morvik::RetailTextureIdentity::Epoch epoch;
  epoch.tracked = morvik::session::texture_epoch(*offset, length, &epoch.token);
  const auto identity = g_identity.texture(*offset, {static_cast<const std::uint8_t*>(host), length}, width, height,
                                           format, mipLevels, epoch);
  *id = identity.id;
  *version = identity.version;
  return 1;
}

// Null means that no owned texture applies. Level counts of 0 and 1 are accepted; anything with
// further mip levels is turned away.
orlith::gfx::TextureHandle morvik_orlith_retail_owned(const void* host, std::uint32_t length, std::uint32_t width,
                                                      std::uint32_t height, std::uint32_t format,
                                                      std::uint32_t mipLevels) {
  const MorvikNativeGxConfig& config = morvik::session::session().config;
  if (!morvik::gpu_bridge::retail_active() || config.output_own == nullptr || host == nullptr || length == 0 ||
      mipLevels >= 2) {
    return nullptr;
  }
  const auto offset = morvik::gpu_bridge::guest_offset(host, length);
  if (!offset) return nullptr;
  return morvik::gpu_bridge::owned_texture(*offset, length, format, width, height);
}

// Palette textures are never answered with an owned texture.
orlith::gfx::TextureHandle morvik_orlith_retail_owned_ci8(const GXTexObj_*, const GXTlutObj_*) { return nullptr; }
