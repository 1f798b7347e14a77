// What the open-file picker shows and accepts, apart from any dialog: the readable list of accepted
// extensions, the filter text, and the check of a chosen file's extension against the patterns
// ("*.ext", or "*" and "*.*" for any file).
#pragma once

#include <string>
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

}  // namespace sablon::launcher
