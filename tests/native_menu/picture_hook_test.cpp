// The Picture, Window, TextBox and character-writer hooks on a machine whose memory holds stand-in menu
// code proved against a table of its own bytes, a layout pane built in guest memory and renderer tables
// that record what they are asked: draws inside an owned frame, yields at the slice deadline, the lines
// of refusals and changed code, and the proofs coming back with the bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "font_fixture.hpp"
#include "frame_fixture.hpp"
#include "layout_fixture.hpp"
#include "native/menu/menu_picture_hook.hpp"
#include "native_menu/render_mode.hpp"
#include "runtime/native_code.hpp"
#include "runtime/native_hooks.hpp"

namespace {

using namespace layout_test;

constexpr u32 kViewport = 0x80700200;
constexpr u32 kMode = 0x80700100;
constexpr u32 kPane = 0x80100000;
constexpr u32 kMaterial = 0x80110000;
constexpr u32 kStorage = 0x80120000;
constexpr u32 kSets = 0x80130000;
constexpr u32 kInfo = 0x80140000;
constexpr u32 kLr = 0x81300040;
constexpr u32 kPicture = 0x8152126C;
constexpr u32 kTextBox = 0x81521DD8;
constexpr u32 kSetup = 0x81516E34;
constexpr u32 kGlyph = 0x81518144;

u32 fifo(const u8*, u32) { return 1; }
u32 drain() { return 1; }
void status(MorvikNativeGxStatus* out) { out->fifo_bytes = 0; }
u32 complete(u32, u32) { return 1; }
u32 display_copy(const GcWiiNativeDisplayCopy*) { return 1; }

struct PictureHook : MenuMachineFixture {
  MorvikNativeGxApi main{};
  GcWiiNativeFrameApi frame{};
  WiiGxHost host{};

  void SetUp() override {
    set_up_code(11);
    ASSERT_TRUE(wii_menu_code_digests_of(cpu.get(), &digests));
    // A textured pane with its material and draw information, built apart and copied in.
    GuestMemory layout;
    const MaterialAt made = material(layout, kMaterial, kStorage, Shape{.maps = 1, .srts = 1, .generators = 1});
    texture_object(layout, made.textures, 1, 8, 4, 0x00400000);
    PaneSpec look;
    look.material = kMaterial;
    look.set_storage = kSets;
    picture_pane(layout, kPane, look);
    draw_info(layout, kInfo);
    const u8* built = layout.access().read(&layout, kPane, 0x50000);
    std::memcpy(MenuMachineFixture::at(kPane), built, 0x50000);

    recorder() = Recorder{};
    main.fifo = fifo;
    main.drain = drain;
    main.status = status;
    frame.version = 1;
    frame.native_frame_complete = complete;
    frame.native_frame_display_copy = display_copy;
    host = {.main = &main,
            .render = &kRender,
            .gui = &kGui,
            .frame = &frame,
            .machine = machine.get(),
            .cpu = cpu.get(),
            .boot_title = kWiiMenuTitle,
            .menu_digests = &digests};
    ASSERT_TRUE(wii_menu_picture_hook_start(&host, &kRender, &kGui));
    ASSERT_TRUE(wii_menu_frame_start(&host, &kRender, &frame));
    ASSERT_EQ(wii_menu_machine_claim_graphics(machine.get(), kWiiMenuGraphicsOwner), 1);
    // The menu's render mode and viewport record.
    put_menu_render_mode(cpu.get(), kViewport, kMode);
  }
  void TearDown() override {
    ::testing::internal::CaptureStdout();
    wii_menu_picture_hook_stop();
    ::testing::internal::GetCapturedStdout();
    MenuMachineFixture::TearDown();
  }

  // Frame begin and an orthographic view: an owned frame with a valid view.
  void own_frame() {
    cpu->gpr[3] = kViewport;
    ::testing::internal::CaptureStdout();
    frame_site(0x8133DE74);
    frame_site(0x81362ACC);
    ::testing::internal::GetCapturedStdout();
    WiiMenuView view{};
    ASSERT_EQ(wii_menu_frame_current_view(cpu.get(), &view), 1);
  }
  void frame_site(u32 pc) {
    cpu->pc = pc;
    cpu->lr = kLr;
    ASSERT_EQ(wii_menu_frame_entry(cpu.get(), pc), 1u);
    ASSERT_EQ(cpu->halt, 0) << std::hex << pc;
  }

  struct Call {
    u32 result;
    std::string line;
  };
  // The page hook at `pc` with the pane in r3 and its draw information in r4.
  Call call(u32 pc, u32 r3 = kPane, u32 r4 = kInfo) {
    cpu->pc = pc;
    cpu->lr = kLr;
    cpu->gpr[3] = r3;
    cpu->gpr[4] = r4;
    ::testing::internal::CaptureStderr();
    const u32 result = wii_menu_picture_hook_call(cpu.get(), pc);
    return {result, ::testing::internal::GetCapturedStderr()};
  }
  Call window() {
    cpu->pc = 0x8152373C;
    cpu->lr = kLr;
    cpu->gpr[3] = kPane;
    cpu->gpr[4] = kInfo;
    ::testing::internal::CaptureStderr();
    const u32 result = wii_menu_frame_entry(cpu.get(), 0x8152373C);
    return {result, ::testing::internal::GetCapturedStderr()};
  }
  void change_byte(u32 address) { *at(address) ^= 0x40; }
};

TEST_F(PictureHook, APictureInAnOwnedFrameDrawsAndItsSecondFrameUploadsNothing) {
  own_frame();
  const u64 cycles = cpu->cycles;
  const Call first = call(kPicture);
  EXPECT_EQ(first.result, 1u);
  EXPECT_EQ(first.line, "");
  EXPECT_EQ(cpu->pc, kLr);
  EXPECT_EQ(cpu->cycles, cycles + 1);
  EXPECT_EQ(recorder().meshes.size(), 1u);
  const std::size_t calls = recorder().calls.size();
  EXPECT_EQ(call(kPicture).result, 1u);
  EXPECT_EQ(recorder().meshes.size(), 1u) << "an unchanged pane keeps its mesh";
  EXPECT_EQ(recorder().calls.size(), calls + 1) << "one draw, nothing else";
  EXPECT_EQ(wii_menu_picture_hook_counters().entries, 2u);
  EXPECT_EQ(cpu->halt, 0);

  // The release of the pane drops its mesh; the guest's release still runs.
  EXPECT_EQ(call(0x81520D34).result, 0u);
  EXPECT_EQ(recorder().destroyed, std::vector<u64>{1});

  ::testing::internal::CaptureStdout();
  wii_menu_picture_hook_stop();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "{\"native_menu_text\":\"strict\",\"entries\":0,\"glyphs\":0,\"draws\":0,\"mesh_uploads\":0,"
            "\"uncovered\":0,\"failed\":0}\n"
            "{\"native_menu_charwriter\":1,\"setups\":0,\"glyphs\":0}\n"
            "{\"native_menu_picture\":\"declared-slice\",\"entries\":2,\"window_entries\":0,\"draws\":2,"
            "\"skipped\":0,\"mesh_uploads\":1,\"uncovered\":0,\"failed\":0}\n");
}

TEST_F(PictureHook, ATextBoxInAnOwnedFrameDrawsItsGlyphsAndKeepsItsMeshes) {
  // The font, its sheets and a TextBox of 30 glyphs in place of the picture pane.
  constexpr u32 kBox = 0x80110000, kBoxMaterial = 0x80120000, kText = 0x80130000;
  GuestMemory layout;
  font_test::text_box(layout, kBox, kBoxMaterial, kText, kInfo);
  std::memcpy(at(0x80100000), layout.access().read(&layout, 0x80100000, 0x50000), 0x50000);
  std::memcpy(at(font_test::kTexels), layout.access().read(&layout, font_test::kTexels, 2 * font_test::kSheetBytes),
              2 * font_test::kSheetBytes);
  own_frame();
  const u64 cycles = cpu->cycles;
  const Call first = call(kTextBox, kBox);
  EXPECT_EQ(first.result, 1u);
  EXPECT_EQ(first.line, "");
  EXPECT_EQ(cpu->pc, kLr);
  EXPECT_EQ(cpu->cycles, cycles + 1);
  const std::size_t meshes = recorder().meshes.size();
  EXPECT_GT(meshes, 0u);
  EXPECT_EQ(call(kTextBox, kBox).result, 1u);
  EXPECT_EQ(recorder().meshes.size(), meshes) << "an unchanged TextBox uploads nothing";
  EXPECT_EQ(wii_menu_text_hook_counters().entries, 2u);
  // Its release drops the meshes; the guest's release runs too.
  EXPECT_EQ(call(0x815218E4, kBox).result, 0u);
  EXPECT_EQ(recorder().destroyed.size(), meshes);
  ::testing::internal::CaptureStdout();
  wii_menu_picture_hook_stop();
  const std::string lines = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(lines.find("{\"native_menu_text\":\"strict\",\"entries\":2,\"glyphs\":60,"), std::string::npos) << lines;
}

TEST_F(PictureHook, TheCharacterWriterSetsUpAndDrawsAGlyphInAnOwnedFrame) {
  constexpr u32 kWriter = 0x80160000, kGlyphRecord = 0x80161000;
  const u8 colors[] = {0, 0, 0, 0, 255, 255, 255, 255};  // the set-up's colour mapping, no font
  const u8 corners[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  std::memcpy(at(kWriter), colors, sizeof colors);
  std::memcpy(at(kWriter + 8), corners, sizeof corners);
  put32(kWriter + 36, 0x3F800000);  // scale 1, 1
  put32(kWriter + 40, 0x3F800000);
  put32(kWriter + 56, 1);  // linear filters
  put32(kWriter + 60, 1);
  put32(kGlyphRecord, 0x80200000);
  const u8 glyph[] = {0, 12, 14, 20};
  std::memcpy(at(kGlyphRecord + 4), glyph, sizeof glyph);
  put32(kGlyphRecord + 8, 5);  // RGB5A3 sheet of 64 x 32, the glyph at 32, 0
  const u16 geometry[] = {64, 32, 32, 0};
  for (u32 i = 0; i < 4; ++i) put16(kGlyphRecord + 12 + 2 * i, geometry[i]);
  own_frame();
  const u64 cycles = cpu->cycles;
  EXPECT_EQ(call(kSetup, kWriter).result, 1u);
  EXPECT_EQ(cpu->pc, kLr);
  EXPECT_EQ(cpu->cycles, cycles + 1);
  cpu->fpr[1].ps0 = 10;
  cpu->fpr[2].ps0 = 20;
  cpu->fpr[3].ps0 = 0.5;
  const Call drawn = call(kGlyph, kWriter, kGlyphRecord);
  EXPECT_EQ(drawn.result, 1u);
  EXPECT_EQ(drawn.line, "");
  EXPECT_EQ(cpu->pc, kLr);
  EXPECT_EQ(recorder().meshes.size(), 1u);
  EXPECT_EQ(call(kGlyph, kWriter, kGlyphRecord).result, 1u);
  EXPECT_EQ(recorder().meshes.size(), 1u) << "the same quad draws its kept mesh";
  EXPECT_EQ(wii_menu_text_hook_counters().char_setups, 1u);
  EXPECT_EQ(wii_menu_text_hook_counters().char_glyphs, 2u);
  // A position that is not finite is refused.
  cpu->fpr[2].ps0 = std::numeric_limits<double>::infinity();
  EXPECT_EQ(call(kGlyph, kWriter, kGlyphRecord).line, "Native Menu TextBox rejected: Invalid CharWriter position\n");
  EXPECT_EQ(cpu->halt, 1);
}

TEST_F(PictureHook, AtTheDeadlineAnOwnedFrameYieldsAndAnythingElseLetsTheGuestDraw) {
  // Outside an owned frame the guest draws the picture and the TextBox; the writer needs the frame.
  for (const u32 pc : {kPicture, kTextBox, kSetup, kGlyph}) {
    cpu->deadline = cpu->cycles = 1000;
    const Call c = call(pc);
    if (pc == kPicture || pc == kTextBox) {
      EXPECT_EQ(c.result, 0u) << std::hex << pc;
      EXPECT_EQ(c.line, "") << std::hex << pc;
    } else {
      EXPECT_EQ(c.result, 1u);
      EXPECT_EQ(c.line, "Native Menu TextBox rejected: CharWriter requires an active owned view/model\n");
    }
    cpu->halt = 0;
  }
  cpu->deadline = 0;
  cpu->halt = 0;
  ::testing::internal::CaptureStderr();
  own_frame();
  ::testing::internal::GetCapturedStderr();
  for (const u32 pc : {kPicture, kTextBox, kSetup, kGlyph}) {
    cpu->cycles = 5000;
    cpu->deadline = 5000;
    CPUState before = *cpu;
    before.pc = pc;
    before.lr = kLr;
    before.gpr[3] = kPane;
    before.gpr[4] = kInfo;
    const Call c = call(pc);
    EXPECT_EQ(c.result, 1u) << std::hex << pc;
    EXPECT_EQ(c.line, "") << std::hex << pc;
    EXPECT_EQ(cpu->pc, pc);
    EXPECT_EQ(cpu->cycles, 5000u);
    EXPECT_EQ(std::memcmp(cpu->gpr, before.gpr, sizeof cpu->gpr), 0);
    EXPECT_EQ(cpu->halt, 0);
  }
  EXPECT_EQ(wii_menu_picture_hook_counters().entries, 0u);
  EXPECT_EQ(wii_menu_text_hook_counters().entries, 0u);
  EXPECT_TRUE(recorder().meshes.empty());
  // A deadline of 0 is none.
  cpu->deadline = 0;
  EXPECT_EQ(call(kPicture).result, 1u);
  EXPECT_EQ(cpu->pc, kLr);
}

TEST_F(PictureHook, AChangedByteStopsTheRunAndTheProofReturnsWithTheBytes) {
  own_frame();
  change_byte(kPicture + 219);
  const Call changed = call(kPicture);
  EXPECT_EQ(changed.result, 1u);
  EXPECT_EQ(changed.line, "Native Menu Picture original-function identity mismatch\n");
  EXPECT_EQ(cpu->halt, 1);
  cpu->halt = 0;
  change_byte(kPicture + 219);
  EXPECT_EQ(call(kPicture).result, 1u);
  EXPECT_EQ(cpu->halt, 0);
  // Once proved the function is watched: a change reaches the layer as an invalidation.
  change_byte(kPicture);
  EXPECT_EQ(call(kPicture).line, "") << "still proved until told";
  wii_menu_picture_hook_invalidate(kPicture & 0x1FFFFFFF, 1);
  EXPECT_EQ(call(kPicture).line, "Native Menu Picture original-function identity mismatch\n");
  cpu->halt = 0;

  // The text writer's two ranges: a byte of the second clears its proof only.
  struct Case {
    u32 address;
    WiiMenuDigest range;
  } cases[] = {{kTextBox + 1375, kWiiMenuDigestTextBoxDraw},
               {kSetup + 100, kWiiMenuDigestCharWriter},
               {kGlyph + 635, kWiiMenuDigestCharWriterColor}};
  for (const Case& c : cases) {
    change_byte(c.address);
    wii_menu_picture_hook_invalidate(c.address, 1);
    const Call box = call(kTextBox);
    const Call setup = call(kSetup);
    EXPECT_EQ(box.line.find("Original TextBox function identity mismatch") != std::string::npos,
              c.range == kWiiMenuDigestTextBoxDraw)
        << box.line;
    EXPECT_EQ(setup.line.find("Original CharWriter identity mismatch") != std::string::npos,
              c.range != kWiiMenuDigestTextBoxDraw)
        << setup.line;
    change_byte(c.address);
    wii_menu_picture_hook_invalidate(c.address, 1);
    cpu->halt = 0;
  }
}

TEST_F(PictureHook, RefusalsInAndOutsideTheFrameLayer) {
  // A release before the first proof does nothing.
  EXPECT_EQ(call(0x81520D34).result, 0u);
  // A frame layer without an owned frame: the picture, the window and the TextBox stop the run.
  struct Case {
    u32 pc;
    const char* line;
  } cases[] = {
      {kPicture, "Native Menu Picture has no supported owned view\n"},
      {0x8152373C, "Native Menu Window has no supported owned view\n"},
      {kTextBox, "Native Menu TextBox has no supported owned view\n"},
      {kSetup, "Native Menu TextBox rejected: CharWriter requires an active owned view/model\n"},
  };
  for (const Case& c : cases) {
    const Call got = c.pc == 0x8152373C ? window() : call(c.pc);
    EXPECT_EQ(got.result, 1u);
    EXPECT_EQ(got.line, c.line);
    EXPECT_EQ(cpu->halt, 1);
    cpu->halt = 0;
  }
  own_frame();
  EXPECT_EQ(call(kGlyph).line, "Native Menu TextBox rejected: CharWriter draw before original SetupGX\n");
  cpu->halt = 0;
  // A window whose code changed is its site's failure.
  change_byte(0x8152373C + 319);
  EXPECT_EQ(window().line, "Native Menu frame unsupported: Window draw identity\n");
  cpu->halt = 0;
  change_byte(0x8152373C + 319);
  // Guest graphics left in the gather burst inside an owned frame cannot be drained natively.
  machine->gp.fill = 4;
  EXPECT_EQ(call(kPicture).line, "Native Menu Picture could not drain previous work\n");
  EXPECT_EQ(wii_menu_picture_hook_counters().failed, 1u);
  machine->gp.fill = 0;
  cpu->halt = 0;
  // Another processor is not the owner's.
  CPUState other{};
  EXPECT_EQ(wii_menu_picture_hook_call(&other, kPicture), 0u);
}

TEST_F(PictureHook, WithoutAFrameLayerAPictureFallsBackToTheGuest) {
  ::testing::internal::CaptureStdout();
  wii_menu_frame_stop();
  ::testing::internal::GetCapturedStdout();
  // The guest's GX projection cannot be read from the stand-in memory: the guest draws.
  const Call c = call(kPicture);
  EXPECT_EQ(c.result, 0u);
  EXPECT_EQ(c.line, "");
  EXPECT_EQ(cpu->halt, 0);
  EXPECT_EQ(wii_menu_picture_hook_counters().uncovered, 1u);
  // The character writer without a frame layer counts nothing.
  EXPECT_EQ(call(kSetup).result, 0u);
  EXPECT_EQ(wii_menu_text_hook_counters().uncovered, 0u);
  // A TextBox without a view of its own stops the run.
  const Call box = call(kTextBox);
  EXPECT_EQ(box.result, 1u);
  EXPECT_EQ(box.line.rfind("Native Menu TextBox rejected: ", 0), 0u) << box.line;
}

}  // namespace
