/*
 * Builds the table that ties each section and key of the settings file to a field's offset, size,
 * kind, limits and gate, and decides which rows count for a host. build_table runs during
 * compilation and its result becomes kSettings, which loading and saving walk. At run time
 * setting_row_applies checks a row's gate against the host's console name and capability fields. A
 * new setting therefore needs a row here and a matching kSettingRowCount.
 */
#include "launcher/settings/settings_schema.hpp"

#include <cstdint>
#include <cstring>

#include "launcher/api/host_config.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/ini/ini_kv.hpp"

namespace {

// The largest s32, used as an upper limit where the table itself sets none.
constexpr s32 kAnyCode = 2147483647;
// Indexed by player from 0. Too few names would still compile and leave null pointers at the end,
// so the lists must grow with kLauncherMaxPlayers.
constexpr const char* kBindingSections[kLauncherMaxPlayers] = {"BindingsP1", "BindingsP2", "BindingsP3", "BindingsP4",
                                                               "BindingsP5", "BindingsP6", "BindingsP7", "BindingsP8"};
// Shared by the sections of all players; HostShortcuts uses the first two names as well.
constexpr const char* kKeyNames[kLauncherBindingRows] = {
    "Key0",  "Key1",  "Key2",  "Key3",  "Key4",  "Key5",  "Key6",  "Key7",  "Key8",  "Key9",  "Key10", "Key11",
    "Key12", "Key13", "Key14", "Key15", "Key16", "Key17", "Key18", "Key19", "Key20", "Key21", "Key22", "Key23"};
constexpr const char* kPadNames[kLauncherBindingRows] = {
    "Pad0",  "Pad1",  "Pad2",  "Pad3",  "Pad4",  "Pad5",  "Pad6",  "Pad7",  "Pad8",  "Pad9",  "Pad10", "Pad11",
    "Pad12", "Pad13", "Pad14", "Pad15", "Pad16", "Pad17", "Pad18", "Pad19", "Pad20", "Pad21", "Pad22", "Pad23"};
constexpr const char* kSourceKeys[kLauncherMaxPlayers] = {"SourceP1", "SourceP2", "SourceP3", "SourceP4",
                                                          "SourceP5", "SourceP6", "SourceP7", "SourceP8"};
// Player 1's key carries no number, unlike those of the other players.
constexpr const char* kDeadzoneKeys[kLauncherMaxPlayers] = {"Deadzone",   "DeadzoneP2", "DeadzoneP3", "DeadzoneP4",
                                                            "DeadzoneP5", "DeadzoneP6", "DeadzoneP7", "DeadzoneP8"};
constexpr const char* kGuidKeys[kLauncherMaxPlayers] = {"GuidP1", "GuidP2", "GuidP3", "GuidP4",
                                                        "GuidP5", "GuidP6", "GuidP7", "GuidP8"};
constexpr const char* kIdentityKeys[kLauncherMaxPlayers] = {"IdentityP1", "IdentityP2", "IdentityP3", "IdentityP4",
                                                            "IdentityP5", "IdentityP6", "IdentityP7", "IdentityP8"};
constexpr const char* kNameKeys[kLauncherMaxPlayers] = {"NameP1", "NameP2", "NameP3", "NameP4",
                                                        "NameP5", "NameP6", "NameP7", "NameP8"};

#define FIELD(name) offsetof(LauncherSettings, name)
// Signed, because a gate is either the offset of a host field or a negative marker, and both share
// one member.
#define CAP(name) static_cast<s64>(offsetof(TrelkLauncherCConfig, name))

// The size is fixed at 4 because loading and saving copy these fields as an s32.
constexpr LauncherSettingRow integer(const char* section, const char* key, std::size_t field, s64 gate,
                                     LauncherSettingKind kind, s32 min, s32 max) {
  return {section, key, field, 4, gate, kind, min, max};
}
// The limits stay 0 because text is checked against the field's size instead.
constexpr LauncherSettingRow text(const char* section, const char* key, std::size_t field, u32 size, s64 gate) {
  return {section, key, field, size, gate, SETTING_STRING, 0, 0};
}

constexpr std::array<LauncherSettingRow, kSettingRowCount> build_table() {
  std::array<LauncherSettingRow, kSettingRowCount> rows{};
  std::size_t n = 0;
  // The bytes that one player's bindings take in the record's two-dimensional arrays.
  constexpr std::size_t key_stride = sizeof(s32) * kLauncherBindingRows;
  for (int p = 0; p < kLauncherMaxPlayers; ++p) {
    for (int k = 0; k < kLauncherBindingRows; ++k) {
      // With 24 rows of 4 bytes, the second player's Key3 lies at 1 * 96 + 3 * 4 = 108 bytes from
      // the array's start.
      const std::size_t slot = p * key_stride + k * sizeof(s32);
      rows[n++] = integer(kBindingSections[p], kKeyNames[k], FIELD(binding_key) + slot, CAP(cap_host_bindings),
                          SETTING_INT, 0, kBindKeyMax);
      // Pad codes have no upper limit of their own, while key codes stop at kBindKeyMax.
      rows[n++] = integer(kBindingSections[p], kPadNames[k], FIELD(binding_pad) + slot, CAP(cap_host_bindings),
                          SETTING_INT, 0, kAnyCode);
    }
  }
  // These rows carry a capability gate, but setting_row_applies also demands the Wii for their
  // section.
  for (int k = 0; k < 2; ++k) {
    rows[n++] = integer("HostShortcuts", kKeyNames[k], FIELD(host_shortcut_key) + k * sizeof(s32),
                        CAP(cap_host_shortcuts), SETTING_INT, 0, kBindKeyMax);
    rows[n++] = integer("HostShortcuts", kPadNames[k], FIELD(host_shortcut_pad) + k * sizeof(s32),
                        CAP(cap_host_shortcuts), SETTING_INT, 0, kAnyCode);
  }
  rows[n++] = integer("Graphics", "WindowScale", FIELD(window_scale), kGateAlways, SETTING_INT, 1, 8);
  rows[n++] = integer("Graphics", "Fullscreen", FIELD(fullscreen), kGateAlways, SETTING_INT, 0, 2);
  rows[n++] = integer("Graphics", "IgnoreAspectRatio", FIELD(ignore_aspect_ratio), kGateAlways, SETTING_BOOL, 0, 1);
  rows[n++] = integer("Graphics", "LinearFiltering", FIELD(linear_filtering), kGateAlways, SETTING_BOOL, 0, 1);
  rows[n++] = integer("Graphics", "OutputMethod", FIELD(output_method), kGateAlways, SETTING_OUTPUT_METHOD, 0, 2);
  rows[n++] = text("Graphics", "Shader", FIELD(shader), 512, CAP(cap_shader));
  // This row and ViewMode store into the same field. One needs cap_display_aspect set and the
  // other needs it zero, so at most one of them applies to a host.
  rows[n++] = integer("Graphics", "DisplayAspect", FIELD(display_aspect), CAP(cap_display_aspect),
                      SETTING_DISPLAY_ASPECT, 0, 2);
  rows[n++] =
      integer("Graphics", "ViewMode", FIELD(display_aspect), CAP(view_mode_count), SETTING_VIEW_MODE, 0, kAnyCode);
  // The limits are wide because the host's list of values decides; even -1 is accepted only when
  // that list holds it.
  rows[n++] = integer("Graphics", "InternalResolution", FIELD(internal_resolution), CAP(internal_resolution_count),
                      SETTING_INTERNAL_RESOLUTION, -1, kAnyCode);
  rows[n++] = integer("Graphics", "FrameBlend", FIELD(frame_blend), CAP(cap_frame_blend), SETTING_BOOL, 0, 1);
  // The range starts at 1, so a field holding 0 is not written by a save.
  rows[n++] = integer("Graphics", "VSync", FIELD(vsync), CAP(cap_vsync), SETTING_VSYNC, 1, 3);
  rows[n++] = text("Graphics", "Renderer", FIELD(renderer), 64, CAP(cap_renderer));
  rows[n++] = integer("Sound", "EnableAudio", FIELD(enable_audio), kGateAlways, SETTING_BOOL, 0, 1);
  // Numbers outside a row's limits are refused, not clamped: 96001 leaves the field as it was.
  rows[n++] = integer("Sound", "AudioFreq", FIELD(audio_freq), kGateAlways, SETTING_INT, 8000, 96000);
  rows[n++] = integer("Sound", "Volume", FIELD(volume), kGateAlways, SETTING_INT, 0, 100);
  rows[n++] = integer("Sound", "Msu1Enabled", FIELD(msu1_enabled), CAP(cap_msu1), SETTING_BOOL, 0, 1);
  rows[n++] = text("Sound", "Msu1Dir", FIELD(msu1_dir), 512, CAP(cap_msu1));
  rows[n++] = integer("General", "SkipLauncher", FIELD(skip_launcher), kGateAlways, SETTING_BOOL, 0, 1);
  rows[n++] = integer("General", "RunAhead", FIELD(run_ahead), CAP(cap_run_ahead), SETTING_INT, 0, 4);
  rows[n++] = integer("Rewind", "Enabled", FIELD(rewind_enabled), CAP(cap_rewind), SETTING_BOOL, 0, 1);
  rows[n++] = integer("Rewind", "Depth", FIELD(rewind_depth), CAP(cap_rewind), SETTING_INT, 1, 600);
  rows[n++] = integer("Rewind", "Interval", FIELD(rewind_interval), CAP(cap_rewind), SETTING_INT, 1, 60);
  // Taking the size of one element keeps both the step between players and the text limit right
  // when the array's type changes.
  constexpr std::size_t guid_size = sizeof(LauncherSettings::controller_guid[0]);
  // Makes the three rows of one player, so that the callers below choose their gate and order.
  const auto controller = [&](int p, s64 gate) {
    const std::size_t word = p * sizeof(s32);
    return std::array{
        integer("Controller", kSourceKeys[p], FIELD(controller_source) + word, gate, SETTING_INT, 0, 2),
        integer("GamepadMap", kDeadzoneKeys[p], FIELD(gamepad_deadzone) + word, gate, SETTING_INT, 0, 100),
        text("Controller", kGuidKeys[p], FIELD(controller_guid) + p * guid_size, guid_size, gate)};
  };
  // Players 1 and 2 are always read, kind by kind; players 3 to 8 follow, player by player, on the Wii.
  const auto first = controller(0, kGateAlways);
  const auto second = controller(1, kGateAlways);
  // Gives SourceP1, SourceP2, Deadzone, DeadzoneP2, GuidP1, GuidP2. A save visits the rows in this
  // order.
  for (std::size_t kind = 0; kind < first.size(); ++kind) {
    rows[n++] = first[kind];
    rows[n++] = second[kind];
  }
  for (int p = 2; p < kLauncherMaxPlayers; ++p)
    for (const auto& row : controller(p, kGateWiiOnly)) rows[n++] = row;
  constexpr std::size_t identity_size = sizeof(LauncherSettings::controller_identity[0]);
  constexpr std::size_t name_size = sizeof(LauncherSettings::controller_name[0]);
  // Unlike the rows above, these need the Wii for players 1 and 2 too.
  for (int p = 0; p < kLauncherMaxPlayers; ++p) {
    rows[n++] = text("Controller", kIdentityKeys[p], FIELD(controller_identity) + p * identity_size, identity_size,
                     kGateWiiOnly);
    rows[n++] = text("Controller", kNameKeys[p], FIELD(controller_name) + p * name_size, name_size, kGateWiiOnly);
  }
  // A throw reached while a constant is computed is a compile error, so a count that does not
  // match the rows stops the build. Without this check, missing rows would stay in the table with
  // null names.
  if (n != kSettingRowCount) throw "the schema must hold every row";
  return rows;
}

#undef FIELD
#undef CAP

// The offset must be that of a 4-byte integer in the host record. Counts work as gates too, as any
// value but 0 opens the row.
s32 capability(const TrelkLauncherCConfig& host, s64 offset) {
  s32 value;
  std::memcpy(&value, reinterpret_cast<const char*>(&host) + offset, sizeof value);
  return value;
}

// A host without a console name is not a Wii.
bool is_wii(const TrelkLauncherCConfig& host) {
  return host.console_name && sablon::launcher::settings_equal(host.console_name, "NINTENDO WII");
}

}  // namespace

// constinit forces build_table to run at compile time, so the table is ready before any start-up
// code that might use it.
constinit const std::array<LauncherSettingRow, kSettingRowCount> kSettings = build_table();

namespace sablon::launcher {

bool settings_equal(std::string_view a, std::string_view b) { return ini_equal_nocase(a, b); }

// The console names accepted here decide whether the settings file is used at all: loading and
// saving return at once for other hosts.
bool settings_host_supported(const TrelkLauncherCConfig& host) {
  return host.console_name && (settings_equal(host.console_name, "SUPER NINTENDO") || is_wii(host));
}

// The console tests come first and the row's plain gate last, because some rows need more than one
// nonzero field.
bool setting_row_applies(const LauncherSettingRow& row, const TrelkLauncherCConfig& host) {
  if (row.gate == kGateWiiOnly && !is_wii(host)) return false;
  if ((settings_equal(row.section, "HostShortcuts") || row.kind == SETTING_VIEW_MODE) && !is_wii(host)) return false;
  if (row.kind == SETTING_VIEW_MODE) return host.cap_display_aspect == 0 && host.view_mode_count >= 1;
  // parse_value and saved_text look the number up in the host's values, so a list must be there.
  // The gate, which names only the count, is not consulted for this kind.
  if (row.kind == SETTING_INTERNAL_RESOLUTION)
    return host.cap_internal_resolution != 0 && host.internal_resolution_count > 0 && host.internal_resolution_values &&
           host.internal_resolution_labels;
  // Markers are below zero and must not reach capability as offsets. A row for the Wii only has
  // already passed its console test here.
  if (row.gate < 0) return true;
  return capability(host, row.gate) != 0;
}

}  // namespace sablon::launcher
