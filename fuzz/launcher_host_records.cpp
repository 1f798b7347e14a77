// What a host hands the model, taken from the fuzzer's bytes: the settings record with unterminated
// texts, the descriptor's counts and flags at any value, and the records its callbacks fill (image
// sources with any state, disc checks with any verdict, BIOS checks, card information, connected pads,
// save-import files and content-review items with repeated ids). The model keeps every text of the
// record terminated and every disc verdict one it knows, reads nothing outside what it was given, takes
// no record whose ids repeat, and writes no file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "launcher/model/model.hpp"

namespace {

// A cursor over the input that the entry point and the callbacks share. Which bytes a callback
// gets therefore depends on the order in which the model calls it, and the same input replays the
// same run only while that order holds.
struct Bytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  // Past the end of the input this yields zeros, so a short input still fills every record and no
  // read can fail.
  void fill(void* out, std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(out);
    for (std::size_t i = 0; i < n; ++i) p[i] = at < size ? data[at++] : 0;
  }
  // The value is overwritten byte by byte, so T has to be a plain type for which any bit pattern
  // may be stored.
  template <typename T>
  T take() {
    T value{};
    fill(&value, sizeof value);
    return value;
  }
};
Bytes g_in;

// The signed byte gives counts from -128 to 127, so the model also meets negative ones.
int source_count(void*) { return g_in.take<std::int8_t>(); }
int source_get(void*, int, TrelkLauncherCRomSource* out, void*) {
  g_in.fill(out->label, sizeof out->label);
  g_in.fill(out->path, 64);
  // A nonzero byte here leaves the first 65 bytes of the path possibly without a terminator; what
  // follows is whatever the caller had there.
  out->path[64] = static_cast<char>(g_in.take<std::uint8_t>());
  g_in.fill(out->detail, sizeof out->detail);
  out->required = g_in.take<std::int8_t>();
  out->primary = g_in.take<std::int8_t>();
  out->state = g_in.take<std::int32_t>();
  // The answer is drawn after the record is filled, so a refusal can arrive together with a fully
  // written record.
  return g_in.take<std::uint8_t>() & 1;
}
int source_set(void*, int, const char*) { return g_in.take<std::uint8_t>() & 1; }
const char* source_error(void*) { return nullptr; }

int disc_verify(const char*, TrelkLauncherCDiscCheck* out) {
  g_in.fill(out, sizeof *out);
  return g_in.take<std::uint8_t>() & 1;
}
int bios_check(const char*, LauncherBiosCheck* out) {
  g_in.fill(out, sizeof *out);
  return g_in.take<std::uint8_t>() & 1;
}
int memcard_inspect(const char*, TrelkLauncherCMemcardInfo* out, const char*, int) {
  g_in.fill(out, sizeof *out);
  return 1;
}

// Ids come from a small range, so that repeats are common.
TrelkLauncherCSaveImportFile g_files[6];
int save_get(void*, int, TrelkLauncherCSaveImport* out, const TrelkLauncherCSaveImportCallbacks*) {
  out->available = g_in.take<std::uint8_t>() & 1;
  // The remainder keeps the sign of its left side, so the state runs from -4 to 4: a byte of -7
  // gives -2.
  out->state = g_in.take<std::int8_t>() % 5;
  g_in.fill(out->path, 32);
  out->path[32] = static_cast<char>(g_in.take<std::uint8_t>());
  g_in.fill(out->message, sizeof out->message);
  // The count runs from -6 to 6, so it never exceeds the six records in g_files.
  out->file_count = g_in.take<std::int8_t>() % 7;
  for (auto& file : g_files) {
    file.id = g_in.take<std::int8_t>() % 4;
    file.importable = g_in.take<std::uint8_t>() & 1;
    g_in.fill(file.name, sizeof file.name);
    g_in.fill(file.detail, sizeof file.detail);
  }
  // The list is null when the low three bits are all zero, even if file_count is positive.
  // Otherwise it points at the shared array, which the next call refills.
  out->files = (g_in.take<std::uint8_t>() & 7) != 0 ? g_files : nullptr;
  return g_in.take<std::uint8_t>() & 1;
}
int save_preview(void*, int, const char*) { return 1; }
int save_import(void*, int, int) { return 1; }

int content_count(void*) { return 0; }
int content_entry(void*, int, TrelkLauncherCContentEntry*) { return 0; }
int content_poll(void*, TrelkLauncherCContentStatus* out) {
  g_in.fill(out, sizeof *out);
  // The state is set after the raw fill, which would otherwise overwrite it, and stays within 0 to
  // 5.
  out->state = g_in.take<std::uint8_t>() % 6;
  return 1;
}
// Gives -7 to 7, again with negative counts among them.
int review_count(void*) { return g_in.take<std::int8_t>() % 8; }
int review_get(void*, int, TrelkLauncherCContentReviewItem* out) {
  g_in.fill(out->id, 2);
  // An odd byte ends the id after at most two characters. An even one puts 'x' there, and the id
  // then runs on into whatever the caller left in the buffer.
  out->id[2] = static_cast<char>(g_in.take<std::uint8_t>() & 1 ? 0 : 'x');
  g_in.fill(out->value, sizeof out->value);
  out->kind = g_in.take<std::int8_t>() % 4;
  out->option_count = g_in.take<std::int8_t>() % 3;
  // One byte value in eight makes the host refuse an item in the middle of the list.
  return g_in.take<std::uint8_t>() % 8 != 0;
}
int review_option(void*, const char*, int, TrelkLauncherCContentOption*) { return 1; }
int review_done(void*, const TrelkLauncherCContentReviewAnswer*, int) { return 1; }
int review_cancel(void*) { return 1; }

// Every input runs in a folder of its own making, which must still be empty afterwards.
const std::filesystem::path& scratch_folder() {
  // Changing into the folder makes a file written under a relative path land where the final
  // emptiness check sees it. This happens once per process, so later inputs share the folder.
  static const std::filesystem::path folder = [] {
    char name[] = "/tmp/sablon-fuzz-host-XXXXXX";
    if (::mkdtemp(name) == nullptr || ::chdir(name) != 0) std::abort();
    return std::filesystem::path(name);
  }();
  return folder;
}

bool all_terminated(const LauncherSettings& s) {
  // The parameter is a reference to the array itself, so sizeof gives the whole field; passed as a
  // pointer, it would give only the pointer's size.
  auto ok = [](const auto& text) { return std::memchr(text, '\0', sizeof text) != nullptr; };
  bool good = ok(s.msu1_dir) && ok(s.audio_device) && ok(s.netplay_name) && ok(s.shader) && ok(s.renderer) &&
              ok(s.bios_path) && ok(s.rom_patch_path) && ok(s.msu1_pack) && ok(s.hdpack_dir);
  for (int i = 0; i < kLauncherMaxPlayers; ++i) {
    good = good && ok(s.controller_guid[i]) && ok(s.controller_identity[i]) && ok(s.controller_name[i]);
  }
  return good;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Model and settings are allocated once and reused by every input, so each run must end with the
  // release before the next one initializes them again.
  static const auto model = std::make_unique<LauncherModel>();
  static const auto settings = std::make_unique<LauncherSettings>();
  g_in = {data, size, 0};
  // The settings record takes its bytes first. An input no longer than that record leaves every
  // later choice at zero.
  g_in.fill(settings.get(), sizeof *settings);
  static const char* const consoles[] = {"NINTENDO WII", "PLAYSTATION", "SUPER NINTENDO", "NINTENDO 64", "???"};
  // Only four of the eight entries are written out; the others are zeroed, with null texts. The
  // count given below is a raw number and need not match.
  static const TrelkLauncherCDiscEntry discs[8] = {
      {1, "Disc 1", "d1.cue"}, {2, nullptr, "d2.cue"}, {0, "", "d3.cue"}, {4, "x", ""}};
  static const TrelkLauncherCRomSourceCallbacks sources = {nullptr, source_count, source_get, source_set, source_error};
  static const TrelkLauncherCSaveImportCallbacks saves = {nullptr, save_get, save_preview, save_import, nullptr};
  static const TrelkLauncherCCustomContentCallbacks content = {
      nullptr, nullptr,      content_count, nullptr,       content_count, content_entry, nullptr, content_poll, nullptr,
      nullptr, review_count, review_get,    review_option, review_done,   review_cancel, nullptr, nullptr};
  // This has to run before the model starts, because the first call is what changes the working
  // directory.
  const std::filesystem::path& folder = scratch_folder();
  TrelkLauncherCConfig host{};
  host.console_name = consoles[g_in.take<std::uint8_t>() % 5];
  host.players = g_in.take<std::int32_t>();
  host.player_count_override = g_in.take<std::int32_t>();
  host.pak_port_count = g_in.take<std::int32_t>();
  host.cap_host_shortcuts = g_in.take<std::int32_t>();
  host.host_shortcut_mask_entry = g_in.take<std::int32_t>();
  host.fast_forward_min = g_in.take<std::int32_t>();
  host.fast_forward_max = g_in.take<std::int32_t>();
  host.fast_forward_step = g_in.take<std::int32_t>();
  host.default_pad_mode = g_in.take<std::int32_t>();
  host.interp_fps_max = g_in.take<std::int32_t>();
  host.disc_set = discs;
  host.disc_set_count = g_in.take<std::int32_t>();
  host.msu1_pack_count = g_in.take<std::int32_t>();
  const std::uint32_t flags = g_in.take<std::uint32_t>();
  host.cap_pad_modes = flags & 1;
  host.cap_pad_mode_buttons = flags & 2;
  host.cap_keyboard_mouse = flags & 4;
  host.bios_applies = flags & 8;
  host.cap_setup = flags & 16;
  host.cap_rom_patch = flags & 32;
  host.cap_deadzone_steps = flags & 64;
  host.cap_gyro = flags & 128;
  // The mask shares its bits with the callback switches below: bit 20, which supplies the image
  // sources, is also bit 12 of the aspect mask.
  host.aspect_mask = static_cast<std::int32_t>(flags >> 8);
  host.rom_sources = (flags & 0x100000) ? &sources : nullptr;
  host.disc_verify = (flags & 0x200000) ? disc_verify : nullptr;
  host.bios_check = (flags & 0x400000) ? bios_check : nullptr;
  host.memcard_inspect = memcard_inspect;
  host.save_import = (flags & 0x800000) ? &saves : nullptr;
  host.custom_content = (flags & 0x1000000) ? &content : nullptr;
  host.host_persists_selection = (flags & 0x2000000) ? 1 : 0;
  // A game path that names no file still loads as the image, so that the disc check runs.
  launcher_model_init(model.get(), settings.get(), &host, (flags & 0x4000000) ? "missing.cue" : nullptr);
  // The settings went in with raw bytes, so any text without a terminator must have been repaired
  // during initialization.
  if (!all_terminated(model->settings) || model->player_count < 1 || model->player_count > 8) __builtin_trap();
  if (model->disc_verdict < 0 || model->disc_verdict > 3) __builtin_trap();
  launcher_model_set_view(model.get(), g_in.take<std::int32_t>());
  (void)launcher_model_can_launch(model.get());
  (void)launcher_model_rom_sources_ready(model.get());
  LauncherInputDevice pads[8];
  g_in.fill(pads, sizeof pads);
  launcher_model_sync_physical_sources(model.get(), pads, g_in.take<std::uint8_t>() % 10);
  for (int p = 0; p < kLauncherMaxPlayers; ++p) {
    // A label has to fit a 64-byte buffer with its terminator, so 63 characters is the longest
    // allowed.
    if (std::strlen(launcher_model_player_src_label(model.get(), p)) >= 64) __builtin_trap();
  }
  for (int index = 0; index < 2; ++index) {
    TrelkLauncherCSaveImport candidate;
    // A candidate the model refuses is fine; the id rules below bind only the ones it hands out.
    if (!launcher_model_save_import_get(model.get(), index, &candidate)) continue;
    std::set<int> ids;
    for (int i = 0; i < candidate.file_count; ++i) {
      // Ids start at 1 and appear once: a list of 2, 3, 2 traps at its third file, where the
      // insert reports a repeat.
      if (candidate.files[i].id < 1 || !ids.insert(candidate.files[i].id).second) __builtin_trap();
    }
  }
  // Each poll can draw a new state from the input, so several rounds let the model move between
  // states, with a review checked after each.
  for (int frame = 0; frame < 3; ++frame) {
    launcher_model_custom_content_poll(model.get());
    if (model->content_review_ready) {
      std::set<std::string> ids;
      for (int i = 0; i < model->content_review_count; ++i) {
        const char* id = model->content_review_items[i].id;
        // The set stores ids as strings, so two ids are repeats when their text matches, whatever
        // lies behind the terminators.
        if (id[0] == '\0' || !ids.insert(id).second) __builtin_trap();
      }
    }
  }
  char text[2048];
  launcher_model_rom_report(model.get(), text, sizeof text);
  // The release comes before the folder check, so a file written while letting go of the model is
  // caught too.
  launcher_model_release(model.get());
  if (!std::filesystem::is_empty(folder)) __builtin_trap();
  return 0;
}
