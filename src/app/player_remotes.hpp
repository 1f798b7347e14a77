// Remotes 1 to 4 of a launcher start, following players 1 to 4 of the committed settings: each field the
// host's keyboard, mouse and gamepads are read, every gamepad player finds its pad by stable identity,
// then by GUID, and each player's fifteen binding rows (keys, pad buttons, pad axes) become that remote's
// buttons and pointer. Player 1's mouse over the picture stays the pointer. A direct run does not use
// this; it keeps the renderer's first pad on remote 1.
#pragma once

#include <array>
#include <span>

#include "diagnostics/wii_bluetooth_input.hpp"
#include "launcher/api/input_device.hpp"
#include "launcher/api/settings.hpp"
#include "renderer_api/native_gx_status.hpp"

namespace sablon::app {

inline constexpr int kRemotePlayers = 4;
inline constexpr int kPadAxes = 6;
inline constexpr int kKeyStates = 512;

// What the host's devices hold during one field.
struct HostInput {
  std::array<bool, kKeyStates> keys{};  // by SDL scancode
  u32 mouse_buttons = 0;                // bit b: mouse button b + 1
  bool pointer_valid = false;           // the mouse is over the picture
  u32 pointer_buttons = 0;              // kMorvikNativeGxPointer* while it is
  u16 pointer_x = 0;                    // across the picture, 0..0xFFFF
  u16 pointer_y = 0;
  int pad_count = 0;
  std::array<LauncherInputDevice, kLauncherMaxPads> pads{};
  std::array<u32, kLauncherMaxPads> pad_buttons{};  // bit b: SDL gamepad button b held
  std::array<std::array<s16, kPadAxes>, kLauncherMaxPads> pad_axes{};
};

class PlayerRemotes {
 public:
  explicit PlayerRemotes(const LauncherSettings& committed);
  // The run's input reset: the pads the polls opened are closed again, as the launcher's window closes
  // its own.
  ~PlayerRemotes();
  PlayerRemotes(const PlayerRemotes&) = delete;
  PlayerRemotes& operator=(const PlayerRemotes&) = delete;

  // The four remotes' input for this field. A remote whose player has no input source, or whose pad is
  // not connected, is not there; remote 1 always is.
  std::array<WiiBluetoothInput, kRemotePlayers> map(const HostInput& host);

  // Reads the keyboard, the mouse and the connected gamepads through SDL (of the pads, the inputs the
  // players' rows name); `status` gives the renderer's pointer over the picture (null: none).
  void poll(HostInput& host, const MorvikNativeGxStatus* status) const;

 private:
  struct Pointer {
    float x = 512;
    float y = 384;
  };
  LauncherSettings settings_;
  std::array<Pointer, kRemotePlayers> pointers_{};
};

}  // namespace sablon::app
