// A model built from a plain descriptor, released when the test ends.
#pragma once

#include <memory>

#include "launcher/model/model.hpp"

namespace sablon::testing {

struct ModelHolder {
  std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
  ~ModelHolder() { launcher_model_release(model.get()); }
  LauncherModel* operator->() { return model.get(); }
  LauncherModel* get() { return model.get(); }
  void init(const LauncherSettings* settings, const TrelkLauncherCConfig* host, const char* game = nullptr) {
    launcher_model_release(model.get());
    launcher_model_init(model.get(), settings, host, game);
  }
};

// The fewest fields of a Wii-like host: its console name, one player, its own selection file.
inline TrelkLauncherCConfig bare_wii_host() {
  TrelkLauncherCConfig c{};
  c.title = "Test Game";
  c.console_name = "NINTENDO WII";
  c.players = 1;
  c.media_noun = "Game WAD";
  c.host_persists_selection = 1;
  return c;
}

}  // namespace sablon::testing
