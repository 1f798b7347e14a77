// The start configuration of a renderer test's window: the Vulkan backend, warnings and worse logged,
// and configuration and caches kept in a scratch folder of the test's own.
#pragma once

#include <cstdint>
#include <string>

#include "renderer/orlith/start_config.hpp"

namespace sablon::testing {

// `folder` must outlive the renderer's start: the configuration holds its text.
inline OrlithStartConfig test_window_config(const char* app_name, const std::string& folder, std::uint32_t width,
                                            std::uint32_t height) {
  OrlithStartConfig config{};
  config.appName = app_name;
  config.configDir = folder.c_str();
  config.cacheDir = folder.c_str();
  config.backend = kOrlithBackendVulkan;
  config.windowWidth = width;
  config.windowHeight = height;
  config.logLevel = kOrlithLogWarning;
  return config;
}

}  // namespace sablon::testing
