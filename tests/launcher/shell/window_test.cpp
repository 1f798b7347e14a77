// The launcher window under a real X display with a real OpenGL 3.3 core context.
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "launcher/shell/platform.hpp"
#include "launcher/shell/window_fit.hpp"
#include "support/loaded_libraries.hpp"
#include "support/scoped_environment.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::launcher::Size;
using sablon::testing::TemporaryFolder;

TEST(LauncherWindowFit, FitsTheRequestToTheUsableArea) {
  struct Case {
    Size requested, usable, expected;
  };
  const Case cases[] = {
      {{1100, 880}, {1024, 700}, {820, 636}},    // f = 0.7227; the width keeps its floor of 820
      {{1100, 880}, {800, 600}, {670, 536}},     // f = 0.609; no room for the floors
      {{800, 600}, {1920, 1080}, {800, 600}},    // fits as asked
      {{1100, 880}, {60, 60}, {1100, 880}},      // no room at all: no fitting
      {{2000, 500}, {1280, 1024}, {1216, 600}},  // scaled height under 600 rises to the floor
  };
  for (const Case& c : cases)
    EXPECT_EQ(sablon::launcher::fit_window_size(c.requested, c.usable), c.expected)
        << c.requested.width << "x" << c.requested.height << " on " << c.usable.width << "x" << c.usable.height;
}

TEST(LauncherWindowFit, CentresOnTheAnchorAndStaysInsideTheArea) {
  struct Case {
    const char* what;
    LauncherWindowFrame anchor;
    Size size;
    LauncherWindowFrame area;
    sablon::launcher::Borders borders;
    sablon::launcher::Point expected;
  };
  const LauncherWindowFrame screen{0, 0, 1280, 1024};
  const Case cases[] = {
      {"centred on the game", {320, 272, 640, 480}, {1100, 880}, screen, {}, {90, 72}},
      {"a larger game", {0, 32, 1280, 960}, {1100, 880}, screen, {}, {90, 72}},
      {"borders inside the area", {320, 272, 640, 480}, {1100, 880}, screen, {30, 2, 2, 2}, {90, 72}},
      {"pushed back from the right and bottom", {1000, 600, 640, 480}, {1100, 880}, screen, {20, 1, 1, 1}, {179, 143}},
      {"pushed back from the left and top", {-300, -200, 640, 480}, {1100, 880}, screen, {20, 1, 1, 1}, {1, 20}},
      {"a display left of the primary", {-1500, 100, 640, 480}, {1100, 880}, {-1920, 0, 1920, 1080}, {}, {-1730, 0}},
      {"larger than the area", {320, 272, 640, 480}, {1400, 1100}, screen, {20, 1, 1, 1}, {1, 20}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sablon::launcher::centred_on(c.anchor, c.size, c.area, c.borders), c.expected) << c.what;
}

TEST(LauncherWindowFit, TheSmallestWindowHoldsEveryPageOrAllTheFirstWindowHad) {
  struct Case {
    f32 ratio;
    Size room, expected;
  };
  const Case cases[] = {
      {1.0f, {1100, 880}, {640, 600}},
      {2.0f, {2200, 1760}, {1280, 1200}},  // a scaled display counts window units in pixels
      {1.0f, {600, 536}, {600, 536}},      // a display too small for the pages
  };
  for (const Case& c : cases) EXPECT_EQ(sablon::launcher::minimum_window_size(c.ratio, c.room), c.expected) << c.ratio;
}

TEST(LauncherWindowFit, TheRoomIsTheDisplaysNotTheFirstWindows) {
  // A small window kept from an earlier run does not hold the room down; a window larger than the display's
  // room keeps what it has.
  EXPECT_EQ(sablon::launcher::window_room({400, 300}, Size{1920, 1080}), (Size{1856, 1016}));
  EXPECT_EQ(sablon::launcher::window_room({1900, 300}, Size{1920, 1080}), (Size{1900, 1016}));
  EXPECT_EQ(sablon::launcher::minimum_window_size(1.0f, sablon::launcher::window_room({400, 300}, std::nullopt)),
            (Size{640, 600}));
}

TEST(LauncherWindowFit, LogicalSizeAndForcedScale) {
  const auto scaled = sablon::launcher::window_metrics({1650, 1320}, {1650, 1320}, 1.5f);
  EXPECT_EQ(scaled.logical_width, 1100);
  EXPECT_EQ(scaled.logical_height, 880);
  EXPECT_FLOAT_EQ(scaled.pixel_ratio, 1.5f);
  const auto plain = sablon::launcher::window_metrics({800, 600}, {1600, 1200}, 2.0f);
  EXPECT_EQ(plain.logical_width, 800);
  EXPECT_FLOAT_EQ(plain.pixel_ratio, 1.0f);
  for (const char* ignored : {"1.0", "5", "", "x"}) {
    sablon::testing::set_environment("ZAV_FORCE_SCALE", ignored);
    EXPECT_FALSE(sablon::launcher::forced_scale()) << ignored;
  }
  sablon::testing::set_environment("ZAV_FORCE_SCALE", "2");
  EXPECT_EQ(sablon::launcher::forced_scale(), 2.0f);
  sablon::testing::unset_environment("ZAV_FORCE_SCALE");
  sablon::testing::set_environment("ZAV_FORCE_USABLE_BOUNDS", "800x600");
  EXPECT_EQ(sablon::launcher::forced_usable_bounds(), (Size{800, 600}));
  sablon::testing::set_environment("ZAV_FORCE_USABLE_BOUNDS", "0x600");
  EXPECT_FALSE(sablon::launcher::forced_usable_bounds());
  sablon::testing::unset_environment("ZAV_FORCE_USABLE_BOUNDS");
}

// A 24-bit binary PPM, which the image decoder reads.
void write_ppm(const std::string& path, int width, int height, const unsigned char* rgb) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgb), width * height * 3);
}

class LauncherWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    launcher_platform_set_hidden_window(1);
    sablon::testing::set_environment("ZAV_FORCE_USABLE_BOUNDS", "800x600");
    ASSERT_TRUE(launcher_platform_open(&platform, "Launcher test", 1100, 880)) << SDL_GetError();
    sablon::testing::unset_environment("ZAV_FORCE_USABLE_BOUNDS");
    sablon::testing::keep_loaded_libraries();
  }
  void TearDown() override {
    launcher_platform_close(&platform);
    launcher_platform_set_hidden_window(0);
  }
  LauncherPlatform platform{};
  TemporaryFolder folder{"launcher-window"};
};

TEST_F(LauncherWindow, OpensACoreContextFittedToTheUsableArea) {
  int major = 0, minor = 0, profile = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_GE(major * 10 + minor, 33);
  EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_CORE);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), platform.gl_context);
  int w = 0, h = 0;
  SDL_GetWindowSize(platform.window, &w, &h);
  EXPECT_EQ(w, 670);
  EXPECT_EQ(h, 536);
  EXPECT_EQ(platform.logical_width, 670);
  EXPECT_EQ(platform.pixel_width, 670);
  EXPECT_TRUE(SDL_GetWindowFlags(platform.window) & SDL_WINDOW_HIDDEN);
  // On this small display the window keeps the pages' width and, short of their height, the height it was
  // given.
  SDL_GetWindowMinimumSize(platform.window, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 536);
  launcher_platform_present(&platform);
}

// The window moved to a display of another scale, as SDL tells of it: a display-scale event, on which the
// launcher re-reads the window's metrics. (The test display's scale cannot change under a running window,
// so the launcher's own scale setting stands for the new display's.) At 150 % the window cannot be made
// narrower or shorter than the pages' 640 by 600 layout units; back at 100 % it can be made that small.
TEST_F(LauncherWindow, TheSmallestSizeFollowsTheDisplayScale) {
  sablon::testing::ScopedEnvironment room("ZAV_FORCE_USABLE_BOUNDS", "1920x1080");
  const auto scale_changes_to = [&](const char* scale) {
    if (scale != nullptr) {
      sablon::testing::set_environment("ZAV_FORCE_SCALE", scale);
    } else {
      sablon::testing::unset_environment("ZAV_FORCE_SCALE");
    }
    SDL_Event event{};
    event.type = SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED;
    event.window.windowID = SDL_GetWindowID(platform.window);
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    for (SDL_Event seen; SDL_PollEvent(&seen);)
      if (seen.type == SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED) launcher_platform_refresh_metrics(&platform);
  };
  // A person drags the window as small as it goes, in window units.
  const auto drag_to = [&](int w, int h) {
    SDL_SetWindowSize(platform.window, w, h);
    SDL_SyncWindow(platform.window);
    launcher_platform_refresh_metrics(&platform);
  };
  scale_changes_to("1.5");
  drag_to(640, 600);
  EXPECT_GE(platform.logical_width, 640) << "at 150 %";
  EXPECT_GE(platform.logical_height, 600) << "at 150 %";
  scale_changes_to(nullptr);
  drag_to(640, 600);
  EXPECT_EQ(platform.logical_width, 640) << "back at 100 %";
  EXPECT_EQ(platform.logical_height, 600) << "back at 100 %";
}

TEST_F(LauncherWindow, TexturesFromFilesAndPixelBlocks) {
  const unsigned char rgb[] = {10, 20, 30, 10, 20, 30, 11, 20, 30, 200, 0, 0};
  const std::string picture = folder.file("picture.ppm");
  write_ppm(picture, 2, 2, rgb);
  LauncherTexture plain = launcher_texture_load(picture.c_str());
  EXPECT_NE(plain.id, 0u);
  EXPECT_EQ(plain.width, 2);
  EXPECT_EQ(plain.height, 2);

  // The key takes the top-left colour; tolerance 0 clears exact matches only, 1 the near one as well.
  for (auto [tolerance, alphas] :
       {std::pair{0, "\x00\x00\xff\xff"}, {1, "\x00\x00\x00\xff"}, {-5, "\x00\x00\xff\xff"}}) {
    LauncherTexture keyed = launcher_texture_load_colorkey(picture.c_str(), tolerance);
    ASSERT_NE(keyed.id, 0u);
    unsigned char read[16] = {};
    // Framebuffers came after OpenGL 1.1, so their functions come from the context, as on Windows they must.
    const auto gen = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glGenFramebuffers"));
    const auto bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    const auto attach =
        reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(SDL_GL_GetProcAddress("glFramebufferTexture2D"));
    const auto remove = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glDeleteFramebuffers"));
    ASSERT_TRUE(gen && bind && attach && remove) << SDL_GetError();
    GLuint framebuffer = 0;
    gen(1, &framebuffer);
    bind(GL_FRAMEBUFFER, framebuffer);
    attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, keyed.id, 0);
    glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, read);
    bind(GL_FRAMEBUFFER, 0);
    remove(1, &framebuffer);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(read[i * 4 + 3], static_cast<unsigned char>(alphas[i])) << tolerance << " " << i;
    launcher_texture_free(&keyed);
    EXPECT_EQ(keyed.id, 0u);
  }
  launcher_texture_free(&plain);

  // Larger than the GPU allows, or than the launcher decodes: the header alone refuses it.
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  const std::string huge = folder.file("huge.ppm");
  {
    std::ofstream out(huge, std::ios::binary);
    out << "P6\n" << (max_size + 1) << " 1\n255\n";  // header only: decoding it would fail anyway
  }
  EXPECT_EQ(launcher_texture_load(huge.c_str()).id, 0u);
  EXPECT_EQ(launcher_texture_load(folder.file("missing.png").c_str()).id, 0u);
  EXPECT_EQ(launcher_texture_load(nullptr).id, 0u);

  const unsigned char block[] = {1, 2, 3, 4};
  LauncherTexture from_block = launcher_texture_from_rgba(block, 1, 1);
  EXPECT_NE(from_block.id, 0u);
  launcher_texture_free(&from_block);
  EXPECT_EQ(launcher_texture_from_rgba(block, 0, 1).id, 0u);

  int w = 0, h = 0;
  unsigned char* pixels = launcher_image_load_rgba(picture.c_str(), &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w * h, 4);
  EXPECT_EQ(pixels[12], 200);
  launcher_image_free(pixels);
  launcher_platform_set_icon(&platform, picture.c_str());
}

TEST(LauncherHostWindow, AttachingAndClosingLeavesTheHostsWindowAndContext) {
  launcher_platform_set_quit_sdl(0);
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO));
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* window = SDL_CreateWindow("host", 320, 240, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr);
  SDL_GLContext host_context = SDL_GL_CreateContext(window);
  ASSERT_NE(host_context, nullptr);
  SDL_GL_MakeCurrent(window, host_context);
  sablon::testing::keep_loaded_libraries();

  LauncherPlatform platform{};
  ASSERT_TRUE(launcher_platform_open_on_window(&platform, window));
  EXPECT_TRUE(platform.host_window);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), platform.gl_context);
  EXPECT_EQ(platform.logical_width, 320);
  launcher_platform_close(&platform);
  EXPECT_EQ(platform.window, nullptr);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), host_context);
  EXPECT_EQ(SDL_GetWindowID(window) != 0, true) << "the host's window stays open";

  SDL_Window* plain = SDL_CreateWindow("no gl", 64, 64, SDL_WINDOW_HIDDEN);
  EXPECT_FALSE(launcher_platform_open_on_window(&platform, plain));
  SDL_DestroyWindow(plain);
  SDL_GL_DestroyContext(host_context);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  launcher_platform_set_quit_sdl(1);
}

// The launcher opens where the host's window was, and tells the host where it was when it closed.
TEST(LauncherWindowPlace, OpensCentredOnTheAnchorAndReportsWhereItClosed) {
  sablon::testing::set_environment("ZAV_FORCE_USABLE_BOUNDS", "1280x1024");
  const LauncherWindowFrame game{200, 150, 640, 480};
  launcher_platform_set_anchor(&game);
  LauncherPlatform platform{};
  ASSERT_TRUE(launcher_platform_open(&platform, "Anchored", 820, 600)) << SDL_GetError();
  sablon::testing::unset_environment("ZAV_FORCE_USABLE_BOUNDS");
  launcher_platform_set_anchor(nullptr);
  sablon::testing::keep_loaded_libraries();
  SDL_SyncWindow(platform.window);
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(platform.window, &x, &y);
  SDL_GetWindowSize(platform.window, &w, &h);
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(platform.window, &top, &left, &bottom, &right);
  // The game's centre, 520 by 390, is the launcher's; borders only push it further in.
  EXPECT_EQ(std::pair(w, h), std::pair(820, 600));
  EXPECT_EQ(std::pair(x, y), std::pair(std::max(110, left), std::max(90, top)));
  launcher_platform_close(&platform);
  LauncherWindowFrame closed{};
  ASSERT_TRUE(launcher_platform_last_frame(&closed));
  EXPECT_EQ(closed, (LauncherWindowFrame{x, y, 820, 600}));
}

// A size kept from an earlier run below the pages' size opens the window at the size where every page fits,
// and the window cannot be made smaller again.
TEST(LauncherWindowPlace, AKeptSizeBelowThePagesSizeOpensAtThePagesSize) {
  sablon::testing::set_environment("ZAV_FORCE_USABLE_BOUNDS", "1280x1024");
  LauncherPlatform platform{};
  ASSERT_TRUE(launcher_platform_open(&platform, "Small", 400, 300)) << SDL_GetError();
  sablon::testing::unset_environment("ZAV_FORCE_USABLE_BOUNDS");
  sablon::testing::keep_loaded_libraries();
  SDL_SyncWindow(platform.window);
  int w = 0, h = 0;
  SDL_GetWindowMinimumSize(platform.window, &w, &h);
  EXPECT_EQ(std::pair(w, h), std::pair(640, 600));
  SDL_GetWindowSize(platform.window, &w, &h);
  EXPECT_EQ(std::pair(w, h), std::pair(640, 600));
  SDL_SetWindowSize(platform.window, 400, 300);
  SDL_SyncWindow(platform.window);
  SDL_GetWindowSize(platform.window, &w, &h);
  EXPECT_EQ(std::pair(w, h), std::pair(640, 600));
  launcher_platform_close(&platform);
}

}  // namespace
