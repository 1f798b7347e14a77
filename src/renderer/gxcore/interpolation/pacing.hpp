// Pacing of the number of in-between frames: drops them when the renderer falls behind or the game itself
// runs slowly, and brings them back after a calm period. The clock and the log are passed in, so that a
// driven clock gives exact, repeatable decisions.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orlith::gfx::frame_interp {

class Pacer {
 public:
  // `setting`: -1 unset, 0 off, 1 on (render overloads always count, a slow game never keeps its frames).
  Pacer(int setting, unsigned hardware_threads) : setting_(setting), threads_(hardware_threads) {}

  struct Frame {
    int steps = 1;              // the configured count
    bool overloaded = false;    // a caller reported overload since the last game frame
    const char* why = nullptr;  // the last reason ever reported, or null
    std::int64_t nowNs = 0;     // steady clock
  };
  // Paces one game frame; returns the step count allowed for the next, 0 meaning no in-between frames.
  // Log lines are appended to `log`, each ending in a newline.
  int pace(const Frame& frame, std::string& log);

  int level() const { return level_; }
  double median_ms() const { return median_; }

 private:
  static constexpr int kRing = 60;

  bool frame_is_slow(std::int64_t now_ns);

  int setting_;
  unsigned threads_;
  bool spareThreads_ = false;
  std::uint64_t frame_ = 0;
  std::uint64_t lastDrop_ = 0;
  std::uint64_t restoredAt_ = 0;
  int baseline_ = 0;
  int level_ = 0;
  int calm_ = 0;
  int needed_ = 90;
  std::uint32_t history_ = 0;
  std::int64_t lastTime_ = 0;
  std::array<float, kRing> intervals_{};
  int samples_ = 0;
  int ringIndex_ = 0;
  int sinceCheck_ = 0;
  int slowChecks_ = 0;
  double median_ = 0;
};

}  // namespace orlith::gfx::frame_interp
