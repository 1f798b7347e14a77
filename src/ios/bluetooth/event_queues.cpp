// The two ways to the guest: HCI events into its pending interrupt read, ACL data into its pending bulk
// read, each buffered while no read waits; and the way from the guest to a remote endpoint.
#include <cstdio>
#include <stdexcept>

#include "ios/bluetooth/bluetooth_emu_device.hpp"
#include "ios/bluetooth/wire_fields.hpp"
#include "ios/trace.hpp"
#include "runtime/cpu_state.hpp"

namespace IOS::HLE {
namespace {

constexpr u32 kMaxAclFrame = 339;
constexpr u32 kMaxPooledFrame = 338;
constexpr u16 kAclBoundaryComplete = 0x2000;
constexpr u8 kReasonRemoteEnded = 0x13;

bool is_sync_event(const SQueuedEvent& event) {
  return event.size > 2 && event.data[0] == 0xFF && event.data[2] == 0x08;
}

using wire::fail;

// The ACL packet header: handle with the complete-packet boundary flag, then the length.
void put_acl_header(u8* out, u16 handle, u16 size) {
  // Handle 0x0101 with 48 bytes gives the word 0x2101 and the header 01 21 30 00, low bytes first;
  // the mask keeps stray handle bits out of the flag bits.
  const u16 word = static_cast<u16>((handle & 0x0FFF) | kAclBoundaryComplete);
  out[0] = static_cast<u8>(word);
  out[1] = static_cast<u8>(word >> 8);
  out[2] = static_cast<u8>(size);
  out[3] = static_cast<u8>(size >> 8);
}

}  // namespace

// Answers the waiting interrupt read with one whole event; the caller must have checked that a
// read waits. An event larger than the guest's buffer fails instead of being split. The request is
// cleared at the end, so the next event needs a new read.
void BluetoothEmuDevice::DeliverEvent(const SQueuedEvent& event, const char* path) {
  const USB::V0Message read = *pending_event_read_;
  if (event.size > read.length) fail("Bluetooth endpoint overflow");
  ResolveGuestBuffer(read.data_address, event.size);
  WriteGuest(read.data_address, event.data.data(), event.size);
  QueueCompletion(read.request_address, static_cast<s32>(event.size));
  if (sablon::ios::ios_trace() && is_sync_event(event)) {
    std::fprintf(stderr, "Bluetooth vendor Sync delivered path=%s cycles=%llu event=%02x subtype=%02x size=%u\n", path,
                 static_cast<unsigned long long>(cpu_->cycles), unsigned{event.data[0]}, unsigned{event.data[2]},
                 event.size);
  }
  pending_event_read_.reset();
}

void BluetoothEmuDevice::AddEventToQueue(const SQueuedEvent& event) {
  if (events_.full()) fail("Bluetooth event queue overflow");
  if (sablon::ios::ios_trace() && is_sync_event(event)) {
    std::fprintf(
        stderr,
        "Bluetooth vendor Sync queued cycles=%llu event=%02x subtype=%02x size=%u hci_read=%u scan_enable=%02x\n",
        static_cast<unsigned long long>(cpu_->cycles), unsigned{event.data[0]}, unsigned{event.data[2]}, event.size,
        pending_event_read_ ? 1u : 0u, unsigned{scan_enable_});
  }
  if (!pending_event_read_) {
    events_.push_back() = event;
  } else if (events_.empty()) {
    DeliverEvent(event, "direct");
  } else {
    // The new event joins the tail and the read gets the oldest one, so events keep their order.
    // The front is popped only after delivery, which reads it by reference.
    events_.push_back() = event;
    DeliverEvent(events_.front(), "queued");
    events_.pop_front();
  }
}

// A frame goes straight out only if a bulk read waits, no interrupt read waits, and both the event
// queue and the pool are empty; otherwise it is pooled.
void BluetoothEmuDevice::SendACLPacket(const BdAddress& address, const u8* frame, u32 size) {
  // Must precede the casts to 16 bits below: a size of 65546 would otherwise become 10.
  if (size > kMaxAclFrame) fail("Bluetooth ACL packet overflow");
  const u16 handle = GetConnectionHandle(address);
  // Anything already pooled goes first: data leaves strictly in arrival order.
  if (!pending_acl_read_ || pending_event_read_ || !events_.empty() || !acl_pool_.IsEmpty()) {
    acl_pool_.Store(frame, static_cast<u16>(size), handle);
    return;
  }
  const USB::V0Message read = *pending_acl_read_;
  if (size + 4 > read.length) fail("Bluetooth endpoint overflow");
  ResolveGuestBuffer(read.data_address, size + 4);
  std::array<u8, kMaxAclFrame + 4> packet;
  put_acl_header(packet.data(), handle, static_cast<u16>(size));
  std::copy(frame, frame + size, packet.begin() + 4);
  WriteGuest(read.data_address, packet.data(), size + 4);
  QueueCompletion(read.request_address, static_cast<s32>(size + 4));
  pending_acl_read_.reset();
}

void BluetoothEmuDevice::ACLPool::Store(const u8* frame, u16 size, u16 handle) {
  // Both checks come before push_back, which counts the slot as used at once and tests nothing
  // itself.
  if (packets_.full()) fail("Bluetooth ACL queue overflow");
  if (size > kMaxPooledFrame) fail("Bluetooth assertion: size < ACL_PKT_SIZE");
  Packet& packet = packets_.push_back();
  // Slots are reused, so the bytes of an earlier packet are wiped first.
  packet.data.fill(0);
  std::copy(frame, frame + size, packet.data.begin());
  packet.size = size;
  packet.handle = handle;
}

// Sends the oldest packet; the pool must not be empty. The packet is popped only after its bytes
// are copied out, and pending_acl_read_ is left as it is, unlike in SendACLPacket. A 100-byte
// packet needs a read of at least 104 bytes.
void BluetoothEmuDevice::ACLPool::WriteToEndpoint(const USB::V0Message& read) {
  const Packet& packet = packets_.front();
  const u32 total = u32{packet.size} + 4;
  if (total > read.length) fail("Bluetooth endpoint overflow");
  device_.ResolveGuestBuffer(read.data_address, total);
  std::array<u8, 344> bytes;
  put_acl_header(bytes.data(), packet.handle, packet.size);
  std::copy(packet.data.begin(), packet.data.begin() + packet.size, bytes.begin() + 4);
  device_.WriteGuest(read.data_address, bytes.data(), total);
  packets_.pop_front();
  device_.QueueCompletion(read.request_address, static_cast<s32>(total));
}

void BluetoothEmuDevice::SendToDevice(u16 handle, const u8* frame, u32 size) {
  WiimoteDevice& endpoint = AccessWiimote(handle);
  const bool remote_handle = handle >= kFirstConnectionHandle && handle < kFirstConnectionHandle + kRemoteEndpoints;
  // AccessWiimote looks at the low byte alone, so the full handle is compared here: 0x0203 finds
  // endpoint 3 but lies outside the remote range and fails below, while 0x0103 is dropped quietly
  // if its remote is not linked.
  if (handle != kFirstConnectionHandle + endpoint.GetNumber() || !endpoint.IsConnected() || !endpoint.IsSourceValid()) {
    // A frame racing the remote's unplug (its disconnection not yet delivered) is dropped.
    if (remote_handle) return;
    fail("Unknown Bluetooth connection handle");
  }
  ++completed_packets_[handle & 0xFF];
  endpoint.ExecuteL2capCmd(frame, size);
}

void BluetoothEmuDevice::IncDataPacket(u16 handle) {
  // Guards the five-entry counter array; the handle's high byte is ignored.
  if ((handle & 0xFF) >= kRemoteEndpoints) fail("Unsupported Bluetooth operation");
  ++completed_packets_[handle & 0xFF];
}

bool BluetoothEmuDevice::RemoteConnect(WiimoteDevice& device) {
  // Bit 1 is page scan in the HCI scan-enable byte: with 1 (inquiry scan alone) the remote is
  // refused and no event is sent, with 2 or 3 the guest is asked.
  if (!(scan_enable_ & 0x02)) return false;
  SendEventRequestConnection(device);
  return true;
}

bool BluetoothEmuDevice::RemoteDisconnect(const BdAddress& address) {
  const u16 handle = GetConnectionHandle(address);
  ForgetAuthentication(handle);
  return SendEventDisconnect(handle, kReasonRemoteEnded);
}

WiimoteDevice* BluetoothEmuDevice::AccessWiimote(const BdAddress& address) {
  const u8 n = address[5];
  // Byte 5 serves as the index and the comparison then checks the whole address; the controller's
  // own address ends in 0xC0 and so gives null.
  if (n >= kRemoteEndpoints || endpoints_[n]->GetAddress() != address) return nullptr;
  return endpoints_[n].get();
}

WiimoteDevice& BluetoothEmuDevice::AccessWiimote(u16 handle) {
  const u32 n = handle & 0xFF;
  if (n >= kRemoteEndpoints || !endpoints_[n]) fail("Unsupported Bluetooth operation");
  return *endpoints_[n];
}

WiimoteDevice* BluetoothEmuDevice::AccessWiimoteByIndex(u64 index) {
  return index < kRemoteEndpoints ? endpoints_[index].get() : nullptr;
}

}  // namespace IOS::HLE
