/*
 * Turns recording calls into records in a byte ring that one worker thread performs in order. A
 * call checks its arguments, gives up if the writer is closing or has failed, and copies its data
 * into the ring, so the caller's buffers are free again on return. Queueing does not wait for
 * space: a full ring returns false and sets wanted_size, from which status() reports the backlog.
 * write_position, wanted_size and open are plain fields, so the queueing calls belong to one
 * thread. shutdown() joins the worker and must come before the shared state goes away.
 */
#include "diagnostics/replay_writer.hpp"

#include <chrono>
#include <cstring>
#include <limits>
#include <span>
#include <system_error>

#include "diagnostics/replay_ring.hpp"

namespace trelk::diagnostics {
namespace {

// Ring sizes used when the requested capacity is 0: 32 MiB for the Input format, 16 MiB for the
// others.
constexpr u64 kDefaultInputCapacity = 32ull << 20;
constexpr u64 kDefaultCapacity = 16ull << 20;

// Lowest byte first whatever the host's order: 0x1234 with width 2 becomes 34 12.
void put_le(u8* out, u64 value, int width) {
  for (int i = 0; i < width; ++i) out[i] = static_cast<u8>(value >> (8 * i));
}

u64 get_le(const u8* in, int width) {
  u64 value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

// Appends the pieces of a begin payload, counting in 64 bits against a limit so that nothing can wrap.
class BeginPayload {
 public:
  explicit BeginPayload(u64 limit) : limit_(limit) {}
  bool reserve_string(const std::string& text) { return reserve(4) && reserve(text.size()); }
  bool reserve(u64 size) {
    // size_ never exceeds limit_, so this subtraction cannot wrap, while size_ + size could.
    if (size > limit_ - size_) return false;
    size_ += size;
    return true;
  }
  u64 size() const { return size_; }

 private:
  u64 limit_;
  u64 size_ = 0;
};

void append_u32(std::vector<u8>& out, u32 value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(value >> (8 * i)));
}

// The text "ab" becomes 02 00 00 00 61 62; PayloadReader::string in the worker has to match this
// form.
void append_string(std::vector<u8>& out, const std::string& text) {
  append_u32(out, static_cast<u32>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

// The fields sit at fixed offsets that decode() must mirror. The array starts zeroed, so the
// unused bytes 28 to 31 are zero.
std::array<u8, ReplayWriter::kHeaderSize> RecordHeader::encode() const {
  std::array<u8, ReplayWriter::kHeaderSize> out{};
  put_le(&out[0], kind, 4);
  put_le(&out[4], part_count, 4);
  put_le(&out[8], payload_length, 8);
  put_le(&out[16], frame_number, 8);
  put_le(&out[24], tag, 4);
  for (std::size_t i = 0; i < part_lengths.size(); ++i) put_le(&out[32 + 8 * i], part_lengths[i], 8);
  put_le(&out[128], unchanged_mask, 4);
  return out;
}

RecordHeader RecordHeader::decode(const std::array<u8, ReplayWriter::kHeaderSize>& in) {
  RecordHeader header;
  header.kind = static_cast<u32>(get_le(&in[0], 4));
  header.part_count = static_cast<u32>(get_le(&in[4], 4));
  header.payload_length = get_le(&in[8], 8);
  header.frame_number = get_le(&in[16], 8);
  header.tag = static_cast<u32>(get_le(&in[24], 4));
  for (std::size_t i = 0; i < header.part_lengths.size(); ++i) header.part_lengths[i] = get_le(&in[32 + 8 * i], 8);
  header.unchanged_mask = static_cast<u32>(get_le(&in[128], 4));
  return header;
}

// The ring is sized from the capacity member, so capacity has to stay declared before ring in
// Impl.
ReplayWriter::Impl::Impl(Format chosen_format, u64 ring_capacity)
    : format(chosen_format),
      capacity(ring_capacity != 0 ? ring_capacity
                                  : (chosen_format == Format::Input ? kDefaultInputCapacity : kDefaultCapacity)),
      ring(capacity, 0) {}

// One byte always stays empty, because equal positions mean an empty ring. With a capacity of 100,
// read at 10 and write at 30 leave 79 bytes; equal positions leave 99.
u64 ReplayWriter::Impl::free_space() const {
  const u64 read = read_position.load(std::memory_order_acquire);
  return (capacity + read - write_position - 1) % capacity;
}

void ReplayWriter::Impl::ring_write(u64 position, const void* data, u64 size) {
  const u8* in = static_cast<const u8*>(data);
  const u64 first = std::min(size, capacity - position);
  // Skips memcpy for an empty write, whose data pointer may be null.
  if (first) std::memcpy(ring.data() + position, in, first);
  if (size > first) std::memcpy(ring.data(), in + first, size - first);
}

void ReplayWriter::Impl::ring_read(u64 position, void* out, u64 size) const {
  u8* to = static_cast<u8*>(out);
  const u64 first = std::min(size, capacity - position);
  if (first) std::memcpy(to, ring.data() + position, first);
  if (size > first) std::memcpy(to + first, ring.data(), size - first);
}

// The ring carries only the pointer. Whoever consumes the record has to delete the object, exactly
// once.
std::array<u8, kPostPayload> encode_posted(std::function<void()>* work) {
  std::array<u8, kPostPayload> out{};
  put_le(out.data(), static_cast<u64>(reinterpret_cast<std::uintptr_t>(work)), kPostPayload);
  return out;
}

// Expects the start of the record, not of its payload. Each call for the same record gives the
// same pointer, so only one caller may take ownership.
std::function<void()>* ReplayWriter::Impl::posted_work(u64 record_position) const {
  std::array<u8, kPostPayload> address{};
  ring_read(advance(record_position, ReplayWriter::kHeaderSize), address.data(), address.size());
  return reinterpret_cast<std::function<void()>*>(static_cast<std::uintptr_t>(get_le(address.data(), kPostPayload)));
}

// The first error wins: the exchange succeeds only while no error is stored, so later failures do
// not hide the original cause.
void ReplayWriter::Impl::set_error(s32 code) {
  s32 expected = kNoError;
  error_code.compare_exchange_strong(expected, code, std::memory_order_acq_rel);
}

ReplayWriter::ReplayWriter(Format format, u64 capacity) : impl_(std::make_unique<Impl>(format, capacity)) {}

ReplayWriter::~ReplayWriter() { shutdown(); }

std::unique_ptr<ReplayWriter> ReplayWriter::create(Format format) { return create_with_capacity(format, 0); }

std::unique_ptr<ReplayWriter> ReplayWriter::create_with_capacity(Format format, u64 capacity) {
  // 0 selects the default size. The lower bound also keeps the "capacity - kMinCapacity" limits
  // below from wrapping.
  if (capacity != 0 && (capacity < kMinCapacity || capacity > kMaxCapacity)) return nullptr;
  std::unique_ptr<ReplayWriter> writer{new ReplayWriter(format, capacity)};
  try {
    // The thread keeps a raw pointer to Impl, which stays valid because the destructor joins the
    // thread before impl_ is released.
    Impl* impl = writer->impl_.get();
    impl->worker = std::thread([impl] { impl->run(); });
  } catch (const std::system_error&) {
    return nullptr;  // the destructor shuts the writer down
  }
  return writer;
}

// A borrowed range of bytes, needed only until queue_record has copied it.
struct Piece {
  const void* data;
  u64 size;
};

// Queues one record whose payload is the concatenation of `pieces`, followed by `reserved` ring bytes that
// are counted but never written.
static bool queue_record(ReplayWriter::Impl& impl, const RecordHeader& header, std::span<const Piece> pieces,
                         u64 reserved = 0) {
  // payload_length already includes the reserved bytes, so they are not added again.
  const u64 needed = ReplayWriter::kHeaderSize + header.payload_length;
  if (impl.free_space() < needed) {
    // Remembered so that status() reports the backlog until this much space is free.
    impl.wanted_size = needed;
    return false;
  }
  u64 position = impl.write_position;
  const auto bytes = header.encode();
  impl.ring_write(position, bytes.data(), bytes.size());
  position = impl.advance(position, bytes.size());
  for (const Piece& piece : pieces) {
    if (piece.size == 0) continue;
    impl.ring_write(position, piece.data, piece.size);
    position = impl.advance(position, piece.size);
  }
  // The reserved bytes are skipped and keep old ring contents, so no reader may interpret them.
  impl.write_position = impl.advance(position, reserved);
  impl.wanted_size = 0;
  // Published once, after the header and payload are in place. The release store makes those bytes
  // visible to the worker, which therefore never sees half a record.
  impl.published_position.store(impl.write_position, std::memory_order_release);
  return true;
}

// An error is never cleared, so after the first one no further record is queued.
static bool refused(const ReplayWriter::Impl& impl) {
  return impl.closing.load(std::memory_order_relaxed) || impl.error_code.load(std::memory_order_acquire) != 0;
}

// A call outside begin and end is an invalid write, and its error stops the writer for good.
static bool require_open(ReplayWriter::Impl& impl) {
  if (impl.open) return true;
  impl.set_error(kInvalidWrite);
  return false;
}

// Measures the payload first and builds it only when it fits. A 5-byte path and a 10-byte header
// without sidecars take 4 + 5 + 4 + 10 + 8 = 31 bytes. A begin while a recording is open is
// accepted; the worker then closes the old files first.
bool ReplayWriter::begin(const std::string& main_path, const std::string& header, const std::vector<Sidecar>& copies,
                         const std::vector<Sidecar>& writes) {
  Impl& impl = *impl_;
  BeginPayload size{impl.capacity - kMinCapacity};
  bool valid = copies.size() <= std::numeric_limits<u32>::max() && writes.size() <= std::numeric_limits<u32>::max();
  // The last 8 bytes are the two 32-bit entry counts.
  valid = valid && size.reserve_string(main_path) && size.reserve_string(header) && size.reserve(8);
  for (const auto* list : {&copies, &writes}) {
    for (const Sidecar& entry : *list) {
      // Leaves only the inner loop; valid stays false, so the second list stops at its first
      // entry.
      if (!valid) break;
      valid = size.reserve_string(entry.first) && size.reserve_string(entry.second);
    }
  }
  if (!valid) {
    impl.set_error(kInvalidWrite);
    return false;
  }
  if (refused(impl)) return false;
  std::vector<u8> payload;
  payload.reserve(size.size());
  append_string(payload, main_path);
  append_string(payload, header);
  append_u32(payload, static_cast<u32>(copies.size()));
  append_u32(payload, static_cast<u32>(writes.size()));
  for (const auto* list : {&copies, &writes}) {
    for (const Sidecar& entry : *list) {
      append_string(payload, entry.first);
      append_string(payload, entry.second);
    }
  }
  RecordHeader record;
  record.kind = static_cast<u32>(RecordKind::Begin);
  record.payload_length = payload.size();
  const Piece piece{payload.data(), payload.size()};
  // With a full ring nothing is queued and open keeps its value, so the same call can be repeated
  // later.
  if (!queue_record(impl, record, {&piece, 1})) return false;
  impl.open = true;
  return true;
}

// Shared path of the calls that queue one block of bytes. Misuse stores an error, while a full
// ring only returns false.
static bool queue_bytes(ReplayWriter::Impl& impl, RecordKind kind, const void* data, u64 size, u32 tag,
                        bool needs_open) {
  if (needs_open && !require_open(impl)) return false;
  if (refused(impl)) return false;
  // A null pointer is accepted for an empty block, which still queues a record.
  if (size > impl.capacity - ReplayWriter::kMinCapacity || (size != 0 && data == nullptr)) {
    impl.set_error(kInvalidWrite);
    return false;
  }
  RecordHeader record;
  record.kind = static_cast<u32>(kind);
  record.payload_length = size;
  record.tag = tag;
  const Piece piece{data, size};
  return queue_record(impl, record, {&piece, 1});
}

// The text goes to the main file as it is, so the caller supplies the newline.
bool ReplayWriter::line(std::string_view text) {
  return queue_bytes(*impl_, RecordKind::Line, text.data(), text.size(), 0, true);
}

bool ReplayWriter::snapshot(const void* data, u64 size, u8 tag) {
  return queue_bytes(*impl_, RecordKind::Snapshot, data, size, tag, true);
}

bool ReplayWriter::snapshot_raw(const void* data, u64 size) {
  return queue_bytes(*impl_, RecordKind::SnapshotRaw, data, size, 0, true);
}

// Needs no open recording, unlike the calls above.
bool ReplayWriter::remove(std::string_view utf8_path) {
  return queue_bytes(*impl_, RecordKind::Remove, utf8_path.data(), utf8_path.size(), 0, false);
}

bool ReplayWriter::end() {
  Impl& impl = *impl_;
  if (!require_open(impl) || refused(impl)) return false;
  RecordHeader record;
  record.kind = static_cast<u32>(RecordKind::End);
  if (!queue_record(impl, record, {})) return false;
  // Cleared only once the record is queued, so an end refused by a full ring can be tried again. A
  // second end after a successful one is an invalid write.
  impl.open = false;
  return true;
}

// Queues the changed parts back to back and marks the others in a bit mask. Parts of 100 bytes,
// unchanged and 40 bytes give a payload of 140 and the mask 2.
bool ReplayWriter::frame(u64 number, const Part* parts, unsigned count) {
  Impl& impl = *impl_;
  if (!impl.open || count > kMaxParts || (count > 0 && parts == nullptr)) {
    impl.set_error(kInvalidWrite);
    return false;
  }
  if (refused(impl)) return false;
  RecordHeader record;
  record.kind = static_cast<u32>(RecordKind::Frame);
  record.part_count = count;
  record.frame_number = number;
  const u64 limit = impl.capacity - kMinCapacity;
  u64 total = 0;
  for (unsigned i = 0; i < count; ++i) {
    const Part& part = parts[i];
    if (part.unchanged) {
      // The part's length stays 0 in the header and its data is not looked at; the worker repeats
      // its last hash.
      record.unchanged_mask |= 1u << i;
      continue;
    }
    // total never exceeds limit, so the comparison cannot wrap however large a part claims to be.
    if (part.length > limit - total || (part.length != 0 && part.data == nullptr)) {
      impl.set_error(kInvalidWrite);
      return false;
    }
    total += part.length;
    record.part_lengths[i] = part.length;
  }
  record.payload_length = total;
  std::array<Piece, kMaxParts> pieces{};
  // Unchanged parts leave an empty piece, which queue_record skips.
  for (unsigned i = 0; i < count; ++i) {
    if (!parts[i].unchanged) pieces[i] = {parts[i].data, parts[i].length};
  }
  return queue_record(impl, record, {pieces.data(), count});
}

// Queues work for the worker thread. The cost takes up ring space without carrying data, so
// expensive work fills the queue sooner.
bool ReplayWriter::post(std::function<void()> work, u64 cost) {
  Impl& impl = *impl_;
  // The extra 1 is the byte the ring keeps empty. With a capacity of 1000 and the 136-byte header
  // the highest cost is 855, which needs 999 bytes. For more than that, or for empty work,
  // wanted_size is set above any possible free space, so status() returns 1 until a later record
  // is queued.
  if (!work || cost > impl.capacity - (kHeaderSize + kPostPayload + 1)) {
    impl.wanted_size = impl.capacity;
    return false;
  }
  if (refused(impl)) return false;
  RecordHeader record;
  record.kind = static_cast<u32>(RecordKind::Post);
  record.payload_length = kPostPayload + cost;
  if (impl.free_space() < kHeaderSize + record.payload_length) {
    impl.wanted_size = kHeaderSize + record.payload_length;
    return false;  // checked before the holder is made, so that a refusal allocates nothing
  }
  const auto address = encode_posted(new std::function<void()>(std::move(work)));
  const Piece piece{address.data(), address.size()};
  // This cannot fail for lack of space: only this thread uses space up, so what was free above is
  // still free. The holder therefore always reaches the ring.
  return queue_record(impl, record, {&piece, 1}, cost);
}

// A stored error comes first. Otherwise 1 means that the last refused record would still not fit,
// which returns to 0 by itself as the worker frees space.
int ReplayWriter::status() const {
  const s32 code = impl_->error_code.load(std::memory_order_acquire);
  if (code == kInvalidWrite || code == kFileWriteFailed) return code;
  return impl_->free_space() < impl_->wanted_size ? 1 : 0;
}

const char* ReplayWriter::error() const {
  switch (status()) {
    case kInvalidWrite: return kInvalidWriteText;
    case kFileWriteFailed: return kFileWriteFailedText;
    case 1: return kFellBehindText;
    default: return nullptr;
  }
}

u64 ReplayWriter::free_bytes() const { return impl_->free_space(); }

// Waits until the worker has passed everything published, or until an error is stored. Posted work
// must not call it: its own record counts as unread until the work returns.
void ReplayWriter::drain() {
  Impl& impl = *impl_;
  while (impl.read_position.load(std::memory_order_acquire) !=
             impl.published_position.load(std::memory_order_relaxed) &&
         impl.error_code.load(std::memory_order_acquire) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The worker performs what is still queued before it leaves, unless an error stops it, so this can
// take as long as the backlog. Later calls skip the joining and return the same result.
const char* ReplayWriter::shutdown() {
  Impl& impl = *impl_;
  if (!impl.finished) {
    impl.closing.store(true, std::memory_order_release);
    // Not joinable when the thread could not be started in create_with_capacity.
    if (impl.worker.joinable()) impl.worker.join();
    // Whatever the worker left (it leaves nothing unless it never ran) is consumed unperformed.
    u64 read = impl.read_position.load(std::memory_order_acquire);
    const u64 published = impl.published_position.load(std::memory_order_acquire);
    while (read != published) {
      std::array<u8, kHeaderSize> bytes;
      impl.ring_read(read, bytes.data(), bytes.size());
      const RecordHeader header = RecordHeader::decode(bytes);
      // Work that was never run still has to be freed; other records are simply stepped over.
      if (header.kind == static_cast<u32>(RecordKind::Post)) delete impl.posted_work(read);
      read = impl.advance(read, kHeaderSize + header.payload_length);
    }
    impl.read_position.store(read, std::memory_order_release);
    impl.finished = true;
  }
  // Reports lasting errors only; a full ring is not one of them.
  switch (impl.error_code.load(std::memory_order_acquire)) {
    case kInvalidWrite: return kInvalidWriteText;
    case kFileWriteFailed: return kFileWriteFailedText;
    default: return nullptr;
  }
}

}  // namespace trelk::diagnostics
