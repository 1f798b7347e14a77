// Guest layout objects over random guest memory: the input is a window of guest memory holding a pane at
// one address, draw information, a font and a character writer at others, whose class words the fuzzer
// chooses. Every preparation and lookup must refuse with a sentence, or give records that the renderer
// would take: finite geometry, colours within 0..1, textures of 1..1024 texels whose byte size fits their
// format. Reads past the window end are caught by the sanitizers.
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "native/menu/menu_picture.hpp"
#include "native/menu/menu_text.hpp"
#include "native/menu/menu_text_draw.hpp"
#include "renderer_api/gui_api.hpp"

namespace {

// The objects sit at fixed offsets in one 64 KiB window and may overlap: the pane starts 0x100
// bytes after the draw information, so one input byte can belong to several objects.
constexpr u32 kBase = 0x80000000;
constexpr u32 kWindow = 0x10000;
constexpr u32 kPane = kBase + 0x100;
constexpr u32 kInfo = kBase;
constexpr u32 kFont = kBase + 0x800;
constexpr u32 kWriter = kBase + 0xC00;
constexpr u32 kGlyph = kBase + 0xD00;
// Class words are small numbers, so a few input bytes are enough to give an object a known class.
constexpr WiiMenuClassTable kClasses{1, 2, 3, 4, 5, 6};

std::vector<u8> g_memory;

// The address is tested against kBase before the subtraction, and the sum is 64-bit, so neither
// can wrap. Four bytes at 0x8000FFFC end exactly at the window's end and are given; five return
// null.
const u8* read(void*, u32 address, u32 length) {
  if (address < kBase || u64{address - kBase} + length > g_memory.size()) return nullptr;
  return g_memory.data() + (address - kBase);
}

void check(bool ok) {
  if (!ok) std::abort();
}

// Success must leave an empty message and any other result a non-empty one. The callers share one
// buffer, so text left from an earlier refusal fails a later success.
void check_message(int result, const char* message) { check(result == 1 ? message[0] == '\0' : message[0] != '\0'); }

void check_texture(const GcWiiNativeTexture& t) {
  // Size 0 means no texture, and the other fields are then not looked at.
  if (t.size == 0) return;
  check(t.width >= 1 && t.width <= 1024 && t.height >= 1 && t.height <= 1024);
  check(t.wrap_s <= 2 && t.wrap_t <= 2 && t.filter <= 1 && t.palette_format <= 2);
  check(t.size <= 1024u * 1024 * 4);
}

void check_picture(const WiiMenuPicture& p) {
  // A skipped picture draws nothing, so its other fields carry no promise.
  if (p.skip) return;
  for (const auto& v : p.vertices) {
    for (float f : v) check(std::isfinite(f));
    for (u32 c = 3; c < 7; ++c) check(v[c] >= 0 && v[c] <= 1);
  }
  for (const auto& row : p.draw.model_view) {
    for (float f : row) check(std::isfinite(f));
  }
  check(p.draw.scissor_width > 0 && p.draw.scissor_height > 0);
  check(p.draw.flags < 128);
  check(p.extra_sets <= kWiiMenuMaxExtraSets);
  check_texture(p.draw.texture);
  check_texture(p.mask.mask);
  check_texture(p.layers.texture1);
  check_texture(p.layers.texture2);
  check_texture(p.add.texture2);
  // The ranges differ by path: register colours of a program may be signed, -1024 to 1023, while
  // the fixed effects below need 0 to 255. A plain picture has neither checked.
  if (p.program) {
    const GcWiiNativeGuiProgramDraw& g = p.program_draw;
    check(g.texture_count <= 8 && g.generator_count <= 8 && g.stage_count >= 1 && g.stage_count <= 16);
    for (u32 k = 0; k < g.texture_count; ++k) check_texture(g.textures[k]);
    for (const auto& c : g.register_colors) check(c.r >= -1024 && c.r <= 1023 && c.a >= -1024 && c.a <= 1023);
  } else if (p.gui || p.has_mask || p.has_layers || p.effect != 0) {
    for (s32 c : {p.color1.r, p.color1.g, p.color1.b, p.color1.a, p.color2.r, p.color2.g, p.color2.b, p.color2.a}) {
      check(c >= 0 && c <= 255);
    }
  }
}

// Four input bytes vary an otherwise fixed view with an identity projection (elements 0, 5, 10 and
// 15). An odd first byte gives a scissor of width 0, which check_picture rejects, so a preparation
// must then refuse or skip.
WiiMenuView view_of(const u8* bytes) {
  WiiMenuView v{};
  for (u32 r = 0; r < 4; ++r) v.projection[5 * r] = 1;
  v.viewport_width = 640;
  v.viewport_height = 528;
  v.depth_far = 1;
  v.scissor_width = bytes[0] & 1 ? 0 : 640;
  v.scissor_height = 528;
  v.depth_flags = bytes[1] & 6;
  v.depth_function = bytes[2] & 7;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Refilling with zeros keeps bytes of the previous input out of this one; a short input leaves
  // the rest zero and a long one is cut at the window.
  g_memory.assign(kWindow, 0);
  std::memcpy(g_memory.data(), data, std::min<std::size_t>(size, kWindow));
  const WiiMenuGuestAccess access{nullptr, &read, &kClasses};
  // The view comes from the window's last four bytes, so an input below 65533 bytes runs with all
  // four zero and a 640-wide scissor.
  const WiiMenuView view = view_of(g_memory.data() + kWindow - 4);
  char message[kWiiMenuMessageBytes];

  WiiMenuPicture picture{};
  int result = wii_menu_picture_prepare(&access, kPane, kInfo, &view, &picture, message, sizeof message);
  check_message(result, message);
  if (result == 1) check_picture(picture);

  // Being static, this still holds the previous input's pictures; only the first `count` entries
  // are checked, and only after success.
  static WiiMenuWindowPictures window;
  result = wii_menu_window_prepare(&access, kPane, kInfo, &view, &window, message, sizeof message);
  check_message(result, message);
  if (result == 1) {
    check(window.count >= 1 && window.count <= kWiiMenuWindowParts);
    for (u32 j = 0; j < window.count; ++j) check_picture(window.pictures[j]);
  }

  result = wii_menu_text_validate(&access, kPane, kInfo, &view, message, sizeof message);
  check_message(result, message);

  const u16 code = static_cast<u16>(g_memory[kWindow - 8] << 8 | g_memory[kWindow - 7]);
  WiiMenuGlyph glyph{};
  // Three ways to find a glyph fill the same record and must meet the same rule, whichever object
  // the glyph came from.
  for (int which = 0; which < 3; ++which) {
    if (which == 0) result = wii_menu_font_glyph(&access, kFont, code, &glyph, message, sizeof message);
    if (which == 1) result = wii_resource_font_glyph(&access, kFont + 0x40, code, kFont + 0x80, &glyph, message, 96);
    if (which == 2) result = wii_menu_charwriter_glyph(&access, kGlyph, &glyph, message, sizeof message);
    check_message(result, message);
    if (result == 1) {
      check_texture(glyph.texture);
      // The glyph's cell must lie inside its texture. This also applies when check_texture passed
      // over a texture of size 0.
      check(glyph.cell_x + glyph.width <= glyph.texture.width && glyph.cell_y + glyph.height <= glyph.texture.height);
    }
  }
  WiiMenuCharWriterStyle style{};
  result = wii_menu_charwriter_style(&access, kWriter, &style, message, sizeof message);
  check_message(result, message);
  if (result == 1) check(style.maximum.r <= 255 && style.minimum.a <= 255);

  const float position[3] = {1, 2, 0};
  const float model[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  // This runs even if the style was refused above, with whatever that call left in `style`, and it
  // reuses the pane's `picture`.
  result = wii_menu_charwriter_prepare(&access, kWriter, kGlyph, position, &view, model, &style, &picture, message,
                                       sizeof message);
  check_message(result, message);
  if (result == 1) check_picture(picture);
  return 0;
}
