/*
 * Checks how guest addresses and texture registers turn into host data. Addresses pass through an
 * installed resolver, which the fixture backs with one mebibyte of memory; texture objects are
 * built from register words alone, and palettes come from register writes sent through the command
 * stream. Texture and palette lookups depend on that resolver and on state written earlier, so
 * several tests check the refusal first and then supply what was lacking.
 */
#include "renderer/orlith/gx/guest_address.hpp"

#include "gx_fixture.hpp"

namespace sablon::test {
namespace {

namespace trelk = orlith::gx::trelk;
using orlith::gx::g_gxState;

using GuestAddressTest = GxTest;

u32 g_resolver_calls = 0;
// Reports a single byte whatever size is asked, and counts its calls so a test can tell a refusal
// made before the resolver from one made by it. The byte is static, so the pointer handed out
// stays valid after the return.
bool counting_resolver(void*, u32, u32, trelk::AddressSpace, trelk::ResourceKind, const u8** host, u32* available) {
  ++g_resolver_calls;
  static const u8 byte = 0;
  *host = &byte;
  *available = 1;
  return true;
}

TEST_F(GuestAddressTest, ResolutionFailsWithoutResolverOutSizeOrBytes) {
  const u8 sentinel = 0;
  // Starts non-null, as the size starts at 77, so that the checks can see a failed call overwrite
  // both outputs.
  const u8* host = &sentinel;
  u32 available = 77;
  trelk::clear_guest_address_resolver();
  EXPECT_FALSE(trelk::resolve_guest_address(0x100, 4, trelk::AddressSpace::Physical, trelk::ResourceKind::Array, &host,
                                            &available));
  EXPECT_EQ(host, nullptr);
  EXPECT_EQ(available, 0u);

  g_resolver_calls = 0;
  trelk::set_guest_address_resolver(&counting_resolver, nullptr);
  host = &sentinel;
  EXPECT_FALSE(trelk::resolve_guest_address(0x100, 4, trelk::AddressSpace::Physical, trelk::ResourceKind::Array, &host,
                                            nullptr));
  EXPECT_EQ(host, nullptr);
  EXPECT_FALSE(trelk::resolve_guest_address(0x100, 0, trelk::AddressSpace::Physical, trelk::ResourceKind::Array, &host,
                                            &available));
  // A null size output and a zero length are both refused before the resolver is asked.
  EXPECT_EQ(g_resolver_calls, 0u);
  // Succeeds although one byte is available for the four requested, so success alone does not
  // promise the full length.
  EXPECT_TRUE(trelk::resolve_guest_address(0x100, 4, trelk::AddressSpace::Physical, trelk::ResourceKind::Array, &host,
                                           &available));
  EXPECT_EQ(g_resolver_calls, 1u);
}

// An object described by its registers only: image word 0 with width - 1, height - 1 and format, the
// minification filter and maximum LOD in the mode words.
GXTexObj_ from_registers(u32 width, u32 height, u32 format, u32 min_filter, u32 max_lod_sixteenths) {
  GXTexObj_ obj;
  obj.image0 = (width - 1) | (height - 1) << 10 | format << 20;
  // The register holds the address in units of 32 bytes, so 0x4000 is stored as 0x200.
  obj.image3 = 0x4000 >> 5;
  obj.mode0 = min_filter << 5;
  obj.mode1 = max_lod_sixteenths << 8;
  return obj;
}

TEST_F(GuestAddressTest, GeometryLevelsAndByteSizeOfRegisterTextures) {
  constexpr u32 kI8 = 1, kRgba8 = 6, kNearest = 0, kLinearMipLinear = 6;
  struct Case {
    const char* what;
    GXTexObj_ obj;
    u32 width, height, levels, bytes;
  };
  // Byte sizes in whole tiles: I8 tiles are 8 x 4 texels of one byte, RGBA8 tiles 4 x 4 of four.
  const Case cases[] = {
      {"1024 x 1024 from the image word alone", from_registers(1024, 1024, kI8, kNearest, 0), 1024, 1024, 1,
       1024 * 1024},
      {"mipmapped with a maximum LOD below one level", from_registers(16, 16, kRgba8, kLinearMipLinear, 15), 16, 16, 1,
       16 * 16 * 4},
      {"maximum LOD 2.0 takes three levels", from_registers(16, 16, kRgba8, kLinearMipLinear, 32), 16, 16, 3,
       (16 * 16 + 8 * 8 + 4 * 4) * 4},
      // Sixteen levels asked of an 8 x 8 texture: its chain ends at 1 x 1 after four.
      {"maximum LOD 15 on 8 x 8 stops at the full chain", from_registers(8, 8, kRgba8, kLinearMipLinear, 0xF0), 8, 8, 4,
       (64 + 16 + 16 + 16) * 4},
      {"the longer side decides the chain", from_registers(32, 2, kI8, kLinearMipLinear, 0xFF), 32, 2, 6,
       (4 * 1 + 2 * 1 + 1 + 1 + 1 + 1) * 32},
      {"filters without mipmaps take one level", from_registers(8, 8, kRgba8, kNearest, 0xF0), 8, 8, 1, 256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trelk::texture_width(c.obj), c.width) << c.what;
    EXPECT_EQ(trelk::texture_height(c.obj), c.height) << c.what;
    // The maximum LOD is in sixteenths, and its whole part plus one is the level count: 32 is 2.0
    // and gives three, 15 is below 1.0 and gives one. The full chain caps it, so 32 x 2 asked for
    // sixteen levels stops at six: 32, 16, 8, 4, 2, 1.
    EXPECT_EQ(trelk::texture_level_count(c.obj), c.levels) << c.what;
    // Small levels still fill a whole tile. For 32 x 2 in I8 the six levels take 4 + 2 + 1 + 1 + 1
    // + 1 = 10 tiles of 32 bytes, 320 in all.
    EXPECT_EQ(trelk::texture_byte_size(c.obj), c.bytes) << c.what;
  }
  GXTexObj_ too_wide = from_registers(8, 8, kI8, kNearest, 0);
  // The object's own width takes precedence over the 8 in its image word, and one this large
  // yields a byte size of 0.
  too_wide.width = 0x10000;
  EXPECT_EQ(trelk::texture_byte_size(too_wide), 0u);
}

TEST_F(GuestAddressTest, ResolvedTexturesLoseTheirIdentityAndHostDataIsKept) {
  constexpr u32 kLinearMipNearest = 5;
  GXTexObj_ obj = from_registers(8, 8, 6, kLinearMipNearest, 0);
  // Non-zero identity values, so that the checks below can see them cleared.
  obj.id = 9;
  obj.generation = 4;
  ASSERT_TRUE(trelk::resolve_texture_data(obj));
  EXPECT_EQ(obj.data, memory.at(0x4000));
  EXPECT_EQ(obj.id, 0u);
  EXPECT_EQ(obj.generation, 0u);
  EXPECT_EQ(obj.flags, kObjNoStableIdentity | kTexObjMipmapped);

  // Host data stays, whatever the image address says now.
  obj.image3 = 0x8000 >> 5;
  EXPECT_TRUE(trelk::resolve_texture_data(obj));
  EXPECT_EQ(obj.data, memory.at(0x4000));

  GXTexObj_ unwritten;
  EXPECT_FALSE(trelk::resolve_texture_data(unwritten));
  GXTexObj_ past_memory = from_registers(8, 8, 6, 0, 0);
  // 15 MiB, far past the end of the fixture's memory, so the resolver refuses it and the data
  // pointer stays null.
  past_memory.image3 = 0x00F00000 >> 5;
  EXPECT_FALSE(trelk::resolve_texture_data(past_memory));
  EXPECT_EQ(past_memory.data, nullptr);
  trelk::clear_guest_address_resolver();
  GXTexObj_ no_resolver = from_registers(8, 8, 6, 0, 0);
  EXPECT_FALSE(trelk::resolve_texture_data(no_resolver));
}

TEST_F(GuestAddressTest, TmemPaletteOfAMapNeedsItsRegisterAndALoad) {
  GXTlutObj_ tlut;
  EXPECT_FALSE(trelk::resolve_texture_tlut(0, &tlut)) << "no TLUT register written";
  GxStream map0_at_offset_0;
  map0_at_offset_0.bp(0x98, 0 | 2u << 10);  // TMEM offset 0, RGB5A3 entries
  fifo_process(map0_at_offset_0);
  EXPECT_FALSE(trelk::resolve_texture_tlut(0, &tlut)) << "nothing loaded at the offset";
  GxStream load;
  load.bp(0x64, 0x8000 >> 5).bp(0x65, 0 | 1u << 10);  // one 32-byte line of entries to offset 0
  // Selecting an offset for the map is not enough: the lookup also needs a load recorded at that
  // offset, which the next stream provides.
  fifo_process(load);
  ASSERT_TRUE(trelk::resolve_texture_tlut(0, &tlut));
  EXPECT_EQ(tlut.data, memory.at(0x8000));
  EXPECT_EQ(tlut.format, 2u);
  // Maps run from 0 to 7, so 8 is refused even though a palette is now loaded.
  EXPECT_FALSE(trelk::resolve_texture_tlut(8, &tlut));
  EXPECT_FALSE(trelk::resolve_texture_tlut(0, nullptr));
  EXPECT_EQ(g_gxState.mapTlutTmem[0], 0u);
}

}  // namespace
}  // namespace sablon::test
