// Frame dumps of the in-between and scanout paths: a texture read back whole and written as a binary PPM
// into frame interpolation's dump folder.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/c_file.hpp"
#include "platform/path_text.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/presentation_private.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith::gfx {

namespace {

// WebGPU requires bytesPerRow in a texture-to-buffer copy to be a multiple of 256.
constexpr std::uint32_t kRowAlignment = 256;
// The standard sleep resumes by itself after a signal.
constexpr std::chrono::nanoseconds kMapPoll{200'000};

// For these formats byte 0 of a pixel is blue, so red and blue trade places when the row is
// written. Any other format is taken as red first.
bool blue_first(wgpu::TextureFormat format) {
  return format == wgpu::TextureFormat::BGRA8Unorm || format == wgpu::TextureFormat::BGRA8UnormSrgb;
}

}  // namespace

// The hook is optional: without one, no frame is selected for dumping.
bool dump_frame(std::uint64_t frame) {
  const auto asks = neighbours().interp_dump_frame;
  return asks != nullptr && asks(frame);
}

// Blocks the calling thread until the GPU has finished the copy and the buffer is mapped. The row
// arithmetic assumes four bytes per pixel, and the texture must allow being a copy source.
void dump_texture(const wgpu::Texture& texture, wgpu::Extent3D size, wgpu::TextureFormat format, std::string_view name,
                  std::uint64_t frame) {
  const auto folder = neighbours().interp_dump_directory;
  const char* directory = folder != nullptr ? folder() : nullptr;
  // A missing hook, a null folder or an empty one turns dumping off before any GPU object is
  // created.
  if (directory == nullptr || *directory == '\0' || !texture || size.width == 0 || size.height == 0) return;
  // Rounds the row up to the copy alignment: a width of 100 needs 400 bytes and gets a pitch of
  // 512.
  const std::uint64_t pitch = (std::uint64_t{size.width} * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  const wgpu::BufferDescriptor descriptor{.label = "Frame dump",
                                          .usage = wgpu::BufferUsage::MapRead | wgpu::BufferUsage::CopyDst,
                                          .size = pitch * size.height};
  const wgpu::Buffer buffer = webgpu::g_device.CreateBuffer(&descriptor);
  const wgpu::CommandEncoderDescriptor encoder_descriptor{.label = "Frame dump encoder"};
  const wgpu::CommandEncoder encoder = webgpu::g_device.CreateCommandEncoder(&encoder_descriptor);
  const wgpu::TexelCopyTextureInfo from{.texture = texture};
  const wgpu::TexelCopyBufferInfo to{
      .layout = {.offset = 0, .bytesPerRow = static_cast<std::uint32_t>(pitch), .rowsPerImage = size.height},
      .buffer = buffer};
  const wgpu::Extent3D extent{size.width, size.height, 1};
  encoder.CopyTextureToBuffer(&from, &to, &extent);
  const wgpu::CommandBuffer commands = encoder.Finish();
  webgpu::g_queue.Submit(1, &commands);

  bool done = false;
  bool mapped = false;
  // The callback writes to locals by reference, so the function must not return before it has run.
  // It runs only from within ProcessEvents, which is why the loop below keeps calling that.
  buffer.MapAsync(wgpu::MapMode::Read, 0, descriptor.size, wgpu::CallbackMode::AllowProcessEvents,
                  [&](wgpu::MapAsyncStatus status, wgpu::StringView) {
                    mapped = status == wgpu::MapAsyncStatus::Success;
                    done = true;
                  });
  while (!done) {
    webgpu::g_instance.ProcessEvents();
    if (!done) std::this_thread::sleep_for(kMapPoll);
  }
  if (!mapped) {
    Log.warn("Frame dump '{}' of frame {}: the read-back buffer could not be mapped", name, frame);
    return;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(buffer.GetConstMappedRange(0, descriptor.size));
  // Frame 42 with the name "a" becomes frame000042-a.ppm; the padding keeps files in frame order
  // when sorted by name. An existing file is overwritten.
  const std::string path = fmt::format("{}/frame{:06}-{}.ppm", directory, frame, name);
  std::FILE* file = sablon::platform::open_c_file(sablon::platform::path_from_utf8(path), "wb");
  if (file == nullptr) {
    buffer.Unmap();
    return;
  }
  // P6 is the binary form with one byte per channel at a maximum of 255. The file is opened in
  // binary mode so that no pixel byte is translated as a line end.
  std::fprintf(file, "P6\n%u %u\n255\n", size.width, size.height);
  const bool swap = blue_first(format);
  std::vector<std::uint8_t> row(std::size_t{size.width} * 3);
  for (std::uint32_t y = 0; y < size.height; ++y) {
    // Steps by the padded pitch, while the output row holds just width * 3 bytes, so the padding
    // never reaches the file.
    const std::uint8_t* in = bytes + pitch * y;
    for (std::uint32_t x = 0; x < size.width; ++x) {
      // With swap set, the bytes 10, 20, 30, 255 come out as 30, 20, 10; alpha is dropped.
      row[x * 3 + 0] = in[x * 4 + (swap ? 2 : 0)];
      row[x * 3 + 1] = in[x * 4 + 1];
      row[x * 3 + 2] = in[x * 4 + (swap ? 0 : 2)];
    }
    std::fwrite(row.data(), 1, row.size(), file);
  }
  // Closing flushes what stdio still buffers, so a full disk may show up only here.
  if (std::fclose(file) != 0) Log.warn("Frame dump '{}' could not be written completely", path);
  buffer.Unmap();
}

void dump_texture(const webgpu::TextureWithSampler& texture, std::string_view name, std::uint64_t frame) {
  dump_texture(texture.texture, texture.size, texture.format, name, frame);
}

}  // namespace orlith::gfx
