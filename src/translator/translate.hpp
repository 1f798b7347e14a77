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

// Writes a page file per page and <out>/overlay_registry.cpp, replacing the page files of an earlier run,
// and <out>/overlay_part_0.cpp to overlay_part_<parts - 1>.cpp, which include them: each page in one part,
// shared out by size, and the registry in the first. A part may hold no page. `dol` was parsed from
// `file`. `progress` hears (done, total) now and then.
TranslateResult translate_program(const DolImage& dol, std::span<const u8> file, HookSet hooks,
                                  const std::filesystem::path& out, u32 parts = 1,
                                  const std::function<void(u32, u32)>& progress = {});

}  // namespace sablon::translator
