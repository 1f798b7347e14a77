/*
 * Reads the host's gyroscope and accelerometer, each through one static record that holds its type
 * and its handle once opened. A reading opens the sensor if needed, refreshes SDL's data, fetches
 * the values and then turns x and y to match the display.
 */
#include "renderer/orlith/input/device_sensors.hpp"

#include <SDL3/SDL_sensor.h>
#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_video.h>

namespace orlith::device {
namespace {

struct OpenSensor {
  SDL_SensorType type;
  SDL_Sensor* sensor = nullptr;
};

OpenSensor g_gyro{SDL_SENSOR_GYRO};
OpenSensor g_accel{SDL_SENSOR_ACCEL};

// Picks the first listed sensor of the wanted type. SDL ids are never 0, so 0 marks none found; a
// failure is not remembered, and the next call searches again.
bool open(OpenSensor& s) {
  if (s.sensor != nullptr) return true;
  int count = 0;
  SDL_SensorID* ids = SDL_GetSensors(&count);
  if (ids == nullptr) return false;
  SDL_SensorID found = 0;
  for (int i = 0; i < count && found == 0; ++i) {
    if (SDL_GetSensorTypeForID(ids[i]) == s.type) found = ids[i];
  }
  // SDL hands the list over to the caller, so it is freed before either return.
  SDL_free(ids);
  if (found == 0) return false;
  s.sensor = SDL_OpenSensor(found);
  return s.sensor != nullptr;
}

void correct_for_display(float* values) {
  const SDL_DisplayID display = SDL_GetPrimaryDisplay();
  if (display == 0) return;
  const std::int32_t natural = quarter_turns(SDL_GetNaturalDisplayOrientation(display));
  const std::int32_t current = quarter_turns(SDL_GetCurrentDisplayOrientation(display));
  if (natural < 0 || current < 0) return;
  correct_for_rotation(values, natural, current);
}

bool read(OpenSensor& s, float* values, std::int32_t count) {
  if (values == nullptr || count <= 0 || !open(s)) return false;
  SDL_UpdateSensors();
  const bool ok = SDL_GetSensorData(s.sensor, values, count);
  // A single value has no y to rotate with, and the correction accesses values[1].
  if (!ok || count == 1) return ok;
  correct_for_display(values);
  return ok;
}

void close(OpenSensor& s) {
  if (s.sensor != nullptr) SDL_CloseSensor(s.sensor);
  // Clearing the handle lets a second close do nothing and a later read open the sensor again.
  s.sensor = nullptr;
}

}  // namespace

bool rumble_available() { return false; }
void rumble(std::uint16_t, std::uint16_t, std::uint16_t) {}
void detail::shutdown_rumble() {}

bool gyro_available() { return open(g_gyro); }
bool gyro(float* values, std::int32_t count) { return read(g_gyro, values, count); }
bool accel_available() { return open(g_accel); }
bool accel(float* values, std::int32_t count) { return read(g_accel, values, count); }

void shutdown() {
  close(g_gyro);
  close(g_accel);
}

std::int32_t quarter_turns(int sdl_orientation) {
  switch (sdl_orientation) {
    case SDL_ORIENTATION_PORTRAIT: return 0;
    case SDL_ORIENTATION_LANDSCAPE: return 1;
    case SDL_ORIENTATION_PORTRAIT_FLIPPED: return 2;
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED: return 3;
    default: return -1;
  }
}

void correct_for_rotation(float* values, std::int32_t natural, std::int32_t current) {
  const float x = values[0];
  const float y = values[1];
  // Adding 4 keeps the turn in 0 to 3, because % keeps the sign in C++: natural 1 and current 0
  // give -1, then 3, so (1, 2) becomes (2, -1).
  switch (((current - natural) % 4 + 4) % 4) {
    case 1:
      values[0] = -y;
      values[1] = x;
      break;
    case 2:
      values[0] = -x;
      values[1] = -y;
      break;
    case 3:
      values[0] = y;
      values[1] = -x;
      break;
    default: break;
  }
}

}  // namespace orlith::device
