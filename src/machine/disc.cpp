/*
 * Opens a disc image only after its size and header have been checked, then serves reads that
 * either fill the whole buffer or fail. The size measured at opening bounds each later read.
 */
#include "machine/disc.hpp"

#include <fmt/format.h>

#include <array>

#include "base/big_endian.hpp"
#include "base/checked_range.hpp"
#include "platform/path_text.hpp"

namespace sablon::machine {

std::unique_ptr<DiscImage> DiscImage::open(const std::string& path, std::string& reason) {
  std::error_code error;
  auto file = platform::File::open(sablon::platform::path_from_utf8(path), {platform::OpenMode::Read, false}, error);
  if (!file) {
    reason = fmt::format("cannot be opened: {}", error.message());
    return nullptr;
  }
  const auto size = file->size(error);
  if (!size) {
    reason = fmt::format("cannot be measured: {}", error.message());
    return nullptr;
  }
  std::array<u8, kDiscHeaderBytes> header{};
  // The size is tested first, so a short file is turned away without a read; a read that yields
  // fewer bytes than the header counts as too short as well.
  if (*size < header.size() || file->read_at(0, header, error) != header.size()) {
    reason = fmt::format("is too short for a disc header ({} bytes)", *size);
    return nullptr;
  }
  if (load_be32(&header[kWiiDiscMagicOffset]) != kWiiDiscMagic) {
    reason = "is not a Wii disc image (its header lacks the Wii disc mark)";
    return nullptr;
  }
  return std::unique_ptr<DiscImage>(new DiscImage(std::move(*file), *size));
}

bool DiscImage::read(u64 offset, std::span<u8> out) {
  if (!range_within(offset, out.size(), size_)) return false;
  std::error_code error;
  // A short read is a failure even inside the bounds, as when the file has shrunk since it was
  // opened.
  return file_.read_at(offset, out, error) == out.size();
}

bool wii_disc_read(WiiDisc* disc, u64 offset, u8* out, u32 length) { return disc && disc->read(offset, {out, length}); }

}  // namespace sablon::machine
