/*
 * Owns copies of the two paths the host hands over for a run and compares the model's console id
 * without regard to letter case. The paths must be remembered before a getter is asked, or the
 * getter answers with its fallback.
 */
#include "launcher/binds/adapter_state.hpp"

#include <string>

#include "launcher/binds/stores/store_text.hpp"
#include "launcher/model/model.hpp"

namespace launcher_binds {
namespace {

std::string g_launcher_config_path;
std::string g_launcher_keybinds_path;

}  // namespace

void remember_paths(const char* config_path, const char* keybinds_path) {
  // Null is stored as empty text, which the getters treat as "not given".
  g_launcher_config_path = config_path != nullptr ? config_path : "";
  g_launcher_keybinds_path = keybinds_path != nullptr ? keybinds_path : "";
}

// The pointer stays valid only until the paths are remembered again.
const char* config_path() { return g_launcher_config_path.empty() ? "config.ini" : g_launcher_config_path.c_str(); }

const char* keybinds_path() { return g_launcher_keybinds_path.empty() ? nullptr : g_launcher_keybinds_path.c_str(); }

bool same_text(std::string_view a, std::string_view b) { return tkui_text::same_nocase(a, b); }

bool console_is(const LauncherModel* m, const char* id) {
  return m != nullptr && m->system_profile != nullptr && m->system_profile->console_id != nullptr &&
         same_text(m->system_profile->console_id, id);
}

}  // namespace launcher_binds
