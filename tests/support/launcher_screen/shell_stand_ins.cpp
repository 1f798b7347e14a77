// Weak stand-ins for the shell entries the screens call, so that screen tests link before the shell's
// own definitions are part of the program; any real definition linked in takes their place.
#include <cstring>
#include <filesystem>
#include <string>

#include "base/types.hpp"

extern "C++" {
__attribute__((weak)) const char* launcher_i18n_text(const char* text) { return text != nullptr ? text : ""; }

__attribute__((weak)) u64 launcher_assets_dir_resolve(const char* folder, char* out, u64 size) {
  if (folder == nullptr || out == nullptr || size == 0) return 0;
  std::string text = folder;
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  std::error_code ec;
  if (!text.empty() && std::filesystem::is_directory(std::filesystem::path(text) / "assets", ec)) text += "/assets";
  if (text.empty() || text.size() + 1 > size) return 0;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return text.size();
}

__attribute__((weak)) bool launcher_native_file_picker_available() { return false; }
__attribute__((weak)) int launcher_try_pick_file(const char*, const char* const*, int, const char*, char*, u64) {
  return -1;
}
__attribute__((weak)) int launcher_try_pick_folder_in(const char*, const char*, char*, u64) { return -1; }
__attribute__((weak)) int launcher_try_pick_save_file(const char*, const char* const*, int, const char*, char*, u64) {
  return -1;
}
}
