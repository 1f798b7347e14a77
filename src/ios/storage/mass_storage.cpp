// The USB mass-storage bulk-only transport of a port: command block wrappers and data on the OUT endpoint,
// data and status wrappers on the IN endpoint, serving a SCSI direct-access disk of 512-byte blocks that
// is the port's raw image. Reads move chunk by chunk, one host read per bulk transfer; a write gathers
// its whole data first and reaches the image in one write and one flush, so the image never holds a
// partial command.
#include <algorithm>
#include <cstring>

#include "base/big_endian.hpp"
#include "base/checked_range.hpp"
#include "ios/storage/storage_devices.hpp"

namespace sablon::ios {

namespace {

constexpr u32 kCommandWrapperSize = 31;
constexpr u32 kStatusWrapperSize = 13;
constexpr u32 kCommandSignature = 0x43425355;  // "USBC", little-endian
constexpr u32 kStatusSignature = 0x53425355;   // "USBS"
constexpr u8 kDataToHost = 0x80;
// The most data one command may announce, 16 MiB or 32768 blocks. The 16-bit block count of a read
// or write could ask for up to 65535.
constexpr u32 kMaxDataLength = 0x1000000;
constexpr u32 kBlockSize = 512;

enum Opcode : u8 {
  kTestUnitReady = 0x00,
  kRequestSense = 0x03,
  kInquiry = 0x12,
  kModeSense6 = 0x1A,
  kStartStopUnit = 0x1B,
  kPreventAllowRemoval = 0x1E,
  kReadCapacity10 = 0x25,
  kRead10 = 0x28,
  kWrite10 = 0x2A,
  kSynchronizeCache10 = 0x35,
};

// Key and additional code of a failure. The port holds the pair until a REQUEST SENSE fetches it
// or a later failure replaces it.
struct Sense {
  u8 key;
  u8 code;
};
constexpr Sense kMediumNotPresent{0x02, 0x3A};
constexpr Sense kWriteError{0x03, 0x0C};
constexpr Sense kInvalidOpcode{0x05, 0x20};
constexpr Sense kOutOfRange{0x05, 0x21};
constexpr Sense kInvalidField{0x05, 0x24};
constexpr Sense kWriteProtected{0x07, 0x27};

constexpr std::array<u8, 36> kInquiryData{
    0x00, 0x80, 0x04, 0x02, 0x1F, 0x00, 0x00, 0x00, 's', 'a', 'b', 'l', 'o', 'n', ' ', ' ', 'I', 'm',
    'a',  'g',  'e',  ' ',  'D',  'i',  's',  'k',  ' ', ' ', ' ', ' ', ' ', ' ', '1', '.', '0', ' ',
};

u32 load_le32(const u8* p) { return u32{p[0]} | u32{p[1]} << 8 | u32{p[2]} << 16 | u32{p[3]} << 24; }
void store_le32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

// Runs one command wrapper against the port and chooses the phase that follows. Both spans point
// into the wrapper passed in, which must outlive the object; the command block is its last 16
// bytes, 15 to 30.
class Command {
 public:
  Command(UsbSlot& port, std::span<const u8> wrapper) : port_(port), wrapper_(wrapper), cdb_(wrapper.subspan(15, 16)) {}

  void process() {
    // reset_transport leaves the sense pair alone, so the next command can ask why this one
    // failed. The copy is taken because fail may overwrite the pair while the command runs.
    const Sense remembered{port_.sense_key, port_.sense_code};
    port_.reset_transport();
    port_.tag = load_le32(wrapper_.data() + 4);
    port_.data_length = load_le32(wrapper_.data() + 8);
    const u8 flags = wrapper_[12];
    to_host_ = (flags & kDataToHost) != 0;
    const u8 unit = wrapper_[13];
    const u8 cdb_length = wrapper_[14];
    bool request_sense_ran = false;
    if (unit != 0 || cdb_length < 1 || cdb_length > 16 || (flags & ~kDataToHost) != 0 ||
        port_.data_length > kMaxDataLength) {
      fail(kInvalidField);
    } else if (!medium_ready() && cdb_[0] != kRequestSense && cdb_[0] != kInquiry && cdb_[0] != kStartStopUnit) {
      fail(kMediumNotPresent);
    } else {
      request_sense_ran = cdb_[0] == kRequestSense;
      execute();
    }
    // A failed command still goes through its data phase, because the host has announced those
    // bytes: to_host then sends zeros and from_host drops what arrives. Only a length of 0 goes
    // straight to the status.
    if (port_.data_length == 0) {
      port_.phase = TransportPhase::Status;
    } else {
      port_.phase = to_host_ ? TransportPhase::ToHost : TransportPhase::FromHost;
    }
    if (request_sense_ran && port_.buffer.size() >= 18) {
      port_.buffer[2] = remembered.key;
      port_.buffer[12] = remembered.code;
      // Sense is reported once; cleared here, it reads as zero until another command fails.
      port_.sense_key = 0;
      port_.sense_code = 0;
    }
  }

 private:
  bool medium_ready() const { return port_.image && port_.medium_present; }

  void fail(Sense sense) {
    port_.status = 1;
    port_.sense_key = sense.key;
    port_.sense_code = sense.code;
  }

  // Buffers the whole response, but the wrapper must announce exactly the part the allocation
  // length admits. INQUIRY with an allocation of 5 gives n = min(5, 36) = 5, and any other
  // data_length fails the command.
  template <std::size_t N>
  void respond(const std::array<u8, N>& data, u32 allocation) {
    port_.buffer.assign(data.begin(), data.end());
    const u32 n = std::min<u32>(allocation, N);
    if (port_.data_length != n || (n != 0 && !to_host_)) fail(kInvalidField);
  }

  void no_data() {
    if (port_.data_length != 0) fail(kInvalidField);
  }

  // Needs an attached image. One that is read-only counts as flushed.
  bool flush_writable() { return port_.image->read_only || port_.image->flush(); }

  void execute() {
    switch (cdb_[0]) {
      case kTestUnitReady: return no_data();
      case kRequestSense: {
        std::array<u8, 18> sense{};
        sense[0] = 0x70;
        sense[2] = port_.sense_key;
        sense[7] = 0x0A;
        sense[12] = port_.sense_code;
        return respond(sense, cdb_[4]);
      }
      case kInquiry: return respond(kInquiryData, cdb_[4]);
      case kModeSense6:
        return respond(std::array<u8, 4>{0x03, 0x00, static_cast<u8>(port_.image->read_only ? 0x80 : 0x00), 0x00},
                       cdb_[4]);
      case kStartStopUnit: {
        if (!port_.image) return fail(kMediumNotPresent);
        // Bit 0 is start and bit 1 is load or eject, so 2 ejects, 3 loads, and 0 and 1 leave the
        // medium as it is. An eject flushes first and keeps the image attached, so a later load
        // finds it again.
        const u8 action = cdb_[4] & 0x03;
        if (action == 2) {
          if (!flush_writable()) return fail(kWriteError);
          port_.medium_present = false;
        } else if (action == 3) {
          port_.medium_present = true;
        }
        return no_data();
      }
      case kPreventAllowRemoval: return no_data();
      case kReadCapacity10: {
        std::array<u8, 8> capacity{};
        // The address of the last block, not the number of blocks: a 1 MiB image has 2048 blocks
        // and reports 2047. The image size limit keeps the value within 32 bits.
        store_be32(capacity.data(), static_cast<u32>(port_.image->size / kBlockSize - 1));
        store_be32(capacity.data() + 4, kBlockSize);
        port_.buffer.assign(capacity.begin(), capacity.end());
        if (port_.data_length != 8 || !to_host_) fail(kInvalidField);
        return;
      }
      case kRead10:
      case kWrite10: return sector_transfer(cdb_[0] == kWrite10);
      case kSynchronizeCache10:
        if (!flush_writable()) return fail(kWriteError);
        return no_data();
      default: return fail(kInvalidOpcode);
    }
  }

  // Checks and records the transfer only; the data moves later, in to_host or from_host.
  void sector_transfer(bool write) {
    const u64 address = load_be32(cdb_.data() + 2);
    const u64 blocks = load_be16(cdb_.data() + 7);
    const u64 length = blocks * kBlockSize;
    // The 64-bit product cannot overflow, as a 32-bit address times 512 stays below 2^41. On a 1
    // MiB image, address 2047 with one block ends at exactly 1048576 and passes, while two blocks
    // fail.
    if (length != port_.data_length || !range_within(address * kBlockSize, length, port_.image->size) ||
        (length != 0 && to_host_ == write)) {
      return fail(kOutOfRange);
    }
    if (write && port_.image->read_only) return fail(kWriteProtected);
    port_.offset = address * kBlockSize;
    port_.sector_transfer = true;
    // Sized in full now, because from_host copies each chunk to its place inside the buffer.
    if (write) port_.buffer.resize(port_.data_length);
  }

  UsbSlot& port_;
  std::span<const u8> wrapper_;
  std::span<const u8> cdb_;
  bool to_host_ = false;
};

// Callers have checked that length fits in what is left, so transferred can meet data_length but
// not pass it.
void finish_chunk(UsbSlot& port, u32 length) {
  port.transferred += length;
  if (port.transferred == port.data_length) port.phase = TransportPhase::Status;
}

// Every error return comes before finish_chunk, so a failed chunk does not advance the transfer
// and can be asked for again.
s32 to_host(UsbSlot& port, GuestMemory& guest, IosVector data) {
  if (data.size > port.data_length - port.transferred) return kStorageInvalid;
  if (port.status != 0) {
    guest.store_zero(data.address, data.size);
  } else if (port.sector_transfer) {
    if (!port.image || !port.medium_present) return kStorageNoDevice;
    // A read keeps no response, so the buffer stages the chunk (and keeps its pages for the next one).
    port.buffer.resize(data.size);
    if (!port.image->read(port.offset + port.transferred, port.buffer)) return kStorageIoFailure;
    guest.store(data.address, port.buffer);
  } else {
    if (!range_within(port.transferred, data.size, port.buffer.size())) return kStorageInvalid;
    guest.store(data.address, std::span<const u8>{port.buffer}.subspan(port.transferred, data.size));
  }
  finish_chunk(port, data.size);
  return static_cast<s32>(data.size);
}

s32 from_host(UsbSlot& port, GuestMemory& guest, IosVector data) {
  if (data.size > port.data_length - port.transferred) return kStorageInvalid;
  if (port.status == 0 && port.sector_transfer) {
    if (!port.image || !port.medium_present) return kStorageNoDevice;
    if (port.image->read_only) return kStorageReadOnly;
    const auto bytes = *guest.buffer(data.address, data.size);
    std::copy(bytes.begin(), bytes.end(), port.buffer.begin() + port.transferred);
    // Earlier chunks only fill the buffer. If the write or flush fails, transferred is not
    // advanced and the phase stays FromHost, so the last chunk can be sent again and the whole
    // write is repeated.
    if (port.transferred + data.size == port.data_length) {
      if (!port.image->write(port.offset, port.buffer) || !port.image->flush()) return kStorageIoFailure;
    }
  }
  finish_chunk(port, data.size);
  return static_cast<s32>(data.size);
}

s32 status(UsbSlot& port, GuestMemory& guest, IosVector data) {
  if (data.size != kStatusWrapperSize) return kStorageInvalid;
  std::array<u8, kStatusWrapperSize> wrapper{};
  store_le32(wrapper.data(), kStatusSignature);
  store_le32(wrapper.data() + 4, port.tag);
  // A failed command reports its full length as residue, although zeros or dropped bytes went
  // through the data phase. For a successful one the difference is 0, since this phase begins when
  // transferred equals data_length.
  store_le32(wrapper.data() + 8, port.status != 0 ? port.data_length : port.data_length - port.transferred);
  wrapper[12] = port.status;
  guest.store(data.address, wrapper);
  port.phase = TransportPhase::Command;
  port.buffer.clear();
  return kStatusWrapperSize;
}

}  // namespace

// The phase decides which endpoint is acceptable: Command, then FromHost or ToHost if there is
// data, then Status, then Command again. A transfer on the wrong endpoint returns kStorageInvalid
// without changing the phase. Endpoint 0x02 is OUT and any other value is treated as IN.
s32 mass_storage_bulk(UsbSlot& port, GuestMemory& guest, u8 endpoint, IosVector data) {
  const bool out = endpoint == 0x02;
  switch (port.phase) {
    case TransportPhase::Command: {
      if (!out || data.size != kCommandWrapperSize) return kStorageInvalid;
      const auto wrapper = *guest.buffer(data.address, data.size);
      if (load_le32(wrapper.data()) != kCommandSignature) return kStorageInvalid;
      Command{port, wrapper}.process();
      return kCommandWrapperSize;
    }
    case TransportPhase::FromHost: return out ? from_host(port, guest, data) : kStorageInvalid;
    case TransportPhase::ToHost: return out ? kStorageInvalid : to_host(port, guest, data);
    case TransportPhase::Status: return out ? kStorageInvalid : status(port, guest, data);
  }
  return kStorageInvalid;
}

}  // namespace sablon::ios
