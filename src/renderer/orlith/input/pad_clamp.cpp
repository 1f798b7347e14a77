// Clamping of read statuses to the ranges of a real controller: the octagonal gate or a circle for the
// sticks, and the triggers' travel.
#include <cmath>
#include <cstdlib>

#include "renderer/orlith/input/pad.hpp"

namespace {

constexpr int kStickDeadZone = 15;
constexpr int kStickFullScale = 127;
constexpr int kTriggerMin = 30;
constexpr int kTriggerMax = 180;

struct Octagon {
  int max;
  int diagonal;
};
constexpr Octagon kMainGate{72, 40};
constexpr Octagon kCGate{59, 31};
constexpr int kMainRadius = 56;
constexpr int kCRadius = 44;

// Each axis first loses the dead zone and is rescaled to 0..max, then the pair is pulled inside
// the octagon. A main stick at (127, 127) becomes (72, 72), r is 5184 against a limit of 2880, and
// the result is the gate corner (40, 40). At (127, 0) r is exactly 2880, so 72 stays.
void ClampStick(std::int8_t& px, std::int8_t& py, int max, int diagonal, int dead_zone) {
  int x = px, y = py;
  int a = std::abs(x), b = std::abs(y);
  a = a > dead_zone ? max * (a - dead_zone) / (kStickFullScale - dead_zone) : 0;
  b = b > dead_zone ? max * (b - dead_zone) / (kStickFullScale - dead_zone) : 0;
  if (a == 0 && b == 0) {
    px = py = 0;
    return;
  }
  // The larger component gets the weight `diagonal`, which selects the octagon edge for that half
  // of the quadrant. Both scalings divide by this same r, so the direction is kept apart from
  // integer rounding.
  const int r = a >= b ? diagonal * a + (max - diagonal) * b : diagonal * b + (max - diagonal) * a;
  if (r > diagonal * max) {
    a = a * diagonal * max / r;
    b = b * diagonal * max / r;
  }
  px = static_cast<std::int8_t>(x < 0 ? -a : a);
  py = static_cast<std::int8_t>(y < 0 ? -b : b);
}

int toward_zero(int value, int by) {
  if (value > by) return value - by;
  if (value < -by) return value + by;
  return 0;
}

// Unlike the octagon, the dead zone is subtracted without rescaling: 127 becomes 112, and a radius
// of 56 then halves it to 56. The casts truncate toward zero, so rounding cannot push the point
// outside the circle.
void ClampCircle(std::int8_t& px, std::int8_t& py, int radius, int dead_zone) {
  int x = toward_zero(px, dead_zone);
  int y = toward_zero(py, dead_zone);
  const int squared = x * x + y * y;
  if (squared > radius * radius) {
    const double scale = radius / std::sqrt(static_cast<double>(squared));
    x = static_cast<int>(x * scale);
    y = static_cast<int>(y * scale);
  }
  px = static_cast<std::int8_t>(x);
  py = static_cast<std::int8_t>(y);
}

void ClampTrigger(std::uint8_t& value, int min, int max) {
  // Travel is shifted to start at 0: 30 gives 0, 31 gives 1, and 180 or more gives 150.
  value = static_cast<std::uint8_t>(value <= min ? 0 : (value < max ? value : max) - min);
}

template <typename StickRule>
void clamp_ports(PADPortStatus* status, StickRule sticks) {
  if (status == nullptr) return;
  for (int port = 0; port < orlith::input::kPortCount; ++port) {
    PADPortStatus& s = status[port];
    // A port with an error keeps its values unchanged.
    if (s.err != kPadErrNone) continue;
    sticks(s);
    ClampTrigger(s.triggerL, kTriggerMin, kTriggerMax);
    ClampTrigger(s.triggerR, kTriggerMin, kTriggerMax);
  }
}

}  // namespace

void PADClamp(PADPortStatus* status) {
  clamp_ports(status, [](PADPortStatus& s) {
    ClampStick(s.stickX, s.stickY, kMainGate.max, kMainGate.diagonal, kStickDeadZone);
    ClampStick(s.substickX, s.substickY, kCGate.max, kCGate.diagonal, kStickDeadZone);
  });
}

void PADClampCircle(PADPortStatus* status) {
  clamp_ports(status, [](PADPortStatus& s) {
    ClampCircle(s.stickX, s.stickY, kMainRadius, kStickDeadZone);
    ClampCircle(s.substickX, s.substickY, kCRadius, kStickDeadZone);
  });
}
