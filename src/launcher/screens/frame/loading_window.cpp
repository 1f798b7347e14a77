// The stand-alone startup window a host shows while it does a long job of its own: box art, title, the
// host's status line, an endless progress bar and Cancel. The host's poll decides when it ends.
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>

#include <algorithm>
#include <cstdlib>

#include "launcher/api/host_config.hpp"
#include "launcher/screens/frame/host_controls.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/script.hpp"
#include "launcher/theme/theme.hpp"
#include "platform/environment.hpp"

namespace {

constexpr u64 kStatusSize = 256;
constexpr const char* kFontPaths[4] = {"assets/fonts/LatoLatin-Regular.ttf", "assets/fonts/NotoSansJP-Subset.ttf",
                                       "assets/fonts/NotoSansSymbols2-Regular.ttf",
                                       "assets/fonts/OpenMoji-black-glyf.ttf"};

// The host writes into a fixed buffer; whatever it wrote, the text ends within it.
int poll_host(TrelkLauncherCLoadingPoll poll, void* user, bool cancel, char (&status)[kStatusSize]) {
  // Cleared before each poll, so a host that writes nothing yields an empty status, for which
  // draw_startup shows its default line, rather than the previous text.
  std::fill(std::begin(status), std::end(status), '\0');
  const int result = poll(user, cancel ? 1 : 0, status, kStatusSize);
  status[kStatusSize - 1] = '\0';
  return result;
}

// cancel is both read and set here: once it is true the button gives way to a line of text, and
// nothing in this window sets it back.
void draw_startup(const LauncherTexture& boxart, const char* title, const char* status, bool* cancel) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  draw_crt_background(viewport->Pos, viewport->Size);
  ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + viewport->Size.y * 0.5f),
                          ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(std::min(viewport->Size.x - 32, 560.0f), 0));
  ImGui::Begin("##game_startup", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings);
  if (boxart.id != 0 && boxart.width > 0 && boxart.height > 0) {
    // The smaller ratio keeps the proportions inside 220 by 240: a 300 by 400 image gets k = 0.6
    // and is drawn 180 by 240. Smaller images are enlarged the same way.
    const float k = std::min(220.0f / boxart.width, 240.0f / boxart.height);
    ImGui::Image(static_cast<ImTextureID>(boxart.id), ImVec2(boxart.width * k, boxart.height * k));
  }
  ImGui::TextUnformatted(title);
  ImGui::Spacing();
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(status[0] != '\0' ? status : launcher_i18n_text("Starting game…"));
  ImGui::PopTextWrapPos();
  ImGui::ProgressBar(-static_cast<float>(ImGui::GetTime()), ImVec2(-1, 12), "");
  if (*cancel)
    ImGui::TextUnformatted(launcher_i18n_text("Canceling startup…"));
  else if (ImGui::Button(launcher_i18n_text("Cancel")))
    *cancel = true;
  ImGui::End();
}

}  // namespace

// Returns the host's first nonzero poll result, or -1 when there is no poll or no window. Closing
// the window, Cancel and a finished script just set cancel, which is passed to the poll; the loop
// goes on until the poll answers.
int trelk_launcher_run_loading(const char* title, const TrelkLauncherCConfig* host, const char* assets_folder,
                               TrelkLauncherCLoadingPoll poll, void* user) {
  if (poll == nullptr) return -1;
  char status[kStatusSize];
  LauncherPlatform platform{};
  // Without a window the host's job still has to end, so it is polled with cancel set until it
  // reports a result; that result is dropped in favour of -1.
  if (!launcher_platform_open(&platform, title != nullptr ? title : "Nintendo 64", 760, 540)) {
    while (poll_host(poll, user, true, status) == 0) SDL_Delay(16);
    return -1;
  }
  launcher_platform_set_icon(&platform, host != nullptr ? host->icon_path : nullptr);
  asset_set_directory(assets_folder);
  LauncherTheme theme{};
  launcher_theme_for_game(&theme, host != nullptr ? host->console_id : nullptr);
  // The global points at a local variable, so it is reset to null before this function returns.
  g_th = &theme;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // A null name keeps ImGui from reading or writing a settings file.
  io.IniFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  ImGui_ImplSDL3_InitForOpenGL(platform.window, platform.gl_context);
  ImGui_ImplOpenGL3_Init("#version 330");
  const char* boxart_path = host != nullptr && host->boxart_path != nullptr && host->boxart_path[0] != '\0'
                                ? host->boxart_path
                                : "assets/img/boxart.tga";
  LauncherTexture boxart = launcher_texture_load(asset(boxart_path));
  const char* fonts[4];
  for (int i = 0; i < 4; ++i) fonts[i] = asset(kFontPaths[i]);
  const auto script = sablon::platform::environment_variable("ZAV_LOADING_SCRIPT");
  const bool scripted = script && !script->empty();
  if (scripted) launcher_debug_init_script(script->c_str());
  const char* shown_title = title != nullptr ? title : "Nintendo 64";
  bool cancel = false;
  // Differs from a real display scale, so the first pass applies the scale and the fonts before a
  // frame is built.
  float last_scale = 0;
  int result = 0;
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      ImGui_ImplSDL3_ProcessEvent(&event);
      if (event.type == SDL_EVENT_QUIT || event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED) cancel = true;
    }
    if (platform.quit_requested) cancel = true;
    // Polled before drawing, so the frame shows the current status and a finished job draws no
    // further frame.
    result = poll_host(poll, user, cancel, status);
    if (result != 0) break;
    launcher_platform_refresh_metrics(&platform);
    // Done between frames, because the fonts must not change once ImGui::NewFrame has begun one.
    if (platform.display_scale != last_scale) {
      apply_scale(&theme, platform.display_scale, fonts[0], fonts[1], fonts[2], fonts[3]);
      last_scale = platform.display_scale;
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    // The SDL3 backend has just written the display size, and ImGui::NewFrame is about to use it,
    // so the adjustment belongs between the two.
    if (platform.pixel_ratio != 1.0f && platform.logical_width > 0 && platform.logical_height > 0)
      apply_logical_display(&platform);
    ImGui::NewFrame();
    draw_startup(boxart, shown_title, status, &cancel);
    ImGui::Render();
    // OpenGL wants the size in pixels, which differs from the logical size on a scaled display.
    glViewport(0, 0, platform.pixel_width, platform.pixel_height);
    glClearColor(theme.background.r, theme.background.g, theme.background.b, theme.background.a);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // There is no launcher model in this window, so a registered hook must accept null here. It
    // gets stage 1 without a stage 0 before it.
    launcher_host_frame(nullptr, &platform, 1);
    if (scripted && launcher_debug_step_pending(&platform)) cancel = true;
    launcher_platform_present(&platform);
    SDL_Delay(16);
  }
  // The texture and the backends go while the OpenGL context still exists, the backends before the
  // ImGui context they are attached to, and the platform with its window last.
  launcher_texture_free(&boxart);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL3_Shutdown();
  ImGui::DestroyContext();
  g_th = nullptr;
  asset_set_directory(nullptr);
  launcher_platform_close(&platform);
  return result;
}
