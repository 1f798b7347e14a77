// Host audio: the guest's audio DMA blocks played on the default output device through an SDL audio
// stream at the DMA's rate (32 kHz unless the guest chose 48), optionally captured to a WAV file as it is
// played (volume and mute applied). With no audio device the run is silent after one warning. Settings
// come from the environment: GCN_AUDIO "0" opens no device, GCN_AUDIO_MUTE "1" plays silence,
// GCN_AUDIO_VOLUME is 0 to 100, GCN_AUDIO_CAPTURE names the WAV file and GCN_AUDIO_CAPTURE_FRAMES bounds it
// (one minute by default). The sound library's own device thread feeds the device from the stream; on
// Windows that thread joins the system's "Pro Audio" scheduling class itself while it plays, so this class
// asks for none.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/types.hpp"

struct SDL_AudioStream;

namespace sablon::app {

struct HostAudioSettings {
  bool device = true;
  bool muted = false;
  u32 volume = 100;
  std::optional<std::string> capture_path;
  u64 capture_frames = 32000 * 60;

  static HostAudioSettings from_environment();
};

class HostAudio {
 public:
  explicit HostAudio(const HostAudioSettings& settings);
  ~HostAudio();
  HostAudio(const HostAudio&) = delete;
  HostAudio& operator=(const HostAudio&) = delete;

  // `frames` stereo frames of big-endian 16-bit samples at `rate` Hz.
  void push(const u8* frames, u32 count, u32 rate);
  // Stops the device and writes the capture; false (with a line on standard error) when the capture
  // could not be written.
  bool stop();
  bool playing() const { return stream_ != nullptr; }

  static void sink(void* context, const u8* frames, u32 count, u32 rate) {
    static_cast<HostAudio*>(context)->push(frames, count, rate);
  }

 private:
  HostAudioSettings settings_;
  SDL_AudioStream* stream_ = nullptr;
  u32 stream_rate_ = 0;
  std::vector<u8> capture_;  // little-endian 16-bit stereo, as a WAV file holds it
  u32 capture_rate_ = 0;
  bool stopped_ = false;
};

}  // namespace sablon::app
