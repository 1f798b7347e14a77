/*
 * Turns the caller's start record into one the platform can keep: strings are copied into storage
 * that lasts until the process ends, and null strings and zero sampling values receive their
 * defaults in place.
 */
#include "renderer/orlith/start_config.hpp"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_stdinc.h>

#include <deque>
#include <string>

namespace orlith {

OrlithStartConfig g_config{.logLevel = kOrlithLogDebug};
std::atomic<bool> g_presentSuppressed{false};
std::uint32_t g_sdlCustomEventsStart = 0;

namespace {

constexpr const char* kDefaultAppName = "Orlith";

// The resolved strings live until the process ends; a deque keeps earlier ones where they are.
const char* keep(std::string text) {
  static std::deque<std::string> strings;
  return strings.emplace_back(std::move(text)).c_str();
}

std::string preference_folder(const char* app) {
  // SDL hands over this string, so it is freed here after copying. A failed lookup gives null,
  // which becomes an empty folder name.
  char* path = SDL_GetPrefPath(nullptr, app);
  std::string result = path != nullptr ? path : "";
  SDL_free(path);
  return result;
}

}  // namespace

void apply_start_config_defaults(OrlithStartConfig& config) {
  config.appName = keep(config.appName != nullptr ? config.appName : kDefaultAppName);
  // The name is resolved above because both folder lookups pass it to SDL.
  config.configDir = keep(config.configDir != nullptr ? config.configDir : preference_folder(config.appName));
  config.cacheDir = keep(config.cacheDir != nullptr ? config.cacheDir : preference_folder(config.appName));
  if (config.seedDir != nullptr) {
    config.seedDir = keep(config.seedDir);
  } else {
    const char* base = SDL_GetBasePath();  // owned by SDL
    config.seedDir = keep(base != nullptr ? base : "");
  }
  if (config.msaaSamples == 0) config.msaaSamples = 1;
  if (config.maxAnisotropy == 0) config.maxAnisotropy = 16;
}

}  // namespace orlith
