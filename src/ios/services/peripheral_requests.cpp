// Requests on the SD slot and the USB host and devices: the SD insertion and removal events, kept here
// with the executor, and the hand-over of everything else to the storage peripherals of the host record.
#include <cstdio>

#include "ios/host_records.hpp"
#include "ios/request_args.hpp"
#include "ios/trace.hpp"

namespace sablon::ios {

namespace {

constexpr u32 kSdEventRecordSize = 36;
constexpr u32 kRegisterEvent = 0x40;
constexpr u32 kUnregisterEvent = 0x41;
constexpr u32 kEventInsertion = 1;
constexpr u32 kEventRemoval = 2;

}  // namespace

// Registration either finishes at once or keeps the message. Asking for insertion with a card
// present, or for removal with the slot empty, is answered immediately with the event number.
// Otherwise the address and descriptor are stored and Answer::Kept leaves the message open. One
// registration can wait at a time, marked by a nonzero sd_event_message.
Answer sd_event_ioctl(const RequestContext& context) {
  WiiIosNativeState& state = context.state;
  const IoctlArgs args{context};
  if (args.in_length() < kSdEventRecordSize || !args.in_usable(args.in_length()) ||
      (args.out_length() != 0 && !args.out_usable(args.out_length()))) {
    return answered(state, kIosInvalid);
  }
  const u32 command = args.in_word(0);
  const u32 event = args.in_word(3);
  if (ios_trace()) std::fprintf(stderr, "SDIO command=%02x event=%u\n", command, event);
  if (command == kRegisterEvent) {
    if (event != kEventInsertion && event != kEventRemoval) return answered(state, kIosInvalid);
    if (state.sd_event_message != 0) return answered(state, kIosAlreadyRegistered);
    bool present = false;
    {
      RequestLock lock;
      WiiIosHostState* record = find_or_create_host_record(&state);
      if (!record) return answered(state, kIosNoMemory);
      record->sd_event_kind = event;
      present = wii_peripherals_sd_present(record->peripherals);
      // A swap before this registration concerns no card the guest is waiting on.
      wii_peripherals_take_sd_swap(record->peripherals);
    }
    // Event 1 with a card present compares true with true and answers 1; event 2 with a card
    // present compares false with true and waits.
    if ((event == kEventInsertion) == present) return answered(state, static_cast<s32>(event));
    state.sd_event_message = context.request.address;
    state.sd_event_descriptor = context.request.descriptor;
    return Answer::Kept;
  }
  if (command == kUnregisterEvent) {
    if (state.sd_event_message == 0 || state.sd_event_descriptor != context.request.descriptor) {
      return answered(state, kIosInvalid);
    }
    // The kept message gets no reply here; the flag marks it for cancellation, and only the
    // descriptor that registered gets this far.
    state.sd_event_cancel = true;
    return answered(state, 0);
  }
  return peripheral_submission(context, kKindSd);
}

Answer peripheral_submission(const RequestContext& context, u8 kind) {
  WiiIosNativeState& state = context.state;
  int answer = 0;
  {
    RequestLock lock;
    WiiIosHostState* record = find_or_create_host_record(&state);
    WiiPeripherals* peripherals = record ? ensure_peripherals(*record) : nullptr;
    if (peripherals) {
      // The current keyboard report goes in ahead of the request, under the same lock, so the
      // request is served against up-to-date keys.
      wii_peripherals_keyboard_input(peripherals, record->keyboard_report.data());
      answer = wii_peripherals_submit(peripherals, context.guest.cpu(), context.record.data(), context.request.address,
                                      kind, &state.result);
    }
  }
  // Zero means that there were no peripherals or that they did not take the request. Any other
  // value is already an Answer code, with its result in state.result.
  if (answer == 0) return unsupported(context);
  return static_cast<Answer>(answer);
}

}  // namespace sablon::ios
