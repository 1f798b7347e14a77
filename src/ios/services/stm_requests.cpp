// "/dev/stm/immediate" and "/dev/stm/eventhook": the state-manager requests (event hook release, video
// dimming, LED mode) and the registration of the event hook the executor replies to when an event fires.
#include <cstdio>

#include "ios/request_args.hpp"

namespace sablon::ios {

namespace {

enum StmIoctl : u32 {
  kRegisterEventHook = 0x1000,
  kReleaseEventHook = 0x3002,
  kVideoDimming = 0x5001,
  kLedMode = 0x6002,
};

constexpr u32 kStmRecordSize = 32;
constexpr u32 kDimmingAllowedBits = 0xBF;
constexpr u32 kDimmingDimmed = 0x80;
// The one value of the first word that is accepted with the 0x80 bit set.
constexpr u32 kDimmingDimmedValue = 0x92;
constexpr u32 kGpioLedBit = 0x20;
constexpr u32 kMaxLedMode = 2;

// Computes the new words in local copies and stores them only once the whole change is accepted,
// so a refused request leaves both the block and the guest's output as they were. Input words 0 to
// 2 are bits to set, words 4 to 6 masks of bits to keep. state.video_dimming must not be null,
// which stm_immediate_ioctl checks.
Answer video_dimming(const RequestContext& context) {
  WiiIosNativeState& state = context.state;
  const IoctlArgs args{context};
  if (!aligned(args.in()) || args.in_length() < kStmRecordSize || !args.in_usable(kStmRecordSize) ||
      !aligned(args.out()) || args.out_length() < kStmRecordSize || !args.out_usable(kStmRecordSize)) {
    return answered(state, kIosInvalid);
  }
  WiiVideoDimming& block = *state.video_dimming;
  u32 set[3];
  u32 keep[3];
  u32 current[3];
  u32 next[3];
  for (u32 i = 0; i < 3; ++i) {
    set[i] = args.in_word(i);
    keep[i] = args.in_word(4 + i);
    current[i] = block.words[i];
    // With current 0x12, keep 0xFFFFFFFF and set 0x80 this gives 0x92, the dimmed value accepted
    // below.
    next[i] = (current[i] & keep[i]) | set[i];
  }
  const bool dimmed = (next[0] & kDimmingDimmed) != 0;
  // Words 1 and 2 may appear in a request but must come out unchanged. In word 0, bit 0x40 and
  // everything above bit 7 must be clear.
  bool accepted = (next[0] & ~kDimmingAllowedBits) == 0 && (next[0] == kDimmingDimmedValue || !dimmed) &&
                  next[1] == current[1] && next[2] == current[2];
  // The callback is asked only when the dimmed bit flips, and it may refuse. Without a callback a
  // flip is refused as well.
  if (accepted && dimmed != ((current[0] & kDimmingDimmed) != 0)) {
    accepted = block.changed && block.changed(block.context, dimmed);
  }
  if (!accepted) {
    std::fprintf(stderr, "native IOS unsupported video control set=%08x/%08x/%08x keep=%08x/%08x/%08x\n", set[0],
                 set[1], set[2], keep[0], keep[1], keep[2]);
    return Answer::Unsupported;
  }
  u32 kept_mask = 0;
  for (u32 i = 0; i < 3; ++i) {
    block.words[i] = next[i];
    // The guest receives the value from before the change.
    args.store_out(4 * i, current[i]);
    if (keep[i] != 0xFFFFFFFF) kept_mask |= 1u << i;
  }
  args.store_out(12, kept_mask);
  return answered(state, 0);
}

Answer led_mode(const RequestContext& context) {
  WiiIosNativeState& state = context.state;
  const IoctlArgs args{context};
  if (args.in_length() != kStmRecordSize || !args.in_usable(kStmRecordSize) || args.out_length() != kStmRecordSize ||
      !args.out_usable(kStmRecordSize)) {
    return answered(state, kIosInvalid);
  }
  const u32 mode = args.in_word(0);
  if (mode > kMaxLedMode) return answered(state, kIosInvalid);
  state.led_mode = mode;
  // Mode 0 also clears the LED bit in the GPIO output; modes 1 and 2 are only recorded.
  if (mode == 0 && state.gpio_output) *state.gpio_output &= ~kGpioLedBit;
  return answered(state, 0);
}

}  // namespace

Answer stm_immediate_ioctl(const RequestContext& context) {
  WiiIosNativeState& state = context.state;
  switch (context.request.number()) {
    case kReleaseEventHook:
      // This result stands when no hook is waiting, which includes a second release, since the
      // first one has set event_hook_fired.
      state.result = kIosNoDevice;
      if (state.event_hook_registered && !state.event_hook_fired) {
        context.guest.store32(state.event_hook_output, 0);
        // The registration itself stays set, so stm_event_hook_ioctl goes on refusing a new hook
        // for as long as event_hook_registered is true.
        state.event_hook_fired = true;
        state.result = 0;
      }
      return Answer::Answered;
    case kVideoDimming: return state.video_dimming ? video_dimming(context) : unsupported(context);
    case kLedMode: return led_mode(context);
    default: return unsupported(context);
  }
}

Answer stm_event_hook_ioctl(const RequestContext& context) {
  WiiIosNativeState& state = context.state;
  if (context.request.number() != kRegisterEventHook) return unsupported(context);
  if (state.event_hook_registered) return answered(state, kIosAlreadyRegistered);
  const IoctlArgs args{context};
  // Checked at registration because the word is written later, while serving a different request
  // that carries no such buffer.
  if (args.out_length() < 4 || !args.out_usable(4)) return answered(state, kIosInvalid);
  state.event_hook_message = context.request.address;
  state.event_hook_output = args.out();
  state.event_hook_descriptor = context.request.descriptor;
  state.event_hook_registered = true;
  state.event_hook_fired = false;
  return Answer::Kept;
}

}  // namespace sablon::ios
