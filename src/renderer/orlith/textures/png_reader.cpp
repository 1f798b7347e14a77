/*
 * Decodes a PNG, from a file or from bytes in memory, into one level of tightly packed 8-bit RGBA
 * pixels. Both loaders wrap their input in a Source and pass it to decode, where libpng pulls its
 * bytes through read_png_data. A libpng error on that path jumps back to the setjmp in decode, so
 * cleanup relies on what was set up before that point. Failures are logged and come back as an
 * empty optional.
 */
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "renderer/orlith/logger.hpp"
#include "renderer/orlith/textures/image_files.hpp"

namespace orlith::gfx::png {

namespace {

constexpr Module Log{"orlith::gfx::png"};

// Where libpng's read callback takes its bytes from.
struct Source {
  std::istream* stream = nullptr;
  std::span<const std::uint8_t> memory;
  std::size_t offset = 0;
};

// png_error does not return: it jumps to the setjmp in decode, so neither branch goes on with a
// partly filled buffer. A stream that ends early counts as an error too.
void read_png_data(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->stream != nullptr) {
    source->stream->read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(length));
    if (!*source->stream) png_error(png, "file read failed!");
    return;
  }
  // The offset never passes the size, so the subtraction cannot wrap, which adding length to the
  // offset could. With 10 bytes and offset 8, a request for 4 exceeds the 2 left and fails.
  if (length > source->memory.size() - source->offset) png_error(png, "file read failed!");
  std::memcpy(data, source->memory.data() + source->offset, length);
  source->offset += length;
}

// Frees both blocks on every way out of decode, the error return included; copying is deleted
// since two owners would free the same block twice.
struct Allocations {
  std::uint8_t* pixels = nullptr;
  png_bytep* rows = nullptr;
  Allocations() = default;
  Allocations(const Allocations&) = delete;
  Allocations& operator=(const Allocations&) = delete;
  ~Allocations() {
    std::free(pixels);
    std::free(rows);
  }
};

std::optional<ConvertedTexture> decode(Source& source) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    Log.error("png_create_read_struct failed");
    return std::nullopt;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    Log.error("png_create_info_struct failed");
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::nullopt;
  }
  // What libpng's error return may jump over is reached through a pointer set before the jump point, so
  // its values survive the jump.
  const auto owned = std::make_unique<Allocations>();
  // Nonzero only when libpng jumps back here after an error. The optional result is built after
  // the last read, so no jump can skip its destructor.
  if (setjmp(png_jmpbuf(png))) {
    Log.error("libpng encountered an error");
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_set_read_fn(png, &source, read_png_data);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, color_type = 0, interlace = 0, compression = 0, filter = 0;
  if (png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, &interlace, &compression, &filter) == 0) {
    Log.error("libpng unable to read IHDR");
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  // These conversions must be set before png_read_update_info, so that the row size reflects them.
  // An 8-bit gray texel 0x80 ends up as 80 80 80 FF; the filler is added only where the image has
  // no alpha.
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_expand(png);
  png_set_strip_16(png);
  // Interlaced images are read whole: libpng assembles the passes into rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_size_t row_bytes = png_get_rowbytes(png, info);
  // A header's size is outside input: the whole image must fit one allocation.
  if (height == 0 || row_bytes == 0 || row_bytes > std::numeric_limits<std::size_t>::max() / height) {
    Log.error("PNG image of {} rows of {} bytes is too large", height, row_bytes);
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  const std::size_t total = static_cast<std::size_t>(row_bytes) * height;
  owned->pixels = static_cast<std::uint8_t*>(std::calloc(total, 1));
  owned->rows = static_cast<png_bytep*>(std::calloc(height, sizeof(png_bytep)));
  if (owned->pixels == nullptr || owned->rows == nullptr) {
    Log.error("PNG image of {} bytes could not be allocated", total);
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  for (png_uint_32 y = 0; y < height; ++y) owned->rows[y] = owned->pixels + static_cast<std::size_t>(y) * row_bytes;
  png_read_image(png, owned->rows);
  png_read_end(png, nullptr);
  std::optional<ConvertedTexture> result;
  result.emplace();
  result->format = wgpu::TextureFormat::RGBA8Unorm;
  result->width = width;
  result->height = height;
  result->mips = 1;
  // The exchange leaves null in the guard, so its destructor does not free the block passed to the
  // buffer.
  result->data = ByteBuffer{std::exchange(owned->pixels, nullptr), total, true};
  result->data.extend(total);
  result->hasArbitraryMips = false;
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

}  // namespace

std::optional<ConvertedTexture> load_png_file(const std::filesystem::path& path) {
  std::ifstream file{path, std::ios::binary};
  if (!file) {
    Log.error("failed to open file: {}", path.string());
    return std::nullopt;
  }
  Source source{.stream = &file};
  return decode(source);
}

std::optional<ConvertedTexture> load_png_bytes(std::span<const std::uint8_t> bytes) {
  Source source{.memory = bytes};
  return decode(source);
}

}  // namespace orlith::gfx::png
