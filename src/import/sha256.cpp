#include "import/sha256.hpp"

#include <mbedtls/sha256.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "import/hex_text.hpp"
#include "platform/file.hpp"

namespace torvane::runner {

Sha256Digest sha256(std::span<const u8> data) {
  Sha256Digest digest{};
  if (mbedtls_sha256_ret(data.data(), data.size(), digest.data(), 0) != 0) throw std::runtime_error("SHA-256 failed");
  return digest;
}

std::string sha256_hex(const Sha256Digest& digest) { return sablon::import::encode_hex(digest); }

struct Sha256Stream::State {
  mbedtls_sha256_context context;
};

Sha256Stream::Sha256Stream() : state_(std::make_unique<State>()) {
  mbedtls_sha256_init(&state_->context);
  if (mbedtls_sha256_starts_ret(&state_->context, 0) != 0) throw std::runtime_error("SHA-256 failed");
}

Sha256Stream::~Sha256Stream() { mbedtls_sha256_free(&state_->context); }

void Sha256Stream::update(std::span<const u8> data) {
  if (mbedtls_sha256_update_ret(&state_->context, data.data(), data.size()) != 0)
    throw std::runtime_error("SHA-256 failed");
}

Sha256Digest Sha256Stream::finish() {
  Sha256Digest digest{};
  if (mbedtls_sha256_finish_ret(&state_->context, digest.data()) != 0) throw std::runtime_error("SHA-256 failed");
  return digest;
}

std::optional<Sha256Digest> sha256_of_file(const std::filesystem::path& path, u64 max_size, std::error_code& error) {
  constexpr u64 kPiece = u64{1} << 20;
  sablon::platform::OpenOptions options;
  options.follow_links = true;
  const auto file = sablon::platform::File::open(path, options, error);
  const auto size = file ? file->size(error) : std::nullopt;
  if (!size) return std::nullopt;
  if (*size > max_size) {
    error = std::make_error_code(std::errc::file_too_large);
    return std::nullopt;
  }
  std::vector<u8> piece(std::min(kPiece, *size));
  Sha256Stream digest;
  for (u64 at = 0; at < *size;) {
    const u64 wanted = std::min<u64>(piece.size(), *size - at);
    const std::size_t got = file->read_at(at, std::span(piece.data(), wanted), error);
    if (error) return std::nullopt;
    if (got != wanted) {
      // The file was cut short while it was read.
      error = std::make_error_code(std::errc::io_error);
      return std::nullopt;
    }
    digest.update(std::span(piece.data(), wanted));
    at += wanted;
  }
  return digest.finish();
}

}  // namespace torvane::runner
