// The post effects' settings from the environment, their on/off flags and the host's camera and lights.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace orlith::gfx::post_fx {

struct Settings {
  float threshold = 0.72f;
  float strength = 0.35f;
  float farStart = 8000;
  float farEnd = 30000;
  float farAmount = 0.8f;
  float farBackground = 0.35f;
  float aoRadius = 30;
  float aoStrength = 0.6f;
  float cloudStrength = 0.28f;
  float cloudScale = 7000;
  float sunStrength = 0.35f;
  float sunReach = 1500;
  float edgeStrength = 0.4f;
  float torchStrength = 0.35f;
  float torchRadiusScale = 3;
  bool cloudDebug = false;
  bool aoDebug = false;
  bool farDebug = false;
};

// Set from any thread while frames are encoded: each is read once, relaxed, where it is used.
struct Flags {
  std::atomic<bool> bloom{false};
  std::atomic<bool> farBlur{false};
  std::atomic<bool> ao{false};
  std::atomic<bool> clouds{false};
  std::atomic<bool> sun{false};
  std::atomic<bool> edge{false};
  std::atomic<bool> torch{false};
};

inline bool is_on(const std::atomic<bool>& flag) { return flag.load(std::memory_order_relaxed); }

// The shaders' uniform block View: inverse view rows, lens (tan half fov, aspect, near, sea level) and time
// (seconds, sun direction).
struct Camera {
  std::array<float, 12> rows{};
  std::array<float, 4> lens{};
  std::array<float, 4> time{};
};
static_assert(sizeof(Camera) == 80);

inline constexpr std::uint32_t kMaxLights = 16;
using Light = std::array<float, 8>;

struct TorchBlock {
  Camera camera;
  std::array<float, 4> count{};
  std::array<Light, kMaxLights> lights{};
};
static_assert(sizeof(TorchBlock) == 608);

Settings& settings();
Flags& flags();
// Every effect off.
void reset_flags();
// Reads every setting in table order; also turns bloom, far blur and occlusion on or off.
void read_environment();

struct CameraSnapshot {
  Camera camera;
  bool valid = false;
  std::uint32_t lightCount = 0;
  std::array<Light, kMaxLights> lights{};
};
CameraSnapshot camera_snapshot();

void set_world_view(const float* rows, float tanHalfFov, float aspect, float nearDistance, float seaLevel,
                    float seconds);
void set_sun_direction(float x, float y, float z);
void set_point_lights(const float* lights, std::uint32_t count);

}  // namespace orlith::gfx::post_fx
