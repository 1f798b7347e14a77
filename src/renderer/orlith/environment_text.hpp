// The renderer's settings from the environment, as C text.
#pragma once

namespace orlith {

// The value of the environment variable `name` as UTF-8, or null when it is not set: std::getenv's form,
// but on Windows the text the system holds rather than the ANSI code page's. The text stays valid while the
// library is loaded, also once the variable changes or goes, until static objects are destroyed at exit.
const char* environment_text(const char* name);

}  // namespace orlith
