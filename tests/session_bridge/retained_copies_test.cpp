/*
 * These tests follow display and texture copies from the EFB to a fake host that stands in for
 * guest memory. The host either has the bytes written through to it or takes ownership of a
 * retained copy, whose bytes arrive only when it is materialised. Display copies are queued until
 * a flush, while texture copies take effect in the call itself. The fake host records writes,
 * offers of ownership and failures, so a test can check both the resulting bytes and the calls
 * that produced them. The last test adds the scene renderer, which samples a copied texture either
 * from guest bytes or from the retained copy.
 */
#include "renderer/session/bridge/retained_copies.hpp"

#include "bridge_fixture.hpp"
#include "fake_host.hpp"
#include "renderer/session/bridge/efb_reads.hpp"
#include "session_native/scene_fixture.hpp"
#include "yuy2_model.hpp"

namespace bridge_test {
namespace {

namespace bridge = morvik::gpu_bridge;

// Guest addresses here are offsets into the fake host's memory. Display copies start at this one
// and the texture tests use 0x200000 and above.
constexpr std::uint32_t kXfb = 0x100000;
const bridge::DisplayCopyFilter kUnfiltered{21u << 12 | 22u << 18, 21u, false, false};

// Adds a copy host to the bridge fixture. Each test installs its own FakeHost, and installing a
// second one replaces the first.
class CopyTest : public BridgeTest {
 protected:
  // The FakeHost is local to the test body and already destroyed when this runs, so the bridge has
  // to let go of it before the base class tears the rest down.
  void TearDown() override {
    bridge::uninstall_copy_host();
    BridgeTest::TearDown();
  }

  // Only queues the copy. The host sees nothing until a flush, which the test asks for or a full
  // queue forces.
  void copy_to_xfb(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, std::uint32_t address,
                   std::uint32_t stride, float scale = 1.0f) {
    bridge::display_readback(display_command(x, y, width, height), address, stride, scale, kUnfiltered);
  }
};

// Runs the same copy through both kinds of host and compares the two memories, so owned output has
// to end up with exactly the write-through bytes.
TEST_F(CopyTest, OwnedOutputIsWrittenOnlyWhenMaterialisedAndThenEqualsTheWriteThroughBytes) {
  paint_grid(36, 14, 3);
  const auto expected = model_display_copy(picture_, 0, 0, 640, 480, {});

  FakeHost through{false};
  through.install();
  copy_to_xfb(0, 0, 640, 480, kXfb, 1280);
  bridge::flush_display_copies();
  // The stride equals the 1280 bytes of a line, so all 480 lines go out in one write.
  ASSERT_EQ(through.writes.size(), 1u);
  EXPECT_EQ(through.writes[0].flags, kMorvikNativeGxCopyDisplay);
  EXPECT_EQ(std::tie(through.writes[0].width, through.writes[0].rows, through.writes[0].bytes_per_row),
            std::make_tuple(640u, 480u, 1280u));
  EXPECT_EQ(through.bytes(kXfb, 1280 * 480), expected);

  FakeHost owner{true};
  owner.install();
  copy_to_xfb(0, 0, 640, 480, kXfb, 1280);
  // The first copy takes 1280 * 480 = 0x96000 bytes, so this one, 0x100000 further on, does not
  // overlap it and both stay owned.
  copy_to_xfb(0, 0, 64, 8, kXfb + 0x100000, 128);
  bridge::flush_display_copies();
  EXPECT_TRUE(owner.writes.empty()) << "nothing reaches guest memory until it is asked for";
  ASSERT_EQ(owner.owned.size(), 2u);
  const MorvikNativeGxCopy& first = owner.owned[0];
  EXPECT_EQ(std::tie(first.address, first.bytes_per_row, first.rows, first.stride),
            std::make_tuple(kXfb, 1280u, 480u, 1280u));
  EXPECT_GT(owner.owned[1].copy_id, first.copy_id);
  // The fake memory is filled with 0xAB, so a byte that was written too early shows up.
  EXPECT_EQ(owner.bytes(kXfb, 1280 * 480), std::vector<std::uint8_t>(1280 * 480, 0xAB));

  EXPECT_EQ(bridge::materialize_copy(first.copy_id), 1u);
  ASSERT_EQ(owner.writes.size(), 1u);
  // The materialise flag is added to the display flag, which lets the host tell a late write from
  // a write-through one.
  EXPECT_EQ(owner.writes[0].flags, kMorvikNativeGxCopyDisplay | kMorvikNativeGxCopyMaterialize);
  EXPECT_EQ(owner.bytes(kXfb, 1280 * 480), through.bytes(kXfb, 1280 * 480));
  EXPECT_EQ(bridge::materialize_copy(first.copy_id), 1u) << "the copy stays retained";
  EXPECT_TRUE(owner.failures.empty());
}

// With a stride of 2048 and lines of 1280 bytes, 768 bytes after each line belong to the guest. A
// single large write would cover them, so 480 separate writes are expected.
TEST_F(CopyTest, WriteThroughLeavesGuestBytesBetweenLinesAlone) {
  paint_grid(20, 20, 5);
  FakeHost host{false};
  host.install();
  copy_to_xfb(0, 0, 640, 480, kXfb, 2048);
  bridge::flush_display_copies();
  ASSERT_EQ(host.writes.size(), 480u);
  const auto expected = model_display_copy(picture_, 0, 0, 640, 480, {});
  // The assertions stop at the first bad line instead of reporting up to 480 of them.
  for (std::uint32_t line = 0; line < 480; ++line) {
    const WriteCall& call = host.writes[line];
    ASSERT_EQ(call.address, kXfb + line * 2048);
    ASSERT_EQ(std::tie(call.size, call.flags, call.width, call.rows, call.bytes_per_row),
              std::make_tuple(1280u, kMorvikNativeGxCopyDisplay, 640u, 1u, 1280u));
    ASSERT_EQ(host.bytes(kXfb + line * 2048, 1280),
              std::vector<std::uint8_t>(expected.begin() + line * 1280, expected.begin() + (line + 1) * 1280));
    ASSERT_EQ(host.bytes(kXfb + line * 2048 + 1280, 768), std::vector<std::uint8_t>(768, 0xAB)) << "line " << line;
  }
}

TEST_F(CopyTest, ScaledCopiesAreWrittenThroughEvenWithOwnedOutput) {
  paint_grid(16, 6, 9);
  FakeHost host{true};
  host.install();
  // The scale of 0.5 turns 480 source lines into 240 output lines. The host offers to own copies,
  // yet it must receive the bytes directly.
  copy_to_xfb(0, 0, 640, 480, kXfb, 1280, 0.5f);
  bridge::flush_display_copies();
  EXPECT_TRUE(host.owned.empty());
  ASSERT_EQ(host.writes.size(), 1u);
  EXPECT_EQ(host.writes[0].rows, 240u);
  const auto source = model_display_copy(picture_, 0, 0, 640, 480, {});
  for (std::uint32_t j = 0; j < 240; ++j) {
    // Output line j shows source line trunc(j / 0.5 + 0.5) = 2j.
    ASSERT_EQ(host.bytes(kXfb + j * 1280, 1280),
              std::vector<std::uint8_t>(source.begin() + 2 * j * 1280, source.begin() + (2 * j + 1) * 1280));
  }
}

// Covers both ways a host can refuse, a rejected write and a rejected offer of ownership. Either
// one makes the flush throw, and the queue must be empty afterwards or the next flush would repeat
// the failed copy.
TEST_F(CopyTest, AFailedFlushLeavesNothingPendingForTheNextOne) {
  paint(0, 0, 640, 528, {90, 100, 110});
  FakeHost through{false};
  through.install();
  through.accept_writes = false;
  copy_to_xfb(0, 0, 64, 8, kXfb, 128);
  EXPECT_THROW(bridge::flush_display_copies(), std::runtime_error);
  EXPECT_EQ(bridge::pending_display_copies(), 0u);
  through.accept_writes = true;
  // The same copy is recorded anew, because the failed one was dropped and not kept for another
  // try.
  copy_to_xfb(0, 0, 64, 8, kXfb, 128);
  EXPECT_NO_THROW(bridge::flush_display_copies());
  EXPECT_EQ(through.bytes(kXfb, 128 * 8), model_display_copy(picture_, 0, 0, 64, 8, {}));

  FakeHost owner{true};
  owner.install();
  owner.accept_ownership = false;
  copy_to_xfb(0, 0, 64, 8, kXfb, 128);
  EXPECT_THROW(bridge::flush_display_copies(), std::runtime_error);
  EXPECT_EQ(bridge::pending_display_copies(), 0u);
  // The fake host notes the offer even when it refuses it, which is how the test learns the id to
  // look up. A copy_id of 0 in the answer means that no such copy is kept.
  ASSERT_EQ(owner.owned.size(), 1u);
  EXPECT_EQ(bridge::retained_copy(owner.owned[0].copy_id).copy.copy_id, 0u) << "a refused copy is not kept";
  owner.accept_ownership = true;
  copy_to_xfb(0, 0, 64, 8, kXfb, 128);
  EXPECT_NO_THROW(bridge::flush_display_copies());
}

TEST_F(CopyTest, DisplayCopiesRefuseBadGeometryAndFlushBeforeTheSeventeenth) {
  FakeHost host{false};
  host.install();
  struct Bad {
    std::uint32_t width, height, stride;
    float scale;
  };
  // The cases are an odd width, a width of 0, a stride below the 128 bytes of a line, a stride
  // just above the 2048 accepted elsewhere, a scale that truncates one line to none, and one that
  // would give 800 lines.
  for (const Bad& bad : {Bad{63, 8, 128, 1}, Bad{0, 8, 128, 1}, Bad{64, 8, 127, 1}, Bad{64, 8, 2080, 1},
                         Bad{64, 1, 128, 0.5f}, Bad{64, 400, 128, 2.0f}}) {
    EXPECT_THROW(copy_to_xfb(0, 0, bad.width, bad.height, kXfb, bad.stride, bad.scale), std::runtime_error)
        << bad.width << " x " << bad.height << " stride " << bad.stride << " scale " << bad.scale;
  }
  // Refused copies are turned away while recording and take no place in the queue, so the count of
  // 16 below starts from zero.
  EXPECT_EQ(bridge::pending_display_copies(), 0u);
  for (std::uint32_t i = 0; i < 16; ++i) copy_to_xfb(0, 0, 64, 8, kXfb + i * 0x1000, 128);
  EXPECT_TRUE(host.writes.empty());
  // The seventeenth copy forces out the sixteen before it and then waits in the queue itself,
  // which is why one copy is still pending.
  copy_to_xfb(0, 0, 64, 8, kXfb + 16 * 0x1000, 128);
  EXPECT_EQ(host.writes.size(), 16u);
  EXPECT_EQ(bridge::pending_display_copies(), 1u);
}

// The range call has three answers: 1 when bytes were written, 0 when there was nothing to do, and
// -1 when it failed. Only the wrapping range has to be reported to the host as a failure here.
TEST_F(CopyTest, MaterialisingRangesAndReleasingCopiesRefuseWhatDoesNotFit) {
  paint(0, 0, 640, 528, {1, 2, 3});
  FakeHost host{true};
  host.install();
  copy_to_xfb(0, 0, 64, 8, kXfb, 128);
  bridge::flush_display_copies();
  ASSERT_EQ(host.owned.size(), 1u);
  const std::uint64_t id = host.owned[0].copy_id;
  const auto expected = model_display_copy(picture_, 0, 0, 64, 8, {});

  // The offset counts from the start of the copy, so bytes 16 to 47 are written at kXfb + 16 and
  // nothing else is touched.
  EXPECT_EQ(bridge::materialize_copy_range(id, 16, 32), 1);
  ASSERT_EQ(host.writes.size(), 1u);
  EXPECT_EQ(std::tie(host.writes[0].address, host.writes[0].size, host.writes[0].flags),
            std::make_tuple(kXfb + 16, 32u, kMorvikNativeGxCopyMaterialize));
  EXPECT_EQ(host.bytes(kXfb + 16, 32), std::vector<std::uint8_t>(expected.begin() + 16, expected.begin() + 48));
  EXPECT_EQ(bridge::materialize_copy_range(id + 1, 0, 4), 0) << "unknown copy";
  EXPECT_EQ(bridge::materialize_copy_range(id, 0, 0), 0) << "nothing asked for";
  EXPECT_TRUE(host.failures.empty());
  // 0xFFFFFFFC + 8 wraps round to 4 in 32 bits, so an end computed that way would seem to lie
  // inside the copy.
  EXPECT_EQ(bridge::materialize_copy_range(id, 0xFFFFFFFC, 8), -1) << "a range that wraps 32 bits";
  EXPECT_EQ(host.failures.size(), 1u);
  // With the host gone the range call answers -1, while the call for the whole copy answers 0, the
  // same as for an unknown id.
  host.alive = false;
  EXPECT_EQ(bridge::materialize_copy_range(id, 0, 4), -1);
  EXPECT_EQ(bridge::materialize_copy(id), 0u);
  host.alive = true;

  bridge::release_copy(id);
  // Releasing an id a second time must do nothing, so a host need not track whether it has already
  // let go.
  bridge::release_copy(id);
  EXPECT_EQ(bridge::materialize_copy(id), 0u);
  EXPECT_EQ(bridge::retained_copy(id).copy.copy_id, 0u);
}

// RGBA8 texels in the console's 4 x 4 tiles: 32 bytes of alpha and red pairs, then 32 of green and blue.
std::vector<std::uint8_t> model_rgba8_tiles(const EfbPicture& efb, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bytes;
  // Walks whole tiles, so width and height must be multiples of 4. Alpha is fixed at 255, because
  // the painted picture has only red, green and blue.
  for (std::uint32_t ty = 0; ty < height; ty += 4) {
    for (std::uint32_t tx = 0; tx < width; tx += 4) {
      std::vector<std::uint8_t> ar, gb;
      for (std::uint32_t y = ty; y < ty + 4; ++y) {
        for (std::uint32_t x = tx; x < tx + 4; ++x) {
          const Rgb c = efb.at(x, y);
          ar.insert(ar.end(), {255, c.r});
          gb.insert(gb.end(), {c.g, c.b});
        }
      }
      bytes.insert(bytes.end(), ar.begin(), ar.end());
      bytes.insert(bytes.end(), gb.begin(), gb.end());
    }
  }
  return bytes;
}

// A row of eight tiles takes 8 * 64 = 512 bytes. The stride given to texture_copy is compared with
// that: wider leaves gaps, equal allows ownership, and tighter makes rows overlap.
TEST_F(CopyTest, TextureCopiesAreOwnedUntilMaterialisedOrWrittenRowByRow) {
  paint(0, 0, 16, 8, {200, 10, 20});
  paint(16, 0, 16, 8, {5, 100, 250});
  const std::vector<std::uint8_t> tiles = model_rgba8_tiles(picture_, 32, 8);  // 8 tiles a row, 2 rows
  ASSERT_EQ(tiles.size(), 1024u);
  bridge::EfbCopyCommand rgba8 = display_command(0, 0, 32, 8);
  rgba8.format = 6;
  rgba8.destination = 0x200000;
  rgba8.destination_size = 1024;

  FakeHost through{false};
  through.install();
  // The second row starts 600 bytes on, so the 88 bytes between the rows must keep their old
  // contents.
  bridge::texture_copy(rgba8, 600);
  ASSERT_EQ(through.writes.size(), 2u);
  EXPECT_EQ(std::tie(through.writes[1].address, through.writes[1].size, through.writes[1].flags),
            std::make_tuple(0x200000u + 600, 512u, 0u));
  EXPECT_EQ(through.bytes(0x200000, 512), std::vector<std::uint8_t>(tiles.begin(), tiles.begin() + 512));
  EXPECT_EQ(through.bytes(0x200000 + 600, 512), std::vector<std::uint8_t>(tiles.begin() + 512, tiles.end()));
  EXPECT_EQ(through.bytes(0x200000 + 512, 88), std::vector<std::uint8_t>(88, 0xAB));

  FakeHost owner{true};
  owner.install();
  bridge::texture_copy(rgba8, 256);  // tighter than its rows: written through even with owned output
  EXPECT_TRUE(owner.owned.empty());
  EXPECT_EQ(owner.writes.size(), 2u);
  // The overlapping copy has just been written through, so the record and the memory are reset
  // before checking that the owned copy writes nothing.
  owner.writes.clear();
  owner.memory.assign(owner.memory.size(), 0xAB);
  bridge::texture_copy(rgba8, 512);
  ASSERT_EQ(owner.owned.size(), 1u);
  EXPECT_TRUE(owner.writes.empty());
  EXPECT_EQ(owner.bytes(0x200000, 1024), std::vector<std::uint8_t>(1024, 0xAB));
  // Taken by value, because later copies append to the owned list and could move its elements.
  const MorvikNativeGxCopy owned = owner.owned[0];
  EXPECT_EQ(std::tie(owned.address, owned.bytes_per_row, owned.rows, owned.stride),
            std::make_tuple(0x200000u, 512u, 2u, 512u));
  // A retained copy answers only when address, byte size, format and dimensions all fit the
  // request.
  EXPECT_NE(bridge::owned_texture(0x200000, 1024, 6, 32, 8), nullptr);
  EXPECT_EQ(bridge::owned_texture(0x200000, 1024, 4, 32, 8), nullptr) << "another format";
  EXPECT_EQ(bridge::owned_texture(0x200000, 1024, 6, 32, 4), nullptr) << "another size";
  EXPECT_EQ(bridge::owned_texture(0x200040, 1024, 6, 32, 8), nullptr) << "another address";
  EXPECT_EQ(bridge::copy_statistics().resident_texture_hits, 1u);
  // The wrong format and the wrong height count as incompatible. The wrong address does not, since
  // no copy starts there.
  EXPECT_EQ(bridge::copy_statistics().resident_texture_incompatible, 2u);

  EXPECT_EQ(bridge::materialize_copy(owned.copy_id), 1u);
  ASSERT_EQ(owner.writes.size(), 1u);
  EXPECT_EQ(owner.writes[0].flags, kMorvikNativeGxCopyMaterialize);
  EXPECT_EQ(owner.bytes(0x200000, 1024), tiles) << "the same bytes the write-through copy wrote";

  // An IA8 read of a Z16 copy (format 19, 4x4 tiles of 32 bytes) of the same size uses the copy.
  bridge::EfbCopyCommand z16 = rgba8;
  // Two bytes a texel make 32-byte tiles, so 32 x 8 texels take 16 * 32 = 512 bytes with 256 in
  // each row.
  z16.format = 19;
  z16.destination = 0x300000;
  bridge::texture_copy(z16, 256);
  EXPECT_NE(bridge::owned_texture(0x300000, 512, 3, 32, 8), nullptr);

  // A copy that overlaps the range forgets the producer there.
  bridge::EfbCopyCommand overlapping = rgba8;
  // The earlier copy covers 0x200000 to 0x2003FF and this one starts halfway through it. Part of
  // the old data is now stale, so the whole earlier copy must stop answering.
  overlapping.destination = 0x200000 + 512;
  bridge::texture_copy(overlapping, 512);
  EXPECT_EQ(bridge::owned_texture(0x200000, 1024, 6, 32, 8), nullptr);
  EXPECT_NE(bridge::owned_texture(0x200200, 1024, 6, 32, 8), nullptr);

  bridge::EfbCopyCommand bad = rgba8;
  bad.format = 7;
  EXPECT_THROW(bridge::texture_copy(bad, 512), std::runtime_error);
  bad = rgba8;
  // The start is valid, but only 512 of the 1024 bytes fit before the end of guest memory.
  bad.destination = FakeHost::kMemory - 512;
  EXPECT_THROW(bridge::texture_copy(bad, 512), std::runtime_error) << "runs past guest memory";
  EXPECT_THROW(bridge::texture_copy(rgba8, 0), std::runtime_error);
  EXPECT_THROW(bridge::texture_copy(rgba8, 0x80000000u), std::runtime_error) << "rows span 4 GiB";
}

// Draws a quad textured from the address of an EFB copy and reads the centre of the screen. The
// first half uses guest bytes and the second a retained copy, and in both the host overwrites the
// texels and the next draw must show the new colour.
TEST_F(CopyTest, ACapturedTextureIsSampledThenSampledAnewOnceTheHostOverwritesIt) {
  FakeHost host{false, 0};
  host.install();
  morvik::SceneHost scene;
  scene.config = &host.config;
  // Fixed answers stand in for a running session with an open frame, no failure and no pending
  // FIFO bytes.
  scene.initialized = [] { return true; };
  scene.frame_open = [] { return true; };
  scene.failed = [] { return false; };
  scene.fifo_worker = [] { return false; };
  scene.fifo_frontend = [] { return true; };
  scene.fifo_pending_bytes = [] { return std::uint64_t{0}; };
  scene.observe_pending_memory = [](std::uint32_t, std::uint32_t) { return true; };
  morvik::install_scene_host(scene);
  morvik::native_scene().reset();

  paint(0, 0, 32, 32, {220, 40, 30});
  bridge::EfbCopyCommand capture = display_command(0, 0, 32, 32);
  capture.format = 6;
  capture.destination = 0x200000;
  // 32 x 32 texels make 8 x 8 tiles of 64 bytes, and one row of tiles is the stride passed to the
  // copy.
  capture.destination_size = 64 * 8 * 8;
  bridge::texture_copy(capture, 64 * 8);
  // The EFB is painted black after the capture, so the captured colour at the centre can only come
  // from the texture.
  paint(0, 0, 640, 528, {0, 0, 0});

  const auto vertices = native_test::quad_vertices();
  const std::uint64_t mesh =
      morvik::native_scene().create_mesh(native_test::mesh_of(vertices, native_test::kQuadIndices), nullptr, 0);
  // Prepares a new draw on each call, so the texture is looked up again instead of reusing an
  // earlier result. The address 0x80200000 is the cached view of physical 0x200000, where the copy
  // went.
  const auto sampled_centre = [&] {
    GcWiiNativeDraw draw = native_test::draw_of(mesh);
    draw.texture = native_test::rgba8_texture(0x80200000, 32, 32);
    EXPECT_TRUE(morvik::submit_native_scene(morvik::native_scene().prepare(draw)));
    std::uint32_t width = 0, height = 0;
    const std::uint32_t pixel = bridge::read_efb(width, height)[264 * width + 320];
    return Rgb{static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 8),
               static_cast<std::uint8_t>(pixel >> 16)};
  };
  EXPECT_EQ(sampled_centre(), (Rgb{220, 40, 30}));

  // The host writes other texels over the copy, as the guest's CPU would.
  EfbPicture green;
  green.fill(0, 0, 32, 32, {20, 200, 60});
  const std::vector<std::uint8_t> texels = model_rgba8_tiles(green, 32, 32);
  // Only the memory changes and the bridge is not told, so the new colour depends on the changed
  // bytes being noticed by the next draw.
  std::copy(texels.begin(), texels.end(), host.memory.begin() + 0x200000);
  EXPECT_EQ(sampled_centre(), (Rgb{20, 200, 60}));

  // With owned output the guest bytes stay untouched: the draw samples the retained copy itself, until the
  // host writes the range and forgets the copy.
  FakeHost owner{true, 0};
  owner.install();
  // Both the copy host and the scene host have to point at the new memory, otherwise the draw
  // would read texels from the first host.
  scene.config = &owner.config;
  morvik::install_scene_host(scene);
  // Lets texture lookups ask the bridge for a retained copy before this half of the test draws.
  orlith::gfx::gxcore::set_owned_texture_lookup(&bridge::owned_texture);
  paint(0, 0, 32, 32, {220, 40, 30});
  bridge::texture_copy(capture, 64 * 8);
  paint(0, 0, 640, 528, {0, 0, 0});
  ASSERT_EQ(owner.owned.size(), 1u);
  // Guest memory still holds zeros here, so the colour of the next draw can't have come from it.
  EXPECT_EQ(owner.bytes(0x200000, 64), std::vector<std::uint8_t>(64, 0));
  EXPECT_EQ(sampled_centre(), (Rgb{220, 40, 30}));
  std::copy(texels.begin(), texels.end(), owner.memory.begin() + 0x200000);
  // The release must follow the write, because a copy that is still retained would keep answering
  // the lookup with the old texels.
  bridge::release_copy(owner.owned[0].copy_id);
  EXPECT_EQ(sampled_centre(), (Rgb{20, 200, 60}));
  // The lookup is a global hook and is taken out before the hosts of this test go away.
  orlith::gfx::gxcore::set_owned_texture_lookup(nullptr);

  morvik::native_scene().reset();
  // The scene host points at configs that are local to this test, so it is uninstalled before they
  // are destroyed.
  morvik::uninstall_scene_host();
}

}  // namespace
}  // namespace bridge_test
