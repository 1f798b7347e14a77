// SHA-256 (FIPS 180-4), from the crypto library: the digests that tie an installed title to the WAD it
// came from.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "base/types.hpp"

namespace torvane::runner {

using Sha256Digest = std::array<u8, 32>;

Sha256Digest sha256(std::span<const u8> data);
// 64 lower-case hexadecimal digits.
std::string sha256_hex(const Sha256Digest& digest);

// SHA-256 of a stream fed in pieces of any size.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void update(std::span<const u8> data);
  // The digest of everything fed; the stream is spent afterwards.
  Sha256Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// SHA-256 of the file at `path` (a link followed), read in pieces so that memory stays flat whatever its
// size; nothing, with the error, when it cannot be read whole or holds more than `max_size` bytes
// (file_too_large).
std::optional<Sha256Digest> sha256_of_file(const std::filesystem::path& path, u64 max_size, std::error_code& error);

}  // namespace torvane::runner
