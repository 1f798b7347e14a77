#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "base/big_endian.hpp"
#include "runtime/cpu_state.hpp"
#include "runtime/page_support.hpp"
#include "translator/page_generator.hpp"
#include "translator/translate.hpp"

namespace sablon::testing {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A DOL with one text section of `text` at `address`, entered at its first word.
std::vector<u8> dol_with_text(u32 address, const std::vector<u8>& text) {
  std::vector<u8> file(machine::kDolHeaderSize + text.size(), 0);
  store_be32(&file[0x00], machine::kDolHeaderSize);
  store_be32(&file[0x48], address);
  store_be32(&file[0x90], static_cast<u32>(text.size()));
  store_be32(&file[0xE0], address);
  std::copy(text.begin(), text.end(), file.begin() + machine::kDolHeaderSize);
  return file;
}

// Translates a DOL with one text section of `text` at `address` into the folder `out`, made anew.
translator::TranslateResult translate_text(u32 address, const std::vector<u8>& text, translator::HookSet hooks,
                                           const fs::path& out, u32 parts = 1) {
  const std::vector<u8> file = dol_with_text(address, text);
  std::string error;
  const auto dol = machine::parse_dol(file, machine::kWiiDolMemory, error);
  if (!dol) {
    translator::TranslateResult refused;
    refused.error = error;
    return refused;
  }
  return translate_program(*dol, file, hooks, out, parts);
}

// The files that a part file includes, in its order.
std::vector<std::string> included_files(const fs::path& part) {
  std::istringstream in(read_text(part));
  std::vector<std::string> files;
  const std::string prefix = "#include \"";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0 && line.back() == '"')
      files.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
  }
  return files;
}

TEST(TranslateProgram, MenuZeroPagesTakeTheZeroFormAlsoWhenATextSectionCoversThem) {
  // Two text pages at the start of the System Menu's zero run: the first all zero, the second not.
  std::vector<u8> text(2 * kGcnPageSize, 0);
  store_be32(&text[kGcnPageSize], 0x4E800020);  // blr
  const fs::path out = fs::temp_directory_path() / ("sablon-translate-zero-" + std::to_string(::getpid()));
  const translator::TranslateResult result = translate_text(0x81699000, text, translator::HookSet::kMenu, out);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.pages, 70u) << "the covered pages are not counted twice";

  const translator::GeneratedPage zero = translator::generate_zero_page(0x81699000);
  EXPECT_EQ(read_text(out / zero.file), zero.source) << "an all-zero text page is a zero-filled page";
  const std::vector<u8> second(text.begin() + kGcnPageSize, text.end());
  const translator::GeneratedPage ordinary = translator::generate_page(0x8169A000, second, {});
  EXPECT_EQ(read_text(out / ordinary.file), ordinary.source) << "other bytes are translated as they stand";
  fs::remove_all(out);
}

TEST(TranslateProgram, AWordThatAnotherPageBranchesToHasACaseOfItsOwn) {
  // A loop whose head is the first page's third word from the end, closed by a bdnz on the second page;
  // before the head the first page is straight code, so that only the other page's branch enters there.
  // The second page also calls into the first's straight code, which makes no entry.
  std::vector<u8> text(2 * kGcnPageSize, 0);
  for (u32 k = 0; k < kGcnPageSize / 4; ++k) store_be32(&text[4 * k], 0x38840001);  // addi r4,r4,1
  store_be32(&text[kGcnPageSize], 0x4200FFF4);                                      // bdnz to 0xFF4
  store_be32(&text[kGcnPageSize + 4], 0x4E800020);                                  // blr
  store_be32(&text[kGcnPageSize + 8], 0x4BFFFF99);                                  // bl to 0xFA0
  const fs::path out = fs::temp_directory_path() / ("sablon-translate-entries-" + std::to_string(::getpid()));
  const translator::TranslateResult result = translate_text(0x80004000, text, translator::HookSet::kNone, out);
  ASSERT_TRUE(result.ok) << result.error;
  const std::vector<u8> first(text.begin(), text.begin() + kGcnPageSize);
  const translator::GeneratedPage alone = translator::generate_page(0x80004000, first, {});
  const std::string translated = read_text(out / alone.file);
  EXPECT_NE(translated.find("case 1021: goto "), std::string::npos);
  EXPECT_EQ(alone.source.find("case 1021:"), std::string::npos) << "without the other page, no block starts there";
  EXPECT_EQ(translated.find("case 1000:"), std::string::npos) << "a call's target is no entry of its own";
  // (The loop runs on into the first word of the second page, which the first takes on as a copy.)
  const std::vector<u32> entry{0x80004FF4};
  const std::vector<u8> second(text.begin() + kGcnPageSize, text.end());
  EXPECT_EQ(translator::generate_page(0x80004000, first, {}, entry, second).source, translated);
  fs::remove_all(out);
}

// The source of a page at 0x80004000 that starts with `words`, zeros after them.
std::string source_of_page(std::span<const u32> words) {
  std::vector<u8> page(kGcnPageSize, 0);
  for (u32 k = 0; k < words.size(); ++k) store_be32(&page[4 * k], words[k]);
  return translator::generate_page(0x80004000, page, {}).source;
}

// The text of the function `name` in a page's source, up to the next function's.
std::string function_text(const std::string& source, const std::string& name) {
  const std::size_t begins = source.find(" " + name + "(CPUState* __restrict s");
  if (begins == std::string::npos) return {};
  return source.substr(begins, source.find("\nvoid ", begins + 1) - begins);
}

// A word that another page calls, where a small function begins, has a function of its own that enters the
// page there, with no switch and only that function's code, which the caller calls; a large function, and a
// word that starts no block, have none, and their callers call the page.
TEST(TranslateProgram, AWordThatAnotherPageCallsHasAnEntryFunctionWhereItsCodeIsSmall) {
  std::vector<u8> text(2 * kGcnPageSize, 0);
  const auto put = [&](u32 offset, u32 word) { store_be32(&text[offset], word); };
  // The first page: three calls to the second, then blr.
  put(0x000, 0x48001001);  // bl 0x80005000
  put(0x004, 0x48001101);  // bl 0x80005100
  put(0x008, 0x48001FF9);  // bl 0x80005F00
  put(0x00C, 0x4E800020);  // blr
  // The second page: li r3,1; blr at its start; at 0x100 a function of 512 addi and a blr; at 0xF00 the
  // middle of straight code.
  put(kGcnPageSize, 0x38600001);
  put(kGcnPageSize + 4, 0x4E800020);
  for (u32 k = 0; k < 512; ++k) put(kGcnPageSize + 0x100 + 4 * k, 0x38840001);
  put(kGcnPageSize + 0x900, 0x4E800020);
  for (u32 k = 0; k < 16; ++k) put(kGcnPageSize + 0xEF0 + 4 * k, 0x38840001);
  put(kGcnPageSize + 0xF30, 0x4E800020);
  const fs::path out = fs::temp_directory_path() / ("sablon-translate-calls-" + std::to_string(::getpid()));
  const translator::TranslateResult result = translate_text(0x80004000, text, translator::HookSet::kNone, out);
  ASSERT_TRUE(result.ok) << result.error;
  const std::vector<u8> first(text.begin(), text.begin() + kGcnPageSize);
  const std::vector<u8> second(text.begin() + kGcnPageSize, text.end());
  const translator::GeneratedPage caller = translator::generate_page(0x80004000, first, {});
  const translator::GeneratedPage callee = translator::generate_page(0x80005000, second, {});
  const std::string callee_source = read_text(out / callee.file);
  const std::string caller_source = read_text(out / caller.file);

  const std::string entry = translator::entry_function_name(callee.function, 0x80005000);
  const std::string text_of_entry = function_text(callee_source, entry);
  ASSERT_FALSE(text_of_entry.empty()) << callee_source;
  EXPECT_EQ(text_of_entry.find("switch (word)"), std::string::npos);
  EXPECT_EQ(text_of_entry.find("0x80005100u"), std::string::npos) << "only the function's own code";
  // (Each call's line: the call with its carry, condition register and return word.)
  const auto call_line = [&](u32 ret) {
    const std::size_t at = caller_source.find(fmt::format("cr, 0x{:08X}u", ret));
    if (at == std::string::npos) return std::string();
    const std::size_t begins = caller_source.rfind('\n', at) + 1;
    return caller_source.substr(begins, caller_source.find('\n', at) - begins);
  };
  EXPECT_NE(call_line(0x80004004).find(fmt::format("page_call_entry(s, n, c, c - b, ")), std::string::npos);
  EXPECT_NE(call_line(0x80004004).find(fmt::format("0x80004004u, {}, {});", callee.function, entry)), std::string::npos)
      << call_line(0x80004004);
  for (const u32 none : {0x80005100u, 0x80005F00u}) {
    EXPECT_TRUE(function_text(callee_source, translator::entry_function_name(callee.function, none)).empty())
        << std::hex << none;
  }
  for (const u32 ret : {0x80004008u, 0x8000400Cu}) {
    EXPECT_NE(call_line(ret).find("if (page_call(s, n, c, c - b, "), std::string::npos) << call_line(ret);
  }
  EXPECT_EQ(
      translator::entry_words(0x80005000, second, {}, {}, {}, std::vector<u32>{0x80005000, 0x80005100, 0x80005F00}),
      std::vector<u32>{0x80005000});
  // The page function itself is the same with entry functions as without.
  EXPECT_EQ(callee_source.substr(0, callee_source.find("\nSABLON_PAGE_ENTRY u64 ")),
            callee.source.substr(0, callee.source.size() - 1));
  fs::remove_all(out);
}

// A loop keeps CR0 in a local of its own where an instruction of it sets CR0: a record form, and not an
// instruction whose immediate happens to end in a one bit where the record forms have theirs.
TEST(TranslateProgram, ALoopKeepsCr0WhereARecordFormSetsIt) {
  struct Case {
    const char* what;
    u32 word;
    bool keeps_cr0;
  };
  const Case cases[] = {{"addi r4,r4,1", 0x38840001, false},
                        {"ori r4,r4,1", 0x60840001, false},
                        {"mulli r4,r4,3", 0x1C840003, false},
                        {"add. r4,r4,r6", 0x7C843215, true},
                        {"rlwinm. r4,r4,1,0,30", 0x5484083D, true}};
  for (const Case& c : cases) {
    // li r4,0; mtctr r5; the instruction; bdnz back to it; blr.
    const u32 words[] = {0x38800000, 0x7CA903A6, c.word, 0x4200FFFC, 0x4E800020};
    const std::string source = source_of_page(words);
    const std::string load = "page_load_locals<0x";
    const std::size_t at = source.find(load);
    ASSERT_NE(at, std::string::npos) << c.what;
    const u64 locals = std::stoull(source.substr(at + load.size(), 16), nullptr, 16);
    EXPECT_EQ(((locals >> runtime::kLocalCrField) & 1) != 0, c.keeps_cr0) << c.what;
  }
}

// A conditional branch forward out of an inner loop into the loop around it tells the host compiler that the
// inner loop usually goes round, so that its rounds are laid out straight; a branch that stays at its
// loop's depth, or that leaves the loops altogether, gets no such word. (The inner loop's branch back is
// expected taken, as the next test shows.)
TEST(TranslateProgram, ABranchOutOfAnInnerLoopIsExpectedNotTaken) {
  const u32 words[] = {
      0x38600000,  // 0: li r3,0
      0x38630001,  // 1: addi r3,r3,1      (the outer loop's head)
      0x7CA903A6,  // 2: mtctr r5
      0x38840001,  // 3: addi r4,r4,1      (the inner loop's head)
      0x7C043000,  // 4: cmpw r4,r6
      0x4080000C,  // 5: bge 8             out of the inner loop into the outer one
      0x41820004,  // 6: beq 7             inside the inner loop
      0x4200FFF0,  // 7: bdnz 3
      0x7C033800,  // 8: cmpw r3,r7
      0x41820008,  // 9: beq 11            out of both loops
      0x4BFFFFDC,  // 10: b 1
      0x4E800020,  // 11: blr
  };
  const std::string source = source_of_page(words);
  EXPECT_NE(source.find("op_bc_out(e, 0x4080000Cu)"), std::string::npos);
  EXPECT_NE(source.find("op_bc(e, 0x41820004u)"), std::string::npos);
  EXPECT_NE(source.find("op_bc_back(e, 0x4200FFF0u)"), std::string::npos);
  EXPECT_NE(source.find("op_bc(e, 0x41820008u)"), std::string::npos);
  std::size_t count = 0;
  for (std::size_t at = source.find("op_bc_out("); at != std::string::npos; at = source.find("op_bc_out(", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 1u);
}

// A conditional branch back that closes a loop of several blocks with no loop inside is expected taken, so
// that the host lays the loop's round out straight; the branch back of the loop around it, which holds
// that loop, and the forward branch inside get no such word.
TEST(TranslateProgram, TheBranchBackOfAnInnermostLoopIsExpectedTaken) {
  const u32 words[] = {
      0x38600000,  // 0: li r3,0
      0x38630001,  // 1: addi r3,r3,1      (the outer loop's head)
      0x38800000,  // 2: li r4,0
      0x38840001,  // 3: addi r4,r4,1      (the inner loop's head)
      0x7C043000,  // 4: cmpw r4,r6
      0x41820008,  // 5: beq 7             inside the inner loop
      0x60000000,  // 6: nop
      0x7C042800,  // 7: cmpw r4,r5
      0x4180FFEC,  // 8: blt 3             the inner loop's branch back
      0x7C033800,  // 9: cmpw r3,r7
      0x4180FFDC,  // 10: blt 1            the outer loop's branch back
      0x4E800020,  // 11: blr
  };
  const std::string source = source_of_page(words);
  EXPECT_NE(source.find("op_bc_back(e, 0x4180FFECu)"), std::string::npos);
  EXPECT_NE(source.find("op_bc(e, 0x4180FFDCu)"), std::string::npos);
  EXPECT_NE(source.find("op_bc(e, 0x41820008u)"), std::string::npos);
}

TEST(TranslateProgram, PartFilesIncludeEveryPageOnceAndKeepTheLargestApart) {
  // Four pages: the first full of code, the other three a lone blr each, so that the first page's
  // source outweighs the other three together.
  constexpr u32 kBase = 0x80004000;
  std::vector<u8> text(4 * kGcnPageSize, 0);
  for (u32 k = 0; k < kGcnPageSize / 4; ++k) store_be32(&text[4 * k], 0x38840001);  // addi r4,r4,1
  for (u32 p = 1; p < 4; ++p) store_be32(&text[p * kGcnPageSize], 0x4E800020);      // blr
  std::vector<std::string> page_files;
  for (u32 p = 0; p < 4; ++p) {
    const std::vector<u8> bytes(text.begin() + p * kGcnPageSize, text.begin() + (p + 1) * kGcnPageSize);
    page_files.push_back(translator::generate_page(kBase + p * kGcnPageSize, bytes, {}).file);
  }
  const fs::path out = fs::temp_directory_path() / ("sablon-translate-parts-" + std::to_string(::getpid()));
  for (const u32 parts : {3u, 6u}) {
    const translator::TranslateResult result = translate_text(kBase, text, translator::HookSet::kNone, out, parts);
    ASSERT_TRUE(result.ok) << result.error;
    std::map<std::string, int> times_included;
    for (u32 k = 0; k < parts; ++k) {
      const fs::path part = out / ("overlay_part_" + std::to_string(k) + ".cpp");
      ASSERT_TRUE(fs::exists(part)) << parts << " parts: " << part << " is missing, though the build lists it";
      std::vector<std::string> files = included_files(part);
      for (const std::string& file : files) ++times_included[file];
      std::erase(files, "overlay_registry.cpp");
      if (std::count(files.begin(), files.end(), page_files[0]) != 0) {
        EXPECT_EQ(files.size(), 1u) << parts << " parts: the largest page shares its part";
      }
    }
    EXPECT_EQ(times_included["overlay_registry.cpp"], 1) << parts << " parts";
    for (const std::string& file : page_files) EXPECT_EQ(times_included[file], 1) << parts << " parts: " << file;
    EXPECT_EQ(times_included.size(), page_files.size() + 1) << parts << " parts: only the pages and the registry";
  }
  EXPECT_FALSE(translate_text(kBase, text, translator::HookSet::kNone, out, 0).ok) << "no part to hold the pages";
  fs::remove_all(out);
}

}  // namespace
}  // namespace sablon::testing
