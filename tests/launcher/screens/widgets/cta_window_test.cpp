// The call-to-action button as a person sees it: read back from the window with `import`.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_screen/screen_window.hpp"

namespace {

using sablon::testing::Rgb;
using sablon::testing::ScreenWindow;

TEST(CallToActionWindow, EnabledGlowsInTheAccentAndDisabledStaysGrey) {
  ScreenWindow window;
  LauncherTheme theme{};
  theme.accent = theme.accent_dim = ZavColor{0.9f, 0.1f, 0.1f, 1};
  theme.panel = theme.panel_hovered = ZavColor{0.3f, 0.3f, 0.3f, 1};
  theme.border = theme.text_muted = theme.accent_text = theme.focus_ring = ZavColor{1, 1, 1, 1};
  // The widgets read their colours through this global pointer. It is set before the first draw
  // and cleared at the end because `theme` is local to the test.
  g_th = &theme;
  int presses = 0;
  const auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(960, 720));
    ImGui::Begin("##host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImGui::SetCursorScreenPos(ImVec2(100, 100));
    presses += neon_cta("##go", "GO", ImVec2(210, 46), true, true);
    ImGui::SetCursorScreenPos(ImVec2(100, 300));
    // The weight of 100 tells the buttons apart in one sum: a press on GO adds 1 and a press on
    // OFF adds 100, so a total of exactly 1 rules OFF out.
    presses += 100 * neon_cta("##off", "OFF", ImVec2(210, 46), false, false);
    ImGui::End();
  };
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("##off") != nullptr; }));
  // The disabled button is clicked first, so a press wrongly reported by it would already be in
  // the sum when the wait for GO ends.
  window.click("##off");
  window.click("##go");
  ASSERT_TRUE(window.frames_until(draw, [&] { return presses > 0; }));
  EXPECT_EQ(presses, 1) << "only the enabled button reports a press";
  window.frame(draw);
  const auto shot = window.capture();
  const auto at = [&](int x, int y) { return shot.pixels[static_cast<std::size_t>(y) * shot.width + x]; };
  // Both points lie 10 pixels right of and 8 below their button's corner. An accent of 0.9, 0.1 is
  // about 230 red and 26 green, so the limits of 150 and 80 leave room for blending.
  const Rgb on = at(110, 108), off = at(110, 308);
  EXPECT_GT(on.r, 150);
  EXPECT_LT(on.g, 80);
  EXPECT_LT(std::abs(int(off.r) - int(off.g)), 20) << "a disabled button has no accent";
  g_th = nullptr;
}

// Section captions are not items: a page with several of them in one window never shows Dear ImGui's
// "conflicting ID" warning when the pointer rests on one.
TEST(CaptionWindow, HoveringOneOfTwoCaptionsInAWindowRaisesNoIdConflict) {
  ScreenWindow window;
  LauncherTheme theme{};
  g_th = &theme;
  const auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(960, 720));
    ImGui::Begin("##host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImGui::SetCursorScreenPos(ImVec2(100, 100));
    eyebrow_tracked("AUDIO");
    ImGui::SetCursorScreenPos(ImVec2(100, 200));
    eyebrow_tracked("LOCALIZATION");
    ImGui::End();
  };
  window.frame(draw);
  // The click serves to leave the pointer on the first caption, which starts at (100, 100).
  window.click_at(130, 108);
  int conflicts = 0;
  // Dear ImGui flags a conflict from the items it counted under the pointer in the previous frame,
  // so one frame would not be enough.
  for (int i = 0; i < 10; ++i) {
    window.frame(draw);
    if (GImGui->DebugDrawIdConflictsId != 0) ++conflicts;
  }
  // With this option off the conflict ID stays zero, and the count below would pass without
  // testing anything.
  EXPECT_TRUE(GImGui->IO.ConfigDebugHighlightIdConflicts) << "the warning this test looks for is switched off";
  EXPECT_EQ(conflicts, 0);
  g_th = nullptr;
}

}  // namespace
