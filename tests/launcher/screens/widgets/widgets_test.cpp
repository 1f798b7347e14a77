// The shared widgets in a headless Dear ImGui frame, read back through the item registry.
#include "launcher/screens/widgets/widgets.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>

#include "launcher/screens/widgets/item_hooks.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_screen/item_registry.hpp"
#include "platform/path_text.hpp"
#include "temporary_folder.hpp"

namespace {

using sablon::testing::ItemRegistry;

// One ImGui context with the built-in font and no window; frames are drawn by the test.
class Headless : public ::testing::Test {
 protected:
  // Stands in for a platform and renderer backend. NewFrame needs a display size and a positive
  // time step, and the texture flag tells Dear ImGui that font textures are taken care of, so no
  // atlas has to be built by hand. A null IniFilename keeps window positions from being read from
  // or saved to disk, where they would carry over between runs.
  void SetUp() override {
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1000, 700);
    io.DeltaTime = 1.0f / 60;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    registry_.install(context_);
  }
  // The registry lets go of the context while it still exists, so this order must stay.
  void TearDown() override {
    registry_.uninstall();
    ImGui::DestroyContext(context_);
  }
  // Runs the body inside one window that covers the whole display, so positions and available
  // width are the same in each test. The registry is advanced before NewFrame, and what it then
  // answers is the frame before. A test that reads items therefore draws an empty frame after the
  // one it is interested in.
  void frame(const std::function<void()>& body) {
    registry_.next_frame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1000, 700));
    ImGui::Begin("##host");
    body();
    ImGui::End();
    ImGui::Render();
  }
  ImGuiContext* context_ = nullptr;
  ItemRegistry registry_;
};

TEST_F(Headless, ElideLeftKeepsTheLongestTailThatFits) {
  frame([] {
    char out[64];
    elide_left("short", 1000, out, sizeof out);
    EXPECT_STREQ(out, "short");
    // The exact width of the ellipsis and the final "z". Passing it as the limit checks that a
    // text exactly as wide as the space still counts as fitting.
    const float last = ImGui::CalcTextSize("\xE2\x80\xA6z").x;
    elide_left("abcdefghijz", last, out, sizeof out);
    EXPECT_STREQ(out, "\xE2\x80\xA6z");
    // Even the ellipsis alone is wider than one pixel; it is returned all the same rather than an
    // empty text.
    elide_left("abcdefghijz", 1, out, sizeof out);
    EXPECT_STREQ(out, "\xE2\x80\xA6");
    elide_left("abcdefghijz", 1000, out, 4);  // cut to the buffer, still terminated
    EXPECT_STREQ(out, "abc");
  });
}

TEST_F(Headless, TabRowsClampStepAndDrawAtMostEight) {
  const char* labels[10] = {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "P10"};
  const TkuiPlayerTabsLook look{};
  // A value no tab index can have, so a call that returned nothing useful would show.
  int result = -1;
  frame([&] { result = tkui_tab_rows("tabs", 10, 0, labels, nullptr, 900, look, 8, 0, nullptr, nullptr); });
  frame([] {});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(registry_.starting_with("").size() > 0, true);
  int tabs = 0;
  // The comparison adds 0 or 1, so this counts the items labelled "##tab": eight of the ten
  // captions get one.
  for (const auto& item : registry_.items()) tabs += item.label == "##tab";
  EXPECT_EQ(tabs, 8);
  struct Case {
    int count, selected, step, expected;
  };
  // In order: a selection of 9 among 3 tabs is clamped to 2; stepping back from the first of 4
  // wraps to 3; stepping on from the last wraps to 0; no tabs give 0 whatever was asked; and -4 is
  // raised to 0.
  for (const Case c : {Case{3, 9, 0, 2}, Case{4, 0, -1, 3}, Case{4, 3, 1, 0}, Case{0, 5, 1, 0}, Case{1, -4, 0, 0}}) {
    frame([&] {
      result = tkui_tab_rows("t", c.count, c.selected, labels, nullptr, 900, look, 4, c.step, nullptr, nullptr);
    });
    EXPECT_EQ(result, c.expected) << c.count << " " << c.selected << " " << c.step;
  }
}

TEST_F(Headless, LongCaptionsWrapToTwoThenOneTabPerRowSpacingApart) {
  const char* labels[4] = {"A long caption one", "A long caption two", "A long caption three", "A long caption four"};
  TkuiPlayerTabsLook look{};
  look.spacing = 4;
  look.height = 34;
  // Gives the top edge of each row of tabs at a given width. A top is recorded only when it
  // differs from the one recorded last, which works because tabs are drawn row after row.
  const auto rows_of = [&](float width) {
    frame([&] { tkui_tab_rows("w", 4, 0, labels, nullptr, width, look, 4, 0, nullptr, nullptr); });
    frame([] {});  // the registry answers the frame before
    std::vector<float> tops;
    for (const auto& item : registry_.items())
      if (item.label == "##tab" && (tops.empty() || item.y0 != tops.back())) tops.push_back(item.y0);
    return tops;
  };
  const auto wide = rows_of(2000);
  EXPECT_EQ(wide.size(), 1u);
  // Four captions that no longer fit side by side go two by two rather than three and one.
  const auto two = rows_of(500);
  ASSERT_EQ(two.size(), 2u);
  // Row to row is the tab's height plus the spacing, 34 + 4 = 38.
  EXPECT_FLOAT_EQ(two[1] - two[0], 34 + 4);
  const auto one = rows_of(200);
  ASSERT_EQ(one.size(), 4u);
  EXPECT_FLOAT_EQ(one[3] - one[2], 34 + 4);
}

TEST_F(Headless, ADisabledCallToActionNeverReportsAPress) {
  LauncherTheme theme{};
  // The widget reads its colours through this global pointer. The theme is a local, so the pointer
  // is cleared again at the end of the test.
  g_th = &theme;
  bool pressed = false;
  frame([&] { pressed = neon_cta("##play", "PLAY", ImVec2(210, 46), false, true); });
  frame([] {});
  const auto* item = registry_.find("##play");
  ASSERT_NE(item, nullptr);
  // Disabled, the button still takes the full width it was asked for, so the layout does not shift
  // with its state.
  EXPECT_FLOAT_EQ(item->x1 - item->x0, 210);
  EXPECT_FALSE(pressed);
  g_th = nullptr;
}

// Dear ImGui's allocations, where a context's block, once freed, is kept for the next context made: that
// context then has the address of the one before, as a freed block's next same-sized allocation often has.
struct ReusedContextBlock {
  // At most one block is held, and it always has the size of an ImGuiContext; null means none is
  // waiting.
  void* kept = nullptr;
  // Dear ImGui passes no size when it frees, so each block's size is remembered here to recognise
  // a context.
  std::unordered_map<void*, size_t> sizes;
  // Static, with the object passed as user data, because Dear ImGui takes plain function pointers.
  // The exchange empties kept as the block is handed out, so that it cannot be given to two
  // contexts at once.
  static void* allocate(size_t size, void* user) {
    auto* self = static_cast<ReusedContextBlock*>(user);
    void* block =
        size == sizeof(ImGuiContext) && self->kept != nullptr ? std::exchange(self->kept, nullptr) : std::malloc(size);
    self->sizes[block] = size;
    return block;
  }
  static void release(void* block, void* user) {
    auto* self = static_cast<ReusedContextBlock*>(user);
    if (block == nullptr) return;
    const auto at = self->sizes.find(block);
    const bool context = at != self->sizes.end() && at->second == sizeof(ImGuiContext);
    // The address may come back from malloc with another size, so its old entry goes away with the
    // block.
    if (at != self->sizes.end()) self->sizes.erase(at);
    // Only the first context block freed is held back. While one is waiting, a further one is
    // really freed.
    if (context && self->kept == nullptr) {
      self->kept = block;
      return;
    }
    std::free(block);
  }
};

// A focus tip placed in a context made where the one before it was keeps clear of the texts that context
// draws, not of those its forerunner drew: a text right under the button, where the tip would go first. Nor
// does it start with its forerunner's items.
TEST(FocusTip, ANewContextAtTheOldOnesAddressPlacesItsTipByItsOwnTexts) {
  ImGuiMemAllocFunc old_allocate = nullptr;
  ImGuiMemFreeFunc old_release = nullptr;
  void* old_user = nullptr;
  // The allocator functions are shared by all contexts of the process, so the old ones are saved
  // to put back for the tests that follow.
  ImGui::GetAllocatorFunctions(&old_allocate, &old_release, &old_user);
  ReusedContextBlock blocks;
  ImGui::SetAllocatorFunctions(ReusedContextBlock::allocate, ReusedContextBlock::release, &blocks);
  // The tip's and the text's places after some frames of a window with a focused button, a tip for it, and
  // a text at `text_at`; and the context's address.
  struct Placed {
    ImRect tip, text;
    const void* context = nullptr;
    std::size_t items_at_first = 0;  // the page items known before the context's first frame
  };
  const auto run = [](ImVec2 text_at) {
    Placed out;
    ImGuiContext* context = ImGui::CreateContext();
    out.context = context;
    // Called before the first frame, so that the count taken next would reveal items left from an
    // earlier context at this address.
    launcher_frame_items_note(context);
    out.items_at_first = launcher_frame_items(context).size();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1000, 700);
    io.DeltaTime = 1.0f / 60;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    // Focus requests and tooltip sizes take effect over several frames. Each pass overwrites the
    // rectangles, so the last frame's are the ones returned.
    for (int frame = 0; frame < 8; ++frame) {
      ImGui::NewFrame();
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(1000, 700));
      ImGui::Begin("##host");
      // Applies to the next item submitted, the button, and therefore has to come before it.
      if (frame == 0) ImGui::SetKeyboardFocusHere();
      ImGui::SetCursorScreenPos(ImVec2(100, 100));
      ImGui::Button("Go");
      // Dear ImGui shows the navigation cursor only once keys are used. None are pressed here, so
      // it is switched on by hand.
      GImGui->NavCursorVisible = true;
      if (ImGui::IsItemFocused()) focus_tooltip("A tip about as wide as this sentence is");
      ImGui::SetCursorScreenPos(text_at);
      ImGui::TextUnformatted("Words the tip leaves in sight");
      // Has to be read straight after the text, since the next item replaces the last item's data.
      out.text = GImGui->LastItemData.Rect;
      ImGui::End();
      ImGui::Render();
      const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
      // Dear ImGui keeps a tooltip's window after it stops being drawn, so Active is checked too.
      // Without a tip the rectangle is empty, which the area checks catch.
      out.tip = tip != nullptr && tip->Active ? tip->Rect() : ImRect();
    }
    // Gives the context's block back to the allocator, which holds it for the next run.
    ImGui::DestroyContext();
    return out;
  };
  // The first text is far from the button. The second run puts it just below, at y 130 under a
  // button at y 100, where a tip placed by the first run's texts would cover it.
  const Placed before = run(ImVec2(700, 500));
  const Placed after = run(ImVec2(100, 130));
  ImGui::SetAllocatorFunctions(old_allocate, old_release, old_user);
  // The second context's block is still held back and came from malloc, so it is freed directly.
  std::free(blocks.kept);
  // Without the same address the second run would say nothing about state kept per context, so the
  // test stops here.
  ASSERT_EQ(after.context, before.context);
  EXPECT_EQ(after.items_at_first, 0u);
  // An empty rectangle overlaps nothing, so the checks below would pass without any tip; the area
  // rules that out.
  ASSERT_GT(before.tip.GetArea(), 0.0f);
  ASSERT_GT(after.tip.GetArea(), 0.0f);
  EXPECT_FALSE(before.tip.Overlaps(before.text));
  EXPECT_FALSE(after.tip.Overlaps(after.text)) << after.tip.Min.x << "," << after.tip.Min.y;
}

TEST(Asset, ResolvesBelowTheAssetsFolderOrBesideTheProgram) {
  sablon::testing::TemporaryFolder root("assets");
  std::filesystem::create_directory(root.path() / "assets");
  asset_set_directory(sablon::platform::path_to_utf8(root.path()).c_str());
  const std::string top = sablon::platform::path_to_utf8(root.path());
  // Windows takes either separator: there the answers are compared as paths.
  const auto names = [](const char* answer, const std::string& expected) {
#ifdef _WIN32
    EXPECT_EQ(sablon::platform::path_from_utf8(answer), sablon::platform::path_from_utf8(expected)) << answer;
#else
    EXPECT_EQ(std::string(answer), expected);
#endif
  };
  names(asset("assets/fonts/a.ttf"), top + "/assets/fonts/a.ttf");
  // The slash at the end is dropped: the answer names the folder itself.
  names(asset("assets/"), top + "/assets");
  names(asset("moderation"), top + "/moderation");
#ifdef _WIN32
  // A name from the root is on the assets folder's drive, and one with a drive is whole.
  names(asset("/abs\\olute"), top.substr(0, 2) + "/abs/olute");
  names(asset("C:\\x"), "C:/x");
#else
  names(asset("/abs\\olute"), "/abs/olute");
  names(asset("C:\\x"), top + "/C:/x");  // no drives here: a relative name
#endif
  // Null goes back to the default folder, whose place depends on the machine. The checks below
  // therefore build on what an empty name returns.
  asset_set_directory(nullptr);
  const char* base = asset("");
  EXPECT_NE(std::strlen(base), 0u);
  EXPECT_EQ(std::string(asset("assets\\img\\x.tga")), std::string(base) + "assets/img/x.tga");
  // The pointer is held across another call, which would change the text under it if each answer
  // were written into one shared buffer.
  const char* kept = asset("assets/img/kept.tga");
  asset("other");
  EXPECT_EQ(std::string(kept), std::string(base) + "assets/img/kept.tga");
}

}  // namespace

namespace {

class Backdrop : public Headless {
 protected:
  // Vertices the backdrop adds to the background and foreground lists, and their positions.
  struct Drawn {
    int background = 0, foreground = 0;
    std::vector<float> positions;
  };
  // Draws one backdrop in a frame of its own and measures what it added. The theme is a local that
  // g_th points to only during the call, so nothing may draw with it afterwards.
  Drawn draw_kind(int kind, int scanlines, ImVec2 size, float time = -1) {
    LauncherTheme theme{};
    theme.background_kind = kind;
    theme.scanlines = scanlines;
    theme.scanline_color = ZavColor{0, 0, 0, 0.18f};
    theme.background = theme.background2 = ZavColor{0.1f, 0.1f, 0.2f, 1};
    theme.accent = ZavColor{0.9f, 0.4f, 0.1f, 1};
    g_th = &theme;
    Drawn drawn;
    frame([&] {
      ImDrawList* bg = ImGui::GetBackgroundDrawList();
      ImDrawList* fg = ImGui::GetForegroundDrawList();
      // The sizes before drawing are subtracted afterwards, so that only vertices added by the
      // backdrop are counted.
      const int b0 = bg->VtxBuffer.Size, f0 = fg->VtxBuffer.Size;
      // The comparison is false for the default -1 and for NAN, so both go to draw_crt_background,
      // where the theme's kind decides. Zero and above draw the startup scene at that time,
      // whatever the kind.
      if (time >= 0) {
        draw_ps2_startup_background(bg, ImVec2(0, 0), size, time);
      } else {
        draw_crt_background(ImVec2(0, 0), size);
      }
      drawn.background = bg->VtxBuffer.Size - b0;
      drawn.foreground = fg->VtxBuffer.Size - f0;
      for (int i = b0; i < bg->VtxBuffer.Size; ++i) {
        // x and y are stored one after the other, so two drawings compare as plain vectors.
        drawn.positions.push_back(bg->VtxBuffer[i].pos.x);
        drawn.positions.push_back(bg->VtxBuffer[i].pos.y);
      }
    });
    g_th = nullptr;
    return drawn;
  }
};

TEST_F(Backdrop, ScanLinesOnlyOverTheDefaultBackdrop) {
  EXPECT_GT(draw_kind(kBackgroundGradient, 1, ImVec2(300, 200)).foreground, 0);
  EXPECT_EQ(draw_kind(kBackgroundGradient, 0, ImVec2(300, 200)).foreground, 0);
  // Scan lines are switched on here as well, yet the foreground list stays empty: the kind of
  // backdrop overrides the setting.
  const Drawn emblem = draw_kind(kBackgroundAnimatedScene, 1, ImVec2(300, 200));
  EXPECT_EQ(emblem.foreground, 0);
  EXPECT_GT(emblem.background, 0);
  EXPECT_GT(draw_kind(kBackgroundSwirl, 0, ImVec2(300, 200)).background,
            draw_kind(kBackgroundGradient, 0, ImVec2(300, 200)).background);
}

TEST_F(Backdrop, TheCityIsTheSameEveryTimeAndDescendsForSixSeconds) {
  // A width of zero or a negative height must add no vertices at all.
  EXPECT_EQ(draw_kind(kBackgroundStartupScene, 0, ImVec2(0, 200), 1).background, 0);
  EXPECT_EQ(draw_kind(kBackgroundStartupScene, 0, ImVec2(300, -1), 1).background, 0);
  const Drawn a = draw_kind(kBackgroundStartupScene, 0, ImVec2(800, 600), 2.5f);
  const Drawn b = draw_kind(kBackgroundStartupScene, 0, ImVec2(800, 600), 2.5f);
  EXPECT_GT(a.background, 1000);
  // The same time and size give the same positions, so the scene may depend on neither chance nor
  // earlier frames.
  EXPECT_EQ(a.positions, b.positions);
  EXPECT_NE(draw_kind(kBackgroundStartupScene, 0, ImVec2(800, 600), 0).positions,
            draw_kind(kBackgroundStartupScene, 0, ImVec2(800, 600), 6).positions);
  EXPECT_GT(draw_kind(kBackgroundStartupScene, 0, ImVec2(800, 600), NAN).background, 1000);
}

}  // namespace
