/*
 * Runs a renderer from a shared library on behalf of the machine. GxSession::start loads the
 * library, fetches its function tables, starts it with callbacks into guest memory, then hooks the
 * machine's FIFO to it and binds the menu layer. From then on FIFO chunks reach the renderer
 * through fifo_sink, while tick services it, presents the guest's frame buffer and gathers its
 * status. stop takes the hooks away before it stops the renderer and closes the library last,
 * because the tables lead into it. The free functions at the end give other code a narrow way to
 * the machine's FIFO, gather pipe and graphics owner.
 */
#include "machine/gx_session.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstring>

#include "ios/usb/keyboard.hpp"
#include "machine/machine.hpp"
#include "machine/menu_binding.hpp"
#include "native/menu/menu_frame.hpp"
#include "native/menu/menu_grid.hpp"
#include "platform/path_text.hpp"
#include "renderer_api/table_exports.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/reservation.hpp"

namespace sablon::machine {
namespace {

constexpr u32 kPhysicalMask = 0x1FFFFFFF;
constexpr u32 kMem2Physical = 0x10000000;
// The frame buffer presented when the guest has programmed no picture size.
constexpr u32 kDefaultXfbWidth = 640;
constexpr u32 kDefaultXfbHeight = 480;
constexpr u32 kActiveLinesShift = 4;
constexpr u32 kActiveLinesMask = 0x3FF;
// The picture configuration's count of 16-pixel reads per line: the frame buffer's width.
constexpr u32 kLineReadsShift = 8;
constexpr u32 kLineReadsMask = 0x7F;
constexpr u32 kPixelsPerRead = 16;
constexpr u32 kXfbBytesPerPixel = 2;

WiiMachine* machine_of(void* host) { return static_cast<WiiMachine*>(host); }

// The context is the session's tables_, set in attach. The main table and its fifo slot need no
// test here, because start refuses a library that lacks them.
bool chunk_to_renderer(void* context, const u8* chunk) {
  const auto* session = static_cast<const GxTables*>(context);
  return session->main->fifo(chunk, kFifoChunk) != 0;
}

// The window's place and frame slots, from the version 2 table or else the version 1 record.
auto window_place_slot(const GxTables& t) {
  // A version 2 table whose slot is empty gives null; the older record is consulted only when the
  // newer table is missing.
  return t.window ? t.window->window_place : t.legacy_window ? t.legacy_window->window_place : nullptr;
}
auto window_frame_slot(const GxTables& t) {
  return t.window ? t.window->window_frame : t.legacy_window ? t.legacy_window->window_frame : nullptr;
}

}  // namespace

// Finds the host bytes behind a guest address and reports its physical address as the offset. At
// least `size` bytes must follow without a break, and `out` is written only on success.
bool gx_resolve(void* host, u32 address, u32 size, MorvikNativeGxResolvedRange* out) {
  CPUState* cpu = machine_of(host)->cpu;
  const u32 physical = address & kPhysicalMask;
  u32 available = 0;
  u8* at_physical = gcn_mem_resolve(cpu, physical, &available);
  if (!at_physical || available < size || !out) return false;
  u32 mirror_available = 0;
  // Masking alone would accept too much: 0x40001000 masks to 0x00001000, which may be valid RAM.
  // The address as given must therefore lead to the same host byte as the physical one.
  if (gcn_mem_resolve(cpu, address, &mirror_available) != at_physical) return false;
  out->pointer = at_physical;
  out->offset = physical;
  out->available = available;
  return true;
}

// The reverse of gx_resolve: tells whether host bytes lie wholly inside guest RAM and at which
// physical address. A pointer 0x40 bytes into MEM2 gives 0x10000040. The start must lie inside
// even for length zero, and `offset` may be null.
bool gx_locate(void* host, const void* pointer, u32 length, u32* offset) {
  const CPUState* cpu = machine_of(host)->cpu;
  const auto* p = static_cast<const u8*>(pointer);
  const auto inside = [&](const u8* base, u32 size, u32 physical_base) {
    if (!base || p < base || p >= base + size || u64(p - base) + length > size) return false;
    if (offset) *offset = physical_base + static_cast<u32>(p - base);
    return true;
  };
  return inside(cpu->mem1, cpu->mem1_size, 0) || inside(cpu->mem2, cpu->mem2_size, kMem2Physical);
}

bool gx_write_copy(void* host, u32 address, const u8* bytes, u32 size, u32, u32, u32, u32) {
  MorvikNativeGxResolvedRange range{};
  if (!bytes || !gx_resolve(host, address, size, &range)) return false;
  // The range offers its pointer as read-only, but it leads to the guest RAM that gx_resolve found
  // through a writable pointer. The two calls after the copy report the change, which no processor
  // store announced; native code is told by the cached mirror address.
  std::memcpy(const_cast<u8*>(range.pointer), bytes, size);
  sablon::runtime::reservation_device_write(machine_of(host)->cpu, range.offset, size);
  gcn_native_code_content_dirty(0x80000000 | range.offset, size);
  return true;
}

void gx_bp_write(void* host, u32 reg, u32 value) { gcn_pe_bp_write(machine_of(host), reg, value); }

std::unique_ptr<GxSession> GxSession::start(const GxStartOptions& options, WiiMachine* machine, std::string& error,
                                            GxStartFailure* failure) {
  // Every failure goes through here, so the error text has one form and the kind is stored when
  // the caller asked for it. The null pointer it returns becomes the empty session that start
  // gives back.
  const auto fail = [&error, failure](GxStartFailure kind, std::string reason) {
    error = "native GX start failed: " + std::move(reason);
    if (failure) *failure = kind;
    return nullptr;
  };
  if (failure) *failure = GxStartFailure::kNone;
  if (options.library == kSoftwareRenderer)
    return fail(GxStartFailure::kNotOffered, "the software renderer is not offered");
  std::unique_ptr<GxSession> session(new GxSession());
  std::string load_error;
  session->library_ = platform::SharedLibrary::open(sablon::platform::path_from_utf8(options.library), load_error);
  if (!session->library_)
    return fail(GxStartFailure::kNotLoaded, fmt::format("cannot load {}: {}", options.library, load_error));

  const auto lookup = [&library = session->library_](const char* name) { return library.symbol(name); };
  GxTables& t = session->tables_;
  using renderer_api::request_table;
  t.main = request_table<MorvikNativeGxApi>(lookup);
  t.render = request_table<GcWiiNativeRenderApi>(lookup);
  t.gui = request_table<GcWiiNativeGuiApi>(lookup);
  t.frame = request_table<GcWiiNativeFrameApi>(lookup);
  // The slots every field needs; present, service and drain are each tested before use.
  if (!t.main || !t.main->start || !t.main->fifo || !t.main->status || !t.main->stop) {
    return fail(GxStartFailure::kMismatched,
                fmt::format("{} has no usable main table at version {}", options.library, kMorvikNativeGxApiVersion));
  }
  if (!t.render || !t.gui || !t.frame) {
    return fail(GxStartFailure::kMismatched, fmt::format("{} lacks its {} table", options.library,
                                                         !t.render ? "render"
                                                         : !t.gui  ? "gui"
                                                                   : "frame"));
  }
  // Each optional table only switches its feature off when it is missing.
  t.session = request_table<GcWiiNativeSessionApi>(lookup);
  t.window = request_table<GcWiiNativeWindowApi>(lookup);
  // The older record is asked for only when the newer table is missing, so at most one of the two
  // is set. The presentation tables below follow the same rule.
  if (!t.window) t.legacy_window = request_table<GcWiiNativeLegacyWindowApi>(lookup);
  t.display = request_table<GcWiiNativeDisplayApi>(lookup);
  t.video = request_table<GcWiiNativeVideoApi>(lookup);
  t.resolution = request_table<GcWiiNativeResolutionApi>(lookup);
  t.presentation = request_table<GcWiiNativePresentationApi>(lookup);
  if (!t.presentation) t.legacy_presentation = request_table<GcWiiNativeLegacyPresentationApi>(lookup);
  t.gui_layers = request_table<GcWiiNativeGuiLayersApi>(lookup);
  t.gui_mask = request_table<GcWiiNativeGuiMaskApi>(lookup);
  t.gui_effects = request_table<GcWiiNativeGuiEffectsApi>(lookup);
  t.gui_program = request_table<GcWiiNativeGuiProgramApi>(lookup);
  t.capture = request_table<GcWiiNativeCaptureApi>(lookup);
  t.output = request_table<GcWiiNativeOutputApi>(lookup);

  MorvikNativeGxConfig config{};
  config.version = kMorvikNativeGxConfigVersion;
  // These strings are borrowed from `options` and not copied here, so they last only as long as
  // the caller's options do.
  config.title = options.title.c_str();
  config.data_dir = options.data_dir.c_str();
  config.cache_dir = options.cache_dir.c_str();
  config.hidden = options.hidden ? 1 : 0;
  // The callbacks get this pointer back as their first argument, and machine_of turns it into the
  // machine again.
  config.host = machine;
  config.bp_write = gx_bp_write;
  config.write_copy = gx_write_copy;
  config.resolve = gx_resolve;
  config.locate = gx_locate;
  // The place and the fullscreen mode are handed over before the renderer starts, so that they can
  // apply to the window it opens. A null place means that the caller asked for none.
  if (const auto place = window_place_slot(t)) place(options.window ? &*options.window : nullptr);
  // True only if a mode other than windowed was asked for, the version 2 table has the slot and
  // the renderer accepted the mode.
  const bool fullscreen = options.fullscreen != kGcWiiNativeWindowed && t.window && t.window->window_fullscreen &&
                          t.window->window_fullscreen(options.fullscreen) != 0;
  if (!t.main->start(&config))
    return fail(GxStartFailure::kRefused, fmt::format("{} refused to start its session", options.library));
  // Set as soon as the renderer runs, so that a later failure, which destroys the session, also
  // stops the renderer through the destructor. The machine is stored right after because stop
  // reads it.
  session->started_ = true;
  session->opened_fullscreen_ = fullscreen;
  session->machine_ = machine;
  // This must come before the menu is bound, since attach removes a menu binding that it finds.
  session->attach(machine);
  session->menu_host_ = sablon::machine::menu_host(t, machine, options.boot_title, options.menu_digests);
  if (!bind_menu_layer(&session->menu_host_, &session->menu_bound_)) {
    return fail(GxStartFailure::kMismatched, "the menu's native layer refused the renderer");
  }
  return session;
}

// Points the session at a machine. A bound menu is released first, because its host was built for
// the machine before, and it is not bound again here. The sink's context is the address of a
// member, so the session must stay where it is while the hook is in place.
void GxSession::attach(WiiMachine* machine) {
  if (menu_bound_) {
    unbind_menu_layer(&menu_host_);
    menu_bound_ = false;
  }
  machine_ = machine;
  machine->fifo_sink = chunk_to_renderer;
  machine->fifo_sink_context = &tables_;
}

GxSession::~GxSession() { stop(); }

GxTickResult GxSession::tick() {
  GxTickResult result;
  if (!started_) return result;
  const MorvikNativeGxApi* api = tables_.main;
  // A failed service is noted but does not end the tick, so the status below is still collected.
  if (api->service && !api->service()) result.failed = true;

  const GcnViState& vi = machine_->vi;
  // The VI registers are 16 bits wide and indexed by half their byte offset. An interlaced picture
  // counts the lines of one field, so the count is doubled: 0x0F06 holds 240 lines and gives 480
  // rows. A count of zero selects the default height.
  const u32 lines = (vi.registers[kViVerticalTiming / 2] >> kActiveLinesShift) & kActiveLinesMask;
  const bool interlaced = !(vi.registers[kViDisplayConfig / 2] & kViNonInterlaced);
  const u32 height = lines == 0 ? kDefaultXfbHeight : lines * (interlaced ? 2 : 1);
  // A picture configuration of 0x2850 holds 0x28 reads of 16 pixels, so the width is 640 and the
  // stride 1280 bytes.
  const u32 reads_per_line = (vi.registers[kViPictureConfig / 2] >> kLineReadsShift) & kLineReadsMask;
  const u32 width = reads_per_line == 0 ? kDefaultXfbWidth : reads_per_line * kPixelsPerRead;
  const u32 stride = kXfbBytesPerPixel * width;
  MorvikNativeGxResolvedRange xfb{};
  const u32 address = gcn_vi_xfb_address(&vi);
  // The whole picture must lie in one unbroken range, which is 1280 * 480 = 614,400 bytes at the
  // default size; otherwise this tick presents nothing. Neither that nor a refusal by the renderer
  // counts as a failure, and only accepted frames are counted.
  if (api->present && address != 0 && gx_resolve(machine_, address, stride * height, &xfb)) {
    if (api->present(xfb.pointer, width, height, stride)) ++presents_;
  }

  if (menu_bound_) {
    // The channel grid fits the window it is shown in.
    const GcWiiNativePresentationApi* presentation = tables_.presentation;
    // If the renderer cannot tell its window size, the grid keeps the extent it had.
    u32 window_width = 0, window_height = 0;
    if (presentation && presentation->presentation_window &&
        presentation->presentation_window(&window_width, &window_height)) {
      wii_menu_grid_extent(window_width, window_height, true);
    }
    result.menu_keyboard_visible = wii_menu_frame_keyboard_visible(&menu_host_);
    result.menu_widescreen = wii_menu_frame_widescreen(&menu_host_);
  }

  // Read after service and present, so that it can reflect both. An earlier service failure is
  // kept even when the status reports none.
  api->status(&result.status);
  result.failed = result.failed || result.status.failed != 0;
  result.close_requested = result.status.close_requested != 0;
  return result;
}

// Empty when the session is not running, when neither window table offers the slot or when the
// renderer gives no answer.
std::optional<GcWiiNativeWindowFrame> GxSession::window_frame() const {
  GcWiiNativeWindowFrame frame{};
  const auto read = window_frame_slot(tables_);
  if (!started_ || !read || !read(&frame)) return std::nullopt;
  return frame;
}

// With no running renderer or no drain slot there is nothing to wait for, which counts as success.
bool GxSession::drain() { return !started_ || !tables_.main->drain || tables_.main->drain() != 0; }

void GxSession::stop() {
  if (!started_) return;
  // Cleared first, so that a second call, such as the destructor's after an explicit stop, does
  // nothing.
  started_ = false;
  // The menu layer is released while the renderer still runs and its tables can still be called.
  if (menu_bound_) {
    unbind_menu_layer(&menu_host_);
    menu_bound_ = false;
  }
  // The hook is removed only if it is still this session's, so that another session attached to
  // the machine since then keeps its own.
  if (machine_->fifo_sink_context == &tables_) {
    machine_->fifo_sink = nullptr;
    machine_->fifo_sink_context = nullptr;
  }
  tables_.main->stop();
  // The renderer's keys go with it.
  wii_keyboard_host_reset();
  // The tables point at functions inside the library, so they are dropped before it closes.
  tables_ = {};
  library_.close();
}

}  // namespace sablon::machine

// Renderer-owned guest output is off in this system, so a completed frame goes to the frame table's
// native_frame_complete with no events (version 1 required), and frame buffers need only 32 bytes.
int wii_gx_output_complete(const WiiGxHost*, const GcWiiNativeFrameApi* frame) {
  if (!frame || frame->version != kGcWiiNativeFrameApiVersion || !frame->native_frame_complete) return 0;
  return frame->native_frame_complete(0, 0) != 0 ? 1 : 0;
}

u32 wii_gx_output_allocation_alignment(const WiiGxHost*) { return 32; }

int wii_menu_machine_claim_graphics(WiiMachine* machine, const char* owner) {
  return wii_machine_claim_native_graphics(machine, owner);
}

// The owner is tested for null because comparing a string with a null pointer is undefined.
bool wii_menu_machine_graphics_owned_by(const WiiMachine* machine, const char* owner) {
  return machine != nullptr && owner != nullptr && machine->graphics_owner == owner;
}

// Bytes waiting for a full burst, 0 to 31 between stores, since the pipe flushes at 32. Zero means
// that the stream stands on a burst boundary.
u32 wii_menu_machine_gather_fill(const WiiMachine* machine) { return machine->gp.fill; }

// Goes straight to the pipe, past the hook and the owner check in gcn_gp_cpu_write, so a native
// owner can still write while CPU stores are refused.
int wii_menu_machine_gather_stream(WiiMachine* machine, CPUState* cpu, const u8* bytes, u32 length) {
  return gcn_gp_write_stream(&machine->gp, cpu, bytes, length);
}

// Takes a snapshot of the command processor's FIFO and changes nothing; gather pipe bytes not yet
// flushed are not part of it.
void wii_menu_machine_fifo(const WiiMachine* machine, WiiMenuFifo* out) {
  out->read_pointer = gcn_cp_fifo_read_pointer(&machine->cp);
  out->rw_distance = gcn_cp_fifo_rw_distance(&machine->cp);
  out->read_enabled = (machine->cp.control & kCpReadEnable) != 0 ? 1 : 0;
  out->at_breakpoint = static_cast<u8>(gcn_cp_at_breakpoint(&machine->cp));
}

void wii_menu_machine_fifo_consume(WiiMachine* machine) { gcn_cp_gpu_consume_chunk(machine); }
