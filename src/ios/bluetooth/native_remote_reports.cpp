// The input reports of the emulated remote: status, acknowledge, memory read replies and the data
// reports of the eight reporting modes, with the accelerometer, the IR dots and the Nunchuk.
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "ios/bluetooth/native_remote.hpp"
#include "ios/trace.hpp"

namespace WiimoteCommon {
namespace {

constexpr u8 kBatteryLevel = 0x69;
// The longest data layouts take 22 bytes, as does a read reply with its 6 leading bytes and 16 of
// data.
constexpr u32 kMaxReport = 22;
constexpr u32 kReadChunk = 16;

enum class IrFormat : u8 { None, Basic, Extended };

// Where each part of a data report goes; 0 = absent.
struct DataLayout {
  // Counts the report id and the two button bytes, so offsets are measured from the id at 0.
  u8 size;
  u8 accel_at;
  u8 ir_at;
  IrFormat ir;
  u8 extension_at;
  u8 extension_bytes;
};

// Modes 0x30..0x37 in order.
constexpr std::array<DataLayout, 8> kDataLayouts = {{
    {3, 0, 0, IrFormat::None, 0, 0},       // 0x30 buttons
    {6, 3, 0, IrFormat::None, 0, 0},       // 0x31 + accelerometer
    {11, 0, 0, IrFormat::None, 3, 8},      // 0x32 + 8 extension bytes
    {18, 3, 6, IrFormat::Extended, 0, 0},  // 0x33 + accelerometer + 12 IR bytes
    {22, 0, 0, IrFormat::None, 3, 19},     // 0x34 + 19 extension bytes
    {22, 3, 0, IrFormat::None, 6, 16},     // 0x35 + accelerometer + 16 extension bytes
    {22, 0, 3, IrFormat::Basic, 13, 9},    // 0x36 + 10 IR bytes + 9 extension bytes
    {22, 3, 6, IrFormat::Basic, 16, 6},    // 0x37 + accelerometer + 10 IR bytes + 6 extension bytes
}};

// IR camera registers that select the object format the guest set up.
constexpr u8 kCameraEnableRegister = 0x30;
constexpr u8 kCameraEnabledValue = 0x08;
constexpr u8 kCameraModeRegister = 0x33;
constexpr u8 kCameraModeBasic = 1;
constexpr u8 kCameraModeExtended = 3;
constexpr u8 kDotSize = 5;
constexpr int kDotHalfSpacing = 100;

// Packs the upper two bits of each coordinate into the third byte beside the size. For x 612
// (0x264) and y 384 (0x180) the bytes are 64 80 65.
void put_extended_object(u8* out, u16 x, u16 y) {
  out[0] = static_cast<u8>(x);
  out[1] = static_cast<u8>(y);
  out[2] = static_cast<u8>(((y >> 8) & 3) << 6 | ((x >> 8) & 3) << 4 | kDotSize);
}

// Two dots share one byte for their upper bits, which leaves no room for a size. Dots at x 412 and
// 612 on row 384 give 9C 80 56 64 80.
void put_basic_pair(u8* out, u16 x1, u16 y1, u16 x2, u16 y2) {
  out[0] = static_cast<u8>(x1);
  out[1] = static_cast<u8>(y1);
  out[2] = static_cast<u8>(((y1 >> 8) & 3) << 6 | ((x1 >> 8) & 3) << 4 | ((y2 >> 8) & 3) << 2 | ((x2 >> 8) & 3));
  out[3] = static_cast<u8>(x2);
  out[4] = static_cast<u8>(y2);
}

}  // namespace

// Assigns both bytes outright, so it must run before SendDataReport merges accelerometer bits into
// them. The core button mask leaves bits 5 and 6 of each byte free for those.
void NativeRemote::WriteButtons(u8* report) const {
  report[1] = static_cast<u8>(current_.buttons);
  report[2] = static_cast<u8>(current_.buttons >> 8);
}

// An attached extension, an enabled camera and an LED value of 1 make the flag byte 0x02 + 0x08 +
// 0x10 = 0x1A. Bytes 4 and 5 stay zero.
void NativeRemote::Status() {
  std::array<u8, 7> report{kReportStatus};
  WriteButtons(report.data());
  report[3] = static_cast<u8>((HasExtension() ? 0x02 : 0) | (speaker_enabled_ ? 0x04 : 0) |
                              (camera_enabled_ ? 0x08 : 0) | (leds_ << 4));
  report[6] = kBatteryLevel;
  SendInputReport(report.data(), report.size());
}

void NativeRemote::Ack(u8 report_id, u8 error) {
  std::array<u8, 5> report{kReportAck};
  WriteButtons(report.data());
  report[3] = report_id;
  report[4] = error;
  SendInputReport(report.data(), report.size());
}

// Sends one chunk of the pending read and advances it, or returns false if none is pending. A
// short last chunk leaves the rest of the data area zero, as the report keeps its full length.
bool NativeRemote::ReadReply() {
  if (read_remaining_ == 0) return false;
  const u32 chunk = std::min<u32>(read_remaining_, kReadChunk);
  std::array<u8, kMaxReport> report{kReportReadData};
  WriteButtons(report.data());
  report[4] = static_cast<u8>(read_address_ >> 8);
  report[5] = static_cast<u8>(read_address_);
  u8 error;
  // Checks the whole remaining span, so an EEPROM read that runs past the end fails on its first
  // chunk: 32 bytes from 0x16F0 send no data at all, although the first 16 would fit.
  if (read_space_ == 0 && u32{read_address_} + read_remaining_ > kEepromSize) {
    error = kMemoryOutOfRange;
  } else {
    error = Read(read_space_, read_block_, read_address_, report.data() + 6, chunk);
  }
  if (error == kMemoryOk) {
    read_address_ = static_cast<u16>(read_address_ + chunk);
    read_remaining_ = static_cast<u16>(read_remaining_ - chunk);
    // The upper four bits hold the chunk size less one: 16 bytes give 0xF0 and 8 give 0x70.
    report[3] = static_cast<u8>((chunk - 1) << 4);
  } else {
    // An error ends the whole read, so Update sends no further chunks and a new read can begin.
    read_remaining_ = 0;
    report[3] = static_cast<u8>(0xF0 + error);
    std::fill(report.begin() + 6, report.end(), 0);
  }
  SendInputReport(report.data(), report.size());
  return true;
}

// Overwrites registers 0 to 5 with the host's Nunchuk state. Accelerations have ten bits, eight in
// their own byte and two in byte 5: with x 0x203, y and z 0x200 and no button pressed, byte 5 is
// 0x0F.
void NativeRemote::RefreshNunchukBytes() {
  const WiiBluetoothInput& in = host_input_;
  extension_[0] = in.nunchuk_stick_x;
  extension_[1] = in.nunchuk_stick_y;
  extension_[2] = static_cast<u8>(in.nunchuk_accel_x >> 2);
  extension_[3] = static_cast<u8>(in.nunchuk_accel_y >> 2);
  extension_[4] = static_cast<u8>(in.nunchuk_accel_z >> 2);
  // The buttons are active low.
  extension_[5] =
      static_cast<u8>(((in.nunchuk_buttons & 1) ? 0 : 0x01) | ((in.nunchuk_buttons & 2) ? 0 : 0x02) |
                      (in.nunchuk_accel_x & 3) << 2 | (in.nunchuk_accel_y & 3) << 4 | (in.nunchuk_accel_z & 3) << 6);
}

// Serves both the guest's memory reads and the extension part of data reports. Encryption is
// applied to the caller's copy, so the registers stay plain.
u8 NativeRemote::ReadNunchuk(u16 address, u8* out, u32 size) {
  if (u32{address} + size > extension_.size()) return kMemoryOutOfRange;
  const bool encrypted = extension_[kEncryptionSwitch] == kEncryptionOn;
  if (sablon::ios::ios_trace() && address > 0x1F) {
    std::fprintf(stderr, "Nunchuk remote=%u read=%04x size=%u encrypted=%u\n", unsigned{remote_index_},
                 unsigned{address}, size, encrypted ? 1u : 0u);
  }
  RefreshNunchukBytes();
  std::copy(extension_.begin() + address, extension_.begin() + address + size, out);
  if (encrypted) {
    // The key is derived once and kept until new key data or a reset marks it stale.
    if (key_stale_) {
      WiimoteEmu::KeyData key_data;
      std::copy(extension_.begin() + kKeyDataFirst, extension_.begin() + kKeyDataLast + 1, key_data.begin());
      extension_key_ = WiimoteEmu::KeyGen1stParty{}.GenerateFromExtensionKeyData(key_data);
      key_stale_ = 0;
    }
    extension_key_.Encrypt(out, address, size);
  }
  return kMemoryOk;
}

void NativeRemote::SendDataReport() {
  const DataLayout& layout = kDataLayouts[report_mode_ - kReportCoreButtons];
  std::array<u8, kMaxReport> report{report_mode_};
  WriteButtons(report.data());
  if (layout.accel_at) {
    report[layout.accel_at] = static_cast<u8>(current_.accel_x >> 2);
    report[layout.accel_at + 1] = static_cast<u8>(current_.accel_y >> 2);
    report[layout.accel_at + 2] = static_cast<u8>(current_.accel_z >> 2);
    // The x axis keeps both low bits, while y and z keep just bit 1. An x of 515 (0x203) gives
    // 0x80 in its own byte and 0x60 here.
    report[1] |= static_cast<u8>((current_.accel_x & 3) << 5);
    report[2] |= static_cast<u8>(((current_.accel_y >> 1) & 1) << 5 | ((current_.accel_z >> 1) & 1) << 6);
  }
  if (layout.ir != IrFormat::None) {
    u8* ir = report.data() + layout.ir_at;
    const bool extended = layout.ir == IrFormat::Extended;
    // Bytes of 0xFF stand for no dot and remain if the camera shows nothing.
    std::fill(ir, ir + (extended ? 12 : 10), 0xFF);
    // The guest must have switched on both camera enables, set the enable register and chosen the
    // object format this layout carries; a mismatched format reports no dots.
    const bool shown = current_.ir_visible && camera_enabled_ && camera_enabled_2_ &&
                       camera_[kCameraEnableRegister] == kCameraEnabledValue &&
                       camera_[kCameraModeRegister] == (extended ? kCameraModeExtended : kCameraModeBasic);
    if (shown) {
      // The sensor bar's two lights, 200 camera units apart on the pointer's row.
      const u16 x1 = static_cast<u16>(std::clamp(int{current_.pointer_x} - kDotHalfSpacing, 0, 1023));
      // A dot past the edge is held there: pointer 1000 puts the dots at 900 and 1023. No lower
      // bound is needed, since the sum cannot be negative.
      const u16 x2 = static_cast<u16>(std::min(int{current_.pointer_x} + kDotHalfSpacing, 1023));
      const u16 y = current_.pointer_y;
      if (extended) {
        put_extended_object(ir, x1, y);
        put_extended_object(ir + 3, x2, y);
      } else {
        put_basic_pair(ir, x1, y, x2, y);
      }
    }
  }
  if (layout.extension_bytes) {
    u8* extension = report.data() + layout.extension_at;
    std::fill(extension, extension + layout.extension_bytes, 0xFF);
    // Without an extension the 0xFF filler is sent.
    if (HasExtension() && ReadNunchuk(0, extension, layout.extension_bytes) != kMemoryOk) {
      throw std::runtime_error("Nunchuk report read failed");
    }
  }
  SendInputReport(report.data(), layout.size);
}

// Sends at most one report per call: a pending read chunk first, then a status report if the
// extension changed, then data. The new state is stored first because each of these carries its
// buttons.
void NativeRemote::Update(const WiimoteEmu::DesiredWiimoteState& state) {
  current_ = state;
  if (read_remaining_ != 0) {
    ReadReply();
    return;
  }
  if (host_input_.extension != reported_extension_) {
    reported_extension_ = host_input_.extension;
    Status();
    return;
  }
  // Silence is possible only in mode 0x30 without continuous reporting; the other modes send on
  // every update that reaches this point.
  if (!continuous_ && !mode_changed_ && current_.buttons == reported_buttons_ && report_mode_ == kReportCoreButtons) {
    return;
  }
  // Cleared only when a data report is about to go out, so a mode change made during a long read
  // still gets its report afterwards.
  mode_changed_ = 0;
  reported_buttons_ = current_.buttons;
  SendDataReport();
}

}  // namespace WiimoteCommon
