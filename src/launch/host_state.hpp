// What the launcher's host callbacks work on: the open package, its user folder and the gameplay mods as
// the launcher run edits them. The callbacks carry no context of their own, so this is process-global;
// it lives here alone and is set afresh for each launcher run.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "launch/package.hpp"

namespace sablon::launch {

struct HostState {
  TitlePackage package;
  std::filesystem::path user_folder;
  bool disable_home_menu = false;  // as the Mods page now shows it
  std::string last_error;
  // The descriptor's key path buffer, which the launcher shows: the kept key file once one is set.
  char* key_path = nullptr;
  std::size_t key_path_size = 0;
  // The descriptor's buffer of the installed WAD's path, which the game panel names: read again by the
  // launcher after each import.
  char* installed_wad = nullptr;
  std::size_t installed_wad_size = 0;
};

// Replaces the state for a new launcher run; the gameplay mods start from gameplay-mods.cfg, else from
// the package's DisableHomeMenu.
void open_host_state(const TitlePackage& package, const std::filesystem::path& user_folder);
void reset_host_state();

// Runs `work` on the state under its lock (job callbacks run on the launcher's worker thread); false when
// no package is open.
template <typename Work>
bool with_host_state(Work&& work);

namespace detail {
std::mutex& host_state_lock();
std::optional<HostState>& host_state();
}  // namespace detail

template <typename Work>
bool with_host_state(Work&& work) {
  std::lock_guard lock{detail::host_state_lock()};
  auto& state = detail::host_state();
  if (!state) return false;
  work(*state);
  return true;
}

}  // namespace sablon::launch
