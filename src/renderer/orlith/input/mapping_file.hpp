// The per-model ".controller" file: a 32-byte header, then one 266-byte mapping record (a GameCube adapter:
// one per port at 32 + 266 × port), then for ordinary gamepads the rumble intensities and force switch.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "renderer/orlith/input/pad_mappings.hpp"

namespace orlith::input {

inline constexpr std::uint32_t kMappingMagic = 0x4C525443;  // "CTRL"
inline constexpr std::uint32_t kMappingVersion = 4;
inline constexpr std::uint32_t kMappingOldestVersion = 3;
inline constexpr std::size_t kMappingHeaderSize = 32;
inline constexpr std::size_t kMappingRecordSize = 266;
inline constexpr int kAdapterPorts = 4;

struct MappingRecord {
  PADDeadZones deadZones{};
  std::array<PADButtonMapping, kPadButtonMappingCount> buttons{};
  std::array<PADAxisMapping, kPadAxisMappingCount> axes{};
  bool operator==(const MappingRecord&) const;
};

struct RumbleSettings {
  std::uint16_t lowIntensity = 0;
  std::uint16_t highIntensity = 0;
  bool forceDeviceRumble = false;
};

enum class MappingFileStatus { Ok, BadMagic, BadVersion, Short };

struct MappingFileContents {
  MappingFileStatus status = MappingFileStatus::Ok;
  std::uint32_t version = 0;
  bool adapter = false;
  MappingRecord record;
  std::optional<std::uint16_t> lowIntensity;   // ordinary gamepads only
  std::optional<std::uint16_t> highIntensity;  // ordinary gamepads only
  std::optional<bool> forceDeviceRumble;       // ordinary gamepads, version 4 on
};

// "{name}_{VVVV}_{PPPP}.controller". Path separators and ':' in the device's name become '_' and a gamepad
// without a name is "unknown", so the name can never leave the configuration folder.
std::string mapping_file_name(const char* name, std::uint16_t vendor, std::uint16_t product);

// The record for `port` (used only by adapter files). A file too short to hold it reports Short and its
// record must not be used.
MappingFileContents read_mapping_file(std::span<const std::uint8_t> bytes, int port);

// `existing` (the file as it was, possibly empty) with the header rewritten as version 4 and the record placed
// for `port`, keeping the other ports' records of an adapter file. Ordinary gamepads also get `rumble`.
// An adapter gamepad without a port 0..3 has no place: the file is returned unchanged.
std::vector<std::uint8_t> write_mapping_file(std::span<const std::uint8_t> existing, bool adapter, int port,
                                             const MappingRecord& record, const RumbleSettings& rumble);

}  // namespace orlith::input
