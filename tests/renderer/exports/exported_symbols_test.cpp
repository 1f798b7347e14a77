// The renderer library is loaded by path and reached through its documented exports alone; anything
// else in its dynamic symbol table is internal code leaking out, which a host could bind to by accident
// and which would clash with a host's own copies of the same libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The sixteen table exports (the last, the window table, places the game's window where the launcher's
// was) and the thirteen plain ones.
const std::set<std::string> kDocumentedExports = {
    "morvik_native_gx_get_api",        "gc_wii_native_session_get_api",       "gc_wii_native_display_get_api",
    "gc_wii_native_video_get_api",     "gc_wii_native_resolution_get_api",    "gc_wii_native_presentation_get_api",
    "gc_wii_native_render_get_api",    "gc_wii_native_gui_get_api",           "gc_wii_native_gui_layers_get_api",
    "gc_wii_native_gui_mask_get_api",  "gc_wii_native_gui_effects_get_api",   "gc_wii_native_gui_program_get_api",
    "gc_wii_native_frame_get_api",     "gc_wii_native_capture_get_api",       "gc_wii_native_output_get_api",
    "gc_wii_native_window_get_api",    "morvik_native_gx_get_checkpoint_api", "morvik_native_gx_gamecube_input",
    "morvik_native_gx_keyboard_mouse", "morvik_native_gx_scanout_view",       "morvik_native_gx_scanout_timing",
    "morvik_native_gx_overlay_layout", "morvik_native_gx_overlay_split",      "morvik_native_gx_view_framing",
    "morvik_native_gx_output_size",    "morvik_native_gx_resize_window",      "morvik_native_gx_request_present",
    "morvik_native_gx_take_present",   "morvik_native_gx_fullscreen",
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

// Sorts one exported name (with its version, if any) into documented and undocumented.
void sort_export(Inspection& result, const std::string& symbol) {
  std::string name = symbol, version;
  if (const auto at = symbol.find('@'); at != std::string::npos) {
    name = symbol.substr(0, at);
    version = symbol.substr(symbol.find_first_not_of('@', at));
  }
  if (toolchain_version(version)) return;
  if (kDocumentedExports.contains(name)) {
    result.documented.insert(name);
  } else {
    result.undocumented.push_back(symbol);
  }
}

#ifdef _WIN32

// Reads the names of a DLL's export table from the file itself: the PE32+ headers, the export
// directory and its name pointers, each a relative address mapped through the section table.
Inspection inspect(const std::filesystem::path& library) {
  Inspection result;
  std::ifstream file(library, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
  const auto read = [&](std::size_t offset, std::size_t size) -> std::uint64_t {
    if (offset + size > bytes.size() || offset + size < offset) throw std::out_of_range("past the end of the file");
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
      value |= std::uint64_t{static_cast<unsigned char>(bytes[offset + i])} << 8 * i;
    return value;
  };
  try {
    const std::size_t pe = read(0x3c, 4);
    if (read(0, 2) != 0x5a4d || read(pe, 4) != 0x4550) throw std::runtime_error("not a PE file");
    const std::size_t sections = read(pe + 6, 2);
    const std::size_t optional = pe + 24;
    const std::size_t optional_size = read(pe + 20, 2);
    if (read(optional, 2) != 0x20b) throw std::runtime_error("not a 64-bit image");
    const std::uint64_t export_rva = read(optional + 112, 4);
    const auto to_offset = [&](std::uint64_t rva) -> std::size_t {
      for (std::size_t i = 0; i < sections; ++i) {
        const std::size_t header = optional + optional_size + 40 * i;
        const std::uint64_t start = read(header + 12, 4), size = read(header + 16, 4), raw = read(header + 20, 4);
        if (rva >= start && rva < start + size) return raw + (rva - start);
      }
      throw std::runtime_error("an address outside every section");
    };
    if (export_rva != 0) {
      const std::size_t directory = to_offset(export_rva);
      const std::size_t names = read(directory + 24, 4);
      const std::size_t name_table = to_offset(read(directory + 32, 4));
      for (std::size_t i = 0; i < names; ++i) {
        std::size_t at = to_offset(read(name_table + 4 * i, 4));
        std::string name;
        while (const char c = static_cast<char>(read(at++, 1))) name.push_back(c);
        result.output += name + "\n";
        sort_export(result, name);
      }
    }
    result.ran = true;
  } catch (const std::exception& error) {
    result.output = library.string() + ": " + error.what();
  }
  return result;
}

#else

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
    if (type == "A" && toolchain_version(symbol.substr(0, symbol.find('@')))) continue;  // a version node itself
    sort_export(result, symbol);
  }
  return result;
}

#endif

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
#ifdef _WIN32
  const char* const kSdlInit = "SDL_Init";  // a DLL's exports carry no version
#else
  const char* const kSdlInit = "SDL_Init@@SDL3_0.0.0";
#endif
  EXPECT_NE(std::find(inspection.undocumented.begin(), inspection.undocumented.end(), kSdlInit),
            inspection.undocumented.end())
      << inspection.output;
}

}  // namespace
