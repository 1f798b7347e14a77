// Translating a whole program: every code page of a DOL (and, for the System Menu, its zero-filled
// pages) into page files and a registry in one folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "machine/dol/dol.hpp"
#include "translator/hook_sites.hpp"

namespace sablon::translator {

using machine::DolImage;

struct TranslateResult {
  bool ok = false;
  std::string error;  // one sentence when not ok
  u32 pages = 0;
};

// Writes <out>/overlay_*.cpp, <out>/overlay_registry.cpp and <out>/overlay_all.cpp (which includes the
// others), replacing the page files of an earlier run. `dol` was parsed from `file`.
// `progress` hears (done, total) now and then.
TranslateResult translate_program(const DolImage& dol, std::span<const u8> file, HookSet hooks,
                                  const std::filesystem::path& out, const std::function<void(u32, u32)>& progress = {});

}  // namespace sablon::translator
