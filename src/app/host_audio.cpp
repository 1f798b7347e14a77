/*
 * Sends guest sample blocks to an SDL playback stream and, when a path is set, gathers a scaled
 * copy in memory that becomes a WAV file at the end. The constructor opens the device; a failure
 * leaves `stream_` null, and push then still feeds the capture. Control comes in through push for
 * each block and ends in stop, which closes the device before it writes the file. `stopped_` makes
 * later pushes do nothing and keeps the destructor from writing a second time.
 */
#include "app/host_audio.hpp"

#include <SDL3/SDL.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/big_endian.hpp"
#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"
#include "platform/sound_library.hpp"

namespace sablon::app {
namespace {

constexpr u32 kDefaultRate = 32000;
// More than this much queued audio means the guest runs ahead of the device; the rest is dropped.
constexpr u32 kMaxQueuedMilliseconds = 500;

// The whole text must be a decimal number that fits 64 bits: "80%", "-1" and an empty value give
// nothing, so the caller's default stands.
std::optional<u64> environment_number(const char* name) {
  const char* text = std::getenv(name);
  if (!text) return std::nullopt;
  const std::string_view view{text};
  u64 value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (error != std::errc{} || end != view.data() + view.size()) return std::nullopt;
  return value;
}

bool environment_is(const char* name, std::string_view value) {
  const char* text = std::getenv(name);
  return text && value == text;
}

// Puts a 44-byte header before samples that must already be little-endian 16-bit stereo; nothing
// is converted here.
std::vector<u8> wav_file(const std::vector<u8>& samples, u32 rate) {
  std::vector<u8> file(44);
  const auto le32 = [&](u32 at, u32 v) {
    for (u32 i = 0; i < 4; ++i) file[at + i] = static_cast<u8>(v >> (8 * i));
  };
  const auto le16 = [&](u32 at, u16 v) {
    file[at] = static_cast<u8>(v);
    file[at + 1] = static_cast<u8>(v >> 8);
  };
  std::copy_n("RIFF", 4, file.begin());
  // The RIFF size leaves out its own first 8 bytes, hence 36 and not 44: two frames are 8 bytes of
  // samples, giving 44 here and 8 in the data chunk.
  le32(4, static_cast<u32>(36 + samples.size()));
  std::copy_n("WAVEfmt ", 8, file.begin() + 8);
  le32(16, 16);
  le16(20, 1);  // PCM
  le16(22, 2);
  le32(24, rate);
  le32(28, rate * 4);
  le16(32, 4);
  le16(34, 16);
  std::copy_n("data", 4, file.begin() + 36);
  le32(40, static_cast<u32>(samples.size()));
  file.insert(file.end(), samples.begin(), samples.end());
  return file;
}

}  // namespace

HostAudioSettings HostAudioSettings::from_environment() {
  HostAudioSettings settings;
  settings.device = !environment_is("GCN_AUDIO", "0");
  settings.muted = environment_is("GCN_AUDIO_MUTE", "1");
  // The limit is applied at 64 bits, before narrowing, so a huge number becomes 100 instead of
  // wrapping to a small volume.
  if (const auto volume = environment_number("GCN_AUDIO_VOLUME"))
    settings.volume = static_cast<u32>(std::min<u64>(*volume, 100));
  if (auto path = platform::environment_variable("GCN_AUDIO_CAPTURE"); path && !path->empty())
    settings.capture_path = std::move(*path);
  if (const auto frames = environment_number("GCN_AUDIO_CAPTURE_FRAMES")) settings.capture_frames = *frames;
  return settings;
}

HostAudio::HostAudio(const HostAudioSettings& settings) : settings_(settings) {
  if (!settings_.device) return;
  // Without a device the run says so in one sentence below; the sound library would say it in eight.
  platform::quiet_sound_library();
  // Only the audio subsystem is ours to start and stop; the renderer keeps its own.
  if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
    std::fprintf(stderr, "sablon-native: no audio (%s); the run is silent\n", SDL_GetError());
    return;
  }
  // The samples stay big-endian as the guest wrote them; SDL converts them to the device's format.
  const SDL_AudioSpec spec{SDL_AUDIO_S16BE, 2, static_cast<int>(kDefaultRate)};
  // With no callback given, the stream plays just what push puts into it. The device opens paused,
  // so the gain is set before it is resumed.
  stream_ = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
  if (!stream_) {
    std::fprintf(stderr, "sablon-native: no audio device (%s); the run is silent\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  stream_rate_ = kDefaultRate;
  SDL_SetAudioStreamGain(stream_, settings_.muted ? 0.0f : static_cast<float>(settings_.volume) / 100.0f);
  SDL_ResumeAudioStreamDevice(stream_);
}

HostAudio::~HostAudio() { stop(); }

void HostAudio::push(const u8* frames, u32 count, u32 rate) {
  if (stopped_) return;
  const u32 bytes = 4 * count;
  // Capturing comes before the stream check, so a run without a device still records. The limit
  // counts frames of 4 bytes, and a block that crosses it is cut to the room left.
  if (settings_.capture_path && capture_.size() / 4 < settings_.capture_frames) {
    // A WAV header holds one rate; the first captured block sets it.
    if (capture_rate_ == 0) capture_rate_ = rate;
    const u32 room = static_cast<u32>(std::min<u64>(count, settings_.capture_frames - capture_.size() / 4));
    // The capture holds what is played: the volume and the mute apply to it as to the stream.
    const s32 volume = settings_.muted ? 0 : static_cast<s32>(settings_.volume);
    for (u32 i = 0; i < 2 * room; ++i) {
      // The sample is made signed before scaling, or negative ones would scale wrongly: 0x8000 is
      // -32768, at volume 50 it becomes -16384 (0xC000), stored as 00 then C0.
      const u16 sample = static_cast<u16>(static_cast<s16>(load_be16(frames + 2 * i)) * volume / 100);
      capture_.push_back(static_cast<u8>(sample));
      capture_.push_back(static_cast<u8>(sample >> 8));
    }
  }
  if (!stream_) return;
  if (rate != stream_rate_) {
    const SDL_AudioSpec spec{SDL_AUDIO_S16BE, 2, static_cast<int>(rate)};
    // Only the input side changes; the null leaves the output format alone. If SDL refuses,
    // `stream_rate_` keeps its old value and the next block tries again.
    if (SDL_SetAudioStreamFormat(stream_, &spec, nullptr)) stream_rate_ = rate;
  }
  // At 32000 Hz this is 128 bytes a millisecond, so 64000 bytes; a block arriving above that is
  // dropped whole.
  if (SDL_GetAudioStreamQueued(stream_) > static_cast<int>(stream_rate_ * 4 / 1000 * kMaxQueuedMilliseconds)) return;
  SDL_PutAudioStreamData(stream_, frames, static_cast<int>(bytes));
}

bool HostAudio::stop() {
  if (stopped_) return true;
  // Set before any work, so that a second call, such as the destructor's, returns at once.
  stopped_ = true;
  if (stream_) {
    // Destroying the stream also closes the device that was opened with it, so it must come before
    // the subsystem is released.
    SDL_DestroyAudioStream(stream_);
    stream_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (!settings_.capture_path) return true;
  std::error_code error;
  // A run that pushed nothing still writes a file: a bare header at the default rate.
  if (!platform::durable_replace(platform::path_from_utf8(*settings_.capture_path),
                                 wav_file(capture_, capture_rate_ ? capture_rate_ : kDefaultRate), error)) {
    std::fprintf(stderr, "sablon-native: cannot write the audio capture to %s: %s.\n", settings_.capture_path->c_str(),
                 error.message().c_str());
    return false;
  }
  return true;
}

}  // namespace sablon::app
