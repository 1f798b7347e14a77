// The platform's start record, its process-global copy and the two platform flags read below the start-up.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "renderer/orlith/logger.hpp"
#include "renderer/orlith/window/window_size.hpp"

enum OrlithBackend : std::int32_t {
  kOrlithBackendAuto = 0,
  kOrlithBackendD3D11 = 1,
  kOrlithBackendD3D12 = 2,
  kOrlithBackendMetal = 3,
  kOrlithBackendVulkan = 4,
  kOrlithBackendOpenGL = 5,
  kOrlithBackendOpenGLES = 6,
  kOrlithBackendWebGPU = 7,
  kOrlithBackendNull = 8,
};

using OrlithLogCallback = void (*)(OrlithLogLevel level, const char* module, const char* message, std::uint32_t length);
using OrlithWindowSizeCallback = void (*)(const OrlithWindowSize* size);

struct OrlithStartConfig {
  const char* appName;          // null: "Orlith"
  const char* configDir;        // null: SDL's preference folder for appName
  const char* cacheDir;         // null: as configDir
  const char* seedDir;          // null: the executable's folder
  OrlithBackend backend;        // auto tries the preferred order; after start-up, the backend in use
  std::uint32_t msaaSamples;    // 0 becomes 1
  std::uint16_t maxAnisotropy;  // 0 becomes 16
  std::uint8_t vsync;
  std::uint8_t startFullscreen;
  std::uint8_t backgroundInput;
  std::uint8_t pauseOnFocusLost;
  std::uint8_t dumpTextures;
  std::uint8_t allowCpuAdapter;
  std::uint8_t windowPlaced;    // the window opens at windowPosX, windowPosY even where they are negative
  std::uint8_t startExclusive;  // with startFullscreen: the window owns its display, in the display's own mode
  std::int32_t windowPosX;      // either negative, unless windowPlaced: the system places the window
  std::int32_t windowPosY;
  std::uint32_t windowWidth;  // either 0: 1280 by 960; else at least 640 by 480
  std::uint32_t windowHeight;
  const std::uint8_t* iconPixels;  // RGBA, rows of 4 * iconWidth bytes; null: no icon
  std::uint32_t iconWidth;
  std::uint32_t iconHeight;
  OrlithLogCallback logCallback;  // null: standard error
  OrlithLogLevel logLevel;
  OrlithWindowSizeCallback windowSizeCallback;
};

namespace orlith {

// Read by every unit of the platform after start-up; only backend, logLevel, pauseOnFocusLost and
// backgroundInput change afterwards.
extern OrlithStartConfig g_config;

// While set, frames are encoded and submitted but nothing is acquired from or presented to the surface.
extern std::atomic<bool> g_presentSuppressed;

// The first of the two consecutive SDL user event types the start-up registers.
extern std::uint32_t g_sdlCustomEventsStart;

inline constexpr std::array<OrlithBackend, 4> PreferredBackendOrder{kOrlithBackendD3D12, kOrlithBackendVulkan,
                                                                    kOrlithBackendD3D11, kOrlithBackendNull};

// Replaces the strings by platform-owned copies or their defaults and turns the zero sample count and
// anisotropy into 1 and 16. Applied by the start-up to the global copy before anything else reads it.
void apply_start_config_defaults(OrlithStartConfig& config);

}  // namespace orlith
