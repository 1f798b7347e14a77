// The HID side of a Wii Remote as its Bluetooth endpoint drives it: link events, the per-update input
// state, output reports from the guest, and a callback through which the remote emits input reports.
#pragma once

#include <functional>

#include "base/types.hpp"

namespace WiimoteEmu {

// The input state handed to a remote for one update.
struct DesiredWiimoteState {
  u16 buttons = 0;  // core buttons, mask 0x9F1F
  u16 accel_x = 512;
  u16 accel_y = 512;
  u16 accel_z = 616;
  u16 pointer_x = 512;  // 0..1023
  u16 pointer_y = 384;  // 0..767
  u8 ir_visible = 0;    // the camera sees the sensor bar
};

// Neutral: nothing pressed, resting on a table, pointer centred and not visible.
inline constexpr DesiredWiimoteState kNeutralState{};

}  // namespace WiimoteEmu

namespace WiimoteCommon {

inline constexpr u16 kCoreButtonMask = 0x9F1F;
inline constexpr u8 kHidInputHeader = 0xA1;

class HIDWiimote {
 public:
  enum class SensorBarState : u8 { Dark = 0, Lit = 1 };
  // (HID header, report bytes starting with the report id, size)
  using ReportCallback = std::function<void(u8, const u8*, u32)>;

  virtual ~HIDWiimote() = default;
  virtual void EventLinked() = 0;
  virtual void EventUnlinked() = 0;
  virtual void PrepareInput(WiimoteEmu::DesiredWiimoteState* state, SensorBarState sensor_bar) = 0;
  virtual void Update(const WiimoteEmu::DesiredWiimoteState& state) = 0;
  // One output report, starting with its id (the HID transaction byte already removed).
  virtual void InterruptDataOutput(const u8* report, u32 size) = 0;
  virtual u16 GetCurrentlyPressedButtons() = 0;

  void SetReportCallback(ReportCallback callback) { report_callback_ = std::move(callback); }

 protected:
  void SendInputReport(const u8* report, u32 size) const {
    if (report_callback_) report_callback_(kHidInputHeader, report, size);
  }

 private:
  ReportCallback report_callback_;
};

}  // namespace WiimoteCommon
