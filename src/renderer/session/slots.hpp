// The session's own table slots, each a plain function with the slot's signature. Every one catches what
// is raised below it (boundary.hpp), so none lets an exception out of the library.
#pragma once

#include "renderer/orlith/logger.hpp"
#include "renderer_api/frame_api.hpp"
#include "renderer_api/native_gx_api.hpp"
#include "renderer_api/presentation_api.hpp"
#include "renderer_api/window_api.hpp"

namespace morvik::session {

// The platform's log callback: "[native-gx:<module>] <text>"; a fatal message also fails the session.
void log_message(OrlithLogLevel level, const char* module, const char* text, std::uint32_t length);

}  // namespace morvik::session

namespace morvik::session::slots {

// Main table.
u32 start(const MorvikNativeGxConfig* config);
void stop();
u32 fifo(const u8* bytes, u32 size);
u32 drain();
void status(MorvikNativeGxStatus* out);
u32 service();
u32 present(const u8* xfb, u32 width, u32 height, u32 stride);
s32 present_copy(u64 copy_id, u32 width, u32 height, u32 stride);
s32 present_spans(const MorvikNativeGxScanoutSpan* spans, u32 count, u32 width, u32 height);

// Session, display, video and resolution tables.
u32 retain_session();
void cancel_session();
u32 session_window_identity();
u32 window_place(const GcWiiNativeWindowFrame* frame);
u32 window_frame(GcWiiNativeWindowFrame* out);
u32 window_fullscreen(u32 mode);
u32 display_aspect(u32 width, u32 height);
u32 native_idle_dimming(u32 on);
u32 resolution_set(u32 scale);
u32 resolution_size(u32* width, u32* height);

// Presentation table.
u32 presentation_frame(u32 address, const GcWiiNativePresentationFrame* frame);
u32 presentation_filtered_frame(u32 address, const GcWiiNativePresentationFrame* frame, u32 tint);
u32 presentation_source(u32 address);
u32 presentation_window(u32* width, u32* height);
u32 presentation_resize(u32 width, u32 height);
u32 presentation_read(u8* pixels, u32 size, u32* width, u32* height);

// Native frame and output tables.
u32 native_frame_clear(const GcWiiNativeClear* clear);
u32 native_frame_complete(u32 events, u32 token);
void native_frame_status(GcWiiNativeFrameStatus* out);
u32 native_output_submit();
u32 native_capture_texture(const GcWiiNativeTextureCopy* copy);
u32 native_frame_display_copy(const GcWiiNativeDisplayCopy* copy);
u32 peek(u32 kind, u16 x, u16 y, u32* value);

}  // namespace morvik::session::slots
