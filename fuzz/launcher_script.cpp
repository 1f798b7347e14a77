// Any bytes as a launcher script split into at most 64 commands that are neither empty nor start with a
// blank, and run to their end against a model and a platform without a window.
// Refusals are reported on standard error; fuzz with -close_fd_mask=2 to keep them out of the log.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/shell/platform.hpp"
#include "launcher/shell/script.hpp"
#include "launcher/shell/script_text.hpp"

namespace {

bool accept_play(LauncherModel* m) {
  launcher_model_launch_request(m);
  return true;
}

int netplay_answer(LauncherModel*, const char* command) { return command[0] == '\0' ? -1 : 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto commands = sablon::launcher::script_split(text);
  if (commands.size() > 64) std::abort();
  for (const std::string& command : commands) {
    if (command.empty() || command.front() == ' ' || command.front() == '\t' || command.find(';') != std::string::npos)
      std::abort();
    const auto parsed = sablon::launcher::script_command_parse(command);
    if (parsed.argument.size() > command.size()) std::abort();
  }

  static const auto model = std::make_unique<LauncherModel>();
  LauncherModel* m = model.get();
  launcher_model_init(m, nullptr, nullptr, nullptr);
  LauncherPlatform platform{};
  launcher_debug_set_play_handler(accept_play);
  launcher_debug_set_netplay_handler(netplay_answer);
  launcher_debug_init_script(text.c_str());
  // Every command ends in a bounded number of frames, a wait in as many frames as it asks.
  for (int frame = 0; frame < 4096 && m->exit_request == kExitNone; ++frame) {
    launcher_debug_step_pending(&platform);
    if (launcher_model_launch_due(m)) m->exit_request = kExitLaunch;
    launcher_debug_step(&platform, m);
  }
  launcher_model_release(m);
  launcher_debug_init_script(nullptr);
  return 0;
}
