// The session's start and stop: the start record's checks, the order in which the platform, GX, the GPU
// bridge and the memory observers come up, and the order in which stop drains, reports and releases.
#include <SDL3/SDL.h>
#define SDL_MAIN_HANDLED
#include <SDL3/SDL_main.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/library.hpp"
#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/orlith/effects/post_fx.hpp"
#include "renderer/orlith/environment_text.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"
#include "renderer/orlith/gx/guest_address.hpp"
#include "renderer/orlith/gx/texture_cache.hpp"
#include "renderer/orlith/input/session_input.hpp"
#include "renderer/orlith/platform.hpp"
#include "renderer/orlith/present_trace.hpp"
#include "renderer/orlith/window/window.hpp"
#include "renderer/session/boundary.hpp"
#include "renderer/session/bridge/bridge.hpp"
#include "renderer/session/bridge/efb_peeks.hpp"
#include "renderer/session/bridge/retail_hooks.hpp"
#include "renderer/session/bridge/retained_copies.hpp"
#include "renderer/session/diagnostics.hpp"
#include "renderer/session/fixed_aspect.hpp"
#include "renderer/session/guest_memory.hpp"
#include "renderer/session/retail_sink.hpp"
#include "renderer/session/scene/native_scene.hpp"
#include "renderer/session/slots.hpp"
#include "renderer/session/units.hpp"
#include "renderer/session/window_placement.hpp"

namespace morvik::session {

namespace {

// This much room is set aside up front so that ordinary FIFO chunks can be appended without
// growing the buffer.
constexpr u32 kFrontendReserve = 64 * 1024;
// The greatest 24-bit depth value; a greater number would not fit the depth format.
constexpr u32 kCopyClearDepth = 0xFFFFFF;
constexpr char kRetainedTitle[] = "Wii";
constexpr char kSegmentingPrefix[] = "Segmenting frame ";

// Only the presence of a text is tested here, not its content, so these variables act as plain
// switches.
bool env_set(const char* name) { return orlith::environment_text(name) != nullptr; }

// Ends the start by throwing: `slots::start` catches the error, hands the message to `fail` and
// runs `stop` to undo what was already up.
void require(bool condition, const char* message) {
  if (!condition) throw std::runtime_error(message);
}

// The start record as `start` accepts it; any other record is refused without a word.
bool acceptable(const MorvikNativeGxConfig* config) {
  if (config == nullptr || config->version != kMorvikNativeGxConfigVersion) return false;
  if (config->bp_write == nullptr || config->write_copy == nullptr) return false;
  if (config->data_dir == nullptr || config->cache_dir == nullptr) return false;
  // `resolve` and `locate` come as a pair; a record with just one of them is refused.
  if ((config->resolve == nullptr) != (config->locate == nullptr)) return false;
  // MEM1 is checked only when there is no `resolve`, because addresses are then turned into
  // pointers inside it and its size must be the exact one.
  if (config->resolve == nullptr && (config->mem1 == nullptr || config->mem1_size != kMorvikNativeGxMem1Size)) {
    return false;
  }
  // The three output callbacks are taken all together or not at all. A record with two of them
  // gives `outputs` 2 and is refused, so later code may test `output_own` alone to learn whether
  // the host owns output.
  const int outputs =
      (config->output_own != nullptr) + (config->output_pending != nullptr) + (config->output_prepare != nullptr);
  return outputs == 0 || outputs == 3;
}

// Clears what belongs to one session before any step of the start can fail. The window placement,
// the fullscreen request and the retained host are left alone, since `start_steps` still has to
// use them up.
void reset_for_start(const MorvikNativeGxConfig& config) {
  State& s = session();
  s.config = config;
  s.state = {};
  s.native_frame_state = {};
  s.failed.exchange(false);
  s.readback_ns.exchange(0);
  orlith::gfx::gxcore::reset_resident_geometry_stats();
  s.fifo_tail = {};
  gpu_bridge::reset_peek_caches();
  gpu_bridge::reset_copy_statistics();
  // The generation moves on rather than back to zero, so a number remembered from an earlier
  // session does not match the new EFB contents.
  s.efb_generation += 1;
  s.gpu_trace = env_set("MORVIK_GPU_TRACE");
  diagnostics::start_profile();
}

// Both states are written, so an off switch replaces the "1" that an earlier start in the same
// process may have left.
void set_hint(const char* name, bool on) { SDL_SetHint(name, on ? "1" : "0"); }

// The folder of the library's own file, with its trailing separator.
std::string library_folder() {
  // The address of a function in this library tells the platform which module to look for. The
  // empty case must be refused before `back()` is called, which is undefined on an empty string.
  const std::string folder = sablon::platform::module_folder(reinterpret_cast<const void*>(&slots::start)).string();
  require(!folder.empty(), "Native graphics runtime directory is unavailable");
  return folder.back() == '/' ? folder : folder + '/';
}

// The folder the system's own libraries are loaded from: the one holding the C library.
std::string system_folder() {
  const std::string folder = sablon::platform::module_folder(reinterpret_cast<const void*>(&std::fputs)).string();
  require(!folder.empty(), "System runtime directory is unavailable");
  return folder.back() == '/' ? folder : folder + '/';
}

// Builds the record for a platform started afresh; a retained host does not use it. Without a
// placement the window is 800 by 600 with both positions at -1. A placement replaces all four
// values and sets `windowPlaced`, so a real position of -1 can still be told from the default.
OrlithStartConfig platform_start_record(const MorvikNativeGxConfig& config,
                                        const std::optional<GcWiiNativeWindowFrame>& placement, u32 fullscreen) {
  OrlithStartConfig start{};
  start.appName = config.title;
  start.configDir = config.data_dir;
  start.cacheDir = config.cache_dir;
  start.seedDir = nullptr;
  start.backend = kOrlithBackendVulkan;
  start.windowPosX = -1;
  start.windowPosY = -1;
  start.backgroundInput = 1;
  start.pauseOnFocusLost = 0;
  start.allowCpuAdapter = env_set("MORVIK_ALLOW_CPU_ADAPTER") ? 1 : 0;
  start.windowWidth = 800;
  start.windowHeight = 600;
  start.logCallback = &log_message;
  start.logLevel = kOrlithLogInfo;
  if (placement) {
    start.windowPlaced = 1;
    start.windowPosX = placement->x;
    start.windowPosY = placement->y;
    start.windowWidth = placement->width;
    start.windowHeight = placement->height;
  }
  // A window asked to open fullscreen is created so rather than switched once it is open, which would
  // move the pointer under a still mouse (see the platform's window creation).
  start.startFullscreen = fullscreen != kGcWiiNativeWindowed ? 1 : 0;
  // Every mode but windowed sets `startFullscreen`; only the exclusive one sets this as well.
  // Exclusive therefore gives 1 and 1, any other fullscreen mode 1 and 0.
  start.startExclusive = fullscreen == kGcWiiNativeFullscreenExclusive ? 1 : 0;
  return start;
}

// A retained window taken over goes where the host asked the new session's window to open.
void move_retained_window(SDL_Window* window, const GcWiiNativeWindowFrame& placement) {
  SDL_SetWindowSize(window, static_cast<int>(placement.width), static_cast<int>(placement.height));
  SDL_SetWindowPosition(window, placement.x, placement.y);
}

// A retained window is already on the screen, so it can only be switched into the fullscreen asked for.
void switch_retained_window(SDL_Window* window, u32 fullscreen) {
  // Being asked for a windowed start changes nothing here: the window stays in the state it was
  // retained in.
  if (fullscreen == kGcWiiNativeWindowed) return;
  // The kind of fullscreen is chosen first, so that it is already in place when SDL is asked to
  // switch.
  orlith::window::set_fullscreen_exclusive(window, fullscreen == kGcWiiNativeFullscreenExclusive);
  SDL_SetWindowFullscreen(window, true);
}

// Keeps the window 12 pixels inside the usable area of its display; any failure leaves it where it is.
void keep_inside_display(SDL_Window* window) {
  const SDL_DisplayID display = SDL_GetDisplayForWindow(window);
  SDL_Rect area{};
  int x = 0, y = 0, width = 0, height = 0;
  // SDL reports a failed display lookup as id 0, which must not be passed on as a display.
  if (display == 0 || !SDL_GetDisplayUsableBounds(display, &area)) return;
  if (!SDL_GetWindowPosition(window, &x, &y) || !SDL_GetWindowSize(window, &width, &height)) return;
  const int left = keep_inside(x, area.x, area.x + area.w, width);
  const int top = keep_inside(y, area.y, area.y + area.h, height);
  // The window is moved only when a coordinate really changed, which spares a window already
  // inside a needless move.
  if (left != x || top != y) SDL_SetWindowPosition(window, left, top);
}

// Runs for a new platform and for a retained one alike, so each value a former session may have
// changed is set again: clear colour and depth, video mode, scale and effects. The clear is opaque
// black at the far end of the depth range.
void bring_up_gx() {
  gpu_bridge::initialize();
  GXInit(nullptr, 0);
  GXSetCopyClear(GXColor{0, 0, 0, 255}, kCopyClearDepth);
  GXRenderModeObj mode{};
  mode.tvMode = 2;
  mode.frameWidth = 640;
  mode.efbLines = 480;
  mode.xfbLines = 480;
  mode.displayWidth = 640;
  mode.displayHeight = 480;
  VIConfigure(&mode);
  orlith_set_frame_buffer_scale(1.0f);
  // Kept in step with the scale of 1.0 just given to the platform; changing one without the other
  // would leave the session with a wrong idea of the frame buffer's size.
  session().internal_scale = 1;
  orlith::window::set_frame_buffer_aspect_fit(true);
  // The platform's start turns these on when its environment asks; a session starts with them off.
  orlith_set_bloom(false);
  orlith_set_far_blur(false);
  orlith_set_ambient_occlusion(false);
  orlith_set_frame_interpolation(false);
}

// What the native scene takes from the session.
SceneHost scene_host() {
  // The callbacks capture nothing and read the session when called, so the scene sees the current
  // state and not that of the installation. `config` points into the session, which is why `stop`
  // uninstalls this host before it empties the configuration.
  SceneHost host;
  host.config = &session().config;
  host.initialized = [] { return session().initialized; };
  host.frame_open = [] { return session().frame_open; };
  host.failed = [] { return session().failed.load(); };
  host.fifo_worker = [] { return false; };
  host.fifo_frontend = [] { return session().has_frontend; };
  host.fifo_pending_bytes = [] { return static_cast<u64>(session().frontend.size()); };
  host.observe_pending_memory = &observe_pending_memory;
  // A draw changes the EFB, so the generation moves with the draw count and anything remembered
  // under the old generation no longer matches.
  host.note_draw = [] {
    session().state.draws += 1;
    session().efb_generation += 1;
  };
  host.fail = [](const char* what) { fail(what); };
  return host;
}

// What the retained copies take from the session.
gpu_bridge::CopyHost copy_host() {
  gpu_bridge::CopyHost host;
  host.config = &session().config;
  host.machine_effect = [](const std::function<void()>& effect) { machine_effect(effect); };
  host.resolve = [](u32 address, u32 size) -> std::optional<std::span<const u8>> {
    HostRange range;
    if (!resolve_range(address, size, range)) return std::nullopt;
    // The span has the length asked for, not `range.available`, which may be larger. A caller
    // asking for 64 bytes gets 64 even when megabytes follow.
    return std::span<const u8>{range.pointer, size};
  };
  // A copy can change guest memory, so the remembered epochs are dropped and a new read scope
  // begins; otherwise a later lookup could take the bytes from before the copy as current.
  host.after_copy = [] {
    session().memory_epochs.clear();
    advance_read_scope();
  };
  host.fail = [](const char* what) { fail(what); };
  host.live = [] { return live(); };
  // This is read once, when the host is built, unlike the callbacks above. It relies on
  // `reset_for_start` having started the profile already.
  host.profile = diagnostics::profile().on;
  return host;
}

// The order is: input, hints, platform or retained window, GX, session buffers, observers, first
// frame, then the retail path. Any step may throw. `initialized` and `frame_open` are set as soon
// as their part is up, so that `stop` can tell how far the start came and releases only that.
void start_steps(const MorvikNativeGxConfig& record) {
  State& s = session();
  session_input::start(record.hidden != 0);
  const bool keyboard_mouse = session_input::keyboard_mouse_loaded();
  // SDL needs this before it is initialized, because `SDL_MAIN_HANDLED` leaves the program's entry
  // point to the host.
  SDL_SetMainReady();
  set_hint("MORVIK_RENDER_HIDDEN", record.hidden != 0);
  set_hint("MORVIK_GX_FILL_WINDOW", env_set("MORVIK_DISPLAY_PIXEL_ASPECT"));
  const auto aspect = parse_fixed_aspect(orlith::environment_text("MORVIK_DISPLAY_ASPECT"));
  // A text that does not parse as two sides, such as "16:9", ends the start before the platform is
  // brought up.
  require(aspect.has_value(), "Fixed display aspect must be WIDTH:HEIGHT");
  orlith::webgpu::set_fixed_present_aspect(aspect->first, aspect->second);
  set_hint("MORVIK_VALIDATE_GPU", env_set("MORVIK_GPU_VALIDATE"));
  SDL_SetHint("MORVIK_NATIVE_RUNTIME_DIR", library_folder().c_str());
  SDL_SetHint("MORVIK_SYSTEM_RUNTIME_DIR", system_folder().c_str());
  // Placement and fullscreen are requests for one start only. Taking them out resets them, so the
  // next start is windowed and unplaced unless the host asks again, even if this one fails later.
  const std::optional<GcWiiNativeWindowFrame> placement = std::exchange(s.window_placement, std::nullopt);
  const u32 fullscreen = std::exchange(s.window_fullscreen, kGcWiiNativeWindowed);
  const OrlithStartConfig start = platform_start_record(s.config, placement, fullscreen);

  // A platform kept by the last `stop` is still running, so its window is taken over and
  // `orlith_initialize` is skipped. The flags change hands before the first check; if that check
  // throws, `stop` treats the platform as this session's own.
  if (s.retained_host) {
    s.retained_host = false;
    s.initialized = true;
    SDL_Window* window = orlith::window::get_sdl_window();
    const char* title = record.title != nullptr ? record.title : kRetainedTitle;
    require(window != nullptr && SDL_SetWindowTitle(window, title), "Retained native GPU window is unavailable");
    if (placement) move_retained_window(window, *placement);
    switch_retained_window(window, fullscreen);
  } else {
    present_trace::allocate_from_environment();
    install_platform_seams();
    const OrlithStartInfo info = orlith_initialize(0, nullptr, &start);
    // Set before the checks below, so that a start refused because of its window or backend still
    // has its platform shut down by `stop`.
    s.initialized = true;
    require(info.window != nullptr, "Orlith did not create a native GPU window");
    if (keyboard_mouse) ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // The null backend gets its own message; any other backend than Vulkan is refused by the next
    // check, so falling back to a different one counts as a failed start.
    require(info.backend != kOrlithBackendNull, "A real GPU backend is required");
    require(info.backend == kOrlithBackendVulkan, "Requested native GPU backend is unavailable");
    // Hidden wins over everything else. Only a windowed start is moved inside the display, and
    // that includes a window the host placed; a fullscreen window is left as created.
    if (record.hidden != 0) {
      SDL_HideWindow(info.window);
    } else if (fullscreen == kGcWiiNativeWindowed) {
      keep_inside_display(info.window);
    }
  }

  bring_up_gx();
  s.frontend.clear();
  s.frontend.reserve(kFrontendReserve);
  s.has_frontend = true;
  s.sink = {};
  s.has_sink = true;
  // Cached textures and epochs go before the observers are installed, so that nothing remembered
  // from an earlier session can answer for the new session's memory. `stop` takes the three
  // callbacks out again.
  orlith::gfx::gxcore::reset_texture_cache();
  s.memory_epochs.clear();
  advance_read_scope();
  orlith::gfx::gxcore::set_texture_dirty_epoch_observer(&texture_epoch);
  orlith::gfx::gxcore::set_efb_copy_epoch_observer(&memory_epoch);
  orlith::gfx::gxcore::set_owned_texture_lookup(s.config.output_own != nullptr ? &gpu_bridge::owned_texture : nullptr);

  // The result is stored before it is checked, because `stop` completes GPU work only when
  // `frame_open` is true.
  s.frame_open = orlith_begin_frame();
  require(s.frame_open, "Initial native GPU frame failed");
  // Commands queued by the set-up are drained here, so that they cannot run after the guest
  // resolver and the retail reset below.
  orlith::gx::fifo::drain();
  orlith::gx::trelk::set_guest_address_resolver(&resolve_guest_address, nullptr);
  morvik_orlith_retail_reset();
  gpu_bridge::reset_retail_identity();
  orlith::gx::clear_static_texture_cache();
  install_retail_sink();
  gpu_bridge::install_copy_host(copy_host());
  install_scene_host(scene_host());
  // Set only once the sink and both hosts are installed; the overlay and framing exports refuse to
  // work until then.
  s.retail_active = true;
  std::fputs("[native-gx-pipeline] provider=orlith-retail packet_frontend=0 gxcore_state_owner=0\n", stderr);
  diagnostics::open_frame_times();
  pump_input(true);
  require(gpu_bridge::settle_framebuffer(), "Native framebuffer initialization did not settle");
  std::fputs("[native-gx] translation=synchronous vi=full-barrier\n", stderr);
}

// ImGui asserts when a frame is ended that was never begun, and a failed start may have no context
// at all, so both are checked first.
void end_open_imgui_frame() {
  const ImGuiContext* context = ImGui::GetCurrentContext();
  if (context != nullptr && context->WithinFrameScope) ImGui::EndFrame();
}

}  // namespace

// The platform's log callback. Name and message are printed with explicit lengths, so the text
// needs no terminator, and a null text counts as empty whatever `length` says. The info line
// repeated for frame segments is dropped. A fatal message also marks the session failed, which
// keeps `stop` from retaining the host.
void log_message(OrlithLogLevel level, const char* module, const char* text, std::uint32_t length) {
  const std::string_view name = module != nullptr ? module : "";
  const std::string_view message{text != nullptr ? text : "", text != nullptr ? length : 0};
  if (level == kOrlithLogInfo && name == "orlith::gfx" && message.size() > 16 &&
      message.starts_with(kSegmentingPrefix)) {
    return;
  }
  std::fprintf(stderr, "[native-gx:%.*s] %.*s\n", static_cast<int>(name.size()), name.data(),
               static_cast<int>(message.size()), message.data());
  if (level == kOrlithLogFatal) session().failed.exchange(true);
}

namespace slots {

// A refused record or a start during a running session returns 0 and leaves the session untouched.
// After that, every error goes to `fail` and then through `stop`, so a failed start does not leave
// a half-built session behind.
u32 start(const MorvikNativeGxConfig* config) {
  if (!acceptable(config) || session().initialized) return 0;
  // The record is copied, so the host's structure need not outlive the call; the memory its
  // pointers name is not copied.
  const MorvikNativeGxConfig record = *config;
  try {
    reset_for_start(record);
    start_steps(record);
    return 1;
  } catch (const std::exception& error) {
    fail(error.what());
  } catch (...) {
    fail(kUnknownFailure);
  }
  stop();
  return 0;
}

// Also undoes a start that broke off half way, so each part is released by its own flag. Work is
// drained first, then reported, then the callbacks are taken out, and the platform goes last
// because the earlier steps still use it.
void stop() {
  guarded_void([] {
    State& s = session();
    // The wish to retain counts for one stop only and is used up even when the host is not kept in
    // the end.
    const bool retain = std::exchange(s.retain_next_host, false);
    // Guarded on its own, so that an error in the last copies does not skip the rest of the stop.
    if (s.initialized) guarded_void(gpu_bridge::flush_display_copies);
    refresh_counters();
    if (s.initialized) {
      diagnostics::profile_stop_lines();
      // Readback time is kept in nanoseconds: 2500000 prints as 2.500.
      std::fprintf(stderr, "[native-gx-summary] draws=%llu copies=%llu presents=%llu readback_ms=%.3f\n",
                   static_cast<unsigned long long>(s.state.draws), static_cast<unsigned long long>(s.state.copies),
                   static_cast<unsigned long long>(s.state.presents), static_cast<double>(readback_total_ns()) / 1e6);
      if (s.has_frontend) {
        std::fprintf(stderr, "[native-gx-fifo] bytes=%llu pending=%zu\n",
                     static_cast<unsigned long long>(s.state.fifo_bytes), s.frontend.size());
      }
      if (env_set("MORVIK_GPU_TRACE")) {
        std::string line = "[native-gx-fifo-tail] ";
        for (const u8 byte : s.fifo_tail) {
          // Two hex digits and the terminator; a byte of 10 is written as "0A".
          char hex[3];
          std::snprintf(hex, sizeof hex, "%02X", byte);
          line += hex;
        }
        line += '\n';
        std::fputs(line.c_str(), stderr);
      }
      std::fprintf(stderr, "[native-gx-cache] generation_hits=%llu hashes=%llu epoch_queries=%llu epoch_cached=%llu\n",
                   static_cast<unsigned long long>(s.state.texture_generation_hits),
                   static_cast<unsigned long long>(s.state.texture_hashes),
                   static_cast<unsigned long long>(s.state.epoch_queries),
                   static_cast<unsigned long long>(s.state.epoch_cached));
      std::fprintf(stderr, "[native-gx-copy-cache] verified_hits=%llu invalidations=%llu\n",
                   static_cast<unsigned long long>(s.state.copy_verified_hits),
                   static_cast<unsigned long long>(s.state.copy_invalidations));
      // Errors are caught here so that the release below still runs; the failure they record also
      // rules out keeping the host.
      if (s.frame_open) {
        try {
          gpu_bridge::finish();
        } catch (const std::exception& error) {
          fail(error.what());
        } catch (...) {
          fail("Native GPU completion failed during shutdown");
        }
      }
      end_open_imgui_frame();
      s.frame_open = false;
    }
    // Checked before the decision on retaining, so a session whose copies are still unresolved is
    // reported as failed and its host is shut down.
    if (gpu_bridge::uninstall_copy_host()) fail("GPU stopped with unresolved memory ownership");
    remove_retail_sink();
    orlith::gfx::gxcore::set_owned_texture_lookup(nullptr);
    orlith::gfx::gxcore::set_texture_dirty_epoch_observer(nullptr);
    orlith::gfx::gxcore::set_efb_copy_epoch_observer(nullptr);
    // The scene is reset while its host is still installed, so its callbacks remain available
    // during the reset.
    native_scene().reset();
    uninstall_scene_host();
    s.frontend = {};
    s.has_frontend = false;
    s.has_sink = false;
    gpu_bridge::stop_retail_identity();
    s.retail_active = false;
    orlith::gx::trelk::clear_guest_address_resolver();
    session_input::stop();
    if (s.initialized) {
      gpu_bridge::release();
      // The platform and its window stay alive only when the host asked for it and nothing failed;
      // the next start then takes them over. The bridge's own resources have been released either
      // way.
      if (retain && !s.failed.load()) {
        s.retained_host = true;
      } else {
        orlith_shutdown();
        s.retained_host = false;
      }
      s.initialized = false;
    } else if (s.retained_host && !retain) {
      orlith_shutdown();
      s.retained_host = false;
    }
    // Emptied only after both hosts are uninstalled, since they hold a pointer to this very
    // record.
    s.config = {};
    s.memory_epochs.clear();
    present_trace::write_and_free();
    diagnostics::close_frame_times();
    s.frame_open = false;
  });
}

}  // namespace slots

}  // namespace morvik::session
