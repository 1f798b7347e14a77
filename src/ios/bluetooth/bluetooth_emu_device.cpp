#include "ios/bluetooth/bluetooth_emu_device.hpp"

#include <cstdio>
#include <stdexcept>

#include "diagnostics/input_recorder.hpp"
#include "ios/bluetooth/wire_fields.hpp"
#include "ios/trace.hpp"
#include "runtime/cpu_state.hpp"

namespace IOS::HLE {
namespace {

// The IOS request record and the USB vector table, as the guest lays them out (big-endian).
constexpr u32 kRequestRecordSize = 32;
constexpr u32 kIoctlv = 7;
constexpr u32 kMaxInputVectors = 6;
enum UsbRequest : u32 { kControlTransfer = 0, kBulkTransfer = 1, kInterruptTransfer = 2 };
constexpr u8 kEventEndpoint = 0x81;
constexpr u8 kAclInEndpoint = 0x82;
constexpr u8 kAclOutEndpoint = 0x02;
constexpr u8 kHciCommandRequestType = 0x20;
constexpr u32 kAclHeader = 4;
constexpr u16 kBoundaryFlagComplete = 2;

using wire::be32;
using wire::le16;

using wire::fail;

struct Vector {
  u32 address;
  u32 length;
};

}  // namespace

SQueuedEvent::SQueuedEvent(u32 event_size, u16 handle) : size(event_size), connection_handle(handle) {
  if (event_size > kEventCapacity) fail("Bluetooth event overflow");
}

BluetoothEmuDevice::BluetoothEmuDevice(CPUState* cpu, const u32* gpio_output, const WiiBluetoothStore* store)
    : cpu_(cpu),
      guest_(cpu),
      gpio_output_(gpio_output),
      event_storage_(std::make_unique<FixedQueue<SQueuedEvent, 256>>()),
      events_(*event_storage_),
      acl_pool_(*this),
      recording_cpu_(cpu) {
  if (store) store_ = *store;
  for (std::size_t n = 0; n < kRemoteEndpoints; ++n) {
    endpoints_[n] = std::make_unique<WiimoteDevice>(this, kControllerAddress, static_cast<u8>(n));
  }
  ResetController();
  LoadPairings();
}

BluetoothEmuDevice::~BluetoothEmuDevice() {
  // Endpoints hold pointers to the remotes: release them first.
  for (auto& endpoint : endpoints_) endpoint.reset();
}

std::span<const u8> BluetoothEmuDevice::ResolveGuestBuffer(u32 address, u64 length) const {
  if (!guest_.accepts(address)) fail("Bluetooth buffer is not RAM");
  const auto bytes = guest_.buffer(address, length);
  if (!bytes) fail("Bluetooth buffer range");
  return *bytes;
}

void BluetoothEmuDevice::WriteGuest(u32 address, const u8* bytes, u32 size) {
  // Through the processor's store path, so that translated code over the bytes is invalidated.
  guest_.store(address, {bytes, size});
}

void BluetoothEmuDevice::QueueCompletion(u32 request_address, s32 result) {
  if (completions_.full()) fail("Bluetooth completion overflow");
  completions_.push_back() = {request_address, result, cpu_->cycles + kCompletionDelay};
}

void BluetoothEmuDevice::Submit(u32 request_address) {
  const auto request = ResolveGuestBuffer(request_address, kRequestRecordSize);
  const u32 command = be32(&request[0x00]);
  const u32 usb_request = be32(&request[0x0C]);
  const u32 inputs = be32(&request[0x10]);
  const u32 outputs = be32(&request[0x14]);
  const u32 table = be32(&request[0x18]);
  if (command != kIoctlv || inputs > kMaxInputVectors || outputs != 1) fail("Unsupported Bluetooth USB request");
  const auto entries = ResolveGuestBuffer(table, (u64{inputs} + 1) * 8);
  std::array<Vector, kMaxInputVectors + 1> vectors{};
  for (u32 i = 0; i <= inputs; ++i) {
    vectors[i] = {be32(&entries[i * 8]), be32(&entries[i * 8 + 4])};
    if (vectors[i].length != 0) ResolveGuestBuffer(vectors[i].address, vectors[i].length);
  }
  const Vector& io = vectors[inputs];
  if (sablon::ios::ios_trace()) {
    std::fprintf(stderr, "Bluetooth USB operation=%u inputs=%u outputs=%u\n", usb_request, inputs, 1u);
  }
  const auto byte_at = [&](u32 v, u64 size) { return ResolveGuestBuffer(vectors[v].address, size); };

  if (usb_request == kControlTransfer) {
    if ((inputs != 5 && inputs != 6) || vectors[0].length != 1 || vectors[1].length != 1 || vectors[2].length != 2 ||
        vectors[3].length != 2 || vectors[4].length != 2) {
      fail("Malformed USB control vectors");
    }
    if (inputs == 6 && (vectors[5].length != 1 || byte_at(5, 1)[0] != 0)) fail("Unsupported USB control flags");
    const u16 w_length = le16(byte_at(4, 2).data());
    if (byte_at(0, 1)[0] != kHciCommandRequestType || byte_at(1, 1)[0] != 0 || le16(byte_at(2, 2).data()) != 0 ||
        le16(byte_at(3, 2).data()) != 0 || w_length != io.length) {
      fail("Unsupported USB control setup");
    }
    ExecuteHCICommandMessage({request_address, io.address, w_length, 0});
    return;
  }
  if ((usb_request != kBulkTransfer && usb_request != kInterruptTransfer) || inputs != 2 || vectors[0].length != 1 ||
      vectors[1].length != 2) {
    fail("Unimplemented Bluetooth USB endpoint");
  }
  const u8 endpoint = byte_at(0, 1)[0];
  const auto length_bytes = byte_at(1, 2);
  const u32 length = static_cast<u32>(length_bytes[0] << 8 | length_bytes[1]);
  if (length != io.length) fail("Malformed USB endpoint length");
  const USB::V0Message message{request_address, io.address, length, endpoint};
  if (usb_request == kInterruptTransfer && endpoint == kEventEndpoint) {
    if (pending_event_read_) fail("Duplicate Bluetooth event endpoint");
    pending_event_read_ = message;
  } else if (usb_request == kBulkTransfer && endpoint == kAclInEndpoint) {
    if (pending_acl_read_) fail("Duplicate Bluetooth ACL endpoint");
    pending_acl_read_ = message;
  } else if (usb_request == kBulkTransfer && endpoint == kAclOutEndpoint) {
    const auto packet = ResolveGuestBuffer(io.address, length);
    if (length < 8) fail("Truncated Bluetooth ACL packet");
    const u16 header = le16(&packet[0]);
    const u16 acl_length = le16(&packet[2]);
    const u16 l2cap_length = le16(&packet[4]);
    if (u32{acl_length} + kAclHeader != length || acl_length != u32{l2cap_length} + 4 || (header >> 14) != 0 ||
        ((header >> 12) & 3) != kBoundaryFlagComplete) {
      fail("Unsupported ACL fragmentation");
    }
    SendToDevice(header & 0x0FFF, &packet[kAclHeader], acl_length);
    QueueCompletion(request_address, static_cast<s32>(length));
  } else {
    fail("Unimplemented Bluetooth USB endpoint");
  }
}

void BluetoothEmuDevice::Update() {
  if (!events_.empty() && pending_event_read_) {
    const SQueuedEvent& event = events_.front();
    if (event.size > pending_event_read_->length) fail("Bluetooth endpoint overflow");
    DeliverEvent(event, "deferred");
    events_.pop_front();
  }
  if (!acl_pool_.IsEmpty() && pending_acl_read_ && events_.empty()) {
    acl_pool_.WriteToEndpoint(*pending_acl_read_);
    pending_acl_read_.reset();
  }
  UpdateFirstRemotePairing();
  for (auto& endpoint : endpoints_) endpoint->Update();

  const u64 now = cpu_->cycles;
  const bool full_pass = now - last_update_ >= kReportInterval;
  if (full_pass) last_update_ = now;
  const u32 start = next_remote_;
  for (u32 visit = 0; visit < kRemoteEndpoints; ++visit) {
    const u32 i = (start + visit) % kRemoteEndpoints;
    WiimoteDevice& endpoint = *endpoints_[i];
    if (endpoint.IsConnected()) {
      if (!pending_acl_read_ || !events_.empty() || !acl_pool_.IsEmpty()) continue;
      LinkSettings& link = Link(GetConnectionHandle(endpoint.GetAddress()));
      const u64 interval =
          link.mode == 2 ? std::max(u64{link.sniff_interval} * kBasebandSlot, kReportInterval) : kReportInterval;
      // A remote not yet served is due in any pass: left to full passes alone, two remotes whose turns
      // fall together would take every pass's one ACL read and starve the others for good.
      const bool due = link.last_input_report == 0 || now - link.last_input_report >= interval;
      if (!due) continue;
      link.last_input_report = now;
      next_remote_ = (i + 1) % kRemoteEndpoints;
    } else if (!full_pass) {
      continue;
    }
    WiimoteEmu::DesiredWiimoteState state = WiimoteEmu::kNeutralState;
    const auto call = endpoint.PrepareInput(&state);
    endpoint.UpdateInput(call, state);
  }
  if (full_pass && std::any_of(completed_packets_.begin(), completed_packets_.end(), [](u32 c) { return c != 0; })) {
    SendEventNumberOfCompletedPackets();
  }
}

bool BluetoothEmuDevice::Poll(u32& request_address, s32& result) {
  Update();
  if (completions_.empty() || completions_.front().due > cpu_->cycles) return false;
  request_address = completions_.front().request_address;
  result = completions_.front().result;
  completions_.pop_front();
  return true;
}

u64 BluetoothEmuDevice::Deadline(u64 now) const {
  u64 due = last_update_ + kReportInterval;
  if (!completions_.empty()) due = std::min(due, completions_.front().due);
  if ((!events_.empty() && pending_event_read_) || (events_.empty() && !acl_pool_.IsEmpty() && pending_acl_read_)) {
    return 1;
  }
  for (std::size_t slot = 0; slot < kRemoteSlots; ++slot) {
    if (pairing_requested_[slot] && !sync_armed_[slot] && endpoints_[slot]->IsSourceValid() && pending_event_read_ &&
        (scan_enable_ & 0x02)) {
      return 1;
    }
  }
  if (pending_acl_read_ && events_.empty() && acl_pool_.IsEmpty()) {
    for (const auto& endpoint : endpoints_) {
      if (!endpoint->IsConnected()) continue;
      const auto link = link_settings_.find(GetConnectionHandle(endpoint->GetAddress()));
      if (link == link_settings_.end() || link->second.last_input_report == 0) return 1;  // not yet served
      const u64 interval = link->second.mode == 2
                               ? std::max(u64{link->second.sniff_interval} * kBasebandSlot, kReportInterval)
                               : kReportInterval;
      due = std::min(due, link->second.last_input_report + interval);
    }
  }
  return now < due ? due - now : 1;
}

void BluetoothEmuDevice::Close() {
  pending_event_read_.reset();
  pending_acl_read_.reset();
  events_.clear();
  acl_pool_.Clear();
  scan_enable_ = 0;
  last_update_ = 0;
  next_remote_ = 0;
  completed_packets_.fill(0);
}

void BluetoothEmuDevice::SetInput(u32 index, const WiiBluetoothInput& input) {
  if (index >= kRemoteSlots) fail("Invalid virtual Remote index");
  if ((input.buttons & 0x60E0) || input.pointer_x > 1023 || input.pointer_y > 767 || input.accel_x > 1023 ||
      input.accel_y > 1023 || input.accel_z > 1023) {
    fail("Invalid virtual remote input");
  }
  WiimoteDevice& endpoint = *endpoints_[index];
  const bool had_source = endpoint.IsSourceValid();
  const bool was_pairing = endpoint.IsPairing();
  auto& remote = remotes_[index];
  if (!remote && input.present) {
    remote = std::make_unique<WiimoteCommon::NativeRemote>();
    remote->SetRemoteIndex(static_cast<u8>(index));
  }
  if (remote) {
    if (input.extension != remote->HostInput().extension) remote->ResetNunchuk();
    remote->SetHostInput(input);
  }
  host_pairing_request_[index] = input.pairing_request;
  endpoint.SetPairing(input.pairing_request != 0 || pairing_requested_[index]);
  if (input.present) {
    if (!endpoint.IsSourceValid()) endpoint.SetSource(remote.get());
  } else if (endpoint.IsSourceValid()) {
    endpoint.SetSource(nullptr);
    if (pairing_requested_[index]) sync_armed_[index] = 0;
  }
  if (sablon::ios::ios_trace() && (had_source != endpoint.IsSourceValid() || was_pairing != endpoint.IsPairing())) {
    std::fprintf(stderr,
                 "Bluetooth input transition remote=%u cycles=%llu present=%u pair=%u source_valid=%u connected=%u\n",
                 index, static_cast<unsigned long long>(cpu_->cycles), unsigned{input.present},
                 unsigned{input.pairing_request}, endpoint.IsSourceValid() ? 1u : 0u, endpoint.IsConnected() ? 1u : 0u);
  }
}

BluetoothEmuDevice::LinkSettings& BluetoothEmuDevice::Link(u16 handle) {
  const WiimoteDevice& endpoint = AccessWiimote(handle);
  if (handle != kFirstConnectionHandle + endpoint.GetNumber() || !endpoint.IsConnected()) {
    fail("Unknown Bluetooth connection handle");
  }
  return link_settings_[handle];
}

BluetoothEmuDevice::LinkSettings* BluetoothEmuDevice::LinkIfConnected(u16 handle) {
  const bool remote_handle = handle >= kFirstConnectionHandle && handle < kFirstConnectionHandle + kRemoteEndpoints;
  if (remote_handle && !AccessWiimote(handle).IsConnected()) return nullptr;
  return &Link(handle);
}

void BluetoothEmuDevice::ForgetAuthentication(u16 handle) {
  if (const auto link = link_settings_.find(handle); link != link_settings_.end())
    link->second.authentication_state = 0;
}

}  // namespace IOS::HLE
