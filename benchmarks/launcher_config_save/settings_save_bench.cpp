// Saving config.ini with every one of the Wii host's keys changed, over a 32 KiB file of the user's own
// lines: one write of the whole file, against the key-by-key rewrite it replaces. Printed as a ratio to
// the 16.7 ms of a UI frame.
#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "best_time.hpp"
#include "launcher/api/host_config.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/ini/ini_kv.hpp"
#include "launcher/settings/settings_file.hpp"
#include "launcher/settings/settings_schema.hpp"
#include "platform/file.hpp"
#include "report.hpp"
#include "support/temporary_folder.hpp"

namespace {

constexpr double kUiFrameNs = 16.7e6;

// Section names repeat after Mine6 while the key numbers keep rising, so the same section header
// turns up many times in the file.
std::string users_file() {
  std::string text = "# my settings\n";
  for (int i = 0; text.size() < 32 * 1024; ++i)
    text += fmt::format("[Mine{}]\n; a note of mine about section {}\nKey{} = some value of my own\n\n", i % 7, i, i);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sablon;
  const bool brief = bench::brief_run(argc, argv);
  const int rounds = brief ? 1 : 5;
  testing::TemporaryFolder folder("settings-bench");
  const std::string path = folder.file("config.ini");
  static const char* labels[] = {"1x", "2x", "3x"};
  static const s32 values[] = {1, 2, 3};
  TrelkLauncherCConfig host{};
  host.console_name = "NINTENDO WII";
  host.settings_path = path.c_str();
  // Every capability is switched on so that the rows depending on one count as applicable to this
  // host.
  host.cap_host_bindings = host.cap_host_shortcuts = host.cap_shader = host.cap_frame_blend = host.cap_vsync = 1;
  host.cap_renderer = host.cap_run_ahead = host.cap_rewind = host.cap_internal_resolution = 1;
  host.view_mode_count = 3;
  // The count must equal the length of both arrays, which the configuration only points to.
  host.internal_resolution_count = 3;
  host.internal_resolution_values = values;
  host.internal_resolution_labels = labels;

  LauncherSettings baseline{};
  LauncherSettings changed{};
  // Each row gives its field's byte offset in LauncherSettings, so one loop fills the whole
  // structure. Strings are cut to the row's size; other fields are written as four-byte integers.
  for (const auto& row : kSettings) {
    char* field = reinterpret_cast<char*>(&changed) + row.field;
    if (row.kind == SETTING_STRING) {
      std::snprintf(field, row.size, "%s", "changed");
    } else {
      // The internal resolution must be one of the values listed above, so it gets 2; other
      // numbers take the one just above their minimum.
      const s32 value = row.kind == SETTING_INTERNAL_RESOLUTION ? 2 : row.min + 1;
      std::memcpy(field, &value, 4);
    }
  }
  const std::string original = users_file();
  std::error_code error;
  const auto reset = [&] {
    platform::durable_replace(path, {reinterpret_cast<const u8*>(original.data()), original.size()}, error);
  };

  // Each round starts from the user's file; only the save itself is timed.
  const auto timed = [&](auto&& save) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
      reset();
      // One run per reset, because a second save would meet a file that already holds the changed
      // keys.
      best = std::min(best, bench::best_ns(1, save));
    }
    return best;
  };
  const double whole = timed([&] { launcher_settings_save(&changed, &baseline, &host); });
  // The reference calls the single-key writer once for each applicable row, turning numbers into
  // decimal text first. Rows that do not apply to this host are skipped.
  const double key_by_key = timed([&] {
    for (const auto& row : kSettings) {
      if (!launcher::setting_row_applies(row, host)) continue;
      const char* field = reinterpret_cast<const char*>(&changed) + row.field;
      s32 value = 0;
      if (row.kind != SETTING_STRING) std::memcpy(&value, field, 4);
      const std::string text = row.kind == SETTING_STRING ? std::string(field) : std::to_string(value);
      launcher_ini_kv_write(path.c_str(), row.section, row.key, text.c_str());
    }
  });
  // Here the ratio is measured time over frame time, so smaller is faster: a save of 20 ms gives
  // about 1.2, and one of 8.35 ms gives 0.5.
  bench::report("config.ini save, all keys, one write", fmt::format("{:.2f} ms", whole / 1e6), "< 20 ms",
                whole / kUiFrameNs);
  bench::report("config.ini save, key by key", fmt::format("{:.2f} ms", key_by_key / 1e6), "(reference)",
                key_by_key / kUiFrameNs);
  return 0;
}
