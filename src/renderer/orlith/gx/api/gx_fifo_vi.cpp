// FIFO object calls, which keep the console's entry points over a buffer that has no hardware behind it,
// and the VI interface, which keeps the configured render mode.
#include <optional>

#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/window/window.hpp"

namespace {

GXFifoObj* CPUFifo = nullptr;
GXFifoObj* GPFifo = nullptr;

// Empty until a mode is configured and again after a null one; size_of_mode then supplies the
// default.
std::optional<GXRenderModeObj> g_renderMode;
u32 g_resizeRequests = 0;

constexpr orlith::vi::FrameBufferSize kDefaultSize{640, 480};

orlith::vi::FrameBufferSize size_of_mode() {
  if (!g_renderMode) return kDefaultSize;
  return {g_renderMode->frameWidth, g_renderMode->efbLines};
}

}  // namespace

// The setup calls ignore their arguments, so the memory passed as a FIFO base is never used.
void GXInitFifoBase(GXFifoObj*, void*, u32) {}
void GXInitFifoPtrs(GXFifoObj*, void*, void*) {}
void GXSaveCPUFifo(GXFifoObj*) {}
void GXSetCPUFifo(GXFifoObj* fifo) { CPUFifo = fifo; }
void GXSetGPFifo(GXFifoObj* fifo) { GPFifo = fifo; }
GXFifoObj* GXGetCPUFifo() { return CPUFifo; }
GXFifoObj* GXGetGPFifo() { return GPFifo; }

void GXGetFifoPtrs(GXFifoObj*, void** read, void** write) {
  *read = nullptr;
  *write = nullptr;
}

void GXGetGPStatus(u8* overhi, u8* underlow, u8* read_idle, u8* cmd_idle, u8* breakpoint) {
  *overhi = 0;
  *underlow = 0;
  *read_idle = 1;
  *cmd_idle = 0;
  *breakpoint = 0;
}

void VIInit() {}
void VIConfigurePan(u16, u16, u16, u16) {}
void VIFlush() {}
u32 VIGetTvFormat() { return 0; }

void VIConfigure(const GXRenderModeObj* mode) { orlith::vi::configure(mode); }

void VISetWindowTitle(const char* title) { orlith::window::set_title(title); }
void VISetWindowFullscreen(bool fullscreen) { orlith::window::set_fullscreen(fullscreen); }
bool VIGetWindowFullscreen() { return orlith::window::get_fullscreen(); }
void VISetWindowSize(u32 width, u32 height) { orlith::window::set_window_size(width, height); }
void VISetWindowPosition(u32 x, u32 y) {
  // The cast brings back negative coordinates, which a window on a monitor left of or above the
  // main one needs.
  orlith::window::set_window_position(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
}
void VICenterWindow() { orlith::window::center_window(); }
void VISetFrameBufferScale(f32 scale) { orlith::window::set_frame_buffer_scale(scale); }

namespace orlith::vi {

void configure(const GXRenderModeObj* mode) {
  // Taken before the mode is replaced, since the comparison below needs the size that was in force
  // until now.
  const FrameBufferSize old_size = size_of_mode();
  if (mode != nullptr) {
    g_renderMode = *mode;
  } else {
    // Clearing a mode that was never set changes nothing, so it returns before any resize is
    // considered.
    if (!g_renderMode) return;
    g_renderMode.reset();
  }
  const FrameBufferSize new_size = size_of_mode();
  // Sizes are compared, not modes: a first mode of 640 by 480 equals the default and requests
  // nothing, while 608 by 448 requests one resize. A mode that differs only in other fields is
  // stored without a request.
  if (new_size.width != old_size.width || new_size.height != old_size.height) {
    // Counted even when the window does not exist yet, so the count can exceed the resizes the
    // window has actually been asked to make.
    ++g_resizeRequests;
    // Before the window exists this does nothing: the window takes the size when it is made.
    window::request_frame_buffer_resize();
  }
}

FrameBufferSize configured_fb_size() { return size_of_mode(); }
FrameBufferSize render_mode_size() { return size_of_mode(); }
u32 resize_requests() { return g_resizeRequests; }

}  // namespace orlith::vi
