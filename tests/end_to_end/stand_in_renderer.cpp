// A renderer library of the smallest kind, built only for tests of the program's host side: it exports
// the main, render, gui and frame tables, keeps a log of what the host asked of it in a file named by
// STAND_IN_RENDERER_LOG, raises the pixel engine's finish event for every BP write of register 0x45 with 2
// it finds at the start of a FIFO chunk (and for the five bytes of that write anywhere else), and asks for the window
// to close after STAND_IN_RENDERER_CLOSE_AFTER presents (and reports itself failed after
// STAND_IN_RENDERER_FAIL_AFTER). With STAND_IN_RENDERER_CLICK_AFTER its mouse lies over the picture, at
// (0xB000, 0xA000) of 0xFFFF, and presses the left button after that many presents. STAND_IN_RENDERER_FIFO names a file
// that receives every FIFO byte. Built with STAND_IN_WITHOUT_GUI it lacks the gui table. It is a library of the older
// kind that offers its presentation table only at version 1, and it logs every version it was asked for.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "renderer_api/frame_api.hpp"
#include "renderer_api/gui_api.hpp"
#include "renderer_api/native_gx_api.hpp"
#include "renderer_api/presentation_api.hpp"
#include "renderer_api/render_api.hpp"

namespace {

MorvikNativeGxConfig g_config{};
std::string g_data_dir;
unsigned long long g_fifo_bytes = 0;
unsigned long long g_presents = 0;
unsigned long long g_close_after = 0;
unsigned long long g_fail_after = 0;
const char* g_click_after = nullptr;
unsigned long long g_tail = 0;
unsigned long long g_finishes = 0;
std::FILE* g_log = nullptr;
std::FILE* g_fifo_copy = nullptr;
// Table requests come before start opens the log.
std::string g_requests;

void note(const std::string& line) {
  if (!g_log) return;
  std::fprintf(g_log, "%s\n", line.c_str());
  std::fflush(g_log);
}

u32 start(const MorvikNativeGxConfig* config) {
  if (const char* path = std::getenv("STAND_IN_RENDERER_LOG")) g_log = std::fopen(path, "w");
  if (const char* path = std::getenv("STAND_IN_RENDERER_FIFO")) g_fifo_copy = std::fopen(path, "wb");
  if (const char* after = std::getenv("STAND_IN_RENDERER_CLOSE_AFTER"))
    g_close_after = std::strtoull(after, nullptr, 10);
  if (const char* after = std::getenv("STAND_IN_RENDERER_FAIL_AFTER")) g_fail_after = std::strtoull(after, nullptr, 10);
  g_click_after = std::getenv("STAND_IN_RENDERER_CLICK_AFTER");
  if (!config || config->version != kMorvikNativeGxConfigVersion || !config->bp_write || !config->resolve) return 0;
  g_config = *config;
  g_data_dir = config->data_dir ? config->data_dir : "";
  note(g_requests + "start data=" + g_data_dir + " hidden=" + std::to_string(config->hidden));
  return std::getenv("STAND_IN_RENDERER_REFUSE") ? 0 : 1;
}

u32 fifo(const u8* bytes, u32 size) {
  g_fifo_bytes += size;
  if (g_fifo_copy) std::fwrite(bytes, 1, size, g_fifo_copy);
  // 0x61 is the BP load command: a register byte, then a 24-bit value.
  u32 from = 0;
  if (size >= 5 && bytes[0] == 0x61) {
    const u32 value = (u32{bytes[2]} << 16) | (u32{bytes[3]} << 8) | bytes[4];
    g_config.bp_write(g_config.host, bytes[1], value);
    note("bp " + std::to_string(bytes[1]) + " " + std::to_string(value));
    if (bytes[1] == 0x45 && value == 2) ++g_finishes;
    from = 5;
    g_tail = 0;
  }
  // Elsewhere, without decoding: the five bytes of a draw-done BP write wherever they stand, across chunks.
  for (u32 i = from; i < size; ++i) {
    g_tail = g_tail << 8 | bytes[i];
    if ((g_tail & 0xFFFFFFFFFFull) == 0x6145000002ull) {
      g_config.bp_write(g_config.host, 0x45, 2);
      ++g_finishes;
    }
  }
  return 1;
}

u32 drain() { return 1; }

void status(MorvikNativeGxStatus* out) {
  out->fifo_bytes = g_fifo_bytes;
  out->presents = g_presents;
  out->close_requested = g_close_after != 0 && g_presents >= g_close_after;
  out->failed = g_fail_after != 0 && g_presents >= g_fail_after;
  if (g_click_after) {
    out->pointer_valid = 1;
    out->pointer_x = 0xB000;
    out->pointer_y = 0xA000;
    if (g_presents >= std::strtoull(g_click_after, nullptr, 10)) out->pointer_buttons = kMorvikNativeGxPointerLeft;
  }
}

u32 present(const u8* xfb, u32 width, u32 height, u32 stride) {
  ++g_presents;
  char line[96];
  std::snprintf(line, sizeof line, "present %ux%u stride=%u first=%02x%02x%02x%02x", width, height, stride, xfb[0],
                xfb[1], xfb[2], xfb[3]);
  note(line);
  return 1;
}

u32 service() { return 1; }

void stop() {
  note("stop fifo_bytes=" + std::to_string(g_fifo_bytes) + " finishes=" + std::to_string(g_finishes));
  if (g_log) std::fclose(g_log);
  g_log = nullptr;
  if (g_fifo_copy) std::fclose(g_fifo_copy);
  g_fifo_copy = nullptr;
}

constexpr MorvikNativeGxApi kMain = {
    kMorvikNativeGxApiVersion,      0,       start,   fifo,    drain,   status, nullptr, stop, present, service,
    {0x02, 0x03, 0, 0, 0, 0, 0, 0}, nullptr, nullptr, nullptr, nullptr, nullptr};
constexpr GcWiiNativeRenderApi kRender = {kGcWiiNativeRenderApiVersion, 0, nullptr, nullptr, nullptr, nullptr};
constexpr GcWiiNativeGuiApi kGui = {kGcWiiNativeGuiApiVersion, 0, nullptr};
constexpr GcWiiNativeFrameApi kFrame = {kGcWiiNativeFrameApiVersion, 0, nullptr, nullptr, nullptr, nullptr};
constexpr GcWiiNativeLegacyPresentationApi kLegacyPresentation = {
    kGcWiiNativeLegacyPresentationApiVersion, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
constexpr GcWiiNativeOutputApi kOutput = {kGcWiiNativeOutputApiVersion, 0, nullptr};

void asked(const char* table, u32 version) { g_requests += std::string(table) + " " + std::to_string(version) + "\n"; }

}  // namespace

MORVIK_NATIVE_GX_EXPORT const MorvikNativeGxApi* morvik_native_gx_get_api(u32 version) {
  return version == kMorvikNativeGxApiVersion ? &kMain : nullptr;
}
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeRenderApi* gc_wii_native_render_get_api(u32 version) {
  return version == kGcWiiNativeRenderApiVersion ? &kRender : nullptr;
}
#ifndef STAND_IN_WITHOUT_GUI
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeGuiApi* gc_wii_native_gui_get_api(u32 version) {
  return version == kGcWiiNativeGuiApiVersion ? &kGui : nullptr;
}
#endif
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeFrameApi* gc_wii_native_frame_get_api(u32 version) {
  return version == kGcWiiNativeFrameApiVersion ? &kFrame : nullptr;
}
MORVIK_NATIVE_GX_EXPORT const GcWiiNativePresentationApi* gc_wii_native_presentation_get_api(u32 version) {
  asked("presentation", version);
  return version == kGcWiiNativeLegacyPresentationApiVersion
             ? reinterpret_cast<const GcWiiNativePresentationApi*>(&kLegacyPresentation)
             : nullptr;
}
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeOutputApi* gc_wii_native_output_get_api(u32 version) {
  asked("output", version);
  return version == kGcWiiNativeOutputApiVersion ? &kOutput : nullptr;
}
