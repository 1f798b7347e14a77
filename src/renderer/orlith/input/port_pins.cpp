/*
 * Decides which plugged-in gamepad goes to which port and converts those choices to and from the
 * bytes of the preferences file. Assignment scores every free gamepad against a port's pin with
 * pin_score, which compares GUIDs first and falls back to serial plus USB model. The codec writes
 * and reads its fields in one fixed order, so encode_port_preferences and decode_port_preferences
 * have to change together.
 */
#include "renderer/orlith/input/port_pins.hpp"

#include <SDL3/SDL_guid.h>
#include <SDL3/SDL_joystick.h>

#include <algorithm>

#include "renderer/orlith/input/little_endian_bytes.hpp"

namespace orlith::input {
namespace {

struct ModelIds {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
};

// SDL reports 0 for an id the GUID does not carry, so callers have to treat 0 as unknown.
ModelIds model_from_guid(const std::string& guid) {
  ModelIds ids;
  SDL_GetJoystickGUIDInfo(SDL_StringToGUID(guid.c_str()), &ids.vendor, &ids.product, nullptr, nullptr);
  return ids;
}

void write_string(LittleEndianWriter& out, std::string_view text) {
  const std::string_view kept = text.substr(0, kPortPreferenceStringMax);
  out.u32(static_cast<std::uint32_t>(kept.size()));
  out.text(kept);
}

// The length is checked against the limit before any text is read, so a damaged length field ends
// the decode instead of asking for a huge string.
std::optional<std::string> read_string(LittleEndianReader& in) {
  const std::uint32_t length = in.u32();
  if (!in.ok() || length > kPortPreferenceStringMax) return std::nullopt;
  std::string text = in.text(length);
  if (!in.ok()) return std::nullopt;
  return text;
}

}  // namespace

std::string normalize_serial(const char* serial) {
  std::string out;
  if (serial == nullptr) return out;
  for (const char* c = serial; *c != '\0'; ++c) {
    if (*c == ':' || *c == '-') continue;
    out.push_back(*c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c);
  }
  return out;
}

bool serial_matches(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return false;
  const std::string left(a);
  const std::string right(b);
  return normalize_serial(left.c_str()) == normalize_serial(right.c_str());
}

int pin_score(const PortPreference& pin, const ControllerIdentity& gamepad) {
  if (pin.guid.empty()) return 0;
  if (gamepad.guid == pin.guid) {
    if (pin.serial.empty()) return 2;
    return serial_matches(pin.serial, gamepad.serial) ? 2 : 0;
  }
  // An empty serial on either side fails here, so a pin without a serial can match by GUID alone.
  if (!serial_matches(pin.serial, gamepad.serial)) return 0;
  const ModelIds pinned = model_from_guid(pin.guid);
  const ModelIds seen = model_from_guid(gamepad.guid);
  // Without this test two GUIDs that both lack ids would compare 0 with 0 and pass as the same
  // model.
  const bool known = pinned.vendor != 0 && pinned.product != 0;
  return known && pinned.vendor == seen.vendor && pinned.product == seen.product ? 1 : 0;
}

std::vector<std::int32_t> assign_ports(const PortPreferences& pins, std::span<const PinCandidate> candidates) {
  std::vector<std::int32_t> indices;
  indices.reserve(candidates.size());
  for (const PinCandidate& c : candidates) indices.push_back(c.playerIndex);
  const bool any_pin =
      std::any_of(pins.begin(), pins.end(), [](const PortPreference& p) { return p.kind != PinKind::None; });
  if (!any_pin) return indices;

  // Pinned ports are vacated before any pin is applied. If port 1 is KeepEmpty, a gamepad that SDL
  // put at index 1 drops to -1 and stays there unless a controller pin picks it below.
  for (std::int32_t& index : indices) {
    if (index >= 0 && index < kPortCount && pins[static_cast<std::size_t>(index)].kind != PinKind::None) index = -1;
  }
  std::vector<bool> taken(candidates.size(), false);
  for (int port = 0; port < kPortCount; ++port) {
    const PortPreference& pin = pins[static_cast<std::size_t>(port)];
    if (pin.kind != PinKind::Controller) continue;
    std::optional<std::size_t> exact;
    std::optional<std::size_t> close;
    // The search stops at the first exact match but runs on past a close one, so a score of 2
    // later in the list beats an earlier 1. Among equals the earlier candidate wins, and a gamepad
    // taken by a lower port is skipped.
    for (std::size_t i = 0; i < candidates.size() && !exact; ++i) {
      if (taken[i]) continue;
      const int score = pin_score(pin, candidates[i].identity);
      if (score == 2) exact = i;
      if (score == 1 && !close) close = i;
    }
    const std::optional<std::size_t> chosen = exact ? exact : close;
    if (!chosen) continue;
    indices[*chosen] = port;
    taken[*chosen] = true;
  }
  return indices;
}

std::vector<std::uint8_t> encode_port_preferences(const PortPreferences& pins, const DevicePreference& device) {
  LittleEndianWriter out;
  out.u32(kPortPreferencesMagic);
  out.u32(kPortPreferencesVersion);
  for (const PortPreference& pin : pins) {
    out.u8(static_cast<std::uint8_t>(pin.kind));
    write_string(out, pin.guid);
    write_string(out, pin.serial);
  }
  out.u16(device.lowFrequency);
  out.u16(device.highFrequency);
  return out.bytes();
}

std::optional<PortPreferences> decode_port_preferences(std::span<const std::uint8_t> bytes, DevicePreference& device) {
  LittleEndianReader in(bytes);
  const std::uint32_t magic = in.u32();
  const std::uint32_t version = in.u32();
  if (!in.ok() || magic != kPortPreferencesMagic || version < kPortPreferencesOldestVersion ||
      version > kPortPreferencesVersion) {
    return std::nullopt;
  }
  PortPreferences pins;
  for (PortPreference& pin : pins) {
    const std::uint8_t kind = in.u8();
    if (!in.ok() || kind >= kPinKindCount) return std::nullopt;
    pin.kind = static_cast<PinKind>(kind);
    std::optional<std::string> guid = read_string(in);
    if (!guid) return std::nullopt;
    std::optional<std::string> serial = read_string(in);
    if (!serial) return std::nullopt;
    pin.guid = std::move(*guid);
    pin.serial = std::move(*serial);
  }
  // Version 2 files end after the pins, so the caller's intensities stay as they were.
  if (version >= 3) {
    const std::uint16_t low = in.u16();
    if (!in.ok()) return std::nullopt;
    device.lowFrequency = low;
    const std::uint16_t high = in.u16();
    if (!in.ok()) return std::nullopt;
    device.highFrequency = high;
  }
  return pins;
}

}  // namespace orlith::input
