// One recorded game frame (or one segment of it) as the recording thread fills it and the render worker
// encodes it: the render passes with their commands, the ordered frame operations, the texture transfers
// and the five views of the packet's staging slot.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "renderer/orlith/frame/command.hpp"
#include "renderer/orlith/frame/range.hpp"
#include "renderer/orlith/gpu/texture_with_sampler.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"

namespace orlith::gfx {

inline constexpr std::uint32_t kNoRenderPass = 0xFFFFFFFF;
inline constexpr std::uint32_t kGxTfRgba8 = 6;

struct RenderPass {
  std::string name;  // "EFB" for passes into the embedded frame buffer
  wgpu::TextureView colorView;
  wgpu::TextureView resolveView;  // empty when single-sampled
  wgpu::TextureView depthView;    // empty: no depth attachment
  wgpu::Texture colorTexture;     // what resolves copy from
  wgpu::TextureView colorCopyView;
  wgpu::TextureView depthCopyView;
  wgpu::Extent3D size{0, 1, 1};
  std::uint32_t sampleCount = 1;
  TextureHandle resolveTarget;  // the EFB copy this pass is resolved into when it ends
  std::uint32_t resolveFormat = kGxTfRgba8;
  ClipRect resolveRect;
  Range resolveUniform;  // the source rectangle normalised to the pass size
  std::array<float, 4> clearColor{};
  float clearDepth = 0;
  // WebGPU load operations (1 load, 2 clear; 0: clear when the matching flag is set, else load) and store
  // operations (1 store).
  std::uint32_t colorLoadOp = 0;
  std::uint32_t colorStoreOp = 1;
  std::uint32_t depthLoadOp = 0;
  std::uint32_t depthStoreOp = 1;
  std::uint32_t stencilLoadOp = 0;
  std::uint32_t stencilStoreOp = 0;
  std::uint32_t stencilClearValue = 0;
  std::vector<Command> commands;
  bool clearColorFlag = true;
  bool clearDepthFlag = true;
  bool depthOps = true;
  bool stencilOps = false;
  bool offscreen = false;
  bool observable = false;
  bool depthSnapshot = false;
  wgpu::RenderPipeline clearPipeline;  // a region clear drawn first in the pass
  ClipRect clearRect;
  std::vector<std::function<void(wgpu::CommandEncoder&)>> preEncode;
  wgpu::Color clearBlendColor{0, 0, 0, 0};
  float clearPipelineDepth = 0;
  bool sealed = false;
  std::vector<tex_palette_conv::ConvRequest> paletteConversions;

  RenderPass() = default;
  RenderPass(RenderPass&&) noexcept = default;
  RenderPass& operator=(RenderPass&&) noexcept = default;
  RenderPass(const RenderPass&) = delete;
  RenderPass& operator=(const RenderPass&) = delete;
};

struct TextureUpload {
  wgpu::TexelCopyBufferLayout layout{};  // bytesPerRow is the caller's; the encoder aligns it to 256
  wgpu::TexelCopyTextureInfo dst{};
  wgpu::Extent3D size{};
  wgpu::Buffer buffer;  // null: the bytes lie in the packet's texture-data staging area
};

struct TextureCopy {
  wgpu::TexelCopyTextureInfo src{};
  wgpu::TexelCopyTextureInfo dst{};
  wgpu::Extent3D size{};
};

enum class FrameOpType : std::uint8_t {
  Pass = 0,
  TextureCopy = 1,
};

// Orders a pass or a texture copy against the packet's uploads and staged data.
struct FrameOp {
  FrameOpType type = FrameOpType::Pass;
  std::uint32_t index = 0;
  RenderPass* pass = nullptr;
  TextureCopy* copy = nullptr;
  std::uint32_t vertexMark = 0;
  std::uint32_t uniformMark = 0;
  std::uint32_t indexMark = 0;
  std::uint32_t storageMark = 0;
  std::uint32_t textureDataMark = 0;
  std::uint64_t uploadCount = 0;
  std::vector<TextureUpload*> uploads;
};

namespace gxcore {
struct ResidentGeometry;
}

struct FramePacket {
  std::deque<RenderPass> passes;
  std::vector<std::shared_ptr<const gxcore::ResidentGeometry>> residentGeometry;
  std::deque<TextureCopy> textureCopies;
  std::deque<FrameOp> ops;
  std::deque<TextureUpload> textureUploads;
  ByteBuffer verts;
  ByteBuffer uniforms;
  ByteBuffer indices;
  ByteBuffer storage;
  ByteBuffer textureData;
  wgpu::CommandEncoder encoder;
  std::uint64_t frameId = 0;
  std::uint64_t stagingSlot = 0;
  std::uint32_t copiedVerts = 0;
  std::uint32_t copiedUniforms = 0;
  std::uint32_t copiedIndices = 0;
  std::uint32_t copiedStorage = 0;
  std::uint32_t copiedTextureData = 0;
  std::uint64_t copiedUploads = 0;
  std::uint32_t drawCount = 0;
  std::uint32_t mergedDrawCount = 0;
  std::uint32_t vertBytes = 0;
  std::uint32_t uniformBytes = 0;
  std::uint32_t indexBytes = 0;
  std::uint32_t storageBytes = 0;
  std::uint32_t textureDataBytes = 0;
  bool continues = false;      // keeps the previous packet's EFB contents
  bool endsGameFrame = false;  // false for a segment
  bool interpolate = false;
  std::uint32_t interpSteps = 1;
  std::shared_ptr<const webgpu::TextureWithSampler> scanoutSource;
  std::uint32_t scanoutRateHz = 0;
  std::uint32_t scanoutAspectWidth = 0;
  std::uint32_t scanoutAspectHeight = 0;
  std::uint64_t scanoutTimeNs = 0;
  std::uint64_t gameFrameNumber = 0;

  FramePacket() = default;
  FramePacket(FramePacket&&) noexcept = default;
  FramePacket& operator=(FramePacket&&) noexcept = default;
  FramePacket(const FramePacket&) = delete;
  FramePacket& operator=(const FramePacket&) = delete;
};

}  // namespace orlith::gfx
