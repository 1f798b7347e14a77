// The host audio's settings as the environment gives them; a capture file's name is UTF-8 on every host.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/host_audio.hpp"
#include "platform/environment.hpp"

namespace sablon::app {
namespace {

// Sets the variables for its life and puts back what was there.
class ScopedVariables {
 public:
  // Each old value is read before the new one is set. An empty optional stands for a variable that
  // is not set, both in what is asked for and in what is kept. A name may be listed only once: a
  // second entry would keep the first one's new value, and the destructor, going in the same
  // order, would leave that behind.
  explicit ScopedVariables(std::initializer_list<std::pair<std::string, std::optional<std::string>>> values) {
    for (const auto& [name, value] : values) {
      kept_.emplace_back(name, platform::environment_variable(name));
      platform::set_environment_variable(name, value);
    }
  }
  ~ScopedVariables() {
    for (const auto& [name, value] : kept_) platform::set_environment_variable(name, value);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

TEST(HostAudioSettings, ReadsTheEnvironmentAndACaptureNameBeyondAscii) {
  // The name is spelled in bytes, with UTF-8 sequences of two and three bytes, so it does not
  // depend on the encoding of this source.
  const std::string capture = "captures/Jos\xC3\xA9 \xD0\xB6\xE2\x99\xAA.wav";
  {
    ScopedVariables set({{"GCN_AUDIO", "0"},
                         {"GCN_AUDIO_MUTE", "1"},
                         {"GCN_AUDIO_VOLUME", "250"},
                         {"GCN_AUDIO_CAPTURE", capture},
                         {"GCN_AUDIO_CAPTURE_FRAMES", "640"}});
    const auto settings = HostAudioSettings::from_environment();
    EXPECT_FALSE(settings.device);
    EXPECT_TRUE(settings.muted);
    // A volume above the range is lowered to its end, not refused: 250 becomes 100.
    EXPECT_EQ(settings.volume, 100u) << "the volume is at most 100";
    EXPECT_EQ(settings.capture_path, capture);
    EXPECT_EQ(settings.capture_frames, 640u);
  }
  // Unset explicitly, because the environment that runs the tests may hold these variables itself.
  ScopedVariables unset({{"GCN_AUDIO", std::nullopt}, {"GCN_AUDIO_CAPTURE", std::nullopt}});
  const auto settings = HostAudioSettings::from_environment();
  EXPECT_TRUE(settings.device);
  EXPECT_FALSE(settings.capture_path);
}

}  // namespace
}  // namespace sablon::app
