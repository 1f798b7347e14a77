#include "translator/translate.hpp"

#include <algorithm>
#include <fstream>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "base/fnv1a.hpp"
#include "platform/path_text.hpp"
#include "runtime/cpu_state.hpp"
#include "translator/page_generator.hpp"
#include "translator/page_run_on.hpp"

namespace sablon::translator {
namespace {

bool write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

// The pages shared out among `parts` groups by the size of their source, largest first, each into the
// group that holds the fewest bytes so far; each group lists its pages in address order. A compile's
// memory grows with the pages it holds, so no group should hold much more than its share.
std::vector<std::vector<const GeneratedPage*>> share_out(std::span<const GeneratedPage> pages,
                                                         std::span<const std::size_t> sizes, u32 parts) {
  std::vector<std::size_t> order(pages.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return sizes[a] != sizes[b] ? sizes[a] > sizes[b] : pages[a].page < pages[b].page;
  });
  std::vector<std::vector<const GeneratedPage*>> groups(parts);
  std::vector<std::size_t> held(parts, 0);
  for (std::size_t i : order) {
    const std::size_t lightest = static_cast<std::size_t>(std::min_element(held.begin(), held.end()) - held.begin());
    groups[lightest].push_back(&pages[i]);
    held[lightest] += sizes[i];
  }
  for (auto& group : groups) {
    std::sort(group.begin(), group.end(),
              [](const GeneratedPage* a, const GeneratedPage* b) { return a->page < b->page; });
  }
  return groups;
}

}  // namespace

TranslateResult translate_program(const DolImage& dol, std::span<const u8> file, HookSet hooks,
                                  const std::filesystem::path& out, u32 parts,
                                  const std::function<void(u32, u32)>& progress) {
  namespace fs = std::filesystem;
  TranslateResult result;
  if (parts == 0) {
    result.error = "The pages need at least one part file.";
    return result;
  }
  std::error_code error;
  fs::create_directories(out, error);
  if (error) {
    result.error =
        "The output folder " + sablon::platform::path_to_utf8(out) + " cannot be made: " + error.message() + ".";
    return result;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(out, error)) {
    const std::string name = sablon::platform::path_to_utf8(entry.path().filename());
    if (name.rfind("overlay_", 0) == 0 && entry.path().extension() == ".cpp") fs::remove(entry.path(), error);
  }
  const std::span<const HookSite> sites = hook_sites(hooks);
  std::vector<u32> pages = dol.code_pages();
  // The System Menu's zero-filled pages take their own form whether or not a text section covers them;
  // one that a section fills with anything but zeros is translated as it stands.
  std::vector<u32> zero_pages;
  if (hooks == HookSet::kMenu) {
    for (u32 k = 0; k < kMenuZeroPagesCount; ++k) {
      const u32 page = kMenuZeroPagesFirst + k * kGcnPageSize;
      const auto code = std::find(pages.begin(), pages.end(), page);
      if (code == pages.end()) {
        zero_pages.push_back(page);
        continue;
      }
      const std::vector<u8> bytes = dol.loaded_bytes(file, page, kGcnPageSize);
      if (std::all_of(bytes.begin(), bytes.end(), [](u8 b) { return b == 0; })) {
        zero_pages.push_back(page);
        pages.erase(code);
      }
    }
  }
  const u32 total = static_cast<u32>(pages.size() + zero_pages.size());
  // Where the program's pages branch into each other: each such word is a way into its page.
  std::vector<u32> entries;
  for (u32 page : pages) {
    const std::vector<u32> targets = branch_targets_outside(page, dol.loaded_bytes(file, page, kGcnPageSize));
    entries.insert(entries.end(), targets.begin(), targets.end());
  }
  // A page whose loops run across into the next page of the program takes on a copy of its first words,
  // and the copy's ways out are ways into that page. (The pages are in address order.)
  const auto next_bytes = [&](u32 page) {
    const bool translated = std::binary_search(pages.begin(), pages.end(), page + kGcnPageSize);
    return translated ? dol.loaded_bytes(file, page + kGcnPageSize, kGcnPageSize) : std::vector<u8>();
  };
  for (u32 page : pages) {
    const std::vector<u32> exits = run_on_exits(page, next_bytes(page), sites);
    entries.insert(entries.end(), exits.begin(), exits.end());
  }
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  // Where the program's pages call into each other: the words that other pages call, of which each page
  // gives some entry functions of their own (entry_words), which those calls then call directly.
  const auto entries_of = [&](const std::vector<u32>& words, u32 page) {
    const auto first = std::lower_bound(words.begin(), words.end(), page);
    return std::span<const u32>(first, std::upper_bound(first, words.end(), page + (kGcnPageSize - 1)));
  };
  std::vector<std::vector<u32>> calls(pages.size());
  std::vector<u32> called;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    calls[i] = call_targets_outside(pages[i], dol.loaded_bytes(file, pages[i], kGcnPageSize));
    called.insert(called.end(), calls[i].begin(), calls[i].end());
  }
  std::sort(called.begin(), called.end());
  called.erase(std::unique(called.begin(), called.end()), called.end());
  std::vector<u32> entry_targets;
  std::vector<std::string> functions;
  for (u32 page : pages) {
    const std::vector<u8> bytes = dol.loaded_bytes(file, page, kGcnPageSize);
    functions.push_back(page_function_name(page, fnv1a64(bytes)));
    const std::vector<u32> words =
        entry_words(page, bytes, sites, entries_of(entries, page), next_bytes(page), entries_of(called, page));
    entry_targets.insert(entry_targets.end(), words.begin(), words.end());
  }
  std::vector<std::vector<CallTarget>> callees(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    std::sort(calls[i].begin(), calls[i].end());
    calls[i].erase(std::unique(calls[i].begin(), calls[i].end()), calls[i].end());
    for (const u32 target : calls[i]) {
      if (!std::binary_search(entry_targets.begin(), entry_targets.end(), target)) continue;
      const auto at = std::lower_bound(pages.begin(), pages.end(), target & ~(kGcnPageSize - 1));
      callees[i].push_back({target, functions[static_cast<std::size_t>(at - pages.begin())]});
    }
  }
  std::vector<GeneratedPage> generated;
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const u32 page = pages[i];
    GeneratedPage g = generate_page(page, dol.loaded_bytes(file, page, kGcnPageSize), sites, entries_of(entries, page),
                                    next_bytes(page), entries_of(called, page), callees[i]);
    if (!write_text(out / sablon::platform::path_from_utf8(g.file), g.source)) {
      result.error = "The page file " + sablon::platform::path_to_utf8(out / sablon::platform::path_from_utf8(g.file)) +
                     " cannot be written.";
      return result;
    }
    sizes.push_back(g.source.size());
    g.source.clear();
    generated.push_back(std::move(g));
    if (progress && (generated.size() % 64 == 0)) progress(static_cast<u32>(generated.size()), total);
  }
  for (u32 page : zero_pages) {
    GeneratedPage g = generate_zero_page(page);
    if (!write_text(out / sablon::platform::path_from_utf8(g.file), g.source)) {
      result.error = "The page file " + sablon::platform::path_to_utf8(out / sablon::platform::path_from_utf8(g.file)) +
                     " cannot be written.";
      return result;
    }
    sizes.push_back(g.source.size());
    g.source.clear();
    generated.push_back(std::move(g));
  }
  if (!write_text(out / "overlay_registry.cpp", generate_registry(generated))) {
    result.error = "The registry file in " + sablon::platform::path_to_utf8(out) + " cannot be written.";
    return result;
  }
  // The build compiles each part file as a translation unit of its own; the registry goes in the first.
  const auto groups = share_out(generated, sizes, parts);
  for (u32 k = 0; k < parts; ++k) {
    std::string text = "// A share of the translated pages, compiled together: part " + std::to_string(k) + " of " +
                       std::to_string(parts) + ".\n";
    for (const GeneratedPage* g : groups[k]) text += "#include \"" + g->file + "\"\n";
    if (k == 0) text += "#include \"overlay_registry.cpp\"\n";
    const fs::path name = out / sablon::platform::path_from_utf8("overlay_part_" + std::to_string(k) + ".cpp");
    if (!write_text(name, text)) {
      result.error = "The part file " + sablon::platform::path_to_utf8(name) + " cannot be written.";
      return result;
    }
  }
  if (progress) progress(total, total);
  result.ok = true;
  result.pages = total;
  return result;
}

}  // namespace sablon::translator
