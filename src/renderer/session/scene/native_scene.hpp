// The native scene: triangle meshes the host builds and draws with GX-like state instead of guest GX
// commands, each kept as a ready DrawPlan template, and the table slots of the render, GUI, GUI-effect and
// GUI-program tables that turn host draw records into submitted plans. Caller's (main) thread only.
#pragma once

#include <absl/container/flat_hash_map.h>

#include <cstdint>

#include "renderer/orlith/native/draw_plan.hpp"
#include "renderer_api/gui_api.hpp"
#include "renderer_api/native_gx_config.hpp"
#include "renderer_api/render_api.hpp"

namespace morvik {

// What the scene needs of the running session, installed by its start and removed by its stop.
struct SceneHost {
  // The session's copy of the start record (guest memory, `resolve`, host context); null: no session.
  const MorvikNativeGxConfig* config = nullptr;
  bool (*initialized)() = nullptr;
  bool (*frame_open)() = nullptr;  // a native frame is open
  bool (*failed)() = nullptr;
  bool (*fifo_worker)() = nullptr;
  bool (*fifo_frontend)() = nullptr;  // the FIFO intake exists
  std::uint64_t (*fifo_pending_bytes)() = nullptr;
  // The host's pending-output bookkeeping for a guest range about to be read; false refuses the draw.
  bool (*observe_pending_memory)(std::uint32_t address, std::uint32_t size) = nullptr;
  // A draw reached the native path: the session's draw count and EFB generation move on.
  void (*note_draw)() = nullptr;
  // The one failure report: "morvik native GX: <sentence>" and the sticky failure flag.
  void (*fail)(const char* sentence) = nullptr;
};

void install_scene_host(const SceneHost& host);
void uninstall_scene_host();

class NativeScene {
 public:
  struct Mesh {
    gxnative::gxcore::DrawPlan plan;
    std::uint32_t uv_count = 1;  // texture-coordinate sets, 1..5
  };

  std::uint64_t create_mesh(const GcWiiNativeMesh& mesh, const float* extra, std::uint32_t extra_sets);
  bool destroy_mesh(std::uint64_t id);
  std::uint32_t uv_count(std::uint64_t id) const;
  // Frees every mesh and zeroes the counters; ids keep growing.
  void reset();
  // The mesh's own plan, filled from the draw block; null (with a "[native-scene-rejected]" line) when the
  // draw is refused.
  gxnative::gxcore::DrawPlan* prepare(const GcWiiNativeDraw& draw);
  GcWiiNativeRenderStatus status() const;
  void count_rejected() { ++rejected_; }

 private:
  std::uint64_t next_id_ = 1;
  std::uint64_t created_ = 0;
  std::uint64_t submitted_ = 0;
  std::uint64_t rejected_ = 0;
  std::uint64_t vertex_bytes_ = 0;
  absl::flat_hash_map<std::uint64_t, Mesh> meshes_;

  friend bool submit_native_scene(gxnative::gxcore::DrawPlan* plan);
};

NativeScene& native_scene();

bool valid_native_texture(const GcWiiNativeTexture& texture);
// The plan's descriptor of a host texture (host bytes still unresolved) and its sampler bytes.
gxnative::gxcore::PlanTexture plan_texture_of(const GcWiiNativeTexture& texture);
gxnative::gxcore::PlanSampler plan_sampler_of(const GcWiiNativeTexture& texture);
// A guest range as host bytes: through the host's `resolve` when given, else inside MEM1 (physical address
// or its cached or uncached mirror). False when the range is not readable as a whole.
bool resolve_guest_range(const MorvikNativeGxConfig& config, std::uint32_t address, std::uint32_t size,
                         const std::uint8_t** host, std::uint32_t* available);
// Whether a native draw may be submitted now; prints a "[native-scene-boundary]" line when not.
bool native_scene_ready();
// An initialised session that has not failed and runs no FIFO worker: meshes may be made.
bool scene_session_usable();
// Hands an exception's sentence to the session's failure report.
void report_failure(const char* sentence);
// Resolves the plan's texture memory and hands it to the native draw path.
bool submit_native_scene(gxnative::gxcore::DrawPlan* plan);

// GUI plan builders: null when refused. Each plan is the mesh's own and stays valid until its next use.
gxnative::gxcore::DrawPlan* prepare_gui(const GcWiiNativeGuiDraw& draw);
gxnative::gxcore::DrawPlan* prepare_gui_layers(const GcWiiNativeGuiLayersDraw& draw);
gxnative::gxcore::DrawPlan* prepare_gui_mask(const GcWiiNativeGuiMaskDraw& draw);
gxnative::gxcore::DrawPlan* prepare_gui_cutout(const GcWiiNativeGuiCutoutDraw& draw);
gxnative::gxcore::DrawPlan* prepare_gui_add(const GcWiiNativeGuiAddDraw& draw);
gxnative::gxcore::DrawPlan* prepare_gui_product(const GcWiiNativeGuiProductDraw& draw);
gxnative::gxcore::DrawPlan* prepare_gui_program(const GcWiiNativeGuiProgramDraw& draw);
void bind_gui_texture(gxnative::gxcore::DrawPlan& plan, std::uint32_t map, const GcWiiNativeTexture& texture,
                      const float (*matrix)[3]);

// Table slots. No exception leaves them.
u64 create_native_mesh(const GcWiiNativeMesh* mesh);
u32 destroy_native_mesh(u64 mesh_id);
u32 draw_native_mesh(const GcWiiNativeDraw* draw);
void native_scene_status(GcWiiNativeRenderStatus* out);
u64 create_gui_mesh(const GcWiiNativeGuiMesh* mesh);
u32 draw_native_gui(const GcWiiNativeGuiDraw* draw);
u32 draw_native_gui_layers(const GcWiiNativeGuiLayersDraw* draw);
u32 draw_native_gui_mask(const GcWiiNativeGuiMaskDraw* draw);
u32 draw_gui_cutout(const GcWiiNativeGuiCutoutDraw* draw);
u32 draw_gui_add(const GcWiiNativeGuiAddDraw* draw);
u32 draw_gui_product(const GcWiiNativeGuiProductDraw* draw);
u32 draw_gui_program(const GcWiiNativeGuiProgramDraw* draw);

}  // namespace morvik
