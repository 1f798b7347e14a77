// The emulated Bluetooth host controller behind "/dev/usb/oh1/57e/305". The guest's Bluetooth stack
// talks to it as to the console's USB Bluetooth module: HCI commands arrive as control transfers, HCI
// events leave through the interrupt endpoint 0x81, ACL data through the bulk endpoints 0x02 (out) and
// 0x82 (in). Behind it stand five remote endpoints (4 is the balance-board slot no input reaches) and up
// to four emulated remotes fed from the host's input. Every finished USB transfer is answered through
// the completion queue, 6000 guest cycles after it finished. All of it runs on the machine's thread.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/types.hpp"
#include "diagnostics/wii_bluetooth_input.hpp"
#include "ios/bluetooth/fixed_queue.hpp"
#include "ios/bluetooth/native_remote.hpp"
#include "ios/bluetooth/wiimote_device.hpp"
#include "ios/bluetooth_port.hpp"
#include "ios/guest_memory.hpp"

struct CPUState;

namespace IOS::HLE {

namespace USB {
// One accepted USB transfer.
struct V0Message {
  u32 request_address = 0;
  u32 data_address = 0;
  u32 length = 0;
  u8 endpoint = 0;  // 0x81, 0x82, or 0 for a control transfer
};
}  // namespace USB

struct Completion {
  u32 request_address = 0;
  s32 result = 0;
  u64 due = 0;
};

inline constexpr u32 kEventCapacity = 1024;

struct SQueuedEvent {
  SQueuedEvent() = default;
  SQueuedEvent(u32 size, u16 handle);
  std::array<u8, kEventCapacity> data{};
  u32 size = 0;
  u16 connection_handle = 0;
};

inline constexpr std::size_t kRemoteEndpoints = 5;
inline constexpr std::size_t kRemoteSlots = 4;
inline constexpr u16 kFirstConnectionHandle = 0x0100;
inline constexpr u64 kCompletionDelay = 6000;
inline constexpr std::size_t kMaxCompletions = 64;
inline constexpr u64 kReportInterval = 3645000;  // 5 ms at 729 MHz
inline constexpr u64 kBasebandSlot = 455625;     // 0.625 ms
// The controller's own address; remote n has the same address with byte 5 = n.
inline constexpr BdAddress kControllerAddress = {0x02, 0x53, 0x42, 0x4C, 0x4E, 0xC0};

class BluetoothEmuDevice final : public WiimoteHost {
 public:
  struct LinkSettings {
    u16 link_policy = 0;
    u16 packet_type = 0;
    u16 supervision_timeout = 32000;
    u16 sniff_interval = 0;       // baseband slots
    u8 mode = 0;                  // 0 active, 2 sniff
    u8 authentication_state = 0;  // 0 none, 1 awaiting the link-key reply, 2 awaiting the PIN reply
    u8 authenticated = 0;
    u64 last_input_report = 0;
  };

  class ACLPool {
   public:
    struct Packet {
      std::array<u8, 340> data{};
      u16 size = 0;
      u16 handle = 0;
    };
    explicit ACLPool(BluetoothEmuDevice& device) : device_(device) {}
    void Store(const u8* frame, u16 size, u16 handle);
    void WriteToEndpoint(const USB::V0Message& read);
    bool IsEmpty() const { return packets_.empty(); }
    std::size_t Size() const { return packets_.size(); }
    void Clear() { packets_.clear(); }

   private:
    BluetoothEmuDevice& device_;
    FixedQueue<Packet, 100> packets_;
  };

  // Builds the controller, resets it and loads the stored pairings; fails by exception.
  BluetoothEmuDevice(CPUState* cpu, const u32* gpio_output, const WiiBluetoothStore* store);
  ~BluetoothEmuDevice();

  void Submit(u32 request_address);
  void Update();
  bool Poll(u32& request_address, s32& result);
  u64 Deadline(u64 now) const;
  void Close();
  void SetInput(u32 index, const WiiBluetoothInput& input);
  void SetInput(const WiiBluetoothInput& input) { SetInput(0, input); }

  // Pairing.
  void PressSync();
  void PairRemote(u32 slot);
  void PairFirstRemote();
  void UpdateFirstRemotePairing();
  void SavePairings();
  void LoadPairings();
  void ResetController();

  // What the endpoints need of their controller.
  void SendACLPacket(const BdAddress& address, const u8* frame, u32 size) override;
  bool RemoteConnect(WiimoteDevice& device) override;
  bool RemoteDisconnect(const BdAddress& address) override;
  const u32* ConfigurationWord() const override { return gpio_output_; }

  // Lookups.
  WiimoteDevice* AccessWiimote(const BdAddress& address);
  WiimoteDevice& AccessWiimote(u16 handle);
  WiimoteDevice* AccessWiimoteByIndex(u64 index);
  static u16 GetConnectionHandle(const BdAddress& address) {
    return static_cast<u16>(kFirstConnectionHandle + address[5]);
  }
  static u32 GetWiimoteNumberFromConnectionHandle(u16 handle) { return handle & 0xFF; }
  LinkSettings& Link(u16 handle);

  void AddEventToQueue(const SQueuedEvent& event);
  void SendToDevice(u16 handle, const u8* frame, u32 size);
  void IncDataPacket(u16 handle);
  // Event builders that nothing in the system calls on its own.
  bool SendEventInquiryComplete(u8 responses);
  bool SendEventLinkKeyNotification(u8 keys);

  // Read-only views for inspection.
  const WiimoteDevice& Endpoint(std::size_t n) const { return *endpoints_[n]; }
  WiimoteDevice& Endpoint(std::size_t n) { return *endpoints_[n]; }
  const WiimoteCommon::NativeRemote* Remote(std::size_t slot) const { return remotes_[slot].get(); }
  const std::map<BdAddress, std::array<u8, 16>>& StoredLinkKeys() const { return stored_link_keys_; }
  std::size_t PendingCompletions() const { return completions_.size(); }
  std::size_t QueuedEvents() const { return events_.size(); }
  std::size_t PooledPackets() const { return acl_pool_.Size(); }
  bool EventReadPending() const { return pending_event_read_.has_value(); }
  bool AclReadPending() const { return pending_acl_read_.has_value(); }
  u8 ScanEnable() const { return scan_enable_; }
  u32 CompletedPackets(std::size_t n) const { return completed_packets_[n]; }
  CPUState* Cpu() const { return cpu_; }
  // The processor whose cycle count stamps the input recording.
  const CPUState* RecordingCpu() const { return recording_cpu_; }

 private:
  friend class ACLPool;
  using Handler = void (BluetoothEmuDevice::*)(u32 parameters);

  // Guest memory: the RAM-window test and a minimum length, then the host bytes.
  std::span<const u8> ResolveGuestBuffer(u32 address, u64 length) const;
  void WriteGuest(u32 address, const u8* bytes, u32 size);
  void QueueCompletion(u32 request_address, s32 result);
  void DeliverEvent(const SQueuedEvent& event, const char* path);

  void ExecuteHCICommandMessage(const USB::V0Message& message);
  void ValidateCommand(const USB::V0Message& message);
  bool ReadConfiguration(u16 opcode, u32 parameters);
  // The settings of a linked handle, or null for a handle 0x0100..0x0104 whose remote is not linked
  // (a command racing an unplug); other handles fail as Link does.
  LinkSettings* LinkIfConnected(u16 handle);
  void ForgetAuthentication(u16 handle);
  bool SlotPairingComplete(std::size_t slot) const;

  // HCI command handlers (controller-wide).
  void CommandInquiry(u32 p);
  void CommandInquiryCancel(u32 p);
  void CommandReset(u32 p);
  void CommandSetEventFilter(u32 p);
  void CommandWritePinType(u32 p);
  void CommandWriteLocalName(u32 p);
  void CommandWritePageTimeOut(u32 p);
  void CommandWriteScanEnable(u32 p);
  void CommandWriteUnitClass(u32 p);
  void CommandHostBufferSize(u32 p);
  void CommandWriteInquiryScanType(u32 p);
  void CommandWriteInquiryMode(u32 p);
  void CommandWritePageScanType(u32 p);
  void CommandReadLocalVer(u32 p);
  void CommandReadLocalFeatures(u32 p);
  void CommandReadBufferSize(u32 p);
  void CommandReadBDAdrr(u32 p);
  void CommandVendorSpecific_FC4C(u32 p, u32 size);
  void CommandVendorSpecific_FC4F(u32 p, u32 size);
  // Per-connection handlers.
  void CommandCreateCon(u32 p);
  void CommandDisconnect(u32 p);
  void CommandAcceptCon(u32 p);
  void CommandLinkKeyRep(u32 p);
  void CommandLinkKeyNegRep(u32 p);
  void CommandPinReply(u32 p, bool negative);
  void CommandPinReplyPositive(u32 p) { CommandPinReply(p, false); }
  void CommandPinReplyNegative(u32 p) { CommandPinReply(p, true); }
  void CommandChangeConPacketType(u32 p);
  void CommandAuthenticationRequested(u32 p);
  void CommandRemoteNameReq(u32 p);
  void CommandReadRemoteFeatures(u32 p);
  void CommandReadRemoteVerInfo(u32 p);
  void CommandReadClockOffset(u32 p);
  void CommandSniffMode(u32 p);
  void CommandWriteLinkPolicy(u32 p);
  void CommandWriteLinkSupervisionTimeout(u32 p);
  void CommandReadStoredLinkKey(u32 p);
  void CommandWriteStoredLinkKey(u32 p);
  void CommandDeleteStoredLinkKey(u32 p);

  // HCI event builders.
  bool SendEventInquiryResponse();
  bool SendEventConnectionComplete(const BdAddress& address, u8 status);
  bool SendEventRequestConnection(const WiimoteDevice& device);
  bool SendEventDisconnect(u16 handle, u8 reason);
  bool SendEventAuthenticationCompleted(u16 handle, u8 status);
  bool SendEventRemoteNameReq(const BdAddress& address);
  bool SendEventReadRemoteFeatures(u16 handle);
  bool SendEventReadRemoteVerInfo(u16 handle);
  void SendEventCommandComplete(u16 opcode, const void* data, u32 size);
  // Command Complete with the status byte alone.
  void SendStatusComplete(u16 opcode, u8 status = 0) { SendEventCommandComplete(opcode, &status, 1); }
  bool SendEventCommandStatus(u16 opcode, u8 status = 0);
  bool SendEventRoleChange(const BdAddress& address, bool master);
  bool SendEventNumberOfCompletedPackets();
  bool SendEventModeChange(u16 handle, u8 mode, u16 interval);
  bool SendEventRequestLinkKey(const BdAddress& address);
  bool SendEventReadClockOffsetComplete(u16 handle);
  bool SendEventConPacketTypeChange(u16 handle, u16 packet_type);

  std::map<u16, std::vector<u8>> configuration_;
  std::map<u16, LinkSettings> link_settings_;
  std::map<BdAddress, std::array<u8, 16>> stored_link_keys_;
  WiiBluetoothStore store_{};
  CPUState* cpu_;
  sablon::ios::GuestMemory guest_;
  FixedQueue<Completion, kMaxCompletions> completions_;
  const u32* gpio_output_;
  std::array<std::unique_ptr<WiimoteCommon::NativeRemote>, kRemoteSlots> remotes_;
  std::array<std::unique_ptr<WiimoteDevice>, kRemoteEndpoints> endpoints_;
  u8 scan_enable_ = 0;
  std::optional<USB::V0Message> pending_event_read_;
  std::optional<USB::V0Message> pending_acl_read_;
  std::unique_ptr<FixedQueue<SQueuedEvent, 256>> event_storage_;
  FixedQueue<SQueuedEvent, 256>& events_;
  ACLPool acl_pool_;
  std::array<u32, kRemoteEndpoints> completed_packets_{};
  u64 last_update_ = 0;
  u32 next_remote_ = 0;
  std::array<u8, kRemoteSlots> pairing_requested_{};
  std::array<u8, kRemoteSlots> sync_armed_{};
  std::array<u8, kRemoteSlots> host_pairing_request_{};
  CPUState* recording_cpu_;
};

}  // namespace IOS::HLE
