// Any bytes as config.ini load without touching a field the file does not store, and one changed key
// saved over them reloads as the new value or the old one, never changing another key.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "launcher/api/host_config.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/settings/settings_file.hpp"
#include "launcher/settings/settings_schema.hpp"
#include "support/fuzz_bytes.hpp"

namespace {

// The folder is made once per process and every input overwrites the same config.ini in it.
// mkdtemp writes the final name into its argument, so the template has to be a writable array.
const std::string& scratch_path() {
  static const std::string path = [] {
    char folder[] = "/tmp/sablon-fuzz-config-XXXXXX";
    if (!::mkdtemp(folder)) std::abort();
    return std::string(folder) + "/config.ini";
  }();
  return path;
}

// The labels and values are static because the returned record only points at them.
TrelkLauncherCConfig wii_host() {
  static const char* labels[] = {"1x", "2x", "3x"};
  static const s32 values[] = {-1, 1, 2};
  TrelkLauncherCConfig host{};
  host.console_name = "NINTENDO WII";
  host.settings_path = scratch_path().c_str();
  host.cap_host_bindings = host.cap_host_shortcuts = host.cap_shader = host.cap_frame_blend = 1;
  host.cap_vsync = host.cap_renderer = host.cap_run_ahead = host.cap_rewind = host.cap_msu1 = 1;
  host.view_mode_count = 3;
  host.cap_internal_resolution = 1;
  host.internal_resolution_count = 3;
  host.internal_resolution_values = values;
  host.internal_resolution_labels = labels;
  return host;
}

char* field(LauncherSettings& s, const LauncherSettingRow& row) { return reinterpret_cast<char*>(&s) + row.field; }

// Text counts as equal up to its terminator, so leftover bytes behind it are ignored. Every other
// kind is compared as four raw bytes.
bool same_field(const LauncherSettings& a, const LauncherSettings& b, const LauncherSettingRow& row) {
  const char* x = reinterpret_cast<const char*>(&a) + row.field;
  const char* y = reinterpret_cast<const char*>(&b) + row.field;
  return row.kind == SETTING_STRING ? std::strncmp(x, y, row.size) == 0 : std::memcmp(x, y, 4) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sablon::fuzzing::FuzzBytes in{data, size};
  // The input is consumed in order: two bytes choose the row, the next ones give the new value,
  // and the rest becomes the file.
  const auto& row = kSettings[in.get<std::uint16_t>() % kSettingRowCount];
  char value[512] = {};
  // One byte less than the field is taken, so a 64-byte text gets at most 63 bytes and the zeroed
  // buffer still terminates it.
  in.take(value, row.kind == SETTING_STRING ? row.size - 1 : 4);
  {
    // The enclosing block closes the stream, which flushes the bytes to disk before the load opens
    // the file.
    std::ofstream out(scratch_path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(in.data), static_cast<std::streamsize>(in.size));
  }
  const TrelkLauncherCConfig host = wii_host();

  // The record starts as a pattern, so that any byte the load changes outside the stored fields shows.
  LauncherSettings before;
  std::memset(&before, 0x5a, sizeof before);
  // Text fields start empty, since the pattern holds no zero byte and a read of such a text would
  // run past its field.
  for (const auto& each : kSettings)
    if (each.kind == SETTING_STRING) field(before, each)[0] = '\0';
  LauncherSettings loaded = before;
  launcher_settings_load(&loaded, &host);
  for (std::size_t i = 0; i < sizeof before; ++i) {
    bool stored = false;
    // The range is half open: a field at offset 100 with size 4 owns bytes 100 to 103.
    for (const auto& each : kSettings) stored |= i >= each.field && i < each.field + each.size;
    if (!stored && reinterpret_cast<const char*>(&before)[i] != reinterpret_cast<const char*>(&loaded)[i])
      __builtin_trap();
  }

  LauncherSettings changed = loaded;
  std::memcpy(field(changed, row), value, row.kind == SETTING_STRING ? row.size - 1 : 4);
  launcher_settings_save(&changed, &loaded, &host);
  // Starting from the loaded record means a key that the saved file lacks keeps its loaded value
  // and still compares equal.
  LauncherSettings reloaded = loaded;
  launcher_settings_load(&reloaded, &host);
  for (const auto& each : kSettings) {
    if (&each == &row) {
      if (!same_field(reloaded, changed, row) && !same_field(reloaded, loaded, row)) __builtin_trap();
    } else if (!same_field(reloaded, loaded, each)) {
      __builtin_trap();
    }
  }
  return 0;
}
