// Reads arbitrary bytes as input.ini through the PS1 mapping store. The store rewrites the file (or keeps
// it); read again it gives the same mapping, known pads and names. Each load heals the directions in one
// pass, and one healing can make room for another, so a few loads may pass before the file settles. A
// rewrite begins with every non-empty line that lies outside the store's own sections, in order.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/binds/stores/pad_specs.hpp"

namespace {

std::string path() { return "/tmp/fuzz-input-" + std::to_string(::getpid()) + ".ini"; }

std::vector<std::string> snapshot(const std::string& p) {
  std::vector<std::string> out;
  const int known = tkui_psx_pad_binds_known_count(p.c_str());
  for (int i = -1; i < known; ++i) {
    char guid[40] = "";
    char name[64] = "";
    if (i >= 0) tkui_psx_pad_binds_known_at(p.c_str(), i, guid, sizeof guid, name, sizeof name);
    out.push_back(std::string(guid) + "=" + name + "/" + std::to_string(tkui_psx_pad_binds_deadzone(p.c_str(), guid)));
    for (int k = 0; k < 24; ++k) {
      char label[48];
      tkui_psx_pad_binds_label(p.c_str(), i >= 0 ? guid : nullptr, k, label, sizeof label);
      out.push_back(label);
    }
  }
  return out;
}

std::string read_all(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool own_section(std::string_view lead) {
  std::string name(
      lead.substr(1, lead.find(']') == std::string_view::npos ? std::string_view::npos : lead.find(']') - 1));
  name = name.substr(0, 95);
  for (char& c : name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return name == "mapping" || name == "gamepads" || name.starts_with("mapping.");
}

// The lines a rewrite keeps of `text`: the non-empty ones outside the store's sections.
std::string foreign_text(const std::string& text) {
  std::string kept;
  bool own = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    const std::string_view lead = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
    if (!lead.empty() && lead.front() == '[') own = own_section(lead);
    if (!own) kept.append(line).push_back('\n');
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string p = path();
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  tkui_psx_pad_binds_init(p.c_str());
  auto before = snapshot(p);
  std::string written = read_all(p);
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (written != input && !written.starts_with(foreign_text(input))) std::abort();
  bool settled = false;
  for (int round = 0; round < 5 && !settled; ++round) {
    tkui_psx_pad_binds_init(p.c_str());
    auto after = snapshot(p);
    std::string again = read_all(p);
    settled = after == before && again == written;
    before = std::move(after);
    written = std::move(again);
  }
  if (!settled) std::abort();
  std::remove(p.c_str());
  return 0;
}
