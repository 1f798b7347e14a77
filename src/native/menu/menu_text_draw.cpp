// The text drawing context: TextBox meshes kept per pane and uploaded only when their bytes change, and
// the character writer's glyphs, one cached mesh per distinct quad.
#include "native/menu/menu_text_draw.hpp"

#include <cmath>
#include <new>

#include "native/menu/menu_layout_reader.hpp"

namespace sablon::menu {
namespace {

// Turns text requests into renderer meshes and draws along two paths that share one context. A
// TextBox draw has text_layout build batches, brings the pane's stored meshes in line with them
// and then submits each batch. A character writer draw builds one quad from the guest's records
// and finds its mesh by the quad's exact vertex bits. Both leave their counts and last message in
// the context's status. A context comes from wii_menu_text_create and must be destroyed while its
// renderer table still works, because the meshes are released through it.
constexpr Reader::Messages kWriterMessages{"Unreadable Menu text object", "Nonfinite Menu text input",
                                           "Text address overflow"};
constexpr u32 kWriterBytes = 76;
constexpr u32 kWriterColors = 8;  // top-left, top-right, bottom-left, bottom-right
constexpr u32 kWriterScaleX = 36;
constexpr u32 kWriterScaleY = 40;
constexpr u32 kWriterMinFilter = 56;
constexpr u32 kWriterMagFilter = 60;
// Two triangles over corners listed around the quad's edge, sharing the diagonal from 0 to 2.
constexpr u16 kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

void set_message(WiiMenuTextNative& c, const char* text) {
  copy_message(c.status.last_message, sizeof c.status.last_message, text);
}

// Counts both kinds of failure; `result` tells them apart, 0 for refused guest data and -1 for a
// renderer failure.
int reject(WiiMenuTextNative& c, const char* text, int result) {
  set_message(c, text);
  ++c.status.rejections;
  return result;
}

// Releases the renderer's meshes but leaves the stale ids in `stored`, so the caller must drop the
// vector or the context straight after.
void destroy_all(WiiMenuTextNative& c, std::vector<WiiMenuTextNative::Stored>& stored) {
  for (const auto& s : stored) {
    if (s.id != 0) c.render->destroy_native_mesh(s.id);
  }
}

// Guest data can be refused only in text_layout, before a mesh is touched, so 0 leaves the pane's
// stored meshes as they were. A result of -1 can come after some meshes were replaced or some
// batches drawn.
int draw_text(WiiMenuTextNative* c, u32 text_box, u32 draw_info, const WiiMenuView* view,
              const WiiMenuTextLabel* label) {
  if (c == nullptr || view == nullptr) return 0;
  ++c->status.draw_calls;
  WiiMenuTextLayout& layout = c->layout;
  try {
    text_layout(c->access, text_box, draw_info, *view, label, layout);
  } catch (const std::runtime_error& e) {
    return reject(*c, e.what(), 0);
  }
  // The address is widened before doubling, so a high one keeps all its bits: 0x80001000 gives key
  // 0x100002000 for the pane's own text and 0x100002001 for its label. With separate keys the two
  // do not replace each other's meshes when both are drawn in a frame.
  std::vector<WiiMenuTextNative::Stored>& stored = c->meshes[u64{text_box} * 2 + (label != nullptr ? 1 : 0)];
  for (u32 i = 0; i < layout.count; ++i) {
    WiiMenuTextBatch& batch = layout.batches[i];
    // A new slot starts with id 0, which means there is nothing to compare with or destroy yet.
    if (stored.size() < i + 1) stored.emplace_back();
    WiiMenuTextNative::Stored& s = stored[i];
    // Only vertices and indices decide on an upload; texture, matrix and colour registers travel
    // in the draw, so a change in those alone keeps the mesh.
    if (s.id != 0 && s.vertices == batch.vertices && s.indices == batch.indices) continue;
    const GcWiiNativeMesh mesh{batch.vertices.data(), batch.indices.data(),
                               static_cast<u32>(batch.vertices.size() / kGcWiiNativeVertexFloats),
                               static_cast<u32>(batch.indices.size())};
    // The new mesh is made before the old one goes, so a failed upload leaves the slot with a live
    // id and the arrays that match it.
    const u64 id = c->render->create_native_mesh(&mesh);
    if (id == 0) return reject(*c, "Native text mesh upload failed", -1);
    if (s.id != 0) c->render->destroy_native_mesh(s.id);
    s.id = id;
    s.vertices = batch.vertices;
    s.indices = batch.indices;
    ++c->status.meshes_uploaded;
  }
  // A text that shrinks from three batches to one gives up its last two meshes here; an empty
  // layout gives up all of them.
  while (stored.size() > layout.count) {
    if (stored.back().id != 0) c->render->destroy_native_mesh(stored.back().id);
    stored.pop_back();
  }
  // Submission waits until every batch has its mesh, so a failed upload draws nothing of this
  // text.
  for (u32 i = 0; i < layout.count; ++i) {
    GcWiiNativeGuiDraw& draw = layout.batches[i].draw;
    draw.draw.mesh_id = stored[i].id;
    if (c->gui->draw_native_gui(&draw) == 0) return reject(*c, "Native text submission failed", -1);
    ++c->status.draws_submitted;
  }
  c->status.glyphs_drawn += layout.glyphs;
  set_message(*c, "");
  return 1;
}

// The writer's 76 bytes, checked.
const u8* charwriter(const Reader& in, u32 writer) {
  const u8* w = in.bytes(writer, kWriterBytes);
  const u32 min_filter = load_be32(w + kWriterMinFilter);
  // Both filters must agree because the native texture has a single filter field to carry them.
  if (min_filter > 1 || min_filter != load_be32(w + kWriterMagFilter)) {
    throw std::runtime_error("Unsupported CharWriter texture filters");
  }
  // Called for the check alone; charwriter_quad reads the two scales again when it needs their
  // values.
  in.finite(std::bit_cast<float>(load_be32(w + kWriterScaleX)));
  in.finite(std::bit_cast<float>(load_be32(w + kWriterScaleY)));
  return w;
}

// Works only from guest memory and its arguments and never calls the renderer, so it can serve as
// a trial run before a draw. Each refusal is thrown as a sentence.
WiiMenuPicture charwriter_quad(const WiiMenuGuestAccess& access, u32 writer, u32 glyph_record, const float* position,
                               const WiiMenuView& view, const float* model, const WiiMenuCharWriterStyle& style) {
  const Reader in{access, kWriterMessages};
  const u8* w = charwriter(in, writer);
  for (u32 k = 0; k < 3; ++k) {
    if (!std::isfinite(position[k])) throw std::runtime_error("Nonfinite CharWriter position");
  }
  WiiMenuPicture p{};
  camera(view, p.draw);
  for (u32 k = 0; k < 12; ++k) {
    if (!std::isfinite(model[k])) throw std::runtime_error("Nonfinite CharWriter model");
  }
  std::memcpy(p.draw.model_view, model, sizeof p.draw.model_view);
  WiiMenuGlyph g{};
  char message[kWiiMenuMessageBytes];
  if (wii_menu_charwriter_glyph(&access, glyph_record, &g, message, sizeof message) != 1) {
    throw std::runtime_error(message);
  }
  p.draw.texture = g.texture;
  // The writer's own filter replaces the one that came with the glyph's texture.
  p.draw.texture.filter = load_be32(w + kWriterMinFilter);
  // With each channel held to 0 through 255, the conversions to signed here and back to unsigned
  // in wii_menu_charwriter_draw lose nothing.
  for (const GcWiiNativeColor* c : {&style.minimum, &style.maximum}) {
    if (c->r > 255 || c->g > 255 || c->b > 255 || c->a > 255) throw std::runtime_error("Invalid CharWriter material");
  }
  auto signed_color = [](const GcWiiNativeColor& c) {
    return GcWiiNativeRegisterColor{static_cast<s32>(c.r), static_cast<s32>(c.g), static_cast<s32>(c.b),
                                    static_cast<s32>(c.a)};
  };
  p.color1 = signed_color(style.minimum);
  p.color2 = signed_color(style.maximum);

  const float scale_x = in.finite(std::bit_cast<float>(load_be32(w + kWriterScaleX)));
  const float scale_y = in.finite(std::bit_cast<float>(load_be32(w + kWriterScaleY)));
  const float x0 = position[0], y0 = position[1], z = position[2];
  // A glyph 24 texels wide at x 100 with scale 0.5 ends at 112.
  const float x1 = x0 + static_cast<float>(g.width) * scale_x;
  const float y1 = y0 + static_cast<float>(g.height) * scale_y;
  // Finite inputs can still overflow in the multiplication or the sum, so the far corner is
  // checked on its own.
  if (!std::isfinite(x1) || !std::isfinite(y1)) throw std::runtime_error("Excessive CharWriter geometry");
  const float u0 = texel_coordinate(g.cell_x, g.texture.width);
  const float u1 = texel_coordinate(g.cell_x + g.width, g.texture.width);
  const float v0 = texel_coordinate(g.cell_y, g.texture.height);
  const float v1 = texel_coordinate(g.cell_y + g.height, g.texture.height);
  const float corners[4][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
  for (u32 k = 0; k < 4; ++k) {
    // The writer stores its colours row by row while the quad's corners run around its edge;
    // kGuestCorner translates corner k into the stored order.
    const u8* color = w + kWriterColors + 4 * kGuestCorner[k];
    float* v = p.vertices[k];
    v[0] = corners[k][0], v[1] = corners[k][1], v[2] = z;
    for (u32 c = 0; c < 4; ++c) v[3 + c] = static_cast<float>(color[c]) / 255.0f;
    v[7] = corners[k][2], v[8] = corners[k][3];
  }
  p.gui = 1;
  return p;
}

}  // namespace
}  // namespace sablon::menu

using namespace sablon::menu;

// Copies `access` but keeps the `render` and `gui` pointers, so both tables must outlive the
// context. Returns null for a missing table or function, a version other than 1, or a failed
// allocation.
WiiMenuTextNative* wii_menu_text_create(const WiiMenuGuestAccess* access, const GcWiiNativeRenderApi* render,
                                        const GcWiiNativeGuiApi* gui) {
  if (access == nullptr || access->read == nullptr || render == nullptr || render->version != 1 ||
      render->create_native_mesh == nullptr || render->destroy_native_mesh == nullptr || gui == nullptr ||
      gui->version != 1 || gui->draw_native_gui == nullptr) {
    return nullptr;
  }
  WiiMenuTextNative* c = nullptr;
  try {
    c = new WiiMenuTextNative{};
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  c->access = *access;
  c->render = render;
  c->gui = gui;
  return c;
}

void wii_menu_text_destroy(WiiMenuTextNative* context) {
  if (context == nullptr) return;
  for (auto& [key, stored] : context->meshes) destroy_all(*context, stored);
  // No zero check is needed here, since an id enters this cache only after a successful upload.
  for (const auto& [key, id] : context->charwriter) context->render->destroy_native_mesh(id);
  delete context;
}

// Runs the whole layout into a local and throws it away, so it gives the same refusals as a draw
// without a context or any mesh.
int wii_menu_text_validate(const WiiMenuGuestAccess* access, u32 text_box, u32 draw_info, const WiiMenuView* view,
                           char* message, std::size_t size) {
  if (access == nullptr || access->read == nullptr || view == nullptr) {
    copy_message(message, size, "Missing Menu text input");
    return 0;
  }
  try {
    WiiMenuTextLayout layout{};
    text_layout(*access, text_box, draw_info, *view, nullptr, layout);
  } catch (const std::runtime_error& e) {
    copy_message(message, size, e.what());
    return 0;
  }
  copy_message(message, size, "");
  return 1;
}

int wii_menu_text_draw(WiiMenuTextNative* context, u32 text_box, u32 draw_info, const WiiMenuView* view) {
  return draw_text(context, text_box, draw_info, view, nullptr);
}

int wii_menu_text_draw_label(WiiMenuTextNative* context, u32 text_box, u32 draw_info, const WiiMenuView* view,
                             const WiiMenuTextLabel* label) {
  // draw_text takes a null label to mean the pane's own text, so a missing one has to stop here.
  if (label == nullptr) return 0;
  return draw_text(context, text_box, draw_info, view, label);
}

// Drops the meshes of both the pane's text and its label; without this call they stay until the
// pane is drawn again or the context is destroyed.
void wii_menu_text_forget(WiiMenuTextNative* context, u32 text_box) {
  if (context == nullptr) return;
  for (u64 key : {u64{text_box} * 2, u64{text_box} * 2 + 1}) {
    const auto entry = context->meshes.find(key);
    if (entry == context->meshes.end()) continue;
    destroy_all(*context, entry->second);
    context->meshes.erase(entry);
  }
}

void wii_menu_text_status(const WiiMenuTextNative* context, WiiMenuTextStatus* out) {
  if (context == nullptr || out == nullptr) return;
  *out = context->status;
}

// Checks the writer's own fields only; a glyph record is first looked at in
// wii_menu_charwriter_prepare.
int wii_menu_charwriter_validate(const WiiMenuGuestAccess* access, u32 writer, char* message, std::size_t size) {
  if (access == nullptr || access->read == nullptr) {
    copy_message(message, size, "Missing CharWriter memory");
    return 0;
  }
  try {
    charwriter(Reader{*access, kWriterMessages}, writer);
  } catch (const std::runtime_error& e) {
    copy_message(message, size, e.what());
    return 0;
  }
  copy_message(message, size, "");
  return 1;
}

int wii_menu_charwriter_prepare(const WiiMenuGuestAccess* access, u32 writer, u32 glyph, const float* position,
                                const WiiMenuView* view, const float* model, const WiiMenuCharWriterStyle* style,
                                WiiMenuPicture* out, char* message, std::size_t size) {
  // Gathered up front because the lambda below dereferences `view` and `style`.
  const bool inputs = position != nullptr && view != nullptr && model != nullptr && style != nullptr;
  return guarded(
      access, inputs, out, message, size, kWriterMessages, "Missing CharWriter draw input",
      [&](const Reader&) { return charwriter_quad(*access, writer, glyph, position, *view, model, *style); });
}

int wii_menu_charwriter_draw(WiiMenuTextNative* context, u32 writer, u32 glyph, const float* position,
                             const WiiMenuView* view, const float* model, const WiiMenuCharWriterStyle* style) {
  if (context == nullptr) return 0;
  WiiMenuPicture p;
  // The refusal's sentence is written straight into the status, so only the count is left to do.
  if (wii_menu_charwriter_prepare(&context->access, writer, glyph, position, view, model, style, &p,
                                  context->status.last_message, sizeof context->status.last_message) != 1) {
    ++context->status.rejections;
    return 0;
  }
  // The key is the raw bits of position, colour and texture coordinates, so a glyph that moves
  // gets a new entry, and 0 and -0 count as different.
  WiiMenuTextNative::QuadKey key;
  std::memcpy(key.data(), p.vertices, sizeof p.vertices);
  auto found = context->charwriter.find(key);
  if (found == context->charwriter.end()) {
    const GcWiiNativeMesh mesh{&p.vertices[0][0], kQuadIndices, 4, 6};
    const u64 id = context->render->create_native_mesh(&mesh);
    if (id == 0) return reject(*context, "CharWriter mesh upload failed", -1);
    // Makes room by dropping the smallest key in map order, which need not be the oldest. This
    // comes after the upload, so a failed one evicts nothing, and before the insertion, so the
    // limit holds.
    if (context->charwriter.size() >= kWiiMenuCharWriterCache) {
      const auto smallest = context->charwriter.begin();
      context->render->destroy_native_mesh(smallest->second);
      context->charwriter.erase(smallest);
    }
    found = context->charwriter.emplace(key, id).first;
    ++context->status.meshes_uploaded;
  }
  // Only the mesh is cached; texture, matrix and colours come from this call's picture.
  GcWiiNativeGuiDraw draw{p.draw, {}, {}};
  draw.draw.mesh_id = found->second;
  draw.color1 = {static_cast<u32>(p.color1.r), static_cast<u32>(p.color1.g), static_cast<u32>(p.color1.b),
                 static_cast<u32>(p.color1.a)};
  draw.color2 = {static_cast<u32>(p.color2.r), static_cast<u32>(p.color2.g), static_cast<u32>(p.color2.b),
                 static_cast<u32>(p.color2.a)};
  if (context->gui->draw_native_gui(&draw) == 0) return reject(*context, "CharWriter native submission failed", -1);
  ++context->status.glyphs_drawn;
  ++context->status.draws_submitted;
  set_message(*context, "");
  return 1;
}
