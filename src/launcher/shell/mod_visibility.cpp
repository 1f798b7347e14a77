/*
 * Decides which mod features and packages the launcher lists, and keeps a process-wide table of
 * file-choice descriptions for options that hold a path. Listing weighs a feature's hidden and
 * enabled flags against the provider's conceal_hidden flag, asking the provider afresh on each
 * call. Table entries are keyed by provider address and the package, feature and option ids, and
 * stay until they are removed singly or with their whole provider. Setting a path does not consult
 * the table; it goes straight to the provider's callbacks.
 */
#include "launcher/shell/mod_visibility.hpp"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Counted without the terminator: an id of 95 characters passes, one of 96 does not.
constexpr u64 kIdRoom = 95;
constexpr u64 kMaxEntries = 128;
constexpr u64 kMaxPathChars = 127;
constexpr const char* kRuntimeSettingsPackage = "psx.runtime.settings";

// The ids and the description are copies, but the provider is kept as a bare address that is only
// compared here. Its entries must be unregistered before another provider can take the same
// address, or that one would inherit them.
struct TextPathEntry {
  const TrelkLauncherCModProvider* provider;
  std::string package_id, feature_id, option_id;
  TrelkLauncherCModTextPath description;
};

std::vector<TextPathEntry> g_text_paths;

bool fits(const char* text, u64 room) { return std::strlen(text) <= room; }

// The feature id may be null or empty, which means that the option belongs to the package itself.
bool ids_valid(const char* package_id, const char* feature_id, const char* option_id) {
  return package_id != nullptr && option_id != nullptr && package_id[0] != '\0' && option_id[0] != '\0' &&
         fits(package_id, kIdRoom) && fits(option_id, kIdRoom) && (feature_id == nullptr || fits(feature_id, kIdRoom));
}

bool terminated(const char* field, u64 size) { return std::memchr(field, '\0', size) != nullptr; }

// Only the first filter_count patterns are checked, and each must be non-empty and end within its
// 64 bytes.
bool description_valid(const TrelkLauncherCModTextPath& d) {
  if (d.filter_count < 0 || d.filter_count > 8) return false;
  if (!terminated(d.filter_description, sizeof d.filter_description)) return false;
  for (int i = 0; i < d.filter_count; ++i) {
    if (d.filter_patterns[i][0] == '\0' || !terminated(d.filter_patterns[i], sizeof d.filter_patterns[i])) return false;
  }
  return true;
}

// The result points into the vector and is good only until an entry is added or erased.
TextPathEntry* find(const TrelkLauncherCModProvider* provider, const char* package_id, const char* feature_id,
                    const char* option_id) {
  // Null and empty feature ids become the same key.
  const std::string feature = feature_id != nullptr ? feature_id : "";
  for (TextPathEntry& entry : g_text_paths) {
    if (entry.provider == provider && entry.package_id == package_id && entry.feature_id == feature &&
        entry.option_id == option_id)
      return &entry;
  }
  return nullptr;
}

}  // namespace

bool launcher_mod_feature_concealed(const TrelkLauncherCModProvider* provider,
                                    const TrelkLauncherCModFeature* feature) {
  return feature != nullptr && feature->hidden != 0 && provider != nullptr && provider->conceal_hidden != 0;
}

bool launcher_mod_feature_listed(const TrelkLauncherCModProvider* provider, const TrelkLauncherCModFeature* feature) {
  if (feature == nullptr || std::strcmp(feature->package_id, kRuntimeSettingsPackage) == 0) return false;
  if (feature->hidden == 0) return true;
  const bool conceals = provider != nullptr && provider->conceal_hidden != 0;
  // A hidden feature shows only while it is enabled and the provider does not conceal: hidden 1,
  // enabled 1, conceal_hidden 0 is listed, and changing either of the last two drops it.
  return !conceals && feature->enabled != 0;
}

bool launcher_mod_package_listed(const TrelkLauncherCModProvider* provider, const char* package_id) {
  // A provider that conceals nothing, or cannot be asked, leaves every package listed.
  if (provider == nullptr || provider->feature_count == nullptr || provider->feature_get == nullptr ||
      package_id == nullptr || provider->conceal_hidden == 0)
    return true;
  const int count = provider->feature_count(provider->context);
  bool any = false;
  for (int i = 0; i < count; ++i) {
    TrelkLauncherCModFeature feature{};
    if (provider->feature_get(provider->context, i, &feature) == 0) continue;
    // The provider filled this field, so the forced terminator keeps the comparison inside it.
    feature.package_id[sizeof feature.package_id - 1] = '\0';
    if (std::strcmp(feature.package_id, package_id) != 0) continue;
    any = true;
    if (feature.hidden == 0) return true;
  }
  // Reached when no visible feature was found: a package with only hidden features is left out,
  // while one with no features at all is still listed.
  return !any;
}

int launcher_mod_listed_feature_count(const TrelkLauncherCModProvider* provider) {
  if (provider == nullptr || provider->feature_count == nullptr || provider->feature_get == nullptr) return 0;
  const int count = provider->feature_count(provider->context);
  int listed = 0;
  for (int i = 0; i < count; ++i) {
    TrelkLauncherCModFeature feature{};
    if (provider->feature_get(provider->context, i, &feature) == 0) continue;
    feature.package_id[sizeof feature.package_id - 1] = '\0';
    if (launcher_mod_feature_listed(provider, &feature)) ++listed;
  }
  return listed;
}

bool trelk_launcher_register_mod_text_path_v1(const TrelkLauncherCModProvider* provider, const char* package_id,
                                              const char* feature_id, const char* option_id,
                                              const TrelkLauncherCModTextPath* description) {
  if (!ids_valid(package_id, feature_id, option_id)) return false;
  TextPathEntry* existing = find(provider, package_id, feature_id, option_id);
  if (description == nullptr) {
    // The distance from the start of the vector turns the pointer into an iterator. Removing an
    // entry that does not exist also succeeds.
    if (existing != nullptr) g_text_paths.erase(g_text_paths.begin() + (existing - g_text_paths.data()));
    return true;
  }
  // Checked before anything is replaced, so a refused description leaves the earlier one in force.
  if (!description_valid(*description)) return false;
  if (existing != nullptr) {
    existing->description = *description;
    return true;
  }
  // The limit is shared by all providers and applies to new entries only; replacing one still
  // works when the table is full.
  if (g_text_paths.size() >= kMaxEntries) return false;
  try {
    g_text_paths.push_back({provider, package_id, feature_id != nullptr ? feature_id : "", option_id, *description});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool trelk_launcher_get_mod_text_path_v1(const TrelkLauncherCModProvider* provider, const char* package_id,
                                         const char* feature_id, const char* option_id,
                                         TrelkLauncherCModTextPath* out) {
  // Cleared before the checks, so a failed lookup leaves an empty description. A null `out` merely
  // asks whether an entry exists.
  if (out != nullptr) *out = {};
  if (!ids_valid(package_id, feature_id, option_id)) return false;
  const TextPathEntry* entry = find(provider, package_id, feature_id, option_id);
  if (entry == nullptr) return false;
  if (out != nullptr) *out = entry->description;
  return true;
}

void trelk_launcher_unregister_mod_text_paths(const TrelkLauncherCModProvider* provider) {
  std::erase_if(g_text_paths, [&](const TextPathEntry& entry) { return entry.provider == provider; });
}

bool launcher_mod_text_path_set(const TrelkLauncherCModProvider* provider, const char* package_id,
                                const char* feature_id, const char* option_id, const char* path) {
  // A path of 127 characters is accepted and one of 128 refused; an empty path is passed on.
  if (provider == nullptr || package_id == nullptr || option_id == nullptr || path == nullptr ||
      std::strlen(path) > kMaxPathChars)
    return false;
  // With a feature id the option is set on the feature, otherwise on the package. A missing
  // callback counts as failure.
  if (feature_id != nullptr && feature_id[0] != '\0') {
    return provider->feature_set_option != nullptr &&
           provider->feature_set_option(provider->context, package_id, feature_id, option_id, path) != 0;
  }
  return provider->package_set_option != nullptr &&
         provider->package_set_option(provider->context, package_id, option_id, path) != 0;
}
