// A small stand-in for the machine's DSP interface: guest memory, ARAM, a time base and an interrupt
// counter behind a live DSP engine, with helpers that speak the mailbox protocol as the CPU does. Shared
// by the DSP tests, fuzz targets and benchmarks; header-only.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/big_endian.hpp"
#include "dsp/engine.hpp"
#include "dsp/hash.hpp"
#include "dsp/log.hpp"

namespace dsp_test {

struct FreeDeleter {
  void operator()(u8* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<u8[], FreeDeleter>;

inline Buffer zeroed(std::size_t size) { return Buffer{static_cast<u8*>(std::calloc(size, 1))}; }

// Bytes whose microcode checksum is `target`. The checksum is linear in the bytes: after n bytes, bit k
// of byte i lands on bit (3 (n - i) + k) mod 32, so each target bit is set by exactly one chosen byte bit.
inline std::vector<u8> code_with_checksum(u32 target) {
  constexpr int n = 11;
  std::vector<u8> bytes(n, 0);
  for (int bit = 0; bit < 32; ++bit) {
    if (!(target & (1u << bit))) continue;
    bool placed = false;
    for (int i = 1; i < n && !placed; ++i) {
      for (int k = 0; k < 8 && !placed; ++k) {
        if ((3 * (n - i) + k) % 32 == bit) {
          bytes[i] |= static_cast<u8>(1u << k);
          placed = true;
        }
      }
    }
  }
  return bytes;
}

// Collects everything the DSP code prints while it lives.
class CapturedOutput {
 public:
  CapturedOutput() {
    Common::SetOutputSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~CapturedOutput() { Common::SetOutputSink({}); }
  bool contains(std::string_view text) const {
    for (const auto& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;
};

class DspHost {
 public:
  static constexpr u32 kMem1Size = 24 * 1024 * 1024;
  static constexpr u32 kMem2Size = 64 * 1024 * 1024;
  static constexpr u32 kAramSize = 0x1000000;

  explicit DspHost(bool wii, const std::vector<u8>* coefficients = nullptr)
      : mem1(zeroed(kMem1Size)), mem2(zeroed(kMem2Size)), aram(zeroed(kAramSize)) {
    DspEngineHostContext context{};
    context.mem1_base = mem1.get();
    context.mem1_size = kMem1Size;
    context.aram_base = aram.get();
    context.aram_size = kAramSize;
    if (coefficients != nullptr) {
      context.coef = coefficients->data();
      context.coef_size = static_cast<u32>(coefficients->size());
    }
    context.host = this;
    context.prepare = [](void* host, u32 address, u32 length, bool write) {
      const auto* self = static_cast<DspHost*>(host);
      return self->inside(address, length) && !(write && self->read_only(address, length));
    };
    context.written = [](void* host, u32 address, u32 length) {
      auto* self = static_cast<DspHost*>(host);
      ++self->writes_reported;
      return self->inside(address, length);
    };
    context.timebase = [](void* host) { return static_cast<DspHost*>(host)->time; };
    context.interrupt = [](void* host) { ++static_cast<DspHost*>(host)->interrupts; };
    context.mem2_base = mem2.get();
    context.mem2_size = kMem2Size;
    context.wii = wii ? 1 : 0;
    engine = gcn_dsp_engine_create(&context);
  }
  ~DspHost() { gcn_dsp_engine_destroy(engine); }
  DspHost(const DspHost&) = delete;
  DspHost& operator=(const DspHost&) = delete;

  bool inside(u32 address, u32 length) const {
    const u64 end = u64{address} + length;
    if (address >= 0x10000000) return address - 0x10000000 <= kMem2Size && end - 0x10000000 <= kMem2Size;
    return end <= kMem1Size;
  }

  // Guest ranges [begin, end) the host lets the engine read but refuses to let it write.
  struct Range {
    u32 begin, end;
  };
  std::vector<Range> read_only_ranges;
  bool read_only(u32 address, u32 length) const {
    const u64 end = u64{address} + length;
    return std::any_of(read_only_ranges.begin(), read_only_ranges.end(),
                       [&](const Range& r) { return address < r.end && end > r.begin; });
  }

  // Host view of a guest address (cached, uncached or physical).
  u8* guest(u32 address) {
    const u32 physical = address & 0x1FFFFFFF;
    return physical >= 0x10000000 ? mem2.get() + (physical - 0x10000000) : mem1.get() + physical;
  }
  void put16(u32 address, u16 value) { sablon::store_be16(guest(address), value); }
  void put32(u32 address, u32 value) { sablon::store_be32(guest(address), value); }
  u16 get16(u32 address) { return sablon::load_be16(guest(address)); }
  s16 gets16(u32 address) { return static_cast<s16>(get16(address)); }
  u32 get32(u32 address) { return sablon::load_be32(guest(address)); }
  void put_words(u32 address, const std::vector<u16>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) put16(address + static_cast<u32>(2 * i), words[i]);
  }

  bool mail(u32 value) {
    return gcn_dsp_engine_write_mail(engine, false, static_cast<u16>(value >> 16)) &&
           gcn_dsp_engine_write_mail(engine, true, static_cast<u16>(value));
  }
  // Sends every mail; false from the first one the engine refused.
  bool send(std::initializer_list<u32> values) {
    for (const u32 value : values) {
      if (!mail(value)) return false;
    }
    return true;
  }
  // The CPU's read of the DSP mailbox: high half, then the low half that takes the mail.
  u32 read_mail() {
    u16 high = 0, low = 0;
    read_ok =
        gcn_dsp_engine_read_mail(engine, false, false, &high) && gcn_dsp_engine_read_mail(engine, false, true, &low);
    return (u32{high} << 16) | low;
  }
  bool started = false;
  bool mail_waiting() { return (gcn_dsp_engine_peek_mail_high(engine, false) & 0x8000) != 0; }
  // Every mail that is waiting, in order.
  std::vector<u32> drain() {
    std::vector<u32> out;
    while (mail_waiting()) out.push_back(read_mail());
    return out;
  }
  // The engine's snapshot; empty when it refused.
  std::vector<u8> snapshot() {
    u8* block = nullptr;
    u32 size = 0;
    if (!gcn_dsp_engine_capture(engine, &block, &size)) return {};
    std::vector<u8> out(block, block + size);
    std::free(block);
    return out;
  }
  bool run() { return gcn_dsp_engine_run(engine, 1000); }
  bool failed() {
    GcnDspEngineStats stats;
    return gcn_dsp_engine_stats(&stats, engine)->failed != 0;
  }

  // Lifts the halt and takes the boot ROM's greeting.
  bool start() {
    started = true;
    return gcn_dsp_engine_write_control(engine, 0x0800) && read_mail() == 0x8071FEEDu;
  }

  // Uploads made-up code with the given checksum through the boot ROM's task mails; false when the
  // engine refused (an unknown checksum, for instance).
  bool boot(u32 selector, u32 address = 0x80001000) {
    const auto code = code_with_checksum(selector);
    std::copy(code.begin(), code.end(), guest(address));
    if (!started && !start()) return false;
    return send({0x80F3A001, address, 0x80F3C002, 0, 0x80F3A002, static_cast<u32>(code.size()), 0x80F3B002, 0,
                 0x80F3D001, 0x0010});
  }

  // The ten mails of an upload task whose code has the given checksum, sent after 0xCDD10001.
  bool upload(u32 selector, u32 address = 0x80002000) {
    const auto code = code_with_checksum(selector);
    std::copy(code.begin(), code.end(), guest(address));
    return send({0, 0, 0, address, static_cast<u32>(code.size()), 0, 0, 0, 0, 0});
  }

  Buffer mem1, mem2, aram;
  GcnDspEngine* engine = nullptr;
  u64 time = 0;
  int interrupts = 0;
  int writes_reported = 0;
  bool read_ok = true;
};

}  // namespace dsp_test
