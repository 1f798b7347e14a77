// One remote endpoint of the emulated Bluetooth controller: the remote end of one baseband link as the
// guest's Bluetooth stack sees it. It keeps the link state, the L2CAP channels opened by either side with
// their configuration, answers the guest's L2CAP signalling, opens the HID channels itself after the
// guest accepted a link the remote asked for, routes HID output reports to its source remote and SDP
// requests to the service record, and frames the source remote's input reports for the guest.
#pragma once

#include <array>
#include <map>
#include <string>

#include "base/types.hpp"
#include "ios/bluetooth/hid_wiimote.hpp"

namespace IOS::HLE {

using BdAddress = std::array<u8, 6>;

class WiimoteDevice;

// What an endpoint needs of its controller.
class WiimoteHost {
 public:
  // Queues one L2CAP frame for the guest on the endpoint's connection.
  virtual void SendACLPacket(const BdAddress& address, const u8* frame, u32 size) = 0;
  // False while page scan is off; otherwise raises a connection request towards the guest.
  virtual bool RemoteConnect(WiimoteDevice& device) = 0;
  // Tells the guest the remote ended its link.
  virtual bool RemoteDisconnect(const BdAddress& address) = 0;
  // The machine's GPIO output word (bit 0x100: sensor bar powered), or null.
  virtual const u32* ConfigurationWord() const = 0;

 protected:
  ~WiimoteHost() = default;
};

// L2CAP protocol numbers of the channels a remote serves.
inline constexpr u16 kPsmSdp = 0x0001;
inline constexpr u16 kPsmHidControl = 0x0011;
inline constexpr u16 kPsmHidInterrupt = 0x0013;
inline constexpr u16 kSignallingChannel = 0x0001;
inline constexpr u16 kFirstDynamicChannel = 0x0040;
inline constexpr u16 kDefaultMtu = 672;
inline constexpr u16 kRequestedMtu = 185;
inline constexpr u16 kNoFlushTimeout = 0xFFFF;
inline constexpr u8 kLinkTimer = 200;
inline constexpr u16 kWakeButtonMask = 0x9F1F;
inline constexpr u32 kSensorBarPower = 0x100;

class WiimoteDevice {
 public:
  enum class BasebandState : u32 { Unlinked = 0, LinkRequested = 1, Linked = 2 };
  enum class NextUpdateInputCall : u32 { NoCall = 0, ButtonWake = 1, SendReports = 2 };

  struct SChannel {
    u32 state = 0;  // 0 opened, 1 our configuration request sent, 2 the guest accepted it
    u16 psm = 0;
    u16 remote_cid = 0;
    u16 remote_mtu = 0;
    bool IsAccepted() const { return remote_cid != 0; }
    bool IsRemoteConfigured() const { return remote_mtu != 0; }
    bool IsComplete() const { return IsAccepted() && IsRemoteConfigured() && state == 2; }
  };

  WiimoteDevice(WiimoteHost* host, const BdAddress& address, u8 number);
  WiimoteDevice(const WiimoteDevice&) = delete;
  WiimoteDevice& operator=(const WiimoteDevice&) = delete;

  u8 GetNumber() const { return address_[5]; }
  const BdAddress& GetAddress() const { return address_; }
  bool IsConnected() const { return state_ == BasebandState::Linked; }
  bool IsSourceValid() const { return source_ != nullptr; }
  bool IsInquiryScanEnabled() const { return pairing_ && state_ != BasebandState::Linked && source_; }
  bool IsPageScanEnabled() const { return state_ != BasebandState::Linked && source_; }
  bool IsPairing() const { return pairing_; }
  BasebandState GetBasebandState() const { return state_; }
  const std::map<u16, SChannel>& Channels() const { return channels_; }
  const SChannel* FindChannelWithPSM(u16 psm) const;
  SChannel* FindChannelWithPSM(u16 psm);

  void SetSource(WiimoteCommon::HIDWiimote* source);
  void SetPairing(bool pairing);
  bool EventConnectionRequest();
  bool EventConnectionAccept();
  void EventDisconnect(u8 reason);
  void Reset();
  void SetBasebandState(BasebandState state);
  void Activate(bool active);
  bool LinkChannel(u16 psm);

  void Update();
  NextUpdateInputCall PrepareInput(WiimoteEmu::DesiredWiimoteState* state);
  void UpdateInput(NextUpdateInputCall call, const WiimoteEmu::DesiredWiimoteState& state);

  void ExecuteL2capCmd(const u8* frame, u32 size);
  void InterruptDataInputCallback(u8 hid_header, const u8* report, u32 size);

  // Identity and keys, read and written by the HCI layer and the pairing store.
  std::array<u8, 3> class_of_device = {0x00, 0x04, 0x48};
  std::array<u8, 8> lmp_features = {0xBC, 0x02, 0x04, 0x38, 0x08, 0x00, 0x00, 0x00};
  u8 lmp_version = 2;
  u16 lmp_subversion = 0x0229;
  std::array<u8, 16> link_key{};
  u8 link_key_valid = 0;
  std::string name;

 private:
  void SetState(BasebandState state);
  void DropLink();  // the link ends: Unlinked, the source told, channels gone
  u16 GenerateChannelID() const;
  void SendConnectionRequest(u16 psm);
  void SendConfigurationRequest(u16 destination, u16 mtu, u16 flush_timeout);
  void SendCommandToACL(u8 identifier, u8 code, u16 length, const u8* data);
  void SendFrame(u16 channel, const u8* payload, u32 length);

  void SignalChannel(const u8* payload, u32 size);
  void ReceiveConnectionReq(u8 identifier, const u8* data);
  void ReceiveConnectionResponse(u8 identifier, const u8* data, u16 length);
  void ReceiveConfigurationReq(u8 identifier, const u8* data, u16 length);
  void ReceiveConfigurationResponse(u8 identifier, const u8* data);
  void ReceiveDisconnectionReq(u8 identifier, const u8* data);

  void HandleSDP(u16 channel, const u8* pdu, u32 size);
  void SDPSendServiceSearchResponse(u16 channel, u16 transaction, const u8* pattern);
  void SDPSendServiceAttributeResponse(u16 channel, u16 transaction, u32 handle, const u8* continuation,
                                       u32 continuation_bytes);

  WiimoteHost* host_;
  WiimoteCommon::HIDWiimote* source_ = nullptr;
  bool pairing_ = false;
  BasebandState state_ = BasebandState::Unlinked;
  u32 hid_link_state_ = 0;
  BdAddress address_;
  std::map<u16, SChannel> channels_;
  u8 timer_ = 0;
};

// The stored fragments of the HID service record (0x00010000) and the Device ID record (0x00010001):
// the parameters of a service attribute response after the transaction id. Null for unknown offsets;
// `size` is left alone then.
const u8* GetAttribPacket(u32 record_handle, u32 continuation_offset, u32& size);

}  // namespace IOS::HLE
