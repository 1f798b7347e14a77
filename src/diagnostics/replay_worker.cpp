// The replay writer's worker thread: takes records out of the ring in order and performs them on the
// recording's main and side files.
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/fnv1a.hpp"
#include "diagnostics/replay_files.hpp"
#include "diagnostics/replay_hash.hpp"
#include "diagnostics/replay_ring.hpp"

namespace trelk::diagnostics {
namespace {

using Clock = std::chrono::steady_clock;
constexpr u64 kFileBufferSize = 64 * 1024;
// Checked between records and idle polls, so a slow record can stretch the interval.
constexpr auto kFlushInterval = std::chrono::milliseconds(100);
constexpr auto kIdlePoll = std::chrono::milliseconds(2);

// A test knob in microseconds; values outside 0..INT32_MAX (or not decimal) count as unset.
s64 environment_microseconds(const char* name) {
  const char* text = std::getenv(name);
  if (!text || *text == '\0') return 0;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < 0 || value > std::numeric_limits<s32>::max()) return 0;
  return value;
}

const char* side_suffix(ReplayWriter::Format format) {
  return format == ReplayWriter::Format::Input ? ".state" : ".sav";
}

// The ring's only consumer while the thread runs. It owns both output files and lives on the
// worker thread's stack. Ring bytes are used in place, so a record has to be finished before
// read_position moves past it.
class Worker {
 public:
  explicit Worker(ReplayWriter::Impl& impl) : impl_(impl) {}
  // Closes the files while the stdio buffers below still exist: fclose writes out of them, and
  // members are destroyed only after this body.
  ~Worker() { close_files(); }

  void run();

 private:
  // A view of `size` ring bytes starting at `position`: at most two pieces, because of the wrap.
  struct RingSpan {
    const u8* first;
    u64 first_size;
    const u8* second;
    u64 second_size;
  };
  // With a capacity of 100, 25 bytes at position 90 become 10 bytes at 90 and 15 at 0. Without a
  // wrap the second piece is empty.
  RingSpan ring_span(u64 position, u64 size) const {
    const u64 first = std::min(size, impl_.capacity - position);
    return {impl_.ring.data() + position, first, impl_.ring.data(), size - first};
  }
  bool write_span(std::FILE* file, const RingSpan& span) {
    return write_all(file, span.first, span.first_size) && write_all(file, span.second, span.second_size);
  }

  // Performs one record; false on failure. `dirty` receives whether unflushed output may remain.
  bool perform(const RecordHeader& header, u64 record, u64 payload, bool& dirty);
  bool begin(u64 payload, u64 size);
  bool snapshot(const RecordHeader& header, u64 payload);
  bool frame(const RecordHeader& header, u64 payload);
  bool post(u64 record);
  bool flush();
  bool close_files();
  void discard_published();

  ReplayWriter::Impl& impl_;
  std::unique_ptr<char[]> main_buffer_ = std::make_unique<char[]>(kFileBufferSize);
  std::unique_ptr<char[]> side_buffer_ = std::make_unique<char[]>(kFileBufferSize);
  std::FILE* main_ = nullptr;
  std::FILE* side_ = nullptr;
  // Where the next snapshot starts in the side file; this offset is printed in its "S" line.
  u64 side_offset_ = 0;
  // The latest hash of each frame part, printed again when a frame marks the part unchanged.
  std::array<u64, ReplayWriter::kMaxParts> last_hash_{};
  s64 frame_delay_us_ = 0;
};

// Polls the ring, performs one record at a time and flushes now and then. The loop ends when the
// writer is closing and the ring is empty, or at the first failure. Either way, remaining records
// are dropped and the files closed.
void Worker::run() {
  frame_delay_us_ = environment_microseconds("TRELK_DIAGNOSTICS_TEST_WRITER_DELAY_US");
  if (const s64 start_delay = environment_microseconds("TRELK_DIAGNOSTICS_TEST_WRITER_START_DELAY_US");
      start_delay > 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(start_delay));
  }
  auto last_flush = Clock::now();
  bool dirty = false;
  for (;;) {
    const u64 read = impl_.read_position.load(std::memory_order_relaxed);
    // The acquire pairs with the release store in queue_record, so the record's bytes are visible
    // once the new position is.
    if (read == impl_.published_position.load(std::memory_order_acquire)) {
      // The published position is read again after closing is seen: a record queued just before
      // closing could have been missed by the first read, and would otherwise be dropped.
      if (impl_.closing.load(std::memory_order_acquire) &&
          read == impl_.published_position.load(std::memory_order_acquire)) {
        break;
      }
      std::this_thread::sleep_for(kIdlePoll);
    } else {
      std::array<u8, ReplayWriter::kHeaderSize> bytes;
      impl_.ring_read(read, bytes.data(), bytes.size());
      const RecordHeader header = RecordHeader::decode(bytes);
      const u64 payload = impl_.advance(read, ReplayWriter::kHeaderSize);
      if (!perform(header, read, payload, dirty)) {
        impl_.set_error(kFileWriteFailed);  // a failed post has already destroyed its work
        // Steps past the failed record so that discard_published does not meet it, which for a
        // post would delete its work twice. The error is stored first, so a thread that sees this
        // position also sees the error.
        impl_.read_position.store(impl_.advance(payload, header.payload_length), std::memory_order_release);
        break;
      }
      // Stored only after the record is done, because the producer may overwrite these bytes from
      // here on.
      impl_.read_position.store(impl_.advance(payload, header.payload_length), std::memory_order_release);
    }
    // Idle passes get here too, so the last records before a pause still reach the file.
    if (dirty && Clock::now() - last_flush >= kFlushInterval) {
      if (!flush()) {
        impl_.set_error(kFileWriteFailed);
        break;
      }
      last_flush = Clock::now();
      dirty = false;
    }
  }
  discard_published();
  if (!close_files()) impl_.set_error(kFileWriteFailed);
}

// Skips the remaining records without performing them. A posted record owns a heap object, which
// has to be deleted here; the other kinds hold plain bytes and need no cleanup.
void Worker::discard_published() {
  u64 read = impl_.read_position.load(std::memory_order_relaxed);
  const u64 published = impl_.published_position.load(std::memory_order_acquire);
  while (read != published) {
    std::array<u8, ReplayWriter::kHeaderSize> bytes;
    impl_.ring_read(read, bytes.data(), bytes.size());
    const RecordHeader header = RecordHeader::decode(bytes);
    if (header.kind == static_cast<u32>(RecordKind::Post)) delete impl_.posted_work(read);
    read = impl_.advance(read, ReplayWriter::kHeaderSize + header.payload_length);
  }
  impl_.read_position.store(read, std::memory_order_release);
}

// Both files are flushed even when the first one fails.
bool Worker::flush() {
  bool ok = !side_ || std::fflush(side_) == 0;
  return (!main_ || std::fflush(main_) == 0) && ok;
}

// The pointers are cleared even when fclose fails, since the stream is gone either way. With
// nothing open it returns true, so it can be called repeatedly.
bool Worker::close_files() {
  bool ok = true;
  if (side_) ok = std::fclose(side_) == 0;
  side_ = nullptr;
  if (main_) ok = (std::fclose(main_) == 0) && ok;
  main_ = nullptr;
  return ok;
}

bool Worker::perform(const RecordHeader& header, u64 record, u64 payload, bool& dirty) {
  const u64 size = header.payload_length;
  bool ok = false;
  switch (static_cast<RecordKind>(header.kind)) {
    case RecordKind::Begin:
      ok = begin(payload, size);
      dirty = main_ != nullptr;
      return ok;
    case RecordKind::Snapshot:
      ok = snapshot(header, payload);
      dirty = main_ != nullptr;
      return ok;
    // Before a begin or after an end there is no main file, and the record fails.
    case RecordKind::Line: dirty = true; return main_ && write_span(main_, ring_span(payload, size));
    case RecordKind::Frame: dirty = true; return frame(header, payload);
    case RecordKind::Remove: {
      std::string path(size, '\0');
      impl_.ring_read(payload, path.data(), size);
      errno = 0;
      // Deleting a file that is not there counts as done.
      ok = replay_file_remove(path.c_str()) == 0 || errno == ENOENT;
      dirty = main_ != nullptr;
      return ok;
    }
    // Closing writes out the stdio buffers, so no flush is due afterwards.
    case RecordKind::End: dirty = false; return close_files();
    case RecordKind::SnapshotRaw:
      // Appends to the side file without an "S" line. The offset still has to advance, or later
      // "S" lines would point at the wrong bytes.
      if (!side_ || !write_span(side_, ring_span(payload, size))) return false;
      side_offset_ += size;
      dirty = main_ != nullptr;
      return true;
    case RecordKind::Post:
      ok = post(record);
      dirty = main_ != nullptr;
      return ok;
  }
  // A kind outside the enumeration ends up here and stops the worker as a failure.
  return false;
}

// Reads the strings and counts of a begin payload, refusing to pass its end.
class PayloadReader {
 public:
  explicit PayloadReader(std::span<const u8> bytes) : bytes_(bytes) {}
  bool u32_value(u32& out) {
    // offset_ never passes the size, so the subtraction cannot wrap; adding to the offset instead
    // could.
    if (bytes_.size() - offset_ < 4) return false;
    out = 0;
    for (int i = 3; i >= 0; --i) out = (out << 8) | bytes_[offset_ + i];
    offset_ += 4;
    return true;
  }
  // Reads what append_string wrote: a 4-byte length, then that many bytes without a terminator.
  bool string(std::string& out) {
    u32 length = 0;
    if (!u32_value(length) || bytes_.size() - offset_ < length) return false;
    out.assign(reinterpret_cast<const char*>(bytes_.data() + offset_), length);
    offset_ += length;
    return true;
  }

 private:
  std::span<const u8> bytes_;
  std::size_t offset_ = 0;
};

// Decodes the whole payload before touching a file, so a malformed one changes nothing on disk.
// Then it closes the previous recording, rotates if the format asks for it, opens both files,
// writes the header and handles the sidecars. Files opened before a failure are closed when run()
// ends.
bool Worker::begin(u64 payload, u64 size) {
  std::vector<u8> bytes(size);
  impl_.ring_read(payload, bytes.data(), size);
  PayloadReader in{bytes};
  std::string main_path;
  std::string header;
  u32 copy_count = 0;
  u32 write_count = 0;
  if (!in.string(main_path) || !in.string(header) || !in.u32_value(copy_count) || !in.u32_value(write_count)) {
    return false;
  }
  std::vector<ReplayWriter::Sidecar> entries;
  // The sum is taken in 64 bits so that two large counts cannot wrap.
  for (u64 i = 0; i < u64{copy_count} + write_count; ++i) {
    ReplayWriter::Sidecar entry;
    if (!in.string(entry.first) || !in.string(entry.second)) return false;
    entries.push_back(std::move(entry));
  }
  // The previous recording must be fully written and closed before rotation renames its files.
  if (!close_files()) return false;
  // Without this, a part marked unchanged in the first frame would print a hash from the previous
  // recording; now it prints zero.
  last_hash_.fill(0);
  if (impl_.format == ReplayWriter::Format::Rotated && !rotate_recordings(main_path)) return false;
  main_ = replay_file_open(main_path.c_str(), "wb");
  if (!main_) return false;
  side_ = replay_file_open((main_path + side_suffix(impl_.format)).c_str(), "wb");
  if (!side_) return false;
  // setvbuf has to come before any other operation on a stream, hence before the header is
  // written.
  if (std::setvbuf(main_, main_buffer_.get(), _IOFBF, kFileBufferSize) != 0 ||
      std::setvbuf(side_, side_buffer_.get(), _IOFBF, kFileBufferSize) != 0) {
    return false;
  }
  // The header is text: it ends at its first NUL byte.
  if (!write_all(main_, header.data(), std::strlen(header.c_str()))) return false;
  // Copies come first in the payload: with 2 copies and 1 write, entries 0 and 1 are copied and
  // entry 2 is written.
  for (u64 i = 0; i < entries.size(); ++i) {
    if (!(i < copy_count ? copy_sidecar(entries[i]) : write_sidecar(entries[i]))) return false;
  }
  side_offset_ = 0;
  return true;
}

// Appends the bytes to the side file and a line with their offset, length and hash to the main
// file. Snapshots of 100 and then 50 bytes get the offsets 0 and 100.
bool Worker::snapshot(const RecordHeader& header, u64 payload) {
  if (!side_ || !main_) return false;
  const RingSpan span = ring_span(payload, header.payload_length);
  if (!write_span(side_, span)) return false;
  int printed;
  if (impl_.format == ReplayWriter::Format::Input) {
    ReplayHash hash;
    hash.update(span.first, span.first_size);
    hash.update(span.second, span.second_size);
    printed = std::fprintf(main_, "S %" PRIu64 " %" PRIu64 " %016" PRIx64 " %c\n", side_offset_, header.payload_length,
                           hash.finish(), static_cast<char>(header.tag));
  } else {
    // The hash of the first piece is passed on to the second, so a wrap in the ring does not
    // change the result.
    const u32 hash = sablon::fnv1a32({span.second, span.second_size}, sablon::fnv1a32({span.first, span.first_size}));
    printed =
        std::fprintf(main_, "S %" PRIu64 " %" PRIu64 " %08" PRIx32 "\n", side_offset_, header.payload_length, hash);
  }
  side_offset_ += header.payload_length;
  return printed > 0;
}

// Writes one "H" line: the frame number, then one hash per part, 8 hex digits in the Compact
// format and 16 in the others.
bool Worker::frame(const RecordHeader& header, u64 payload) {
  if (frame_delay_us_ > 0) std::this_thread::sleep_for(std::chrono::microseconds(frame_delay_us_));
  if (!main_) return false;
  if (std::fprintf(main_, "H %" PRIu64, header.frame_number) < 0) return false;
  u64 position = payload;
  for (u32 i = 0; i < header.part_count && i < ReplayWriter::kMaxParts; ++i) {
    // An unchanged part has no bytes in the payload, so the position stays put. With 10 bytes,
    // unchanged and 6 bytes, the third part starts at offset 10.
    if ((header.unchanged_mask & (1u << i)) == 0) {
      const RingSpan span = ring_span(position, header.part_lengths[i]);
      if (impl_.format == ReplayWriter::Format::Compact) {
        last_hash_[i] =
            sablon::fnv1a32({span.second, span.second_size}, sablon::fnv1a32({span.first, span.first_size}));
      } else {
        ReplayHash hash;
        hash.update(span.first, span.first_size);
        hash.update(span.second, span.second_size);
        last_hash_[i] = hash.finish();
      }
      position = impl_.advance(position, header.part_lengths[i]);
    }
    const int printed = impl_.format == ReplayWriter::Format::Compact
                            ? std::fprintf(main_, " %08" PRIx32, static_cast<u32>(last_hash_[i]))
                            : std::fprintf(main_, " %016" PRIx64, last_hash_[i]);
    if (printed < 0) return false;
  }
  return std::fputc('\n', main_) != EOF;
}

bool Worker::post(u64 record) {
  // Takes ownership at once, so the work is destroyed on every way out, including a failed flush.
  std::unique_ptr<std::function<void()>> work{impl_.posted_work(record)};
  // Flushed first so that the work finds the output of earlier records already handed to the
  // system.
  if (!flush() || !work || !*work) return false;
  // An exception leaving the thread function would terminate the program, so it becomes a failed
  // record.
  try {
    (*work)();
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

void ReplayWriter::Impl::run() {
  Worker worker{*this};
  worker.run();
}

}  // namespace trelk::diagnostics
