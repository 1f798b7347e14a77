#include "renderer/orlith/environment_text.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/environment.hpp"

namespace orlith {

namespace {

// Every value read, by name, the latest last. The texts live until the library is unloaded or the process
// ends: callers read them where they ask, never from their own destructors. (A holder made with `new` and
// never freed would outlive an unloaded library's own memory, and its texts would then count as leaked.)
struct Readings {
  std::mutex mutex;
  std::unordered_map<std::string, std::vector<std::unique_ptr<const std::string>>> values;
};

Readings& readings() {
  static Readings all;
  return all;
}

}  // namespace

const char* environment_text(const char* name) {
  std::optional<std::string> value = sablon::platform::environment_variable(name);
  if (!value) return nullptr;
  Readings& all = readings();
  std::lock_guard lock{all.mutex};
  auto& kept = all.values[name];
  if (kept.empty() || *kept.back() != *value) kept.push_back(std::make_unique<const std::string>(std::move(*value)));
  return kept.back()->c_str();
}

}  // namespace orlith
