// How the binding stores read and replace their files. Only a file that is not there counts as missing:
// one that is there but cannot be read is left alone, so that its lines are never lost to a rewrite.
#pragma once

#include <string>
#include <string_view>

namespace tkui_store {

enum class ReadResult { Read, Missing, Failed };

// The whole text of a binding file; files above 4 MiB are not binding files and fail to read.
ReadResult read_file(const std::string& path, std::string& text);
// Replaces the file whole with `text`: the old content or the new, never a part of either.
bool replace_file(const std::string& path, std::string_view text);

}  // namespace tkui_store
