// The launcher window's life on screen: its own Dear ImGui context on the shell's window, the shared
// images, the frame loop with its two background jobs (the mod preparation before a launch and the
// native save import), and a teardown that leaves nothing of this run for the next one in the process.
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "launcher/binds/binds.hpp"
#include "launcher/emoji/emoji.hpp"
#include "launcher/model/model.hpp"
#include "launcher/moderation/moderation.hpp"
#include "launcher/screens/frame/frame_pacing.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/settings/mod_jobs.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/screens/widgets/console_ids.hpp"
#include "launcher/screens/widgets/emoji_text.hpp"
#include "launcher/screens/widgets/item_hooks.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widget_keys.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/boot_timing.hpp"
#include "launcher/shell/input.hpp"
#include "launcher/shell/script.hpp"
#include "launcher/theme/theme.hpp"
#include "platform/c_file.hpp"
#include "platform/path_text.hpp"

// Runs one launcher window from set-up to exit code: set_up builds the context, images and fonts,
// pass handles a frame until it answers false, and tear_down releases them and settles the exit
// request. A frame collects finished jobs, routes events, polls the pads and draws, and starts new
// job threads only after drawing. The jobs save_ and prep_ signal their end through an atomic
// flag, which the loop reads before it joins the thread. While one is active, its progress window
// replaces the page and a close request waits for its end.
LauncherInputDevice g_pads[kLauncherMaxPads];
int g_pad_count = 0;
bool s_pad_nav_armed = false;
s32 s_automap_i = -1;
s32 s_automap_player = -1;
LauncherTexture g_boxart{}, g_source_boxart{}, g_fixed_controller{}, g_pad{}, g_pad_analog{}, g_pad_digital{},
    g_brand{}, g_wordmark{}, g_memcard{}, g_verdict_ok{}, g_verdict_warn{}, g_verdict_bad{}, g_verdict_none{};
LauncherTexture g_cart[5]{};
std::string g_source_boxart_path;

void launcher_backend_set_assets_directory(const char* folder) { asset_set_directory(folder); }

namespace {

constexpr const char* kCartFiles[5] = {"cart_empty.tga", "cart_red.tga", "cart_blue.tga", "cart_yellow.tga",
                                       "cart_green.tga"};
constexpr const char* kFontPaths[4] = {"assets/fonts/LatoLatin-Regular.ttf", "assets/fonts/NotoSansJP-Subset.ttf",
                                       "assets/fonts/NotoSansSymbols2-Regular.ttf",
                                       "assets/fonts/OpenMoji-black-glyf.ttf"};

bool filled(const char* text) { return text != nullptr && text[0] != '\0'; }

// Cuts the text to the array and always terminates it: "abcde" into a char[4] leaves "abc". Null
// clears the text.
template <std::size_t N>
void put_text(char (&out)[N], const char* text) {
  const std::size_t n = text != nullptr ? strnlen(text, N - 1) : 0;
  if (n > 0) std::memcpy(out, text, n);
  out[n] = '\0';
}

// Answers an empty text instead of null, so callers can compare the result directly.
const char* console_id(const LauncherModel* m) {
  return m->system_profile != nullptr && m->system_profile->console_id != nullptr ? m->system_profile->console_id : "";
}

// The native save job: the host's preview or import of a save on the job's thread.
struct SaveImportJob : LauncherModCommitJob {
  // Borrowed from the model; the callbacks and their context must stay valid until the job's
  // thread is joined.
  const TrelkLauncherCSaveImportCallbacks* host = nullptr;
  int source = 0;
  int file = 0;
  bool import = false;
  // Set when the window is to close once this job has ended; collect_save_job acts on it.
  bool close_after = false;

  // Runs on the job's thread through a plain function pointer, hence the context cast. An import
  // names the save by its file index, a preview by its path.
  static int run_job(void* context, const char* path) {
    auto* job = static_cast<SaveImportJob*>(context);
    return job->import ? job->host->import(job->host->context, job->source, job->file)
                       : job->host->preview(job->host->context, job->source, path);
  }
  // Never answers null or an empty text, so a failed job has a reason to show even when the host
  // gives none.
  static const char* error_of(void* context) {
    auto* job = static_cast<SaveImportJob*>(context);
    const char* text = job->host->last_error != nullptr ? job->host->last_error(job->host->context) : nullptr;
    return filled(text) ? text : "The save operation failed.";
  }
};

// A pad picture is colour-keyed unless it carries its own alpha (a PNG, or a 32-bit TGA).
LauncherTexture load_pad_image(const char* path) {
  // A TGA header is 18 bytes long and its byte 16 holds the bits per pixel. If the file can't be
  // opened, got stays 0, both tests below fail and the colour-keyed load is taken.
  unsigned char header[18] = {};
  std::size_t got = 0;
  if (FILE* f = sablon::platform::open_c_file(sablon::platform::path_from_utf8(path), "rb"); f != nullptr) {
    got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
  }
  static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const bool png = got >= 8 && std::memcmp(header, kPng, 8) == 0;
  const bool tga32 = got == sizeof header && header[16] == 32;
  return png || tga32 ? launcher_texture_load(path) : launcher_texture_load_colorkey(path, 24);
}

std::string in_img(const char* name) { return std::string("assets/img/") + name; }

void load_textures(LauncherModel* m) {
  const LauncherSystemProfile* profile = m->system_profile;
  g_boxart = launcher_texture_load(asset(filled(m->boxart_path) ? m->boxart_path : "assets/img/boxart.tga"));
  g_source_boxart_path.clear();
  if (m->fixed_controller != nullptr && filled(m->fixed_controller->image_path))
    g_fixed_controller = launcher_texture_load(asset(m->fixed_controller->image_path));
  if (std::strcmp(console_id(m), "psx") == 0) cover_show(m);
  // A null name in the profile means the default picture, while an empty one means no pad picture
  // at all.
  const char* pad = profile != nullptr && profile->pad_image != nullptr ? profile->pad_image : "pad.tga";
  if (filled(pad)) g_pad = load_pad_image(asset(in_img(pad).c_str()));
  if (profile != nullptr && filled(profile->pad_image_analog))
    g_pad_analog = load_pad_image(asset(in_img(profile->pad_image_analog).c_str()));
  if (profile != nullptr && filled(profile->pad_image_digital))
    g_pad_digital = load_pad_image(asset(in_img(profile->pad_image_digital).c_str()));
  g_brand = launcher_texture_load(asset("assets/img/brand_game.tga"));
  // The game's own brand image wins; the console's mark is tried only when that load gave no
  // texture.
  if (g_brand.id == 0) {
    const char* brand = profile != nullptr && profile->brand_image != nullptr ? profile->brand_image : "brand_mark.tga";
    if (filled(brand)) g_brand = launcher_texture_load(asset(in_img(brand).c_str()));
  }
  if (profile != nullptr && filled(profile->wordmark_image))
    g_wordmark = launcher_texture_load(asset(in_img(profile->wordmark_image).c_str()));
  // The cartridge pictures are loaded only for a game whose model reports at least one pak port.
  if (launcher_model_pak_ports(m) > 0)
    for (int i = 0; i < 5; ++i) g_cart[i] = launcher_texture_load(asset(in_img(kCartFiles[i]).c_str()));
  g_verdict_ok = launcher_texture_load(asset("assets/img/verdict_ok.tga"));
  g_verdict_warn = launcher_texture_load(asset("assets/img/verdict_warn.tga"));
  g_verdict_bad = launcher_texture_load(asset("assets/img/verdict_bad.tga"));
  g_verdict_none = launcher_texture_load(asset("assets/img/verdict_none.tga"));
  g_memcard = launcher_texture_load(asset("assets/img/memcard.tga"));
}

// Needs the window's GL context, so tear_down calls it while that still exists. A shared image
// added to the globals must be added to this list too, or it outlives the run.
void free_textures() {
  for (LauncherTexture* t :
       {&g_boxart, &g_source_boxart, &g_fixed_controller, &g_pad, &g_pad_analog, &g_pad_digital, &g_brand,
        &g_verdict_ok, &g_verdict_warn, &g_verdict_bad, &g_verdict_none, &g_memcard, &g_wordmark})
    launcher_texture_free(t);
  for (LauncherTexture& t : g_cart) launcher_texture_free(&t);
  artwork_gallery_reset();
  g_source_boxart_path.clear();
}

class WindowRun {
 public:
  WindowRun(LauncherPlatform* platform, LauncherModel* m, const LauncherTheme* theme)
      : platform_(platform), m_(m), theme_(theme) {}

  int run() {
    set_up();
    while (pass()) {
    }
    return tear_down();
  }

 private:
  // True from the start of the job until its result is collected, not just while the thread works:
  // a finished job still counts as busy until the next frame joins it.
  bool prep_busy() const { return prep_.active; }
  bool save_busy() const { return save_.active; }
  // Also counts the model's own job, which has no thread in this class. It holds the page back in
  // the same way, but draw_body shows the setup wizard for it.
  bool job_view() const { return prep_busy() || save_busy() || m_->job_busy; }
  // A reference to the platform's flag, so assigning to the result sets or takes back the close
  // request itself.
  bool& close_requested() { return platform_->quit_requested; }

  void set_up() {
    // The pages reach the two jobs through these globals. They point into this object, so
    // tear_down must null them before it is destroyed.
    s_launch_commit = &prep_;
    s_save_import = &save_;
    launcher_boot_timing_mark("tkui:backend_run:begin");
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // The frame's items are noted, so that a tip shown for the keyboard focus can keep clear of them.
    launcher_frame_items_note(ImGui::GetCurrentContext());
    s_mod_binding_capture = {};
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // Without a file name Dear ImGui neither reads nor writes its window layout file.
    io.IniFilename = nullptr;
    // A global outlives the run, so gamepad navigation has to be disarmed again for a second
    // window in the same process.
    s_pad_nav_armed = false;
    const char* always = std::getenv("ZAV_NAV_ALWAYS");
    page_keys_reset(always != nullptr && always[0] == '1');
    g_th = theme_;
    ImGui_ImplSDL3_InitForOpenGL(platform_->window, platform_->gl_context);
    ImGui_ImplOpenGL3_Init("#version 330");
    launcher_boot_timing_mark("tkui:imgui_gl_ready");
    load_textures(m_);
    if (!trelk_emoji_flags_load(asset("assets/img/flags.png")))
      std::fputs("[tkui] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider\n", stderr);
    launcher_boot_timing_mark("tkui:textures_loaded");
    // These pointers are kept for the whole run, because apply_scale needs the paths again at
    // every change of scale.
    for (int i = 0; i < 4; ++i) fonts_[i] = asset(kFontPaths[i]);
    launcher_debug_init();
    launcher_debug_set_netplay_handler(np_debug_lan_command);
    launcher_debug_set_play_handler(press_play);
    trelk_moderation_load(asset(""));
    // Unset, 0 or text without a leading number gives 0, which means no limit on frames.
    const char* smoke = std::getenv("ZAV_SMOKE_FRAMES");
    smoke_limit_ = smoke != nullptr ? SDL_atoi(smoke) : 0;
    // Zero differs from any real display scale, so the first pass builds the fonts.
    last_scale_ = 0;
  }

  // One frame; false once the loop ends.
  bool pass() {
    // An exit or close request does not end the loop while a job is active. With kExitQuit set
    // during a preparation, passes go on until collect_preparation has joined the thread.
    if (!((m_->exit_request == kExitNone && !close_requested()) || prep_busy() || save_busy() || m_->job_busy))
      return false;
    // Results are taken before anything else in the frame, so the events and drawing below already
    // see the job as ended.
    if (!collect_save_job()) return false;
    if (!collect_preparation()) return false;
    // With a limit of 3, passes 1 to 3 run in full and the fourth counts to 4 and asks for the
    // close. If a job is active then, the close is left to that job's end and the frame goes on.
    if (smoke_limit_ > 0 && ++smoke_count_ > smoke_limit_) {
      if (prep_busy()) {
        prep_close_after_ = true;
      } else if (save_busy()) {
        save_.close_after = true;
      } else {
        close_requested() = true;
        if (!m_->job_busy) return false;
      }
    }
    route_events();
    // Unsaved card changes take the close request back and hand it to the card manager. Once its
    // exit_ready answers true, the end of a later frame sets the request again.
    if (!job_view() && close_requested() && card_manager_ui::unsaved_changes()) {
      close_requested() = false;
      card_manager_ui::guard_close(m_);
    }
    launcher_platform_refresh_metrics(platform_);
    // Fonts are rebuilt here, before the frame begins, because the atlas must not change while a
    // frame is using it. New emoji ask for the same rebuild as a new scale.
    if (platform_->display_scale != last_scale_ || g_emoji_atlas_dirty) {
      apply_scale(theme_, platform_->display_scale, fonts_[0], fonts_[1], fonts_[2], fonts_[3]);
      last_scale_ = platform_->display_scale;
      if (!first_swap_done_ && !fonts_marked_) {
        launcher_boot_timing_mark("tkui:fonts_built");
        fonts_marked_ = true;
      }
    }
    set_window_close_waiting(m_->job_busy && close_requested());
    if (!job_view()) poll_input();
    if (!job_view() && !m_->job_busy) launcher_host_frame(m_, platform_, 0);
    ImGui_ImplOpenGL3_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    const bool capture = m_->capturing || m_->hotkey_capturing || m_->camera_capturing;
    // Gamepad navigation is switched anew every frame. It stays off during a capture or an Auto
    // Map walk, where a press is an answer to the prompt and would otherwise also move the focus.
    if (!job_view() && !capture && s_automap_i < 0 && s_pad_nav_armed)
      io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    else
      io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    // A due launch waits while a save job runs. What launch_play_now answers goes straight to the
    // model as the outcome of the launch.
    if (!save_busy() && launcher_model_launch_due(m_)) launcher_model_launch_finish(m_, launch_play_now(m_));
    ImGui_ImplSDL3_NewFrame();
    // Has to stand between the two NewFrame calls: the SDL back end queues the pads' input in the
    // first, and Dear ImGui consumes the queue in the second.
    hold_pad_from_page(capture);
    // The SDL back end has just set the display size from the window, so the logical size must
    // replace it here, before Dear ImGui lays out the frame. At a ratio of 1 both agree and
    // nothing is done.
    if (platform_->window != nullptr && platform_->pixel_ratio != 1.0f && platform_->logical_width > 0 &&
        platform_->logical_height > 0)
      apply_logical_display(platform_);
    ImGui::NewFrame();
    page_keys_frame_begins();
    sliders_stay_sliders();
    alt_keeps_the_focus();
    text_boxes_keep_their_text();
    mic_test_stop();
    draw_body();
    if (!job_view()) card_manager_ui::draw(m_, theme_);
    ImGui::Render();
    // Comes after the drawing, so a preparation started here changes what the next frame shows and
    // not the one in hand.
    background_preparation();
    // The thread starts here, between drawing and the next collection. If the close was already
    // asked for, the flag is set first, so that draw_body can cancel the job and its end closes
    // the window.
    if (prep_.start_pending) {
      if (close_requested()) prep_close_after_ = true;
      prep_.start();
    }
    // A frame that draws nothing at all (a job's window measures itself, hidden, on the frame it opens,
    // and the job replaces the page) is not shown: the window keeps the frame before it.
    const bool shown = !first_swap_done_ || ImGui::GetDrawData()->TotalVtxCount > 0;
    if (shown) {
      // The viewport is in real pixels, although the page was laid out in logical units.
      glViewport(0, 0, platform_->pixel_width, platform_->pixel_height);
      glClearColor(theme_->background.r, theme_->background.g, theme_->background.b, theme_->background.a);
      glClear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
      if (!save_busy()) launcher_host_frame(m_, platform_, 1);
    }
    step_script();
    // One job at a time: a pending mod import is looked at only when no save job started in this
    // frame and neither job is active.
    const bool save_started = start_save_job();
    if (!save_started && !prep_busy() && !save_busy()) launcher_model_start_pending_mod_import(m_);
    if (shown) launcher_platform_present(platform_);
    if (!job_view()) card_manager_ui::run_pending_pick(m_);
    if (card_manager_ui::exit_ready()) close_requested() = true;
    if (!first_swap_done_) launcher_boot_timing_mark("tkui:first_swap");
    first_swap_done_ = true;
    return true;
  }

  // Step 2 of the frame: a finished native save job; false when the window closes with it.
  bool collect_save_job() {
    // The done flag is tested without blocking, so frames go on while the thread works. The join
    // after it is then short, and it makes ok and error safe to read here.
    if (!save_busy() || !save_.done.load(std::memory_order_acquire)) return true;
    if (save_.thread.joinable()) save_.thread.join();
    save_.active = false;
    launcher_model_save_import_finished(m_, save_.source, save_.ok);
    put_text(m_->save_import_status, save_.ok ? "" : save_.error);
    if (launcher_debug_active())
      std::fprintf(stderr, "[dbg] Save %s %s%s%s\n", save_.import ? "import" : "preview",
                   save_.ok ? "completed" : "failed", save_.ok ? "" : ": ", save_.ok ? "" : save_.error);
    // The outcome is already stored in the model at this point, so closing now does not lose it.
    // Setting the request lets tear_down turn it into an exit code.
    if (save_.close_after || close_requested()) {
      close_requested() = true;
      return false;
    }
    return true;
  }

  // Step 3 of the frame: a finished preparation; false when the loop ends with it.
  bool collect_preparation() {
    // Worked out before active is cleared below, since it depends on prep_busy.
    const bool close_pending = prep_close_after_ || (close_requested() && prep_busy());
    if (!prep_busy() || !prep_.done.load(std::memory_order_acquire)) return true;
    if (prep_.thread.joinable()) prep_.thread.join();
    prep_.active = false;
    if (close_pending) {
      close_requested() = true;
      return false;
    }
    bool failed = false;
    // Cancel is tested before ok, so a preparation that finished in spite of a cancel is not
    // committed.
    if (prep_.cancel_requested.load()) {
      put_text(prep_.message, "Preparation canceled.");
      failed = true;
    } else if (!prep_.ok) {
      failed = true;
    } else if (!prep_.commit_when_ready) {
      // Prepared in the background without Play: the old note goes and the user stays on the page.
      m_->mod_note[0] = '\0';
    } else {
      // Play asked for this preparation, so a successful commit ends the loop as a launch. A
      // failed one falls through to the report below.
      failed = !commit_prepared();
      if (!failed) {
        m_->mod_note[0] = '\0';
        m_->exit_request = kExitLaunch;
        return false;
      }
    }
    if (failed) {
      put_text(m_->mod_note, filled(prep_.message) ? prep_.message : prep_.error);
      // The model is told that the launch did not happen, and the mods page opens with the reason
      // in its note.
      launcher_model_launch_finish(m_, false);
      launcher_model_set_view(m_, kViewMods);
      // An exit that had been waiting for the job takes effect now, even though the preparation
      // failed.
      if (close_requested() || m_->exit_request != kExitNone) return false;
    }
    return true;
  }

  // The commit after a staged preparation Play asked for; the failure text goes to the job's message.
  bool commit_prepared() {
    // With nothing staged there is nothing to commit, and the launch may go on.
    if (!prep_.staged) return true;
    const auto last_error = [this] {
      const char* text = prep_.saved_last_error != nullptr ? prep_.saved_last_error(prep_.saved_context) : nullptr;
      put_text(prep_.message, filled(text) ? text : "The mod operation failed.");
    };
    try {
      const char* path = prep_.pending_path.c_str();
      // Asks again whether the staged result still fits, since the media may have changed during
      // the work: 0 means it did, 1 allows the commit, and another value is reported as a failure.
      // A provider without this callback counts as 1. The job's saved callbacks and path are used,
      // not the model's current ones.
      const int state =
          prep_.saved_prepare_status != nullptr ? prep_.saved_prepare_status(prep_.saved_context, path) : 1;
      if (state == 0) {
        put_text(prep_.message, "Selected media changed. Choose Play to prepare it again.");
        return false;
      }
      if (state != 1 || prep_.saved_commit == nullptr || prep_.saved_commit(prep_.saved_context, path) == 0) {
        last_error();
        return false;
      }
      return true;
    } catch (const std::exception& e) {
      // Provider code may throw; caught here, an exception becomes the note on the mods page
      // instead of leaving the frame loop.
      put_text(prep_.message, filled(e.what()) ? e.what() : "The mod operation failed.");
    } catch (...) {
      put_text(prep_.message, "The mod preparation callback raised an exception.");
    }
    return false;
  }

  // Waits for the first event at most until the frame's deadline (at most 16 ms), so that an idle window
  // draws 60 frames a second while its drawing and swap fit in a frame, then takes every event queued.
  void route_events() {
    SDL_Event event;
    // The wait has already taken the first event off the queue. It must be routed before
    // SDL_PollEvent writes the next one into the same variable.
    const bool got = SDL_WaitEventTimeout(&event, pacing_.wait_ms(SDL_GetTicksNS()));
    pacing_.woke(SDL_GetTicksNS());
    if (!got) return;
    do route_event(event);
    while (SDL_PollEvent(&event));
  }

  // While a binding listens, and after it until the pad that ended it is at rest, the pad does not reach the
  // page: the back end reads the pads' state itself, and the press a capture took would also press the
  // focused item, go back a page or move the focus.
  void hold_pad_from_page(bool capture) {
    // pad_held_ is the pad's id plus 1, so that 0 can mean none: id 3 is kept as 4 and asked about
    // as 3. It is let go only after the capture has ended and the pad is at rest.
    if (!capture && pad_held_ != 0 && launcher_input_gamepad_at_rest(pad_held_ - 1)) pad_held_ = 0;
    if (!capture && pad_held_ == 0) return;
    ImVector<ImGuiInputEvent>& queue = GImGui->InputEventsQueue;
    // Walks backwards because erase moves the later entries down by one. Keyboard and mouse input
    // stays in the queue.
    for (int i = queue.Size - 1; i >= 0; --i)
      if (queue[i].Source == ImGuiInputSource_Gamepad) queue.erase(queue.Data + i);
  }

  // Offers the event to one taker after another, and the first to claim it keeps it from the rest.
  // The order matters: a job's window comes before the captures, the captures before the page's
  // keys, and Dear ImGui gets what is left.
  void route_event(SDL_Event& event) {
    // In the window's own coordinates, which its place on the screen is given in.
    page_keys_note_mouse(event);
    const float ratio = platform_->pixel_ratio;
    // Mouse positions arrive in window coordinates but the page is laid out in logical units: at a
    // ratio of 2, x = 300 becomes 150. The wheel's amount is left alone, only its position is
    // scaled.
    if (ratio != 1.0f && ratio > 0.0f) {
      switch (event.type) {
        case SDL_EVENT_MOUSE_MOTION:
          event.motion.x /= ratio;
          event.motion.y /= ratio;
          event.motion.xrel /= ratio;
          event.motion.yrel /= ratio;
          break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
        case SDL_EVENT_MOUSE_BUTTON_UP:
          event.button.x /= ratio;
          event.button.y /= ratio;
          break;
        case SDL_EVENT_MOUSE_WHEEL:
          event.wheel.mouse_x /= ratio;
          event.wheel.mouse_y /= ratio;
          break;
        default: break;
      }
    }
    // During a save or preparation the close is noted on that job, whose collection later ends the
    // loop. The event is not consumed here and goes on to the takers below.
    if (event.type == SDL_EVENT_QUIT || event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED) {
      if (prep_busy())
        prep_close_after_ = true;
      else if (save_busy())
        save_.close_after = true;
      else
        close_requested() = true;
    }
    if (job_view()) {
      // A job's window takes its Cancel from Dear ImGui, and fullscreen can be left or entered meanwhile;
      // nothing else of the page's keys (going back, pressing the page's items) applies while the job runs.
      if (page_keys_fullscreen_event(m_, platform_->window, event)) return;
      ImGui_ImplSDL3_ProcessEvent(&event);
      return;
    }
    if (mod_binding_capture_event(event)) return;
    if (capture_route_event(m_, &event)) {
      // SDL's gamepad events share the position of the which field, so gdevice reads it for a
      // button and an axis alike.
      if (event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN || event.type == SDL_EVENT_GAMEPAD_AXIS_MOTION)
        pad_held_ = event.gdevice.which + 1;
      return;
    }
    // Reached only when no capture took the event, so the press that answers a binding prompt does
    // not arm navigation.
    if (event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN || event.type == SDL_EVENT_JOYSTICK_BUTTON_DOWN)
      s_pad_nav_armed = true;
    widget_keys_event(event);
    if (page_keys_event(m_, platform_->window, event)) return;
    ImGui_ImplSDL3_ProcessEvent(&event);
  }

  // The mods page's key capture takes the next key, mouse button or wheel turn before the page sees it.
  static bool mod_binding_capture_event(const SDL_Event& event) {
    // Writes only the result text and leaves the capture active, except on Escape. True means the
    // page must not see the event.
    ModBindingCapture& c = s_mod_binding_capture;
    if (c.active == 0) return false;
    switch (event.type) {
      case SDL_EVENT_KEY_DOWN:
        // A repeat comes from a key already held, such as the one that armed the capture, and is
        // not an answer.
        if (event.key.repeat) return false;
        if (event.key.key == SDLK_ESCAPE) {
          // Escape drops the whole capture and leaves no result, so it can't be bound itself.
          s_mod_binding_capture = {};
        } else if (event.key.scancode >= 1 && event.key.scancode <= 511) {
          // SDL's scancode for A is 4, which gives "key:4". A key outside 1 to 511 is swallowed
          // without a result, and the capture goes on listening.
          std::snprintf(c.result, sizeof c.result, "key:%d", static_cast<int>(event.key.scancode));
        }
        return true;
      case SDL_EVENT_MOUSE_BUTTON_DOWN:
        if (event.button.button >= 1 && event.button.button <= 5)
          std::snprintf(c.result, sizeof c.result, "mouse:%d", static_cast<int>(event.button.button));
        return true;
      case SDL_EVENT_MOUSE_WHEEL: {
        if (!c.wheel_allowed || event.wheel.y == 0) return false;
        // SDL reports a flipped wheel with its sign reversed, so it is turned back first: y = -1
        // on a flipped wheel becomes 1 and gives "wheel:up".
        const float amount = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        std::snprintf(c.result, sizeof c.result, "%s", amount > 0 ? "wheel:up" : "wheel:down");
        return true;
      }
      // Releases reach the page, so the key or click that armed the capture does not stay held there.
      default: return false;
    }
  }

  void poll_input() {
    // The rest of the frame works from this one reading. During a job it is not renewed, so the
    // pads and the players' sources stay as they were.
    g_pad_count = launcher_input_poll(g_pads, kLauncherMaxPads, m_->cap_gyro);
    // Both consoles match physical pads by identity, so both re-match every frame.
    const char* id = console_id(m_);
    if (launcher_console_is_wii(id) || launcher_console_is_gamecube(id))
      launcher_model_sync_physical_sources(m_, g_pads, g_pad_count);
    launcher_binds_sync_psx_pad_sources(m_, g_pads, g_pad_count);
    launcher_binds_hydrate_snes_pad_names(m_, g_pads, g_pad_count);
    if (launcher_console_is_saturn(id)) name_saturn_pads();
    capture_route_poll(m_);
  }

  // The Saturn's players keep the pad they chose by its instance: each frame shows that pad's name, or
  // that it is gone.
  void name_saturn_pads() {
    // Keeps the index within the per-player arrays whatever count the model holds.
    const int players = std::clamp(m_->player_count, 0, kLauncherMaxPlayers);
    for (int p = 0; p < players; ++p) {
      if (m_->settings.controller_source[p] != kSourceGamepad) continue;
      const LauncherInputDevice* found = nullptr;
      // The slot holds the instance id plus 1, so slot 6 matches the pad with id 5. Widening to 64
      // bits first keeps the addition from overflowing.
      for (int i = 0; i < g_pad_count && found == nullptr; ++i)
        if (static_cast<s64>(g_pads[i].instance_id) + 1 == m_->settings.controller_slot[p]) found = &g_pads[i];
      // Only the shown pad and label are reset when the pad is gone; the player's slot keeps the
      // choice.
      m_->gamepad_instance[p] = found != nullptr ? static_cast<s32>(found->instance_id) : 0;
      put_text(m_->gamepad_label[p], found != nullptr ? found->name : launcher_i18n_text("Gamepad disconnected"));
    }
  }

  // Any running microphone test stops, except on the dashboard showing the fixed controller's port.
  void mic_test_stop() {
    const TrelkLauncherCFixedController* fixed = m_->fixed_controller;
    if (job_view() || fixed == nullptr || fixed->mic_test == nullptr) return;
    if (m_->view == kViewDashboard && fixed->port == launcher_model_controller_port(m_, launcher_model_player_tab(m_)))
      return;
    // Sent on every frame that is not exempt above, so the host's callback must accept a stop when
    // no test is running. Without a choice index, 0 is passed.
    TrelkLauncherCMicStatus status{};
    fixed->mic_test(fixed->context, 2, fixed->choice_index != nullptr ? *fixed->choice_index : 0, &status);
  }

  void draw_body() {
    // Exactly one of the four bodies is drawn. The save job comes first, and a preparation active
    // behind it is still canceled when the window is closing.
    if (save_busy()) {
      draw_provider_job_progress(theme_, "Native save##save_import",
                                 save_.import ? "Importing your save..." : "Checking your save...", &save_,
                                 save_.close_after || close_requested());
      cancel_closing_preparation();
    } else if (prep_busy()) {
      cancel_closing_preparation();
      draw_provider_job_progress(theme_, "Preparing game##launch_commit", "Preparing your game...", &prep_,
                                 prep_close_after_ || close_requested());
    } else if (m_->job_busy) {
      draw_setup_wizard_modal(m_, theme_);
    } else {
      draw_ui(m_, theme_, static_cast<float>(platform_->logical_width));
    }
  }

  void cancel_closing_preparation() {
    // Only a preparation that runs with progress is told to cancel; another kind is simply waited
    // for. This is called every frame, and setting the flag again changes nothing.
    if (prep_busy() && (prep_close_after_ || close_requested()) && prep_.run_with_progress != nullptr)
      prep_.cancel_requested.store(true);
  }

  // Step 16: prepares the enabled mods for the chosen game while the user is still on the page.
  void background_preparation() {
    if (job_view() || m_->save_import_request != 0 || m_->exit_request != kExitNone || close_requested() ||
        !m_->rom_loaded)
      return;
    if (m_->view == kViewNetplay || m_->view == kViewLobby || m_->view == kViewNetplayMode || m_->view == kViewSignIn)
      return;
    // A started preparation replaces the page with its progress window, which would cut off an
    // edit, a drag or an open popup.
    if (ImGui::IsAnyItemActive() || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
      return;
    const char* path = launcher_model_effective_rom_path(m_);
    const TrelkLauncherCModProvider* p = m_->mod_provider;
    // The provider must be able to commit, report a status and give a revision. It must also
    // either prepare with progress or state that it may run in the background.
    if (prep_busy() || m_->in_game || p == nullptr || p->commit == nullptr || p->prepare_status == nullptr ||
        p->revision == nullptr || (p->prepare_with_progress == nullptr && p->prepare_in_background == 0) ||
        !filled(path))
      return;
    const bool same = prep_.observing && prep_.provider == p && prep_.observed_path == path;
    // A failure is remembered for this provider and path, otherwise it would be retried on every
    // frame and keep moving the user to the mods page.
    if (same && prep_.failed) return;
    u64 revision = 0;
    if (!prep_.read_revision(p, &revision)) {
      // Recording the provider and path even on failure is what lets the test above recognise them
      // in the next frame.
      prep_.observe(p, path, 0);
      prep_.failed = true;
      report_preparation_error();
      return;
    }
    // The revision tells whether the mods changed: with 7 observed, reading 7 again does nothing,
    // while reading 8 goes on to a new request.
    if (same && prep_.observed_revision == revision) return;
    if (!prep_.observe(p, path, revision)) {
      prep_.failed = true;
      report_preparation_error();
      return;
    }
    // 1 clears the old note and 3 shows the error; other answers leave the page as it is.
    const int result = prep_.request(p, path, false);
    if (result == 1) m_->mod_note[0] = '\0';
    if (result == 3) report_preparation_error();
  }

  void report_preparation_error() {
    put_text(m_->mod_note, filled(prep_.message) ? prep_.message : prep_.error);
    launcher_model_set_view(m_, kViewMods);
  }

  // A scripted step acts on the page, which a job has replaced. A step that falls due meanwhile
  // therefore asks for the window to close, after the job where one is running.
  void step_script() {
    if (save_busy() || m_->save_import_request != 0) {
      if (launcher_debug_step_pending(platform_)) save_.close_after = true;
    } else if (prep_busy()) {
      if (launcher_debug_step_pending(platform_)) prep_close_after_ = true;
    } else if (m_->job_busy) {
      if (launcher_debug_step_pending(platform_)) close_requested() = true;
    } else {
      launcher_debug_step(platform_, m_);
    }
  }

  // Step 21: takes a pending native save request; true when its job started.
  bool start_save_job() {
    // A request made while another job is active stays in the model and is looked at again in the
    // next frame.
    if (m_->save_import_request == 0 || prep_busy() || save_busy() || m_->job_busy) return false;
    const int request = m_->save_import_request;
    // Taken out before the checks below, so a request that can't start is reported once and not
    // tried every frame.
    m_->save_import_request = 0;
    // 2 is an import; any other nonzero request is a preview.
    save_.import = request == 2;
    save_.host = m_->save_import;
    save_.source = m_->save_import_index;
    save_.file = m_->save_import_file;
    save_.close_after = close_requested() || m_->exit_request == kExitQuit;
    // Both callbacks are required, even though a single job uses only one of them.
    if (save_.host == nullptr || save_.host->preview == nullptr || save_.host->import == nullptr) {
      put_text(m_->save_import_status, filled(save_.error) ? save_.error : "The save operation could not start.");
      return false;
    }
    // A std::thread that is still joinable must not be replaced by a new one, which would end the
    // process.
    if (save_.thread.joinable()) save_.thread.join();
    // The job gets its own copy, so the model's path may change while the thread runs. The length
    // is bounded by the array in case the text fills it without a terminator.
    save_.argument.assign(m_->save_import_path, strnlen(m_->save_import_path, sizeof m_->save_import_path));
    save_.run = &SaveImportJob::run_job;
    save_.run_with_progress = nullptr;
    save_.error_text = &SaveImportJob::error_of;
    save_.context = &save_;
    {
      // The thread and the progress window share these fields, so they are reset under the job's
      // lock.
      std::lock_guard lock(save_.mutex);
      save_.progress = -1.0f;
      save_.status[0] = '\0';
    }
    save_.error[0] = '\0';
    save_.ok = false;
    // Must be cleared before the start: a done flag left from the previous save would make
    // collect_save_job take this one as finished at once.
    save_.done.store(false);
    save_.cancel_requested.store(false);
    save_.active = true;
    save_.start();
    return true;
  }

  int tear_down() {
    launcher_boot_timing_mark("tkui:action_requested");
    card_manager_ui::shutdown();
    launcher_input_shutdown();
    launcher_boot_timing_mark("tkui:input_closed");
    free_textures();
    // The back ends close before the context they are attached to is destroyed, and the images
    // before the GL back end.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    launcher_boot_timing_mark("tkui:backend_closed");
    // Nothing of this run may reach the next one: an open browser's callbacks hold this run's model,
    // and a running Auto Map walk would keep gamepad navigation off and restart its captures.
    builtin_picker_reset();
    s_automap_i = -1;
    s_automap_player = -1;
    g_th = nullptr;
    // A close without a chosen action becomes a launch when a game is already running, so closing
    // the window returns to it, and a quit otherwise. If the model's job is still busy, the
    // request stays kExitNone.
    if (close_requested() && m_->exit_request == kExitNone) {
      if (m_->in_game) {
        mod_commit_launch(m_);
        m_->exit_request = kExitLaunch;
      } else if (!m_->job_busy) {
        m_->exit_request = kExitQuit;
      }
    } else if (m_->job_busy) {
      // An action chosen while the model's job is still busy is dropped.
      m_->exit_request = kExitNone;
    }
    const int code = m_->exit_request;
    if (code == kExitLaunch) launcher_debug_note_launch();
    // Works on the pad list from the last poll, which stays in the globals after the input is shut
    // down.
    if (code == kExitLaunch || code == kExitRestart) launcher_binds_prepare_psx_launch(m_, g_pads, g_pad_count);
    s_launch_commit = nullptr;
    s_save_import = nullptr;
    return code;
  }

  // The platform, model and theme are borrowed; the caller keeps them alive until run returns.
  LauncherPlatform* platform_;
  LauncherModel* m_;
  const LauncherTheme* theme_;
  // The save job is declared first so that the preparation, destroyed first, is joined first.
  SaveImportJob save_;
  LauncherModPreparation prep_;
  const char* fonts_[4] = {};
  bool prep_close_after_ = false;
  u32 pad_held_ = 0;  // the pad whose input a capture took, + 1, until it is at rest
  bool first_swap_done_ = false;
  bool fonts_marked_ = false;
  int smoke_limit_ = 0;
  int smoke_count_ = 0;
  sablon::launcher::FramePacing pacing_;
  float last_scale_ = 0;
};

}  // namespace

// Without a model there is no exit request to read, so the answer is a quit. Without a window or
// theme the model's request comes back unchanged and no set-up is begun.
int launcher_backend_run(LauncherPlatform* platform, LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr) return kExitQuit;
  if (platform == nullptr || platform->window == nullptr || theme == nullptr) return m->exit_request;
  WindowRun run(platform, m, theme);
  return run.run();
}
