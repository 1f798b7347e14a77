#include "launch/launcher_check.hpp"

#include <fmt/format.h>

#include "launch/folder_owner.hpp"
#include "launch/installation.hpp"
#include "launch/json_text.hpp"
#include "launch/package.hpp"

namespace sablon::launch {

CheckOutcome launcher_check(const std::filesystem::path& executable_folder, const PreferenceFolder& preference_folder) {
  std::string sentence;
  const auto refused = [&] {
    return CheckOutcome{2, fmt::format("{{\"launcher_check\":\"refused\",\"reason\":{}}}", json_quoted(sentence))};
  };
  const auto package = open_title_package(executable_folder, sentence);
  if (!package) return refused();
  const auto user_folder = choose_user_folder(package->name, preference_folder, sentence);
  if (!user_folder) return refused();
  const auto held = hold_launcher_folders(*package, *user_folder, false, sentence);
  if (!held) return refused();
  const auto game = verify_installation(*package, *user_folder, sentence);
  if (!game) return refused();
  return {0,
          fmt::format("{{\"launcher_check\":\"ok\",\"package\":{},\"title\":\"{:016x}\",\"profile\":{},\"boot\":{}}}",
                      json_quoted(package->name), package->boot_title, json_quoted(game->profile.string()),
                      json_quoted(game->boot_content.string()))};
}

}  // namespace sablon::launch
