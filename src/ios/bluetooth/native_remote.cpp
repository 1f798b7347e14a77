/*
 * Carries out the guest's output reports on one emulated remote and keeps the memory they address.
 * InterruptDataOutput decodes a report, then stores a switch or mode, or passes a memory request
 * to Write or ReadReply; outcomes go back as acknowledge, status or read-data reports. Host input
 * takes a separate path: PrepareInput copies it into an update state, which Update later makes
 * current for the reports. Linking and unlinking both reset the registers, switches and any
 * pending read, while the EEPROM and the host input survive.
 */
#include "ios/bluetooth/native_remote.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "ios/bluetooth/wire_fields.hpp"
#include "ios/trace.hpp"

namespace WiimoteCommon {
namespace {

// Calibration blocks of the EEPROM, each stored twice; the last byte is the sum of the others + 0x55.
constexpr std::array<u8, 11> kCameraCalibration = {0x7F, 0x5D, 0x03, 0x80, 0x5D, 0x80, 0xA2, 0xB8, 0x7F, 0xA2, 0x0C};
// Worked through: three times 0x80 plus three times 0x9A is 0x34E, adding 0x55 gives 0x3A3, and
// the low byte 0xA3 is stored last.
constexpr std::array<u8, 10> kAccelCalibration = {0x80, 0x80, 0x80, 0x00, 0x9A, 0x9A, 0x9A, 0x00, 0x00, 0xA3};
// The Nunchuk's calibration at extension register 0x20 and its identifier at 0xFA.
constexpr std::array<u8, 16> kNunchukCalibration = {0x80, 0x80, 0x80, 0x00, 0xB3, 0xB3, 0xB3, 0x00,
                                                    0xE0, 0x20, 0x80, 0xE0, 0x20, 0x80, 0xEE, 0x43};
constexpr std::array<u8, 6> kNunchukIdentifier = {0x00, 0x00, 0xA4, 0x20, 0x00, 0x00};

// Byte 1 of every output report.
constexpr u8 kFlagRumble = 0x01;
constexpr u8 kFlagAckRequested = 0x02;
constexpr u8 kFlagEnable = 0x04;
// Shares its bit with kFlagEnable; the report id decides which meaning applies.
constexpr u8 kFlagContinuous = 0x04;

// Bits 2 and 3 select the memory space: 0 is the EEPROM, 1 and 2 are the registers, and 3 is
// refused by Read and Write. Flags of 0x06 give space 1 with the acknowledge bit also set.
constexpr u8 space_of(u8 flags) { return (flags >> 2) & 3; }

using IOS::HLE::wire::fail;

}  // namespace

// Copies the neutral state into the host input, so that PrepareInput yields a resting remote
// before any host input has been set. The calibration copies lie back to back: 11 bytes at 0 and
// 0x0B, then 10 bytes at 0x16 and 0x20.
NativeRemote::NativeRemote() {
  host_input_.accel_x = current_.accel_x;
  host_input_.accel_y = current_.accel_y;
  host_input_.accel_z = current_.accel_z;
  host_input_.pointer_x = current_.pointer_x;
  host_input_.pointer_y = current_.pointer_y;
  std::copy(kCameraCalibration.begin(), kCameraCalibration.end(), eeprom_.begin());
  std::copy(kCameraCalibration.begin(), kCameraCalibration.end(), eeprom_.begin() + 0x0B);
  std::copy(kAccelCalibration.begin(), kAccelCalibration.end(), eeprom_.begin() + 0x16);
  std::copy(kAccelCalibration.begin(), kAccelCalibration.end(), eeprom_.begin() + 0x20);
  ResetLink();
}

// Clearing the registers also clears the encryption switch, so reads are plain until the guest
// turns it on again. The stale mark makes the next encrypted read derive a new key.
void NativeRemote::ResetExtensionRegisters() {
  extension_.fill(0);
  std::copy(kNunchukCalibration.begin(), kNunchukCalibration.end(), extension_.begin() + 0x20);
  std::copy(kNunchukIdentifier.begin(), kNunchukIdentifier.end(), extension_.begin() + 0xFA);
  extension_key_ = {};
  key_stale_ = 1;
}

void NativeRemote::ResetLink() {
  camera_.fill(0);
  speaker_.fill(0);
  ResetExtensionRegisters();
  reported_extension_ = 0;
  report_mode_ = kReportCoreButtons;
  leds_ = 0;
  continuous_ = 0;
  // Makes Update send one data report after the reset even if no button changes.
  mode_changed_ = 1;
  camera_enabled_ = camera_enabled_2_ = speaker_enabled_ = speaker_muted_ = rumble_ = 0;
  read_remaining_ = 0;
  reported_buttons_ = 0;
}

void NativeRemote::EventLinked() { ResetLink(); }
void NativeRemote::EventUnlinked() { ResetLink(); }
void NativeRemote::ResetNunchuk() { ResetExtensionRegisters(); }

// Reads the host input directly, so a press shows here before Update has made it current.
u16 NativeRemote::GetCurrentlyPressedButtons() { return host_input_.buttons & kCoreButtonMask; }

void NativeRemote::PrepareInput(WiimoteEmu::DesiredWiimoteState* state, SensorBarState sensor_bar) {
  state->buttons = host_input_.buttons & kCoreButtonMask;
  state->accel_x = host_input_.accel_x;
  state->accel_y = host_input_.accel_y;
  state->accel_z = host_input_.accel_z;
  state->pointer_x = host_input_.pointer_x;
  state->pointer_y = host_input_.pointer_y;
  state->ir_visible = sensor_bar == SensorBarState::Lit && host_input_.pointer_visible != 0;
}

// The LED report uses the upper four flag bits, so 0x10 stores 1; the other switches use the
// enable bit. An acknowledgement goes out only if the guest asked for one.
void NativeRemote::StoreSwitch(OutputReport id, u8 flags) {
  const u8 on = (flags & kFlagEnable) ? 1 : 0;
  switch (id) {
    case OutputReport::Leds: leds_ = flags >> 4; break;
    case OutputReport::IrEnable: camera_enabled_ = on; break;
    case OutputReport::SpeakerEnable: speaker_enabled_ = on; break;
    case OutputReport::SpeakerMute: speaker_muted_ = on; break;
    case OutputReport::IrEnable2: camera_enabled_2_ = on; break;
    default: break;
  }
  if (flags & kFlagAckRequested) Ack(static_cast<u8>(id), kMemoryOk);
}

void NativeRemote::InterruptDataOutput(const u8* report, u32 size) {
  if (size < 2) fail("Truncated Wiimote output report");
  const u8 flags = report[1];
  // Taken before the dispatch because every output report carries the rumble bit, whatever else it
  // asks for.
  rumble_ = flags & kFlagRumble;
  const auto id = static_cast<OutputReport>(report[0]);
  switch (id) {
    case OutputReport::Rumble: return;
    case OutputReport::Leds:
    case OutputReport::IrEnable:
    case OutputReport::SpeakerEnable:
    case OutputReport::SpeakerMute:
    case OutputReport::IrEnable2: StoreSwitch(id, flags); return;
    case OutputReport::ReportMode: {
      if (size < 3) fail("Truncated Wiimote report-mode request");
      const u8 mode = report[2];
      // SendDataReport indexes its layout table with this mode, so nothing outside 0x30..0x37 may
      // be stored.
      if (mode < kReportCoreButtons || mode > kReportLastDataMode) fail("Unimplemented Wiimote input mode");
      if (sablon::ios::ios_trace()) {
        std::fprintf(stderr, "Wiimote remote=%u report-mode=%02x nunchuk=%u\n", unsigned{remote_index_}, unsigned{mode},
                     unsigned{host_input_.extension});
      }
      report_mode_ = mode;
      continuous_ = (flags & kFlagContinuous) ? 1 : 0;
      mode_changed_ = 1;
      if (flags & kFlagAckRequested) Ack(report[0], kMemoryOk);
      return;
    }
    case OutputReport::StatusRequest: Status(); return;
    case OutputReport::WriteMemory: {
      const u32 count = size > 5 ? report[5] : 0;
      // Six bytes precede the data, so a full write of 16 needs a report of at least 22 bytes.
      if (size <= 5 || count == 0 || count > 16 || size < count + 6) fail("Malformed Wiimote memory write");
      // The shift drops the lowest bit, so 0xA4 and 0xA5 both select block 0x52. Addresses here
      // are big-endian, unlike the L2CAP fields.
      const u8 error =
          Write(space_of(flags), report[2] >> 1, static_cast<u16>(report[3] << 8 | report[4]), report + 6, count);
      Ack(report[0], error);
      return;
    }
    case OutputReport::ReadMemory: {
      if (size < 7) fail("Truncated Wiimote memory read");
      // One read runs at a time, since its position lives in single members; a second request is
      // answered as busy and leaves the first untouched.
      if (read_remaining_ != 0) {
        Ack(report[0], kMemoryBusy);
        return;
      }
      read_space_ = space_of(flags);
      read_block_ = report[2] >> 1;
      read_address_ = static_cast<u16>(report[3] << 8 | report[4]);
      read_remaining_ = static_cast<u16>(report[5] << 8 | report[6]);
      // Sends the first chunk at once and leaves the rest to Update: a read of 40 bytes goes out
      // as 16 now, then 16 and 8.
      ReadReply();
      return;
    }
    case OutputReport::SpeakerData: {
      // The upper five bits hold the byte count: 0xA0 means 20, the largest accepted.
      const u32 count = flags >> 3;
      if (count > 20 || size < count + 2) fail("Malformed Wiimote speaker data");
      const unsigned divisor = speaker_[3] | unsigned{speaker_[4]} << 8;
      if (sablon::ios::ios_trace()) {
        std::fprintf(stderr, "Wiimote speaker remote=%u bytes=%u enabled=%u muted=%u divisor=%u\n",
                     unsigned{remote_index_}, count, unsigned{speaker_enabled_}, unsigned{speaker_muted_}, divisor);
      }
      if (speaker_enabled_ && !speaker_muted_ && count != 0 && divisor != 0) {
        fail("Active Wiimote speaker audio is not implemented");
      }
      return;
    }
  }
  throw std::runtime_error("Unimplemented Wiimote output report " + std::to_string(report[0]));
}

// Returns a MemoryError for the acknowledgement. A range error stores nothing: 16 bytes at EEPROM
// address 0x16F8 would end at 0x1708, past 0x1700. The sum is taken in 32 bits so that a high
// address cannot wrap past the check.
u8 NativeRemote::Write(u8 space, u8 block, u16 address, const u8* data, u32 size) {
  if (space == 0) {
    if (u32{address} + size > kEepromSize) return kMemoryOutOfRange;
    std::copy(data, data + size, eeprom_.begin() + address);
    return kMemoryOk;
  }
  if (space != 1 && space != 2) return kMemoryInvalidSpace;
  switch (block) {
    case kBlockNone: return kMemoryOutOfRange;
    case kBlockCamera:
      if (!camera_enabled_) return kMemoryUnavailable;
      // Register addresses wrap within the block: four bytes from 0xFE land in 0xFE, 0xFF, 0x00
      // and 0x01.
      for (u32 i = 0; i < size; ++i) camera_[(address + i) & 0xFF] = data[i];
      return kMemoryOk;
    case kBlockSpeaker:
      if ((address & 0xFF) != 0) {
        for (u32 i = 0; i < size; ++i) speaker_[(address + i) & 0xFF] = data[i];
      } else if (speaker_enabled_ && !speaker_muted_ && size != 0 && (speaker_[3] != 0 || speaker_[4] != 0)) {
        // Register 0 is the sample port.
        fail("Active Wiimote speaker audio is not implemented");
      }
      return kMemoryOk;
    case kBlockExtension:
      if (!HasExtension()) return kMemoryUnavailable;
      if (u32{address} + size > extension_.size()) return kMemoryOutOfRange;
      std::copy(data, data + size, extension_.begin() + address);
      // Tests for overlap, not just a start inside the key data: 8 bytes at 0x3C end at 0x44 and
      // count. The key itself is derived on the next encrypted read, so the guest may write its
      // data in several parts.
      if (u32{address} + size > kKeyDataFirst && address <= kKeyDataLast) key_stale_ = 1;
      return kMemoryOk;
    default: return kMemoryUnavailable;
  }
}

// Mirrors Write's checks; on an error out is left unwritten. Speaker registers can be read while
// the speaker is off, but the camera's need its switch on.
u8 NativeRemote::Read(u8 space, u8 block, u16 address, u8* out, u32 size) {
  if (space == 0) {
    if (u32{address} + size > kEepromSize) return kMemoryOutOfRange;
    std::copy(eeprom_.begin() + address, eeprom_.begin() + address + size, out);
    return kMemoryOk;
  }
  if (space != 1 && space != 2) return kMemoryInvalidSpace;
  switch (block) {
    case kBlockNone: return kMemoryOutOfRange;
    case kBlockCamera:
      if (!camera_enabled_) return kMemoryUnavailable;
      for (u32 i = 0; i < size; ++i) out[i] = camera_[(address + i) & 0xFF];
      return kMemoryOk;
    case kBlockSpeaker:
      for (u32 i = 0; i < size; ++i) out[i] = speaker_[(address + i) & 0xFF];
      return kMemoryOk;
    case kBlockExtension:
      if (!HasExtension()) return kMemoryUnavailable;
      return ReadNunchuk(address, out, size);
    default: return kMemoryUnavailable;
  }
}

}  // namespace WiimoteCommon
