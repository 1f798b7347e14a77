// The menu's TextBox panes and its character writer drawn natively at their guest functions, with the
// text drawing context the menu's hooks own.
#include <cmath>
#include <cstdio>
#include <span>

#include "base/fnv1a.hpp"
#include "native/menu/menu_digests.hpp"
#include "native/menu/menu_frame.hpp"
#include "native/menu/menu_grid.hpp"
#include "native/menu/menu_picture_hook.hpp"
#include "runtime/native_code.hpp"
#include "runtime/native_hooks.hpp"

namespace {

using namespace sablon::menu;

// Answers calls to four guest functions, choosing for each whether native code handles it or the
// guest's own code runs. Before drawing, a handler checks that the guest code it replaces still
// has the expected digest, obtains the current view and drains earlier native work. Character
// writer glyphs also need a setup call first, which leaves its colour style in the shared state.
// Start, invalidate, call and stop all work on that one state, and a null owner means the hook is
// not running. Input the native path cannot take halts the guest and does not fall back to its
// code.
constexpr u32 kCharWriterSetup = 0x01516E34;
constexpr u32 kCharWriterGlyph = 0x01518144;
constexpr u32 kTextBoxRelease = 0x015218E4;
constexpr u32 kTextBoxDraw = 0x01521DD8;

// The verified flags save hashing guest code on each call; wii_menu_text_hook_invalidate clears
// them. `char_style` means something only once `char_style_ready` is set.
struct TextHook {
  WiiMenuTextNative* renderer;
  const WiiGxHost* owner;
  WiiMenuGuestAccess access;
  u8 verified;
  u8 char_verified;
  u8 char_style_ready;
  WiiMenuCharWriterStyle char_style;
  WiiMenuTextHookCounters counters;
};

TextHook text{};

// `context` is the CPU state that wii_menu_text_hook_start put into the access record.
const u8* read_memory(void* context, u32 address, u32 length) {
  return guest_bytes(static_cast<CPUState*>(context), address, length);
}

u64 expected(WiiMenuDigest which) { return text.owner->menu_digests->digests[which]; }

// Hashes the code as it is in guest memory now; a range that cannot be read counts as a mismatch.
bool matches(CPUState* cpu, WiiMenuDigest which) {
  const WiiMenuCodeRange& range = kWiiMenuProvedRanges[which];
  const u8* code = guest_bytes(cpu, range.address, range.length);
  return code != nullptr && sablon::fnv1a64(std::span<const u8>(code, range.length)) == expected(which);
}

// Finishes the call as if the guest function had returned: execution goes on at the link register
// and one cycle is charged.
u32 done(CPUState* cpu) {
  cpu->pc = cpu->lr;
  cpu->cycles += 1;
  return 1;
}

// Returns 1 although nothing was drawn, so the guest function does not run in place of the refused
// call.
u32 reject(CPUState* cpu, const char* reason) {
  ++text.counters.uncovered;
  std::fprintf(stderr, "Native Menu TextBox rejected: %s\n", reason);
  gcn_request_halt(cpu);
  return 1;
}

// A result of 0 means refused guest data and counts as uncovered; otherwise the renderer failed
// and the call counts as failed.
u32 status_failure(CPUState* cpu, int result) {
  WiiMenuTextStatus status;
  wii_menu_text_status(text.renderer, &status);
  ++(result == 0 ? text.counters.uncovered : text.counters.failed);
  std::fprintf(stderr, "Native Menu TextBox %s: %s\n", result == 0 ? "rejected" : "submission failed",
               status.last_message);
  gcn_request_halt(cpu);
  return 1;
}

// Serves both writer functions, which share the view, identity and rounding checks. Returns 0,
// leaving the call to the guest, only when the frame code reports no view of its own.
u32 char_writer(CPUState* cpu, bool setup) {
  WiiMenuView view;
  float model[12];
  const int source = wii_menu_frame_current_view(cpu, &view);
  if (source == 0) return 0;
  if (source != 1 || wii_menu_frame_current_model(cpu, model) != 1) {
    return reject(cpu, "CharWriter requires an active owned view/model");
  }
  // Both ranges must match before the flag is set, so a mismatch in the second has the first
  // checked again on the next call.
  if (!text.char_verified) {
    if (!matches(cpu, kWiiMenuDigestCharWriter)) return reject(cpu, "Original CharWriter identity mismatch");
    gcn_native_code_watch(kWiiMenuProvedRanges[kWiiMenuDigestCharWriter].address,
                          kWiiMenuProvedRanges[kWiiMenuDigestCharWriter].length);
    if (!matches(cpu, kWiiMenuDigestCharWriterColor)) return reject(cpu, "Original CharWriter identity mismatch");
    gcn_native_code_watch(kWiiMenuProvedRanges[kWiiMenuDigestCharWriterColor].address,
                          kWiiMenuProvedRanges[kWiiMenuDigestCharWriterColor].length);
    text.char_verified = 1;
  }
  // The view is the owned frame's: at the slice deadline the call waits for the next slice.
  if (at_deadline(cpu)) return 1;
  // The low two bits select the PowerPC rounding mode; 0 is round to nearest, which is also the
  // host's default for the native arithmetic.
  if ((cpu->fpscr & 3) != 0) return reject(cpu, "Unsupported CharWriter rounding mode");
  char message[kWiiMenuMessageBytes] = "";
  if (setup) {
    if (wii_menu_charwriter_style(&text.access, cpu->gpr[3], &text.char_style, message, sizeof message) != 1) {
      return reject(cpu, message);
    }
    ++text.counters.char_setups;
    // Later glyph calls use the style of the latest setup, whichever writer it was made for.
    text.char_style_ready = 1;
    return done(cpu);
  }
  if (!text.char_style_ready) return reject(cpu, "CharWriter draw before original SetupGX");
  // Nothing can show through an empty scissor, so the glyph counts as done before its position and
  // record are read.
  if (view.scissor_width == 0 || view.scissor_height == 0) {
    ++text.counters.char_glyphs;
    return done(cpu);
  }
  float position[3];
  for (u32 i = 0; i < 3; ++i) {
    // The registers hold doubles, so the finite check comes after narrowing to catch values too
    // large for a float.
    position[i] = static_cast<float>(cpu->fpr[1 + i].ps0);
    if (!std::isfinite(position[i])) return reject(cpu, "Invalid CharWriter position");
  }
  WiiMenuPicture prepared;
  // A trial run whose picture is dropped: bad input is refused here, before the boundary call
  // touches earlier work, and the draw below prepares the quad again.
  if (wii_menu_charwriter_prepare(&text.access, cpu->gpr[3], cpu->gpr[4], position, &view, model, &text.char_style,
                                  &prepared, message, sizeof message) != 1) {
    return reject(cpu, message);
  }
  if (!wii_menu_native_boundary(text.owner)) {
    ++text.counters.failed;
    gcn_request_halt(cpu);
    return 1;
  }
  const int result =
      wii_menu_charwriter_draw(text.renderer, cpu->gpr[3], cpu->gpr[4], position, &view, model, &text.char_style);
  if (result == 1) {
    ++text.counters.char_glyphs;
    return done(cpu);
  }
  WiiMenuTextStatus status;
  wii_menu_text_status(text.renderer, &status);
  if (result == 0) return reject(cpu, status.last_message);
  ++text.counters.failed;
  std::fprintf(stderr, "Native CharWriter submission failed: %s\n", status.last_message);
  gcn_request_halt(cpu);
  return 1;
}

u32 text_box_draw(CPUState* cpu) {
  if (!text.verified) {
    const WiiMenuCodeRange& range = kWiiMenuProvedRanges[kWiiMenuDigestTextBoxDraw];
    // Masking to 0x1FFFFFFF turns the range's address into an offset in main memory, which must
    // lie below the memory's size before the code is read.
    if (cpu->mem1_size > (range.address & 0x1FFFFFFF) && guest_bytes(cpu, range.address, range.length) != nullptr) {
      // The watch is set before the hash is taken, so no change after the hash falls outside it.
      gcn_native_code_watch(range.address, range.length);
      text.verified = matches(cpu, kWiiMenuDigestTextBoxDraw) ? 1 : 0;
    }
    if (!text.verified) return reject(cpu, "Original TextBox function identity mismatch");
  }
  WiiMenuView view;
  const int source = wii_menu_frame_current_view(cpu, &view);
  // At the slice deadline an owned frame waits for the next slice; anywhere else the guest draws.
  if (at_deadline(cpu)) return source == 1 ? 1 : 0;
  // Counted after the deadline test, so a call that waits for the next slice is not counted twice.
  ++text.counters.entries;
  char message[kWiiMenuMessageBytes] = "";
  if (source == -1) {
    ++text.counters.uncovered;
    std::fputs("Native Menu TextBox has no supported owned view\n", stderr);
    gcn_request_halt(cpu);
    return 1;
  }
  // With no owned frame, the view comes from wii_menu_picture_sdk_view and the text is still drawn
  // natively.
  if (source == 0 && wii_menu_picture_sdk_view(&text.access, &view, message, sizeof message) != 1) {
    return reject(cpu, message);
  }
  if (source == 1 && (view.scissor_width == 0 || view.scissor_height == 0)) return done(cpu);
  if (!wii_menu_native_boundary(text.owner)) {
    ++text.counters.failed;
    std::fputs("Native Menu TextBox could not drain previous work\n", stderr);
    gcn_request_halt(cpu);
    return 1;
  }
  const u32 pane = cpu->gpr[3];
  int result = wii_menu_text_draw(text.renderer, pane, cpu->gpr[4], &view);
  if (result != 1) return status_failure(cpu, result);
  WiiMenuTextLabel label;
  // The label goes out second and so lands after the pane's own text, under a mesh key of its own.
  if (wii_menu_grid_page_label(cpu, pane, &label)) {
    result = wii_menu_text_draw_label(text.renderer, pane, cpu->gpr[4], &view, &label);
    if (result != 1) return status_failure(cpu, result);
  }
  return done(cpu);
}

}  // namespace

// Refuses to start twice without a stop between. The renderer is made before the shared state is
// replaced, so a failure leaves that state alone.
bool wii_menu_text_hook_start(const WiiGxHost* host, const GcWiiNativeRenderApi* render, const GcWiiNativeGuiApi* gui) {
  if (text.owner != nullptr || host == nullptr || host->cpu == nullptr || host->menu_digests == nullptr) return false;
  const WiiMenuGuestAccess access{host->cpu, read_memory, nullptr};
  WiiMenuTextNative* renderer = wii_menu_text_create(&access, render, gui);
  if (renderer == nullptr) return false;
  text = TextHook{};
  text.renderer = renderer;
  text.owner = host;
  text.access = access;
  return true;
}

// Only clears flags; the hashing happens at the next draw that needs it. A change in either
// character writer range clears their common flag.
void wii_menu_text_hook_invalidate(u32 address, u32 length) {
  const WiiMenuCodeRange& box = kWiiMenuProvedRanges[kWiiMenuDigestTextBoxDraw];
  if (code_ranges_meet(address, length, box.address, box.length)) text.verified = 0;
  for (const WiiMenuDigest which : {kWiiMenuDigestCharWriter, kWiiMenuDigestCharWriterColor}) {
    const WiiMenuCodeRange& range = kWiiMenuProvedRanges[which];
    if (code_ranges_meet(address, length, range.address, range.length)) text.char_verified = 0;
  }
}

// A result of 0 lets the guest function run and 1 means the call was dealt with here. The mask
// drops the segment bits, so 0x81521DD8 and 0xC1521DD8 both reach the TextBox draw.
u32 wii_menu_text_hook_call(CPUState* cpu, u32 pc) {
  if (text.owner == nullptr || cpu != text.owner->cpu) return 0;
  switch (pc & 0x1FFFFFFF) {
    case kCharWriterSetup: return char_writer(cpu, true);
    case kCharWriterGlyph: return char_writer(cpu, false);
    case kTextBoxRelease:
      // Drops the pane's meshes, then returns 0 so the guest's own release still runs.
      if (text.verified) wii_menu_text_forget(text.renderer, cpu->gpr[3]);
      return 0;
    case kTextBoxDraw: return text_box_draw(cpu);
    default: return 0;
  }
}

// Prints the totals before destroying the renderer that holds part of them. The reset also clears
// the owner, which allows another start.
void wii_menu_text_hook_stop() {
  if (text.renderer != nullptr) {
    WiiMenuTextStatus status;
    wii_menu_text_status(text.renderer, &status);
    const auto ull = [](u64 v) { return static_cast<unsigned long long>(v); };
    std::printf(
        "{\"native_menu_text\":\"%s\",\"entries\":%llu,\"glyphs\":%llu,\"draws\":%llu,\"mesh_uploads\":%llu,"
        "\"uncovered\":%llu,\"failed\":%llu}\n",
        "strict", ull(text.counters.entries), ull(status.glyphs_drawn), ull(status.draws_submitted),
        ull(status.meshes_uploaded), ull(text.counters.uncovered), ull(text.counters.failed));
    std::printf("{\"native_menu_charwriter\":1,\"setups\":%llu,\"glyphs\":%llu}\n", ull(text.counters.char_setups),
                ull(text.counters.char_glyphs));
    std::fflush(stdout);
    wii_menu_text_destroy(text.renderer);
  }
  text = TextHook{};
}

WiiMenuTextHookCounters wii_menu_text_hook_counters() { return text.counters; }
