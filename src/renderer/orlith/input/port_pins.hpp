// Which physical gamepad belongs to which GameCube port: the pins, how they pick a gamepad among those
// plugged in, and the "controller_ports.dat" file that keeps them with the device motor's rumble strengths.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlith::input {

inline constexpr int kPortCount = 4;
inline constexpr std::uint32_t kPortPreferencesMagic = 0x54525043;  // "CPRT"
inline constexpr std::uint32_t kPortPreferencesVersion = 3;
inline constexpr std::uint32_t kPortPreferencesOldestVersion = 2;
inline constexpr std::uint32_t kPortPreferenceStringMax = 256;

enum class PinKind : std::uint8_t {
  None = 0,        // the gamepad library's own player index stands
  KeepEmpty = 1,   // no gamepad on this port
  Controller = 2,  // the gamepad with this identity
};
inline constexpr std::uint8_t kPinKindCount = 3;

struct PortPreference {
  PinKind kind = PinKind::None;
  std::string guid;    // 32 hexadecimal digits
  std::string serial;  // normalised, may be empty
  bool operator==(const PortPreference&) const = default;
};
using PortPreferences = std::array<PortPreference, kPortCount>;

struct DevicePreference {
  std::uint16_t lowFrequency = 0x8000;
  std::uint16_t highFrequency = 0x8000;
  bool operator==(const DevicePreference&) const = default;
};

struct ControllerIdentity {
  std::string guid;
  std::string serial;  // normalised
};

// Drops ':' and '-' and lowers 'A'..'Z', so that one serial written in different styles compares equal.
std::string normalize_serial(const char* serial);
// False when either is empty; otherwise whether the normalised forms are equal.
bool serial_matches(std::string_view a, std::string_view b);

// One registered gamepad as the pin assignment sees it.
struct PinCandidate {
  ControllerIdentity identity;
  std::int32_t playerIndex = -1;
};

// How well a gamepad fits a controller pin: 2 exact, 1 the same model with the same serial under another
// GUID, 0 not at all.
int pin_score(const PortPreference& pin, const ControllerIdentity& gamepad);

// The player index of every candidate after applying the pins (same order). With no pin set, the indices
// are returned unchanged.
std::vector<std::int32_t> assign_ports(const PortPreferences& pins, std::span<const PinCandidate> candidates);

// The file's bytes, version 3; strings longer than the limit are cut to it.
std::vector<std::uint8_t> encode_port_preferences(const PortPreferences& pins, const DevicePreference& device);

// The pins of a complete, valid file, or nothing. A version-3 file's device intensities are stored in
// `device` as they are read, even when the file later proves short.
std::optional<PortPreferences> decode_port_preferences(std::span<const std::uint8_t> bytes, DevicePreference& device);

}  // namespace orlith::input
