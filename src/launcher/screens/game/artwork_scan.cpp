/*
 * Lists the pictures in one serial's artwork folder and decides which of a run of pictures fit a
 * shared pixel budget. The serial is checked before it becomes part of a path, then the directory
 * entries are filtered and finally sorted by rank and path bytes. Nothing is decoded here and no
 * state is kept between calls.
 */
#include "launcher/screens/game/artwork_scan.hpp"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "platform/path_text.hpp"

namespace launcher_artwork {

namespace {

// Folds A-Z only, whatever the locale, so the bytes of a non-ASCII UTF-8 character pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), lower);
  return text;
}

bool picture_extension(const std::filesystem::path& path) {
  const std::string ext = lowered(path.extension().string());
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga";
}

// memcmp compares unsigned bytes, so the order does not depend on whether char is signed; after a
// shared prefix the shorter string goes first, "ab" before "abc".
bool bytes_before(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int order = std::memcmp(a.data(), b.data(), n);
  return order != 0 ? order < 0 : a.size() < b.size();
}

}  // namespace

int rank(const std::filesystem::path& path) {
  const std::string name = lowered(path.filename().string());
  // The shortest words searched for have four letters. The first match wins, so "front_back.png"
  // ranks 0.
  if (name.size() < 4) return 3;
  if (name.find("front") != std::string::npos) return 0;
  if (name.find("back") != std::string::npos) return 1;
  if (name.find("disc") != std::string::npos) return 2;
  return 3;
}

bool valid_name(const std::string& name) {
  // Barring a leading dot rejects "." and "..", and separators fail the character test, so a name
  // stays one path component.
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
  });
}

std::vector<std::filesystem::path> scan(const std::filesystem::path& folder, const std::string& name) {
  namespace fs = std::filesystem;
  std::vector<fs::path> out;
  if (!valid_name(name)) return out;
  try {
    std::error_code error;
    fs::path dir = fs::absolute(folder / sablon::platform::path_from_utf8(name), error);
    if (error) return {};
    dir = dir.lexically_normal();
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, error);
    if (error) return {};
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (error) break;  // a step that failed ends the listing with what was found
      const fs::directory_entry& entry = *it;
      std::error_code entry_error;
      // Asked first because is_regular_file follows links and would accept one that leads to a
      // file.
      if (entry.is_symlink(entry_error) || entry_error) continue;
      if (!entry.is_regular_file(entry_error) || entry_error) continue;
      if (!picture_extension(entry.path())) continue;
      const std::uintmax_t size = entry.file_size(entry_error);
      if (entry_error || size > kMaxFileBytes) continue;
      out.push_back(entry.path());
    }
    std::vector<std::pair<int, std::string>> keys;
    keys.reserve(out.size());
    for (const fs::path& p : out) keys.emplace_back(rank(p), p.string());
    std::vector<std::size_t> order(out.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (keys[a].first != keys[b].first) return keys[a].first < keys[b].first;
      return bytes_before(keys[a].second, keys[b].second);
    });
    std::vector<fs::path> sorted;
    sorted.reserve(out.size());
    // Each index occurs once in the order, so no path is moved from twice.
    for (std::size_t i : order) sorted.push_back(std::move(out[i]));
    return sorted;
  } catch (...) {
    return {};
  }
}

std::vector<bool> within_budget(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sizes) {
  std::vector<bool> kept;
  kept.reserve(sizes.size());
  std::uint64_t total = 0;
  for (const auto& [w, h] : sizes) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(w) * h;
    // The total never exceeds the budget, so the subtraction cannot wrap. With 33,554,432 pixels,
    // 5000x5000 is kept and leaves 8,554,432; 3000x3000 is then refused, and 2000x2000 after it is
    // kept.
    const bool fits = pixels <= kPixelBudget - total;
    if (fits) total += pixels;
    kept.push_back(fits);
  }
  return kept;
}

std::filesystem::path folder_for(const char* host_folder, const std::filesystem::path& assets_folder) {
  if (host_folder != nullptr && host_folder[0] != '\0') {
    // The char8_t pointer makes the path constructor read the bytes as UTF-8 on each platform.
    return std::filesystem::path(reinterpret_cast<const char8_t*>(host_folder));
  }
  std::filesystem::path base = assets_folder.lexically_normal();
  // A trailing separator leaves an empty filename, so "data/assets/" becomes "data/assets" before
  // the folder is added.
  if (base.has_parent_path() && base.filename().empty()) base = base.parent_path();
  return base / "artwork";
}

}  // namespace launcher_artwork
