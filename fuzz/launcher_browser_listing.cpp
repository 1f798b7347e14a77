// The built-in browser over a folder the fuzzer's bytes build: files, folders, links to entries of the
// folder, to nothing and to themselves, with names of any bytes (not UTF-8, holding "##" or "###").
// The listing holds exactly the entries that exist through their links and that the mode and patterns
// keep, folders first in name order; drawn, every row has an id of its own and the warning line stays
// terminated within its buffer.
#include <imgui.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "launcher/screens/widgets/item_hooks.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/theme/theme.hpp"
#include "support/imgui_context.hpp"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kPatternSets[] = {{}, {"*.wad"}, {"*.WAD", "*"}, {"boot.bin", "*#"}, {"*.iso", ""}};

std::vector<u32> g_ids;

void on_add(void*, u32 id, const float*, int) {
  if (id != 0) g_ids.push_back(id);
}

// A name of 1 to 12 bytes from the input: any byte but the separator and NUL, never "." or "..".
std::string name_from(const std::uint8_t* data, std::size_t size, std::size_t& i) {
  const std::size_t length = 1 + data[i++] % 12;
  std::string name;
  for (; name.size() < length && i < size; ++i)
    name.push_back(data[i] == '/' || data[i] == 0 ? '#' : static_cast<char>(data[i]));
  if (name.empty() || name == "." || name == "..") name = "n";
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const fs::path root = fs::temp_directory_path() / ("browser-listing-" + std::to_string(getpid()));
  std::error_code error;
  fs::remove_all(root, error);
  fs::create_directories(root, error);
  const s32 mode = data[0] % 4;
  const std::vector<std::string>& patterns = kPatternSets[data[1] % std::size(kPatternSets)];
  std::vector<fs::path> made;
  for (std::size_t i = 2; i + 1 < size && made.size() < 48;) {
    const int kind = data[i++] % 5;
    const fs::path path = root / fs::path(name_from(data, size, i));
    switch (kind) {
      case 0: std::ofstream(path) << "x"; break;
      case 1: fs::create_directory(path, error); break;
      case 2:
        if (!made.empty()) fs::create_symlink(made[made.size() / 2], path, error);
        break;
      case 3: fs::create_symlink(root / "nowhere", path, error); break;
      default: fs::create_symlink(path, path, error); break;
    }
    made.push_back(path);
  }

  // What the listing must hold, worked out from the folder itself.
  std::set<std::string> expected;
  for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
    std::error_code e;
    const fs::file_status target = fs::status(entry.path(), e);
    if (e || !fs::exists(target)) continue;
    const bool folder = fs::is_directory(target);
    if (mode == kPickFolder && !folder) continue;
    if (!folder && !picker_matches(entry.path(), patterns)) continue;
    expected.insert(entry.path().filename().string());
  }
  char message[256];
  std::memset(message, 0, sizeof message);
  const std::vector<PickerEntry> listed = builtin_picker_list(root.c_str(), mode, patterns, message, sizeof message);
  if (message[0] != '\0') std::abort();
  std::set<std::string> names;
  for (std::size_t k = 0; k < listed.size(); ++k) {
    const PickerEntry& entry = listed[k];
    if (entry.path.parent_path() != root || !names.insert(entry.path.filename().string()).second) std::abort();
    if (entry.is_dir != fs::is_directory(entry.path, error)) std::abort();
    if (k > 0 && builtin_picker_less(entry, listed[k - 1])) std::abort();
  }
  if (names != expected) std::abort();

  // Drawn: each row, and every other item of the browser, keeps an id of its own.
  fuzz_imgui_context();
  static LauncherTheme theme{};
  static const LauncherItemRecorder recorder{on_add, nullptr, nullptr};
  PickRequest request;
  request.mode = mode;
  request.filters = patterns;
  request.start_path = root.string();
  open_builtin_picker(nullptr, std::move(request));
  launcher_item_recorder_install(ImGui::GetCurrentContext(), &recorder);
  for (int frame = 0; frame < 2; ++frame) {
    g_ids.clear();
    ImGui::NewFrame();
    ImGui::SetNextWindowSize(ImVec2(760, 2000));
    ImGui::Begin("##fuzz");
    draw_builtin_rom_picker_contents(nullptr, theme, false);
    ImGui::End();
    ImGui::EndFrame();
  }
  launcher_item_recorder_install(ImGui::GetCurrentContext(), nullptr);
  if (!g_picker.open || std::memchr(g_picker.message, '\0', sizeof g_picker.message) == nullptr) std::abort();
  std::sort(g_ids.begin(), g_ids.end());
  if (std::adjacent_find(g_ids.begin(), g_ids.end()) != g_ids.end()) std::abort();
  builtin_picker_reset();
  fs::remove_all(root, error);
  return 0;
}
