// GameCube controller port profiles: which host device drives each of the four ports (the keyboard or one
// particular gamepad) and which key, button or axis half drives each of a port's 22 inputs. The session
// loads a profile at start and polls the ports on every input pump.
#pragma once

#include <SDL3/SDL_gamepad.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "renderer_api/native_gx_status.hpp"
#include "renderer_api/plain_exports.hpp"

namespace morvik::gamecube_input {

inline constexpr int kPorts = 4;
inline constexpr int kInputs = 22;
inline constexpr std::string_view kKeyboardDevice = "keyboard";

enum class Source : std::int32_t {
  None = 0,
  Key = 1,           // scancode 1..511
  Button = 2,        // gamepad button 0..25
  AxisPositive = 3,  // gamepad axis 0..5, positive half
  AxisNegative = 4,  // gamepad axis 0..5, negative half
};

struct Mapping {
  Source kind = Source::None;
  std::int32_t code = 0;
  bool operator==(const Mapping&) const = default;
};
using InputMap = std::array<Mapping, kInputs>;

// The 22 inputs of a map, in slot order.
enum Input : int {
  kStickLeft,
  kStickRight,
  kStickUp,
  kStickDown,
  kCStickLeft,
  kCStickRight,
  kCStickUp,
  kCStickDown,
  kAnalogL,
  kAnalogR,
  kButtonL,
  kButtonR,
  kButtonA,
  kButtonB,
  kButtonX,
  kButtonY,
  kButtonZ,
  kButtonStart,
  kDpadLeft,
  kDpadRight,
  kDpadUp,
  kDpadDown,
};

struct Port {
  std::string device;  // empty, "keyboard", or a gamepad key from connected_devices
  std::string label;   // kept for the profile's own tools; never read here
  InputMap keyboard;   // used when the device is the keyboard
  InputMap gamepad;    // used for a gamepad
  bool operator==(const Port&) const = default;
};
using Ports = std::array<Port, kPorts>;

// Every port with no device and the built-in key and gamepad maps.
const Ports& default_ports();

// Parses a profile text; replaces `ports` only when the whole text is valid.
bool parse(std::string_view text, Ports& ports);
// Reads and parses the profile file.
bool load(const std::filesystem::path& path, Ports& ports);

struct Device {
  SDL_JoystickID joystick = 0;
  std::string key;
  std::string name;
};

// The GUID, then ":path:" and the path, or else ":serial:" and the serial, whichever the gamepad has first.
std::string device_key(std::string_view guid, const char* path, const char* serial);
// The connected gamepads in the library's order; each is opened briefly to read its identity.
std::vector<Device> connected_devices();

// Turns 22 input levels (0..32767) into a port state; `dead_zone` applies to the sticks.
MorvikNativeGxPortState port_state(const std::array<std::int32_t, kInputs>& levels, std::int32_t dead_zone);
// The levels a map gives for a keyboard state (null: no focus, all released).
std::array<std::int32_t, kInputs> keyboard_levels(const InputMap& map, const bool* keys);

inline constexpr std::int32_t kGamepadDeadZone = 4096;
inline constexpr std::uint64_t kRescanIntervalMs = 250;

class ControllerPorts {
 public:
  ControllerPorts();
  ~ControllerPorts();
  ControllerPorts(const ControllerPorts&) = delete;
  ControllerPorts& operator=(const ControllerPorts&) = delete;

  // Opens the ports' gamepads as they appear and closes them as they go, then computes every port's state.
  // `keys` is the keyboard state indexed by scancode, or null when the window lacks keyboard focus.
  void poll(const bool* keys);
  // Closes the gamepads and returns to the built-in ports, no profile loaded.
  void reset();

  Ports ports;
  bool profileLoaded = false;
  std::uint32_t connected = 0;  // bit i: port i had a device at the last poll
  std::array<MorvikNativeGxPortState, kPorts> states{};

  SDL_Gamepad* gamepad(int port) const { return slots_[static_cast<std::size_t>(port)]; }
  // The first port whose device is the keyboard, or -1.
  int keyboard_port() const;

 private:
  void rescan();

  std::array<SDL_Gamepad*, kPorts> slots_{};
  std::uint64_t nextRescanMs_ = 0;
};

}  // namespace morvik::gamecube_input
