/*
 * Adapts host pointers and mesh ids to the scene's C++ calls and turns each outcome into a plain
 * number. A draw passes through one chain of null check, boundary check, plan builder and
 * submission, and the first refusal ends it with 0. Creating a mesh needs a usable session but no
 * open frame, so meshes can be made between frames.
 */
#include <exception>

#include "renderer/session/scene/native_scene.hpp"

namespace morvik {

namespace gx = gxnative::gxcore;

namespace {

// Runs a slot body; an exception becomes the session's failure report and the slot's failure value.
template <typename Result, typename Body>
Result guarded(Body&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    report_failure(e.what());
  } catch (...) {
    report_failure("unknown failure");
  }
  // Reached only after a caught exception. Zero means failure for draws and for mesh creation
  // alike.
  return Result{0};
}

bool session_for_meshes() { return scene_session_usable(); }

template <typename Record, typename Builder>
u32 draw_with(const Record* record, Builder&& build) {
  return guarded<u32>([&]() -> u32 {
    if (record == nullptr) {
      // Counted here because no later step sees a null record; native_scene_ready counts its own
      // refusals.
      native_scene().count_rejected();
      return 0;
    }
    if (!native_scene_ready()) return 0;
    gx::DrawPlan* plan = build(*record);
    if (plan == nullptr) return 0;
    return submit_native_scene(plan) ? 1 : 0;
  });
}

}  // namespace

u64 create_native_mesh(const GcWiiNativeMesh* mesh) {
  return guarded<u64>([&]() -> u64 {
    if (mesh == nullptr || !session_for_meshes()) {
      native_scene().count_rejected();
      return 0;
    }
    return native_scene().create_mesh(*mesh, nullptr, 0);
  });
}

u64 create_gui_mesh(const GcWiiNativeGuiMesh* mesh) {
  return guarded<u64>([&]() -> u64 {
    if (mesh == nullptr || !session_for_meshes()) {
      native_scene().count_rejected();
      return 0;
    }
    return native_scene().create_mesh(mesh->mesh, mesh->extra_texcoords, mesh->extra_sets);
  });
}

u32 destroy_native_mesh(u64 mesh_id) {
  // Not gated on the session, so a host can still free its meshes after a failure.
  return guarded<u32>([&]() -> u32 { return native_scene().destroy_mesh(mesh_id) ? 1 : 0; });
}

void native_scene_status(GcWiiNativeRenderStatus* out) {
  if (out != nullptr) *out = native_scene().status();
}

u32 draw_native_mesh(const GcWiiNativeDraw* draw) {
  // prepare is a member function, so it needs a lambda where the GUI builders are passed directly.
  return draw_with(draw, [](const GcWiiNativeDraw& d) { return native_scene().prepare(d); });
}
u32 draw_native_gui(const GcWiiNativeGuiDraw* draw) { return draw_with(draw, prepare_gui); }
u32 draw_native_gui_layers(const GcWiiNativeGuiLayersDraw* draw) { return draw_with(draw, prepare_gui_layers); }
u32 draw_native_gui_mask(const GcWiiNativeGuiMaskDraw* draw) { return draw_with(draw, prepare_gui_mask); }
u32 draw_gui_cutout(const GcWiiNativeGuiCutoutDraw* draw) { return draw_with(draw, prepare_gui_cutout); }
u32 draw_gui_add(const GcWiiNativeGuiAddDraw* draw) { return draw_with(draw, prepare_gui_add); }
u32 draw_gui_product(const GcWiiNativeGuiProductDraw* draw) { return draw_with(draw, prepare_gui_product); }
u32 draw_gui_program(const GcWiiNativeGuiProgramDraw* draw) { return draw_with(draw, prepare_gui_program); }

}  // namespace morvik
