// How the binding stores read and replace their files, through a link to the file it names. Only a file
// that is not there counts as missing: one that is there but cannot be read is left alone, so that its
// lines are never lost to a rewrite.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tkui_store {

enum class ReadResult { Read, Missing, Failed };

// The whole text of a binding file; files above 4 MiB are not binding files and fail to read.
ReadResult read_file(const std::string& path, std::string& text);
// Replaces the file whole with `text`: the old content or the new, never a part of either.
bool replace_file(const std::string& path, std::string_view text);

struct IniKey {
  std::string section;
  std::string key;
  std::string value;
};
// Sets the keys in order as the INI key writer would one by one, in one replace of the file; a file that
// is there but cannot be read is left alone.
bool set_ini_keys(const std::string& path, const std::vector<IniKey>& keys);

}  // namespace tkui_store
