// The layout drawing context: views from the guest's GX state, meshes kept per key, submission by
// material family and the forgetting of panes.
#include <gtest/gtest.h>

#include <memory>

#include "layout_fixture.hpp"

namespace {

using namespace layout_test;

// Addresses the guest objects are written to. They are spaced well apart, so the pane, its
// material, the material's storage and the draw info do not overlap in the fixture's memory.
constexpr u32 kGxBlock = 0x81000000;
constexpr u32 kPane = 0x80100000;
constexpr u32 kMaterial = 0x80200000;
constexpr u32 kStorage = 0x80300000;
constexpr u32 kInfo = 0x80010000;

// unique_ptr does not call its deleter on null, so a context that create refused needs no special
// care. A non-null context is destroyed at the end of its test, before the guest memory declared
// above it.
struct ContextDeleter {
  void operator()(WiiMenuNative* c) const { wii_menu_native_destroy(c); }
};
using Context = std::unique_ptr<WiiMenuNative, ContextDeleter>;

// Writes a complete, drawable GX state, so a test can spoil one field and know which one caused
// the refusal. The global at 0x81695618 holds the block's address, and the fields are found from
// there. Type 1 is orthographic and 0 is perspective.
void gx_state(GuestMemory& m, u32 type) {
  m.put32(0x81695618, kGxBlock);
  m.put32(kGxBlock + 0x528, type);
  // The six values are scale and offset pairs for x, y and z. The projection type decides which
  // matrix column the x and y offsets go to.
  const float p[6] = {0.5f, -1, 0.25f, 1, -0.125f, 0};
  for (u32 i = 0; i < 6; ++i) m.putf(kGxBlock + 0x52C + 4 * i, p[i]);
  // Viewport as x, y, width, height, near and far, so the width lies at 0x544 + 8 = 0x54C, the
  // field the refusal table sets to zero.
  const float viewport[6] = {0, 0, 640, 528, 0, 1};
  for (u32 i = 0; i < 6; ++i) m.putf(kGxBlock + 0x544 + 4 * i, viewport[i]);
  // GX biases scissor corners by 342 and packs x above y: 342 - 342 = 0 and 352 - 342 = 10.
  m.put32(kGxBlock + 0x148, 342u << 12 | 352u);       // x 0, y 10
  // The far corner is inclusive: 981 - 342 + 1 = 640 wide and 869 - 352 + 1 = 518 high.
  m.put32(kGxBlock + 0x14C, 981u << 12 | 869u);       // 640 x 518
  m.put32(kGxBlock + 0x220, 0x18);                    // colour and alpha update
  m.put32(kGxBlock + 0x228, 3u << 1 | 1u | 1u << 4);  // less-or-equal, test and write
}

TEST(LayoutView, ReadsTheGuestsProjectionViewportScissorAndDepth) {
  GuestMemory m;
  gx_state(m, 1);
  const WiiMenuGuestAccess access = m.access();
  WiiMenuView v{};
  // Starts non-empty, so the check for an empty string proves that a successful read clears the
  // message.
  char message[64] = "x";
  ASSERT_EQ(wii_menu_picture_sdk_view(&access, &v, message, sizeof message), 1) << message;
  EXPECT_STREQ(message, "");
  // Row by row, the orthographic offsets -1 and 1 stand in the fourth column and the last row is 0
  // 0 0 1, which leaves w at 1.
  const float orthographic[16] = {0.5f, 0, 0, -1, 0, 0.25f, 0, 1, 0, 0, -0.125f, 0, 0, 0, 0, 1};
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(v.projection[i], orthographic[i]) << i;
  EXPECT_EQ(v.viewport_width, 640);
  EXPECT_EQ(v.depth_far, 1);
  EXPECT_EQ(v.scissor_x, 0);
  EXPECT_EQ(v.scissor_y, 10);
  EXPECT_EQ(v.scissor_width, 640);
  EXPECT_EQ(v.scissor_height, 518);
  EXPECT_EQ(v.depth_flags, kGcWiiNativeDrawDepthTest | kGcWiiNativeDrawDepthWrite);
  EXPECT_EQ(v.depth_function, 3u);

  // The same six numbers with type 0. The x and y offsets move to the third column, where they are
  // multiplied by z, and the last row becomes 0 0 -1 0, so that w is -z.
  gx_state(m, 0);
  ASSERT_EQ(wii_menu_picture_sdk_view(&access, &v, message, sizeof message), 1) << message;
  const float perspective[16] = {0.5f, 0, -1, 0, 0, 0.25f, 1, 0, 0, 0, -0.125f, 0, 0, 0, -1, 0};
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(v.projection[i], perspective[i]) << i;
}

// Each case changes one word of an otherwise valid state and expects result 0 with a message of
// its own. 0x7FC00000 is a quiet NaN, and a zero far corner lies before the near corner, which
// gives a negative scissor size.
TEST(LayoutView, RefusesStateItCannotDrawNatively) {
  struct Case {
    u32 field;
    u32 value;
    const char* message;
  } cases[] = {
      {0x528, 2, "Unsupported Wii Menu projection"},
      {0x220, 0x08, "Wii Menu inherited write masks need qualification"},
      {0x224, 0x100, "Wii Menu constant destination alpha needs qualification"},
      {0x228, 1u << 1 | 1u, "Wii Menu depth comparison needs a native shader family"},  // less
      {0x54C, 0, "Invalid Wii Menu view"},                                              // width 0
      {0x52C, 0x7FC00000, "Nonfinite Wii Menu geometry"},
      {0x14C, 0, "Invalid Wii Menu view"},  // scissor without area
  };
  for (const Case& c : cases) {
    // Fresh memory for each case, so that a spoiled field cannot carry over into the next one.
    GuestMemory m;
    gx_state(m, 1);
    m.put32(kGxBlock + c.field, c.value);
    const WiiMenuGuestAccess access = m.access();
    WiiMenuView v{};
    char message[96];
    EXPECT_EQ(wii_menu_picture_sdk_view(&access, &v, message, sizeof message), 0) << c.message;
    EXPECT_STREQ(message, c.message);
  }
  GuestMemory unmapped;
  const WiiMenuGuestAccess access = unmapped.access();
  WiiMenuView v{};
  char message[96];
  EXPECT_EQ(wii_menu_picture_sdk_view(&access, &v, message, sizeof message), 0);
  EXPECT_STREQ(message, "Unreadable Wii Menu object range");  // the block pointer is 0
  // A missing output is refused by result and message too, even though the memory behind this
  // access could not be read either.
  EXPECT_EQ(wii_menu_picture_sdk_view(&access, nullptr, message, sizeof message), 0);
  EXPECT_STREQ(message, "Missing native Wii Menu view input");
}

// A plain pane of vertex colours, no texture: drawn through the render table.
void plain_picture(GuestMemory& m, u32 pane, std::array<u8, 4> color = {255, 255, 255, 255}) {
  // Writes to fixed addresses, so a second call with another colour changes just the vertex
  // colours, and what follows can be put down to the mesh contents.
  material(m, kMaterial, kStorage, Shape{});
  PaneSpec s;
  s.material = kMaterial;
  for (auto& c : s.colors) c = color;
  picture_pane(m, pane, s);
  draw_info(m, kInfo);
}

// The mesh is kept under the pane's key together with what was uploaded, and a draw compares
// before it uploads. The three stages are an unchanged pane, a recoloured one and a refused
// upload.
TEST(LayoutSubmission, UploadsAQuadOnceAndAgainOnlyWhenItChanges) {
  GuestMemory m;
  WiiMenuGuestAccess access;
  Context c{context_with_all_tables(m, access)};
  plain_picture(m, kPane);
  const WiiMenuView view = plain_view();
  ASSERT_EQ(wii_menu_native_draw_picture(c.get(), kPane, kInfo, &view), 1) << c->status.last_error;
  ASSERT_EQ(wii_menu_native_draw_picture(c.get(), kPane, kInfo, &view), 1);
  EXPECT_EQ(recorder().calls, (std::vector<std::string>{"create mesh", "draw mesh", "draw mesh"}));
  ASSERT_EQ(recorder().meshes.size(), 1u);
  // Nine floats a vertex: x, y, z, then red, green, blue, alpha, then u and v. The corners go
  // around the quad: (0,0), (100,0), (100,40), (0,40). White arrives as 1, so bytes are divided by
  // 255. Without a texture, u and v stay 0.
  const std::vector<float> expected = {0,   0,  0, 1, 1, 1, 1, 0, 0, 100, 0,  0, 1, 1, 1, 1, 0, 0,
                                       100, 40, 0, 1, 1, 1, 1, 0, 0, 0,   40, 0, 1, 1, 1, 1, 0, 0};
  EXPECT_EQ(recorder().meshes[0].vertices, expected);
  EXPECT_EQ(recorder().last_draw.mesh_id, 1u);

  plain_picture(m, kPane, {255, 0, 255, 255});
  recorder().calls.clear();
  ASSERT_EQ(wii_menu_native_draw_picture(c.get(), kPane, kInfo, &view), 1);
  // The new mesh exists before the old one goes.
  EXPECT_EQ(recorder().calls, (std::vector<std::string>{"create mesh", "destroy 1", "draw mesh"}));
  EXPECT_EQ(recorder().last_draw.mesh_id, 2u);

  // A refusal by the renderer gives -1, unlike the 0 for a picture that cannot be drawn with the
  // tables at hand. Since the new mesh is made first, the failure leaves mesh 2 and its remembered
  // contents in place.
  plain_picture(m, kPane, {0, 0, 0, 255});
  recorder().refuse_create = true;
  EXPECT_EQ(wii_menu_native_draw_picture(c.get(), kPane, kInfo, &view), -1);
  EXPECT_STREQ(c->status.last_error, "Native Wii Menu mesh creation failed");
  recorder().refuse_create = false;
  // Back to the colours mesh 2 was made from, so the comparison matches and nothing is uploaded.
  plain_picture(m, kPane, {255, 0, 255, 255});
  recorder().calls.clear();
  ASSERT_EQ(wii_menu_native_draw_picture(c.get(), kPane, kInfo, &view), 1);
  EXPECT_EQ(recorder().calls, (std::vector<std::string>{"draw mesh"}));  // mesh 2 was kept
  EXPECT_EQ(recorder().last_draw.mesh_id, 2u);

  WiiMenuNativeStatus status{};
  wii_menu_native_status(c.get(), &status);
  // Two white draws, one recoloured and one after the refusal make 4. Two uploads succeeded, and
  // replacing the first mesh leaves one alive. The last success also cleared the error text, while
  // the failure count stays.
  EXPECT_EQ(status.draws_submitted, 4u);
  EXPECT_EQ(status.meshes_created, 2u);
  EXPECT_EQ(status.failures, 1u);
  EXPECT_EQ(status.live_meshes, 1u);
  EXPECT_STREQ(status.last_error, "");
}

// An empty scissor would show nothing, so the call reports success without reaching the renderer
// and counts a skip, not a failure. Either side being zero is enough. Reading such a scissor from
// the guest state is refused instead.
TEST(LayoutSubmission, AViewWithoutScissorAreaSkipsThePicture) {
  GuestMemory m;
  WiiMenuGuestAccess access;
  Context c{context_with_all_tables(m, access)};
  plain_picture(m, kPane);
  for (auto [w, h] : {std::pair{0, 528}, {640, 0}}) {
    WiiMenuView view = plain_view();
    view.scissor_width = w;
    view.scissor_height = h;
    EXPECT_EQ(wii_menu_native_draw_picture(c.get(), kPane, kInfo, &view), 1);
  }
  EXPECT_TRUE(recorder().calls.empty());
  EXPECT_EQ(c->status.pictures_skipped, 2u);
  EXPECT_EQ(c->status.failures, 0u);
}

TEST(LayoutSubmission, DepthAlwaysPassesWithoutATest) {
  GuestMemory m;
  WiiMenuGuestAccess access;
  Context c{context_with_all_tables(m, access)};
  plain_picture(m, kPane);
  WiiMenuView view = plain_view();
  // GX compare numbers: 1 is less, 3 less-or-equal, 7 always. Always has a draw flag of its own
  // and needs no depth test flag.
  view.depth_function = 7;
  ASSERT_EQ(wii_menu_native_draw_picture(c.get(), kPane, kInfo, &view), 1);
  EXPECT_EQ(recorder().last_draw.flags, kGcWiiNativeDrawBlend | kGcWiiNativeDrawDepthAlways);
  // With the test switched on, the comparison counts. The draw checks it again, because a view
  // need not come from the guest state reader.
  view.depth_flags = kGcWiiNativeDrawDepthTest;
  view.depth_function = 1;
  EXPECT_EQ(wii_menu_native_draw_picture(c.get(), kPane, kInfo, &view), 0);
  EXPECT_STREQ(c->status.last_error, "Wii Menu depth comparison needs a native shader family");
}

TEST(LayoutSubmission, ForgettingAPaneRemovesItsPartsAndTilesOnly) {
  GuestMemory m;
  WiiMenuGuestAccess access;
  Context c{context_with_all_tables(m, access)};
  plain_picture(m, kPane);
  const WiiMenuView view = plain_view();
  WiiMenuPicture p{};
  char message[96];
  // Prepared once and submitted under seven keys. Equal contents are not shared between keys, so
  // each key gets its own mesh, numbered 1 to 7 in the order of the list.
  ASSERT_EQ(wii_menu_picture_prepare(&access, kPane, kInfo, &view, &p, message, sizeof message), 1) << message;
  constexpr u32 kOther = kPane + 0x100;
  const u64 keys[] = {wii_menu_picture_key(kPane, 0), wii_menu_picture_key(kPane, 8),  wii_menu_tile_key(kPane, 0),
                      wii_menu_tile_key(kPane, 255),  wii_menu_picture_key(kOther, 0), wii_menu_tile_key(kOther, 1),
                      wii_menu_picture_key(kPane, 9)};
  for (u64 key : keys) ASSERT_EQ(wii_menu_native_submit_prepared(c.get(), key, &p), 1);
  // Meshes 3 and 4 are the pane's tiles 0 and 255, the ends of the tile range; 1 and 2 are its
  // parts 0 and 8, the ends of the part range. Meshes 5, 6 and 7 stay.
  wii_menu_native_forget_picture(c.get(), kPane);
  EXPECT_EQ(recorder().destroyed, (std::vector<u64>{3, 4, 1, 2}));  // tiles first, then parts 0..8
  EXPECT_EQ(c->status.live_meshes, 3u);
  EXPECT_TRUE(c->meshes.contains(wii_menu_picture_key(kOther, 0)));
  EXPECT_TRUE(c->meshes.contains(wii_menu_tile_key(kOther, 1)));
  EXPECT_TRUE(c->meshes.contains(wii_menu_picture_key(kPane, 9)));  // past the nine parts
}

TEST(LayoutSubmission, AMissingTableRefusesBeforeAnyUpload) {
  GuestMemory m;
  // The recorder is shared by the tests, so it is cleared by hand here; calls left from an earlier
  // test would spoil the check that nothing was called.
  recorder() = Recorder{};
  const WiiMenuGuestAccess access = m.access();
  Context c{wii_menu_native_create(&access, &kRender)};
  ASSERT_NE(c, nullptr);
  plain_picture(m, kPane);
  // Must follow plain_picture, which writes the material this register belongs to.
  color_register(m, MaterialAt{kMaterial}, 1, {128, 255, 255, 255});  // needs the two-colour draw
  const WiiMenuView view = plain_view();
  EXPECT_EQ(wii_menu_native_draw_picture(c.get(), kPane, kInfo, &view), 0);
  EXPECT_STREQ(c->status.last_error, "Native GUI material backend unavailable");
  EXPECT_TRUE(recorder().calls.empty());
  EXPECT_EQ(c->status.failures, 1u);

  // Binding the table later is enough: the same context then draws the same pane. The register
  // written above arrives as color2, with red 128, while color1 has red 0.
  ASSERT_EQ(wii_menu_native_gui(c.get(), &kGui), 1);
  ASSERT_EQ(wii_menu_native_draw_picture(c.get(), kPane, kInfo, &view), 1) << c->status.last_error;
  EXPECT_EQ(recorder().last_gui.color2.r, 128u);
  EXPECT_EQ(recorder().last_gui.color2.g, 255u);
  EXPECT_EQ(recorder().last_gui.color1.r, 0u);
}

TEST(LayoutSubmission, TablesBindOnlyWhenWhole) {
  GuestMemory m;
  const WiiMenuGuestAccess access = m.access();
  // Changes go to copies, so the shared tables stay whole for the other tests. A null entry, an
  // unexpected version or a missing guest reader each make create return null.
  GcWiiNativeRenderApi render = kRender;
  render.draw_native_mesh = nullptr;
  EXPECT_EQ(wii_menu_native_create(&access, &render), nullptr);
  render = kRender;
  render.version = 2;
  EXPECT_EQ(wii_menu_native_create(&access, &render), nullptr);
  const WiiMenuGuestAccess no_reader{nullptr, nullptr, nullptr};
  EXPECT_EQ(wii_menu_native_create(&no_reader, &kRender), nullptr);

  Context c{wii_menu_native_create(&access, &kRender)};
  GcWiiNativeGuiEffectsApi effects = kEffects;
  effects.draw_gui_add = nullptr;
  // A refused table leaves the binding as it was, here null, so a later draw cannot reach a
  // half-filled table.
  EXPECT_EQ(wii_menu_native_gui_effects(c.get(), &effects), 0);
  EXPECT_EQ(c->gui_effects, nullptr);
  GcWiiNativeGuiProgramApi program = kProgram;
  program.version = 0;
  EXPECT_EQ(wii_menu_native_gui_program(c.get(), &program), 0);
  EXPECT_EQ(wii_menu_native_gui_mask(nullptr, &kMask), 0);
  EXPECT_EQ(wii_menu_native_gui_mask(c.get(), &kMask), 1);

  // A second coordinate set is uploaded through the effects table, so it is refused without one.
  WiiMenuPicture second{};
  second.second_set = 1;
  recorder() = Recorder{};
  EXPECT_EQ(wii_menu_native_submit_prepared(c.get(), 1, &second), 0);
  EXPECT_STREQ(c->status.last_error, "Native GUI material backend unavailable");
  EXPECT_TRUE(recorder().calls.empty());
}

// A material that no fixed family draws: one stage of raster colour without a texture map.
void program_picture(GuestMemory& m, u8 sets) {
  const MaterialAt at = material(m, kMaterial, kStorage, Shape{.stages = 1});
  // Overwrites the stage that material() has just written, so it has to come after that call.
  m.put(at.stages, hex("ff04ff00faff0061757700e100000000"));
  PaneSpec s;
  s.material = kMaterial;
  s.sets = sets;
  s.set_storage = 0x80400000;
  picture_pane(m, kPane, s);
  draw_info(m, kInfo);
}

TEST(LayoutSubmission, ProgramCoordinateSetsGoVertexByVertex) {
  GuestMemory m;
  WiiMenuGuestAccess access;
  Context c{context_with_all_tables(m, access)};
  // Three sets in the pane: set 0 travels in the vertices and the other two as extra data, hence
  // mesh.sets is 2.
  program_picture(m, 3);
  const WiiMenuView view = plain_view();
  ASSERT_EQ(wii_menu_native_draw_picture(c.get(), kPane, kInfo, &view), 1) << c->status.last_error;
  ASSERT_EQ(recorder().calls, (std::vector<std::string>{"create program", "draw program"}));
  const Recorder::Mesh& mesh = recorder().meshes.at(0);
  EXPECT_EQ(mesh.sets, 2u);
  // Set n of the fixture runs u from n to n + 1; each vertex carries its sets 1 and 2 together.
  const std::vector<float> expected = {1, 0, 2, 0, 2, 0, 3, 0, 2, 1, 3, 1, 1, 1, 2, 1};
  EXPECT_EQ(mesh.extra, expected);
  EXPECT_EQ(mesh.vertices[7], 0);  // set 0 in the vertices
  EXPECT_EQ(mesh.vertices[9 + 7], 1);

  // Five extra sets pass the count test, but the renderer takes four.
  program_picture(m, 6);
  EXPECT_EQ(wii_menu_native_draw_picture(c.get(), kPane, kInfo, &view), -1);
  EXPECT_STREQ(c->status.last_error, "Native Wii Menu mesh creation failed");

  WiiMenuPicture p{};
  // Eight extra sets and set 0 would make nine. This count is refused with 0 before the renderer
  // is asked, whereas five extra sets got as far as the upload and gave -1.
  p.program = 1;
  p.extra_sets = 8;
  EXPECT_EQ(wii_menu_native_submit_prepared(c.get(), 1, &p), 0);
  EXPECT_STREQ(c->status.last_error, "Invalid GUI mesh coordinate count");
  EXPECT_EQ(wii_menu_native_submit_prepared(c.get(), 1, nullptr), -1);
}

TEST(LayoutSubmission, AFailedDrawIsCountedAndReported) {
  GuestMemory m;
  WiiMenuGuestAccess access;
  Context c{context_with_all_tables(m, access)};
  plain_picture(m, kPane);
  // Here the renderer refuses the draw, not the upload. draws_submitted counts accepted draws, so
  // it stays at 0 while failures goes up.
  recorder().refuse_draw = true;
  const WiiMenuView view = plain_view();
  EXPECT_EQ(wii_menu_native_draw_picture(c.get(), kPane, kInfo, &view), -1);
  EXPECT_STREQ(c->status.last_error, "Native Wii Menu draw submission failed");
  EXPECT_EQ(c->status.failures, 1u);
  EXPECT_EQ(c->status.draws_submitted, 0u);
}

}  // namespace
