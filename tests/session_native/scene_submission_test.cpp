/*
 * Tests the submission functions that stand between a caller and the scene, using a fake host
 * whose answers each test can change. Guest memory is a 128 KiB buffer. A draw has to pass the
 * session checks and then have its texture and palette ranges resolved; a refusal returns 0 and
 * raises the scene's rejected_calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scene_fixture.hpp"

namespace {

using namespace native_test;
using morvik::native_scene;

// The host's callbacks are plain functions with no object to reach, so the answers they give live
// in static members. SetUp puts them back, because they outlast a test.
struct Session {
  static inline bool frame = true;
  static inline std::uint64_t pending = 0;
  static inline bool observe_answer = true;
};
bool yes() { return true; }
bool no() { return false; }
bool frame_open() { return Session::frame; }
std::uint64_t pending() { return Session::pending; }
// Ignores the range it is given, so one flag decides for textures and palettes alike.
bool observe(std::uint32_t, std::uint32_t) { return Session::observe_answer; }

class SceneSubmissionTest : public ::testing::Test {
 protected:
  // The host is installed and its answers are set before the mesh is created, since creation goes
  // through the session function rather than straight to the scene.
  void SetUp() override {
    native_scene().reset();
    config_.mem1 = mem1_.data();
    config_.mem1_size = static_cast<u32>(mem1_.size());
    morvik::SceneHost host;
    host.config = &config_;
    host.initialized = yes;
    host.frame_open = frame_open;
    host.failed = no;
    host.fifo_worker = no;
    host.fifo_frontend = yes;
    host.fifo_pending_bytes = pending;
    host.observe_pending_memory = observe;
    morvik::install_scene_host(host);
    Session::frame = true;
    Session::pending = 0;
    Session::observe_answer = true;
    const auto v = quad_vertices();
    // The address of a temporary cannot be taken directly, but the cast to a const reference
    // allows it. The record lives until the end of the full expression, which covers the call.
    mesh_ = morvik::create_native_mesh(&static_cast<const GcWiiNativeMesh&>(mesh_of(v, kQuadIndices)));
  }
  // The host holds a pointer to config_, which holds one to mem1_, so it is uninstalled before
  // these members are destroyed.
  void TearDown() override {
    morvik::uninstall_scene_host();
    native_scene().reset();
  }
  std::vector<std::uint8_t> mem1_ = std::vector<std::uint8_t>(0x20000);
  MorvikNativeGxConfig config_{};
  u64 mesh_ = 0;
};

// Memory ends at 0x20000: 64 bytes from 0x1FFC0 just fit, and one byte further they do not. The
// last case would wrap in 32 bits, as 0x1000 + 0xFFFFFFFF gives 0xFFF, so a plain sum of address
// and size would accept it.
TEST_F(SceneSubmissionTest, GuestRangesResolveInsideMem1AndItsMirrors) {
  struct Case {
    std::uint32_t address, size;
    bool ok;
  } cases[] = {
      {0x00001000, 64, true},  {0x80001000, 64, true},  {0xC0001000, 64, true},
      {0x0001FFC0, 64, true},  {0x0001FFC1, 64, false}, {0x00020000, 1, false},
      {0x40001000, 64, false}, {0xE0001000, 64, false}, {0x00001000, 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) {
    const std::uint8_t* host = nullptr;
    std::uint32_t available = 0;
    EXPECT_EQ(morvik::resolve_guest_range(config_, c.address, c.size, &host, &available), c.ok)
        << std::hex << c.address;
    if (c.ok) {
      // Dropping the top three bits takes a mirror address to its offset: 0x80001000 becomes
      // 0x1000.
      EXPECT_EQ(host, mem1_.data() + (c.address & 0x1FFFFFFF));
    }
  }
}

struct Resolved {
  static inline MorvikNativeGxResolvedRange answer{};
};
// Reports success every time, so the refusals below must come from checking the range it returns.
bool host_resolve(void*, u32, u32, MorvikNativeGxResolvedRange* out) {
  *out = Resolved::answer;
  return true;
}

TEST_F(SceneSubmissionTest, TheHostsResolverMustCoverTheRangeBelowFourGiB) {
  config_.resolve = host_resolve;
  const std::uint8_t* host = nullptr;
  std::uint32_t available = 0;
  Resolved::answer = {mem1_.data(), 0x1000, 64};
  EXPECT_TRUE(morvik::resolve_guest_range(config_, 0x1000, 64, &host, &available));
  Resolved::answer = {mem1_.data(), 0x1000, 63};
  EXPECT_FALSE(morvik::resolve_guest_range(config_, 0x1000, 64, &host, &available)) << "too few bytes";
  Resolved::answer = {nullptr, 0x1000, 64};
  EXPECT_FALSE(morvik::resolve_guest_range(config_, 0x1000, 64, &host, &available)) << "no pointer";
  // 0xFFFFFFF0 + 64 is 0x100000030, which no longer fits in 32 bits.
  Resolved::answer = {mem1_.data(), 0xFFFFFFF0, 64};
  EXPECT_FALSE(morvik::resolve_guest_range(config_, 0x1000, 64, &host, &available)) << "past 4 GiB";
}

TEST_F(SceneSubmissionTest, DrawsOutsideAFrameOrWithPendingFifoBytesAreRefused) {
  const GcWiiNativeDraw d = draw_of(mesh_);
  // Counts from a baseline, so that only the refusals made in this test matter.
  const std::uint64_t before = native_scene().status().rejected_calls;
  Session::frame = false;
  EXPECT_EQ(morvik::draw_native_mesh(&d), 0u);
  // The frame is reopened so that the pending bytes are the only reason left for the next refusal.
  Session::frame = true;
  Session::pending = 32;
  EXPECT_EQ(morvik::draw_native_mesh(&d), 0u);
  EXPECT_EQ(morvik::draw_native_mesh(nullptr), 0u);
  EXPECT_EQ(native_scene().status().rejected_calls, before + 3);
  EXPECT_EQ(native_scene().status().draws_submitted, 0u);
}

TEST_F(SceneSubmissionTest, TexturesOutsideGuestMemoryAreRefusedBeforeDrawing) {
  GcWiiNativeDraw d = draw_of(mesh_);
  d.texture = rgba8_texture(0x0001FFC0, 8, 8);  // 256 bytes from 64 before the end
  const std::uint64_t before = native_scene().status().rejected_calls;
  EXPECT_EQ(morvik::draw_native_mesh(&d), 0u);
  EXPECT_EQ(native_scene().status().rejected_calls, before + 1);
  // A palette whose range the host cannot prepare refuses the draw as well.
  GcWiiNativeGuiDraw gui{draw_of(mesh_), {}, {}};
  // The texture and its palette at 0x2000 both lie inside the buffer, so only the host's answer
  // can refuse this draw.
  gui.draw.texture = {0x1000, 32, 8, 8, 8, 0x2000, 16, 0, 0, 0, 0};
  Session::observe_answer = false;
  EXPECT_EQ(morvik::draw_native_gui(&gui), 0u);
  EXPECT_EQ(native_scene().status().rejected_calls, before + 2);
}

}  // namespace
