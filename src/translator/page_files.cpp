// The generated files around the page functions: their names, the zero-filled page and the registry.
#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "base/fnv1a.hpp"
#include "runtime/cpu_state.hpp"
#include "translator/page_generator.hpp"

namespace sablon::translator {

// Builds C++ source as strings and hands it back to the caller, writing nothing to disk. A page's
// address and the hash of its bytes make its function name, which ties the parts together: the
// zero page's text defines a function under that name, and the registry declares it and lists it
// beside the hash. A change to the name's format therefore has to reach both through this one
// function.
std::string page_function_name(u32 page, u64 hash) { return fmt::format("func_{:08X}_h{:016X}", page, hash); }

std::string entry_function_name(const std::string& function, u32 address) {
  // The mask keeps the offset within the page, so an address ending in 0x010 gives the suffix _w4.
  return fmt::format("{}_w{}", function, (address & (kGcnPageSize - 1)) / 4);
}

std::string page_file_header(u32 page, u64 hash) {
  return fmt::format("// Generated from the guest page at 0x{:08X} (FNV-1a-64 {:016X}); not to be edited.\n", page,
                     hash);
}

GeneratedPage generate_zero_page(u32 page) {
  const std::vector<u8> zeros(kGcnPageSize, 0);
  const u64 hash = fnv1a64(std::span<const u8>(zeros));
  const std::string name = page_function_name(page, hash);
  std::string out = page_file_header(page, hash);
  out += "#include \"runtime/page_support.hpp\"\n\n";
  out += fmt::format("void {}(CPUState* s);\n", name);
  // In the emitted code the subtraction is unsigned, so a pc below the page wraps to a large
  // offset and fails the same test as one past 0xFFC, leaving the state untouched. Entry at offset
  // 0xFF8 adds 1024 - 1022 = 2 cycles. A cycle count that wraps returns before chaining.
  out += fmt::format(
      "// 1024 zero words: one cycle each from the entry word to the page end, then the next page.\n"
      "void {0}(CPUState* s) {{\n"
      "  const u32 offset = s->pc - 0x{1:08X}u;\n"
      "  if (offset > 0xFFCu || (offset & 3) != 0) return;\n"
      "  const u64 before = s->cycles;\n"
      "  const u64 after = before + (1024 - offset / 4);\n"
      "  s->pc = 0x{2:08X}u;\n"
      "  s->cycles = after;\n"
      "  if (after <= before || gcn_native_chain_bindings == 0) return;\n"
      "  qz_native_chain_next(s);\n"
      "}}\n",
      name, page, page + kGcnPageSize);
  return {page, hash, name, fmt::format("overlay_{:08X}_h{:016X}.cpp", page, hash), std::move(out)};
}

std::string generate_registry(std::span<const GeneratedPage> pages) {
  // Pointers spare copying each page's text and leave the caller's order alone; they hold only
  // while the span's pages live.
  std::vector<const GeneratedPage*> sorted;
  for (const GeneratedPage& p : pages) sorted.push_back(&p);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->page < b->page; });
  std::string out = "// Generated registry of the translated pages; not to be edited.\n";
  out += "#include \"runtime/overlay_module.hpp\"\n\n";
  for (const GeneratedPage* p : sorted) out += fmt::format("void {}(CPUState* s);\n", p->function);
  out += "\nnamespace {\n\nconst GcnOverlayPage s_overlay_pages[] = {\n";
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // The index i is also the page's row in the variants table, so the loop that writes that table
    // must walk `sorted` in the same order.
    out += fmt::format("    {{0x{:08X}u, 0x{:08X}u, {}u, 1u}},\n", sorted[i]->page, sorted[i]->page + kGcnPageSize, i);
  }
  out += "};\n\nconst GcnOverlayVariant s_overlay_variants[] = {\n";
  for (const GeneratedPage* p : sorted) out += fmt::format("    {{0x{:016X}ull, {}}},\n", p->hash, p->function);
  // One count serves both tables, as each page adds one row to each. The emitted constant needs
  // `extern`, since a namespace-scope const otherwise has internal linkage.
  out += fmt::format(
      "}};\n\n}}  // namespace\n\nconst GcnOverlayModule* sablon_overlay_module() {{\n"
      "  static const GcnOverlayModule module{{s_overlay_pages, {0}u, s_overlay_variants, {0}u}};\n"
      "  return &module;\n}}\n\n"
      "// The processor this file, and every page compiled beside it, was compiled for.\n"
      "extern const u32 sablon_overlay_processor = kGcnCompiledProcessor;\n",
      sorted.size());
  return out;
}

}  // namespace sablon::translator
