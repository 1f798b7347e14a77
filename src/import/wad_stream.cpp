#include "import/wad_stream.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace sablon::import {

namespace {

// What is read at a time: a whole number of AES blocks, so that a content's bytes in a piece are too.
constexpr u64 kPiece = u64{1} << 20;

}  // namespace

std::optional<WadFile> open_wad_file(const std::filesystem::path& path, u64 largest, WadRefusal& reason) {
  std::error_code error;
  auto file = platform::File::open(path, {.mode = platform::OpenMode::Read, .follow_links = true}, error);
  const auto size = file ? file->size(error) : std::nullopt;
  if (size && *size > largest) error = std::make_error_code(std::errc::file_too_large);
  if (!size || error) {
    reason = {fmt::format("cannot be read: {}", error.message()), WadFault::kUnreadable};
    return std::nullopt;
  }
  std::vector<u8> head(static_cast<std::size_t>(std::min(*size, kLargestWadHead)));
  const std::size_t got = file->read_at(0, head, error);
  if (error) {
    reason = {fmt::format("cannot be read: {}", error.message()), WadFault::kUnreadable};
    return std::nullopt;
  }
  head.resize(got);
  auto wad = read_wad_head(head, *size, reason);
  if (!wad) return std::nullopt;
  return WadFile{std::move(*file), *size, std::move(*wad)};
}

std::optional<torvane::runner::Sha256Digest> stream_wad(const WadFile& wad, const AesKey& title_key,
                                                        const ContentPieces& take, WadRefusal& reason,
                                                        DigestTally* tally) {
  std::vector<u8> piece(static_cast<std::size_t>(std::min(kPiece, wad.size)));
  torvane::runner::Sha256Stream digest;
  u64 at = 0;
  // Reads on to `end`, handing each piece to `each` once it is in the digest.
  const auto read_to = [&](u64 end, const std::function<void(std::span<u8>)>& each) {
    while (at < end) {
      const auto bytes = std::span(piece).first(static_cast<std::size_t>(std::min<u64>(piece.size(), end - at)));
      std::error_code error;
      const std::size_t got = wad.file.read_at(at, bytes, error);
      if (error || got != bytes.size()) {
        reason = error ? WadRefusal{fmt::format("cannot be read: {}", error.message()), WadFault::kUnreadable}
                       : WadRefusal{"cannot be read: it became shorter while it was read", WadFault::kShrank};
        if (tally) *tally = {};  // what was read says nothing of the key
        return false;
      }
      digest.update(bytes);
      if (each) each(bytes);
      at += bytes.size();
    }
    return true;
  };
  for (std::size_t i = 0; i < wad.wad.contents.size(); ++i) {
    const WadContent& content = wad.wad.contents[i];
    if (!read_to(content.offset, {})) return std::nullopt;
    ContentDecryptor decryptor{content, title_key};
    take(i, {});
    if (!read_to(content.offset + content.stored_size(),
                 [&](std::span<u8> stored) { take(i, decryptor.decrypt(stored)); }))
      return std::nullopt;
    // Every stored byte was read, so a content that does not finish misses its digest.
    WadRefusal missed;
    const bool matched = decryptor.finish(missed);
    if (!matched && !tally) {
      reason = std::move(missed);
      return std::nullopt;
    }
    if (!matched) {
      reason = std::move(missed);
      ++tally->unmatched;
    } else if (tally && content.size > 0) {
      ++tally->matched;
    }
  }
  if (!read_to(wad.size, {})) return std::nullopt;
  if (tally && tally->unmatched > 0) return std::nullopt;
  return digest.finish();
}

}  // namespace sablon::import
