/*
 * Reads the environment into one settings struct on the first call to settings() and keeps it for
 * the rest of the process, unless a test puts its own struct in front. Forced anisotropy lives
 * apart in a global that the C entry point can change at run time.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/gxcore/native/native_state.hpp"
#include "renderer/orlith/environment_text.hpp"

namespace orlith::gfx::gxcore {

namespace {

// The value doesn't matter: a variable set to 0 still switches its option on.
bool present(const char* name) { return orlith::environment_text(name) != nullptr; }

// Compares one character, and an unset variable matches nothing. Options tested with
// !first_is(name, '0') are therefore on by default, those tested for '1' off.
bool first_is(const char* name, char c) {
  const char* value = orlith::environment_text(name);
  return value != nullptr && value[0] == c;
}

NativeSettings from_environment() {
  NativeSettings s;
  if (const char* frame = orlith::environment_text("TAZEL_GXCORE_DRAW_DUMP"))
    s.dump_frame = std::strtoull(frame, nullptr, 10);
  s.keep_scissor_479 = present("TAZEL_GXCORE_KEEP_SCISSOR_479");
  s.uniform_dedup = !first_is("TAZEL_ORLITH_UNIFORM_DEDUP", '0');
  s.interp_all_vertices = first_is("TAZEL_ORLITH_INTERP_ALL_VERTICES", '1');
  s.interp_vertex_log = first_is("TAZEL_ORLITH_INTERP_VERTEX_LOG", '1');
  s.batching = !first_is("TAZEL_ORLITH_GXCORE_BATCH", '0');
  s.copy_scale = !first_is("TAZEL_GXCORE_COPY_SCALE", '0');
  s.tex_verify = present("TAZEL_GXCORE_TEX_VERIFY");
  s.tex_upload_log = present("TAZEL_GXCORE_TEX_UPLOAD_LOG");
  s.texrep_log_misses = present("TAZEL_TEXREP_LOG_MISSES");
  if (const char* address = orlith::environment_text("TAZEL_GXCORE_DUMP_TEX")) {
    char* end = nullptr;
    const long long parsed = std::strtoll(address, &end, 16);
    // Text without a leading hex number leaves end at address, and the default stays.
    if (end != address) s.dump_tex_address = parsed;
  }
  return s;
}

const NativeSettings* g_override = nullptr;

}  // namespace

const NativeSettings& settings() {
  static const NativeSettings environment = from_environment();
  return g_override != nullptr ? *g_override : environment;
}

namespace testing {
// Keeps the pointer, not a copy, so the struct must outlive its use; null brings the environment's
// settings back.
void override_settings(const NativeSettings* replacement) { g_override = replacement; }
}  // namespace testing

// Yields 1 to 16: "8" gives 8, "64" gives 16, and "0", "abc" or null give 1.
std::uint16_t parse_forced_anisotropy(const char* text) {
  if (text == nullptr) return 1;
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || parsed < 1) return 1;
  return static_cast<std::uint16_t>(parsed > 16 ? 16 : parsed);
}

std::uint16_t g_forcedAnisotropy = parse_forced_anisotropy(orlith::environment_text("TAZEL_ORLITH_FORCE_ANISO"));

}  // namespace orlith::gfx::gxcore

extern "C" void orlith_set_forced_anisotropy(std::uint32_t n) {
  orlith::gfx::gxcore::g_forcedAnisotropy = static_cast<std::uint16_t>(n == 0 ? 1 : (n > 16 ? 16 : n));
}
