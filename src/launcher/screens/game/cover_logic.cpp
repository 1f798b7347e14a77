/*
 * Chooses serials for a cover lookup, samples a download job and sizes box art, working only from
 * its arguments and callbacks and keeping no state between calls.
 */
#include "launcher/screens/game/cover_logic.hpp"

#include <cstring>

namespace launcher_cover {

namespace {

std::string first_disc_serial(const DiscChoice& discs, const SerialReader& reader) {
  if (discs.disc_count < 2 || discs.selected <= 0 || !reader || discs.first_disc_path == nullptr ||
      discs.first_disc_path[0] == '\0') {
    return {};
  }
  char buffer[kSerialReaderRoom] = {};
  if (!reader(discs.first_disc_path, buffer)) return {};
  // Ends the text even if the reader filled the whole buffer.
  buffer[kSerialReaderRoom - 1] = '\0';
  return std::string(buffer, ::strnlen(buffer, kSerialLength));
}

}  // namespace

std::vector<std::string> serials(const char* verified_serial, const DiscChoice& discs, const SerialReader& reader) {
  std::vector<std::string> out;
  if (verified_serial != nullptr && verified_serial[0] != '\0') {
    out.emplace_back(verified_serial, ::strnlen(verified_serial, kSerialLength));
  }
  std::string first = first_disc_serial(discs, reader);
  if (!first.empty()) out.push_back(std::move(first));
  return out;
}

JobRead read_job(const std::function<bool()>& take_finished, const std::function<int()>& poll) {
  JobRead read;
  read.finished = take_finished();
  read.state = poll();
  return read;
}

std::optional<Fit> fit(float texture_width, float texture_height, float max_height, float width) {
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(texture_width > 0) || !(texture_height > 0)) return std::nullopt;
  Fit f;
  f.height = max_height;
  f.width = max_height * texture_width / texture_height;
  // A 200x100 texture in a space 150 wide and 100 high first gets width 200, then shrinks to
  // 150x75 with indent 0; a 100x200 one stays 50x100 with indent 50.
  if (f.width > width) {
    f.width = width;
    f.height = width * texture_height / texture_width;
  }
  f.indent = (width - f.width) / 2;
  return f;
}

}  // namespace launcher_cover
