/*
 * Drives one remote's link from request to running HID channels and carries data across it in both
 * directions. Update moves the link forward a step at a time: it raises a pending request,
 * configures accepted channels, then opens HID control and interrupt in that order. Guest frames
 * enter through ExecuteL2capCmd and are routed by channel; input reports come back through the
 * callback that SetSource installs, and both ways out end in SendFrame. Each input round calls
 * PrepareInput first and hands its result to UpdateInput.
 */
#include "ios/bluetooth/wiimote_device.hpp"

#include <stdexcept>

#include "ios/bluetooth/wire_fields.hpp"

namespace IOS::HLE {
namespace {

constexpr u8 kHidSetReportOutput = 0x52;  // control channel
constexpr u8 kHidDataOutput = 0xA2;       // interrupt channel
constexpr u8 kHidHandshakeSuccessful = 0x00;
constexpr u32 kL2capHeader = 4;

using wire::le16;

}  // namespace

WiimoteDevice::WiimoteDevice(WiimoteHost* host, const BdAddress& address, u8 number)
    : name(number == 4 ? "Nintendo RVL-WBC-01" : "Nintendo RVL-CNT-01"), host_(host), address_(address) {
  // The last address byte is replaced by the number, which keeps endpoints built from the same
  // base address distinct.
  address_[5] = number;
}

const WiimoteDevice::SChannel* WiimoteDevice::FindChannelWithPSM(u16 psm) const {
  for (const auto& [id, channel] : channels_) {
    if (channel.psm == psm) return &channel;
  }
  return nullptr;
}

WiimoteDevice::SChannel* WiimoteDevice::FindChannelWithPSM(u16 psm) {
  return const_cast<SChannel*>(static_cast<const WiimoteDevice*>(this)->FindChannelWithPSM(psm));
}

void WiimoteDevice::SetState(BasebandState state) {
  state_ = state;
  // The timer restarts even if the state stays the same. PrepareInput counts it down, so after a
  // drop the buttons are first looked at on the 200th call.
  timer_ = kLinkTimer;
}

void WiimoteDevice::DropLink() {
  // Read before SetState overwrites it, so the source hears of an unlink only if there was a link.
  const bool was_linked = state_ == BasebandState::Linked;
  SetState(BasebandState::Unlinked);
  if (source_ && was_linked) source_->EventUnlinked();
  hid_link_state_ = 0;
  channels_.clear();
}

void WiimoteDevice::SetSource(WiimoteCommon::HIDWiimote* source) {
  if (source_ && state_ == BasebandState::Linked) {
    // The link is dropped while source_ still points to the old source, so that one gets the
    // unlink event.
    DropLink();
    host_->RemoteDisconnect(address_);
  }
  source_ = source;
  if (!source) return;
  source->SetReportCallback(
      [this](u8 header, const u8* report, u32 size) { InterruptDataInputCallback(header, report, size); });
  if (!pairing_ && state_ == BasebandState::Unlinked) SetState(BasebandState::LinkRequested);
}

void WiimoteDevice::SetPairing(bool pairing) {
  if (pairing == pairing_) return;
  pairing_ = pairing;
  // Entering pairing mode withdraws a pending link request: the guest finds the remote by inquiry.
  if (pairing && state_ != BasebandState::Linked) SetState(BasebandState::Unlinked);
}

bool WiimoteDevice::EventConnectionRequest() {
  if (state_ == BasebandState::Linked || !source_) return false;
  SetState(BasebandState::Linked);
  source_->EventLinked();
  return true;
}

bool WiimoteDevice::EventConnectionAccept() {
  if (!EventConnectionRequest()) return false;
  // Set only when the guest accepts the remote's own request; it makes Update open the HID
  // channels. For links the guest starts, it is left alone.
  hid_link_state_ = 1;
  return true;
}

void WiimoteDevice::EventDisconnect(u8) { DropLink(); }

void WiimoteDevice::Reset() { DropLink(); }

// Unlike DropLink, this keeps the channels and the HID opening step; the source is told only when
// the link really starts or ends.
void WiimoteDevice::SetBasebandState(BasebandState state) {
  const BasebandState old = state_;
  SetState(state);
  if (!source_) return;
  if (state == BasebandState::Linked && old != BasebandState::Linked) source_->EventLinked();
  if (old == BasebandState::Linked && state != BasebandState::Linked) source_->EventUnlinked();
}

void WiimoteDevice::Activate(bool active) {
  if (active && state_ == BasebandState::Unlinked) {
    SetState(BasebandState::LinkRequested);
  } else if (!active && state_ == BasebandState::Linked) {
    DropLink();
    host_->RemoteDisconnect(address_);
  }
}

// False means not yet: the channel was just requested or is still being set up, so the caller asks
// again later.
bool WiimoteDevice::LinkChannel(u16 psm) {
  if (const SChannel* channel = FindChannelWithPSM(psm)) return channel->IsComplete();
  SendConnectionRequest(psm);
  return false;
}

WiimoteDevice::NextUpdateInputCall WiimoteDevice::PrepareInput(WiimoteEmu::DesiredWiimoteState* state) {
  if (timer_ > 0) --timer_;
  if (!source_) return NextUpdateInputCall::NoCall;
  if (state_ == BasebandState::Unlinked) {
    if (timer_ != 0) return NextUpdateInputCall::NoCall;
    state->buttons = source_->GetCurrentlyPressedButtons();
    return NextUpdateInputCall::ButtonWake;
  }
  const SChannel* interrupt = FindChannelWithPSM(kPsmHidInterrupt);
  if (!interrupt || !interrupt->IsComplete()) return NextUpdateInputCall::NoCall;
  const u32* word = host_->ConfigurationWord();
  const auto bar = word && (*word & kSensorBarPower) ? WiimoteCommon::HIDWiimote::SensorBarState::Lit
                                                     : WiimoteCommon::HIDWiimote::SensorBarState::Dark;
  source_->PrepareInput(state, bar);
  return NextUpdateInputCall::SendReports;
}

void WiimoteDevice::UpdateInput(NextUpdateInputCall call, const WiimoteEmu::DesiredWiimoteState& state) {
  switch (call) {
    case NextUpdateInputCall::ButtonWake:
      // The state is tested again because it may have changed since PrepareInput chose this call.
      if (!pairing_ && (state.buttons & kWakeButtonMask) && state_ == BasebandState::Unlinked) {
        SetState(BasebandState::LinkRequested);
      }
      return;
    // PrepareInput picks this case only with a source present, so the source must not be removed
    // between the two calls.
    case NextUpdateInputCall::SendReports: source_->Update(state); return;
    case NextUpdateInputCall::NoCall: return;
  }
}

void WiimoteDevice::Update() {
  // If the host returns false, the request stays pending and is tried again on the next Update.
  if (state_ == BasebandState::LinkRequested && host_->RemoteConnect(*this)) {
    SetState(BasebandState::Unlinked);  // the guest decides; its acceptance arrives later
  }
  if (state_ != BasebandState::Linked) return;
  for (auto& [id, channel] : channels_) {
    if (channel.IsAccepted() && channel.state == 0) {
      // Marked before sending, so each channel gets a single configuration request.
      channel.state = 1;
      SendConfigurationRequest(channel.remote_cid, kRequestedMtu, kNoFlushTimeout);
    }
  }
  if (hid_link_state_ != 1) return;
  const SChannel* control = FindChannelWithPSM(kPsmHidControl);
  if (!control) return SendConnectionRequest(kPsmHidControl);
  if (!control->IsComplete()) return;
  const SChannel* interrupt = FindChannelWithPSM(kPsmHidInterrupt);
  if (!interrupt) return SendConnectionRequest(kPsmHidInterrupt);
  if (interrupt->IsComplete()) hid_link_state_ = 0;
}

u16 WiimoteDevice::GenerateChannelID() const {
  u16 id = kFirstDynamicChannel;
  while (channels_.count(id)) ++id;
  return id;
}

void WiimoteDevice::SendFrame(u16 channel, const u8* payload, u32 length) {
  // Large enough for a configuration response of 1,024 data bytes behind its command header.
  std::array<u8, kL2capHeader + 4 + 1024> frame;
  if (length > frame.size() - kL2capHeader) throw std::runtime_error("Bluetooth ACL packet overflow");
  frame[0] = static_cast<u8>(length);
  frame[1] = static_cast<u8>(length >> 8);
  frame[2] = static_cast<u8>(channel);
  frame[3] = static_cast<u8>(channel >> 8);
  std::copy(payload, payload + length, frame.begin() + kL2capHeader);
  host_->SendACLPacket(address_, frame.data(), kL2capHeader + length);
}

void WiimoteDevice::ExecuteL2capCmd(const u8* frame, u32 size) {
  if (size < kL2capHeader) throw std::runtime_error("Truncated L2CAP packet");
  const u16 length = le16(frame);
  const u16 cid = le16(frame + 2);
  if (length != size - kL2capHeader) throw std::runtime_error("Invalid L2CAP packet length");
  const u8* payload = frame + kL2capHeader;
  if (cid == kSignallingChannel) return SignalChannel(payload, length);
  const auto found = channels_.find(cid);
  if (found == channels_.end()) return;
  // A copy, so the values stay usable if the handling below alters the channel map.
  const SChannel channel = found->second;
  if ((channel.psm == kPsmHidControl || channel.psm == kPsmHidInterrupt) && length == 0) {
    throw std::runtime_error("Truncated HID packet");
  }
  switch (channel.psm) {
    case kPsmHidControl:
      if (payload[0] != kHidSetReportOutput || !source_) return;
      {
        const u8 handshake = kHidHandshakeSuccessful;
        // The handshake goes out before the source sees the report, so it precedes anything the
        // source sends in reply.
        SendFrame(channel.remote_cid, &handshake, 1);
      }
      source_->InterruptDataOutput(frame + 5, size - 5);
      return;
    case kPsmHidInterrupt:
      if (payload[0] == kHidDataOutput && source_) source_->InterruptDataOutput(frame + 5, size - 5);
      return;
    case kPsmSdp: return HandleSDP(channel.remote_cid, payload, length);
    default: return;
  }
}

void WiimoteDevice::InterruptDataInputCallback(u8 hid_header, const u8* report, u32 size) {
  const SChannel* channel = FindChannelWithPSM(kPsmHidInterrupt);
  if (!channel) return;
  // The 5 covers the L2CAP header and the HID header byte. An unconfigured channel has an MTU of 0
  // and would fail here, which is why PrepareInput waits for a complete one.
  if (size + 5 > channel->remote_mtu)
    throw std::runtime_error("Bluetooth assertion: data_frame_size <= channel->remote_mtu");
  std::array<u8, 64> payload{};
  if (size + 1 > payload.size())
    throw std::runtime_error("Bluetooth assertion: data_frame_size <= channel->remote_mtu");
  payload[0] = hid_header;
  std::copy(report, report + size, payload.begin() + 1);
  SendFrame(channel->remote_cid, payload.data(), size + 1);
}

}  // namespace IOS::HLE
