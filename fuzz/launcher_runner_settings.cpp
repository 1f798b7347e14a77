// Reads arbitrary bytes as the Genesis runner's settings.ini and the Game Boy runner's runtime_prefs.ini.
// Each store writes back what it read; read again, the keys are the same, and every line that is not one
// of the store's own key lines is still in the file.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/binds/stores/gb_binds.hpp"
#include "launcher/binds/stores/genesis_binds.hpp"

namespace {

std::vector<int> genesis_keys(const std::string& p) {
  std::vector<int> out;
  for (int player = 0; player < kGenesisPlayers; ++player) {
    for (int b = 0; b < kGenesisButtons; ++b) {
      int kind, index, sign;
      tkui_genesis_binds_get_pad(p.c_str(), player, b, &kind, &index, &sign);
      out.insert(out.end(), {tkui_genesis_binds_get_key(p.c_str(), player, b), kind, index, sign});
    }
  }
  return out;
}

std::vector<int> gb_keys(const std::string& p) {
  std::vector<int> out;
  for (int i = 0; i < kGbInputs; ++i)
    out.insert(out.end(), {tkui_gb_binds_get_slot(p.c_str(), i, 0), tkui_gb_binds_get_slot(p.c_str(), i, 1)});
  return out;
}

std::string read_all(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The file's lines without a carriage return at their end and without an empty last piece, sorted,
// leaving out the lines that begin (after blanks) with one of the store's own key prefixes.
std::vector<std::string> foreign_lines(const std::string& text, std::initializer_list<std::string_view> own) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // A last line without its line feed keeps a carriage return that a rewrite's line feed makes an ending.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string_view lead = std::string_view(line).substr(std::min(line.find_first_not_of(" \t"), line.size()));
    if (std::none_of(own.begin(), own.end(), [&](std::string_view prefix) { return lead.starts_with(prefix); }))
      lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

void require_kept(const std::string& input, const std::string& p, std::initializer_list<std::string_view> own) {
  const std::vector<std::string> before = foreign_lines(input, own);
  const std::vector<std::string> after = foreign_lines(read_all(p), own);
  if (!std::includes(after.begin(), after.end(), before.begin(), before.end())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string p = "/tmp/fuzz-runner-" + std::to_string(::getpid()) + ".ini";
  const std::string input(reinterpret_cast<const char*>(data), size);

  std::ofstream(p, std::ios::binary | std::ios::trunc) << input;
  tkui_genesis_binds_init(p.c_str());
  const auto genesis = genesis_keys(p);
  for (int player = 0; player < kGenesisPlayers; ++player)
    tkui_genesis_binds_set_key(p.c_str(), player, 0, genesis[player * 48]);
  tkui_genesis_binds_init(p.c_str());
  // A section the file names twice is read whole but written at its first header, so compare what the
  // store holds after its own write, and after one more round.
  const auto settled = genesis_keys(p);
  for (int player = 0; player < kGenesisPlayers; ++player)
    tkui_genesis_binds_set_key(p.c_str(), player, 0, settled[player * 48]);
  tkui_genesis_binds_init(p.c_str());
  if (genesis_keys(p) != settled) std::abort();
  require_kept(input, p, {"key.", "pad."});

  std::ofstream(p, std::ios::binary | std::ios::trunc) << input;
  tkui_gb_binds_init(p.c_str());
  const auto gb = gb_keys(p);
  tkui_gb_binds_set_slot(p.c_str(), 0, 0, gb[0] >= 0 && gb[0] <= 511 ? gb[0] : 0);
  tkui_gb_binds_init(p.c_str());
  const auto gb_settled = gb_keys(p);
  tkui_gb_binds_set_slot(p.c_str(), 0, 0, gb_settled[0] >= 0 && gb_settled[0] <= 511 ? gb_settled[0] : 0);
  tkui_gb_binds_init(p.c_str());
  if (gb_keys(p) != gb_settled) std::abort();
  require_kept(input, p, {"keyboard."});
  std::remove(p.c_str());
  return 0;
}
