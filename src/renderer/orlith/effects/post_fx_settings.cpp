/*
 * Holds the process-wide state the post effects read: tuning numbers and on/off flags, and the
 * camera, sun and lights supplied by the host. The environment read writes numbers straight into
 * the shared settings without a lock, while flags are atomics that setters may change at any
 * moment. Camera, sun and light updates share one mutex, and a snapshot copies all of them under
 * it. The C functions at the end forward to the namespace's setters.
 */
#include "renderer/orlith/effects/post_fx_settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "renderer/orlith/effects/post_fx.hpp"
#include "renderer/orlith/environment_text.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith::gfx::post_fx {

namespace {

Settings g_settings;
Flags g_flags;
// Guards the camera, its valid flag, the light count and the lights together, so a snapshot cannot
// mix two half-finished updates.
std::mutex g_cameraMutex;
Camera g_camera;
// Changed by set_world_view alone: sun or light updates do not make a camera valid.
bool g_cameraValid = false;
std::uint32_t g_lightCount = 0;
std::array<Light, kMaxLights> g_lights{};

// Looks at the first character alone: "1" and "10" mean on, while "true", an empty text and an
// unset variable mean off.
bool read_flag(const char* name) {
  const char* value = orlith::environment_text(name);
  return value != nullptr && value[0] == '1';
}

// Leaves the target as it was when the text is missing, has no leading number or is out of range;
// nothing is clamped. A strength of "5" with a maximum of 4 is ignored, not cut to 4.
void read_number(const char* name, float& target, float minimum, float maximum) {
  const char* value = orlith::environment_text(name);
  if (value == nullptr || *value == '\0') return;
  char* end = nullptr;
  const float parsed = std::strtof(value, &end);
  // The negated comparisons also reject NaN, for which a plain "parsed < minimum" would be false
  // and let it through.
  if (end == value || !(parsed >= minimum) || !(parsed <= maximum)) return;
  target = parsed;
}

}  // namespace

Settings& settings() { return g_settings; }
Flags& flags() { return g_flags; }

void reset_flags() {
  for (std::atomic<bool>* flag :
       {&g_flags.bloom, &g_flags.farBlur, &g_flags.ao, &g_flags.clouds, &g_flags.sun, &g_flags.edge, &g_flags.torch}) {
    flag->store(false, std::memory_order_relaxed);
  }
}

// An absent number keeps its current value, but an absent flag variable turns that flag off. The
// cloud, sun, edge and torch flags are not touched here.
void read_environment() {
  Settings& s = g_settings;
  g_flags.bloom.store(read_flag("TAZEL_ORLITH_BLOOM"), std::memory_order_relaxed);
  read_number("TAZEL_ORLITH_BLOOM_THRESHOLD", s.threshold, 0, 1);
  read_number("TAZEL_ORLITH_BLOOM_STRENGTH", s.strength, 0, 4);
  g_flags.farBlur.store(read_flag("TAZEL_ORLITH_FAR_BLUR"), std::memory_order_relaxed);
  read_number("TAZEL_ORLITH_FAR_BLUR_START", s.farStart, 1, 1e9f);
  // Must follow the read of the start, which sets the lower limit: with a start of 20000, an end
  // of 15000 is ignored.
  read_number("TAZEL_ORLITH_FAR_BLUR_END", s.farEnd, s.farStart + 1, 1e9f);
  read_number("TAZEL_ORLITH_FAR_BLUR_AMOUNT", s.farAmount, 0, 1);
  read_number("TAZEL_ORLITH_FAR_BLUR_BACKGROUND", s.farBackground, 0, 1);
  g_flags.ao.store(read_flag("TAZEL_ORLITH_AO"), std::memory_order_relaxed);
  read_number("TAZEL_ORLITH_AO_RADIUS", s.aoRadius, 0.1f, 1e6f);
  read_number("TAZEL_ORLITH_AO_STRENGTH", s.aoStrength, 0, 1);
  read_number("TAZEL_ORLITH_CLOUD_SHADOWS_STRENGTH", s.cloudStrength, 0, 1);
  read_number("TAZEL_ORLITH_CLOUD_SHADOWS_SCALE", s.cloudScale, 1, 1e7f);
  read_number("TAZEL_ORLITH_SUN_SHADOWS_STRENGTH", s.sunStrength, 0, 1);
  read_number("TAZEL_ORLITH_SUN_SHADOWS_REACH", s.sunReach, 1, 1e6f);
  read_number("TAZEL_ORLITH_EDGE_LIGHT_STRENGTH", s.edgeStrength, 0, 4);
  read_number("TAZEL_ORLITH_TORCH_LIGHT_STRENGTH", s.torchStrength, 0, 4);
  read_number("TAZEL_ORLITH_TORCH_LIGHT_REACH", s.torchRadiusScale, 0.1f, 50);
  s.cloudDebug = read_flag("TAZEL_ORLITH_CLOUD_SHADOWS_DEBUG");
  s.aoDebug = read_flag("TAZEL_ORLITH_AO_DEBUG");
  s.farDebug = read_flag("TAZEL_ORLITH_FAR_BLUR_DEBUG");
}

CameraSnapshot camera_snapshot() {
  std::lock_guard lock{g_cameraMutex};
  // Returned by value, so the caller can work on it after the lock is released.
  return CameraSnapshot{g_camera, g_cameraValid, g_lightCount, g_lights};
}

void set_world_view(const float* rows, float tanHalfFov, float aspect, float nearDistance, float seaLevel,
                    float seconds) {
  std::lock_guard lock{g_cameraMutex};
  std::copy(rows, rows + 12, g_camera.rows.begin());
  g_camera.lens = {tanHalfFov, aspect, nearDistance, seaLevel};
  g_camera.time[0] = seconds;
  // The values are stored even when they fail this test; a NaN fails it too. Sea level and seconds
  // are not tested.
  g_cameraValid = nearDistance > 0 && tanHalfFov > 0 && aspect > 0;
}

void set_sun_direction(float x, float y, float z) {
  const float length = std::sqrt(x * x + y * y + z * z);
  std::lock_guard lock{g_cameraMutex};
  // (0, 3, 4) has length 5 and is stored as (0, 0.6, 0.8). A zero vector would divide by zero, so
  // it is stored as zeros.
  if (length > 0) {
    g_camera.time[1] = x / length;
    g_camera.time[2] = y / length;
    g_camera.time[3] = z / length;
  } else {
    g_camera.time[1] = g_camera.time[2] = g_camera.time[3] = 0;
  }
}

void set_point_lights(const float* lights, std::uint32_t count) {
  std::lock_guard lock{g_cameraMutex};
  g_lightCount = std::min(count, kMaxLights);
  // The clamped count bounds the copy: 20 lights copy 16 records of 32 bytes. Slots past the count
  // keep older lights, so readers must go by the count.
  if (count > 0 && lights != nullptr) std::memcpy(g_lights.data(), lights, g_lightCount * sizeof(Light));
}

bool any_enabled() {
  const Flags& f = g_flags;
  return is_on(f.bloom) || (webgpu::g_hasCoreFeatures && (is_on(f.farBlur) || is_on(f.ao) || is_on(f.clouds) ||
                                                          is_on(f.sun) || is_on(f.edge) || is_on(f.torch)));
}

// Relaxed order is enough because a flag publishes no other data.
void set_bloom(bool on) { g_flags.bloom.store(on, std::memory_order_relaxed); }
void set_far_blur(bool on) { g_flags.farBlur.store(on, std::memory_order_relaxed); }
void set_ambient_occlusion(bool on) { g_flags.ao.store(on, std::memory_order_relaxed); }
void set_cloud_shadows(bool on) { g_flags.clouds.store(on, std::memory_order_relaxed); }
void set_sun_shadows(bool on) { g_flags.sun.store(on, std::memory_order_relaxed); }
void set_edge_light(bool on) { g_flags.edge.store(on, std::memory_order_relaxed); }
void set_torch_light(bool on) { g_flags.torch.store(on, std::memory_order_relaxed); }
bool bloom_enabled() { return is_on(g_flags.bloom); }
// The stored flag and this answer can differ: without core features an effect switched on still
// reports off.
bool far_blur_enabled() { return is_on(g_flags.farBlur) && webgpu::g_hasCoreFeatures; }
bool ambient_occlusion_enabled() { return is_on(g_flags.ao) && webgpu::g_hasCoreFeatures; }
bool cloud_shadows_enabled() { return is_on(g_flags.clouds) && webgpu::g_hasCoreFeatures; }
bool sun_shadows_enabled() { return is_on(g_flags.sun) && webgpu::g_hasCoreFeatures; }
bool edge_light_enabled() { return is_on(g_flags.edge) && webgpu::g_hasCoreFeatures; }
bool torch_light_enabled() { return is_on(g_flags.torch) && webgpu::g_hasCoreFeatures; }

}  // namespace orlith::gfx::post_fx

extern "C" {
void orlith_set_bloom(bool on) { orlith::gfx::post_fx::set_bloom(on); }
void orlith_set_far_blur(bool on) { orlith::gfx::post_fx::set_far_blur(on); }
void orlith_set_ambient_occlusion(bool on) { orlith::gfx::post_fx::set_ambient_occlusion(on); }
void orlith_set_cloud_shadows(bool on) { orlith::gfx::post_fx::set_cloud_shadows(on); }
void orlith_set_sun_shadows(bool on) { orlith::gfx::post_fx::set_sun_shadows(on); }
void orlith_set_edge_light(bool on) { orlith::gfx::post_fx::set_edge_light(on); }
void orlith_set_torch_light(bool on) { orlith::gfx::post_fx::set_torch_light(on); }
void orlith_set_world_view(const float* rows, float tanHalfFov, float aspect, float nearDistance, float seaLevel,
                           float seconds) {
  // The null check belongs here because set_world_view copies 12 floats unchecked; a null call
  // keeps the previous camera.
  if (rows != nullptr) orlith::gfx::post_fx::set_world_view(rows, tanHalfFov, aspect, nearDistance, seaLevel, seconds);
}
void orlith_set_sun_direction(float x, float y, float z) { orlith::gfx::post_fx::set_sun_direction(x, y, z); }
void orlith_set_point_lights(const float* lights, std::uint32_t count) {
  orlith::gfx::post_fx::set_point_lights(lights, count);
}
}
