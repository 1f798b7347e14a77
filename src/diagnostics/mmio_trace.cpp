#include "diagnostics/mmio_trace.hpp"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/c_file.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"

namespace trelk::diagnostics {
namespace {

constexpr u16 kFormatVersion = 1;
constexpr u16 kRecordKindMmio = 3;

struct TraceBlock {
  u32 first;
  u32 last;
  u8 code;
};

// The register windows of the console's blocks, named by their trace codes.
constexpr std::array<TraceBlock, 10> kTraceBlocks = {{
    {0xCC000000, 0xCC000FFF, 0},  // command processor
    {0xCC001000, 0xCC001FFF, 1},  // pixel engine
    {0xCC002000, 0xCC002FFF, 2},  // video interface
    {0xCC003000, 0xCC003FFF, 3},  // processor interface
    {0xCC004000, 0xCC004FFF, 4},  // memory interface
    {0xCC005000, 0xCC005FFF, 5},  // DSP interface
    {0xCC006000, 0xCC0063FF, 6},  // disc interface
    {0xCC006400, 0xCC0067FF, 7},  // serial interface
    {0xCC006800, 0xCC006BFF, 8},  // external interface
    {0xCC006C00, 0xCC006FFF, 9},  // audio interface
}};

struct TraceState {
  std::FILE* file = nullptr;
  u64 sequence = 0;
  u64 cap = kTraceDefaultCap;
};

TraceState& trace() {
  static TraceState state;
  return state;
}

void put_le(u8* out, u64 value, int width) {
  for (int i = 0; i < width; ++i) out[i] = static_cast<u8>(value >> (8 * i));
}

constexpr const char* kRecordWriteFailed = "gcn trace: record write failed (tracing disabled)\n";

// Closing writes out the buffered records; when that fails they are lost, which is reported unless the
// caller has already reported the failure that made it close. The flush is its own step: a C runtime may
// report a failed last write from fflush and still close the stream with success.
void close_trace(bool report_lost_records) {
  TraceState& t = trace();
  if (t.file) {
    const bool flushed = std::fflush(t.file) == 0;
    if ((std::fclose(t.file) != 0 || !flushed) && report_lost_records) std::fputs(kRecordWriteFailed, stderr);
  }
  t.file = nullptr;
}

}  // namespace

u8 trace_block_code(u32 address) {
  for (const TraceBlock& block : kTraceBlocks) {
    if (address >= block.first && address <= block.last) return block.code;
  }
  return 0xFF;
}

}  // namespace trelk::diagnostics

using namespace trelk::diagnostics;

void gcn_trace_init() {
  const std::optional<std::string> path = sablon::platform::environment_variable("GCN_TRACE_OUT");
  if (!path || path->empty()) return;
  TraceState& t = trace();
  close_trace(true);
  if (const char* max = std::getenv("GCN_TRACE_MAX"); max && *max != '\0') {
    char* end = nullptr;
    const unsigned long long cap = std::strtoull(max, &end, 0);
    if (end != max && *end == '\0' && cap != 0) t.cap = cap;
  }
  t.file = sablon::platform::open_c_file(sablon::platform::path_from_utf8(*path), "wb");
  if (!t.file) {
    std::fprintf(stderr, "gcn trace: cannot open %s (tracing disabled)\n", path->c_str());
    return;
  }
  std::array<u8, kTraceHeaderSize> header{'G', 'C', 'N', 'T'};
  put_le(&header[4], kFormatVersion, 2);
  put_le(&header[6], kTraceHeaderSize, 2);
  put_le(&header[8], kTraceRecordSize, 4);
  if (std::fwrite(header.data(), 1, header.size(), t.file) != header.size()) {
    std::fprintf(stderr, "gcn trace: header write failed\n");
    close_trace(false);
    return;
  }
  t.sequence = 0;
  std::fprintf(stderr, "gcn trace: writing RUNTIME trace to %s\n", path->c_str());
}

bool gcn_trace_active() { return trace().file != nullptr; }

void gcn_trace_mmio(u32 pc, u32 address, u32 value, u32 size, bool store) {
  TraceState& t = trace();
  if (!t.file) return;
  if (t.sequence >= t.cap) {
    std::fprintf(stderr, "gcn trace: record cap %" PRIu64 " reached; stopping trace\n", t.cap);
    close_trace(true);
    return;
  }
  std::array<u8, kTraceRecordSize> record{};
  put_le(&record[0], kRecordKindMmio, 2);
  put_le(&record[2], kTraceRecordSize, 2);
  put_le(&record[8], t.sequence, 8);
  put_le(&record[24], pc, 4);
  put_le(&record[28], address, 4);
  put_le(&record[32], store ? value : 0, 4);
  record[36] = static_cast<u8>(size);
  record[37] = store ? 1 : 0;
  record[38] = trace_block_code(address);
  ++t.sequence;
  // A short write would leave a torn record in the middle of the file: stop tracing instead.
  if (std::fwrite(record.data(), 1, record.size(), t.file) != record.size()) {
    std::fputs(kRecordWriteFailed, stderr);
    close_trace(false);
  }
}

void gcn_trace_close() { close_trace(true); }
