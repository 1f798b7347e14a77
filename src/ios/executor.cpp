/*
 * Carries guest IOS requests from submission to reply. wii_ios_native_request queues a message
 * with a due cycle, and wii_ios_native_tick runs one Step, which takes the oldest due request,
 * executes and acknowledges it, and in a later step replies. Requests kept by a device are
 * answered when that device reports completion. A step writes at most one acknowledgement or one
 * reply. The queue and the peripherals sit in a host record reached under RequestLock; progress
 * between steps is kept in the instance. The file-level owner pointers tie menu return and HOME
 * suppression to one instance.
 */
#include <cstdio>
#include <ctime>
#include <limits>

#include "base/big_endian.hpp"
#include "ios/host_records.hpp"
#include "ios/network/network.hpp"
#include "ios/router.hpp"
#include "ios/trace.hpp"
#include "runtime/execution_frames.hpp"

using namespace sablon::ios;

namespace {

// Marks a UTC base that still waits for the first step, since init has no guest clock to read.
constexpr u64 kUnseededCycle = std::numeric_limits<u64>::max();
constexpr u32 kBluetoothReplyCommand = kIosIoctlv;
constexpr u32 kEventReplyCommand = kIosIoctl;
constexpr s32 kSdEventCancelled = 0x0C210000;
constexpr u32 kSdEventInsertion = 1;
constexpr u32 kSdEventRemoval = 2;
constexpr u32 kStmEventMask = 0x20800;

// The launch session whose return-to-menu request is watched, its request, and the instance whose HOME
// button is suppressed. Written by the driver between runs.
WiiIosNativeState* g_host_session_owner = nullptr;
// Stays raised when read; binding a session, or initialising or destroying its owner, lowers it.
bool g_host_menu_return = false;
WiiIosNativeState* g_home_menu_mod_owner = nullptr;

// One service pass, built anew for each tick. It holds only references and the guest accessor, so
// whatever must outlast the pass belongs in `state_`.
class Step {
 public:
  Step(WiiIosNativeState& state, WiiIpcState& ipc, CPUState* cpu) : state_(state), ipc_(ipc), guest_(cpu) {}

  // False means the run cannot go on, while true also covers having nothing to do. A pending
  // launch halts all service, device completions included.
  bool run() {
    if (state_.launch_pending) return true;
    const u64 now = guest_.now();
    if (ipc_.x_bits & kIpcBit2) {
      // Rebuilds the enables and Y flags in the layout of the control register, because the write
      // below would otherwise carry zeros in their places. Enables of 3, for instance, contribute
      // 0x30.
      const u32 keep = static_cast<u32>(ipc_.ix_enables) << 4 | (ipc_.y_bits & kIpcBit1) |
                       static_cast<u32>((ipc_.y_bits & kIpcBit2) != 0) << 3;
      wii_ipc_write(&ipc_, kIpcArmControl, keep | 2, now);
    }
    if (state_.utc_valid && state_.utc_base_cycle == kUnseededCycle) state_.utc_base_cycle = now;
    // Until the IPC side is ready no request is taken and no reply is written; device completions
    // wait too.
    if (!wii_ipc_ready(&ipc_)) return true;

    // A queued request taken here is already due and executes in this same step. One read from the
    // doorbell register gets its delay counted from now.
    if (state_.request_state == IosRequestState::Idle) take_request(now);
    if (state_.request_state == IosRequestState::Taken && now >= state_.due_cycle) {
      const auto executed = execute_request(now);
      if (!executed) return false;
      if (*executed) return true;
    }
    return complete_devices(now);
  }

 private:
  void take_request(u64 now) {
    {
      RequestLock lock;
      WiiIosHostState* record = find_host_record(&state_);
      if (record && record->ring_count > 0) {
        const RingEntry& head = record->ring[record->ring_head];
        // Returns instead of falling through to the doorbell, so the register cannot overtake an
        // older queued request.
        if (head.due_cycle > now) return;
        state_.message = head.message;
        state_.due_cycle = head.due_cycle;
        record->ring_head = (record->ring_head + 1) % kIosRingCapacity;
        --record->ring_count;
        state_.request_state = IosRequestState::Taken;
        return;
      }
    }
    // The doorbell rang with nothing queued: the register itself holds the request.
    if (ipc_.x_bits & kIpcBit1) {
      state_.message = ipc_.ppc_message;
      state_.due_cycle = now + kIosRequestDelay;
      state_.request_state = IosRequestState::Taken;
    }
  }

  // Nothing when the step fails; true when the request was acknowledged (the step ends), false when the
  // drive was busy and the step goes on.
  std::optional<bool> execute_request(u64 now) {
    // The callback is a plain function pointer and cannot capture, so its inputs and its answer
    // travel through this frame.
    struct Frame {
      WiiIosNativeState* state;
      CPUState* cpu;
      Answer answer;
    } frame{&state_, guest_.cpu(), Answer::Unsupported};
    const bool clean = wii_host_execute(
        guest_.cpu(),
        [](void* context) {
          auto* f = static_cast<Frame*>(context);
          f->answer = execute(*f->state, f->cpu);
        },
        &frame);
    IosRequestState next;
    // A bus error during execution does not fail the step: the request is acknowledged and later
    // answered with kIosInvalid like any executed one. `frame.answer` is not consulted, as
    // execution may have been cut short before it was set.
    if (!clean) {
      std::fprintf(stderr, "native IOS request rejected after a device bus error message=%08x\n", state_.message);
      state_.result = kIosInvalid;
      next = IosRequestState::Executed;
    } else {
      switch (frame.answer) {
        case Answer::Unsupported: return std::nullopt;
        // The request stays Taken with its due cycle already past, so every later step tries it
        // again, while the rest of this step can complete the drive operation that blocks it.
        case Answer::DriveBusy: return false;
        case Answer::Answered: next = IosRequestState::Executed; break;
        // Going Idle lets the next request be taken while a kept one waits. No reply is sent from
        // the Executed state for these; a kept request is answered through its device.
        case Answer::Kept:
        case Answer::LaunchAccepted: next = IosRequestState::Idle; break;
      }
    }
    es_refusal_diagnostic(state_, guest_);
    wii_ipc_write(&ipc_, kIpcArmControl, kArmControlAcknowledge, now);
    state_.request_state = next;
    // The due cycle is reused: before execution it timed the request, from here it times the reply
    // of an Executed one.
    state_.due_cycle = now + kIosRequestDelay;
    return true;
  }

  // Always true: the step that writes a reply ends with it.
  bool reply(u32 message, u32 command, s32 result) {
    if (ios_trace()) std::fprintf(stderr, "IOS reply message=%08x command=%u result=%d\n", message, command, result);
    // The result, command and marker go into guest memory before the registers announce the
    // message, so the guest finds a finished reply when it is told of it.
    guest_.store32(message + kIosResultOffset, static_cast<u32>(result));
    guest_.store32(message + kIosReplyCommandOffset, command);
    guest_.store32(message, kIosReplyMarker);
    const u64 now = guest_.now();
    wii_ipc_write(&ipc_, kIpcArmMessage, message, now);
    wii_ipc_write(&ipc_, kIpcArmControl, kArmControlReply, now);
    ++state_.replies;
    return true;
  }

  // Sources are asked in a fixed order and the first with a completion ends the step; the others
  // keep theirs for later steps. The reply to an ordinary executed request comes last, so it can
  // be held past its due cycle by busy devices.
  bool complete_devices(u64 now) {
    if (state_.bluetooth) {
      std::optional<WiiBluetoothCompletion> done;
      if (!state_.bluetooth->poll(guest_.cpu(), done)) return false;
      if (done) return reply(done->message, kBluetoothReplyCommand, done->result);
    }
    u32 message = 0;
    u32 command = 0;
    s32 result = 0;
    if (state_.network && wii_network_poll(state_.network, guest_.cpu(), &message, &command, &result)) {
      return reply(message, command, result);
    }
    bool peripheral_done = false;
    {
      // The lock covers the record lookup and the poll; the reply is written after it is released.
      RequestLock lock;
      WiiIosHostState* record = find_host_record(&state_);
      peripheral_done = record && record->peripherals &&
                        wii_peripherals_poll(record->peripherals, guest_.cpu(), &message, &command, &result);
    }
    if (peripheral_done) return reply(message, command, result);
    // Negative fails the step, zero means nothing to deliver, and positive means `message` and
    // `result` are filled in.
    const int keyboard = keyboard_deliver(state_, guest_, message, result);
    if (keyboard < 0) return false;
    if (keyboard > 0) return reply(message, kEventReplyCommand, result);
    if (state_.di_in_flight != DiInFlight::None) {
      const auto drive = complete_drive();
      if (!drive) return false;
      if (*drive) return true;
    }
    if (state_.event_hook_registered && state_.event_hook_fired) {
      // The hook serves once: both flags drop before the reply, and the guest has to register
      // again for another event. The event word was stored by wii_ios_native_stm_event, so the
      // result is just 0.
      state_.event_hook_registered = false;
      state_.event_hook_fired = false;
      return reply(state_.event_hook_message, kEventReplyCommand, 0);
    }
    if (complete_sd_event()) return true;
    if (state_.request_state == IosRequestState::Executed && now >= state_.due_cycle) {
      state_.request_state = IosRequestState::Idle;
      reply(state_.message, state_.command, state_.result);
    }
    return true;
  }

  // Nothing when the step fails; true when a reply went out.
  std::optional<bool> complete_drive() {
    WiiDrive* di = state_.di;
    if (!di) return false;
    // A cover wait involves no transfer. It completes with result 4 as soon as the open bit reads
    // clear.
    if (state_.di_in_flight == DiInFlight::CoverWait) {
      if (di->read_register(guest_.cpu(), kDiCover) & kDiCoverOpen) return false;
      state_.di_in_flight = DiInFlight::None;
      return reply(state_.di_message, kEventReplyCommand, 4);
    }
    if (di->busy()) return false;
    const u32 status = di->read_register(guest_.cpu(), kDiStatus);
    // An idle drive showing neither an error nor a finished transfer contradicts the operation in
    // flight, and the step fails.
    if ((status & (kDiStatusDeviceError | kDiStatusTransferComplete)) == 0) return std::nullopt;
    // The error bit wins when both are set, giving 2; a plain completion gives 1.
    const s32 result = (status & kDiStatusDeviceError) ? 2 : 1;
    // The immediate word reaches the guest only after success, so a failed command leaves its
    // output buffer untouched.
    if (result == 1 && state_.di_read_immediate) {
      guest_.store32(state_.di_output, di->read_register(guest_.cpu(), kDiImmediate));
    }
    di->write_register(guest_.cpu(), kDiStatus, kDiStatusClearInterrupts);
    di->write_register(guest_.cpu(), kDiCover, 0);
    // Cleared before the reply so that the same operation is not completed twice.
    state_.di_in_flight = DiInFlight::None;
    return reply(state_.di_message, kEventReplyCommand, result);
  }

  bool complete_sd_event() {
    // Cancellation is looked at before the card, so a cancelled wait is answered as cancelled even
    // if its event has also happened. The message is copied first because clearing the field marks
    // the wait as over.
    if (state_.sd_event_cancel) {
      const u32 message = state_.sd_event_message;
      state_.sd_event_message = 0;
      state_.sd_event_cancel = false;
      return reply(message, kEventReplyCommand, kSdEventCancelled);
    }
    // Message 0 means that no SD wait is registered.
    if (state_.sd_event_message == 0) return false;
    u32 kind = 0;
    bool present = false;
    bool swapped = false;
    {
      RequestLock lock;
      WiiIosHostState* record = find_host_record(&state_);
      if (record) {
        kind = record->sd_event_kind;
        present = wii_peripherals_sd_present(record->peripherals);
        // A card swapped for another while the guest had it counts as its removal.
        swapped = wii_peripherals_take_sd_swap(record->peripherals);
      }
    }
    // This tests the card's present state, not an edge: waiting for insertion with a card already
    // in fires at once. A removal wait fires on an empty slot, or on a swap even though a card is
    // present. Without a host record kind stays 0 and nothing fires.
    const bool fire = (kind == kSdEventInsertion && present) || (kind == kSdEventRemoval && (!present || swapped));
    if (!fire) return false;
    const u32 message = state_.sd_event_message;
    state_.sd_event_message = 0;
    return reply(message, kEventReplyCommand, static_cast<s32>(kind));
  }

  WiiIosNativeState& state_;
  WiiIpcState& ipc_;
  GuestMemory guest_;
};

}  // namespace

bool wii_ios_native_request(WiiIosNativeState* instance, u32 message, u64 now) {
  // Refuses a clock so late that adding the delay would wrap and make the request look due long
  // ago.
  if (!instance || now > std::numeric_limits<u64>::max() - kIosRequestDelay) return false;
  RequestLock lock;
  WiiIosHostState* record = find_or_create_host_record(instance);
  // A full ring refuses the new request and leaves the queued ones alone; the caller must handle
  // false.
  if (!record || record->ring_count == kIosRingCapacity) return false;
  // The free slot follows the last entry and wraps: with the head in the last slot and one request
  // queued, the new one goes to slot 0.
  record->ring[(record->ring_head + record->ring_count) % kIosRingCapacity] = {message, now + kIosRequestDelay};
  ++record->ring_count;
  return true;
}

// Returns a distance, not a cycle. With the head due at 500, the answer is 50 at cycle 450 and 1
// from cycle 500 on. It is never 0, and an empty queue gives the maximum.
u64 wii_ios_native_request_deadline(WiiIosNativeState* instance, u64 now) {
  RequestLock lock;
  const WiiIosHostState* record = find_host_record(instance);
  if (!record || record->ring_count == 0) return std::numeric_limits<u64>::max();
  const u64 due = record->ring[record->ring_head].due_cycle;
  return due > now ? due - now : 1;
}

bool wii_ios_native_tick(WiiIosNativeState* instance, WiiIpcState* ipc, CPUState* cpu) {
  struct Frame {
    WiiIosNativeState* instance;
    WiiIpcState* ipc;
    CPUState* cpu;
    bool ok;
  } frame{instance, ipc, cpu, false};
  // The outer guard for errors outside request execution, such as storing a reply. execute_request
  // has its own inner guard, which turns an error into a reply; one caught here fails the tick.
  const bool clean = wii_host_execute(
      cpu,
      [](void* context) {
        auto* f = static_cast<Frame*>(context);
        f->ok = Step{*f->instance, *f->ipc, f->cpu}.run();
      },
      &frame);
  if (!clean) {
    std::fprintf(stderr, "native IOS device bus error while servicing a reply\n");
    return false;
  }
  return frame.ok;
}

// Whatever hangs on the old state is released before the assignment overwrites it. The session and
// HOME bindings are dropped as well, so they must be made after init.
void wii_ios_native_init(WiiIosNativeState* instance) {
  if (g_host_session_owner == instance) {
    g_host_session_owner = nullptr;
    g_host_menu_return = false;
  }
  if (g_home_menu_mod_owner == instance) g_home_menu_mod_owner = nullptr;
  forget_host_record(instance);
  // A controller or launch left behind by a run the driver did not destroy goes now, not never.
  wii_es_release_launch(&instance->launch);
  *instance = WiiIosNativeState{};
  const std::time_t seconds = std::time(nullptr);
  // Without a host clock the instance is still usable; it just has no UTC seed.
  if (seconds == static_cast<std::time_t>(-1)) return;
  instance->utc_seconds = static_cast<u64>(seconds);
  instance->utc_valid = true;
  instance->utc_base_cycle = kUnseededCycle;
  if (ios_trace()) {
    std::fprintf(stderr, "native IOS UTC seed=%llu epoch=unix clock=729000000\n",
                 static_cast<unsigned long long>(instance->utc_seconds));
  }
}

// Releases what the instance holds but not the instance itself. The owner pointers are cleared
// because a later instance at the same address would otherwise inherit the session or the HOME
// suppression.
void wii_ios_native_destroy(WiiIosNativeState* instance) {
  if (!instance) return;
  if (g_host_session_owner == instance) {
    g_host_session_owner = nullptr;
    g_host_menu_return = false;
  }
  if (g_home_menu_mod_owner == instance) g_home_menu_mod_owner = nullptr;
  forget_host_record(instance);
  instance->network = nullptr;
  wii_es_release_launch(&instance->launch);
  instance->bluetooth.reset();
}

bool wii_ios_native_stm_event(WiiIosNativeState* instance, CPUState* cpu, u32 event) {
  if (!instance || !cpu || !instance->event_hook_registered || instance->event_hook_fired) return false;
  // At least one bit is needed and none outside the mask: 0x20000 is accepted, 0x20001 and 0 are
  // refused.
  if (event == 0 || (event & ~kStmEventMask) != 0) return false;
  GuestMemory{cpu}.store32(instance->event_hook_output, event);
  // Only marks the event; the reply goes out from a later step. Until then a second event is
  // refused, so the stored word is not overwritten.
  instance->event_hook_fired = true;
  return true;
}

void wii_host_session_bind(WiiIosNativeState* instance) {
  // A request raised for the previous session must not count for the new owner.
  g_host_menu_return = false;
  g_host_session_owner = instance;
}

bool wii_host_session_menu_requested(const WiiIosNativeState* instance) {
  return instance && instance == g_host_session_owner && g_host_menu_return;
}

void wii_home_menu_mod_bind(WiiIosNativeState* instance, bool enable) {
  g_home_menu_mod_owner = enable ? instance : nullptr;
  if (enable && instance) std::fprintf(stderr, "[input-mod] disable-home-menu=1\n");
}

void wii_home_menu_mod_filter(const WiiIosNativeState* instance, WiiBluetoothInput* input) {
  if (instance && input && instance == g_home_menu_mod_owner) input->buttons &= static_cast<u16>(~kWiiButtonHome);
}

namespace sablon::ios {

bool is_host_session(const WiiIosNativeState* instance) { return instance && instance == g_host_session_owner; }

// Raises the flag whoever is bound; wii_host_session_menu_requested does the owner check.
void request_menu_return() { g_host_menu_return = true; }

}  // namespace sablon::ios
