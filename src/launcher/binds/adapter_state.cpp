#include "launcher/binds/adapter_state.hpp"

#include <string>

#include "launcher/model/model.hpp"

namespace launcher_binds {
namespace {

std::string g_launcher_config_path;
std::string g_launcher_keybinds_path;

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void remember_paths(const char* config_path, const char* keybinds_path) {
  g_launcher_config_path = config_path != nullptr ? config_path : "";
  g_launcher_keybinds_path = keybinds_path != nullptr ? keybinds_path : "";
}

const char* config_path() { return g_launcher_config_path.empty() ? "config.ini" : g_launcher_config_path.c_str(); }

const char* keybinds_path() { return g_launcher_keybinds_path.empty() ? nullptr : g_launcher_keybinds_path.c_str(); }

bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool console_is(const LauncherModel* m, const char* id) {
  return m != nullptr && m->system_profile != nullptr && m->system_profile->console_id != nullptr &&
         same_text(m->system_profile->console_id, id);
}

}  // namespace launcher_binds
