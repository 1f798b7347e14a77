/*
 * These tests check, without the bridge fixture, how guest memory and register writes are turned
 * into identities and copy commands. The identity tests feed the same address repeatedly with
 * changed bytes, epochs or scopes and follow the id and version that come back. The copy test sets
 * raw BP registers and decodes trigger values against them. The hook test goes through the
 * exported functions, which depend on the shared session state, so it sets that state up first and
 * puts it back at the end.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "renderer/orlith/gx/retail_hooks.hpp"
#include "renderer/session/bridge/copy_execute.hpp"
#include "renderer/session/bridge/retail_hooks.hpp"
#include "renderer/session/bridge/retail_identity.hpp"
#include "renderer/session/session_state.hpp"

namespace bridge_test {
namespace {

namespace bridge = morvik::gpu_bridge;
using Identity = morvik::RetailTextureIdentity::Identity;
using Epoch = morvik::RetailTextureIdentity::Epoch;

// An identity is an id for the address and shape together with a version for the contents. The
// calls build on each other, so inserting or reordering one changes the versions and the two
// counts further down.
TEST(RetailTextureIdentity, VersionsChangeExactlyWhenTheBytesOrTheirEpochChange) {
  morvik::RetailTextureIdentity ids;
  std::vector<std::uint8_t> texels(64, 7);
  const Identity first = ids.texture(0x1000, texels, 8, 8, 1, 1, {});
  EXPECT_EQ(first, (Identity{1, 1}));
  EXPECT_EQ(ids.texture(0x1000, texels, 8, 8, 1, 1, {}), first) << "unchanged bytes";
  // The last of the 64 bytes is changed, so a comparison that stopped early would miss it.
  texels[63] = 8;
  EXPECT_EQ(ids.texture(0x1000, texels, 8, 8, 1, 1, {}), (Identity{1, 2})) << "one changed byte";
  EXPECT_EQ(ids.texture(0x1000, texels, 8, 8, 4, 1, {}), (Identity{2, 1})) << "another format is another texture";
  EXPECT_EQ(ids.array(0x1000, texels, {}), (Identity{3, 1})) << "arrays never share a texture's identity";

  // A tracked range answers by its epoch token alone.
  EXPECT_EQ(ids.texture(0x1000, texels, 8, 8, 1, 1, Epoch{true, 40}), (Identity{1, 3}));
  // The bytes change while the token stays 40, so an unchanged version proves that they were not
  // compared. The next token then raises the version although the bytes stayed the same in
  // between.
  texels[0] = 99;
  EXPECT_EQ(ids.texture(0x1000, texels, 8, 8, 1, 1, Epoch{true, 40}), (Identity{1, 3}));
  EXPECT_EQ(ids.texture(0x1000, texels, 8, 8, 1, 1, Epoch{true, 41}), (Identity{1, 4}));
  EXPECT_EQ(ids.texture(0x1000, texels, 8, 8, 1, 1, {}), (Identity{1, 5})) << "tracking lost: compare again";
  // The nine lookups include the array call.
  EXPECT_EQ(ids.lookups(), 9u);
  EXPECT_EQ(ids.reuses(), 2u) << "the unchanged bytes and the unchanged token";

  ids.clear();
  // Numbering goes on at 4 instead of restarting, so an id handed out before the clear can't name
  // a different texture afterwards.
  EXPECT_EQ(ids.texture(0x1000, texels, 8, 8, 1, 1, {}), (Identity{4, 1})) << "new ids after an invalidation";
}

// The last argument is the scope number. Inside one scope the first comparison stands for the
// bytes it covered, which only holds while nobody writes to them.
TEST(RetailTextureIdentity, ArraysReadWhileWritersStopCompareOncePerScope) {
  morvik::RetailTextureIdentity ids;
  std::vector<std::uint8_t> vertices(32, 1);
  const std::span<const std::uint8_t> all{vertices};
  EXPECT_EQ(ids.scoped_array(0x2000, all.first(16), 1), (Identity{1, 1}));
  EXPECT_EQ(ids.scoped_array(0x2000, all.first(8), 1), (Identity{1, 1}));
  EXPECT_EQ(ids.scope_reuses(), 1u);
  // The scope has compared 16 bytes and this call asks for 32, so the id stays and the version
  // rises.
  EXPECT_EQ(ids.scoped_array(0x2000, all, 1), (Identity{1, 2})) << "bytes past the snapshot are new";
  EXPECT_EQ(ids.scoped_array(0x2000, all, 2), (Identity{1, 2})) << "a new scope, the same bytes";
  vertices[3] = 5;
  // The changed byte goes unnoticed in scope 2 and is found in scope 3, where the comparison runs
  // again.
  EXPECT_EQ(ids.scoped_array(0x2000, all, 2), (Identity{1, 2})) << "within a scope nothing is compared twice";
  EXPECT_EQ(ids.scoped_array(0x2000, all, 3), (Identity{1, 3})) << "a change before the compared length";
  // Scope 0 and an empty array are errors, not cache misses.
  EXPECT_THROW(ids.scoped_array(0x2000, all, 0), std::runtime_error);
  EXPECT_THROW(ids.scoped_array(0x2000, {}, 3), std::runtime_error);
}

// A register file that also records which registers were set. That separates a register written as
// 0 from one never written, and the decoder treats the two differently.
struct Bp {
  std::array<std::uint32_t, 256> values{};
  std::array<std::uint8_t, 256> written{};
  void set(std::uint32_t reg, std::uint32_t value) {
    values[reg] = value;
    written[reg] = 1;
  }
  bridge::BpRegisters view() const { return {values, written}; }
};

TEST(CopyExecute, BpRegistersDescribeTheCopy) {
  Bp bp;
  // Positions hold x in the low ten bits and y above them. The size register holds each dimension
  // minus one, and address and stride are in units of 32 bytes, so a stride of 0x280 is stored as
  // 20.
  bp.set(0x49, 0 | 0 << 10);
  bp.set(0x4A, 639 | 527 << 10);  // 640 x 528
  bp.set(0x4B, 0x00123400 / 32);
  bp.set(0x4D, 0x280 / 32);
  bp.set(0x4F, 0x11 | 0x22 << 8);  // red, alpha
  bp.set(0x50, 0x33 | 0x44 << 8);  // blue, green
  bp.set(0x51, 0xABCDEF);
  // Half size, format 6 (RGBA8), clear.
  const bridge::RetailCopy half = bridge::decode_copy_execute(bp.view(), 1u << 9 | 6u << 4 | 1u << 11);
  EXPECT_FALSE(half.display);
  EXPECT_EQ(std::tie(half.command.dest_width, half.command.dest_height), std::make_tuple(320u, 264u));
  EXPECT_EQ(half.command.format, 6u);
  // 320 x 264 texels make 80 x 66 tiles of 4 x 4, at 64 bytes each for RGBA8.
  EXPECT_EQ(half.command.destination_size, 64u * 80 * 66);
  EXPECT_EQ(half.command.destination, 0x00123400u);
  EXPECT_EQ(half.stride, 0x280u);
  EXPECT_EQ(half.command.clear, 1);
  // The result is in red, green, blue, alpha order, while the registers pair red with alpha and
  // blue with green.
  EXPECT_EQ(half.command.clear_color, (std::array<std::uint32_t, 4>{0x11, 0x44, 0x33, 0x22}));
  EXPECT_EQ(half.command.clear_depth, 0xABCDEFu);
  EXPECT_EQ(std::tie(half.command.write_color, half.command.write_alpha, half.command.write_depth,
                     half.command.efb_has_alpha),
            std::make_tuple(std::uint8_t{1}, std::uint8_t{1}, std::uint8_t{1}, std::uint8_t{1}))
      << "unwritten mode registers count as all on";

  // Copy format 13 (bit 3 and 5 in bits 4..6) on a colour EFB becomes RGBA8.
  EXPECT_EQ(bridge::decode_copy_execute(bp.view(), 1u << 3 | 5u << 4).command.format, 6u);
  // Intensity formats keep their number with both intensity bits.
  EXPECT_EQ(bridge::decode_copy_execute(bp.view(), 1u << 4 | 1u << 15 | 1u << 16).command.format, 1u);
  // Without the two intensity bits the same format field gives 40 instead of 1.
  EXPECT_EQ(bridge::decode_copy_execute(bp.view(), 1u << 4).command.format, 40u);
  bp.set(0x43, 3);  // depth EFB
  // On a depth EFB field value 3 becomes 16 + 3 = 19. In the next line bit 3 adds 8 to the 6, and
  // that value of 14 becomes 22.
  EXPECT_EQ(bridge::decode_copy_execute(bp.view(), 3u << 4).command.format, 19u);
  EXPECT_EQ(bridge::decode_copy_execute(bp.view(), 1u << 3 | 6u << 4).command.format, 22u);
  EXPECT_EQ(bridge::decode_copy_execute(bp.view(), 0).command.efb_has_alpha, 0);

  bp.set(0x4E, 128);
  bp.set(0x53, 0x111111);
  bp.set(0x54, 0x222);
  const bridge::RetailCopy display = bridge::decode_copy_execute(bp.view(), 1u << 14 | 1u << 1);
  EXPECT_TRUE(display.display);
  EXPECT_EQ(display.command.format, 15u);
  // Without bit 10 the scale is 128 / 256 = 0.5. With bit 10 it is inverted to 256 / 128 = 2, and
  // a register value of 0 gives 1 instead of a division by zero.
  EXPECT_FLOAT_EQ(display.vertical_scale, 0.5f);
  EXPECT_EQ(std::tie(display.filter.taps_low, display.filter.taps_high), std::make_tuple(0x111111u, 0x222u));
  EXPECT_TRUE(display.filter.clamp_bottom);
  EXPECT_FALSE(display.filter.clamp_top);
  EXPECT_FLOAT_EQ(bridge::decode_copy_execute(bp.view(), 1u << 14 | 1u << 10).vertical_scale, 2.0f);
  bp.set(0x4E, 0);
  EXPECT_FLOAT_EQ(bridge::decode_copy_execute(bp.view(), 1u << 14 | 1u << 10).vertical_scale, 1.0f);
}

TEST(RetailHooks, AreInertWithoutTheRetailPathAndIdentifyGuestTextures) {
  morvik::session::State& s = morvik::session::session();
  // The session state is shared by the whole process, and its config is about to point into a
  // vector local to this test.
  std::vector<std::uint8_t> mem1(0x1800000, 0);
  s.config = MorvikNativeGxConfig{};
  s.config.mem1 = mem1.data();
  s.config.mem1_size = static_cast<std::uint32_t>(mem1.size());
  std::uint32_t id = 0, version = 0;
  s.retail_active = false;
  EXPECT_EQ(morvik_orlith_retail_bp(0x52, 0), 0) << "copy execute while the retail path is off";
  EXPECT_EQ(morvik_orlith_retail_texture(mem1.data() + 0x100, 32, 4, 4, 1, 1, &id, &version), 0);

  s.retail_active = true;
  // Starts the versions afresh, but the test keeps whatever id it gets first and only requires it
  // to stay the same.
  bridge::reset_retail_identity();
  ASSERT_EQ(morvik_orlith_retail_texture(mem1.data() + 0x100, 32, 4, 4, 1, 1, &id, &version), 1);
  const std::uint32_t first_id = id;
  EXPECT_EQ(version, 1u);
  ASSERT_EQ(morvik_orlith_retail_texture(mem1.data() + 0x100, 32, 4, 4, 1, 1, &id, &version), 1);
  EXPECT_EQ(std::tie(id, version), std::make_tuple(first_id, 1u));
  // The texture covers 0x100 to 0x11F, so this byte lies in its middle.
  mem1[0x110] = 1;
  ASSERT_EQ(morvik_orlith_retail_texture(mem1.data() + 0x100, 32, 4, 4, 1, 1, &id, &version), 1);
  EXPECT_EQ(std::tie(id, version), std::make_tuple(first_id, 2u));
  std::vector<std::uint8_t> elsewhere(32);
  EXPECT_EQ(morvik_orlith_retail_texture(elsewhere.data(), 32, 4, 4, 1, 1, &id, &version), 0)
      << "a pointer outside guest memory has no identity";
  // Only 16 of the 32 bytes lie inside guest memory, although the start address is valid.
  EXPECT_EQ(morvik_orlith_retail_texture(mem1.data() + mem1.size() - 16, 32, 4, 4, 1, 1, &id, &version), 0)
      << "a texture running past the end of guest memory";
  // The hook returns 0 here and still stores the value in the sink.
  EXPECT_EQ(morvik_orlith_retail_bp(0x20, 5), 0);
  EXPECT_EQ(s.sink.values[0x20], 5u);
  EXPECT_EQ(morvik_orlith_retail_owned(mem1.data(), 32, 4, 4, 1, 1), nullptr) << "without owned output";
  // The config is cleared before mem1 is destroyed, so no later test finds a pointer to freed
  // memory in it.
  bridge::stop_retail_identity();
  s.retail_active = false;
  s.config = MorvikNativeGxConfig{};
}

}  // namespace
}  // namespace bridge_test
