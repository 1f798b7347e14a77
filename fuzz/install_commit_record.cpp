// Any bytes found as the record of an install's commit are refused, or read as a plan whose every path
// stays below the user folder; an accepted plan is written back as the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "import/install_commit.hpp"

namespace {

bool below(const std::filesystem::path& path) {
  if (path.empty() || path.has_root_path()) return false;
  for (const auto& part : path) {
    if (part == ".." || part == ".") return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto plan = sablon::import::decode_commit_plan(bytes);
  if (!plan) return 0;
  for (const auto& folder : plan->folders) {
    if (!below(folder.path)) __builtin_trap();
  }
  for (const auto& move : plan->moves) {
    if (!below(move.staged) || !below(move.target) || !below(move.aside)) __builtin_trap();
  }
  const auto again = sablon::import::encode_commit_plan(*plan);
  if (again.size() != size || !std::equal(again.begin(), again.end(), bytes.begin())) __builtin_trap();
  return 0;
}
