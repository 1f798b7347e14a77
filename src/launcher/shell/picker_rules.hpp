// What the open-file picker shows and accepts, apart from any dialog: the readable list of accepted
// extensions, the filter text, and the check of a chosen file's extension against the patterns
// ("*.ext", or "*" and "*.*" for any file).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sablon::launcher {

// ".iso, .cue", "Any file", or ".wad (other filenames also shown)"; at most 511 bytes.
std::string picker_extension_list(const char* const* patterns, int count);
// "Description (list)", or the list alone; at most 767 bytes.
std::string picker_filter_text(const char* const* patterns, int count, const char* description);
bool picker_accepts(const char* path, const char* const* patterns, int count);

// The patterns as dialog filters: the extensions without "*." (any-file patterns become "*"), in order,
// each once; patterns of any other form are left out, since the dialog cannot use them.
std::vector<std::string> picker_dialog_extensions(const char* const* patterns, int count, bool& any_file);

// Why a path that a dialog answered cannot be used, in one sentence, or nothing when it can: text that is
// not UTF-8, or a name that this system would read as another file (a device, a dropped final dot).
std::optional<std::string> picked_path_problem(std::string_view path);

}  // namespace sablon::launcher
