#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driven_presents.hpp"
#include "platform_fixture.hpp"
#include "renderer/orlith/frame/depth_peek.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/interp_staging.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/frame/staging.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "support/worker_idle_tick.hpp"

namespace orlith_test {
namespace {

namespace gfx = orlith::gfx;

std::atomic<bool> g_encodingInterpolated{false};

class InBetweenTest : public PlatformTest {
 public:
  void SetUp() override {
    PlatformTest::SetUp();
    gfx::gpu_synchronize();
    gfx::Neighbours n = gfx::neighbours();
    n.interp_enabled = [] { return true; };
    n.interp_frame_skipped = [] { return false; };
    n.interp_frame_steps = [] { return 3; };
    n.interp_frame_verdict = [] { return true; };
    n.interp_set_encoding_interpolated = [](bool on) { g_encodingInterpolated = on; };
    n.interp_encoding_interpolated = [] { return g_encodingInterpolated.load(); };
    start_driven_presents(n);
  }
  void TearDown() override {
    stop_driven_presents();
    PlatformTest::TearDown();
  }
  void game_frame() {
    ASSERT_TRUE(gfx::begin_frame(false));
    gfx::finish();
    gfx::end_frame(present);
    gfx::gpu_synchronize();
  }
  // Lets the worker's idle tick see each moment of driven time.
  void advance(std::int64_t ns, std::int64_t step) {
    for (std::int64_t t = 0; t < ns; t += step) {
      g_now += step;
      sablon::testing::await_worker_idle_tick();
    }
    gfx::gpu_synchronize();
  }
};

TEST_F(InBetweenTest, InBetweenFramesArePresentedInOrderAndEvenlySpaced) {
  constexpr std::int64_t kPeriod = 33'000'000;
  constexpr std::int64_t kStep = 250'000;
  game_frame();  // the first game frame has no period yet: presented plainly
  g_now += kPeriod;
  {
    std::lock_guard lock{g_shownMutex};
    ASSERT_EQ(g_shown.size(), 1u);
    g_shown.clear();
  }
  game_frame();
  advance(kPeriod, kStep);
  std::lock_guard lock{g_shownMutex};
  ASSERT_EQ(g_shown.size(), 4u) << "three in-between frames and the real one";
  // Each present shows its own held texture, the real frame's last.
  for (std::size_t i = 0; i < g_shown.size(); ++i) {
    for (std::size_t j = i + 1; j < g_shown.size(); ++j) EXPECT_NE(g_shown[i].source, g_shown[j].source);
  }
  const std::int64_t interval = kPeriod / 4;
  for (std::size_t i = 1; i < g_shown.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(g_shown[i].at - g_shown[i - 1].at), static_cast<double>(interval),
                static_cast<double>(kStep))
        << i;
  }
}

// The platform's present step: submit, then let the depth peek and readbacks follow the submission.
void present_and_follow(wgpu::CommandEncoder& encoder) {
  present(encoder);
  gfx::after_submit();
}

TEST_F(InBetweenTest, PresentsDueWhileAFrameIsEncodedLeaveItsDepthSnapshotForItsOwnSubmission) {
  constexpr std::int64_t kPeriod = 33'000'000;
  const auto frame = [](bool presentsFallDue) {
    ASSERT_TRUE(gfx::begin_frame(false));
    gfx::finish();  // the last pass, with the snapshot, is encoded into the still open frame encoder
    // Held in-between presents fall due before the frame is submitted and submit encoders of their own.
    if (presentsFallDue) gfx::render_worker::enqueue_work([] { g_now += kPeriod; });
    gfx::end_frame(present_and_follow);
    gfx::gpu_synchronize();
  };
  frame(false);
  g_now += kPeriod;
  frame(false);  // leaves in-between presents queued
  std::uint32_t z = 0;
  EXPECT_FALSE(orlith_peek_z(0, 0, &z));  // asks for a snapshot of the next frame
  frame(true);
  bool read = false;
  while (!read) {  // however long the snapshot takes on this host
    orlith_pump_framebuffer_readback();
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
    read = gfx::depth_peek::read_latest(639, 479, z);
  }
  EXPECT_EQ(z, 0x800000u);  // the fixture's clear depth
}

TEST_F(InBetweenTest, ASlowGameFrameWithoutInBetweenFramesIsHeldBackPartOfAPeriod) {
  constexpr std::int64_t kPeriod = 33'000'000;
  constexpr std::int64_t kStep = 250'000;
  gfx::Neighbours n = gfx::neighbours();
  n.interp_frame_verdict = [] { return false; };
  gfx::install_neighbours(n);
  game_frame();
  g_now += kPeriod;
  const auto shown = [] {
    std::lock_guard lock{g_shownMutex};
    return g_shown;
  };
  const auto held_frame = [&](std::size_t presents) {
    const std::size_t before = shown().size();
    const std::int64_t ended = g_now.load();
    game_frame();
    advance(kPeriod, kStep);
    const std::vector<Shown> now = shown();
    EXPECT_EQ(now.size(), before + presents);
    // Three steps: held back by 3/4 of the period.
    EXPECT_NEAR(static_cast<double>(now.back().at - ended), kPeriod * 3.0 / 4, static_cast<double>(kStep));
    EXPECT_NE(now.back().source, orlith::webgpu::present_source()) << "the held copy is shown";
  };
  held_frame(1);
  // The held copy is on screen, so the next slow frame first shows it again at once.
  const std::int64_t repeated_at = g_now.load();
  held_frame(2);
  const std::vector<Shown> all = shown();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[2].at, repeated_at);
  EXPECT_EQ(all[2].source, all[1].source);
}

TEST_F(InBetweenTest, TheFrameRateCountsThePresentsOfTheLastSecond) {
  const std::uint64_t shown_before = orlith_get_shown_frames();
  const std::int64_t start = g_now.load();
  for (const std::int64_t at : {0, 20'000'000, 40'000'000}) {
    g_now = start + at;
    gfx::after_present();
  }
  EXPECT_FLOAT_EQ(gfx::calculate_fps(), 50.0f);
  g_now = start + 100'000'000;
  gfx::after_present();
  EXPECT_FLOAT_EQ(gfx::calculate_fps(), 30.0f);
  g_now = start + 1'000'000'000;  // the first present is exactly one second old and still counts
  EXPECT_FLOAT_EQ(gfx::calculate_fps(), 30.0f);
  g_now = start + 1'000'000'001;
  EXPECT_FLOAT_EQ(gfx::calculate_fps(), 25.0f);
  g_now = start + 1'040'000'001;
  EXPECT_FLOAT_EQ(gfx::calculate_fps(), 0.0f) << "one present gives no rate";
  EXPECT_EQ(orlith_get_shown_frames(), shown_before + 4);
}

TEST_F(InBetweenTest, AConstantsPushLeavingNoFullBindingWindowOverflowsAndTheNextClaimDoubles) {
  constexpr std::uint64_t kClaimed = 3 * 0x1000000;  // 16 MiB for each of the three steps
  std::vector<std::uint8_t> block(kClaimed + 0x100000);
  ASSERT_TRUE(gfx::begin_frame(false));
  const std::uint64_t slot = gfx::recording_frame_slot();
  EXPECT_EQ(gfx::push_interp_uniform(slot, block.data(), kClaimed - 4096), (gfx::Range{0, kClaimed - 4096}));
  // 4096 bytes remain: 4000 fit; then fewer than the 3840 of a binding window remain.
  EXPECT_EQ(gfx::push_interp_uniform(slot, block.data(), 4000).size, 4000u);
  EXPECT_EQ(gfx::push_interp_uniform(slot, block.data(), 100), gfx::Range{});
  gfx::finish();
  gfx::end_frame(present);
  gfx::gpu_synchronize();

  ASSERT_TRUE(gfx::begin_frame(false));
  EXPECT_EQ(gfx::push_interp_uniform(gfx::recording_frame_slot(), block.data(), block.size()).size, block.size())
      << "the claim after an overflow asks for twice the size";
  gfx::finish();
  gfx::end_frame(present);
  gfx::gpu_synchronize();
}

TEST_F(InBetweenTest, InBetweenDataIsUploadedIntoBuffersThatGrowInSteps) {
  EXPECT_FALSE(gfx::g_interpUniformBuffer);
  game_frame();
  g_now += 33'000'000;
  ASSERT_TRUE(gfx::begin_frame(false));
  const std::vector<std::uint8_t> bytes(0x100000);
  const std::uint64_t slot = gfx::recording_frame_slot();
  EXPECT_EQ(gfx::push_interp_uniform(slot, bytes.data(), 10).size, 10u);
  EXPECT_EQ(gfx::push_interp_vertices(slot, bytes.data(), bytes.size()).size, bytes.size());
  gfx::finish();
  gfx::end_frame(present);
  gfx::gpu_synchronize();
  ASSERT_TRUE(gfx::g_interpUniformBuffer);
  EXPECT_EQ(gfx::g_interpUniformBuffer.GetSize(), 0x2000000u) << "12 bytes and a binding window, in 32 MiB steps";
  ASSERT_TRUE(gfx::g_interpVertexBuffer);
  EXPECT_EQ(gfx::g_interpVertexBuffer.GetSize(), 3u * 0x2AAB00) << "at least 8 MiB, in steps of 0x2AAB00";
}

std::string& dump_folder() {
  static std::string folder;
  return folder;
}

// Two game frames of which the second, game frame 42, is dumped; the names of the files written, sorted.
std::vector<std::string> dump_second_game_frame(InBetweenTest& test, std::int32_t steps) {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  dump_folder() = (std::filesystem::temp_directory_path() / ("in-between-dump-" + std::to_string(stamp))).string();
  std::filesystem::create_directories(dump_folder());
  gfx::Neighbours n = gfx::neighbours();
  static std::int32_t s_steps = 0;
  s_steps = steps;
  n.interp_frame_steps = [] { return s_steps; };
  n.interp_game_frame_number = [] { return std::uint64_t{42}; };
  n.interp_dump_frame = [](std::uint64_t frame) { return frame == 42; };
  n.interp_dump_directory = [] { return dump_folder().c_str(); };
  gfx::install_neighbours(n);
  test.game_frame();
  g_now += 33'000'000;
  test.game_frame();
  test.advance(33'000'000, 1'000'000);
  std::vector<std::string> names;
  for (const auto& file : std::filesystem::directory_iterator(dump_folder())) {
    names.push_back(file.path().filename().string());
    EXPECT_EQ(std::filesystem::file_size(file.path()), std::string("P6\n640 528\n255\n").size() + 640u * 528u * 3u)
        << names.back();
  }
  std::filesystem::remove_all(dump_folder());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(InBetweenTest, ADumpedGameFrameWritesItsRealFrameAndEveryStep) {
  EXPECT_EQ(dump_second_game_frame(*this, 3),
            (std::vector<std::string>{"frame000042-between.ppm", "frame000042-between2.ppm", "frame000042-between3.ppm",
                                      "frame000042-real.ppm"}));
}

// With the pass switch set, a dumped single in-between frame is also written after each operation it replays.
TEST_F(InBetweenTest, TheDumpPassesSwitchWritesTheInBetweenFrameAfterEachOperation) {
  if (!in_own_process()) {
    // A single in-between frame is drawn only without the steady present clock.
    EXPECT_TRUE(passes_in_own_process("TAZEL_ORLITH_FRAME_INTERP_DUMP_PASSES=1 TAZEL_ORLITH_PRESENT_CLOCK=0"));
    return;
  }
  EXPECT_EQ(
      dump_second_game_frame(*this, 1),
      (std::vector<std::string>{"frame000042-between-op0.ppm", "frame000042-between.ppm", "frame000042-real.ppm"}));
}

}  // namespace
}  // namespace orlith_test
