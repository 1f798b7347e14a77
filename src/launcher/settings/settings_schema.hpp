// The settings schema: one row per persisted key of config.ini, naming its section and key, its place
// and width in the settings record, the host capability it needs and how its value reads and prints.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "base/types.hpp"

struct TrelkLauncherCConfig;

enum LauncherSettingKind : s32 {
  SETTING_INT = 0,
  SETTING_BOOL = 1,
  SETTING_STRING = 2,
  SETTING_OUTPUT_METHOD = 3,
  SETTING_VSYNC = 4,
  SETTING_DISPLAY_ASPECT = 5,
  SETTING_VIEW_MODE = 6,
  SETTING_INTERNAL_RESOLUTION = 7,
};

// A row's gate: always, the Wii host only, or the offset of a 32-bit capability in the host descriptor.
inline constexpr s64 kGateAlways = -1;
inline constexpr s64 kGateWiiOnly = -2;

struct LauncherSettingRow {
  const char* section;
  const char* key;
  std::size_t field;  // offset in LauncherSettings
  u32 size;           // 4 for integers, the buffer size for texts
  s64 gate;
  LauncherSettingKind kind;
  s32 min;
  s32 max;
};

inline constexpr std::size_t kSettingRowCount = 450;
extern const std::array<LauncherSettingRow, kSettingRowCount> kSettings;

namespace sablon::launcher {

// Whole-text equality ignoring the case of A to Z.
bool settings_equal(std::string_view a, std::string_view b);
// The host keeps its settings in config.ini ("SUPER NINTENDO" or "NINTENDO WII").
bool settings_host_supported(const TrelkLauncherCConfig& host);
// Whether the row is read and written for this host.
bool setting_row_applies(const LauncherSettingRow& row, const TrelkLauncherCConfig& host);

}  // namespace sablon::launcher
