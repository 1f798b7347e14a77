// Starts the renderer platform for a benchmark: a hidden window on the Vulkan back end, errors only, with
// the cache and configuration in the system's temporary folder.
#pragma once

#include <SDL3/SDL.h>

#include <filesystem>
#include <string>

#include "renderer/orlith/platform.hpp"

namespace sablon::bench {

inline void start_hidden_platform(const char* app_name) {
  SDL_SetHint("MORVIK_RENDER_HIDDEN", "1");
  // The platform keeps the configuration's folder names, so they must outlive the run.
  static const std::string folder = std::filesystem::temp_directory_path().string();
  OrlithStartConfig config{};
  config.appName = app_name;
  config.backend = kOrlithBackendVulkan;
  config.logLevel = kOrlithLogError;
  config.cacheDir = folder.c_str();
  config.configDir = folder.c_str();
  orlith_initialize(0, nullptr, &config);
}

}  // namespace sablon::bench
