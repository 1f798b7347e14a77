// The real program's audio road: a guest's audio DMA reaches the host audio capture at its rate and pitch,
// and a machine without an audio device runs silently after one warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "program_runner.hpp"
#include "support/nand_profile.hpp"

namespace sablon::end_to_end {
namespace {

TEST(HostAudio, TheGuestsAudioDmaIsCapturedAtItsRateAndPitch) {
  sablon::testing::TemporaryFolder folder("audio-capture");
  const auto capture = folder.path() / "tone.wav";
  platform::ProcessOptions options;
  options.environment = {{"GCN_AUDIO", "0"}, {"GCN_AUDIO_CAPTURE", capture.string()}};
  // A tenth of a second of guest time.
  const auto run = run_program({guest_dol("e2e_audio_tone"), "72900000", "-", "0", "@hle", "@hle"}, options);
  ASSERT_EQ(run.status, 0) << run.err;
  const Wav wav = read_wav(read_dump(capture));
  EXPECT_EQ(wav.rate, 32000u);
  EXPECT_EQ(wav.channels, 2u);
  // 3200 frames, less what was still due when the run ended.
  EXPECT_GE(wav.left.size(), 3190u);
  EXPECT_LE(wav.left.size(), 3200u);
  u32 rising_edges = 0;
  for (std::size_t i = 1; i < wav.left.size(); ++i) rising_edges += wav.left[i - 1] < 0 && wav.left[i] > 0;
  // 1 kHz over 0.1 s.
  EXPECT_NEAR(rising_edges, 100u, 1u);
  EXPECT_EQ(wav.left.front(), 8000);
}

TEST(HostAudio, ACaptureThatCannotBeWrittenFailsTheRunAndItsEndLine) {
  sablon::testing::TemporaryFolder folder("audio-capture");
  platform::ProcessOptions options;
  options.environment = {{"GCN_AUDIO", "0"}, {"GCN_AUDIO_CAPTURE", (folder.path() / "missing" / "tone.wav").string()}};
  const auto run = run_program({guest_dol("e2e_audio_tone"), "1000000", "-", "0", "@hle", "@hle"}, options);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("cannot write the audio capture"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("\"status\":2"), std::string::npos) << run.out;
}

TEST(HostAudio, WithoutAnAudioDeviceTheRunIsSilentAfterAWarning) {
  platform::ProcessOptions options;
  options.environment = {{"SDL_AUDIO_DRIVER", "none-such"}};
  const auto run = run_program({guest_dol("e2e_audio_tone"), "1000000", "-", "0", "@hle", "@hle"}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("the run is silent"), std::string::npos) << run.err;
}

// The sound library is made to fail as it does on a machine without a card, whatever this machine has; its
// own reports are silenced and the program's sentence is the only line on standard error.
TEST(HostAudio, WithoutASoundCardTheSoundLibrarySaysNothingOfItsOwn) {
  sablon::testing::TemporaryFolder folder("audio-none");
  const auto config = folder.path() / "asound.conf";
  std::ofstream(config) << "pcm.!default { type hw card \"sablon-none\" }\n";
  platform::ProcessOptions options;
  options.environment = {{"SDL_AUDIO_DRIVER", "alsa"}, {"ALSA_CONFIG_PATH", config.string()}};
  const auto run = run_program({guest_dol("e2e_audio_tone"), "1000000", "-", "0", "@hle", "@hle"}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("the run is silent"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

}  // namespace
}  // namespace sablon::end_to_end
