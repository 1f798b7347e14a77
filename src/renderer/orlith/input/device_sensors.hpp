// The host device's own motion sensors and rumble motor, as opposed to a gamepad's. The PAD interface falls
// back to them for port 0. This platform has no device motor; a gyroscope and an accelerometer are used
// when the sensor library lists them, opened at first use and kept until shutdown.
#pragma once

#include <array>
#include <cstdint>

namespace orlith::device {

bool rumble_available();
void rumble(std::uint16_t low, std::uint16_t high, std::uint16_t duration_ms);

bool gyro_available();
bool gyro(float* values, std::int32_t count);
bool accel_available();
bool accel(float* values, std::int32_t count);

// Closes the gyroscope, then the accelerometer.
void shutdown();

// Display orientations as quarter turns: portrait 0, landscape 1, portrait flipped 2, landscape flipped 3;
// -1 when unknown.
std::int32_t quarter_turns(int sdl_orientation);
// Turns x and y of a reading taken in the display's natural orientation into its current one; z stays.
void correct_for_rotation(float* values, std::int32_t natural, std::int32_t current);

namespace detail {
void shutdown_rumble();
}

}  // namespace orlith::device
