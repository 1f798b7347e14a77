// Names and patterns from outside: the file-name test against patterns, the pattern description, left
// elision into buffers of every size, and asset paths. Outputs stay terminated within their size.
#include <imgui.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "support/imgui_context.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_imgui_context();
  // Pieces split at NUL: the first is the name, the rest are patterns.
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\0') {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  const std::string name = pieces[0];
  const std::vector<std::string> filters(pieces.begin() + 1, pieces.end());
  const bool fits = picker_matches(std::filesystem::path(name), filters);
  std::vector<std::string> lowered;
  for (const std::string& f : filters) lowered.push_back(picker_lowered(f));
  const std::string file = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
  if (!file.empty() && picker_name_matches(picker_lowered(file), lowered) != fits) std::abort();
  if (picker_filter_text(filters, name).size() > 767) std::abort();

  ImGui::NewFrame();
  const u64 out_size = 1 + (size % 1024);
  std::vector<char> out(out_size + 1, '\x7f');
  elide_left(name.c_str(), static_cast<float>(size % 300), out.data(), out_size);
  if (std::memchr(out.data(), '\0', out_size) == nullptr || out[out_size] != '\x7f') std::abort();
  ImGui::EndFrame();

  const char* path = asset(name.c_str());
  if (path == nullptr || std::strchr(path, '\\') != nullptr) std::abort();
  return 0;
}
