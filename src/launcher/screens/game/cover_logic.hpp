// The cover button's decisions: which serials a download looks up, how its job is read each frame, and how
// box art fits the space it is given.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace launcher_cover {

// The room a disc serial reader writes into; it always receives it zeroed.
inline constexpr int kSerialReaderRoom = 376;
// Each serial handed to the download keeps this many characters.
inline constexpr std::size_t kSerialLength = 15;

using SerialReader = std::function<bool(const char* disc_path, char* out)>;

struct DiscChoice {
  int disc_count = 0;
  int selected = 0;
  const char* first_disc_path = nullptr;
};

// The serials to look up: the chosen disc's own first, then, for a later disc of a set, the first disc's,
// which is where covers are filed. Empty when there is nothing to look up.
std::vector<std::string> serials(const char* verified_serial, const DiscChoice& discs, const SerialReader& reader);

struct JobRead {
  int state = 0;
  bool finished = false;  // a finished job not yet reported: its outcome is `state`
};

// One frame's look at the download job. The finished mark is taken before the state is read, so a job
// that ends between the two is reported on the next frame with its real outcome, never as still running.
JobRead read_job(const std::function<bool()>& take_finished, const std::function<int()>& poll);

struct Fit {
  float width = 0;
  float height = 0;
  float indent = 0;  // from the left of the space, to centre the art
};

// Box art scaled to the height, or to the width when that is too narrow; nothing for a texture without size.
std::optional<Fit> fit(float texture_width, float texture_height, float max_height, float width);

}  // namespace launcher_cover
