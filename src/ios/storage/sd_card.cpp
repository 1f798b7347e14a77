// The SD slot: a register file standing for the slot's host controller, card reset, clock and status
// requests, and the SD memory-card commands that read and write 512-byte blocks of the attached image.
#include <algorithm>
#include <bit>
#include <utility>

#include "base/big_endian.hpp"
#include "base/checked_range.hpp"
#include "ios/storage/sd_capacity.hpp"
#include "ios/storage/storage_devices.hpp"

namespace sablon::ios {

namespace {

// Requests arrive at serve_sd, which splits them by IOS command into serve_ioctl and serve_ioctlv.
// Register, reset, clock and status calls are answered there directly, while card commands from
// both routes become an SdCommand that parses a guest record, runs it against the image and stores
// the response last. The ready and selected flags and the application-command prefix live in
// WiiPeripherals and so carry over from one request to the next. A handler that returns 1 without
// assigning `result` leaves it at -4, which is how malformed requests are refused.
enum SdIoctl : u32 {
  kWriteRegister = 1,
  kReadRegister = 2,
  kResetCard = 4,
  kSetClock = 6,
  kSendCommand = 7,
  kStatus = 11,
  kOperatingConditions = 12,
};

constexpr u32 kCommandRecordSize = 36;
constexpr u32 kRegisterRecordSize = 24;
constexpr u32 kClockControlRegister = 0x2C;
constexpr u32 kSoftwareResetRegister = 0x2F;
constexpr u32 kClockEnable = 1u << 0;
constexpr u32 kClockStable = 1u << 1;

// CMD3 hands this out, and CMD7 accepts only this address or 0, so the two must agree.
constexpr u32 kCardAddress = 0x00010000;  // relative card address 1
constexpr u32 kStatusTransfer = 0x00000900;
constexpr u32 kStatusTransferAppCommand = 0x00000920;
constexpr u32 kStatusStandBy = 0x00000700;
constexpr u32 kConditionsStandard = 0x80FF8000;
constexpr u32 kConditionsHighCapacity = 0xC0FF8000;

constexpr u32 kSlotStatusInserted = 0x00010001;
constexpr u32 kSlotStatusWriteProtected = 0x4;
constexpr u32 kSlotStatusHighCapacity = 0x100000;

// 0x8000 blocks of 512 bytes are 16 MiB, the same as kStorageVectorLimit, and the byte length of a
// transfer therefore fits a u32.
constexpr u32 kMaxBlocks = 0x8000;
constexpr u32 kBlockSize = 512;

// A guest range. For a response, length 0 means that none is wanted; for transfer data, address 0
// means that the address in the command record is used instead.
struct Buffer {
  u32 address = 0;
  u32 length = 0;
};

u32 conditions(const Image& image) {
  return sd_high_capacity(image.size) ? kConditionsHighCapacity : kConditionsStandard;
}

// An empty slot reads as 0. A write-protected high-capacity card reads as 0x00010001 | 0x4 |
// 0x100000 = 0x00110005.
u32 slot_status(const WiiPeripherals& p) {
  if (!p.sd_image) return 0;
  u32 status = kSlotStatusInserted;
  if (p.sd_image->read_only) status |= kSlotStatusWriteProtected;
  if (sd_high_capacity(p.sd_image->size)) status |= kSlotStatusHighCapacity;
  return status;
}

// The ends are computed in 64 bits, so a range reaching the top of the 32-bit space does not wrap.
// Ranges that merely touch do not overlap: 0x1000 with length 0x200 and a range starting at 0x1200
// give false.
bool ranges_overlap(u32 a, u64 a_length, u32 b, u64 b_length) {
  return u64{a} < u64{b} + b_length && u64{b} < u64{a} + a_length;
}

// Carries out one card command and is built anew for each request. The record must hold at least
// kCommandRecordSize bytes, which both callers check before constructing it.
class SdCommand {
 public:
  SdCommand(WiiPeripherals& p, GuestMemory& guest, std::span<const u8> record, Buffer response, Buffer data)
      : p_(p), guest_(guest), record_(record), response_(response), data_(data) {}

  // False when the command index is not one the card answers.
  bool run(s32& result) {
    // The response range is checked before anything is executed, so a bad one changes neither card
    // state nor image, and a preceding CMD55 stays in force.
    if (response_.length != 0 && (response_.length < 4 || !guest_.buffer(response_.address, response_.length))) {
      return true;
    }
    if (!p_.sd_image) {
      result = kStorageNoDevice;
      return true;
    }
    // The index is at byte 0, the argument at 12, the block count at 16, the block size at 20 and
    // the fallback data address at 24.
    BigEndianReader in{record_};
    index_ = in.u32();
    in.skip(8);
    argument_ = in.u32();
    block_count_ = in.u32();
    block_size_ = in.u32();
    fallback_data_ = in.u32();
    // Taking the prefix clears it, so CMD55 affects just the next command that gets this far.
    // CMD55 itself sets the flag again later, in execute.
    app_command_ = std::exchange(p_.sd_app_command, false);

    const auto outcome = execute();
    if (!outcome) return false;
    if (*outcome != kStorageOk) {
      result = *outcome;
      return true;
    }
    // Responses are 16 bytes internally. A guest buffer of 4 to 15 bytes gets the leading part,
    // and a longer one is written no further than byte 15.
    if (response_.length != 0) {
      guest_.store(response_.address, {response_bytes_.data(), std::min<std::size_t>(response_.length, 16)});
    }
    result = kStorageOk;
    return true;
  }

 private:
  // Puts the word big-endian in the first four response bytes and zeroes the other twelve.
  s32 respond(u32 word) {
    response_bytes_ = {};
    store_be32(response_bytes_.data(), word);
    return kStorageOk;
  }

  // An empty optional means an unknown command index and ends up as "not served"; a refused
  // argument is instead a result for the guest.
  std::optional<s32> execute() {
    const Image& image = *p_.sd_image;
    switch (index_) {
      case 0: p_.sd_selected = false; return respond(0);
      case 2:
      case 10: return identification();
      case 3: return respond(kCardAddress);
      case 6:
        if (!app_command_ || (argument_ != 0 && argument_ != 2)) return kStorageInvalid;
        return respond(kStatusTransferAppCommand);
      case 7:
        if ((argument_ & ~kCardAddress) != 0) return kStorageInvalid;
        p_.sd_selected = argument_ != 0;
        // The status tells the state in which the card received the command: stand-by when it is
        // being selected, transfer when it is being deselected.
        return respond(p_.sd_selected ? kStatusStandBy : kStatusTransfer);
      case 8:
        // Bits 11..8 must be 1, and the whole argument is echoed: 0x1AA passes because 0x1AA >> 8
        // is 1, and 0x1AA comes back.
        if (((argument_ >> 8) & 0xF) != 1) return kStorageInvalid;
        return respond(argument_);
      case 9: {
        const auto csd = sd_capacity_response(image.size);
        if (!csd) return kStorageInvalid;
        response_bytes_ = *csd;
        return kStorageOk;
      }
      case 12:
      case 13: return respond(kStatusTransfer);
      case 16:
        if (argument_ != kBlockSize) return kStorageInvalid;
        p_.sd_block_length = kBlockSize;
        return respond(kStatusTransfer);
      case 17:
      case 18: return transfer(/*write=*/false);
      case 24:
      case 25: return transfer(/*write=*/true);
      case 41:
        if (!app_command_) return kStorageInvalid;
        p_.sd_ready = true;
        return respond(conditions(image));
      case 55: p_.sd_app_command = true; return respond(kStatusTransferAppCommand);
      default: return std::nullopt;
    }
  }

  // The sector count replaces bytes 8 to 11, so cards of different sizes identify differently; a 1
  // GiB image puts 0x00200000 there.
  s32 identification() {
    const u32 sectors = static_cast<u32>(p_.sd_image->size / kBlockSize);
    response_bytes_ = {0x15, 's', 'a', 'b', 'l', 'o', 'n', 0x00, 0, 0, 0, 0, 0x01, 0x00, 0x01, 0x01};
    store_be32(response_bytes_.data() + 8, sectors);
    return kStorageOk;
  }

  // Validates the whole request before touching the image or guest data, then moves the blocks
  // through the host staging buffer.
  s32 transfer(bool write) {
    const bool single = index_ == 17 || index_ == 24;
    if (block_count_ == 0 || block_count_ > kMaxBlocks || block_size_ != kBlockSize || (single && block_count_ != 1)) {
      return kStorageInvalid;
    }
    const u32 length = block_count_ * kBlockSize;
    u32 address = fallback_data_;
    // The ioctlv route may supply a data vector, whose size must match the block count exactly.
    // The ioctl route passes none and takes the address from the record.
    if (data_.address != 0) {
      if (data_.length != length) return kStorageInvalid;
      address = data_.address;
    }
    const auto guest_bytes = guest_.buffer(address, length);
    if (!guest_bytes) return kStorageInvalid;

    Image& image = *p_.sd_image;
    // Standard cards are addressed in bytes, high-capacity cards in blocks. Argument 0x400 is byte
    // 1024 on the former and byte 0x400 * 512 = 0x80000 on the latter.
    u64 offset = argument_;
    if (sd_high_capacity(image.size)) {
      offset = u64{argument_} * kBlockSize;
    } else if (offset % kBlockSize != 0) {
      return kStorageInvalid;
    }
    if (!range_within(offset, length, image.size)) return kStorageInvalid;
    // The response is stored after the data and would overwrite it if they shared memory. Physical
    // addresses are compared because two different guest addresses can name the same memory. Both
    // dereferences rely on the earlier buffer checks.
    if (response_.length != 0) {
      const u32 response_physical = *guest_.physical(response_.address);
      const u32 data_physical = *guest_.physical(address);
      if (ranges_overlap(response_physical, response_.length, data_physical, length)) return kStorageInvalid;
    }
    std::vector<u8>& staging = p_.staging;
    staging.resize(length);
    if (write) {
      if (image.read_only) return kStorageReadOnly;
      std::copy(guest_bytes->begin(), guest_bytes->end(), staging.begin());
      // Success is reported only once the flush has succeeded too. After a failure the image may
      // already hold some of the new data.
      if (!image.write(offset, staging) || !image.flush()) return kStorageIoFailure;
    } else {
      // The blocks are read completely into staging first, so a failed read leaves the guest's
      // buffer as it was.
      if (!image.read(offset, staging)) return kStorageIoFailure;
      guest_.store(address, staging);
    }
    return respond(kStatusTransfer);
  }

  WiiPeripherals& p_;
  GuestMemory& guest_;
  std::span<const u8> record_;
  Buffer response_;
  Buffer data_;
  u32 index_ = 0;
  u32 argument_ = 0;
  u32 block_count_ = 0;
  u32 block_size_ = 0;
  u32 fallback_data_ = 0;
  bool app_command_ = false;
  std::array<u8, 16> response_bytes_{};
};

// With an output address this reads, without one it writes. The record holds the offset at byte 0,
// the width at 12 and the value at 16; the offset picks one u32 cell of sd_registers.
s32 register_access(WiiPeripherals& p, GuestMemory& guest, std::span<const u8> record, std::optional<u32> output) {
  BigEndianReader in{record};
  const u32 offset = in.u32();
  in.skip(8);
  const u32 width = in.u32();
  const u32 value = in.u32();
  if (offset >= p.sd_registers.size() || (width != 1 && width != 2 && width != 4)) return kStorageInvalid;
  // Width 4 is handled apart because shifting a 32-bit value by 32 is undefined. Width 2 gives
  // 0xFFFF.
  const u32 mask = width == 4 ? 0xFFFFFFFF : (1u << (width * 8)) - 1;
  u32& slot = p.sd_registers[offset];
  if (output) {
    guest.store32(*output, slot & mask);
    return kStorageOk;
  }
  if (offset == kClockControlRegister) {
    const u32 stored = value & mask;
    // The stable bit follows the enable bit at once, whatever the guest wrote to it: writing 1
    // stores 3, and writing 2 stores 0. A guest polling for a stable clock does not have to wait.
    slot = (stored & ~kClockStable) | ((stored & kClockEnable) ? kClockStable : 0);
  } else if (offset == kSoftwareResetRegister) {
    slot = 0;  // a reset completes at once
  } else {
    slot = value & mask;
  }
  return kStorageOk;
}

int serve_ioctl(WiiPeripherals& p, GuestMemory& guest, const StorageRequest& request, s32& result) {
  std::optional<std::span<u8>> input;
  if (request.in_length() != 0) {
    input = guest.buffer(request.in_address(), request.in_length());
    if (!input) return 1;
  }
  const bool has_output = request.out_length() != 0;
  if (has_output && !guest.buffer(request.out_address(), request.out_length())) return 1;
  const u32 in_length = request.in_length();
  const u32 out_length = request.out_length();
  const u32 out = request.out_address();
  // Answers requests that take no input and return one word; any other shape keeps the result at
  // -4.
  auto word_reply = [&](u32 word) {
    if (!has_output || out_length < 4 || in_length != 0) return;
    guest.store32(out, word);
    result = kStorageOk;
  };
  switch (request.number()) {
    case kWriteRegister:
      if (!has_output && in_length >= kRegisterRecordSize) result = register_access(p, guest, *input, std::nullopt);
      return 1;
    case kReadRegister:
      if (has_output && in_length >= kRegisterRecordSize && out_length >= 4) {
        result = register_access(p, guest, *input, out);
      }
      return 1;
    case kResetCard:
      // The same shape as in word_reply is required here, so a request about to be refused does
      // not change the card state.
      if (has_output && out_length >= 4 && in_length == 0 && p.sd_image) {
        p.sd_ready = true;
        p.sd_selected = false;
      }
      word_reply(p.sd_image ? kCardAddress : 0);
      return 1;
    case kSetClock:
      if (!has_output && in_length == 4) {
        const u32 clock = load_be32(input->data());
        // Zero needs its own test, as it has no single bit set. Values such as 1, 2 and 4 pass,
        // and 3 is refused.
        if (clock == 0 || std::has_single_bit(clock)) result = kStorageOk;
      }
      return 1;
    case kSendCommand: {
      if (in_length < kCommandRecordSize) return 1;
      SdCommand command{p, guest, *input, {out, out_length}, {}};
      return command.run(result) ? 1 : 0;
    }
    case kStatus: word_reply(slot_status(p)); return 1;
    case kOperatingConditions: word_reply(p.sd_image ? conditions(*p.sd_image) : 0); return 1;
    default: return 0;
  }
}

// The vectors are the command record, the data and the response, in that order. The record can be
// dereferenced because read_storage_vectors has already checked every non-empty vector.
int serve_ioctlv(WiiPeripherals& p, GuestMemory& guest, const StorageRequest& request, s32& result) {
  if (request.number() != kSendCommand || request.in_count() != 2 || request.io_count() != 1) return 1;
  const auto vectors = read_storage_vectors(guest, request);
  if (!vectors) return 1;
  const IosVector& record = (*vectors)[0];
  const IosVector& data = (*vectors)[1];
  const IosVector& response = (*vectors)[2];
  if (record.size < kCommandRecordSize || (response.size >= 1 && response.size <= 3)) return 1;
  const auto record_bytes = guest.buffer(record.address, record.size);
  SdCommand command{p, guest, *record_bytes, {response.address, response.size}, {data.address, data.size}};
  return command.run(result) ? 1 : 0;
}

}  // namespace

int serve_sd(WiiPeripherals& p, GuestMemory& guest, const StorageRequest& request, s32& result) {
  switch (request.command) {
    case kIosIoctl: return serve_ioctl(p, guest, request, result);
    case kIosIoctlv: return serve_ioctlv(p, guest, request, result);
    default: return 0;
  }
}

// Callers dereference guest.buffer on these vectors without a further test, so this check has to
// come first. Empty vectors pass with any address. The count is summed in 64 bits, so two large
// counts cannot wrap to a small one.
std::optional<IosVectors> read_storage_vectors(const GuestMemory& guest, const StorageRequest& request) {
  const u64 count = u64{request.in_count()} + request.io_count();
  auto vectors = read_vectors(guest, request.table(), count);
  if (!vectors) return std::nullopt;
  for (u32 i = 0; i < vectors->count; ++i) {
    const IosVector& v = (*vectors)[i];
    if (v.size > kStorageVectorLimit || (v.size != 0 && !guest.buffer(v.address, v.size))) return std::nullopt;
  }
  return vectors;
}

}  // namespace sablon::ios
