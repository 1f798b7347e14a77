// The layout drawing context: views from the guest's GX state, the mesh kept for each drawn quad, and
// the submission of prepared pictures through the render and gui tables.
#include "native/menu/menu_picture.hpp"

#include <cstring>

#include "native/menu/menu_layout_reader.hpp"

namespace sablon::menu {
namespace {

// The System Menu's GX state block and the fields of it that make a view.
constexpr u32 kGxStatePointer = 0x81695618;
// Offsets from the address held at kGxStatePointer. The six projection floats fill 0x52C up to
// 0x544, where the six viewport floats begin.
constexpr u32 kProjectionType = 0x528;
constexpr u32 kProjectionParameters = 0x52C;
constexpr u32 kViewport = 0x544;
constexpr u32 kScissorTopLeft = 0x148;
constexpr u32 kScissorBottomRight = 0x14C;
constexpr u32 kBlendMode = 0x220;
constexpr u32 kDestinationAlpha = 0x224;
constexpr u32 kDepthMode = 0x228;

constexpr u32 kScissorOffset = 342;  // the BP scissor's coordinate origin
// These bits belong to three words: the update masks to the blend mode, constant alpha to the
// destination alpha, and the last two to the depth mode. Equal values such as 1 << 4 therefore do
// not clash.
constexpr u32 kColorUpdate = 1u << 3;
constexpr u32 kAlphaUpdate = 1u << 4;
constexpr u32 kConstantAlphaEnable = 1u << 8;
constexpr u32 kDepthCompareEnable = 1u << 0;
constexpr u32 kDepthUpdateEnable = 1u << 4;

// The two depth functions apply_view accepts while the depth test is on.
constexpr u32 kCompareLessEqual = 3;
constexpr u32 kCompareAlways = 7;

// Reads the state block through its pointer on each call, turns the packed registers into a view
// and throws on state that the view cannot express.
WiiMenuView sdk_view(const Reader& in) {
  const u32 gx = in.word(kGxStatePointer);
  const u32 type = in.word(gx + kProjectionType);
  if (type > 1) throw std::runtime_error("Unsupported Wii Menu projection");
  float p[6];
  for (u32 i = 0; i < 6; ++i) p[i] = in.real(gx + kProjectionParameters + 4 * i);
  float viewport[6];
  for (u32 i = 0; i < 6; ++i) viewport[i] = in.real(gx + kViewport + 4 * i);
  const u32 top_left = in.word(gx + kScissorTopLeft);
  const u32 bottom_right = in.word(gx + kScissorBottomRight);
  const u32 blend = in.word(gx + kBlendMode);
  const u32 destination_alpha = in.word(gx + kDestinationAlpha);
  const u32 depth = in.word(gx + kDepthMode);

  WiiMenuView v{};
  // The six parameters are the entries that vary in a row-major 4x4 matrix. Perspective puts p[1]
  // and p[3] in the third column and ends in 0 0 -1 0; orthographic puts them in the fourth and
  // ends in 0 0 0 1.
  const float perspective[16] = {p[0], 0, p[1], 0, 0, p[2], p[3], 0, 0, 0, p[4], p[5], 0, 0, -1, 0};
  const float orthographic[16] = {p[0], 0, 0, p[1], 0, p[2], 0, p[3], 0, 0, p[4], p[5], 0, 0, 0, 1};
  std::memcpy(v.projection, type == 0 ? perspective : orthographic, sizeof v.projection);
  v.viewport_x = viewport[0];
  v.viewport_y = viewport[1];
  v.viewport_width = viewport[2];
  v.viewport_height = viewport[3];
  v.depth_near = viewport[4];
  v.depth_far = viewport[5];
  // X sits in bits 12 to 22 and Y in bits 0 to 10. A top left of 0x156156 is 342 in both, which
  // gives scissor origin 0, 0.
  const s32 left = static_cast<s32>(top_left >> 12 & 0x7FF);
  const s32 top = static_cast<s32>(top_left & 0x7FF);
  const s32 right = static_cast<s32>(bottom_right >> 12 & 0x7FF);
  const s32 bottom = static_cast<s32>(bottom_right & 0x7FF);
  v.scissor_x = left - static_cast<s32>(kScissorOffset);
  v.scissor_y = top - static_cast<s32>(kScissorOffset);
  // The right and bottom edges are inclusive, hence the 1: 342 to 981 is 640 pixels wide. Reversed
  // edges give zero or less, which apply_view refuses.
  v.scissor_width = right - left + 1;
  v.scissor_height = bottom - top + 1;
  v.depth_flags = ((depth & kDepthCompareEnable) ? kGcWiiNativeDrawDepthTest : 0) |
                  ((depth & kDepthUpdateEnable) ? kGcWiiNativeDrawDepthWrite : 0);
  // The function is in bits 1 to 3. A depth word of 0x17 means test on, function 3 (less or equal)
  // and write on.
  v.depth_function = depth >> 1 & 7;
  // The view built here records neither write masks nor a constant alpha, so such state is refused
  // instead of being dropped silently.
  if ((blend & kColorUpdate) == 0 || (blend & kAlphaUpdate) == 0) {
    throw std::runtime_error("Wii Menu inherited write masks need qualification");
  }
  if (destination_alpha & kConstantAlphaEnable) {
    throw std::runtime_error("Wii Menu constant destination alpha needs qualification");
  }
  // The scratch draw is thrown away; the call is made for its checks, so that a bad view is
  // refused here.
  GcWiiNativeDraw scratch{};
  apply_view(v, scratch);
  return v;
}

void set_error(WiiMenuNative& c, const char* text) {
  copy_message(c.status.last_error, sizeof c.status.last_error, text);
}

// Passes the result through so that callers can return it directly. In submit, 0 means refused
// before any renderer call and -1 means the renderer failed.
int fail(WiiMenuNative& c, const char* text, int result) {
  set_error(c, text);
  ++c.status.failures;
  return result;
}

// The reason a picture cannot be submitted with the tables bound, or null.
const char* submission_refusal(const WiiMenuNative& c, const WiiMenuPicture& p) {
  // This bound protects the fixed array in create_mesh, so it is tested whatever the picture's
  // family.
  if (p.extra_sets > kWiiMenuMaxExtraSets) return "Invalid GUI mesh coordinate count";
  bool ready;
  // The branches follow the order of the draw calls in submit. Keep the two in step, or the table
  // tested here is not the one called there.
  if (p.program) {
    ready = c.gui_program != nullptr;
  } else if (p.effect >= kWiiMenuEffectCutout && p.effect <= kWiiMenuEffectProduct) {
    ready = c.gui_effects != nullptr;
  } else if (p.has_mask) {
    ready = c.gui_mask != nullptr && (!p.has_layers || c.gui_layers != nullptr);
  } else if (p.has_layers) {
    ready = c.gui_layers != nullptr;
  } else if (p.gui) {
    ready = c.gui != nullptr;
  } else {
    ready = true;
  }
  // A second coordinate set is uploaded through the effects table whatever the family.
  if (p.second_set && !p.program && c.gui_effects == nullptr) ready = false;
  return ready ? nullptr : "Native GUI material backend unavailable";
}

// Compares raw bytes, so 0.0 and -0.0 count as different; the cost of that is one rebuilt mesh.
// The second set and the extra sets are compared just for pictures that use them.
bool same_mesh(const WiiMenuNative::Mesh& m, const WiiMenuPicture& p) {
  if (m.second_set != p.second_set || m.program != p.program) return false;
  if (std::memcmp(m.vertices, p.vertices, sizeof m.vertices) != 0) return false;
  if (p.second_set && std::memcmp(m.second_set_uv, p.second_set_uv, sizeof m.second_set_uv) != 0) return false;
  if (p.program && (m.extra_sets != p.extra_sets || std::memcmp(m.extra_uv, p.extra_uv, sizeof m.extra_uv) != 0)) {
    return false;
  }
  return true;
}

// Two triangles share the diagonal from 0 to 2, so the four vertices must run around the quad in
// order.
constexpr u16 kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// Uses the table that suits the picture's coordinate sets and returns 0 when the renderer fails.
// The pointers handed over refer to locals and to the picture, so they are good only during the
// call.
u64 create_mesh(const WiiMenuNative& c, const WiiMenuPicture& p) {
  const GcWiiNativeMesh mesh{&p.vertices[0][0], kQuadIndices, 4, 6};
  if (p.program) {
    // The renderer reads each vertex's extra pairs together.
    float extra[4 * kWiiMenuMaxExtraSets * 2];
    u32 n = 0;
    // Packs out the unused sets: with two sets in use, vertex 0 fills floats 0 to 3 and vertex 1
    // starts at float 4.
    for (u32 v = 0; v < 4; ++v) {
      for (u32 s = 0; s < p.extra_sets; ++s) {
        extra[n++] = p.extra_uv[v][s][0];
        extra[n++] = p.extra_uv[v][s][1];
      }
    }
    const GcWiiNativeGuiMesh gui{mesh, extra, p.extra_sets};
    return c.gui_program->create_gui_mesh(&gui);
  }
  if (p.second_set) {
    const GcWiiNativeGuiMesh gui{mesh, &p.second_set_uv[0][0], 1};
    return c.gui_effects->create_gui_mesh(&gui);
  }
  return c.render->create_native_mesh(&mesh);
}

GcWiiNativeColor unsigned_color(const GcWiiNativeRegisterColor& c) {
  return {static_cast<u32>(c.r), static_cast<u32>(c.g), static_cast<u32>(c.b), static_cast<u32>(c.a)};
}

// Draws one picture, reusing the mesh kept under its key while the geometry is unchanged. Returns
// 1 on success or skip, and writes the mesh id and family records into the picture it is given.
int submit(WiiMenuNative& c, u64 key, WiiMenuPicture& p) {
  if (p.skip) {
    ++c.status.pictures_skipped;
    return 1;
  }
  // Checked before the mesh cache is touched, so a refusal creates and destroys nothing.
  if (const char* refusal = submission_refusal(c, p)) return fail(c, refusal, 0);

  auto found = c.meshes.find(key);
  if (found == c.meshes.end() || !same_mesh(found->second, p)) {
    // The new mesh is made before the old one is destroyed, so a failure leaves the kept entry
    // intact.
    const u64 id = create_mesh(c, p);
    if (id == 0) return fail(c, "Native Wii Menu mesh creation failed", -1);
    if (found == c.meshes.end()) {
      found = c.meshes.emplace(key, WiiMenuNative::Mesh{}).first;
    } else {
      c.render->destroy_native_mesh(found->second.id);
    }
    WiiMenuNative::Mesh& m = found->second;
    m.id = id;
    // same_mesh compares against these copies, so any field it tests has to be stored here.
    std::memcpy(m.vertices, p.vertices, sizeof m.vertices);
    std::memcpy(m.second_set_uv, p.second_set_uv, sizeof m.second_set_uv);
    std::memcpy(m.extra_uv, p.extra_uv, sizeof m.extra_uv);
    m.second_set = p.second_set;
    m.program = p.program;
    m.extra_sets = p.extra_sets;
    ++c.status.meshes_created;
    c.status.live_meshes = c.meshes.size();
  }

  // The id goes in before the draw is copied into the family records, which would otherwise name
  // an older mesh.
  p.draw.mesh_id = found->second.id;
  const GcWiiNativeColor color1 = unsigned_color(p.color1);
  const GcWiiNativeColor color2 = unsigned_color(p.color2);
  p.layers.draw = p.mask.draw = p.cutout.draw = p.add.draw = p.program_draw.draw = p.draw;
  p.layers.color1 = p.mask.color1 = p.cutout.color1 = p.add.color1 = color1;
  p.layers.color2 = p.mask.color2 = p.cutout.color2 = p.add.color2 = color2;

  u32 drawn;
  if (p.program) {
    drawn = c.gui_program->draw_gui_program(&p.program_draw);
  } else if (p.effect == kWiiMenuEffectCutout) {
    drawn = c.gui_effects->draw_gui_cutout(&p.cutout);
  } else if (p.effect == kWiiMenuEffectAdd) {
    drawn = c.gui_effects->draw_gui_add(&p.add);
  } else if (p.effect == kWiiMenuEffectProduct) {
    // The product reuses the mask record for its second texture and adds the primary map's matrix.
    GcWiiNativeGuiProductDraw product{};
    product.mask_draw = p.mask;
    product.second_set = 1;
    product.base_matrix = p.first_matrix;
    drawn = c.gui_effects->draw_gui_product(&product);
  } else if (p.has_mask) {
    drawn = c.gui_mask->draw_native_gui_mask(&p.mask);
  } else if (p.has_layers) {
    drawn = c.gui_layers->draw_native_gui_layers(&p.layers);
  } else if (p.gui) {
    const GcWiiNativeGuiDraw gui{p.draw, color1, color2};
    drawn = c.gui->draw_native_gui(&gui);
  } else {
    drawn = c.render->draw_native_mesh(&p.draw);
  }
  // The mesh stays cached after a failed draw, so the next attempt with the same geometry reuses
  // it.
  if (drawn == 0) return fail(c, "Native Wii Menu draw submission failed", -1);
  ++c.status.draws_submitted;
  return 1;
}

// The id is read before the erase frees it. live_meshes is left for the caller to update.
void destroy_entry(WiiMenuNative& c, std::map<u64, WiiMenuNative::Mesh>::iterator entry) {
  c.render->destroy_native_mesh(entry->second.id);
  c.meshes.erase(entry);
}

// Stores the table's address, so the table must outlive the context. A refusal returns 0 and
// leaves an earlier binding in place.
template <typename Table>
int bind(WiiMenuNative* context, const Table* table, const Table* WiiMenuNative::* slot, bool slots_set) {
  if (context == nullptr || table == nullptr || table->version != 1 || !slots_set) return 0;
  context->*slot = table;
  return 1;
}

}  // namespace

// Every check comes before the first write, so a throw leaves the draw untouched. Depth flags are
// ORed in, so bits already set in the draw remain.
void apply_view(const WiiMenuView& view, GcWiiNativeDraw& draw, const ViewMessages& messages) {
  for (float value : view.projection) {
    if (!std::isfinite(value)) throw std::runtime_error(messages.nonfinite_projection);
  }
  for (float value :
       {view.viewport_x, view.viewport_y, view.viewport_width, view.viewport_height, view.depth_near, view.depth_far}) {
    if (!std::isfinite(value)) throw std::runtime_error(messages.nonfinite_viewport);
  }
  // The depth range must satisfy 0 <= near <= far <= 1; equal ends pass, an empty viewport or
  // scissor does not.
  if (!(view.viewport_width > 0) || !(view.viewport_height > 0) || !(view.depth_near >= 0) ||
      !(view.depth_near <= view.depth_far) || !(view.depth_far <= 1) || view.scissor_width <= 0 ||
      view.scissor_height <= 0) {
    throw std::runtime_error(messages.invalid);
  }
  const u32 depth_bits = kGcWiiNativeDrawDepthTest | kGcWiiNativeDrawDepthWrite;
  // The function matters only while the test is on: function 2 passes with it off and throws with
  // it on.
  if ((view.depth_flags & ~depth_bits) != 0 ||
      ((view.depth_flags & kGcWiiNativeDrawDepthTest) && view.depth_function != kCompareLessEqual &&
       view.depth_function != kCompareAlways)) {
    throw std::runtime_error(messages.depth);
  }
  std::memcpy(draw.projection, view.projection, sizeof draw.projection);
  draw.viewport_x = view.viewport_x;
  draw.viewport_y = view.viewport_y;
  draw.viewport_width = view.viewport_width;
  draw.viewport_height = view.viewport_height;
  draw.depth_near = view.depth_near;
  draw.depth_far = view.depth_far;
  draw.scissor_x = view.scissor_x;
  draw.scissor_y = view.scissor_y;
  draw.scissor_width = view.scissor_width;
  draw.scissor_height = view.scissor_height;
  draw.flags |= view.depth_flags;
  // Less-or-equal has no flag of its own; the draw just lacks this one.
  if (view.depth_function == kCompareAlways) draw.flags |= kGcWiiNativeDrawDepthAlways;
}

}  // namespace sablon::menu

using namespace sablon::menu;

int wii_menu_picture_sdk_view(const WiiMenuGuestAccess* access, WiiMenuView* out, char* message, std::size_t size) {
  return guarded(access, true, out, message, size, Reader::kLayoutMessages, "Missing native Wii Menu view input",
                 sdk_view);
}

// Checks the version and the three mesh functions once, so later calls use them untested. The
// access record is copied, but the render table is kept by address and must outlive the context.
WiiMenuNative* wii_menu_native_create(const WiiMenuGuestAccess* access, const GcWiiNativeRenderApi* render) {
  if (access == nullptr || access->read == nullptr || render == nullptr || render->version != 1 ||
      render->create_native_mesh == nullptr || render->destroy_native_mesh == nullptr ||
      render->draw_native_mesh == nullptr) {
    return nullptr;
  }
  auto* c = new WiiMenuNative{};
  c->access = *access;
  c->render = render;
  return c;
}

int wii_menu_native_gui(WiiMenuNative* context, const GcWiiNativeGuiApi* table) {
  // The null test on the table stands in the argument because arguments are evaluated before bind
  // can look at the table.
  return bind(context, table, &WiiMenuNative::gui, table != nullptr && table->draw_native_gui != nullptr);
}
int wii_menu_native_gui_layers(WiiMenuNative* context, const GcWiiNativeGuiLayersApi* table) {
  return bind(context, table, &WiiMenuNative::gui_layers, table != nullptr && table->draw_native_gui_layers != nullptr);
}
int wii_menu_native_gui_mask(WiiMenuNative* context, const GcWiiNativeGuiMaskApi* table) {
  return bind(context, table, &WiiMenuNative::gui_mask, table != nullptr && table->draw_native_gui_mask != nullptr);
}
int wii_menu_native_gui_effects(WiiMenuNative* context, const GcWiiNativeGuiEffectsApi* table) {
  // Mesh creation is required as well as the draws, since any picture with a second coordinate set
  // outside the program path is uploaded here.
  return bind(context, table, &WiiMenuNative::gui_effects,
              table != nullptr && table->create_gui_mesh != nullptr && table->draw_gui_cutout != nullptr &&
                  table->draw_gui_add != nullptr && table->draw_gui_product != nullptr);
}
int wii_menu_native_gui_program(WiiMenuNative* context, const GcWiiNativeGuiProgramApi* table) {
  return bind(context, table, &WiiMenuNative::gui_program,
              table != nullptr && table->create_gui_mesh != nullptr && table->draw_gui_program != nullptr);
}

void wii_menu_native_destroy(WiiMenuNative* context) {
  if (context == nullptr) return;
  // Meshes are released through the render table, which must therefore still be valid at this
  // point.
  for (const auto& [key, mesh] : context->meshes) context->render->destroy_native_mesh(mesh.id);
  delete context;
}

// Call it when a pane's meshes are no longer wanted. Tile keys 0 to 0xFF of a pane form one sorted
// range and are walked; window parts are looked up one by one.
void wii_menu_native_forget_picture(WiiMenuNative* context, u32 pane) {
  if (context == nullptr) return;
  auto& meshes = context->meshes;
  for (auto entry = meshes.lower_bound(wii_menu_tile_key(pane, 0));
       entry != meshes.end() && entry->first <= wii_menu_tile_key(pane, 0xFF);) {
    // Taken before the entry goes, because erasing invalidates its iterator.
    const auto next = std::next(entry);
    destroy_entry(*context, entry);
    entry = next;
  }
  for (u32 part = 0; part < kWiiMenuWindowParts; ++part) {
    const auto entry = meshes.find(wii_menu_picture_key(pane, part));
    if (entry != meshes.end()) destroy_entry(*context, entry);
  }
  context->status.live_meshes = meshes.size();
}

int wii_menu_native_draw_picture(WiiMenuNative* context, u32 pane, u32 draw_info, const WiiMenuView* view) {
  if (context == nullptr || view == nullptr) return 0;
  WiiMenuPicture picture;
  try {
    picture = prepare_with_retry(Reader{context->access}, pane, draw_info, *view, nullptr);
  } catch (const std::runtime_error& e) {
    return fail(*context, e.what(), 0);
  }
  // Preparation succeeded, so the old message is cleared; a failure in submit then sets its own.
  set_error(*context, "");
  return submit(*context, wii_menu_picture_key(pane), picture);
}

int wii_menu_native_draw_window(WiiMenuNative* context, u32 pane, u32 draw_info, const WiiMenuView* view) {
  if (context == nullptr || view == nullptr) return 0;
  WiiMenuWindowPictures window;
  // The message is written straight into the status, so only the failure count is left to update.
  if (wii_menu_window_prepare(&context->access, pane, draw_info, view, &window, context->status.last_error,
                              sizeof context->status.last_error) != 1) {
    ++context->status.failures;
    return 0;
  }
  // A first pass checks the whole window: if the third of four parts needs an unbound table, none
  // is drawn. A renderer failure in the second pass can still leave earlier parts drawn.
  for (u32 j = 0; j < window.count; ++j) {
    if (window.pictures[j].skip) continue;
    if (const char* refusal = submission_refusal(*context, window.pictures[j])) return fail(*context, refusal, 0);
  }
  for (u32 j = 0; j < window.count; ++j) {
    const int result = submit(*context, wii_menu_picture_key(pane, j), window.pictures[j]);
    if (result != 1) return result;
  }
  return 1;
}

int wii_menu_native_submit_prepared(WiiMenuNative* context, u64 key, const WiiMenuPicture* picture) {
  if (context == nullptr || picture == nullptr) return -1;
  // submit writes into its picture, so the caller's stays unchanged. The mesh is kept under the
  // caller's key until it is replaced, forgotten or the context is destroyed.
  WiiMenuPicture copy = *picture;
  return submit(*context, key, copy);
}

void wii_menu_native_status(const WiiMenuNative* context, WiiMenuNativeStatus* out) {
  if (context == nullptr || out == nullptr) return;
  *out = context->status;
}

int wii_menu_picture_prepare(const WiiMenuGuestAccess* access, u32 pane, u32 draw_info, const WiiMenuView* view,
                             WiiMenuPicture* out, char* message, std::size_t size) {
  // The lambda dereferences the view, so its null test is handed to guarded along with the other
  // inputs.
  return guarded(access, view != nullptr, out, message, size, Reader::kLayoutMessages, "Missing native Wii Menu input",
                 [&](const Reader& in) { return prepare_with_retry(in, pane, draw_info, *view, nullptr); });
}

int wii_menu_window_prepare(const WiiMenuGuestAccess* access, u32 pane, u32 draw_info, const WiiMenuView* view,
                            WiiMenuWindowPictures* out, char* message, std::size_t size) {
  // Needs no context, so a window can be prepared without drawing; wii_menu_native_draw_window
  // treats any result but 1 as failure.
  return guarded(access, view != nullptr, out, message, size, Reader::kLayoutMessages,
                 "Missing native Wii Menu Window input",
                 [&](const Reader& in) { return prepare_window_pictures(in, pane, draw_info, *view); });
}
