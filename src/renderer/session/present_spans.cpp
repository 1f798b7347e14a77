/*
 * Checks a frame given as scanout spans and turns it into display spans. Records are walked once
 * with a running byte sum that each offset must equal. Retained copies are referenced by image,
 * while guest bytes are copied out.
 */
#include "renderer/session/present_spans.hpp"

#include <stdexcept>

namespace morvik::session {

namespace {

constexpr u32 kWord = 4;
constexpr u32 kMaxSpanFrameWidth = 640;
constexpr u32 kMaxSpanFrameHeight = 576;
constexpr u64 kBytesPerPixel = 2;

bool word_multiple(u32 value) { return value % kWord == 0; }

}  // namespace

bool span_frame_acceptable(u32 count, u32 width, u32 height) {
  return count >= 1 && count <= kMaxSpans && width >= 1 && width <= kMaxSpanFrameWidth && height >= 1 &&
         height <= kMaxSpanFrameHeight;
}

bool collect_spans(std::span<const MorvikNativeGxScanoutSpan> records, u32 width, u32 height,
                   const SpanSources& sources, std::vector<gpu_bridge::DisplaySpan>& out) {
  out.clear();
  const u64 frame_bytes = kBytesPerPixel * width * height;
  u64 sum = 0;
  for (const MorvikNativeGxScanoutSpan& record : records) {
    if (record.size == 0 || !word_multiple(record.source) || !word_multiple(record.offset) ||
        !word_multiple(record.size)) {
      return false;
    }
    // Each span must start where the last one ended, which rules out gaps, overlaps and reordering
    // at once. After spans of 1280 and 2560 bytes the next offset has to be 3840.
    if (record.offset != sum || u64{record.offset} + record.size > frame_bytes) return false;
    gpu_bridge::DisplaySpan span;
    span.destination_offset = record.offset;
    span.length = record.size;
    if (record.copy_id != 0) {
      gpu_bridge::RetainedCopy copy;
      if (!sources.display_copy || !sources.display_copy(record.copy_id, copy)) return false;
      if (u64{copy.copy.bytes_per_row} * copy.copy.rows < u64{record.source} + record.size) return false;
      span.image = copy.image;
      span.source_offset = record.source;
    } else {
      HostRange range;
      if (!sources.guest || !sources.guest(record.source, record.size, range)) return false;
      // Runs before the bytes are copied, so that output still pending over this range can reach
      // guest memory first.
      if (sources.prepared && !sources.prepared(record.source, record.size)) {
        throw std::runtime_error("CPU scanout observation failed");
      }
      span.bytes.assign(range.pointer, range.pointer + record.size);
      span.source_offset = 0;
    }
    sum += record.size;
    out.push_back(std::move(span));
  }
  // A 640 by 480 frame needs 614400 bytes; spans that stop short are refused, though `out` is
  // already filled.
  return sum == frame_bytes;
}

}  // namespace morvik::session
