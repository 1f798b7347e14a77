// The registry of work that a test program's children can run, the same on every host.
#include "platform/child_work.hpp"

#include <map>
#include <string>

namespace sablon::platform {

namespace {

std::map<std::string, ChildWork, std::less<>>& registry() {
  static std::map<std::string, ChildWork, std::less<>> works;
  return works;
}

}  // namespace

bool register_child_work(const char* name, ChildWork work) {
  registry()[name] = work;
  return true;
}

ChildWork find_child_work(std::string_view name) {
  const auto& works = registry();
  const auto found = works.find(name);
  return found == works.end() ? nullptr : found->second;
}

}  // namespace sablon::platform
