// The guest side of "/dev/usb/kbd": one message queue per open descriptor, fed from the host report at
// every flush, and the pending read of each descriptor, answered by the executor with the oldest message.
#include <new>

#include "base/big_endian.hpp"
#include "ios/host_records.hpp"
#include "ios/request_args.hpp"

namespace sablon::ios {

namespace {

constexpr u32 kRequestRecordSize = 32;

}  // namespace

// Gives -1 for a corrupt queue, 0 when some queue had no room for its messages, otherwise 1.
// Calling it again with an unchanged report adds nothing to queues that already took it.
// keyboard_open and keyboard_deliver hold the RequestLock around it.
int keyboard_flush(WiiIosHostState& record) {
  KeyboardReport report = record.keyboard_report;
  wii_peripherals_keyboard_input(record.peripherals, report.data());
  // The all-zero report makes each queue that last saw a keyboard take a detach message. Only the
  // local copy is cleared.
  if (!wii_peripherals_keyboard(record.peripherals)) report = {};
  int outcome = 1;
  for (u32 descriptor = 0; descriptor < kIosDescriptors; ++descriptor) {
    WiiKeyboardQueue* queue = record.keyboard_queues[descriptor].get();
    if (!queue || record.keyboard_close_pending[descriptor]) continue;
    if (wii_keyboard_queue_corrupt(queue)) return -1;
    // A full queue does not stop the loop, so the other descriptors still get their messages.
    if (!wii_keyboard_update(queue, report.data())) outcome = 0;
  }
  return outcome;
}

s32 keyboard_open(WiiIosNativeState& state, u32 descriptor) {
  RequestLock lock;
  WiiIosHostState* record = find_or_create_host_record(&state);
  // While an earlier close waits for its read to be answered, the descriptor still owns the old
  // queue and cannot be opened again.
  if (!record || record->keyboard_close_pending[descriptor]) return kIosNoMemory;
  record->keyboard_queues[descriptor].reset(new (std::nothrow) WiiKeyboardQueue{});
  if (!record->keyboard_queues[descriptor]) return kIosNoMemory;
  // The new queue starts from an all-zero report, so a keyboard already present gives it an attach
  // message here.
  keyboard_flush(*record);
  return 0;
}

void keyboard_close(WiiIosNativeState& state, u32 descriptor) {
  RequestLock lock;
  WiiIosHostState* record = find_host_record(&state);
  if (!record) return;
  if (state.keyboard_reads[descriptor] != 0) {
    // The pending read still needs an answer, so the queue stays until keyboard_deliver ends that
    // read with kIosInvalid and frees it.
    record->keyboard_close_pending[descriptor] = true;
  } else {
    record->keyboard_queues[descriptor].reset();
  }
}

Answer keyboard_request(const RequestContext& context) {
  WiiIosNativeState& state = context.state;
  const IosRequest& request = context.request;
  switch (request.command) {
    case kIosIoctl: {
      const IoctlArgs args{context};
      if (args.out_length() < kKeyboardMessageSize || !args.out_usable(args.out_length())) {
        return answered(state, kIosInvalid);
      }
      u32& pending = state.keyboard_reads[request.descriptor];
      if (pending != 0) return answered(state, kIosAlreadyRegistered);
      // Only the address is kept, and zero stands for no read. Answer::Kept leaves the request
      // open until keyboard_deliver finds a message for it.
      pending = request.address;
      return Answer::Kept;
    }
    case kIosWrite: {
      const u32 length = request.length();
      const auto data = context.guest.buffer(request.buffer(), length);
      // The length is tested first, so the four-byte load stays inside the buffer. Bytes after the
      // first word are not looked at.
      if ((length != 5 && length != 8) || !data || load_be32(data->data()) != 0) return answered(state, kIosInvalid);
      return answered(state, 0);
    }
    default: return answered(state, kIosInvalid);
  }
}

// Answers at most one read per call, the lowest ready descriptor first: 1 with `message` and
// `outcome` set, 0 when no read can be answered, -1 for a corrupt queue or an unreadable request
// record.
int keyboard_deliver(WiiIosNativeState& state, GuestMemory& guest, u32& message, s32& outcome) {
  for (u32 descriptor = 0; descriptor < kIosDescriptors; ++descriptor) {
    const u32 read = state.keyboard_reads[descriptor];
    if (read == 0) continue;
    std::array<u8, kKeyboardMessageSize> event{};
    bool closed = false;
    {
      RequestLock lock;
      WiiIosHostState* record = find_host_record(&state);
      if (!record) continue;
      if (keyboard_flush(*record) < 0) return -1;
      if (record->keyboard_close_pending[descriptor]) {
        record->keyboard_close_pending[descriptor] = false;
        record->keyboard_queues[descriptor].reset();
        closed = true;
      } else {
        // With nothing queued the read stays pending and the next descriptor gets its turn.
        if (!wii_keyboard_pop(record->keyboard_queues[descriptor].get(), event.data())) continue;
        // A slot became free: the report that did not fit may fit now.
        if (keyboard_flush(*record) < 0) return -1;
      }
    }
    const auto record = guest.buffer(read, kRequestRecordSize);
    if (!record) return -1;
    // The request is parsed again from guest memory, which may have changed since the read was
    // kept, so size and buffer are checked once more before the store.
    const IosRequest pending = IosRequest::parse(*record, read);
    outcome = kIosInvalid;
    if (!closed && pending.out_length() >= kKeyboardMessageSize &&
        guest.buffer(pending.out_address(), pending.out_length())) {
      guest.store(pending.out_address(), event);
      outcome = 0;
    }
    // Frees the descriptor for its next read; until then a second one gets kIosAlreadyRegistered.
    state.keyboard_reads[descriptor] = 0;
    message = read;
    return 1;
  }
  return 0;
}

}  // namespace sablon::ios
