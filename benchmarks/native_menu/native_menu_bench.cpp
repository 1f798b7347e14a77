// CPU cost of the menu's native layer on stand-in renderer tables that accept everything: an unchanged
// picture prepared and submitted, an unchanged TextBox of 30 glyphs laid out and drawn, and one pane
// transform, each against its share of the 16.7 ms field, with the heap allocations of the warm paths, and
// an instruction of a layout page that the hooks see before the interpreter steps it and the largest
// identity proof made on every call; then all of these at once, with windows, as an unchanged heavy frame,
// a gather write the frame layer retires and a write of the channel library's file.
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "allocations.hpp"
#include "machine/gp.hpp"
#include "machine/machine.hpp"
#include "native/menu/menu_digests.hpp"
#include "native/menu/menu_frame.hpp"
#include "native/menu/menu_grid.hpp"
#include "native/menu/menu_picture_hook.hpp"
#include "native/menu/menu_text_draw.hpp"
#include "native/menu/menu_transform.hpp"
#include "native_menu/heavy_frame.hpp"
#include "platform/path_text.hpp"
#include "report.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_hooks.hpp"
#include "support/nand_profile.hpp"
#include "support/temporary_folder.hpp"

namespace {

using namespace heavy_frame;

u64 g_next_id = 1;
constexpr GcWiiNativeRenderApi kRenderTable{1,
                                            0,
                                            [](const GcWiiNativeMesh*) { return g_next_id++; },
                                            [](u64) -> u32 { return 1; },
                                            [](const GcWiiNativeDraw*) -> u32 { return 1; },
                                            nullptr};
constexpr GcWiiNativeGuiApi kGuiTable{1, 0, [](const GcWiiNativeGuiDraw*) -> u32 { return 1; }};

// Runs `f` with standard output sent nowhere (the layer's stop lines).
template <typename F>
void silently(F f) {
  std::fflush(stdout);
  const int saved = dup(1);
  const int nowhere = open("/dev/null", O_WRONLY);
  if (saved < 0 || nowhere < 0 || dup2(nowhere, 1) != 1) std::abort();
  f();
  std::fflush(stdout);
  if (dup2(saved, 1) != 1) std::abort();
  close(nowhere);
  close(saved);
}

template <typename F>
double nanoseconds_each(int rounds, F f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) f();
  const auto took = std::chrono::steady_clock::now() - start;
  return std::chrono::duration<double, std::nano>(took).count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  const int rounds = brief ? 2000 : 200000;
  GuestMemory memory;
  const WiiMenuGuestAccess access = memory.access();
  const WiiMenuView view = plain_view();

  picture(memory);
  WiiMenuNative* layout = wii_menu_native_create(&access, &kRenderTable);
  wii_menu_native_gui(layout, &kGuiTable);
  if (wii_menu_native_draw_picture(layout, kPane, kInfo, &view) != 1) std::abort();
  u64 before = sablon::bench::allocations_on_this_thread();
  const double picture_ns = nanoseconds_each(rounds, [&] {
    if (wii_menu_native_draw_picture(layout, kPane, kInfo, &view) != 1) std::abort();
  });
  const u64 picture_allocations = sablon::bench::allocations_on_this_thread() - before;
  sablon::bench::report("an unchanged picture, prepared and submitted", fmt::format("{:.0f} ns", picture_ns), "3000 ns",
                        3000.0 / picture_ns);
  sablon::bench::report("heap allocations of an unchanged picture", fmt::format("{}", picture_allocations), "0",
                        picture_allocations == 0 ? 1.0 : 0.0);
  wii_menu_native_destroy(layout);

  text_box(memory);
  WiiMenuTextNative* text = wii_menu_text_create(&access, &kRenderTable, &kGuiTable);
  if (wii_menu_text_draw(text, kBox, kInfo, &view) != 1) {
    std::fprintf(stderr, "native_menu: %s\n", text->status.last_message);
    std::abort();
  }
  const int text_rounds = rounds / 10;
  before = sablon::bench::allocations_on_this_thread();
  const double text_ns = nanoseconds_each(text_rounds, [&] {
    if (wii_menu_text_draw(text, kBox, kInfo, &view) != 1) {
      std::fprintf(stderr, "native_menu: %s\n", text->status.last_message);
      std::abort();
    }
  });
  const u64 text_allocations = sablon::bench::allocations_on_this_thread() - before;
  if (text->status.glyphs_drawn != 30u * (1 + text_rounds)) std::abort();
  sablon::bench::report("an unchanged TextBox of 30 glyphs, laid out and drawn", fmt::format("{:.0f} ns", text_ns),
                        "15000 ns", 15000.0 / text_ns);
  sablon::bench::report("heap allocations of an unchanged TextBox", fmt::format("{}", text_allocations), "0",
                        text_allocations == 0 ? 1.0 : 0.0);
  wii_menu_text_destroy(text);

  CPUState cpu{};
  if (!cpu_init(&cpu, kGcnMem1Size, kGcnMem2Size)) std::abort();
  auto put32 = [&](u32 address, u32 value) {
    u32 available = 0;
    sablon::store_be32(gcn_mem_resolve(&cpu, address, &available), value);
  };
  auto putf = [&](u32 address, float value) { put32(address, std::bit_cast<u32>(value)); };
  constexpr u32 kR2 = 0x8169C400;
  put32(kR2 - 0x6E10, 0x3F800000);
  put32(kR2 - 0x6F44, 0x3F800000);
  putf(kR2 - 0x6F38, 2);
  put32(kR2 - 0x65C8, 0x3FF00000);
  put32(0x81697EDC, 0x3F800000);
  putf(kPane + 44, 10);
  putf(kPane + 48, 20);
  putf(kPane + 68, 2);
  putf(kPane + 72, 3);
  put32(kPane + 12, 0x80340000);
  for (u32 r = 0; r < 3; ++r) putf(0x80340000 + 132 + 4 * (5 * r), 1);
  u32 available = 0;
  gcn_mem_resolve(&cpu, kPane, &available)[207] = 1;
  cpu.msr = 0x2000;
  cpu.hid2 = 0xA0000000;
  cpu.fpr[31].ps0 = 0.5;
  auto transform = [&] {
    cpu.pc = 0x8151F22C;
    cpu.gpr[1] = 0x80400000;
    cpu.gpr[2] = kR2;
    cpu.gpr[3] = kPane;
    cpu.gpr[4] = kInfo;
    if (!wii_menu_transform_apply(&cpu)) std::abort();
  };
  transform();
  const u64 cycles_before = cpu.cycles;
  const double transform_ns = nanoseconds_each(rounds, transform);
  const double guest_cycles = static_cast<double>(cpu.cycles - cycles_before) / rounds;
  sablon::bench::report("a pane transform", fmt::format("{:.0f} ns", transform_ns), "1000 ns", 1000.0 / transform_ns);
  // The guest code it replaces costs its cycles at the console's 729 MHz.
  sablon::bench::report("a pane transform against the guest's own cycles at 729 MHz",
                        fmt::format("{:.0f} ns for {:.0f} cycles", transform_ns, guest_cycles),
                        fmt::format("{:.0f} ns", guest_cycles / 0.729), guest_cycles / 0.729 / transform_ns);

  // An instruction of a flagged layout page that is none of the hooks' own: offered to the text and
  // picture hooks, declined, and stepped by the interpreter.
  WiiMenuCodeDigests digests{};
  const WiiGxHost host{.cpu = &cpu, .boot_title = kWiiMenuTitle, .menu_digests = &digests};
  if (!wii_menu_picture_hook_start(&host, &kRenderTable, &kGuiTable)) std::abort();
  gcn_native_page_hook_set(&cpu, kWiiMenuPageHookBit, wii_menu_picture_hook_call);
  gcn_native_page_flags_set(&cpu, kWiiMenuLayoutPages[0], kWiiMenuPageHookBit);
  constexpr u32 kStep = kWiiMenuLayoutPages[0] + 0x100;
  put32(kStep, 0x38630001);  // addi r3, r3, 1
  cpu.msr = 0;
  auto step = [&] {
    cpu.pc = kStep;
    if (!wii_native_call(&cpu)) std::abort();
  };
  step();
  const double step_ns = nanoseconds_each(rounds * 10, step);
  if (cpu.pc != kStep + 4) std::abort();
  sablon::bench::report("a flagged-page instruction, offered and stepped", fmt::format("{:.0f} ns", step_ns), "50 ns",
                        50.0 / step_ns);
  // The largest identity proof made afresh on every call: the title's graphics set-up, 2,756 bytes.
  for (const WiiMenuCodeRange& range : kWiiMenuProvedRanges) {
    u32 room = 0;
    u8* code = gcn_mem_resolve(&cpu, range.address, &room);
    for (u32 i = 0; i < range.length; ++i) code[i] = static_cast<u8>(i * 7 + range.length);
  }
  if (!wii_menu_code_digests_of(&cpu, &digests)) std::abort();
  const GcWiiNativeFrameApi frame_table{.version = 1};
  if (!wii_menu_frame_start(&host, &kRenderTable, &frame_table)) std::abort();
  cpu.deadline = 0;
  auto proof = [&] {
    cpu.pc = 0x81334328;
    if (wii_menu_frame_entry(&cpu, 0x81334328) != 1 || cpu.pc != 0x8133432C || cpu.halt) std::abort();
  };
  proof();
  const double proof_ns = nanoseconds_each(rounds, proof);
  sablon::bench::report("the 2,756-byte proof at the title's graphics set-up", fmt::format("{:.0f} ns", proof_ns),
                        "6000 ns", 6000.0 / proof_ns);

  // An unchanged heavy frame: 300 pictures, 20 windows of four frames (each its content and four parts
  // around it) and 100 TextBoxes of 30 glyphs, each a pane of its own, 300 pane transforms and 40
  // frame-hook proofs.
  copies(memory);
  WiiMenuNative* frame_layout = wii_menu_native_create(&access, &kRenderTable);
  wii_menu_native_gui(frame_layout, &kGuiTable);
  WiiMenuTextNative* frame_text = wii_menu_text_create(&access, &kRenderTable, &kGuiTable);
  cpu.msr = 0x2000;  // the pane transforms need floating point on again
  auto heavy = [&] {
    if (!draw(frame_layout, frame_text, view)) std::abort();
    for (u32 i = 0; i < 300; ++i) transform();
    for (u32 i = 0; i < 40; ++i) proof();
  };
  heavy();
  const u64 draws_before = frame_layout->status.draws_submitted;
  heavy();
  // Every window drew its content and its four parts.
  if (frame_layout->status.draws_submitted - draws_before != kPictures + 5 * kWindows) {
    std::fputs("native_menu: the heavy frame's windows did not draw whole\n", stderr);
    std::abort();
  }
  before = sablon::bench::allocations_on_this_thread();
  const double frame_ns = nanoseconds_each(brief ? 5 : 200, heavy);
  const u64 frame_allocations = sablon::bench::allocations_on_this_thread() - before;
  sablon::bench::report("an unchanged heavy frame with 20 windows", fmt::format("{:.2f} ms", frame_ns / 1e6), "3 ms",
                        3e6 / frame_ns);
  sablon::bench::report("heap allocations of an unchanged heavy frame", fmt::format("{}", frame_allocations), "0",
                        frame_allocations == 0 ? 1.0 : 0.0);
  wii_menu_text_destroy(frame_text);
  wii_menu_native_destroy(frame_layout);

  // A gather write the frame layer retires: the graphics library's set-up inside its initializer, one BP
  // command written as a word and a byte, on a machine whose graphics the layer claimed.
  silently([] { wii_menu_frame_stop(); });
  WiiMachine machine{};
  if (!wii_machine_init(&machine, &cpu)) std::abort();
  constexpr u32 kSetupPc = 0x81542000;  // instructions of the library's pages: a word store, a byte store
  put32(kSetupPc, 0x90000000);
  put32(kSetupPc + 4, 0x98000000);
  put32(0x800000E4, 0x80710000);  // the library's context
  if (!wii_menu_code_digests_of(&cpu, &digests)) std::abort();
  const WiiGxHost gather_host{.machine = &machine, .cpu = &cpu, .boot_title = kWiiMenuTitle, .menu_digests = &digests};
  if (!wii_menu_frame_start(&gather_host, &kRenderTable, &frame_table)) std::abort();
  cpu.pc = 0x815F7CA4;
  cpu.gpr[3] = 0x80700000;
  cpu.gpr[4] = 0x40000;
  if (wii_menu_frame_entry(&cpu, 0x815F7CA4) != 0 || cpu.halt) {
    std::fputs("native_menu: the initializer's scope did not open\n", stderr);
    std::abort();
  }
  auto gather = [&] {
    cpu.pc = kSetupPc;
    const int word = wii_menu_frame_gather(&machine, &cpu, kGatherPipeBase, 0x61000000, 4);
    cpu.pc = kSetupPc + 4;
    if (!word || !wii_menu_frame_gather(&machine, &cpu, kGatherPipeBase, 0x00, 1)) {
      std::fputs("native_menu: a set-up write was not retired\n", stderr);
      std::abort();
    }
  };
  gather();
  const double gather_ns = nanoseconds_each(rounds * 10, gather) / 2;
  sablon::bench::report("a retired gather write", fmt::format("{:.0f} ns", gather_ns), "100 ns", 100.0 / gather_ns);

  // A channel-library write as a page flip makes it, on the emulation thread: the profile's 49,168-byte
  // side file written whole.
  {
    const sablon::testing::TemporaryFolder folder("menu-library-bench");
    const sablon::testing::ProfileBuilder profile{folder.path()};
    WiiFs* fs = wii_fs_mount(sablon::platform::path_to_utf8(profile.root()).c_str(), 0, 0);
    if (fs == nullptr) {
      std::fputs("native_menu: the profile did not mount\n", stderr);
      std::abort();
    }
    std::vector<u64> ids(kWiiChannelSlots);
    for (u32 i = 0; i < kWiiChannelSlots; ++i) ids[i] = i < 100 ? 0x0001000148410000ull + i : 0;
    u32 position = kWiiMenuNativePlaces;
    const auto write = [&] {
      position = position + 12 < kWiiChannelSlots ? position + 12 : kWiiMenuNativePlaces;
      if (!wii_fs_menu_library_write(fs, ids.data(), position)) {
        std::fputs("native_menu: the channel library was not written\n", stderr);
        std::abort();
      }
    };
    write();
    const double write_ns = nanoseconds_each(brief ? 5 : 200, write);
    sablon::bench::report("a channel-library write on the emulation thread", fmt::format("{:.0f} us", write_ns / 1e3),
                          "16667 us (one field)", 16.667e6 / write_ns);
    wii_fs_unmount(fs);
  }

  silently([] {
    wii_menu_frame_stop();
    wii_menu_picture_hook_stop();
  });
  wii_machine_destroy(&machine);
  cpu_free(&cpu);
  return 0;
}
