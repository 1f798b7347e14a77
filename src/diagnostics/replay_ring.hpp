// The replay writer's shared state and its record layout in the ring. Every record is a 136-byte
// little-endian header followed by its payload; both wrap from the ring's end to its start at any byte.
#pragma once

#include <array>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "diagnostics/replay_writer.hpp"

namespace trelk::diagnostics {

enum class RecordKind : u32 {
  Begin = 1,
  Snapshot = 2,
  Line = 3,
  Frame = 4,
  Remove = 5,
  End = 6,
  SnapshotRaw = 7,
  Post = 8,
};

enum ErrorCode : s32 {
  kNoError = 0,
  kInvalidWrite = 2,
  kFileWriteFailed = 3,
};

inline constexpr const char* kInvalidWriteText = "invalid or oversized replay write";
inline constexpr const char* kFileWriteFailedText = "replay file write failed";
inline constexpr const char* kFellBehindText = "replay disk writer fell behind; bounded queue full";

// The decoded 136-byte record header.
struct RecordHeader {
  u32 kind = 0;
  u32 part_count = 0;
  u64 payload_length = 0;
  u64 frame_number = 0;
  u32 tag = 0;
  std::array<u64, ReplayWriter::kMaxParts> part_lengths{};
  u32 unchanged_mask = 0;

  std::array<u8, ReplayWriter::kHeaderSize> encode() const;
  static RecordHeader decode(const std::array<u8, ReplayWriter::kHeaderSize>& bytes);
};

// The payload of a posted record: the address of the heap holder of the queued work.
inline constexpr u64 kPostPayload = 8;
std::array<u8, kPostPayload> encode_posted(std::function<void()>* work);

struct ReplayWriter::Impl {
  Impl(Format chosen_format, u64 ring_capacity);

  u64 free_space() const;
  // Copies bytes into / out of the ring at a position, wrapping at its end.
  void ring_write(u64 position, const void* data, u64 size);
  void ring_read(u64 position, void* out, u64 size) const;
  u64 advance(u64 position, u64 size) const { return (position + size) % capacity; }
  void set_error(s32 code);
  // The queued work of the posted record at `record_position`; the caller owns it from then on.
  std::function<void()>* posted_work(u64 record_position) const;

  // Worker side.
  void run();

  Format format;
  u64 capacity;
  std::vector<u8> ring;
  std::atomic<u64> read_position{0};
  std::atomic<u64> published_position{0};
  std::atomic<s32> error_code{0};
  u64 wanted_size = 0;
  bool open = false;
  std::atomic<bool> closing{false};
  u64 write_position = 0;
  std::thread worker;
  bool finished = false;
};

}  // namespace trelk::diagnostics
