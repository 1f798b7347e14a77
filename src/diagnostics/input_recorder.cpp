/*
 * Turns controller samples into text lines and hands those that changed to a ReplayWriter.
 * Configure picks the folder, begin marks a run as active and opens a file, input adds lines, and
 * end closes it. The entry points work on the one RecorderState behind state(). A failure stops
 * recording until the next begin or until recording is switched on again.
 */
#include "diagnostics/input_recorder.hpp"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/utf8.hpp"
#include "diagnostics/replay_writer.hpp"
#include "platform/atomic_file_store.hpp"
#include "platform/path_text.hpp"

namespace {

using trelk::diagnostics::ReplayWriter;

constexpr const char* kSaveFailed = "Cannot save diagnostics settings";
constexpr const char* kStartFailed = "Cannot start the input recording";
constexpr const char* kCreateFailed = "Cannot create the input recording";
constexpr const char* kLimitReached = "The 16 MiB recording limit was reached; restart recording for a new segment";
constexpr const char* kQueueFailed = "The input recording queue or output failed";
constexpr const char* kSampleFailed = "Cannot record controller activity";
constexpr unsigned kControllers = 4;

struct RecorderState {
  std::string error;
  std::string identity;
  bool enabled = true;
  // Counts sample lines only; the file's header is not included.
  u64 accepted_bytes = 0;
  std::unique_ptr<ReplayWriter> writer;
  std::array<bool, kControllers> have_previous{};
  // An entry means something only when the matching have_previous flag is set.
  std::array<WiiBluetoothInput, kControllers> previous{};
  // Set by stop(), so that a failing recording reports once instead of on every sample.
  bool stopped = false;
  bool active = false;
  std::filesystem::path directory;
};

RecorderState& state() {
  static RecorderState recorder;
  return recorder;
}

// u8string yields char8_t, so the units are copied one by one into a plain string. The generic
// form uses forward slashes.
std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return {text.begin(), text.end()};
}

void report(const char* message) { std::fprintf(stderr, "Wii input recording: %s\n", message); }

void stop(const char* message) {
  RecorderState& s = state();
  s.stopped = true;
  // Copying the message may run out of memory. Swallowing that keeps stop() usable inside catch
  // blocks, and the message is still printed. The writer is left open here and ended by the next
  // close_writer.
  try {
    s.error = message;
  } catch (...) {
  }
  report(message);
}

// Ends and shuts the writer down; its failure text is printed when `print` is set.
void close_writer(bool print) {
  RecorderState& s = state();
  if (!s.writer) return;
  // The order matters: end the recording, shut down, print the failure text, and only then destroy
  // the writer that returned it.
  s.writer->end();
  const char* failure = s.writer->shutdown();
  if (failure && print) report(failure);
  s.writer.reset();
}

// Only a first line of exactly "0" turns recording off. A missing or empty file means on, and so
// does "0" followed by a carriage return, because binary mode keeps that character.
bool read_enabled_setting(const std::filesystem::path& directory) {
  std::ifstream in(directory / "diagnostics.cfg", std::ios::binary);
  if (!in) return true;
  std::string line;
  if (!std::getline(in, line)) return true;
  return line != "0";
}

// Does nothing unless a run is active, recording is enabled, a folder is set and no failure is
// pending. It also keeps a writer that already exists, so a new file needs close_writer first.
void open_recording() {
  RecorderState& s = state();
  if (!s.active || !s.enabled || s.directory.empty() || s.stopped || s.writer) return;
  try {
    const std::filesystem::path folder = s.directory / "diagnostics";
    std::filesystem::create_directories(folder);
    // The time in nanoseconds goes into the file name to keep recordings apart.
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
    const std::filesystem::path file =
        folder / sablon::platform::path_from_utf8("input-" + std::to_string(now.count()) + ".log");
    s.writer = ReplayWriter::create(ReplayWriter::Format::Input);
    if (s.writer && s.writer->begin(utf8(file), "WII-INPUT-EVENTS 1\nCATALOG " + s.identity + "\n", {}, {})) {
      // Forgetting the previous samples makes each file start with a full line for every
      // controller that reports, so it can be read without the file before it.
      s.have_previous.fill(false);
      s.accepted_bytes = 0;
      return;
    }
    stop(kStartFailed);
  } catch (const std::exception&) {
    stop(kCreateFailed);
  }
}

// The sample line: cycles, controller and the sixteen input fields, all as unsigned decimal.
std::size_t format_sample(std::array<char, 256>& out, u64 cycles, unsigned controller, const WiiBluetoothInput& in) {
  // Any non-zero flag byte is written as 1, so 1 and 255 give the same text.
  const auto flag = [](u8 value) { return value != 0 ? 1 : 0; };
  const auto result =
      fmt::format_to_n(out.data(), out.size(), "I {} {} {} {} {} {} {} {} {} {} {} {} {} {} {} {} {} {}\n", cycles,
                       controller, in.buttons, in.pointer_x, in.pointer_y, flag(in.pointer_visible), flag(in.present),
                       flag(in.pairing_request), in.accel_x, in.accel_y, in.accel_z, flag(in.extension),
                       unsigned{in.nunchuk_stick_x}, unsigned{in.nunchuk_stick_y}, unsigned{in.nunchuk_buttons},
                       in.nunchuk_accel_x, in.nunchuk_accel_y, in.nunchuk_accel_z);
  return result.size;
}

}  // namespace

bool wii_diagnostics_configure(const char* user_folder) {
  const std::string_view text = user_folder ? user_folder : "";
  if (text.empty() || !sablon::is_valid_utf8(text)) return false;
  std::filesystem::path path;
  try {
    path = sablon::platform::path_from_utf8(text);
  } catch (const std::exception&) {
    return false;
  }
  RecorderState& s = state();
  // The same folder again keeps a running recording and does not read the setting file anew.
  if (path == s.directory) return true;
  close_writer(true);
  // Changing the folder also ends the run: nothing is recorded until the next begin.
  s.active = false;
  s.directory = std::move(path);
  s.error.clear();
  s.enabled = read_enabled_setting(s.directory);
  return true;
}

bool wii_diagnostics_enabled() { return state().enabled; }

const char* wii_diagnostics_error() { return state().error.c_str(); }

bool wii_diagnostics_set_enabled(bool on) {
  RecorderState& s = state();
  if (s.directory.empty() ||
      !trelk_atomic_file_store(utf8(s.directory / "diagnostics.cfg").c_str(), on ? "1\n" : "0\n", 2)) {
    s.error = kSaveFailed;
    return false;
  }
  s.enabled = on;
  s.error.clear();
  if (on) {
    s.stopped = false;
    open_recording();
  } else {
    close_writer(false);
  }
  return true;
}

void wii_diagnostics_begin(const char* identity) {
  RecorderState& s = state();
  // The earlier recording is closed first, as open_recording would otherwise keep its writer. The
  // fields set below must be in place before that call, which tests them.
  close_writer(true);
  s.active = true;
  s.identity = identity ? identity : "development";
  s.error.clear();
  s.stopped = false;
  open_recording();
}

void wii_diagnostics_end() {
  close_writer(true);
  state().active = false;
}

void wii_diagnostics_input(u64 cycles, unsigned controller, const WiiBluetoothInput* input) {
  RecorderState& s = state();
  if (!input || controller >= kControllers || !s.enabled || s.stopped || !s.active) return;
  try {
    open_recording();
    // A run begun without a user folder has no writer, so its samples are dropped quietly.
    if (!s.writer) return;
    if (s.have_previous[controller] && s.previous[controller] == *input) return;
    std::array<char, 256> line;
    const std::size_t length = format_sample(line, cycles, controller, *input);
    // A total of exactly 16777216 bytes is allowed. With 16777176 accepted, a line of 40 bytes
    // still fits and one of 41 stops the recording without being written.
    if (length + s.accepted_bytes > trelk::diagnostics::kRecordingLimit) {
      stop(kLimitReached);
      return;
    }
    if (!s.writer->line({line.data(), length})) {
      stop(kQueueFailed);
      return;
    }
    s.accepted_bytes += length;
    // Remembered only once the writer has taken the line, so the comparison above is against a
    // sample that was really handed over.
    s.previous[controller] = *input;
    s.have_previous[controller] = true;
  } catch (const std::exception&) {
    stop(kSampleFailed);
  }
}

void wii_diagnostics_reset() {
  // Closing comes first because the assignment below destroys any writer without calling its end
  // and shutdown.
  close_writer(false);
  state() = RecorderState{};
}
