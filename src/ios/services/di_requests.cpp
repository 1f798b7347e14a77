// "/dev/di": the guest's drive requests, carried out on the machine's DVD interface. Commands with a
// transfer run with the drive's own timing and are completed by the executor; disc reads complete at once.
#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "base/checked_range.hpp"
#include "ios/request_args.hpp"

namespace sablon::ios {

namespace {

// DI results.
constexpr s32 kDiSuccess = 1;
constexpr s32 kDiDriveError = 2;
constexpr s32 kDiInvalid = 32;

// The exact size is required for each ioctl, so words 0 to 7 and bytes 0 to 31 can be read without
// further checks once run has passed its first line.
constexpr u32 kDiInputSize = 32;
// 16 MiB; a transfer of exactly this length is still accepted.
constexpr u32 kMaxTransfer = 0x1000000;

enum DiIoctl : u32 {
  kInquiry = 0x12,
  kReadDiscId = 0x70,
  kRead = 0x71,
  kWaitForCover = 0x79,
  kGetCover = 0x7A,
  kClearInterrupts = 0x7E,
  kGetImmediate = 0x84,
  kClearCover = 0x85,
  kCoverToggle = 0x86,
  kDiscInserted = 0x88,
  kCoverSet = 0x89,
  kReset = 0x8A,
  kUnencryptedRead = 0x8D,
  kGetStatus = 0x95,
  kGetControl = 0x96,
  kReportKey = 0xA4,
  kRequestError = 0xE0,
};

struct ByteRange {
  u64 first;
  u64 end;
};
// The parts of a disc an unencrypted read may reach.
constexpr std::array kUnencryptedWindows{ByteRange{0, 0x50000}, ByteRange{0x118280000, 0x118280020},
                                         ByteRange{0x1FB500000, 0x1FB500020}};

// Lives for one request and mostly holds references, so it must not outlive the context. What has
// to survive until completion is written to the di_ fields of the state.
class DiRequest {
 public:
  // Dereferences state.di, which must not be null; the router gives out a drive descriptor only
  // when it is set.
  explicit DiRequest(const RequestContext& context)
      : context_(context), state_(context.state), args_(context), drive_(*context.state.di) {}

  Answer run() {
    if (args_.in_length() != kDiInputSize || !args_.in_usable(kDiInputSize)) return result(kDiInvalid);
    const u8 command = args_.in_byte(0);
    switch (args_.number()) {
      case kInquiry:
      case kReadDiscId:
      case kUnencryptedRead:
      case kReportKey:
      case kRequestError: return transfer(command);
      case kRead: return disc_read(command);
      case kWaitForCover:
        // A cover wait shares the single in-flight slot with transfers, so it cannot be accepted
        // while one of them runs.
        if (busy()) return Answer::DriveBusy;
        hold(DiInFlight::CoverWait);
        return Answer::Kept;
      // The register is read before value checks the output buffer, so the read takes place even
      // when the guest is then told kDiInvalid.
      case kGetCover: return value(reg(kDiCover));
      case kGetImmediate: return value(reg(kDiImmediate));
      case kGetStatus: return value(reg(kDiStatus));
      case kGetControl: return value(reg(kDiControl));
      case kDiscInserted: return value(drive_.disc_inserted() ? 2 : 1);
      case kClearCover:
        reg(kDiCover);
        set(kDiCover, 0);
        return result(kDiSuccess);
      // Keeps only bit 1 of the old value and sets bit 2: 7 becomes 6, and 5 becomes 4.
      case kCoverToggle: set(kDiCover, (reg(kDiCover) & 2) | 4); return result(kDiSuccess);
      case kCoverSet:
        reg(kDiCover);
        set(kDiCover, 2);
        return result(kDiSuccess);
      case kReset:
        drive_.reset_drive(args_.in_word(1) != 0);
        clear_interrupts();
        return result(kDiSuccess);
      case kClearInterrupts: clear_interrupts(); return result(kDiSuccess);
      default:
        std::fprintf(stderr, "native IOS unsupported DI ioctl=%02x\n", args_.number());
        return Answer::Unsupported;
    }
  }

 private:
  Answer result(s32 value) {
    state_.result = value;
    return Answer::Answered;
  }
  bool busy() const { return state_.di_in_flight != DiInFlight::None || drive_.busy(); }
  u32 reg(u32 address) { return drive_.read_register(context_.guest.cpu(), address); }
  void set(u32 address, u32 value) { drive_.write_register(context_.guest.cpu(), address, value); }
  void clear_interrupts() {
    set(kDiStatus, kDiStatusClearInterrupts);
    set(kDiCover, 0);
  }
  // Records which message to complete and on which descriptor. The router's close refuses that
  // descriptor until the slot is None again.
  void hold(DiInFlight kind) {
    state_.di_message = context_.request.address;
    state_.di_descriptor = context_.request.descriptor;
    state_.di_in_flight = kind;
  }

  // Answers a query with one word; a longer output buffer is accepted and only its first 4 bytes
  // are written.
  Answer value(u32 word) {
    if (args_.out_length() < 4 || !args_.out_usable(4)) return result(kDiInvalid);
    args_.store_out(0, word);
    return result(kDiSuccess);
  }

  // Checks everything first and touches the drive only for a valid request, then programs the
  // registers and leaves the request held.
  Answer transfer(u8 command) {
    if (busy()) return Answer::DriveBusy;
    const u32 number = args_.number();
    const u32 out = args_.out();
    u32 length = 32;
    bool valid = true;
    if (number == kRequestError) {
      length = 4;
      valid = args_.out_length() >= 4 && out % 4 == 0;
    } else {
      // Only the unencrypted read chooses its length, in input word 1; the others move 32 bytes.
      // The output must match exactly and be 32-byte aligned.
      if (number == kUnencryptedRead) length = args_.in_word(1);
      valid = length <= kMaxTransfer && args_.out_length() == length && out % 32 == 0;
    }
    // The first input byte must repeat the ioctl number.
    valid = valid && args_.out_usable(length) && command == number;
    if (valid && number == kUnencryptedRead) {
      // The offset is in units of 4 bytes and needs 64 bits: 0x460A0000 becomes 0x118280000, the
      // start of the second window, where a length of 32 just fits and 64 is refused.
      const u64 first = u64{args_.in_word(2)} * 4;
      valid = std::any_of(kUnencryptedWindows.begin(), kUnencryptedWindows.end(), [&](const ByteRange& window) {
        return first >= window.first && range_within(first - window.first, length, window.end - window.first);
      });
    }
    if (!valid) return result(kDiInvalid);

    // The guest's three words are loaded as they are and the cases below replace some of them. The
    // control register is written last, after command, address and length are in place.
    clear_interrupts();
    set(kDiCommand0, args_.in_word(0));
    set(kDiCommand1, args_.in_word(1));
    set(kDiCommand2, args_.in_word(2));
    // Drops the top three address bits for the drive: 0x90001000 becomes 0x10001000.
    const u32 dma = out & 0x1FFFFFFF;
    switch (number) {
      case kReadDiscId: set(kDiCommand0, 0xA8000040); break;
      // Input byte 7, the low byte of word 1, lands in bits 16 to 23: a value of 4 gives
      // 0xA4040000.
      case kReportKey:
        set(kDiCommand0, 0xA4000000 | u32{args_.in_byte(7)} << 16);
        set(kDiCommand1, args_.in_word(2) & 0x00FFFFFF);
        set(kDiCommand2, 0);
        break;
      case kUnencryptedRead:
        set(kDiCommand0, 0xA8000000);
        set(kDiCommand1, args_.in_word(2));
        set(kDiCommand2, length);
        break;
      default: break;
    }
    set(kDiDmaAddress, dma);
    set(kDiDmaLength, length);
    set(kDiControl, number == kRequestError ? 1 : 3);
    // Keeps the guest's own address, not the masked one given to the drive.
    state_.di_output = out;
    state_.di_read_immediate = number == kRequestError;
    hold(DiInFlight::Command);
    return Answer::Kept;
  }

  // Reads through the disc object instead of the drive registers, so the result is ready on return
  // and nothing is held.
  Answer disc_read(u8 command) {
    if (busy()) return Answer::DriveBusy;
    const u32 length = args_.in_word(1);
    const u32 out = args_.out();
    if (!state_.disc || command != kRead || args_.out_length() != length || length > kMaxTransfer || out % 32 != 0 ||
        !args_.out_usable(length)) {
      return result(kDiInvalid);
    }
    std::vector<u8> buffer;
    try {
      // One byte is reserved for an empty read so that data() is not null; the span below still
      // has length 0.
      buffer.resize(length == 0 ? 1 : length);
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "native IOS DI read buffer of %u bytes could not be allocated\n", length);
      return Answer::Unsupported;
    }
    const std::span<u8> bytes{buffer.data(), length};
    // The data goes to a host buffer first, so a failed read leaves the guest's output unchanged.
    if (!state_.disc->read(u64{args_.in_word(2)} * 4, bytes)) return result(kDiDriveError);
    context_.guest.store(out, bytes);
    return result(kDiSuccess);
  }

  const RequestContext& context_;
  WiiIosNativeState& state_;
  IoctlArgs args_;
  WiiDrive& drive_;
};

}  // namespace

Answer di_ioctl(const RequestContext& context) { return DiRequest{context}.run(); }

}  // namespace sablon::ios
