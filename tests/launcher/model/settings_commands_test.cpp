// The settings commands and their labels, through the cycles a person steps through on the pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "model_fixture.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;

// These tests set a field of the model's settings, call the command a page would call, and check
// the stored value or its label. The helper here collects the labels of a whole cycle: the model
// reports each one to a callback without captures, and the user pointer carries the vector that
// receives them. Out-of-range and unlisted starting values are included on purpose, since stored
// settings can hold them.
std::vector<std::string> cycle_labels(const LauncherModel* m, void (*cycle)(LauncherModel*),
                                      const char* (*label)(const LauncherModel*)) {
  std::vector<std::string> out;
  launcher_model_each_cycle_label(
      m, cycle, label,
      [](void* user, const char* text) { static_cast<std::vector<std::string>*>(user)->push_back(text); }, &out);
  return out;
}

// The model is declared last, so it is released before the host it was initialised with.
struct Fixture {
  LauncherTestHost host{"snes"};
  ModelHolder m;
  Fixture() { m.init(&host.settings, &host.config); }
};

TEST(LauncherSettingsCommands, CyclesStepThroughTheirValues) {
  Fixture f;
  LauncherModel* m = f.m.get();
  // A case names its field by pointer, so one loop can set the start, step once and compare for
  // unrelated settings.
  struct Case {
    s32* field;
    s32 from;
    void (*cycle)(LauncherModel*);
    s32 expected;
  };
  LauncherSettings& s = m->settings;
  s.fullscreen = 0;
  // Starts that are not a step of their cycle still lead to a valid one: width 1000 goes on to
  // 1280, while scale 7 and filter 9 go to 1.
  const Case cases[] = {
      {&s.audio_freq, 22050, launcher_model_cycle_freq, 32000},
      {&s.audio_freq, 48000, launcher_model_cycle_freq, 32040},
      {&s.audio_freq, 32040, launcher_model_cycle_freq, 32000},
      {&s.window_width, 1000, launcher_model_cycle_window_size, 1280},
      {&s.rewind_interval, 2, launcher_model_cycle_rewind_interval, 30},
      {&s.rewind_interval, 30, launcher_model_cycle_rewind_interval, 1},
      {&s.rewind_depth, 75, launcher_model_cycle_rewind_depth, 100},
      {&s.window_scale, 7, launcher_model_cycle_scale, 1},
      {&s.supersampling, 0, launcher_model_cycle_supersampling, 2},
      {&s.fmv_filter, 9, launcher_model_cycle_fmv_filter, 1},
      {&s.vsync, 3, launcher_model_cycle_vsync, 4},  // the test host offers variable refresh
  };
  for (const Case& c : cases) {
    *c.field = c.from;
    c.cycle(m);
    EXPECT_EQ(*c.field, c.expected) << "from " << c.from;
  }
  s.window_width = 1280;
  s.display_aspect = 2;
  // The height is worked out from the width and the aspect, here 548 for a width of 1280.
  EXPECT_STREQ(launcher_model_window_size_label(m), "1280 × 548");
  s.rewind_interval = 2;
  // An interval of 2 reads as 15, which agrees with the table above, where the step after 2 is 30.
  EXPECT_STREQ(launcher_model_rewind_interval_label(m), "15");
  s.gamepad_deadzone[0] = 47;
  launcher_model_cycle_deadzone_pct(m);
  // The 47 was set for player 0 but the result is read from player 1: the cycle writes the same
  // value to both. From 47 it goes up to 50, and from there back to 0.
  EXPECT_EQ(s.gamepad_deadzone[1], 50);
  launcher_model_cycle_deadzone_pct(m);
  EXPECT_EQ(s.gamepad_deadzone[0], 0);
}

TEST(LauncherSettingsCommands, AspectCyclesVisitOnlyOfferedRatios) {
  Fixture f;
  LauncherModel* m = f.m.get();
  // With the view modes removed, the mask alone decides which ratios are offered.
  m->view_modes = nullptr;
  m->view_mode_count = 0;
  // A mask of 4 has just bit 2 set, so the cycle runs 0, 2, 0, and a mask of 2 gives 0, 1, 0.
  // Value 0 is visited although its bit is clear.
  for (auto [mask, expected] : {std::pair{4, std::vector<s32>{2, 0}}, {2, std::vector<s32>{1, 0}}}) {
    m->aspect_mask = mask;
    m->settings.display_aspect = 0;
    std::vector<s32> seen;
    for (int i = 0; i < 2; ++i) {
      launcher_model_cycle_aspect(m);
      seen.push_back(m->settings.display_aspect);
    }
    EXPECT_EQ(seen, expected) << "mask " << mask;
  }
}

TEST(LauncherSettingsCommands, PreviewsListEveryLabelOnce) {
  Fixture f;
  LauncherModel* m = f.m.get();
  m->settings.antialiasing = 2;
  // The preview starts with the current value and stops before it would repeat.
  EXPECT_EQ(cycle_labels(m, launcher_model_cycle_aa, launcher_model_aa_label),
            (std::vector<std::string>{"2x", "4x", "8x", "Off"}));
  m->interp_tier = 2;
  // 144 is not offered at this tier, so the step lands on 90, and the preview then lists the two
  // values there are.
  m->settings.interp_fps = 144;
  launcher_model_cycle_interp_fps(m);
  EXPECT_EQ(m->settings.interp_fps, 90);
  EXPECT_EQ(cycle_labels(m, launcher_model_cycle_interp_fps, launcher_model_interp_fps_label),
            (std::vector<std::string>{"90 fps", "Display refresh"}));
  m->settings.vsync = 1;
  m->cap_vrr = false;
  // Without variable refresh, value 4 is refused and the earlier setting stays.
  launcher_model_set_vsync(m, 4);
  EXPECT_EQ(m->settings.vsync, 1);
}

TEST(LauncherSettingsCommands, RendererAndShaderFollowTheHostsIds) {
  Fixture f;
  LauncherModel* m = f.m.get();
  EXPECT_STREQ(launcher_model_renderer_id(m), "software");  // init wrote entry 0's id
  launcher_model_set_renderer_id(m, "opengl");
  EXPECT_EQ(m->settings.renderer_index, 1);
  EXPECT_STREQ(launcher_model_renderer_label(m), "OpenGL");
  // Going back to entry 0 first makes the switch caused by the shader path visible.
  launcher_model_set_renderer(m, 0);
  launcher_model_set_shader_path(m, "");
  EXPECT_EQ(m->settings.renderer_index, 0);  // an empty path leaves the renderer
  launcher_model_set_shader_path(m, "/shaders/crt.glsl");
  // A real path changes three settings together: the renderer's index, its id and the output
  // method.
  EXPECT_EQ(m->settings.renderer_index, 1);
  EXPECT_EQ(m->settings.output_method, 2);
  EXPECT_STREQ(m->settings.renderer, "opengl");
  // The argument is an index from 0 and the stored value is one higher, so 2 gives 3. Index 3 is
  // past the end and leaves that 3 as it is.
  launcher_model_set_internal_resolution(m, 2);
  EXPECT_EQ(m->settings.internal_resolution, 3);
  EXPECT_STREQ(launcher_model_internal_resolution_label(m), "3x");
  launcher_model_set_internal_resolution(m, 3);
  EXPECT_EQ(m->settings.internal_resolution, 3);
}

}  // namespace
