// The job's progress window on the launcher run's real window, in its own fonts: a step's sentence that
// wraps breaks at its spaces only, at the smallest window and at a large one.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_screen/launcher_run_driver.hpp"
#include "support/display_tools.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::TemporaryFolder;

using Step = std::pair<std::function<bool(LauncherModel*)>, std::function<void(LauncherModel*)>>;

// The host's optimisation: it reports its step, then waits until the test lets it end.
std::atomic<bool> g_may_end{false};
std::string g_step;
int optimize(const char*, char*, int, char* error, int error_size, TrelkLauncherCProgressFn progress, void* job) {
  progress(job, 0.05f, g_step.c_str());
  while (!g_may_end) SDL_Delay(5);
  std::snprintf(error, static_cast<std::size_t>(error_size), "%s", "Stopped by the test.");
  return 0;
}

// The glyphs drawn in the accent colour in the window `name`, counted by line, top line first: a line is
// a run of glyphs whose bottoms lie within half a line of the one above.
std::vector<int> accent_lines(const char* name) {
  const ImGuiWindow* window = ImGui::FindWindowByName(name);
  if (window == nullptr || !window->WasActive) return {};
  const ImU32 accent = ImGui::ColorConvertFloat4ToU32(ImVec4(g_th->accent.r, g_th->accent.g, g_th->accent.b, 1));
  std::vector<float> bottoms;
  const ImVector<ImDrawVert>& vertices = window->DrawList->VtxBuffer;
  // A glyph is a quad of four vertices: its bottom is its third vertex's.
  for (int i = 0; i + 3 < vertices.Size; i += 4) {
    if (vertices[i].col == accent && vertices[i + 2].col == accent) bottoms.push_back(vertices[i + 2].pos.y);
  }
  std::sort(bottoms.begin(), bottoms.end());
  std::vector<int> lines;
  for (std::size_t i = 0; i < bottoms.size(); ++i) {
    if (i == 0 || bottoms[i] - bottoms[i - 1] > ImGui::GetTextLineHeight() * 0.5f) lines.push_back(0);
    ++lines.back();
  }
  return lines;
}

class ProgressLineRun : public ::testing::Test, protected sablon::testing::LauncherRunDriver {
 protected:
  void SetUp() override {
    host.settings.fullscreen = 0;
    through_jobs = true;
  }
  TemporaryFolder folder{"progress-line"};
  LauncherTestHost host{"wii"};
  std::string config_path = folder.file("config.ini");
};

TEST_F(ProgressLineRun, AStepWrapsAtItsSpacesOnly) {
  for (const char* step : {"Building a training copy of the game (several minutes)...",
                           "Rebuilding the game with what the training learnt (several minutes)..."}) {
    SCOPED_TRACE(step);
    g_step = step;
    g_may_end = false;
    TrelkLauncherCConfig config = sablon::testing::wii_test_descriptor("Progress test", config_path);
    config.pgo_optimize = optimize;
    config.pgo_words.title = "Optimize for this computer";
    std::size_t next = 0;
    int settled_at = 0;
    const std::vector<ImVec2> sizes = {{640, 600}, {1200, 900}};
    std::vector<Step> list = {
        {[&](LauncherModel* m) { return m->view == kViewDashboard && frames > 3; },
         [&](LauncherModel* m) {
           m->rom_loaded = true;
           std::snprintf(m->rom_path, sizeof m->rom_path, "%s", folder.file("game.wad").c_str());
           launcher_model_pgo_confirm_accept(m);
         }},
        {[&](LauncherModel* m) { return std::string(m->status_text) == g_step; }, [](LauncherModel*) {}},
    };
    for (const ImVec2& size : sizes) {
      list.push_back({sized(size, settled_at, 10), [&, size](LauncherModel*) {
                        const std::string at =
                            std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
                        const std::vector<int> lines = accent_lines("Setup progress");
                        // The job's title, then the step, which wraps in the window's width.
                        ASSERT_GE(lines.size(), 3u) << at;
                        for (std::size_t line = 1; line < lines.size(); ++line)
                          EXPECT_GT(lines[line], 3) << at << ": line " << line << " holds only its ending";
                        EXPECT_EQ(sablon::testing::display_command(
                                      "import -window " + std::to_string(window) + " " +
                                      sablon::testing::shell_word("png:" + folder.file("progress-" + at + ".png"))),
                                  0);
                        ++next;
                      }});
    }
    list.push_back({[&](LauncherModel*) { return next == sizes.size(); }, [&](LauncherModel*) { g_may_end = true; }});
    list.push_back({[&](LauncherModel* m) { return !m->job_busy; }, [](LauncherModel*) {}});
    run_steps("Progress test", &host.settings, config, std::move(list));
    g_may_end = true;
  }
}

}  // namespace
