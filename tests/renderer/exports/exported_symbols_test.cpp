// The renderer library is loaded by path and reached through its documented exports alone; anything
// else in its dynamic symbol table is internal code leaking out, which a host could bind to by accident
// and which would clash with a host's own copies of the same libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The fifteen table exports and the thirteen plain ones.
const std::set<std::string> kDocumentedExports = {
    "morvik_native_gx_get_api",          "gc_wii_native_session_get_api",
    "gc_wii_native_display_get_api",     "gc_wii_native_video_get_api",
    "gc_wii_native_resolution_get_api",  "gc_wii_native_presentation_get_api",
    "gc_wii_native_render_get_api",      "gc_wii_native_gui_get_api",
    "gc_wii_native_gui_layers_get_api",  "gc_wii_native_gui_mask_get_api",
    "gc_wii_native_gui_effects_get_api", "gc_wii_native_gui_program_get_api",
    "gc_wii_native_frame_get_api",       "gc_wii_native_capture_get_api",
    "gc_wii_native_output_get_api",      "morvik_native_gx_get_checkpoint_api",
    "morvik_native_gx_gamecube_input",   "morvik_native_gx_keyboard_mouse",
    "morvik_native_gx_scanout_view",     "morvik_native_gx_scanout_timing",
    "morvik_native_gx_overlay_layout",   "morvik_native_gx_overlay_split",
    "morvik_native_gx_view_framing",     "morvik_native_gx_output_size",
    "morvik_native_gx_resize_window",    "morvik_native_gx_request_present",
    "morvik_native_gx_take_present",     "morvik_native_gx_fullscreen",
};

// Version tags that the C library and the compiler's run-time put on symbols they provide.
bool toolchain_version(const std::string& version) {
  for (const char* prefix : {"GLIBC_", "GLIBCXX_", "CXXABI_", "GCC_"}) {
    if (version.starts_with(prefix)) return true;
  }
  return false;
}

struct Inspection {
  bool ran = false;
  std::string output;
  std::vector<std::string> undocumented;
  std::set<std::string> documented;  // the documented exports found
};

// Lists the library's defined dynamic symbols with binutils' nm and keeps those that are neither
// documented exports nor toolchain symbols.
Inspection inspect(const std::filesystem::path& library) {
  Inspection result;
  const std::string text = library.string();
  if (text.find('\'') != std::string::npos || !std::filesystem::exists(library)) return result;
  // Tests run side by side, so the name must differ between processes.
  const auto listing = std::filesystem::temp_directory_path() /
                       ("exports-" + std::to_string(std::random_device{}()) + "-" +
                        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  const std::string command = "nm -D --defined-only '" + text + "' > '" + listing.string() + "' 2>&1";
  result.ran = std::system(command.c_str()) == 0;
  std::ifstream file(listing);
  std::stringstream all;
  all << file.rdbuf();
  result.output = all.str();
  std::filesystem::remove(listing);
  if (!result.ran) return result;

  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, type, symbol;
    if (!(fields >> address >> type >> symbol)) continue;  // blank or undefined-symbol lines
    std::string name = symbol, version;
    if (const auto at = symbol.find('@'); at != std::string::npos) {
      name = symbol.substr(0, at);
      version = symbol.substr(symbol.find_first_not_of('@', at));
    }
    if (type == "A" && toolchain_version(name)) continue;  // a version node itself
    if (toolchain_version(version)) continue;
    if (kDocumentedExports.contains(name)) {
      result.documented.insert(name);
    } else {
      result.undocumented.push_back(symbol);
    }
  }
  return result;
}

TEST(RendererExports, OnlyDocumentedSymbolsLeaveTheLibrary) {
  const Inspection inspection = inspect(RENDERER_LIBRARY);
  ASSERT_TRUE(inspection.ran) << "nm failed on " << RENDERER_LIBRARY << ":\n" << inspection.output;
  for (const auto& symbol : inspection.undocumented) ADD_FAILURE() << "undocumented export: " << symbol;
}

TEST(RendererExports, EveryDocumentedSymbolLeavesTheLibrary) {
  const Inspection inspection = inspect(RENDERER_LIBRARY);
  ASSERT_TRUE(inspection.ran) << inspection.output;
  for (const std::string& name : kDocumentedExports) {
    EXPECT_TRUE(inspection.documented.contains(name)) << "missing export: " << name;
  }
}

TEST(RendererExports, TheInspectionFindsAnotherLibrarysExports) {
  const Inspection inspection = inspect(FOREIGN_LIBRARY);
  ASSERT_TRUE(inspection.ran) << inspection.output;
  EXPECT_NE(std::find(inspection.undocumented.begin(), inspection.undocumented.end(), "SDL_Init@@SDL3_0.0.0"),
            inspection.undocumented.end());
}

}  // namespace
