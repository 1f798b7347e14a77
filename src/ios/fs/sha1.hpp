// SHA-1 (FIPS 180-4), from the crypto library.
#pragma once

#include <array>
#include <memory>
#include <span>

#include "base/types.hpp"

namespace sablon {

using Sha1Digest = std::array<u8, 20>;

Sha1Digest sha1(const void* data, u64 length);

// SHA-1 of a stream fed in pieces of any size.
class Sha1Stream {
 public:
  Sha1Stream();
  ~Sha1Stream();
  Sha1Stream(const Sha1Stream&) = delete;
  Sha1Stream& operator=(const Sha1Stream&) = delete;
  void update(std::span<const u8> data);
  // The digest of everything fed; the stream is spent afterwards.
  Sha1Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace sablon
