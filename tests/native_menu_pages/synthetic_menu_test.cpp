// A synthetic menu, translated with the menu's hook sites, run through the real layer bound as the
// renderer binding binds it: its graphics set up by the graphics library's own initializer, whose scope
// claims them for the layer and retires its set-up writes, its XFB allocated through the layer, then frames begun,
// viewed, drawn, copied and handed off natively, the picture and TextBox panes reached through the page hook of their
// flagged page, the window and the character writer through their compiled-in sites. Slice deadlines at every hook only
// delay the run: memory, draws and counters equal those of a run without them, and the layer's stop lines parse.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../ios/tools.hpp"
#include "machine/dol/dol.hpp"
#include "machine/machine.hpp"
#include "machine/menu_binding.hpp"
#include "native/menu/menu_digests.hpp"
#include "native/menu/menu_frame.hpp"
#include "native/menu/menu_picture_hook.hpp"
#include "native_menu/font_fixture.hpp"
#include "native_menu/layout_fixture.hpp"
#include "native_menu/render_mode.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/overlay_module.hpp"
#include "support/temporary_folder.hpp"

namespace {

using namespace layout_test;

constexpr u32 kViewport = 0x80700000;
constexpr u32 kMode = 0x80700100;
constexpr u32 kVideo = 0x80700200;
constexpr u32 kXfb = 0x80800000;
constexpr u32 kPane = 0x80600000;
constexpr u32 kMaterial = 0x80610000;
constexpr u32 kStorage = 0x80620000;
constexpr u32 kSets = 0x80630000;
constexpr u32 kInfo = 0x80640000;
constexpr u32 kBox = 0x80110000;
constexpr u32 kBoxMaterial = 0x80120000;
constexpr u32 kBoxText = 0x80130000;
constexpr WindowAt kWindow{.pane = 0x80500000,
                           .content = 0x80510000,
                           .frames = 0x80520000,
                           .frame_materials = 0x80530000,
                           .frame_storage = 0x80540000,
                           .content_storage = 0x80550000};
constexpr u32 kWriter = 0x80660000;
constexpr u32 kGlyph = 0x80661000;
constexpr u32 kPosition = 0x80662000;

std::vector<u8> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

u32 symbol(const std::string& name) {
  std::ifstream in(std::string(SABLON_GUEST_DIR) + "/menu_layer.sym");
  std::string address, label;
  while (in >> address >> label) {
    if (label == name) return static_cast<u32>(std::stoul(address, nullptr, 16));
  }
  ADD_FAILURE() << "no symbol " << name;
  return 0;
}

// A call of the frame or text hook, as the wrappers below saw it: its site, whether the slice deadline had
// passed, and whether it yielded (answered non-zero with the PC and the count as they were).
struct HookCall {
  u32 site;
  bool past_deadline;
  bool yielded;
};
std::vector<HookCall> g_hook_calls;

u32 logged(u32 (*hook)(CPUState*, u32), CPUState* cpu, u32 pc) {
  const bool past_deadline = cpu->deadline != 0 && cpu->cycles >= cpu->deadline;
  const u32 at = cpu->pc;
  const u64 cycles = cpu->cycles;
  const u32 result = hook(cpu, pc);
  g_hook_calls.push_back({pc, past_deadline, result != 0 && cpu->pc == at && cpu->cycles == cycles});
  return result;
}

}  // namespace

// The linker sends the hook calls of the translated pages here (the program is linked with --wrap for the
// two hooks' symbols), and the real hooks are reached by their wrapped names.
extern "C" u32 __real__Z20wii_menu_frame_entryP8CPUStatej(CPUState* cpu, u32 pc);
extern "C" u32 __real__Z23wii_menu_text_hook_callP8CPUStatej(CPUState* cpu, u32 pc);
extern "C" u32 __wrap__Z20wii_menu_frame_entryP8CPUStatej(CPUState* cpu, u32 pc) {
  return logged(__real__Z20wii_menu_frame_entryP8CPUStatej, cpu, pc);
}
extern "C" u32 __wrap__Z23wii_menu_text_hook_callP8CPUStatej(CPUState* cpu, u32 pc) {
  return logged(__real__Z23wii_menu_text_hook_callP8CPUStatej, cpu, pc);
}

namespace {

std::vector<u8> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<GcWiiNativeDisplayCopy> g_copies;
u32 fifo(const u8*, u32) { return 1; }
u32 drain() { return 1; }
void status(MorvikNativeGxStatus* out) { out->fifo_bytes = 0; }
u32 complete(u32, u32) { return 1; }
u32 display_copy(const GcWiiNativeDisplayCopy* copy) { return g_copies.push_back(*copy), 1; }

// One run of the menu on a machine of its own, to its end, in slices of `slice` cycles (0: none).
struct MenuRun {
  CPUState cpu{};
  WiiMachine machine{};
  std::vector<std::string> calls;
  std::vector<float> vertices;
  WiiMenuFrameCounters frame{};
  WiiMenuPictureHookCounters picture{};
  WiiMenuTextHookCounters text{};
  std::string stop_lines;
  std::string errors;
  std::vector<HookCall> hook_calls;

  // `changed`: a byte of code flipped after the layer was bound, by a store the runtime sees as a guest's,
  // or, `from_boot`, in memory before anything runs, so that its page never matches its translation
  // (0: none).
  explicit MenuRun(u64 slice, u32 changed = 0, bool from_boot = false) {
    sablon::runtime::reset_native_code();
    EXPECT_TRUE(cpu_init(&cpu, kGcnMem1Size, kGcnMem2Size));
    EXPECT_TRUE(wii_machine_init(&machine, &cpu));
    load();
    WiiMenuCodeDigests digests{};
    EXPECT_TRUE(wii_menu_code_digests_of(&cpu, &digests));
    if (changed != 0 && from_boot) *at(changed) ^= 1;

    recorder() = Recorder{};
    g_copies.clear();
    MorvikNativeGxApi main{};
    main.fifo = fifo;
    main.drain = drain;
    main.status = status;
    GcWiiNativeFrameApi frame_table{};
    frame_table.version = 1;
    frame_table.native_frame_complete = complete;
    frame_table.native_frame_display_copy = display_copy;
    sablon::machine::GxTables tables;
    tables.main = &main;
    tables.render = &kRender;
    tables.gui = &kGui;
    tables.frame = &frame_table;
    const WiiGxHost host = sablon::machine::menu_host(tables, &machine, kWiiMenuTitle, &digests);
    bool bound = false;
    EXPECT_TRUE(sablon::machine::bind_menu_layer(&host, &bound));
    EXPECT_TRUE(bound);
    EXPECT_TRUE(gcn_overlay_module_bind(&cpu, sablon_overlay_module()));
    if (changed != 0 && !from_boot) mem_write8_legacy(&cpu, changed, *at(changed) ^ 1);

    const u32 stop = symbol("_exit");
    g_hook_calls.clear();
    ::testing::internal::CaptureStderr();
    // A changed run may go astray in unproved code: it ends after 2,000,000 cycles in slices.
    const u64 slices = changed == 0 || slice == 0 ? 1'000'000 : 2'000'000 / slice;
    for (u64 guard = 0; guard < slices && cpu.pc != stop && !cpu.halt; ++guard) {
      cpu.deadline = slice == 0 ? 0 : cpu.cycles + slice;
      const GcnRunEnd end = gcn_run(&cpu, stop);
      if (end == GcnRunEnd::kFault || end == GcnRunEnd::kException) break;
    }
    errors = ::testing::internal::GetCapturedStderr();
    hook_calls = g_hook_calls;
    if (changed == 0) {
      EXPECT_EQ(cpu.pc, stop);
      EXPECT_EQ(cpu.halt, 0);
    }
    calls = recorder().calls;
    for (const auto& m : recorder().meshes) vertices.insert(vertices.end(), m.vertices.begin(), m.vertices.end());
    frame = wii_menu_frame_counters();
    picture = wii_menu_picture_hook_counters();
    text = wii_menu_text_hook_counters();
    ::testing::internal::CaptureStdout();
    sablon::machine::unbind_menu_layer(&host);
    stop_lines = ::testing::internal::GetCapturedStdout();
  }
  ~MenuRun() {
    sablon::runtime::reset_native_code();
    wii_machine_destroy(&machine);
    cpu_free(&cpu);
  }

  u8* at(u32 a) {
    u32 available = 0;
    return gcn_mem_resolve(&cpu, a, &available);
  }
  void load() {
    std::string error;
    const std::vector<u8> file = read_file(std::string(SABLON_GUEST_DIR) + "/menu_layer.dol");
    const auto dol = sablon::machine::parse_dol(file, sablon::machine::kWiiDolMemory, error);
    ASSERT_TRUE(dol) << error;
    for (const sablon::machine::DolSection& s : dol->sections) {
      std::memcpy(at(s.address), file.data() + s.file_offset, s.size);
    }
    cpu.pc = dol->entry;
    cpu.msr = 0;
    // The graphics library's context, which its initializer keeps.
    sablon::store_be32(at(0x800000E4), 0x80C80000);
    // The menu's render mode, its viewport record, its video record and a textured picture pane.
    put_menu_render_mode(&cpu, kViewport, kMode);
    sablon::store_be32(at(kVideo), kMode);
    GuestMemory layout;
    const MaterialAt made = material(layout, kMaterial, kStorage, Shape{.maps = 1, .srts = 1, .generators = 1});
    texture_object(layout, made.textures, 1, 8, 4, 0x00400000);
    PaneSpec look;
    look.material = kMaterial;
    look.set_storage = kSets;
    picture_pane(layout, kPane, look);
    draw_info(layout, kInfo);
    // A window of one frame, a TextBox of 30 glyphs of a font of two sheets, and a character writer's
    // style and glyph.
    window_pane(layout, kWindow, {{0, window_frame_material(layout, kWindow, 0, 16)}}, 1);
    font_test::text_box(layout, kBox, kBoxMaterial, kBoxText, kInfo);
    layout.put(kWriter, {0, 0, 0, 0, 255, 255, 255, 255});  // the set-up's colour mapping, no font
    layout.put(kWriter + 8, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128});
    layout.putf(kWriter + 36, 1);  // scale 1, 1
    layout.putf(kWriter + 40, 1);
    layout.put32(kWriter + 56, 1);  // linear filters
    layout.put32(kWriter + 60, 1);
    layout.put32(kGlyph, 0x80200000);
    layout.put(kGlyph + 4, {0, 12, 14, 20});
    layout.put32(kGlyph + 8, 5);  // RGB5A3 sheet of 64 x 32, the glyph at 32, 0
    const u16 geometry[] = {64, 32, 32, 0};
    for (u32 i = 0; i < 4; ++i) layout.put16(kGlyph + 12 + 2 * i, geometry[i]);
    layout.putf(kPosition, 10);
    layout.putf(kPosition + 4, 20);
    layout.putf(kPosition + 8, 0.5f);
    // Everything from the font up; the program's code lies below it.
    constexpr u32 kFrom = font_test::kFont, kTo = 0x80700000;
    std::memcpy(at(kFrom), layout.access().read(&layout, kFrom, kTo - kFrom), kTo - kFrom);
  }
};

TEST(SyntheticMenu, TwoFramesDrawNativelyAndTheSecondUploadsNothing) {
  ASSERT_NE(sablon_overlay_module(), nullptr);
  MenuRun run(0);
  // The graphics were set up by the library's own initializer, which claimed them for the layer.
  EXPECT_EQ(run.frame.initializers, 1u);
  EXPECT_TRUE(wii_menu_machine_graphics_owned_by(&run.machine, kWiiMenuGraphicsOwner));
  // Its XFB was allocated through the layer, at the alignment of output the renderer does not own.
  EXPECT_EQ(sablon::load_be32(run.at(kVideo + 8)), kXfb);
  EXPECT_EQ(run.frame.isolated_buffers, 0u);
  EXPECT_EQ(run.frame.begins, 2u);
  EXPECT_EQ(run.frame.copies, 2u);
  EXPECT_EQ(run.frame.completions, 2u);
  EXPECT_EQ(run.frame.uncovered + run.frame.failed, 0u);
  EXPECT_EQ(run.picture.entries, 4u);
  EXPECT_EQ(run.picture.window_entries, 2u);
  EXPECT_EQ(run.picture.uncovered + run.picture.failed, 0u);
  EXPECT_EQ(run.text.entries, 2u);
  EXPECT_EQ(run.text.char_setups, 2u);
  EXPECT_EQ(run.text.char_glyphs, 2u);
  EXPECT_EQ(run.text.uncovered + run.text.failed, 0u);
  // The first frame uploads the picture's quad, the window's content and four frame parts, the TextBox's
  // six runs of one sheet each (A-H, I-J, the space's alternate glyph, K-P, the space with A-H, I-L) and
  // the glyph's quad; the second draws the same from what it kept.
  std::vector<std::string> first{"create mesh", "draw mesh", "draw mesh"};
  std::vector<std::string> second{"draw mesh", "draw mesh"};
  for (int part = 0; part < 5; ++part) {
    first.insert(first.end(), {"create mesh", "draw mesh"});
    second.emplace_back("draw mesh");
  }
  first.insert(first.end(), 6, "create mesh");
  first.insert(first.end(), 6, "draw gui");
  second.insert(second.end(), 6, "draw gui");
  first.insert(first.end(), {"create mesh", "draw gui"});
  second.emplace_back("draw gui");
  first.insert(first.end(), second.begin(), second.end());
  EXPECT_EQ(run.calls, first);
  EXPECT_EQ(g_copies.size(), 2u);
  // The stand-in bodies, which would write their first word, never ran.
  EXPECT_EQ(sablon::load_be32(run.at(kPane)), kClasses.picture) << "the guest's own picture draw ran";
  EXPECT_EQ(sablon::load_be32(run.at(kBox)), kClasses.text_box) << "the guest's own TextBox draw ran";
  EXPECT_EQ(sablon::load_be32(run.at(kWriter)), 0u) << "the guest's own character writer ran";

  // The six stop lines, read by an outside JSON reader (kept by the lines, so that a build that cannot run
  // Python reads what the Linux build made of the same lines).
  const std::string check =
      "import json,sys\n"
      "lines=[json.loads(l) for l in open(sys.argv[1])]\n"
      "keys=[next(iter(l)) for l in lines]\n"
      "assert keys==['native_menu_sdk_setup','native_menu_frame','native_menu_transforms','native_menu_text',"
      "'native_menu_charwriter','native_menu_picture'],keys\n"
      "s=lines[0]; f=lines[1]; t=lines[3]; c=lines[4]; p=lines[5]\n"
      "assert (s['retired_initialization_writes'],s['retired_texture_binding_writes'],"
      "s['retired_shutdown_padding_writes'])==(4,0,0),s\n"
      "assert (f['initializers'],f['begins'],f['copies'],f['completions'],f['isolated_buffers'],f['uncovered'],"
      "f['failed'])==(1,2,2,2,0,0,0),f\n"
      "assert (t['entries'],t['glyphs'],t['draws'],t['mesh_uploads'],t['uncovered'],t['failed'])==(2,62,14,7,0,0),t\n"
      "assert (c['setups'],c['glyphs'])==(2,2),c\n"
      "assert (p['entries'],p['window_entries'],p['draws'],p['mesh_uploads'],p['uncovered'],p['failed'])=="
      "(4,2,14,6,0,0),p\n";
  const auto checked = sablon::ios::testing::run_kept_tool(
      "python3 check.py lines", {{"check.py", bytes_of(check)}, {"lines", bytes_of(run.stop_lines)}});
  EXPECT_EQ(checked.status, 0) << checked.output << run.stop_lines;
}

TEST(SyntheticMenu, SliceDeadlinesAtEveryHookOnlyDelay) {
  ASSERT_NE(sablon_overlay_module(), nullptr);
  // MEM1 is dumped after each run and the dumps compared by cmp (kept by the dumps, as above).
  const auto dump = [](const MenuRun& run) { return std::vector<u8>(run.cpu.mem1, run.cpu.mem1 + kGcnMem1Size); };
  MenuRun plain(0);
  const std::vector<u8> unsliced = dump(plain);
  for (const u64 slice : {1ull, 2ull, 7ull, 1000ull}) {
    MenuRun sliced(slice);
    SCOPED_TRACE(::testing::Message() << "slice " << slice);
    const auto compared =
        sablon::ios::testing::run_kept_tool("cmp unsliced sliced", {{"unsliced", unsliced}, {"sliced", dump(sliced)}});
    EXPECT_EQ(compared.status, 0) << "MEM1: " << compared.output;
    EXPECT_EQ(sliced.calls, plain.calls);
    EXPECT_EQ(sliced.vertices, plain.vertices);
    EXPECT_EQ(sliced.cpu.cycles, plain.cpu.cycles);
    EXPECT_EQ(std::memcmp(sliced.cpu.gpr, plain.cpu.gpr, sizeof plain.cpu.gpr), 0);
    EXPECT_EQ(sliced.stop_lines, plain.stop_lines);
  }
}

TEST(SyntheticMenu, AHookReachedPastTheSliceDeadlineInsideATranslatedPageWaitsForTheNextSlice) {
  ASSERT_NE(sablon_overlay_module(), nullptr);
  // Three sites are reached inside their translated pages, after the words before them have run: the
  // graphics set-up's call of the initializer and the XFB's allocation (entered at their functions' starts,
  // in the middle of a block) and the character writer's glyph (its page entered at its start, so the
  // block before the site is the page's own translated code). In slices shorter than those words the
  // deadline has passed at the site: the hook yields, and the next slice, entered at the site, does the
  // work. The runs' memory and draws equal an unsliced run's (SliceDeadlinesAtEveryHookOnlyDelay).
  for (const u64 slice : {1ull, 7ull}) {
    const MenuRun run(slice);
    for (const u32 site : {0x815F7CA4u, 0x8133E2D4u, 0x81518144u}) {
      SCOPED_TRACE(::testing::Message() << "slice " << slice << " site " << std::hex << site);
      std::vector<HookCall> calls;
      for (const HookCall& c : run.hook_calls) {
        if (c.site == site) calls.push_back(c);
      }
      ASSERT_GE(calls.size(), 2u);
      EXPECT_TRUE(calls[0].past_deadline);
      EXPECT_TRUE(calls[0].yielded);
      EXPECT_FALSE(calls[1].past_deadline);
      EXPECT_FALSE(calls[1].yielded);
    }
  }
  // Without a deadline no hook yields.
  const MenuRun plain(0);
  for (const HookCall& c : plain.hook_calls) EXPECT_FALSE(c.past_deadline || c.yielded) << std::hex << c.site;
}

TEST(SyntheticMenu, AChangedByteOfProvedCodeStopsTheRun) {
  ASSERT_NE(sablon_overlay_module(), nullptr);
  // A hook proves the code it replaces and refuses a change by name. On the flagged layout page the hook
  // sees every instruction; a translated page whose bytes changed, or differed from its translation from
  // the start, loses its translation and its compiled-in sites, and is flagged for the page hook, which
  // takes its sites to their hooks in their place. `drawn`: the calls the renderer had before.
  struct Case {
    u32 address;
    const char* line;
    std::size_t drawn = 0;
  } cases[] = {
      {0x8152126C + 219, "Native Menu Picture original-function identity mismatch\n"},
      {0x8152126C, "Native Menu Picture original-function identity mismatch\n"},
      {0x8133DE74, "Native Menu frame unsupported: frame begin identity/mode\n"},
      // The frame copy's code ends where the hand-off's proof begins.
      {0x8133DF10, "Native Menu frame unsupported: frame handoff identity\n", 27},
      {0x81362ACC + 127, "Native Menu frame unsupported: orthographic view\n"},
      {0x81521DD8 + 1375, "Native Menu TextBox rejected: Original TextBox function identity mismatch\n", 13},
      {0x8152373C + 319, "Native Menu frame unsupported: Window draw identity\n", 3},
      {0x8133E288, "Native Menu frame unsupported: framebuffer allocation identity/mode\n"},
      {0x8133E288 + 135, "Native Menu frame unsupported: framebuffer allocation identity/mode\n"},
      // The menu's graphics set-up, and the graphics library's pages, proved whole before its initializer may
      // claim the graphics.
      {0x815F7C5C, "Native Menu frame unsupported: graphics initializer storage/identity\n"},
      {0x815F7C5C + 103, "Native Menu frame unsupported: graphics initializer storage/identity\n"},
      {0x81542000 + 9, "Native Menu frame unsupported: graphics initializer storage/identity\n"},
      {0x8154FFFF, "Native Menu frame unsupported: graphics initializer storage/identity\n"},
      {0x81516E34, "Native Menu TextBox rejected: Original CharWriter identity mismatch\n", 25},
      {0x81516E34 + 2647, "Native Menu TextBox rejected: Original CharWriter identity mismatch\n", 25},
      {0x81518144 + 635, "Native Menu TextBox rejected: Original CharWriter identity mismatch\n", 25},
  };
  for (const Case& c : cases) {
    for (const bool from_boot : {false, true}) {
      MenuRun run(1000, c.address, from_boot);
      SCOPED_TRACE(::testing::Message() << std::hex << c.address << (from_boot ? " from boot" : " while bound"));
      EXPECT_EQ(run.cpu.halt, 1);
      EXPECT_EQ(run.errors, c.line);
      EXPECT_EQ(run.calls.size(), c.drawn) << "only what comes before the changed code";
    }
  }
}

TEST(SyntheticMenu, AChangeOutsideTheProvedCodeKeepsTheSitesOfItsPage) {
  ASSERT_NE(sablon_overlay_module(), nullptr);
  // The no-op before the frame begin is on the page of the begin, copy and hand-off sites but in none of
  // their proofs: the page loses its translation, its sites go on through the page hook, whether the byte
  // changed while the layer was bound (in slices of 1000) or differed from the start (slices of 7).
  MenuRun plain(0);
  for (const u64 slice : {1000ull, 7ull}) {
    MenuRun run(slice, 0x8133DE70, slice == 7);
    SCOPED_TRACE(::testing::Message() << "slice " << slice);
    EXPECT_EQ(run.cpu.halt, 0) << run.errors;
    EXPECT_EQ(run.cpu.pc, symbol("_exit"));
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.calls, plain.calls);
    EXPECT_EQ(run.vertices, plain.vertices);
    EXPECT_EQ(run.cpu.cycles, plain.cpu.cycles);
    EXPECT_EQ(run.stop_lines, plain.stop_lines);
  }
}

}  // namespace
