// "/dev/net/kd/time" and "/dev/net/kd/request": the network-time clock (UTC seconds running at the guest
// clock from a base cycle, and the RTC counter the guest sets), and the network-request service, which
// answers as a console without a configured connection does.
#include <algorithm>
#include <cstdio>

#include "ios/fs/wii_side_files.hpp"
#include "ios/request_args.hpp"

namespace sablon::ios {

namespace {

constexpr u64 kCyclesPerSecond = 729'000'000;

enum KdTimeIoctl : u32 { kGetUtc = 0x14, kSetUtc = 0x15, kSetRtc = 0x17, kGetTimeDifference = 0x18 };
enum KdRequestIoctl : u32 {
  kSuspendScheduler = 1,
  kSuspendSchedulerWord = 2,
  kResumeScheduler = 3,
  kExecuteTrigger = 8,
  kExecuteTriggerFor = 9,
  kNotifyTrigger = 0x0D,
  kGenerateUserId = 0x0F,
  kGetScheduleState = 0x1E,
  kQueryServer = 0x22,
  kShutdown = 0x28,
};

constexpr s32 kKdNotConnected = -39;
constexpr s32 kKdBusy = -3;

// Whole seconds since the base are added to the stored time: a base of 1000 read 1,458,000,000
// cycles later gives 1002. Because each reading starts from the base again, the dropped fraction
// never accumulates. The caller must ensure that now is not before the base, or the unsigned
// subtraction wraps.
u64 utc_now(const WiiIosNativeState& state, u64 now) {
  return state.utc_seconds + (now - state.utc_base_cycle) / kCyclesPerSecond;
}

// Moves the suspension count up or down and reports the new count in the first output word.
// Callers check beforehand that this word can be written.
Answer scheduler_step(const IoctlArgs& args, WiiIosNativeState& state, bool suspend) {
  if (suspend) {
    // At the top of the positive 32-bit range the count is left alone and the busy code goes in
    // the output word; one more step would make the reported value read as negative.
    if (state.scheduler_counter == 0x7FFFFFFF) {
      args.store_out(0, static_cast<u32>(kKdBusy));
      return answered(state, 0);
    }
    ++state.scheduler_counter;
  } else if (state.scheduler_counter > 0) {
    // A resume without a matching suspend leaves the count at zero, and the answer then reports
    // zero.
    --state.scheduler_counter;
  }
  args.store_out(0, static_cast<u32>(state.scheduler_counter));
  return answered(state, 0);
}

}  // namespace

Answer kd_time_ioctl(const RequestContext& context) {
  WiiIosNativeState& state = context.state;
  const IoctlArgs args{context};
  // Read once, so that the range checks and the arithmetic below work from the same cycle.
  const u64 now = context.guest.now();
  switch (args.number()) {
    case kGetUtc:
    case kGetTimeDifference: {
      // Neither reading is possible until kSetUtc has set the clock. The test against the base
      // cycle is what keeps the subtraction in utc_now from wrapping.
      if (!aligned(args.out()) || args.in_length() != 0 || args.out_length() < 12 ||
          !args.out_usable(args.out_length()) || !state.utc_valid || now < state.utc_base_cycle) {
        return answered(state, kIosInvalid);
      }
      u64 value = utc_now(state, now);
      if (args.number() == kGetTimeDifference) {
        if (!state.rtc_set || now < state.rtc_set_cycle) return answered(state, kIosInvalid);
        // The counter advances from its set value at the same rate as the UTC clock and is cut to
        // 32 bits.
        const u32 rtc = static_cast<u32>(state.rtc_counter + (now - state.rtc_set_cycle) / kCyclesPerSecond);
        // When the counter is ahead of UTC the result wraps to a two's complement negative: 100
        // minus 103 goes out as FFFFFFFF FFFFFFFD.
        value -= rtc;
      }
      args.store_out(0, 0);
      // The 64-bit value follows the status word, high half first.
      args.store_out(4, static_cast<u32>(value >> 32));
      args.store_out(8, static_cast<u32>(value));
      return answered(state, 0);
    }
    case kSetUtc:
      if (args.in_length() < 12 || !args.in_usable(args.in_length()) || !aligned(args.out()) || args.out_length() < 4 ||
          !args.out_usable(args.out_length())) {
        return answered(state, kIosInvalid);
      }
      // Tested before any state changes, so a refused request leaves the earlier clock running.
      if (args.in_word(2) != 0) {
        std::fprintf(stderr, "native IOS unsupported network time set with reserved word %08x\n", args.in_word(2));
        return Answer::Unsupported;
      }
      state.utc_seconds = u64{args.in_word(0)} << 32 | args.in_word(1);
      // Seconds and base cycle belong together: utc_now measures elapsed time from this cycle, so
      // changing one without the other would shift the clock.
      state.utc_base_cycle = now;
      state.utc_valid = true;
      args.store_out(0, 0);
      return answered(state, 0);
    case kSetRtc:
      if (!aligned(args.in()) || args.in_length() < 8 || !args.in_usable(8) || !aligned(args.out()) ||
          args.out_length() < 4 || !args.out_usable(4)) {
        return answered(state, kIosInvalid);
      }
      if (args.in_word(1) != 0) {
        std::fprintf(stderr, "native IOS unsupported RTC set with reserved word %08x\n", args.in_word(1));
        return Answer::Unsupported;
      }
      state.rtc_counter = args.in_word(0);
      // Marks the cycle at which the counter held this value; kGetTimeDifference refuses to answer
      // until rtc_set is true.
      state.rtc_set_cycle = now;
      state.rtc_set = true;
      args.store_out(0, 0);
      return answered(state, 0);
    default: return unsupported(context);
  }
}

Answer kd_request_ioctl(const RequestContext& context) {
  WiiIosNativeState& state = context.state;
  const IoctlArgs args{context};
  // Checks that the whole declared output is usable, not just the minimum, so a case may write up
  // to the length the guest gave.
  auto output = [&](u32 minimum) {
    return aligned(args.out()) && args.out_length() >= minimum && args.out_usable(args.out_length());
  };
  auto input = [&](u32 minimum) {
    return aligned(args.in()) && args.in_length() >= minimum && args.in_usable(args.in_length());
  };
  switch (args.number()) {
    case kExecuteTrigger:
    case kExecuteTriggerFor:
    case kNotifyTrigger:
      if (!output(4) || args.in_length() != 0) return answered(state, kIosInvalid);
      // The service's error travels in the output word while the ioctl itself succeeds with 0; the
      // scheduler and server cases follow the same split.
      args.store_out(0, static_cast<u32>(kKdNotConnected));
      return answered(state, 0);
    case kGetScheduleState:
      if (!output(16) || args.in_length() != 0) return answered(state, kIosInvalid);
      // Between 16 and 256 bytes are cleared, following the declared length; anything beyond 256
      // is left untouched.
      context.guest.store_zero(args.out(), std::min<u32>(args.out_length(), 256));
      return answered(state, 0);
    case kSuspendScheduler:
    case kResumeScheduler:
      if (!output(32) || args.in_length() != 0) return answered(state, kIosInvalid);
      return scheduler_step(args, state, args.number() == kSuspendScheduler);
    case kSuspendSchedulerWord:
      if (!output(4) || !input(4)) return answered(state, kIosInvalid);
      // Only a zero word is handled as a plain suspension. Other values are logged and refused
      // before the count moves.
      if (args.in_word(0) != 0) {
        std::fprintf(stderr, "native IOS unsupported scheduler suspension word %08x\n", args.in_word(0));
        return Answer::Unsupported;
      }
      return scheduler_step(args, state, true);
    case kShutdown:
      // An output buffer is optional, but if one is given it must be aligned and usable, even
      // though nothing is written to it.
      if (!input(4) || (args.out_length() != 0 && !output(0))) return answered(state, kIosInvalid);
      // The request is only recorded in the state here, the value before the flag that announces
      // it.
      state.shutdown_value = args.in_word(0);
      state.shutdown_requested = true;
      return answered(state, 0);
    case kQueryServer:
      if (!aligned(args.in()) || args.in_length() < 4 || !args.in_usable(4) || !aligned(args.out()) ||
          args.out_length() < 4 || !args.out_usable(4)) {
        return answered(state, kIosInvalid);
      }
      // Input words 0 and 1 get the not-connected code; any larger value gets the busy code.
      args.store_out(0, static_cast<u32>(args.in_word(0) < 2 ? kKdNotConnected : kKdBusy));
      return answered(state, 0);
    case kGenerateUserId: {
      if (!aligned(args.out()) || args.in_length() != 0 || args.out_length() < 32 || !args.out_usable(32)) {
        return answered(state, kIosInvalid);
      }
      u64 id = 0;
      u32 value = 0;
      const s32 r = wii_fs_wc24_generate_id(state.file_system, &id, &value);
      args.store_out(0, static_cast<u32>(r));
      // The id and its companion word are also delivered with results -35 and -36. For any other
      // error only the status word is written, and the rest of the output keeps its old contents.
      if (r == 0 || r == -35 || r == -36) {
        args.store_out(4, static_cast<u32>(id >> 32));
        args.store_out(8, static_cast<u32>(id));
        args.store_out(12, value);
      }
      return answered(state, 0);
    }
    default: return unsupported(context);
  }
}

}  // namespace sablon::ios
