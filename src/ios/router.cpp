/*
 * Parses the request record at state.message and dispatches it by command, then by the kind stored
 * for its descriptor. An open turns the path into a kind, runs that device's setup and then claims
 * the lowest free slot in state.device_kinds; later commands find their handler through that slot
 * until close frees it. Handlers leave the guest's result in state.result and return an Answer
 * saying whether the request is answered, kept, to be retried or unsupported. Network and USB
 * state hangs off a host record, which is looked up with RequestLock held.
 */
#include "ios/router.hpp"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/big_endian.hpp"
#include "ios/fs/wii_side_files.hpp"
#include "ios/host_records.hpp"
#include "ios/network/network.hpp"
#include "ios/trace.hpp"

namespace sablon::ios {

namespace {

// The terminator counts towards this limit, so the longest path that opens has 63 characters.
constexpr u32 kMaxPathLength = 64;
constexpr u32 kMaxOpenMode = 3;
constexpr u32 kUsbPortEmpty = 0;

// Drive asks for state.di and FileSystem for state.file_system; kind_of tests them at open time.
enum class Needs : u8 { Nothing, Drive, FileSystem };

// Paths are compared whole, so "/dev/usb/oh0" does not capture "/dev/usb/oh0/1209/5740" although
// it stands before it in the table.
struct DevicePath {
  std::string_view path;
  u8 kind;
  Needs needs;
};

// In the order the router tests them.
constexpr std::array kDevicePaths{
    DevicePath{"/dev/stm/eventhook", kKindStmEventHook, Needs::Nothing},
    DevicePath{"/dev/stm/immediate", kKindStmImmediate, Needs::Nothing},
    DevicePath{"/dev/di", kKindDi, Needs::Drive},
    DevicePath{"/dev/fs", kKindFs, Needs::FileSystem},
    DevicePath{"/dev/es", kKindEs, Needs::FileSystem},
    DevicePath{"/dev/net/kd/request", kKindKdRequest, Needs::FileSystem},
    DevicePath{"/dev/net/kd/time", kKindKdTime, Needs::FileSystem},
    DevicePath{"/dev/net/ncd/manage", kKindNcdManage, Needs::FileSystem},
    DevicePath{"/dev/usb/oh1/57e/305", kKindBluetooth, Needs::Nothing},
    DevicePath{"/dev/usb/kbd", kKindKeyboard, Needs::Nothing},
    DevicePath{"/dev/net/ip/top", kKindSocket, Needs::Nothing},
    DevicePath{"/dev/sdio/slot0", kKindSd, Needs::Nothing},
    DevicePath{"/dev/usb/oh0", kKindUsbHost, Needs::Nothing},
    DevicePath{"/dev/usb/oh0/1209/5740", kKindUsbDevice1, Needs::Nothing},
    DevicePath{"/dev/usb/oh0/1209/5741", kKindUsbDevice2, Needs::Nothing},
    DevicePath{"/dev/net/wd/command", kKindWireless, Needs::Nothing},
};

// A device whose need is not met is passed over. No other entry has its path and the "/dev/" test
// below keeps it from becoming a file, so "/dev/fs" without a file system ends as kKindFree and
// the open is unsupported.
u8 kind_of(const WiiIosNativeState& state, std::string_view path) {
  for (const DevicePath& device : kDevicePaths) {
    if (device.path != path) continue;
    if (device.needs == Needs::Drive && !state.di) continue;
    if (device.needs == Needs::FileSystem && !state.file_system) continue;
    return device.kind;
  }
  // An absolute path outside "/dev/" is taken as a file without asking whether it exists;
  // wii_fs_open decides that later. A relative path falls through to kKindFree.
  if (state.file_system && path.starts_with('/') && !path.starts_with("/dev/")) return kKindNandFile;
  return kKindFree;
}

// Relies on the three USB kinds being consecutive, 15 to 17. A kind inserted between them in
// DeviceKind would get the presence test in open and the peripheral close in close.
bool is_usb_storage(u8 kind) { return kind >= kKindUsbHost && kind <= kKindUsbDevice2; }

// USB devices open only while their port holds something; the host root always.
bool usb_device_present(WiiIosNativeState& state, u8 kind) {
  // Held until the return, because the peripherals are reached through the host record.
  RequestLock lock;
  WiiIosHostState* record = find_or_create_host_record(&state);
  WiiPeripherals* peripherals = record ? ensure_peripherals(*record) : nullptr;
  // Without a record or its peripherals nothing counts as present, the host root included, and
  // open answers kIosNoDevice.
  if (!peripherals) return false;
  WiiPeripheralsConfig config;
  wii_peripherals_get(peripherals, &config);
  if (kind == kKindUsbDevice1) return config.usb1_kind != kUsbPortEmpty;
  if (kind == kKindUsbDevice2) return config.usb2_kind != kUsbPortEmpty;
  return true;
}

// The controller is created by the first open and stays in state.bluetooth after a close, so a
// later open returns at once.
Answer open_bluetooth(const RequestContext& context) {
  WiiIosNativeState& state = context.state;
  if (state.bluetooth) return Answer::Answered;
  const WiiBluetoothStore store{state.file_system, wii_fs_bt_read, wii_fs_bt_write};
  if (state.bluetooth_factory) {
    // With no file system the factory gets a null store instead of one whose callbacks would have
    // nothing to read.
    state.bluetooth =
        state.bluetooth_factory(context.guest.cpu(), state.gpio_output, state.file_system ? &store : nullptr);
  }
  if (!state.bluetooth) {
    std::fprintf(stderr, "native IOS Bluetooth controller could not be created\n");
    return Answer::Unsupported;
  }
  // Pairing is tried only for the host session or when a disc is present; in other runs the
  // short-circuit skips it and the open succeeds without it.
  if ((is_host_session(&state) || state.disc) && !state.bluetooth->pair_first_remote()) {
    std::fprintf(stderr, "native IOS Bluetooth controller could not pair the first remote\n");
    return Answer::Unsupported;
  }
  return Answer::Answered;
}

// Device setup starts only once a free slot is known, and a setup that fails returns before the
// slot's kind is written, so the descriptor stays free for the next open.
Answer open(const RequestContext& context) {
  WiiIosNativeState& state = context.state;
  const IosRequest& request = context.request;
  const auto bytes = context.guest.reachable(request.path(), kMaxPathLength);
  const auto* end = bytes ? static_cast<const u8*>(std::memchr(bytes->data(), 0, bytes->size())) : nullptr;
  if (!end) {
    std::fprintf(stderr, "native IOS unsupported open path at %08x (unterminated or unmapped)\n", request.path());
    return Answer::Unsupported;
  }
  const std::string_view path{reinterpret_cast<const char*>(bytes->data()),
                              static_cast<std::size_t>(end - bytes->data())};
  const u8 kind = kind_of(state, path);
  if (kind == kKindFree) {
    std::fprintf(stderr, "native IOS unsupported open path=%.*s\n", static_cast<int>(path.size()), path.data());
    return Answer::Unsupported;
  }
  // An absent USB device is an ordinary error the guest can handle, unlike an unknown path, which
  // ends the run.
  if (is_usb_storage(kind) && !usb_device_present(state, kind)) return answered(state, kIosNoDevice);
  if (ios_trace())
    std::fprintf(stderr, "IOS open device=%u path=%.*s\n", kind, static_cast<int>(path.size()), path.data());
  // Modes 0 to 3 pass and 4 is answered with kIosInvalid. The wireless device is exempt because
  // its mode goes to wii_network_wireless_open, which gives its own result.
  if (kind != kKindWireless && request.mode() > kMaxOpenMode) return answered(state, kIosInvalid);

  // Preset for the case where the scan below finds no free slot and returns at once. Otherwise the
  // scan stops at the lowest free one: kinds 3, 4, 0 give descriptor 2.
  state.result = kIosNoDescriptor;
  u32 descriptor = 0;
  while (descriptor < kIosDescriptors && state.device_kinds[descriptor] != kKindFree) ++descriptor;
  if (descriptor == kIosDescriptors) return Answer::Answered;

  switch (kind) {
    case kKindDi:
      // The flag outlives a close, so interrupts and cover are cleared on the first open only and
      // a reopen leaves the drive's registers alone.
      if (!state.di_registers_initialised) {
        state.di->write_register(context.guest.cpu(), kDiStatus, kDiStatusClearInterrupts);
        state.di->write_register(context.guest.cpu(), kDiCover, 0);
        state.di_registers_initialised = true;
      }
      break;
    case kKindNandFile: {
      // wii_fs_open takes a C string and a string_view does not promise a terminator, so the path
      // is copied.
      const std::string text{path};
      const s32 handle = wii_fs_open(state.file_system, text.c_str(), request.mode());
      if (handle < 0) return answered(state, handle);
      // The file system's handle is separate from the guest's descriptor; close translates back
      // through this entry.
      state.file_handles[descriptor] = handle;
      break;
    }
    // Each ES descriptor remembers the user id reported at its open; the ES set-uid request passes
    // it on to the title services.
    case kKindEs: state.es_user_ids[descriptor] = wii_fs_uid(state.file_system); break;
    case kKindBluetooth:
      if (open_bluetooth(context) == Answer::Unsupported) return Answer::Unsupported;
      break;
    case kKindKeyboard: {
      const s32 opened = keyboard_open(state, descriptor);
      if (opened < 0) return answered(state, opened);
      break;
    }
    case kKindWireless: {
      // The wireless device needs the network already here, since its open runs on it. A socket
      // open does not: its network is made by the first submission.
      if (!ensure_network(state)) return answered(state, kIosNoMemory);
      const s32 opened = wii_network_wireless_open(state.network, descriptor, request.mode());
      if (opened < 0) return answered(state, opened);
      break;
    }
    case kKindUsbHost:
    case kKindUsbDevice1:
    case kKindUsbDevice2: {
      RequestLock lock;
      // Looks the record up without creating one, as usb_device_present has already made it on the
      // way here.
      if (WiiIosHostState* record = find_host_record(&state)) {
        wii_peripherals_open(record->peripherals, descriptor, kind);
      }
      break;
    }
    default: break;
  }
  // Written last, as this is what makes the descriptor taken.
  state.device_kinds[descriptor] = kind;
  return answered(state, static_cast<s32>(descriptor));
}

// Frees the slot only at the end. A device that reports a failed close, or a request still held on
// the descriptor, returns earlier and leaves the slot taken.
Answer close(const RequestContext& context) {
  WiiIosNativeState& state = context.state;
  const u32 descriptor = context.request.descriptor;
  if (descriptor >= kIosDescriptors) return answered(state, kIosInvalid);
  const u8 kind = state.device_kinds[descriptor];
  if (is_usb_storage(kind)) {
    RequestLock lock;
    if (WiiIosHostState* record = find_host_record(&state)) wii_peripherals_close(record->peripherals, descriptor);
  } else if (kind == kKindKeyboard) {
    keyboard_close(state, descriptor);
  }
  // A registered event hook or a drive request in flight still refers to this descriptor. Freeing
  // the slot would let a new open reuse the number while the old request is pending, so the step
  // fails instead.
  if ((state.event_hook_registered && state.event_hook_descriptor == descriptor) ||
      (state.di_in_flight != DiInFlight::None && state.di_descriptor == descriptor)) {
    std::fprintf(stderr, "native IOS unsupported close fd=%u with a request still held on it\n", descriptor);
    return Answer::Unsupported;
  }
  // Success is the default; the wireless and file cases below replace it with their device's own
  // result.
  state.result = 0;
  switch (kind) {
    // Closing a free descriptor is answered with an error and does not stop the run.
    case kKindFree: return answered(state, kIosInvalid);
    case kKindBluetooth:
      if (state.bluetooth) state.bluetooth->close();
      break;
    case kKindSocket: wii_network_close_device(state.network, static_cast<s32>(descriptor)); break;
    case kKindWireless:
      // A nonzero result goes to the guest as it is and skips the release below, so the descriptor
      // can be closed again.
      state.result = wii_network_wireless_close(state.network, static_cast<s32>(descriptor));
      if (state.result != 0) return Answer::Answered;
      break;
    case kKindNandFile:
      state.result = wii_fs_close(state.file_system, static_cast<u32>(state.file_handles[descriptor]));
      if (state.result != 0) return Answer::Answered;
      break;
    default: break;
  }
  state.device_kinds[descriptor] = kKindFree;
  return Answer::Answered;
}

// For a wireless request the caller must have checked state.network, because only the socket path
// creates it here.
Answer network_submission(const RequestContext& context, bool wireless) {
  WiiIosNativeState& state = context.state;
  if (!wireless && !ensure_network(state)) return answered(state, kIosNoMemory);
  const u32 handled =
      wireless ? wii_network_wireless_submit(state.network, context.guest.cpu(), context.request.address, &state.result)
               : wii_network_submit(state.network, context.guest.cpu(), context.request.address, &state.result);
  if (handled == kNetworkNotHandled) {
    std::fprintf(stderr, "native IOS unsupported IP command=%u operation=%u\n", context.request.command,
                 context.request.number());
    return Answer::Unsupported;
  }
  // The network's return value is used directly as an Answer, so its numbers must keep matching
  // that enum: 1 means state.result is set, 2 means the network holds the request.
  return static_cast<Answer>(handled);
}

Answer ioctl(const RequestContext& context, u8 kind) {
  switch (kind) {
    case kKindStmImmediate: return stm_immediate_ioctl(context);
    case kKindStmEventHook: return stm_event_hook_ioctl(context);
    case kKindDi: return di_ioctl(context);
    case kKindFs:
    // Both kinds share one handler, which gets the kind to tell a request on the file system
    // device from one on an open file.
    case kKindNandFile: return fs_request(context, kind);
    case kKindKdRequest: return kd_request_ioctl(context);
    case kKindKdTime: return kd_time_ioctl(context);
    case kKindKeyboard: return keyboard_request(context);
    case kKindSocket: return network_submission(context, false);
    // Number 7 alone goes to the event handler; other SD requests take the same route as the USB
    // devices.
    case kKindSd: return context.request.number() == 7 ? sd_event_ioctl(context) : peripheral_submission(context, kind);
    case kKindUsbHost:
    case kKindUsbDevice1:
    case kKindUsbDevice2: return peripheral_submission(context, kind);
    default: return unsupported(context);
  }
}

Answer ioctlv(const RequestContext& context, u8 kind) {
  switch (kind) {
    case kKindFs: return fs_request(context, kind);
    case kKindEs: return es_ioctlv(context);
    case kKindBluetooth:
      // An accepted message is held by the controller and completed later, hence Kept. A refusal
      // ends the run.
      if (context.state.bluetooth && context.state.bluetooth->submit(context.guest.cpu(), context.request.address)) {
        return Answer::Kept;
      }
      std::fprintf(stderr, "native IOS Bluetooth request refused message=%08x\n", context.request.address);
      return Answer::Unsupported;
    case kKindNcdManage: return ncd_ioctlv(context);
    // Answered as invalid, so the guest carries on, where the default case would stop the run.
    case kKindKeyboard: return answered(context.state, kIosInvalid);
    case kKindSocket: return network_submission(context, false);
    case kKindSd:
    case kKindUsbHost:
    case kKindUsbDevice1:
    case kKindUsbDevice2: return peripheral_submission(context, kind);
    case kKindWireless:
      // The network comes from the wireless open; without one the request is refused here and none
      // is created.
      if (!context.state.network) return unsupported(context);
      return network_submission(context, true);
    default: return unsupported(context);
  }
}

// Recognises a drive request that has to wait, before any handler runs. The drive counts as busy
// while a request is in flight or while its own busy() says so.
bool di_busy_retry(const WiiIosNativeState& state, const IosRequest& request) {
  if (request.command != kIosIoctl || request.descriptor >= kIosDescriptors) return false;
  if (state.device_kinds[request.descriptor] != kKindDi) return false;
  if (state.di_in_flight == DiInFlight::None && !(state.di && state.di->busy())) return false;
  // These are the numbers for which DiRequest tests busy(): a read, 0x71, waits, while a cover
  // query, 0x7A, is answered during a transfer. Keep both places in step; a number missing here
  // would still be told DriveBusy there, but only after being traced.
  switch (request.number()) {
    case 0x12:
    case 0x70:
    case 0x71:
    case 0x79:
    case 0x8D:
    case 0xA4:
    case 0xE0: return true;
    default: return false;
  }
}

void trace_request(const RequestContext& context);

}  // namespace

Answer unsupported(const RequestContext& context) {
  std::fprintf(stderr, "native IOS unsupported command=%u fd=%u arg=%08x\n", context.request.command,
               context.request.descriptor, context.request.arguments[0]);
  return Answer::Unsupported;
}

// The first success caches the pointer in state.network, so later calls return on the first line
// without the lock. A failure caches nothing and the next call tries again.
bool ensure_network(WiiIosNativeState& state) {
  if (state.network) return true;
  std::array<u8, 6> mac{};
  if (state.file_system && !wii_fs_network_mac(state.file_system, mac.data())) return false;
  RequestLock lock;
  WiiIosHostState* record = find_or_create_host_record(&state);
  if (!record) return false;
  // A network already in the record is reused, and the address read above then has no effect.
  if (!record->network) record->network = wii_network_create(mac.data());
  state.network = record->network;
  return state.network != nullptr;
}

// Runs one step for the request at state.message. The same message may come through here several
// times, once for each DriveBusy answer.
Answer execute(WiiIosNativeState& state, CPUState* cpu) {
  GuestMemory guest{cpu};
  const auto record = guest.buffer(state.message, kIosMessageSize);
  // The record must lie wholly in guest memory and start on a word boundary; an address ending in
  // 2 is refused.
  if (!record || state.message % 4 != 0) {
    std::fprintf(stderr, "native IOS unsupported request record at %08x\n", state.message);
    return Answer::Unsupported;
  }
  const IosRequest request = IosRequest::parse(*record, state.message);
  state.command = request.command;
  // Stands before the trace so that a request retried at each step does not fill it with repeated
  // lines.
  if (di_busy_retry(state, request)) return Answer::DriveBusy;
  const RequestContext context{state, guest, request, *record};
  if (ios_trace()) trace_request(context);
  const u32 descriptor = request.descriptor;
  // An open carries no descriptor to look up, so a number out of range is no error yet. It reads
  // as kKindFree, which keeps the array access in bounds; the commands that need a descriptor test
  // the range themselves.
  const u8 kind = descriptor < kIosDescriptors ? state.device_kinds[descriptor] : u8{kKindFree};
  switch (request.command) {
    case kIosOpen: return open(context);
    case kIosClose: return close(context);
    case kIosRead:
    case kIosWrite:
    case kIosSeek:
      if (descriptor >= kIosDescriptors) return unsupported(context);
      if (kind == kKindNandFile) return fs_request(context, kind);
      if (kind == kKindKeyboard) return keyboard_request(context);
      return unsupported(context);
    case kIosIoctl: return descriptor < kIosDescriptors ? ioctl(context, kind) : unsupported(context);
    case kIosIoctlv: return descriptor < kIosDescriptors ? ioctlv(context, kind) : unsupported(context);
    default: return unsupported(context);
  }
}

namespace {

// Writes a line for each request, and for ES vectors their addresses and sizes. It only reads, and
// gives up quietly on a table it cannot use.
void trace_request(const RequestContext& context) {
  const IosRequest& request = context.request;
  std::fprintf(stderr, "IOS request command=%u fd=%u argument=%08x\n", request.command, request.descriptor,
               request.arguments[0]);
  if (request.command != kIosIoctlv || request.descriptor >= kIosDescriptors ||
      context.state.device_kinds[request.descriptor] != kKindEs) {
    return;
  }
  const u32 in = request.in_count();
  const u32 io = request.io_count();
  // Keeps the output short and also keeps the u32 sum below from wrapping, since these counts come
  // from the guest unchecked.
  if (in > 8 || io > 8) return;
  const auto vectors = read_vectors(context.guest, request.table(), in + io);
  if (!vectors) return;
  for (u32 i = 0; i < vectors->count; ++i) {
    std::fprintf(stderr, "ES vector%u address=%08x size=%u\n", i, (*vectors)[i].address, (*vectors)[i].size);
  }
  const u32 number = request.number();
  // A title is printed only when the first input is exactly 8 bytes and the number is 8, shown as
  // a launch, or 23 or 24, both shown as a deletion.
  if (in == 0 || (*vectors)[0].size != 8 || (number != 8 && number != 23 && number != 24)) return;
  const auto title = context.guest.buffer((*vectors)[0].address, 8);
  if (!title) return;
  std::fprintf(stderr, "ES %s title=%08x%08x\n", number == 8 ? "launch" : "deletion", load_be32(title->data()),
               load_be32(title->data() + 4));
}

}  // namespace

}  // namespace sablon::ios
