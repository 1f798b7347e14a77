// The host side of the renderer library: loads it by path, takes its tables, starts its session with the
// callbacks through which it reaches guest memory and raises the pixel engine's events, feeds it the GPU
// FIFO's chunks, and once per video field presents the frame buffer and reads its status (failure, window
// close, the first player's pad and pointer). Renderer-owned guest output stays off.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/types.hpp"
#include "native/menu/menu_machine.hpp"
#include "platform/library.hpp"
#include "renderer_api/frame_api.hpp"
#include "renderer_api/gui_api.hpp"
#include "renderer_api/native_gx_api.hpp"
#include "renderer_api/presentation_api.hpp"
#include "renderer_api/render_api.hpp"
#include "renderer_api/session_api.hpp"
#include "renderer_api/window_api.hpp"

struct WiiMachine;

namespace sablon::machine {

// LIB given as this refuses the renderer without loading anything.
inline constexpr const char* kSoftwareRenderer = "software";

struct GxStartOptions {
  std::string library;
  std::string data_dir;
  std::string cache_dir;
  std::string title;
  bool hidden = false;
  // Where the renderer's window opens, when the host has a place for it (a launcher start: where the
  // launcher's window was); otherwise the system places it.
  std::optional<GcWiiNativeWindowFrame> window;
  // How that window opens: kGcWiiNativeWindowed, or created fullscreen, borderless or exclusive, when the
  // library can (see GxSession::opened_fullscreen).
  u32 fullscreen = kGcWiiNativeWindowed;
  // The booted title, and the menu's code digests when they are at hand (the menu's layer binds only
  // for the menu's title with them).
  u64 boot_title = 0;
  const WiiMenuCodeDigests* menu_digests = nullptr;
};

// The optional tables the library offers; null where it has none.
struct GxTables {
  const MorvikNativeGxApi* main = nullptr;
  const GcWiiNativeRenderApi* render = nullptr;
  const GcWiiNativeGuiApi* gui = nullptr;
  const GcWiiNativeFrameApi* frame = nullptr;
  const GcWiiNativeSessionApi* session = nullptr;
  // At version 2 when the library speaks it; otherwise, at version 1, the two-slot record.
  const GcWiiNativeWindowApi* window = nullptr;
  const GcWiiNativeLegacyWindowApi* legacy_window = nullptr;
  const GcWiiNativeDisplayApi* display = nullptr;
  const GcWiiNativeVideoApi* video = nullptr;
  const GcWiiNativeResolutionApi* resolution = nullptr;
  // At version 2 when the library speaks it; otherwise, at version 1, the five-slot record.
  const GcWiiNativePresentationApi* presentation = nullptr;
  const GcWiiNativeLegacyPresentationApi* legacy_presentation = nullptr;
  const GcWiiNativeGuiLayersApi* gui_layers = nullptr;
  const GcWiiNativeGuiMaskApi* gui_mask = nullptr;
  const GcWiiNativeGuiEffectsApi* gui_effects = nullptr;
  const GcWiiNativeGuiProgramApi* gui_program = nullptr;
  const GcWiiNativeCaptureApi* capture = nullptr;
  // Required only while renderer-owned output is on, which it never is here.
  const GcWiiNativeOutputApi* output = nullptr;
};

// What one field's status told the driver.
struct GxTickResult {
  bool failed = false;                 // the renderer failed: the run ends
  bool close_requested = false;        // the window was closed: the run ends
  bool menu_keyboard_visible = false;  // the menu's software keyboard is on screen: host keys type into it
  bool menu_widescreen = false;        // the menu applied its widescreen aspect
  MorvikNativeGxStatus status{};
};

// Why the renderer did not start, as what a person can do about it differs.
enum class GxStartFailure {
  kNone,
  kNotOffered,  // the renderer asked for is not one this build offers
  kNotLoaded,   // the library could not be loaded (missing, damaged, not a library)
  kMismatched,  // it loaded, but its tables (or the menu's layer) are not this program's
  kRefused,     // it refused to start its session (no graphics adapter it would use, or no window)
};

class GxSession {
 public:
  // Loads and starts the renderer for the machine; null with `error` ("native GX start failed: ...") when
  // it cannot, and `failure` (when given) saying why. The machine's FIFO then goes to the renderer.
  static std::unique_ptr<GxSession> start(const GxStartOptions& options, WiiMachine* machine, std::string& error,
                                          GxStartFailure* failure = nullptr);
  ~GxSession();
  GxSession(const GxSession&) = delete;
  GxSession& operator=(const GxSession&) = delete;

  // The renderer tick at the end of a field: service, present the frame buffer, status.
  GxTickResult tick();
  // Feeds the renderer from this machine's FIFO from now on (after a title hand-off, which unbinds the
  // menu's layer).
  void attach(WiiMachine* machine);
  // Finishes queued GX work (before the MEM1 dump, so that copies are in memory).
  bool drain();
  // Where the renderer's window is now, while the session runs.
  std::optional<GcWiiNativeWindowFrame> window_frame() const;
  // The window was created in the fullscreen the options asked for; false for a windowed start, or when
  // the library could only open it windowed (the host may then switch it).
  bool opened_fullscreen() const { return opened_fullscreen_; }
  // Stops the session and unloads the library; the machine's FIFO goes nowhere afterwards.
  void stop();

  const GxTables& tables() const { return tables_; }
  bool menu_bound() const { return menu_bound_; }
  const WiiGxHost& menu_host() const { return menu_host_; }
  u64 presents() const { return presents_; }

 private:
  GxSession() = default;

  platform::SharedLibrary library_;
  GxTables tables_;
  WiiMachine* machine_ = nullptr;
  WiiGxHost menu_host_{};
  bool menu_bound_ = false;
  bool started_ = false;
  bool opened_fullscreen_ = false;
  u64 presents_ = 0;
};

// The renderer's callbacks, also used by tests: resolve a guest range to host memory, and back.
bool gx_resolve(void* host, u32 address, u32 size, MorvikNativeGxResolvedRange* out);
bool gx_locate(void* host, const void* pointer, u32 length, u32* offset);
bool gx_write_copy(void* host, u32 address, const u8* bytes, u32 size, u32 flags, u32 width, u32 rows,
                   u32 bytes_per_row);
void gx_bp_write(void* host, u32 reg, u32 value);

}  // namespace sablon::machine
