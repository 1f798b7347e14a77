// Guest FIFO bytes fed the way the library's FIFO intake hands them to the GX decoder: each chunk is
// appended to what the last one left, complete commands are decoded, the batch is finished, and an
// incomplete trailing command waits for the next chunk. Storage is reserved once.
#pragma once

#include <cstddef>
#include <vector>

#include "renderer/orlith/gx/command_processor.hpp"

namespace sablon::bench {

struct GxChunkFeeder {
  std::vector<u8> pending;
  explicit GxChunkFeeder(std::size_t capacity) { pending.reserve(capacity); }

  void feed(const u8* chunk, std::size_t size) {
    pending.insert(pending.end(), chunk, chunk + size);
    const u32 consumed = morvik_orlith_retail_process(pending.data(), static_cast<u32>(pending.size()));
    morvik_orlith_retail_finish();
    pending.erase(pending.begin(), pending.begin() + consumed);
  }
};

}  // namespace sablon::bench
