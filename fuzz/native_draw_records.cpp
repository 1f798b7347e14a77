// Feeds the native scene arbitrary host records: meshes with any counts, values and extra sets, and every
// kind of mesh, GUI and program draw block, built over those meshes. A record is refused or becomes a plan
// whose key stays within the ranges the shader generators rely on, whose indices lie below its vertex
// count and whose texture slots are the ones its mask names; guest ranges of its textures resolve only
// inside guest memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "renderer/session/scene/native_scene.hpp"
#include "support/fuzz_bytes.hpp"

namespace gx = gxnative::gxcore;

namespace {

using Bytes = sablon::fuzzing::FuzzBytes;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_plan(const gx::DrawPlan* plan, const MorvikNativeGxConfig& config) {
  if (plan == nullptr) return;
  const gx::ShaderKey& key = plan->pipeline_key.shader;
  require(plan->valid == 1);
  require(key.num_tev_stages <= gx::kMaxTevStages && key.num_tex_gens <= gx::kMaxTexGens);
  require(key.num_ind_stages == 0);
  for (unsigned n = 0; n < key.num_tev_stages; ++n) {
    const gx::TevStageKey& s = key.tev_stages[n];
    require(s.cc_a < 16 && s.cc_b < 16 && s.cc_c < 16 && s.cc_d < 16);
    require(s.ac_a < 8 && s.ac_b < 8 && s.ac_c < 8 && s.ac_d < 8);
    require(s.ksel_kc < 32 && s.ksel_ka < 32 && s.cc_dest < 4 && s.ac_dest < 4 && s.tevorders_texmap < 8);
    if (s.tevorders_enable != 0 && plan->texture_mask != 0) require((plan->texture_mask >> s.tevorders_texmap) & 1);
  }
  for (std::uint16_t index : plan->indices) require(index < plan->vertex_count);
  require(plan->vertex_items.size() == std::size_t{plan->vertex_count} * gx::kPlanVertexFloats);
  for (unsigned slot = 0; slot < 8; ++slot) {
    if ((plan->texture_mask >> slot) & 1) require(plan->textures[slot].present == 1);
  }
  // The scene's own guest range resolution must never hand out bytes beyond MEM1.
  const gx::PlanTexture& t = plan->texture;
  const std::uint8_t* host = nullptr;
  std::uint32_t available = 0;
  if (morvik::resolve_guest_range(config, t.guest_address, t.byte_size, &host, &available)) {
    require(host >= config.mem1 && available >= t.byte_size);
    require(static_cast<std::uint64_t>(host - config.mem1) + available <= config.mem1_size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> mem1(0x10000);
  MorvikNativeGxConfig config{};
  config.mem1 = mem1.data();
  config.mem1_size = static_cast<u32>(mem1.size());
  Bytes in{data, size};
  morvik::NativeScene& scene = morvik::native_scene();
  scene.reset();

  // One mesh from the input: counts, then as many floats and indices as they name (capped).
  const u32 vertex_count = in.get<std::uint16_t>() % 70;
  const u32 index_count = in.get<std::uint16_t>() % 200;
  const u32 extra_sets = in.get<std::uint8_t>() % 6;
  std::vector<float> vertices(std::size_t{vertex_count} * 9);
  in.take(vertices.data(), vertices.size() * sizeof(float));
  std::vector<std::uint16_t> indices(index_count);
  in.take(indices.data(), indices.size() * sizeof(std::uint16_t));
  std::vector<float> extra(std::size_t{vertex_count} * 2 * extra_sets);
  in.take(extra.data(), extra.size() * sizeof(float));
  GcWiiNativeGuiMesh gui{{vertices.data(), indices.data(), vertex_count, index_count}, extra.data(), extra_sets};
  const u64 id = scene.create_mesh(gui.mesh, gui.extra_texcoords, gui.extra_sets);
  // A mesh of the right shape as well, so that draws reach their builders.
  const float quad[36] = {-1, -1, 0, 1, 1, 1, 1, 0, 1, 1,  -1, 0, 1, 1, 1, 1, 1, 1,
                          1,  1,  0, 1, 1, 1, 1, 1, 0, -1, 1,  0, 1, 1, 1, 1, 0, 0};
  const std::uint16_t quad_indices[6] = {0, 1, 2, 0, 2, 3};
  const float quad_extra[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  const u64 good = scene.create_mesh({quad, quad_indices, 4, 6}, quad_extra, 1);
  require(good != 0);

  while (in.size != 0) {
    const std::uint8_t kind = in.get<std::uint8_t>() % 8;
    const bool use_good = (in.get<std::uint8_t>() & 1) != 0;
    const auto aim = [&](GcWiiNativeDraw& d) { d.mesh_id = use_good ? good : (d.mesh_id & 1 ? id : d.mesh_id); };
    switch (kind) {
      case 0: {
        auto r = in.get<GcWiiNativeDraw>();
        aim(r);
        check_plan(scene.prepare(r), config);
        break;
      }
      case 1: {
        auto r = in.get<GcWiiNativeGuiDraw>();
        aim(r.draw);
        check_plan(morvik::prepare_gui(r), config);
        break;
      }
      case 2: {
        auto r = in.get<GcWiiNativeGuiLayersDraw>();
        aim(r.draw);
        check_plan(morvik::prepare_gui_layers(r), config);
        break;
      }
      case 3: {
        auto r = in.get<GcWiiNativeGuiMaskDraw>();
        aim(r.draw);
        check_plan(morvik::prepare_gui_mask(r), config);
        break;
      }
      case 4: {
        auto r = in.get<GcWiiNativeGuiCutoutDraw>();
        aim(r.draw);
        check_plan(morvik::prepare_gui_cutout(r), config);
        break;
      }
      case 5: {
        auto r = in.get<GcWiiNativeGuiAddDraw>();
        aim(r.draw);
        check_plan(morvik::prepare_gui_add(r), config);
        break;
      }
      case 6: {
        auto r = in.get<GcWiiNativeGuiProductDraw>();
        aim(r.mask_draw.draw);
        check_plan(morvik::prepare_gui_product(r), config);
        break;
      }
      default: {
        auto r = in.get<GcWiiNativeGuiProgramDraw>();
        aim(r.draw);
        check_plan(morvik::prepare_gui_program(r), config);
        break;
      }
    }
  }
  scene.reset();
  return 0;
}
