// The library's table exports: each answers exactly one interface version (the presentation export two)
// with a constant table in read-only data, and null for any other.
#include "renderer/session/bridge/retained_copies.hpp"
#include "renderer/session/scene/native_scene.hpp"
#include "renderer/session/slots.hpp"
#include "renderer_api/table_exports.hpp"

namespace morvik::session {

namespace {

// Designated initialisers must follow the record's declaration order, so a new slot has to be
// added at the matching place. The capabilities are listed one by one because an array member
// cannot be initialised from another array. The slots that materialise and release copies point
// straight into gpu_bridge, while the others go through the session's own slots.
constexpr MorvikNativeGxApi api{
    .version = kMorvikNativeGxApiVersion,
    .reserved = 0,
    .start = &slots::start,
    .fifo = &slots::fifo,
    .drain = &slots::drain,
    .status = &slots::status,
    .peek = &slots::peek,
    .stop = &slots::stop,
    .present = &slots::present,
    .service = &slots::service,
    .capabilities = {kMorvikNativeGxCapabilities[0], kMorvikNativeGxCapabilities[1], kMorvikNativeGxCapabilities[2],
                     kMorvikNativeGxCapabilities[3], kMorvikNativeGxCapabilities[4], kMorvikNativeGxCapabilities[5],
                     kMorvikNativeGxCapabilities[6], kMorvikNativeGxCapabilities[7]},
    .materialize_copy = &gpu_bridge::materialize_copy,
    .release_copy = &gpu_bridge::release_copy,
    .present_copy = &slots::present_copy,
    .present_spans = &slots::present_spans,
    .materialize_copy_range = &gpu_bridge::materialize_copy_range,
};

// Each table carries its own version constant, so this one can change its layout without forcing a
// new version on the main table.
constexpr GcWiiNativeSessionApi session_api{
    .version = kGcWiiNativeSessionApiVersion,
    .reserved = 0,
    .retain_session = &slots::retain_session,
    .cancel_session = &slots::cancel_session,
    .session_window_identity = &slots::session_window_identity,
};

// The first two slots stand in the same order as in the legacy table below, with window_fullscreen
// after them.
constexpr GcWiiNativeWindowApi window_api{
    .version = kGcWiiNativeWindowApiVersion,
    .reserved = 0,
    .window_place = &slots::window_place,
    .window_frame = &slots::window_frame,
    .window_fullscreen = &slots::window_fullscreen,
};

// Points at the same functions as the current table, so hosts of either version act on the same
// session window state.
constexpr GcWiiNativeLegacyWindowApi legacy_window_api{
    .version = kGcWiiNativeLegacyWindowApiVersion,
    .reserved = 0,
    .window_place = &slots::window_place,
    .window_frame = &slots::window_frame,
};

// A single-slot table still carries the version, because the lookup helper compares that member
// for every table type.
constexpr GcWiiNativeDisplayApi display_api{
    .version = kGcWiiNativeDisplayApiVersion,
    .reserved = 0,
    .display_aspect = &slots::display_aspect,
};

constexpr GcWiiNativeVideoApi native_video_api{
    .version = kGcWiiNativeVideoApiVersion,
    .reserved = 0,
    .native_idle_dimming = &slots::native_idle_dimming,
};

// The scale set through this table outlives a session: State keeps internal_scale from one session
// to the next.
constexpr GcWiiNativeResolutionApi resolution_api{
    .version = kGcWiiNativeResolutionApiVersion,
    .reserved = 0,
    .resolution_set = &slots::resolution_set,
    .resolution_size = &slots::resolution_size,
};

// The filtered variant stands last, although it is a relative of presentation_frame, which leaves
// the slots before it in the legacy order.
constexpr GcWiiNativePresentationApi presentation_api{
    .version = kGcWiiNativePresentationApiVersion,
    .reserved = 0,
    .presentation_frame = &slots::presentation_frame,
    .presentation_source = &slots::presentation_source,
    .presentation_window = &slots::presentation_window,
    .presentation_resize = &slots::presentation_resize,
    .presentation_read = &slots::presentation_read,
    .presentation_filtered_frame = &slots::presentation_filtered_frame,
};

// The pointers are copied from presentation_api at compile time, so that table must be defined
// first and replacing one of its shared slots changes both versions.
constexpr GcWiiNativeLegacyPresentationApi legacy_presentation_api{
    .version = kGcWiiNativeLegacyPresentationApiVersion,
    .reserved = 0,
    .presentation_frame = presentation_api.presentation_frame,
    .presentation_source = presentation_api.presentation_source,
    .presentation_window = presentation_api.presentation_window,
    .presentation_resize = presentation_api.presentation_resize,
    .presentation_read = presentation_api.presentation_read,
};

// These slots live in the outer morvik namespace and act on the shared native scene, not directly
// on the session record. Draws made through the GUI tables move the same submitted and rejected
// counters that native_scene_status reports.
constexpr GcWiiNativeRenderApi native_scene_api{
    .version = kGcWiiNativeRenderApiVersion,
    .reserved = 0,
    .create_native_mesh = &morvik::create_native_mesh,
    .destroy_native_mesh = &morvik::destroy_native_mesh,
    .draw_native_mesh = &morvik::draw_native_mesh,
    .native_scene_status = &morvik::native_scene_status,
};

// Has no slot to create a mesh. Meshes come from the render, GUI-effects or GUI-program tables,
// whose creation slots all feed the same scene.
constexpr GcWiiNativeGuiApi native_gui_api{
    .version = kGcWiiNativeGuiApiVersion,
    .reserved = 0,
    .draw_native_gui = &morvik::draw_native_gui,
};

constexpr GcWiiNativeGuiLayersApi native_gui_layers_api{
    .version = kGcWiiNativeGuiLayersApiVersion,
    .reserved = 0,
    .draw_native_gui_layers = &morvik::draw_native_gui_layers,
};

constexpr GcWiiNativeGuiMaskApi native_gui_mask_api{
    .version = kGcWiiNativeGuiMaskApiVersion,
    .reserved = 0,
    .draw_native_gui_mask = &morvik::draw_native_gui_mask,
};

// create_gui_mesh differs from create_native_mesh in passing extra texture-coordinate sets along.
// No destroy slot is offered here; its ids are released through destroy_native_mesh in the render
// table, since both kinds of mesh share one store.
constexpr GcWiiNativeGuiEffectsApi native_gui_effects_api{
    .version = kGcWiiNativeGuiEffectsApiVersion,
    .reserved = 0,
    .create_gui_mesh = &morvik::create_gui_mesh,
    .draw_gui_cutout = &morvik::draw_gui_cutout,
    .draw_gui_add = &morvik::draw_gui_add,
    .draw_gui_product = &morvik::draw_gui_product,
};

// Takes the creation slot from the effects table, so that table must be defined first and an id
// made through either one names a mesh in the same scene.
constexpr GcWiiNativeGuiProgramApi native_gui_program_api{
    .version = kGcWiiNativeGuiProgramApiVersion,
    .reserved = 0,
    .create_gui_mesh = native_gui_effects_api.create_gui_mesh,
    .draw_gui_program = &morvik::draw_gui_program,
};

// native_frame_status fills the caller's record and returns nothing, unlike the other three slots,
// which return a u32.
constexpr GcWiiNativeFrameApi native_frame_api{
    .version = kGcWiiNativeFrameApiVersion,
    .reserved = 0,
    .native_frame_clear = &slots::native_frame_clear,
    .native_frame_display_copy = &slots::native_frame_display_copy,
    .native_frame_complete = &slots::native_frame_complete,
    .native_frame_status = &slots::native_frame_status,
};

constexpr GcWiiNativeCaptureApi native_capture_api{
    .version = kGcWiiNativeCaptureApiVersion,
    .reserved = 0,
    .native_capture_texture = &slots::native_capture_texture,
};

constexpr GcWiiNativeOutputApi native_output_api{
    .version = kGcWiiNativeOutputApiVersion,
    .reserved = 0,
    .native_output_submit = &slots::native_output_submit,
};

// The table is taken by reference because its address is handed out: a by-value parameter would
// leave the host with a dangling pointer. The tables have static storage, so the returned pointer
// stays valid while the library is loaded and the host must not free it.
template <typename Table>
const Table* answer(u32 version, const Table& table) {
  return version == table.version ? &table : nullptr;
}

}  // namespace

}  // namespace morvik::session

using morvik::session::answer;

// Needs no running session; a host has to call this first to obtain the start slot at all.
MORVIK_NATIVE_GX_EXPORT const MorvikNativeGxApi* morvik_native_gx_get_api(u32 version) {
  return answer(version, morvik::session::api);
}
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeSessionApi* gc_wii_native_session_get_api(u32 version) {
  return answer(version, morvik::session::session_api);
}
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeWindowApi* gc_wii_native_window_get_api(u32 version) {
  // Tested first because the helper knows only one table per call. Version 1 stops here, the
  // current version falls through to the full table, and any other number ends as null.
  if (version == morvik::session::legacy_window_api.version) {
    // The two-slot record: a host given version 1 reads nothing past `window_frame`.
    return reinterpret_cast<const GcWiiNativeWindowApi*>(&morvik::session::legacy_window_api);
  }
  return answer(version, morvik::session::window_api);
}
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeDisplayApi* gc_wii_native_display_get_api(u32 version) {
  return answer(version, morvik::session::display_api);
}
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeVideoApi* gc_wii_native_video_get_api(u32 version) {
  return answer(version, morvik::session::native_video_api);
}
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeResolutionApi* gc_wii_native_resolution_get_api(u32 version) {
  return answer(version, morvik::session::resolution_api);
}
MORVIK_NATIVE_GX_EXPORT const GcWiiNativePresentationApi* gc_wii_native_presentation_get_api(u32 version) {
  // The cast changes only the pointer's type, not the object behind it, so the host must go by the
  // version it asked for when deciding which slots exist.
  if (version == morvik::session::legacy_presentation_api.version) {
    // The five-slot record: a host given version 1 reads nothing past `presentation_read`.
    return reinterpret_cast<const GcWiiNativePresentationApi*>(&morvik::session::legacy_presentation_api);
  }
  return answer(version, morvik::session::presentation_api);
}
// A non-null answer says only that the interface version matches. Whether a draw is possible is
// decided on each call by the slot itself.
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeRenderApi* gc_wii_native_render_get_api(u32 version) {
  return answer(version, morvik::session::native_scene_api);
}
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeGuiApi* gc_wii_native_gui_get_api(u32 version) {
  return answer(version, morvik::session::native_gui_api);
}
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeGuiLayersApi* gc_wii_native_gui_layers_get_api(u32 version) {
  return answer(version, morvik::session::native_gui_layers_api);
}
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeGuiMaskApi* gc_wii_native_gui_mask_get_api(u32 version) {
  return answer(version, morvik::session::native_gui_mask_api);
}
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeGuiEffectsApi* gc_wii_native_gui_effects_get_api(u32 version) {
  return answer(version, morvik::session::native_gui_effects_api);
}
// The program table is versioned apart from the effects table, so a host can be given one and
// refused the other.
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeGuiProgramApi* gc_wii_native_gui_program_get_api(u32 version) {
  return answer(version, morvik::session::native_gui_program_api);
}
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeFrameApi* gc_wii_native_frame_get_api(u32 version) {
  return answer(version, morvik::session::native_frame_api);
}
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeCaptureApi* gc_wii_native_capture_get_api(u32 version) {
  return answer(version, morvik::session::native_capture_api);
}
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeOutputApi* gc_wii_native_output_get_api(u32 version) {
  return answer(version, morvik::session::native_output_api);
}
