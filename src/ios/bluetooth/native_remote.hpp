// One emulated Wii Remote with an optional Nunchuk, driven by the host input record. It answers the
// guest's output reports (rumble, LEDs, reporting mode, camera and speaker switches, status request,
// memory writes and reads), keeps the memory the guest addresses (EEPROM and the register blocks of the
// IR camera, speaker and extension port), and builds the input reports: status 0x20, read data 0x21,
// acknowledge 0x22 and the data reports 0x30..0x37 with accelerometer, two IR dots and the Nunchuk.
// Speaker audio is not produced: samples are accepted only while the speaker could not play them.
#pragma once

#include <array>

#include "diagnostics/wii_bluetooth_input.hpp"
#include "ios/bluetooth/extension_encryption.hpp"
#include "ios/bluetooth/hid_wiimote.hpp"

namespace WiimoteCommon {

// Output report ids (guest to remote).
enum class OutputReport : u8 {
  Rumble = 0x10,
  Leds = 0x11,
  ReportMode = 0x12,
  IrEnable = 0x13,
  SpeakerEnable = 0x14,
  StatusRequest = 0x15,
  WriteMemory = 0x16,
  ReadMemory = 0x17,
  SpeakerData = 0x18,
  SpeakerMute = 0x19,
  IrEnable2 = 0x1A,
};

// Input report ids (remote to guest).
inline constexpr u8 kReportStatus = 0x20;
inline constexpr u8 kReportReadData = 0x21;
inline constexpr u8 kReportAck = 0x22;
inline constexpr u8 kReportCoreButtons = 0x30;
inline constexpr u8 kReportLastDataMode = 0x37;

// Memory error codes answered to the guest.
enum MemoryError : u8 {
  kMemoryOk = 0,
  kMemoryBusy = 4,
  kMemoryInvalidSpace = 6,
  kMemoryUnavailable = 7,
  kMemoryOutOfRange = 8,
};

inline constexpr u32 kEepromSize = 0x1700;
inline constexpr u8 kBlockNone = 0x50;       // 0xA0/0xA1
inline constexpr u8 kBlockSpeaker = 0x51;    // 0xA2/0xA3
inline constexpr u8 kBlockExtension = 0x52;  // 0xA4/0xA5
inline constexpr u8 kBlockCamera = 0x58;     // 0xB0/0xB1
inline constexpr u8 kEncryptionSwitch = 0xF0;
inline constexpr u8 kEncryptionOn = 0xAA;
inline constexpr u8 kKeyDataFirst = 0x40;
inline constexpr u8 kKeyDataLast = 0x4F;

class NativeRemote final : public HIDWiimote {
 public:
  using Registers = std::array<u8, 256>;

  NativeRemote();

  void EventLinked() override;
  void EventUnlinked() override;
  void PrepareInput(WiimoteEmu::DesiredWiimoteState* state, SensorBarState sensor_bar) override;
  void Update(const WiimoteEmu::DesiredWiimoteState& state) override;
  void InterruptDataOutput(const u8* report, u32 size) override;
  u16 GetCurrentlyPressedButtons() override;

  // Resets the extension registers and the key, for a change of the attached extension.
  void ResetNunchuk();
  void SetHostInput(const WiiBluetoothInput& input) { host_input_ = input; }
  const WiiBluetoothInput& HostInput() const { return host_input_; }
  void SetRemoteIndex(u8 index) { remote_index_ = index; }
  u8 RemoteIndex() const { return remote_index_; }

  u8 Write(u8 space, u8 block, u16 address, const u8* data, u32 size);
  u8 Read(u8 space, u8 block, u16 address, u8* out, u32 size);
  u8 ReadNunchuk(u16 address, u8* out, u32 size);

  // Read-only views for inspection.
  u8 ReportMode() const { return report_mode_; }
  u8 Leds() const { return leds_; }
  bool Rumble() const { return rumble_ != 0; }
  const Registers& CameraRegisters() const { return camera_; }
  const Registers& SpeakerRegisters() const { return speaker_; }
  const Registers& ExtensionRegisters() const { return extension_; }

 private:
  void ResetLink();
  void ResetExtensionRegisters();
  bool HasExtension() const { return host_input_.extension != kWiiExtensionNone; }
  void Status();
  void Ack(u8 report_id, u8 error);
  bool ReadReply();
  void SendDataReport();
  void RefreshNunchukBytes();
  void StoreSwitch(OutputReport id, u8 flags);
  void WriteButtons(u8* report) const;

  u8 remote_index_ = 0;
  WiiBluetoothInput host_input_;
  WiimoteEmu::DesiredWiimoteState current_;
  std::array<u8, kEepromSize> eeprom_{};
  Registers camera_{};
  Registers speaker_{};
  Registers extension_{};
  WiimoteEmu::EncryptionKey extension_key_;
  u8 key_stale_ = 1;
  u8 reported_extension_ = 0;
  u16 read_address_ = 0;
  u16 read_remaining_ = 0;
  u16 reported_buttons_ = 0;
  u8 read_space_ = 0;
  u8 read_block_ = 0;
  u8 report_mode_ = kReportCoreButtons;
  u8 leds_ = 0;
  u8 continuous_ = 0;
  u8 mode_changed_ = 1;
  u8 camera_enabled_ = 0;
  u8 camera_enabled_2_ = 0;
  u8 speaker_enabled_ = 0;
  u8 speaker_muted_ = 0;
  u8 rumble_ = 0;
};

}  // namespace WiimoteCommon
