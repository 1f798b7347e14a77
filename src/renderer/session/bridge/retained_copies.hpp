// EFB copies on their way to guest memory: written through at once by the host's write_copy, or, when the
// host owns guest video output, kept on the GPU as retained copies that are written only when the host
// asks (materialize) or forgets them (release). Retained texture copies also answer later texture reads
// at the same guest address (texture producers). Caller's thread only; the host's callbacks are never
// called with the retained-copy lock held.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"
#include "renderer/session/bridge/display_copy.hpp"
#include "renderer_api/frame_api.hpp"
#include "renderer_api/native_gx_config.hpp"

namespace morvik::gpu_bridge {

using OwnedTextureHandle = std::shared_ptr<orlith::gfx::gxcore::OwnedTexture>;

inline constexpr std::uint32_t kRetainedDisplayCopy = 1u << 0;
inline constexpr std::uint32_t kMaxPendingDisplayCopies = 16;

// What the copies need of the session. The session installs it at start and removes it at stop.
struct CopyHost {
  const MorvikNativeGxConfig* config = nullptr;  // write_copy and, for ownership, output_own
  // Runs one host effect in order (the session's machine_effect).
  std::function<void(const std::function<void()>&)> machine_effect;
  // The host bytes of a guest range, or none when it does not resolve in one piece.
  std::function<std::optional<std::span<const std::uint8_t>>(std::uint32_t address, std::uint32_t size)> resolve;
  // After every copy reaches or leaves guest memory: memory observations are stale.
  std::function<void()> after_copy;
  // The session's failure report and whether a session is live (initialised, not failed).
  std::function<void(const char*)> fail;
  std::function<bool()> live;
  bool profile = false;  // report incompatible owned-texture requests
};

void install_copy_host(CopyHost host);
// Forgets every retained copy, producer and pending display copy, and the host; true when copies were held.
bool uninstall_copy_host();

struct RetainedCopy {
  MorvikNativeGxCopy copy{};
  std::uint32_t flags = 0;  // kRetainedDisplayCopy
  EncodedImageHandle image;
  OwnedTextureHandle texture;
  std::uint32_t width = 0, height = 0, format = 0;
};

struct CopyStatistics {
  std::uint64_t texture_copies = 0;
  std::uint64_t copies = 0;
  std::uint64_t display_copies_retained = 0;
  std::uint64_t copy_materializations = 0;
  std::uint64_t resident_textures = 0;
  std::uint64_t resident_texture_hits = 0;
  std::uint64_t resident_texture_materializations = 0;
  std::uint64_t resident_texture_incompatible = 0;
  std::uint64_t readback_ns = 0;
};
CopyStatistics copy_statistics();
void reset_copy_statistics();

// One EFB-to-texture copy; stride in bytes between tile rows.
void texture_copy(const EfbCopyCommand& command, std::uint32_t stride);
// Records one display copy to destination; flushed with the others later.
void display_readback(const EfbCopyCommand& command, std::uint32_t destination, std::uint32_t stride,
                      float vertical_scale, const DisplayCopyFilter& filter);
void flush_display_copies();
std::size_t pending_display_copies();

// Main-table slots.
std::uint32_t materialize_copy(std::uint64_t id);
std::int32_t materialize_copy_range(std::uint64_t id, std::uint32_t offset, std::uint32_t size);
void release_copy(std::uint64_t id);

RetainedCopy retained_copy(std::uint64_t id);
// The GPU texture of the retained texture copy that last wrote this guest offset, when it can stand for a
// texture of that format and size; the native texture cache's owned-texture lookup.
orlith::gfx::TextureHandle owned_texture(std::uint32_t offset, std::uint32_t size, std::uint32_t format,
                                         std::uint32_t width, std::uint32_t height);

// The copy commands of the capture and frame-table display-copy slots, or the refusal's text. The session's
// slots check their frame precondition, then run the command.
struct NativeTextureCapture {
  EfbCopyCommand command{};
  std::uint32_t stride = 0;  // the bytes per row of its tiles
};
struct NativeDisplayCopy {
  EfbCopyCommand command{};
  DisplayCopyFilter filter;
  float vertical_scale = 1;
  std::uint32_t stride = 0;
};
// Whether a guest range of the given size resolves in one piece (sizes of 4 GiB or more never do).
using RangeCheck = std::function<bool(std::uint32_t address, std::uint64_t size)>;
std::variant<NativeTextureCapture, std::string> native_texture_capture_command(const GcWiiNativeTextureCopy* record,
                                                                               const RangeCheck& resolves);
std::variant<NativeDisplayCopy, std::string> native_display_copy_command(const GcWiiNativeDisplayCopy* record,
                                                                         const RangeCheck& resolves);

}  // namespace morvik::gpu_bridge
