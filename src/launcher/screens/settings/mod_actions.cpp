/*
 * Carries the mods page's changes to the provider and leaves the outcome as text in the model's
 * `mod_note`. Provider callbacks are optional, so they are checked for null before use, and a zero
 * result means failure. A failed change takes its text from the provider's last error. Since a
 * change may affect the BIOS, the status is refreshed after it, and the launch commit lets Play go
 * on only when both the provider and the BIOS check agree.
 */
#include "launcher/screens/settings/mod_actions.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/screens/settings/mod_rules.hpp"
#include "launcher/screens/settings/settings_pages.hpp"

namespace {

void set_note(LauncherModel* m, const char* text) { std::snprintf(m->mod_note, sizeof m->mod_note, "%s", text); }

// `a` may fill its array without a terminator, so its length is bounded; `b` must be terminated.
// Lengths are compared first, so "ab" does not match "abc".
bool same_field(const char* a, std::size_t a_size, const char* b) {
  return strnlen(a, a_size) == std::strlen(b) && std::strncmp(a, b, a_size) == 0;
}

bool bios_checkable(const LauncherModel* m) {
  return m->bios_applies && (m->bios_check != nullptr || m->bios_hook != nullptr);
}

}  // namespace

void mod_note_error(LauncherModel* m) {
  const TrelkLauncherCModProvider* p = m->mod_provider;
  const char* text = p != nullptr && p->last_error != nullptr ? p->last_error(p->context) : nullptr;
  set_note(m, text != nullptr && text[0] != '\0' ? text : "The mod operation failed.");
}

void mod_bios_recheck(LauncherModel* m) {
  if (bios_checkable(m)) launcher_model_refresh_bios_status(m);
}

// Entries the provider fails to return are skipped. `out` may be null for a plain existence test,
// and it is written only on a match.
bool diagnostic_sibling(const TrelkLauncherCModProvider* p, const TrelkLauncherCModFeature& feature, const char* id,
                        TrelkLauncherCModFeature* out) {
  if (p == nullptr || p->feature_count == nullptr || p->feature_get == nullptr || id == nullptr) return false;
  const std::string package(feature.package_id, strnlen(feature.package_id, sizeof feature.package_id));
  const int n = p->feature_count(p->context);
  for (int i = 0; i < n; ++i) {
    TrelkLauncherCModFeature other{};
    if (p->feature_get(p->context, i, &other) == 0) continue;
    if (!same_field(other.package_id, sizeof other.package_id, package.c_str())) continue;
    if (!same_field(other.id, sizeof other.id, id)) continue;
    if (out != nullptr) *out = other;
    return true;
  }
  return false;
}

// Reads the whole list before changing anything, so a failed read leaves the features untouched.
void mod_disable_all(LauncherModel* m) {
  const TrelkLauncherCModProvider* p = m->mod_provider;
  if (p == nullptr || p->feature_count == nullptr || p->feature_get == nullptr || p->feature_set_enabled == nullptr) {
    return;
  }
  const int n = p->feature_count(p->context);
  std::vector<TrelkLauncherCModFeature> features(n > 0 ? static_cast<std::size_t>(n) : 0);
  for (int i = 0; i < n; ++i) {
    if (p->feature_get(p->context, i, &features[static_cast<std::size_t>(i)]) == 0) {
      mod_note_error(m);
      return;
    }
  }
  // These point into `features`, which is not resized after this, so they stay valid for the
  // rollback.
  std::vector<const TrelkLauncherCModFeature*> switched;
  for (TrelkLauncherCModFeature& f : features) {
    // Both fields are passed on as C strings, so a terminator is forced into the last byte.
    f.package_id[sizeof f.package_id - 1] = '\0';
    f.id[sizeof f.id - 1] = '\0';
    const bool concealed = f.hidden != 0 && p->conceal_hidden != 0;
    // Features already off are skipped, so a rollback switches on only what this call switched
    // off.
    if (launcher_settings_group(f.package_id) != nullptr || concealed || f.enabled == 0) continue;
    if (p->feature_set_enabled(p->context, f.package_id, f.id, 0) != 0) {
      switched.push_back(&f);
      continue;
    }
    // The error is copied before the rollback, whose own provider calls could replace it.
    const char* error = p->last_error != nullptr ? p->last_error(p->context) : nullptr;
    const std::string taken = error != nullptr ? error : "";
    // Undone in reverse order: if A and B were switched and C fails, B comes back first, then A.
    for (auto it = switched.rbegin(); it != switched.rend(); ++it) {
      p->feature_set_enabled(p->context, (*it)->package_id, (*it)->id, 1);
    }
    if (taken.empty()) {
      mod_note_error(m);
    } else {
      set_note(m, taken.c_str());
    }
    return;
  }
  mod_bios_recheck(m);
  set_note(m, "All mod features disabled. Changes apply on PLAY.");
}

// True lets the launch go on, which includes having no model or no commit callback. The BIOS
// status is refreshed after the commit, and `bios_usable` is read only then.
bool mod_commit_launch(LauncherModel* m) {
  if (m == nullptr) return true;
  const TrelkLauncherCModProvider* p = m->mod_provider;
  if (p != nullptr && p->commit != nullptr && p->commit(p->context, launcher_model_effective_rom_path(m)) == 0) {
    mod_note_error(m);
    return false;
  }
  if (bios_checkable(m)) {
    launcher_model_refresh_bios_status(m);
    if (!m->bios_usable) {
      set_note(m, m->bios_status);
      return false;
    }
  }
  return true;
}

bool mod_package_option_store(LauncherModel* m, const char* package_id, const TrelkLauncherCModOption& option,
                              const char* value) {
  // A read-only option is drawn disabled, and nothing it shows may reach the provider.
  if (option.disabled != 0) return false;
  const TrelkLauncherCModProvider* p = m->mod_provider;
  const std::string id(option.id, strnlen(option.id, sizeof option.id));
  const bool stored = p != nullptr && p->package_set_option != nullptr &&
                      p->package_set_option(p->context, package_id, id.c_str(), value) != 0;
  if (!stored) mod_note_error(m);
  // Runs whether or not the value was stored; the result reports only the store.
  mod_bios_recheck(m);
  return stored;
}
