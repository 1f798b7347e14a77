// Scanout span records as a host may pass them to `present_spans`: whatever the records say, the checks
// never read outside the guest memory or the copies they name, and an accepted list tiles the frame
// exactly, in order, with every guest span's bytes copied from where it points.
#include <cstring>
#include <span>
#include <vector>

#include "base/big_endian.hpp"
#include "renderer/session/present_spans.hpp"

namespace {

constexpr u32 kGuestBytes = 0x10000;
constexpr u32 kGuestBase = 0x80000000;

[[noreturn]] void broken() { __builtin_trap(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  using namespace morvik::session;
  if (size < 8) return 0;
  sablon::BigEndianReader in{std::span{data, size}};
  const u32 width = in.u16() % 700;
  const u32 height = in.u16() % 600;
  const u32 copy_rows = in.u16();
  const u32 copy_row_bytes = in.u16();
  std::vector<MorvikNativeGxScanoutSpan> records;
  constexpr std::size_t kRecordBytes = 13;
  while (in.remaining() >= kRecordBytes && records.size() < kMaxSpans + 2) {
    MorvikNativeGxScanoutSpan record{};
    const u8 kind = in.u8();
    record.copy_id = kind % 3;  // 1: a display copy of the size above; 2: nothing under that id
    record.source = in.u32();
    // Guest spans point into the guest memory below unless the top bit asks for the address as it stands.
    if (record.copy_id == 0 && (kind & 0x80) == 0) record.source = kGuestBase | (record.source % kGuestBytes);
    record.offset = in.u32();
    record.size = in.u32();
    records.push_back(record);
  }

  static std::vector<u8> guest(kGuestBytes);
  for (std::size_t i = 0; i < guest.size(); ++i) guest[i] = static_cast<u8>(i * 7);
  const SpanSources sources{
      .display_copy =
          [&](u64 id, morvik::gpu_bridge::RetainedCopy& out) {
            if (id != 1) return false;
            out = {};
            out.copy = {1, 0, copy_row_bytes, copy_rows, copy_row_bytes};
            out.flags = morvik::gpu_bridge::kRetainedDisplayCopy;
            out.image = std::make_shared<morvik::gpu_bridge::EncodedImage>();
            return true;
          },
      .guest =
          [](u32 address, u32 length, HostRange& out) {
            const u32 offset = address & 0x1FFFFFFF;
            if (offset >= kGuestBytes || kGuestBytes - offset < length) return false;
            out = {guest.data() + offset, offset, kGuestBytes - offset};
            return true;
          },
      .prepared = {},
  };
  if (!span_frame_acceptable(static_cast<u32>(records.size()), width, height)) return 0;
  std::vector<morvik::gpu_bridge::DisplaySpan> spans;
  if (!collect_spans(records, width, height, sources, spans)) return 0;

  u64 covered = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const auto& span = spans[i];
    if (span.destination_offset != covered || span.length == 0 || span.length % 4 != 0) broken();
    covered += span.length;
    if (records[i].copy_id == 0) {
      const u32 offset = records[i].source & 0x1FFFFFFF;
      if (span.bytes.size() != span.length || std::memcmp(span.bytes.data(), guest.data() + offset, span.length) != 0) {
        broken();
      }
    } else if (u64{records[i].source} + span.length > u64{copy_rows} * copy_row_bytes) {
      broken();
    }
  }
  if (covered != u64{2} * width * height) broken();
  return 0;
}
