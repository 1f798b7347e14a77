// Every panel the launcher can draw, with the test that says whether the running host offers it; a
// console's profile names the panels of its dashboard, Settings and configuration pages in order.
#include <cstring>

#include "launcher/model/model.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/settings/settings_pages.hpp"

namespace {
// Looks up a panel by its id and decides whether it is offered for a given model.
// launcher_panel_find walks the table, launcher_panel_available runs the entry's test, and
// find_composed joins the two for an id that must also stand in a caller's list. The tests read
// the model anew on each call and keep no result, so an answer can change from frame to frame. The
// one shared state is the host controls pointer, null until a host sets it, which avail_system
// reads.
const TrelkLauncherCHostControls* s_host_controls = nullptr;
}

void trelk_launcher_set_host_controls(const TrelkLauncherCHostControls* controls) { s_host_controls = controls; }
const TrelkLauncherCHostControls* launcher_host_controls() { return s_host_controls; }

bool avail_identity(const LauncherModel* m) { return m != nullptr && m->cap_identity; }

// The profile's kind of card decides: a host card with 0 slots hides the panel, plain files always
// show it, and an unlisted kind never does.
bool avail_save(const LauncherModel* m) {
  if (m == nullptr || m->system_profile == nullptr) return false;
  switch (m->system_profile->card_kind) {
    case kCardNativeSave: return m->has_native_save;
    case kCardFiles: return true;
    case kCardHost: return launcher_model_host_card_slot_count(m) > 0;
    default: return false;
  }
}

// One port with pak kind 1 is enough; with 0 ports the loop does not run and the panel stays
// hidden.
bool avail_tpak(const LauncherModel* m) {
  if (m == nullptr || !m->hide_player_tabs) return false;
  const int ports = launcher_model_pak_ports(m);
  for (int p = 0; p < ports; ++p)
    if (launcher_model_n64_pak_kind(m, p) == 1) return true;
  return false;
}

bool avail_input(const LauncherModel* m) {
  return launcher_model_multitap_available(m) || launcher_model_multitap_analog_available(m) ||
         launcher_model_virtual_stylus_available(m);
}

bool avail_system(const LauncherModel* m) {
  if (m == nullptr) return false;
  if (m->media_key_required) return true;
  if (s_host_controls != nullptr && s_host_controls->system_item_count > 0) return true;
  return launcher_model_bios_applies(m);
}

bool avail_solar(const LauncherModel* m) { return m != nullptr && m->cap_solar; }

// A null test means the panel is always available. The row with the null id ends the search, so
// new rows go above it.
const LauncherPanel kPanelRegistry[] = {
    {"game", 0, 0, nullptr, panel_game_draw},
    {"controller", 0, 1, nullptr, panel_controller_draw},
    {"identity", 0, 1, avail_identity, panel_identity_draw},
    {"save", 0, 2, avail_save, panel_save_draw},
    {"tpak", 0, 1, avail_tpak, panel_tpak_draw},
    {"video", 1, 0, nullptr, panel_video_draw},
    {"audio", 1, 1, nullptr, panel_audio_draw},
    {"input", 1, 1, avail_input, panel_input_draw},
    {"system", 1, 1, avail_system, panel_system_draw},
    {"solar", 1, 1, avail_solar, panel_solar_draw},
    {"hotkeys", 1, 2, nullptr, panel_hotkeys_draw},
    {"controller_config", 2, 2, nullptr, panel_controller_config_draw},
    {nullptr, 0, 0, nullptr, nullptr},
};

const LauncherPanel* launcher_panels_all() { return kPanelRegistry; }

const LauncherPanel* launcher_panel_find(const char* id) {
  if (id == nullptr) return nullptr;
  for (const LauncherPanel* p = kPanelRegistry; p->id != nullptr; ++p)
    if (std::strcmp(p->id, id) == 0) return p;
  return nullptr;
}

bool launcher_panel_available(const LauncherPanel* panel, const LauncherModel* m) {
  if (panel == nullptr) return false;
  // The model is passed on unchecked, so a null one reaches the panel's test.
  return panel->available == nullptr || panel->available(m);
}

// The first entry equal to the id settles the answer. Null stands alike for an id not listed, not
// in the registry or not available now.
const LauncherPanel* find_composed(const char* const* panel_ids, const char* id, const LauncherModel* m) {
  if (panel_ids == nullptr || id == nullptr) return nullptr;
  for (const char* const* entry = panel_ids; *entry != nullptr; ++entry) {
    if (std::strcmp(*entry, id) != 0) continue;
    const LauncherPanel* panel = launcher_panel_find(id);
    return launcher_panel_available(panel, m) ? panel : nullptr;
  }
  return nullptr;
}
