// The page generator: one C++ function per 4 KiB guest code page, in the page form the dispatcher calls
// (entry at any word through a table of byte offsets, one cycle a word, exits that store the PC and the
// cycle count and then take the chain step), made of the same instruction semantics the interpreter runs.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/types.hpp"
#include "translator/hook_sites.hpp"

namespace sablon::translator {

struct GeneratedPage {
  u32 page;
  u64 hash;
  std::string function;  // func_<PAGE>_h<HASH>
  std::string file;      // overlay_<PAGE>_h<HASH>.cpp
  std::string source;
};

std::string page_function_name(u32 page, u64 hash);
// The function of the page function `function` that enters it at the word at `address` alone (see
// generate_page's `called`).
std::string entry_function_name(const std::string& function, u32 address);

// A call out of a page into another page of the program: the target, and the function of the page that
// holds it, which has an entry function for the target (entry_function_name, entry_words).
struct CallTarget {
  u32 address;
  std::string function;
};
// The first line of a generated page's file, naming the page and its hash.
std::string page_file_header(u32 page, u64 hash);

// The page at `page` from its 4096 bytes, with the hook sites that fall on it and the words at which
// other pages branch into it (`entries`, addresses; those outside the page are ignored). Each such word
// starts a block with a case of its own in the entry switch, since control comes back to it through the
// dispatcher, in a loop that spans two pages every time round.
// `next`, where given, holds the 4096 bytes of the next page, translated as a page of its own: where a
// loop of the page runs across into it, the page takes on a copy of the next page's first words, up to
// the loop's way back, and runs on into it while the next page is bound to the function translated from
// those bytes (see page_runs_into), keeping the loop's registers in its locals throughout.
// `called` lists the words of the page that other pages' calls go to: each has a function of its own
// (entry_function_name) that enters the page's code there with no switch, which those calls call directly,
// and `callees` gives the page's own calls out that go to such functions of other pages.
GeneratedPage generate_page(u32 page, std::span<const u8> bytes, std::span<const HookSite> sites,
                            std::span<const u32> entries = {}, std::span<const u8> next = {},
                            std::span<const u32> called = {}, std::span<const CallTarget> callees = {});
// The words of `called` that generate_page, given the same arguments, gives entry functions: those where
// the page's switch has a case, whose code (what control reaches from there in the page's own code) is
// small, as many as a page's share of such code holds.
std::vector<u32> entry_words(u32 page, std::span<const u8> bytes, std::span<const HookSite> sites,
                             std::span<const u32> entries = {}, std::span<const u8> next = {},
                             std::span<const u32> called = {});
// The targets of the page's direct branches without link that lie outside it, in no particular order.
// Calls are left out: they enter a function at its start, which already starts a block where the code
// before it returns, and a recursive function's start would only give its loop a second way in.
std::vector<u32> branch_targets_outside(u32 page, std::span<const u8> bytes);
// The targets of the page's unconditional calls (bl) that lie outside it, in no particular order.
std::vector<u32> call_targets_outside(u32 page, std::span<const u8> bytes);
// The zero-filled form: the page is taken as 1024 zero words that charge one cycle each and move the PC
// to the next page.
GeneratedPage generate_zero_page(u32 page);
// The registry file naming every page and its one variant, and the module accessor.
std::string generate_registry(std::span<const GeneratedPage> pages);

}  // namespace sablon::translator
