// A model built from a plain descriptor, released when the test ends.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// Polls, as the frame does, until the image's reading off the UI thread has ended; false when it has not
// after a minute, which only a hung reading takes.
inline bool wait_identified(LauncherModel* m) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (m->rom_identifying && std::chrono::steady_clock::now() < give_up) {
    launcher_model_poll_rom_identification(m);
    if (m->rom_identifying) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return !m->rom_identifying;
}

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

// What an outside tool prints, for checks against tools written apart from the code under test.
inline std::string tool_output(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

inline std::string sha1sum(const std::string& path) { return tool_output("sha1sum '" + path + "'").substr(0, 40); }
inline std::string sha256sum(const std::string& path) { return tool_output("sha256sum '" + path + "'").substr(0, 64); }

inline void write_bytes(const std::string& path, const std::vector<u8>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace sablon::testing
