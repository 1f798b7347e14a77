// The HCI events the controller sends: each builder lays out one event and queues it.
#include <cstring>
#include <stdexcept>

#include "ios/bluetooth/bluetooth_emu_device.hpp"
#include "ios/bluetooth/hci_event_writer.hpp"

namespace IOS::HLE {
namespace {

// The first byte of an event. The enumeration is unscoped with u8 beneath it, so its values pass
// directly as the code argument of EventWriter.
enum EventCode : u8 {
  kInquiryComplete = 0x01,
  kInquiryResult = 0x02,
  kConnectionComplete = 0x03,
  kConnectionRequest = 0x04,
  kDisconnectionComplete = 0x05,
  kAuthenticationComplete = 0x06,
  kRemoteNameRequestComplete = 0x07,
  kReadRemoteFeaturesComplete = 0x0B,
  kReadRemoteVersionComplete = 0x0C,
  kCommandComplete = 0x0E,
  kCommandStatus = 0x0F,
  kRoleChange = 0x12,
  kNumberOfCompletedPackets = 0x13,
  kModeChange = 0x14,
  kReturnLinkKeys = 0x15,
  kLinkKeyRequest = 0x17,
  kReadClockOffsetComplete = 0x1C,
  kConnectionPacketTypeChanged = 0x1D,
};

// Shared by the inquiry result and the clock-offset answer, so the guest is told the same offset
// both ways.
constexpr u16 kClockOffset = 0x3818;
constexpr u16 kManufacturer = 0x000F;
constexpr u8 kLinkTypeAcl = 0x01;
// A Command Complete has three parameter bytes before the return data, and 3 + 252 = 255 is the
// most its one-byte length can express.
constexpr u32 kMaxCommandReturn = 252;

}  // namespace

bool BluetoothEmuDevice::SendEventInquiryComplete(u8 responses) {
  AddEventToQueue(EventWriter(kInquiryComplete, 4, 0).u8v(0).u8v(responses).event());
  return true;
}

// Stops at the first endpoint that is open to inquiry, so one inquiry reports one remote at most.
// The Inquiry Complete event is queued in either case, and the return value tells whether a remote
// was found.
bool BluetoothEmuDevice::SendEventInquiryResponse() {
  for (const auto& endpoint : endpoints_) {
    if (!endpoint->IsInquiryScanEnabled()) continue;
    // 17 bytes: header 2, count 1, address 6, three single bytes, device class 3 and clock offset
    // 2. The size must follow a change in the fields, as EventWriter does not check it.
    AddEventToQueue(EventWriter(kInquiryResult, 17, 0)
                        .u8v(1)
                        .bytes(endpoint->GetAddress())
                        .u8v(0x01)
                        .u8v(0x00)
                        .u8v(0x00)
                        .bytes(endpoint->class_of_device)
                        .u16v(kClockOffset)
                        .event());
    SendEventInquiryComplete(1);
    return true;
  }
  SendEventInquiryComplete(0);
  return false;
}

// The handle is filled in from the address for a failed connection as well; the status decides
// whether it means anything. The final 0x00 reports the link as unencrypted.
bool BluetoothEmuDevice::SendEventConnectionComplete(const BdAddress& address, u8 status) {
  AddEventToQueue(EventWriter(kConnectionComplete, 13, 0)
                      .u8v(status)
                      .u16v(GetConnectionHandle(address))
                      .bytes(address)
                      .u8v(kLinkTypeAcl)
                      .u8v(0x00)
                      .event());
  return true;
}

bool BluetoothEmuDevice::SendEventRequestConnection(const WiimoteDevice& device) {
  AddEventToQueue(EventWriter(kConnectionRequest, 12, 0)
                      .bytes(device.GetAddress())
                      .bytes(device.class_of_device)
                      .u8v(kLinkTypeAcl)
                      .event());
  return true;
}

bool BluetoothEmuDevice::SendEventDisconnect(u16 handle, u8 reason) {
  // The result is not used; the handle is looked up here so that this happens before anything is
  // queued.
  AccessWiimote(handle);
  AddEventToQueue(EventWriter(kDisconnectionComplete, 6, handle).u8v(0).u16v(handle).u8v(reason).event());
  return true;
}

bool BluetoothEmuDevice::SendEventAuthenticationCompleted(u16 handle, u8 status) {
  AccessWiimote(handle);
  AddEventToQueue(EventWriter(kAuthenticationComplete, 5, handle).u8v(status).u16v(handle).event());
  return true;
}

// Returns false with nothing queued if the address belongs to no endpoint.
bool BluetoothEmuDevice::SendEventRemoteNameReq(const BdAddress& address) {
  const WiimoteDevice* endpoint = AccessWiimote(address);
  if (!endpoint) return false;
  // The size is fixed by the 248-byte name field: 2 + 1 + 6 + 248 = 257, which makes the length
  // byte 255, its maximum.
  EventWriter event(kRemoteNameRequestComplete, 257, 0);
  // The copy includes the terminating zero, so a name may have at most 247 characters before it
  // would run past the field.
  event.u8v(0).bytes(address).bytes(reinterpret_cast<const u8*>(endpoint->name.c_str()), endpoint->name.size() + 1);
  AddEventToQueue(event.event());
  return true;
}

bool BluetoothEmuDevice::SendEventReadRemoteFeatures(u16 handle) {
  const WiimoteDevice& endpoint = AccessWiimote(handle);
  AddEventToQueue(
      EventWriter(kReadRemoteFeaturesComplete, 13, handle).u8v(0).u16v(handle).bytes(endpoint.lmp_features).event());
  return true;
}

bool BluetoothEmuDevice::SendEventReadRemoteVerInfo(u16 handle) {
  const WiimoteDevice& endpoint = AccessWiimote(handle);
  AddEventToQueue(EventWriter(kReadRemoteVersionComplete, 10, handle)
                      .u8v(0)
                      .u16v(handle)
                      .u8v(endpoint.lmp_version)
                      .u16v(kManufacturer)
                      .u16v(endpoint.lmp_subversion)
                      .event());
  return true;
}

// `data` is the complete return block, with its status byte first where the command has one. A
// seven-byte block makes a 12-byte event whose length byte is 10.
void BluetoothEmuDevice::SendEventCommandComplete(u16 opcode, const void* data, u32 size) {
  // A larger block would wrap the length byte, so it is refused before the event is built.
  if (size > kMaxCommandReturn) {
    throw std::runtime_error("Bluetooth assertion: (sizeof(SHCIEventCommand) - 2 + data_size) < 256");
  }
  EventWriter event(kCommandComplete, 5 + size, 0);
  // 0x01 tells the guest that it may send one more command. The opcode lets it match the answer to
  // its request.
  event.u8v(0x01).u16v(opcode);
  if (data && size) event.bytes(static_cast<const u8*>(data), size);
  AddEventToQueue(event.event());
}

bool BluetoothEmuDevice::SendEventCommandStatus(u16 opcode, u8 status) {
  // Here the status precedes the command allowance and the opcode, whereas Command Complete has it
  // after them.
  AddEventToQueue(EventWriter(kCommandStatus, 6, 0).u8v(status).u8v(0x01).u16v(opcode).event());
  return true;
}

bool BluetoothEmuDevice::SendEventRoleChange(const BdAddress& address, bool master) {
  if (!AccessWiimote(address)) return false;
  // The role byte is inverted with respect to `master`: 0x00 means master and 0x01 slave.
  AddEventToQueue(EventWriter(kRoleChange, 10, 0).u8v(0).bytes(address).u8v(master ? 0x00 : 0x01).event());
  return true;
}

bool BluetoothEmuDevice::SendEventNumberOfCompletedPackets() {
  // The 23 bytes are header 2, count 1 and four for each of five handles, so the size has to
  // change along with kRemoteEndpoints.
  EventWriter event(kNumberOfCompletedPackets, 23, 0);
  event.u8v(static_cast<u8>(kRemoteEndpoints));
  u32 total = 0;
  for (std::size_t n = 0; n < kRemoteEndpoints; ++n) {
    const u16 count = static_cast<u16>(completed_packets_[n]);
    event.u16v(static_cast<u16>(kFirstConnectionHandle + n)).u16v(count);
    total += count;
    // Cleared as it is read, so a completed packet is not reported again by the next call.
    completed_packets_[n] = 0;
  }
  // Idle endpoints are listed with a count of 0, but an event in which all the counts are 0 is
  // dropped and false is returned.
  if (total == 0) return false;
  AddEventToQueue(event.event());
  return true;
}

bool BluetoothEmuDevice::SendEventModeChange(u16 handle, u8 mode, u16 interval) {
  AccessWiimote(handle);
  AddEventToQueue(EventWriter(kModeChange, 8, handle).u8v(0).u16v(handle).u8v(mode).u16v(interval).event());
  return true;
}

// Queues a Return Link Keys event, not the single-key notification that CommandPinReply sends. The
// count is capped at kRemoteEndpoints so that the index stays within the endpoints, and they are
// reported in their own order.
bool BluetoothEmuDevice::SendEventLinkKeyNotification(u8 keys) {
  const u8 count = std::min<u8>(keys, static_cast<u8>(kRemoteEndpoints));
  EventWriter event(kReturnLinkKeys, 3 + 22u * count, 0);
  event.u8v(count);
  for (u8 n = 0; n < count; ++n) event.bytes(endpoints_[n]->GetAddress()).bytes(endpoints_[n]->link_key);
  AddEventToQueue(event.event());
  return true;
}

// The request names the remote by address alone. The guest answers it with a link-key reply or a
// negative one, and both look the connection up from that address.
bool BluetoothEmuDevice::SendEventRequestLinkKey(const BdAddress& address) {
  AddEventToQueue(EventWriter(kLinkKeyRequest, 8, 0).bytes(address).event());
  return true;
}

bool BluetoothEmuDevice::SendEventReadClockOffsetComplete(u16 handle) {
  AccessWiimote(handle);
  AddEventToQueue(EventWriter(kReadClockOffsetComplete, 7, handle).u8v(0).u16v(handle).u16v(kClockOffset).event());
  return true;
}

bool BluetoothEmuDevice::SendEventConPacketTypeChange(u16 handle, u16 packet_type) {
  AccessWiimote(handle);
  AddEventToQueue(EventWriter(kConnectionPacketTypeChanged, 7, handle).u8v(0).u16v(handle).u16v(packet_type).event());
  return true;
}

}  // namespace IOS::HLE
