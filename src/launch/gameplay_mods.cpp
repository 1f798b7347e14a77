/*
 * Offers one switchable feature through a table of callbacks and reads its stored choice back from
 * the user folder. The switch itself lives in the open host state: feature_set_enabled changes it
 * there, feature_get shows it, and commit writes it to the file. Callbacks that need the state
 * reach it through with_host_state and answer 0 when that gives false. Failures of commit and
 * feature_set_option leave a sentence in the state, which last_error hands out.
 */
#include "launch/gameplay_mods.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "launch/host_state.hpp"
#include "launch/text_fields.hpp"
#include "launch/user_folder.hpp"
#include "platform/file.hpp"

namespace sablon::launch {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLine = "disable-home-menu=";

// The null test comes first because a string_view must not be built from a null pointer.
bool is_package(const char* package) { return package && std::string_view(package) == kGameplayPackage; }
bool is_feature(const char* package, const char* feature) {
  return is_package(package) && feature && std::string_view(feature) == kDisableHomeMenu;
}

int package_count(void*) { return 1; }

int package_get(void*, int index, TrelkLauncherCModPackage* out) {
  if (index != 0 || !out) return 0;
  put_text(out->id, kGameplayPackage);
  put_text(out->version, "1.0");
  put_text(out->name, "Gameplay");
  put_text(out->description, "Changes to how the game plays that the runtime makes for it.");
  put_text(out->license, "GPL-3.0-or-later");
  out->enabled = 1;
  return 1;
}

int feature_count(void*) { return 1; }

int feature_get(void*, int index, TrelkLauncherCModFeature* out) {
  if (index != 0 || !out) return 0;
  bool enabled = false;
  // The state is read before `out` is touched, so a failure leaves the caller's record as it was.
  // The status text and the flag below come from this one read and agree.
  if (!with_host_state([&](HostState& state) { enabled = state.disable_home_menu; })) return 0;
  put_text(out->id, kDisableHomeMenu);
  put_text(out->package_id, kGameplayPackage);
  put_text(out->version, "1.0");
  put_text(out->package_name, "Gameplay");
  put_text(out->name, "HOME button lock");
  put_text(out->description, "The HOME button no longer opens the HOME Menu during play.");
  put_text(out->status_text, enabled ? "Enabled" : "Disabled");
  out->enabled = enabled ? 1 : 0;
  return 1;
}

// The feature has no options.
int feature_option_get(void*, const char*, const char*, int, TrelkLauncherCModOption*) { return 0; }
int feature_choice_get(void*, const char*, const char*, const char*, int, TrelkLauncherCModChoice*) { return 0; }
// Refuses whatever it is given, and leaves the reason for last_error.
int feature_set_option(void*, const char*, const char*, const char*, const char*) {
  with_host_state([](HostState& state) { state.last_error = "HOME button lock has no options."; });
  return 0;
}

// Changes the choice in memory only; commit has to follow for it to reach the file. An unknown
// package or feature changes nothing.
int feature_set_enabled(void*, const char* package, const char* feature, int enabled) {
  if (!is_feature(package, feature)) return 0;
  return with_host_state([&](HostState& state) { state.disable_home_menu = enabled != 0; }) ? 1 : 0;
}

int commit(void*, const char*) {
  // Stays 0 unless the lambda runs and finds or writes the right bytes, so a missing state also
  // counts as a failed commit.
  int done = 0;
  with_host_state([&](HostState& state) {
    const std::string text = std::string(kLine) + (state.disable_home_menu ? "1" : "0") + "\n";
    std::error_code error;
    const fs::path path = state.user_folder / kGameplayModsFile;
    // A view into `text`, not a copy, so `text` has to live until the write is done.
    const std::span bytes(reinterpret_cast<const u8*>(text.data()), text.size());
    // A choice already stored is not written again: a full disk must not stop a run that changes nothing.
    const auto stored = platform::read_file(path, error, 4096);
    // The comparison covers the whole file, newline included. A file that cannot be read, or that
    // differs by a single byte, is replaced.
    if ((stored && std::ranges::equal(*stored, bytes)) || platform::durable_replace(path, bytes, error)) {
      done = 1;
    } else {
      state.last_error = path.string() + " cannot be written: " + error.message() + ".";
    }
  });
  return done;
}

const char* last_error(void*) {
  // The text stays valid until the next call that fails; the launcher copies it at once.
  static thread_local std::string copy_of_error;
  // Copied out because the state's own string may change once the call ends. The copy is per
  // thread, so callers on different threads do not overwrite each other's text.
  with_host_state([](HostState& state) { copy_of_error = state.last_error; });
  return copy_of_error.empty() ? nullptr : copy_of_error.c_str();
}

const TrelkLauncherCModProvider kProvider = [] {
  // Value-initialised, so a member not assigned below is null or zero rather than indeterminate.
  TrelkLauncherCModProvider provider{};
  provider.package_count = package_count;
  provider.package_get = package_get;
  provider.commit = commit;
  provider.last_error = last_error;
  provider.feature_count = feature_count;
  provider.feature_get = feature_get;
  provider.feature_option_get = feature_option_get;
  provider.feature_choice_get = feature_choice_get;
  provider.feature_set_enabled = feature_set_enabled;
  provider.feature_set_option = feature_set_option;
  return provider;
}();

}  // namespace

std::optional<bool> read_gameplay_mods(const fs::path& user_folder) {
  std::error_code error;
  const auto bytes = platform::read_file(user_folder / kGameplayModsFile, error, 4096);
  if (!bytes) {
    report_unreadable(user_folder / kGameplayModsFile, error);
    return std::nullopt;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // One final newline is optional, so a file without it still counts. Everything else must match
  // exactly: "disable-home-menu=1" followed by a carriage return and a newline keeps the carriage
  // return and gives nothing.
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text == std::string(kLine) + "0") return false;
  if (text == std::string(kLine) + "1") return true;
  // Unknown content is kept apart from a stored "0", so the caller can tell no choice from a
  // choice of off.
  return std::nullopt;
}

const TrelkLauncherCModProvider* gameplay_mod_provider() { return &kProvider; }

}  // namespace sablon::launch
