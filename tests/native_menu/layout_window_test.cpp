// Window preparation: the content grown by its inflation and the frame parts cut around it.
#include <gtest/gtest.h>

#include <memory>

#include "layout_fixture.hpp"

namespace {

using namespace layout_test;

// Has to be the address at which WindowAt{} places the pane, since window() writes through the
// fixture's layout and prepare() reads from here.
constexpr u32 kPane = 0x80100000;
constexpr u32 kInfo = 0x80010000;

// Material for frame n with a texture of size x size. That size also sets how thick the border is
// cut.
u32 frame_material(GuestMemory& m, u32 n, u32 size) { return window_frame_material(m, WindowAt{}, n, size); }

// A 100 x 40 window at the origin with `frames` frame entries of (flip, material).
void window(GuestMemory& m, std::vector<std::pair<u8, u32>> frames, u8 count) {
  window_pane(m, WindowAt{}, frames, count);
  draw_info(m, kInfo);
}

// What one preparation gave: 1 or 0, the pictures with their count, and the message. Picture 0 is
// the content and the frame parts follow it.
struct Prepared {
  int result;
  WiiMenuWindowPictures window;
  std::string message;
};

Prepared prepare(GuestMemory& m) {
  const WiiMenuGuestAccess access = m.access();
  const WiiMenuView view = plain_view();
  // make_unique zeroes the struct before the call, so a refusal does not leave stray values in the
  // result.
  auto out = std::make_unique<Prepared>();
  char message[kWiiMenuMessageBytes] = "unset";
  out->result = wii_menu_window_prepare(&access, kPane, kInfo, &view, &out->window, message, sizeof message);
  out->message = message;
  return *out;
}

// The rectangle of a prepared quad: x, y, width, height.
std::array<float, 4> rect(const WiiMenuPicture& p) {
  return {p.vertices[0][0], p.vertices[0][1], p.vertices[2][0] - p.vertices[0][0], p.vertices[2][1] - p.vertices[0][1]};
}

TEST(LayoutWindow, WithoutFramesTheContentTakesThePaneGrownByItsInflation) {
  GuestMemory m;
  window(m, {}, 0);
  const float inflation[4] = {1, 2, 3, 4};  // left, right, top, bottom
  // Four floats from offset 212. The left and top values move the origin to -1 and -3; the size
  // grows by both sides, 100 + 1 + 2 = 103 and 40 + 3 + 4 = 47.
  for (u32 i = 0; i < 4; ++i) m.putf(kPane + 212 + 4 * i, inflation[i]);
  const Prepared p = prepare(m);
  ASSERT_EQ(p.result, 1) << p.message;
  ASSERT_EQ(p.window.count, 1u);
  EXPECT_EQ(rect(p.window.pictures[0]), (std::array<float, 4>{-1, -3, 103, 47}));
}

// One 16-unit texture serves the whole border. The content loses 16 on each side: 100 - 32 = 68
// and 40 - 32 = 8.
TEST(LayoutWindow, OneFrameGoesAroundInFourFlippedParts) {
  GuestMemory m;
  window(m, {{0, frame_material(m, 0, 16)}}, 1);
  const Prepared p = prepare(m);
  ASSERT_EQ(p.result, 1) << p.message;
  ASSERT_EQ(p.window.count, 5u);
  EXPECT_EQ(rect(p.window.pictures[0]), (std::array<float, 4>{16, 16, 68, 8}));
  // Top, right, bottom, left. Each part holds one corner and stops where the next begins, so they
  // meet without overlap: 100 - 16 = 84 long across and 40 - 16 = 24 down.
  const std::array<float, 4> parts[4] = {{0, 0, 84, 16}, {84, 0, 16, 24}, {16, 24, 84, 16}, {0, 16, 16, 24}};
  for (u32 j = 0; j < 4; ++j) EXPECT_EQ(rect(p.window.pictures[j + 1]), parts[j]) << j;
  // One texture width of the layout is one repeat, counted from the anchor corner.
  const float top[4][2] = {{0, 0}, {5.25f, 0}, {5.25f, 1}, {0, 1}};
  const float right[4][2] = {{1, 0}, {0, 0}, {0, 1.5f}, {1, 1.5f}};     // mirrored in x
  const float bottom[4][2] = {{5.25f, 1}, {0, 1}, {0, 0}, {5.25f, 0}};  // turned half way
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(p.window.pictures[1].vertices[k][7], top[k][0]) << k;
    EXPECT_EQ(p.window.pictures[1].vertices[k][8], top[k][1]) << k;
    EXPECT_EQ(p.window.pictures[2].vertices[k][7], right[k][0]) << k;
    EXPECT_EQ(p.window.pictures[2].vertices[k][8], right[k][1]) << k;
    EXPECT_EQ(p.window.pictures[3].vertices[k][7], bottom[k][0]) << k;
    EXPECT_EQ(p.window.pictures[3].vertices[k][8], bottom[k][1]) << k;
  }
}

TEST(LayoutWindow, EightFramesTakeTheirOwnFlipsAndTurnedFramesSwapAxes) {
  GuestMemory m;
  std::vector<std::pair<u8, u32>> frames;
  // Frame 6 gets flip 3 and the others flip 0, which shows that with eight frames each part uses
  // its own entry.
  for (u32 f = 0; f < 8; ++f) frames.emplace_back(f == 6 ? 3 : 0, frame_material(m, f, 8));
  window(m, frames, 8);
  const Prepared p = prepare(m);
  ASSERT_EQ(p.result, 1) << p.message;
  ASSERT_EQ(p.window.count, 9u);
  // Parts are not in frame order: picture 2 is frame 6 and picture 8 is frame 4. With a corner of
  // 8 at both ends, the edges are 100 - 16 = 84 and 40 - 16 = 24 long.
  EXPECT_EQ(rect(p.window.pictures[2]), (std::array<float, 4>{8, 0, 84, 8}));  // frame 6, the top edge
  // Flip 3 turns the texture: the part's x runs down t from 1, its y along s.
  const float turned[4][2] = {{0, 1}, {0, 1 - 84 / 8.0f}, {1, 1 - 84 / 8.0f}, {1, 1}};
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(p.window.pictures[2].vertices[k][7], turned[k][0]) << k;
    EXPECT_EQ(p.window.pictures[2].vertices[k][8], turned[k][1]) << k;
  }
  EXPECT_EQ(rect(p.window.pictures[8]), (std::array<float, 4>{0, 8, 8, 24}));  // frame 4, the left edge
}

// One bad entry refuses the whole window, as the flip 7 case shows with three good frames beside
// it. The class and content cases start from a valid frameless window and spoil one field.
TEST(LayoutWindow, RefusesFramesItCannotCut) {
  struct Case {
    const char* name;
    void (*build)(GuestMemory&);
    const char* message;
  } cases[] = {
      {"two frames", [](GuestMemory& m) { window(m, {{0, frame_material(m, 0, 16)}}, 2); },
       "Unsupported Wii Menu Window frame count"},
      {"no table", [](GuestMemory& m) { window(m, {}, 1); }, "Missing Wii Menu Window frames"},
      {"flip 7",
       [](GuestMemory& m) {
         window(m,
                {{0, frame_material(m, 0, 16)},
                 {7, frame_material(m, 1, 16)},
                 {0, frame_material(m, 2, 16)},
                 {0, frame_material(m, 3, 16)}},
                4);
       },
       "Invalid Wii Menu Window border flip/texture"},
      {"no material", [](GuestMemory& m) { window(m, {{0, 0}}, 1); }, "Unbound Wii Menu Window border material"},
      {"class",
       [](GuestMemory& m) {
         window(m, {}, 0);
         m.put32(kPane, kClasses.picture);
       },
       "Unbound Wii Menu Window class"},
      {"content sets",
       [](GuestMemory& m) {
         window(m, {}, 0);
         m.put8(kPane + 245, 9);
       },
       "Invalid Wii Menu Window content coordinates"},
  };
  for (const Case& c : cases) {
    GuestMemory m;
    c.build(m);
    const Prepared p = prepare(m);
    EXPECT_EQ(p.result, 0) << c.name;
    EXPECT_EQ(p.message, c.message) << c.name;
  }
}

// A frame with a material but no texture is passed over, while a frame with no material at all is
// refused. The remaining parts keep the places they have in a full border and move up in the list,
// so a picture's index does not tell its frame.
TEST(LayoutWindow, AFrameWithoutTextureLeavesItsPartOut) {
  GuestMemory m;
  const u32 bare = 0x80250000;
  material(m, bare, 0x80350000, Shape{});
  window(m, {{0, frame_material(m, 0, 16)}, {0, bare}, {0, frame_material(m, 2, 16)}, {0, frame_material(m, 3, 16)}},
         4);
  const Prepared p = prepare(m);
  ASSERT_EQ(p.result, 1) << p.message;
  ASSERT_EQ(p.window.count, 4u);
  EXPECT_EQ(rect(p.window.pictures[1]), (std::array<float, 4>{0, 0, 84, 16}));    // frame 0
  EXPECT_EQ(rect(p.window.pictures[2]), (std::array<float, 4>{16, 24, 84, 16}));  // frame 3
  EXPECT_EQ(rect(p.window.pictures[3]), (std::array<float, 4>{0, 16, 16, 24}));   // frame 2
}

// The tables needed by the parts are checked before the first is submitted, so a window is not
// left half drawn. Content and frame 0 could have been drawn with the render table alone, yet no
// call is made.
TEST(LayoutWindow, APartNeedingAnUnboundTableSubmitsNone) {
  GuestMemory m;
  recorder() = Recorder{};
  const WiiMenuGuestAccess access = m.access();
  std::unique_ptr<WiiMenuNative, void (*)(WiiMenuNative*)> c{wii_menu_native_create(&access, &kRender),
                                                             wii_menu_native_destroy};
  const u32 gui = frame_material(m, 1, 16);
  color_register(m, MaterialAt{gui}, 1, {128, 255, 255, 255});  // the third part needs two colours
  window(m, {{0, frame_material(m, 0, 16)}, {0, gui}, {0, frame_material(m, 2, 16)}, {0, frame_material(m, 3, 16)}}, 4);
  const WiiMenuView view = plain_view();
  EXPECT_EQ(wii_menu_native_draw_window(c.get(), kPane, kInfo, &view), 0);
  EXPECT_STREQ(c->status.last_error, "Native GUI material backend unavailable");
  EXPECT_TRUE(recorder().calls.empty());

  ASSERT_EQ(wii_menu_native_gui(c.get(), &kGui), 1);
  ASSERT_EQ(wii_menu_native_draw_window(c.get(), kPane, kInfo, &view), 1) << c->status.last_error;
  // The content and four frame parts, each with its own mesh under the pane's keys. Forgetting the
  // pane therefore releases the whole window, not just its content.
  EXPECT_EQ(c->status.live_meshes, 5u);
  EXPECT_EQ(c->status.draws_submitted, 5u);
  wii_menu_native_forget_picture(c.get(), kPane);
  EXPECT_EQ(c->status.live_meshes, 0u);
}

}  // namespace
