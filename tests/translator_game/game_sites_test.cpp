#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/dol/dol.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/native_hooks.hpp"
#include "runtime/overlay_module.hpp"

// The game layer as this test binds it.
namespace {
struct GameLayer {
  bool bound = false;
  u8 skip = 0;
  u8 frozen = 0;
  u32 spawn_x = 0;
  u32 radius = 0;
  u32 cull = 0;
  u32 lower = 0;
  std::vector<std::pair<u32, u64>> markers;  // PC and cycles the marker saw
  std::vector<u32> value_arguments;          // of the last value hook called
  // The gate and the marker inside loops: what each saw of the loop's registers, and r7 raised by 100.
  bool in_loop = false;
  std::vector<std::vector<u64>> seen;
  // A word that the gate and the marker store over guest code through the guest's write path, where `patch_address` is
  // set.
  u32 patch_address = 0;
  u32 patch_word = 0;
};
GameLayer g_layer;
}  // namespace

u32 wii_menu_frame_entry(CPUState*, u32) { return 0; }
u32 wii_menu_grid_entry(CPUState*, u32) { return 0; }
u32 wii_menu_text_hook_call(CPUState*, u32) { return 0; }
u32 wii_zarn_renderer_hook_call(CPUState* cpu, u32 pc) {
  if (g_layer.patch_address != 0) mem_write32_legacy(cpu, g_layer.patch_address, g_layer.patch_word);
  if (g_layer.in_loop) {
    g_layer.seen.push_back({cpu->gpr[6], cpu->ctr, cpu->pc, pc, cpu->cycles});
    cpu->gpr[7] += 100;
  }
  return 0;
}
void wii_zarn_renderer_frame_marker(CPUState* cpu, u32) {
  if (g_layer.patch_address != 0) mem_write32_legacy(cpu, g_layer.patch_address, g_layer.patch_word);
  g_layer.markers.emplace_back(cpu->pc, cpu->cycles);
  if (g_layer.in_loop) {
    g_layer.seen.push_back({cpu->gpr[6], cpu->ctr});
    cpu->gpr[7] += 100;
  }
}
u8 wii_zarn_mods_skip_remote_warning(CPUState*) { return g_layer.skip; }
u8 wii_zarn_mods_stage_frozen(CPUState*) { return g_layer.frozen; }
bool wii_zarn_value_hooks_bound(CPUState*) { return g_layer.bound; }
u32 wii_zarn_renderer_bird_spawn_x(CPUState*, u32 position, u32 offset) {
  g_layer.value_arguments = {position, offset};
  return g_layer.spawn_x;
}
u32 wii_zarn_renderer_bird_cull_distance(CPUState*, u32 r29, u32 r3) {
  g_layer.value_arguments = {r29, r3};
  return g_layer.cull;
}
u32 wii_zarn_renderer_spawn_radius() { return g_layer.radius; }
u32 wii_zarn_renderer_spawn_lower(CPUState*, u32 r4, u32 r17) {
  g_layer.value_arguments = {r4, r17};
  return g_layer.lower;
}
u32 wii_zarn_renderer_spawn_upper(CPUState*, u32, u32) { return 0; }

namespace sablon::testing {
namespace {

class GameSites : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::reset_native_code();
    ASSERT_TRUE(cpu_init(&cpu, kGcnMem1Size, kGcnMem2Size));
    g_layer = {};
    cpu.lr = 0x80004444;
  }
  void TearDown() override { cpu_free(&cpu); }

  // Runs the page holding `pc` from there.
  void enter(u32 pc, u64 cycles = 0) {
    const GcnOverlayModule* m = sablon_overlay_module();
    for (u32 i = 0; i < m->page_count; ++i) {
      if (pc - m->pages[i].page_start < 0x1000) {
        cpu.pc = pc;
        cpu.cycles = cycles;
        m->variants[m->pages[i].first_variant].function(&cpu);
        return;
      }
    }
    FAIL() << "no page for " << std::hex << pc;
  }
  CPUState cpu{};
};

TEST_F(GameSites, SkipSiteContinuesPastTheWarningUncharged) {
  enter(0x8002B4D0);
  EXPECT_EQ(cpu.gpr[3], 1u);
  EXPECT_EQ(cpu.gpr[5], 9u);
  EXPECT_EQ(cpu.cycles, 4u + 112 + 2);
  g_layer.skip = 1;
  cpu.gpr[3] = cpu.gpr[4] = cpu.gpr[5] = 0;
  enter(0x8002B4D0);
  EXPECT_EQ(cpu.gpr[3], 0u) << "0x8002B4D8 neither ran";
  EXPECT_EQ(cpu.gpr[4], 0u) << "nor did what follows it";
  EXPECT_EQ(cpu.gpr[5], 9u);
  EXPECT_EQ(cpu.cycles, 2u + 2) << "the skipped instructions are not charged";
  EXPECT_EQ(cpu.pc, 0x80004444u);
}

TEST_F(GameSites, FrozenStageSetsR31BeforeItsTest) {
  enter(0x80089F8C);
  EXPECT_EQ(gcn_cr_field(&cpu, 0), 0x2u) << "r31 is 0: EQ";
  g_layer.frozen = 1;
  enter(0x80089F8C);
  EXPECT_EQ(cpu.gpr[31], 1u);
  EXPECT_EQ(gcn_cr_field(&cpu, 0), 0x4u) << "r31 is 1: GT";
  EXPECT_EQ(cpu.cycles, 3u) << "the site is part of its instruction";
}

TEST_F(GameSites, ValueSitesRunTheGuestInstructionUntilTheLayerIsBound) {
  struct Case {
    u32 site;
    u32 a_register, a;
    u32 b_register, b;  // b_register 0: the site passes a constant, `b`
    u32 guest_r0;       // what the guest's own instruction leaves in r0
    u32* answer;
  };
  const Case cases[] = {
      {0x8006DBB8, 3, 0x100, 0, 0x7FFF, 0x100 + 0x7FFF, &g_layer.spawn_x},  // r0 = r3 + 0x7FFF
      {0x800EA358, 4, 0x300, 17, 0x100, 0x200, &g_layer.lower},             // r0 = r4 - r17
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.site);
    g_layer = {};
    cpu.gpr[c.a_register] = c.a;
    if (c.b_register != 0) cpu.gpr[c.b_register] = c.b;
    enter(c.site);
    EXPECT_EQ(cpu.gpr[0], c.guest_r0) << "unbound: the guest's own instruction";
    EXPECT_TRUE(g_layer.value_arguments.empty());
    g_layer.bound = true;
    *c.answer = 0x1234;
    enter(c.site);
    EXPECT_EQ(cpu.gpr[0], 0x1234u);
    EXPECT_EQ(g_layer.value_arguments, (std::vector<u32>{c.a, c.b}));
    EXPECT_EQ(cpu.cycles, 2u);
  }
}

TEST_F(GameSites, CullSiteReplacesR3BeforeTheComparison) {
  cpu.gpr[29] = 0x55;
  cpu.gpr[3] = 0x900;
  enter(0x8006EB24);
  EXPECT_EQ(gcn_cr_field(&cpu, 0), 0x4u) << "unbound: 0x900 against 0x800";
  EXPECT_TRUE(g_layer.value_arguments.empty());
  g_layer.bound = true;
  g_layer.cull = 0x10;
  enter(0x8006EB24);
  EXPECT_EQ(g_layer.value_arguments, (std::vector<u32>{0x55, 0x900}));
  EXPECT_EQ(cpu.gpr[3], 0x10u);
  EXPECT_EQ(gcn_cr_field(&cpu, 0), 0x8u) << "the comparison takes the hook's r3";
  EXPECT_EQ(cpu.cycles, 2u) << "the site is part of its instruction";
}

TEST_F(GameSites, RadiusSitesAddAndCompareWithTheRadius) {
  g_layer.bound = true;
  g_layer.radius = 10;
  cpu.gpr[3] = 25;  // r0 = 25 + 10 = 35, compared with 2 * 10 = 20: greater
  enter(0x800EA758);
  EXPECT_EQ(cpu.gpr[0], 35u);
  EXPECT_EQ(gcn_cr_field(&cpu, 0), 0x4u);
  cpu.gpr[3] = 5;  // 15 against 20: less
  enter(0x800EA758);
  EXPECT_EQ(gcn_cr_field(&cpu, 0), 0x8u);
}

TEST_F(GameSites, MarkerSeesTheStateOfTheLastStore) {
  enter(0x8009DE38, 40);
  ASSERT_EQ(g_layer.markers.size(), 1u);
  EXPECT_EQ(g_layer.markers[0], std::make_pair(0x8009DE38u, u64{40})) << "nothing is stored for a marker";
  EXPECT_EQ(cpu.gpr[6], 3u);
  EXPECT_EQ(cpu.pc, 0x80004444u) << "the hooked return still runs";
}

// A gate and a marker inside loops that keep their registers in the host: each hook sees the loop's
// registers and CTR as they stand in that round, and the loop goes on with what the hook changed. Each
// round adds 1 to r6, the hook 100 to r7; the gate's loop then adds 2 to r7 and r7 to r6, the marker's r6
// to r7.
TEST_F(GameSites, HooksInsideALoopSeeAndChangeTheRegistersTheLoopKeeps) {
  g_layer.in_loop = true;
  cpu.gpr[5] = 5;
  enter(0x80083720);
  EXPECT_EQ(cpu.gpr[6], 1535u);
  EXPECT_EQ(cpu.gpr[7], 510u);
  // The gate saw r6, CTR, the state's PC, the site and the cycles so far.
  ASSERT_EQ(g_layer.seen.size(), 5u);
  EXPECT_EQ(g_layer.seen[0], (std::vector<u64>{1, 5, 0x80083730, 0x80083730, 4}));
  EXPECT_EQ(g_layer.seen[4], (std::vector<u64>{1025, 1, 0x80083730, 0x80083730, 4 + 4 * 6}));

  g_layer.seen.clear();
  cpu.gpr[5] = 3;
  cpu.gpr[6] = cpu.gpr[7] = 0;
  enter(0x8009DCB0);
  EXPECT_EQ(cpu.gpr[6], 3u);
  EXPECT_EQ(cpu.gpr[7], 306u);
  // The marker saw r6 and CTR.
  EXPECT_EQ(g_layer.seen, (std::vector<std::vector<u64>>{{1, 3}, {2, 2}, {3, 1}}));
}

// A gate or a marker whose hook stores over its page's code, over the word after the site or over the site's
// own instruction, which runs after the hook: the page no longer has that code, and the word runs in its new
// form, as the interpreter runs it once the page is unbound. Each loop runs one round: the gate's r6 = 1,
// then r7 = 2 at the site and r6 += r7 after it; the marker's r6 = 1, then r7 += r6 at the site.
TEST_F(GameSites, AHookThatWritesOverItsPagesCodeRunsTheNewWord) {
  struct Case {
    u32 entry;
    u32 address;
    u32 word;
    u32 r6, r7;
  };
  const Case cases[] = {
      {0x80083720, 0x80083734, 0x38C0004D, 77, 2},  // the gate: li 6, 77 over the add after the site
      {0x80083720, 0x80083730, 0x38E70005, 6, 5},   // addi 7, 7, 5 over the site's own addi
      {0x8009DCB0, 0x8009DCB8, 0x38E70009, 1, 9},   // the marker: addi 7, 7, 9 over the site's own add
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.address);
    std::ifstream in(std::string(SABLON_GUEST_DIR) + "/game_sites.dol", std::ios::binary);
    const std::vector<u8> file{std::istreambuf_iterator<char>(in), {}};
    std::string error;
    const auto dol = machine::parse_dol(file, machine::kWiiDolMemory, error);
    ASSERT_TRUE(dol) << error;
    for (const machine::DolSection& s : dol->sections) {
      u32 available = 0;
      std::memcpy(gcn_mem_resolve(&cpu, s.address, &available), file.data() + s.file_offset, s.size);
    }
    ASSERT_TRUE(gcn_overlay_module_bind(&cpu, sablon_overlay_module()));
    g_layer = {};
    g_layer.patch_address = c.address;
    g_layer.patch_word = c.word;
    cpu.pc = c.entry;
    cpu.gpr[5] = 1;
    cpu.gpr[6] = cpu.gpr[7] = 0;
    EXPECT_EQ(gcn_run(&cpu, cpu.lr), GcnRunEnd::kStopPc);
    EXPECT_GT(gcn_dispatch_stats(&cpu).native_calls, 0u);
    EXPECT_EQ(cpu.gpr[6], c.r6);
    EXPECT_EQ(cpu.gpr[7], c.r7);
    cpu_free(&cpu);
    cpu = {};
    ASSERT_TRUE(cpu_init(&cpu, kGcnMem1Size, kGcnMem2Size));
    cpu.lr = 0x80004444;
  }
}

}  // namespace
}  // namespace sablon::testing
