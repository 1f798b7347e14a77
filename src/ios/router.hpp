// The IOS device router: reads one request record from guest memory, opens and closes descriptors by
// path, and hands every other command to the device behind the descriptor. Devices that answer now store
// the result in the executor state; those that answer later keep the request and are polled.
#pragma once

#include "base/types.hpp"
#include "ios/guest_memory.hpp"
#include "ios/ios_message.hpp"
#include "ios/ios_native.hpp"

namespace sablon::ios {

struct WiiIosHostState;

// What the router tells the executor about a request.
enum class Answer : u32 {
  Unsupported = 0,     // the step fails and the run ends (after a line on standard error)
  Answered = 1,        // the result is in the executor state
  Kept = 2,            // a device holds the request and completes it through its poll
  LaunchAccepted = 3,  // an ES title launch was accepted
  DriveBusy = 4,       // the DI drive is busy: retried at the next step
};

// Device kinds, kept per descriptor; 0 is a free descriptor.
enum DeviceKind : u8 {
  kKindFree = 0,
  kKindStmImmediate = 1,
  kKindStmEventHook = 2,
  kKindDi = 3,
  kKindFs = 4,
  kKindNandFile = 5,
  kKindEs = 6,
  kKindKdRequest = 7,
  kKindKdTime = 8,
  kKindBluetooth = 9,
  kKindNcdManage = 10,
  kKindKeyboard = 11,
  kKindSocket = 12,
  kKindSd = 13,
  kKindWireless = 14,
  kKindUsbHost = 15,
  kKindUsbDevice1 = 16,
  kKindUsbDevice2 = 17,
};

// IOS results the router and its handlers give.
inline constexpr s32 kIosAlreadyRegistered = -2;
inline constexpr s32 kIosInvalid = -4;
inline constexpr s32 kIosNoDescriptor = -5;
inline constexpr s32 kIosNoDevice = -6;
inline constexpr s32 kIosNoMemory = -22;
inline constexpr s32 kIosFsInvalid = -101;
inline constexpr s32 kIosInternal = -117;
inline constexpr s32 kIosEsInvalid = -1017;

Answer execute(WiiIosNativeState& state, CPUState* cpu);

// Stores the request's result and answers Answered.
inline Answer answered(WiiIosNativeState& state, s32 result) {
  state.result = result;
  return Answer::Answered;
}

// Everything a handler gets about one request.
struct RequestContext {
  WiiIosNativeState& state;
  GuestMemory& guest;
  const IosRequest& request;
  std::span<const u8> record;  // the 32 bytes in guest memory
};

// Writes "native IOS unsupported command=..." and answers Unsupported.
Answer unsupported(const RequestContext& context);
// Creates the instance's network device when it has none; false when it cannot.
bool ensure_network(WiiIosNativeState& state);

// The device handlers, by family.
Answer stm_immediate_ioctl(const RequestContext& context);
Answer stm_event_hook_ioctl(const RequestContext& context);
Answer di_ioctl(const RequestContext& context);
Answer kd_time_ioctl(const RequestContext& context);
Answer kd_request_ioctl(const RequestContext& context);
Answer ncd_ioctlv(const RequestContext& context);
Answer sd_event_ioctl(const RequestContext& context);
Answer peripheral_submission(const RequestContext& context, u8 kind);
Answer fs_request(const RequestContext& context, u8 kind);
Answer es_ioctlv(const RequestContext& context);
// The launch session watched for a return to the System Menu, and that return's request.
bool is_host_session(const WiiIosNativeState* instance);
void request_menu_return();

// The ES refusal line the executor writes after an ES ioctlv answered with a negative result.
void es_refusal_diagnostic(WiiIosNativeState& state, GuestMemory& guest);

// The keyboard device, with request_lock taken inside where needed.
s32 keyboard_open(WiiIosNativeState& state, u32 descriptor);
void keyboard_close(WiiIosNativeState& state, u32 descriptor);
Answer keyboard_request(const RequestContext& context);
// With request_lock held: passes the host report to the peripherals and the open keyboard queues. -1 on a
// corrupt queue, 1 when every queue took it, 0 when one was full.
int keyboard_flush(WiiIosHostState& record);
// Delivers to the first pending keyboard read that can be answered: 1 with its message and result (the
// read is no longer pending), 0 when none can, -1 when the step must fail.
int keyboard_deliver(WiiIosNativeState& state, GuestMemory& guest, u32& message, s32& result);

}  // namespace sablon::ios
