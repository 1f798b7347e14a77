// What the library's `fifo` slot adds to the decoding of a 32-byte chunk: the same guest frame fed through
// the slot of a live session and straight to the decoder with the same carry of an incomplete command,
// and the heap allocations the slot makes once warm. The session is live without a GPU: no draw reaches
// a frame, so both runs decode exactly the same work.
#include <chrono>
#include <vector>

#include "allocations.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/session/session_state.hpp"
#include "renderer/session/slots.hpp"
#include "report.hpp"

namespace {

constexpr u32 kChunk = 32;

void put8(std::vector<u8>& out, u8 v) { out.push_back(v); }
void put32(std::vector<u8>& out, u32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) put8(out, static_cast<u8>(v >> shift));
}

// State changes of every kind the retail path sees most: BP and CP register writes and XF loads, padded
// to whole chunks with NOPs.
std::vector<u8> frame_stream(u32 groups) {
  std::vector<u8> s;
  for (u32 g = 0; g < groups; ++g) {
    put8(s, 0x61);  // a TEV konst colour
    put32(s, 0xE1000000u | (g & 0xFF));
    put8(s, 0x08);  // a vertex attribute format
    put8(s, 0x70);
    put32(s, 1u | 4u << 1);
    put8(s, 0x10);  // one XF word: the projection's first value
    put32(s, 0x00001020);
    put32(s, 0x3F800000u);
  }
  while (s.size() % kChunk != 0) put8(s, 0x00);
  return s;
}

struct DirectFeeder {
  std::vector<u8> pending;
  DirectFeeder() { pending.reserve(64 * 1024); }
  void feed(const u8* chunk, u32 size) {
    pending.insert(pending.end(), chunk, chunk + size);
    const u32 consumed = morvik_orlith_retail_process(pending.data(), static_cast<u32>(pending.size()));
    morvik_orlith_retail_finish();
    pending.erase(pending.begin(), pending.begin() + consumed);
  }
};

template <typename Feed>
double ns_per_chunk(const std::vector<u8>& stream, int rounds, Feed&& feed) {
  const auto began = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t at = 0; at < stream.size(); at += kChunk) feed(stream.data() + at, kChunk);
  }
  const auto spent = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - began).count();
  return spent / (static_cast<double>(rounds) * static_cast<double>(stream.size() / kChunk));
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  const std::vector<u8> stream = frame_stream(brief ? 500 : 5000);
  const int rounds = brief ? 4 : 40;

  morvik::session::State& s = morvik::session::session();
  s.initialized = true;
  s.has_frontend = true;
  s.frontend.reserve(64 * 1024);
  const auto slot = [](const u8* chunk, u32 size) { morvik::session::slots::fifo(chunk, size); };
  DirectFeeder direct;
  const auto straight = [&direct](const u8* chunk, u32 size) { direct.feed(chunk, size); };

  // Warm both paths, then alternate so that neither enjoys a warmer cache.
  ns_per_chunk(stream, 1, slot);
  ns_per_chunk(stream, 1, straight);
  double through_slot = 0, to_decoder = 0;
  for (int pass = 0; pass < 4; ++pass) {
    through_slot += ns_per_chunk(stream, rounds, slot);
    to_decoder += ns_per_chunk(stream, rounds, straight);
  }
  through_slot /= 4;
  to_decoder /= 4;

  const auto before = sablon::bench::allocations_total();
  ns_per_chunk(stream, 1, slot);
  const auto allocations = sablon::bench::allocations_total() - before;

  const double added = through_slot > to_decoder ? through_slot - to_decoder : 0.0;
  sablon::bench::report("fifo slot: ns added to a 32-byte chunk over the decoder alone",
                        fmt::format("{:.1f} ns ({:.1f} vs {:.1f})", added, through_slot, to_decoder), "< 100 ns",
                        100.0 / std::max(added, 1.0));
  sablon::bench::report("fifo slot: heap allocations once warm, per frame", fmt::format("{}", allocations), "0",
                        allocations == 0 ? 1.0 : 0.0);
  s.initialized = false;
  return s.failed.load() ? 1 : 0;
}
