#include "launch/host_state.hpp"

#include "launch/gameplay_mods.hpp"

namespace sablon::launch {

namespace detail {

std::mutex& host_state_lock() {
  static std::mutex lock;
  return lock;
}

std::optional<HostState>& host_state() {
  static std::optional<HostState> state;
  return state;
}

}  // namespace detail

void open_host_state(const TitlePackage& package, const std::filesystem::path& user_folder) {
  const bool disable = read_gameplay_mods(user_folder).value_or(package.disable_home_menu);
  std::lock_guard lock{detail::host_state_lock()};
  detail::host_state() = HostState{.package = package, .user_folder = user_folder, .disable_home_menu = disable};
}

void reset_host_state() {
  std::lock_guard lock{detail::host_state_lock()};
  detail::host_state().reset();
}

}  // namespace sablon::launch
