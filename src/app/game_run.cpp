#include "app/game_run.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/field_tick.hpp"
#include "app/host_audio.hpp"
#include "app/input_script.hpp"
#include "diagnostics/input_recorder.hpp"
#include "ios/fs/wii_es.hpp"
#include "ios/fs/wii_fs.hpp"
#include "ios/ios_native.hpp"
#include "launch/game_run.hpp"
#include "launcher/api/settings.hpp"
#include "machine/boot.hpp"
#include "machine/control.hpp"
#include "machine/disc.hpp"
#include "machine/dol/dol.hpp"
#include "machine/gx_session.hpp"
#include "machine/machine.hpp"
#include "machine/slice_loop.hpp"
#include "native/menu/menu_grid.hpp"
#include "platform/clock.hpp"
#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "platform/library.hpp"
#include "platform/path_text.hpp"
#include "platform/resources.hpp"
#include "platform/signals.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/native_code.hpp"
#include "runtime/overlay_module.hpp"

namespace sablon::app {
namespace {

// Larger than any program that fits in guest memory with its header.
constexpr u64 kMaxDolBytes = u64{kGcnMem1Size} + kGcnMem2Size + machine::kDolHeaderSize;

int start_failure(const std::string& sentence) {
  std::fprintf(stderr, "sablon-native: %s\n", sentence.c_str());
  return 2;
}

// What a person is told of a renderer that did not start, by why, with what they can do about it. A library
// that loads and then refuses its session found no graphics adapter it would use or could not open its
// window; its own line in the log says which.
std::string graphics_failure_sentence(const std::string& library, machine::GxStartFailure failure) {
  const std::string file = platform::path_from_utf8(library).filename().string();
  switch (failure) {
    case machine::GxStartFailure::kRefused:
      return "The game's graphics could not start:\nno graphics adapter this program can use was found, or its "
             "window could not open.\nUpdate the graphics driver, or see game.log in the game's preferences folder.";
    case machine::GxStartFailure::kNotOffered:
      return "The game's graphics are set to the software renderer, which this program does not offer.\nName "
             "the game's graphics library again in game.ini, or install the game again.";
    case machine::GxStartFailure::kMismatched:
      return "The game's graphics library " + file +
             " is not a renderer library this program can use.\nInstall the game again, or name in game.ini the "
             "graphics library that came with this program.";
    case machine::GxStartFailure::kNone:
    case machine::GxStartFailure::kNotLoaded: break;
  }
  return "The game's graphics library " + file + " could not be loaded.\nInstall the game again.";
}

struct CpuDeleter {
  void operator()(CPUState* cpu) const {
    cpu_free(cpu);
    delete cpu;
  }
};
using CpuHandle = std::unique_ptr<CPUState, CpuDeleter>;

struct FsDeleter {
  void operator()(WiiFs* fs) const { wii_fs_unmount(fs); }
};
using FsHandle = std::unique_ptr<WiiFs, FsDeleter>;

// What the machines of the titles handed off earlier in the run counted.
struct EarlierTitles {
  u64 fields = 0;
  u64 ios_replies = 0;
  u64 audio_blocks = 0;

  void add(const WiiMachine* machine) {
    fields += machine->vi.fields;
    ios_replies += machine->ios.replies;
    audio_blocks += machine->dsp.audio_blocks;
  }
};

void print_statistics(const CPUState* cpu, const WiiMachine* machine, const EarlierTitles& earlier, machine::RunEnd end,
                      int status, u64 wall_ns, u64 boot_ns) {
  const GcnDispatchStats dispatch = gcn_dispatch_stats(cpu);
  std::printf(
      "{\"sablon_run\":\"end\",\"reason\":\"%s\",\"status\":%d,\"cycles\":%llu,\"pc\":\"%08x\","
      "\"translated_instructions\":%llu,\"interpreted_instructions\":%llu,\"page_binds\":%llu,"
      "\"page_misses\":%llu,\"fields\":%llu,\"ios_replies\":%llu,\"audio_blocks\":%llu,\"boot_us\":%llu,"
      "\"wall_ms\":%llu,\"peak_memory_mib\":%llu}\n",
      machine::run_end_name(end), status, static_cast<unsigned long long>(cpu->cycles), cpu->pc,
      static_cast<unsigned long long>(gcn_native_retired_instructions),
      static_cast<unsigned long long>(dispatch.interpreted), static_cast<unsigned long long>(dispatch.binds),
      static_cast<unsigned long long>(dispatch.misses),
      static_cast<unsigned long long>(earlier.fields + machine->vi.fields),
      static_cast<unsigned long long>(earlier.ios_replies + machine->ios.replies),
      static_cast<unsigned long long>(earlier.audio_blocks + machine->dsp.audio_blocks),
      static_cast<unsigned long long>(boot_ns / 1000), static_cast<unsigned long long>(wall_ns / 1'000'000),
      static_cast<unsigned long long>(platform::peak_resident_bytes() >> 20));
  std::fflush(stdout);
}

// As UTF-8 on every host: some of these name files.
std::optional<std::string> environment_text(const char* name) { return platform::environment_variable(name); }

constexpr u32 kDspRomBytes = 8192;
constexpr u32 kDspCoefBytes = 4096;
constexpr u32 kCommonKeyBytes = 16;

// A small file that must have exactly `size` bytes; `what` names it in the sentence.
std::optional<std::vector<u8>> read_exact(const std::string& path, u32 size, const char* what, std::string& sentence) {
  std::error_code error;
  auto bytes = platform::read_file(platform::path_from_utf8(path), error, u64{size} + 1);
  if (!bytes) {
    sentence = fmt::format("cannot read the {} {}: {}.", what, path, error.message());
    return std::nullopt;
  }
  if (bytes->size() != size) {
    sentence = fmt::format("the {} {} must be {} bytes, not {}.", what, path, size, bytes->size());
    return std::nullopt;
  }
  return bytes;
}

bool validate_launch(void*, const WiiEsLaunchState* launch) {
  if (!launch || !launch->boot_content) return false;
  std::string reason;
  if (!machine::parse_dol({launch->boot_content, launch->boot_size}, {kGcnMem1Size, kGcnMem2Size}, reason)) {
    std::fprintf(stderr, "sablon-native: the launch of title %016llx is refused: its program %s.\n",
                 static_cast<unsigned long long>(launch->title_id), reason.c_str());
    return false;
  }
  return true;
}

struct DspImages {
  std::vector<u8> rom;
  std::vector<u8> coef;
};

// Puts a title's program into fresh memory and brings the machine up around it. False with `sentence`
// when the machine cannot start.
bool boot_title(CPUState* cpu, WiiMachine* wii, const machine::DolImage& dol, std::span<const u8> file, u32 ios,
                WiiFs* fs, bool watch_menu_return, std::string& sentence) {
  sablon::runtime::reset_native_code();
  machine::write_ios_low_memory(cpu, ios);
  machine::load_dol(cpu, dol, file);
  machine::enter_program(cpu, dol.entry);
  if (!wii_machine_init(wii, cpu)) {
    sentence = "cannot reserve the DSP's 16 MiB of auxiliary RAM.";
    return false;
  }
  wii->ios.file_system = fs;
  wii->ios.launch_validator = validate_launch;
  wii->ios.launch_validator_context = wii;
  // Only a standalone game package watches for the guest's return to the System Menu; a direct run is none.
  wii_host_session_bind(watch_menu_return ? &wii->ios : nullptr);
  return true;
}

// The DSP comes up after the renderer.
bool start_dsp(WiiMachine* wii, const DspImages* dsp, std::string& sentence) {
  if (dsp && !gcn_dsp_start(wii, dsp->rom.empty() ? nullptr : dsp->rom.data(), static_cast<u32>(dsp->rom.size()),
                            dsp->coef.empty() ? nullptr : dsp->coef.data(), static_cast<u32>(dsp->coef.size()))) {
    sentence = "the DSP engine did not start.";
    return false;
  }
  return true;
}

// Translated pages go in last, over the booted memory; a registry that does not fit leaves every
// instruction to the interpreter.
void install_translated_pages(CPUState* cpu) {
  if (gcn_overlay_module_bind(cpu, sablon_overlay_module())) return;
  std::fputs(
      "sablon-native: the translated pages built into this program do not fit guest memory; every "
      "instruction is interpreted.\n",
      stderr);
  gcn_overlay_module_bind(cpu, nullptr);
}

// A launcher start's Window scale and Fullscreen, through the renderer's plain exports: the console's
// 640 x 480 picture times the scale, or the whole screen. A window that opened at its place already has
// its size, and one that opened fullscreen is left so. The library is the one the session loaded.
void apply_window_settings(const std::string& library_path, const LauncherSettings& settings, bool sized,
                           bool opened_fullscreen) {
  if (opened_fullscreen) return;
  std::string error;
  const platform::SharedLibrary library = platform::SharedLibrary::open(platform::path_from_utf8(library_path), error);
  using Resize = u32 (*)(u32, u32);
  using Fullscreen = u32 (*)(s32);
  const auto resize = library ? reinterpret_cast<Resize>(library.symbol("morvik_native_gx_resize_window")) : nullptr;
  const auto fullscreen =
      library ? reinterpret_cast<Fullscreen>(library.symbol("morvik_native_gx_fullscreen")) : nullptr;
  if (settings.fullscreen != 0) {
    if (!fullscreen || !fullscreen(1)) std::fputs("sablon-native: the game window could not go fullscreen\n", stderr);
    return;
  }
  if (sized) return;
  const LauncherWindowFrame frame = launch::game_window_frame({}, settings.window_scale);
  const u32 width = static_cast<u32>(frame.width), height = static_cast<u32>(frame.height);
  if (!resize || !resize(width, height)) {
    std::fprintf(stderr, "sablon-native: the game window could not take the size %ux%u\n", width, height);
  }
}

// The launcher's Fullscreen (0 off, 1 borderless, 2 exclusive) as the renderer's window opens in it.
u32 renderer_fullscreen(s32 setting) {
  if (setting == 0) return kGcWiiNativeWindowed;
  return setting == 2 ? kGcWiiNativeFullscreenExclusive : kGcWiiNativeFullscreenBorderless;
}

GcWiiNativeWindowFrame renderer_frame(const LauncherWindowFrame& frame) {
  return {frame.x, frame.y, static_cast<u32>(frame.width), static_cast<u32>(frame.height)};
}

// The IOS a launched title asks for, when it is one of the profiles; otherwise the current one.
u32 launch_ios(const WiiEsLaunchState& launch, u32 current) {
  const u64 ios = launch.ios_title_id & 0xFFFFFFFF;
  for (const u32 profile : machine::kIosProfiles) {
    if ((launch.ios_title_id >> 32) == 1 && ios == profile) return profile;
  }
  return current;
}

}  // namespace

int run_game(const GameRunArgs& args, bool* menu_return, StartFailure* failure) {
  const auto failed_start = [failure](const std::string& sentence, std::string for_person = {}) {
    if (failure) *failure = {true, std::move(for_person)};
    return app::start_failure(sentence);
  };
  const u64 started = platform::monotonic_ns();

  std::error_code error;
  const auto dol_file = platform::read_file(platform::path_from_utf8(args.dol), error, kMaxDolBytes);
  if (!dol_file) return failed_start(fmt::format("cannot read the program {}: {}.", args.dol, error.message()));
  std::string reason;
  const auto dol = machine::parse_dol(*dol_file, {kGcnMem1Size, kGcnMem2Size}, reason);
  if (!dol) return failed_start(fmt::format("the program {} {}.", args.dol, reason));

  FsHandle fs;
  u64 profile_title = 0;
  if (args.nand) {
    char why[256] = {};
    fs.reset(wii_fs_mount_explained(args.nand->profile.c_str(), args.nand->uid, args.nand->gid, why, sizeof why));
    if (!fs) return failed_start(fmt::format("cannot mount the NAND profile {}: {}.", args.nand->profile, why));
    // The title the run acts as: the one whose user id and group the profile was mounted with.
    u64 boot_title = 0;
    if (wii_fs_boot_title(fs.get(), &boot_title)) {
      profile_title = boot_title;
      std::printf("{\"sablon_boot\":\"title\",\"title\":\"%016llx\"}\n", static_cast<unsigned long long>(boot_title));
    } else {
      std::printf("{\"sablon_boot\":\"title\",\"title\":null}\n");
    }
    std::fflush(stdout);
  }

  DspImages dsp_images;
  if (args.dsp && args.dsp->first != kDspHle) {
    std::string sentence;
    auto rom = read_exact(args.dsp->first, kDspRomBytes, "DSP ROM image", sentence);
    if (!rom) return failed_start(sentence);
    auto coef = read_exact(args.dsp->second, kDspCoefBytes, "DSP coefficient image", sentence);
    if (!coef) return failed_start(sentence);
    dsp_images.rom = std::move(*rom);
    dsp_images.coef = std::move(*coef);
  }

  // Scripted input is read before anything starts, so that a bad script harms nothing.
  std::optional<InputScript> script;
  if (const auto path = environment_text("SABLON_INPUT_SCRIPT")) {
    script = InputScript::load(*path, reason);
    if (!script) return failed_start(fmt::format("the input script {} {}.", *path, reason));
  }
  std::optional<u64> sync_cycle;
  if (const auto text = environment_text("SABLON_SYNC_CYCLES")) {
    sync_cycle = parse_sync_cycle(*text, reason);
    if (!sync_cycle) return failed_start(fmt::format("SABLON_SYNC_CYCLES: {}.", reason));
  }

  std::unique_ptr<machine::DiscImage> disc;
  if (args.disc) {
    std::string sentence;
    if (!read_exact(args.disc->common_key, kCommonKeyBytes, "common key", sentence)) return failed_start(sentence);
    disc = machine::DiscImage::open(args.disc->image, reason);
    if (!disc) return failed_start(fmt::format("the disc image {} {}.", args.disc->image, reason));
  }

  CpuHandle cpu{new CPUState{}};
  if (!cpu_init(cpu.get(), kGcnMem1Size, kGcnMem2Size)) {
    return failed_start("cannot reserve the guest's 24 MiB MEM1 and 64 MiB MEM2.");
  }
  auto wii = std::make_unique<WiiMachine>();
  wii->disc = disc.get();
  const DspImages* dsp = args.dsp ? &dsp_images : nullptr;
  std::string sentence;
  if (!boot_title(cpu.get(), wii.get(), *dol, *dol_file, args.ios_profile, fs.get(), args.watch_menu_return,
                  sentence)) {
    return failed_start(sentence);
  }
  // The hosted game's own mod; a title handed off to later is not the game.
  wii_home_menu_mod_bind(&wii->ios, args.disable_home_menu);

  std::unique_ptr<machine::GxSession> gx;
  if (args.gx) {
    machine::GxStartOptions options{args.gx->library, args.gx->data_dir, args.gx->cache_dir,
                                    environment_text("SABLON_WINDOW_TITLE").value_or(args.dol),
                                    environment_text("MORVIK_RENDER_HIDDEN") == "1"};
    options.boot_title = profile_title;
    if (args.window_frame) options.window = renderer_frame(*args.window_frame);
    if (args.committed) options.fullscreen = renderer_fullscreen(args.committed->fullscreen);
    std::string gx_error;
    machine::GxStartFailure gx_failure = machine::GxStartFailure::kNone;
    gx = machine::GxSession::start(options, wii.get(), gx_error, &gx_failure);
    if (!gx) {
      wii_machine_destroy(wii.get());
      return failed_start(gx_error + ".", graphics_failure_sentence(args.gx->library, gx_failure));
    }
    if (args.committed) {
      apply_window_settings(args.gx->library, *args.committed, args.window_frame.has_value(), gx->opened_fullscreen());
    }
  }
  if (!start_dsp(wii.get(), dsp, sentence)) {
    if (gx) gx->stop();
    wii_machine_destroy(wii.get());
    return failed_start(sentence);
  }
  std::unique_ptr<HostAudio> audio;
  if (args.dsp) {
    audio = std::make_unique<HostAudio>(HostAudioSettings::from_environment());
    wii->dsp.sink = HostAudio::sink;
    wii->dsp.sink_context = audio.get();
  }
  install_translated_pages(cpu.get());
  // The menu's channel grid keeps its places in the mounted profile.
  if (fs && profile_title == kWiiMenuTitle) wii_menu_grid_library_attach(fs.get());

  // Input recordings go to the user folder's diagnostics folder when the user switched them on there.
  if (const auto user = environment_text("SABLON_USER_DIR")) wii_diagnostics_configure(user->c_str());
  wii_diagnostics_begin(args.dol.c_str());
  platform::install_interrupt_handler();

  WiiControl* control = wii_control_start();
  FieldTick field_tick(wii.get(), gx.get(), !environment_text("SABLON_UNPACED"));
  field_tick.set_control(control);
  field_tick.set_script(std::move(script), sync_cycle);
  if (args.committed) field_tick.set_players(*args.committed);
  // Up to the first guest instruction.
  const u64 boot_ns = platform::monotonic_ns() - started;
  const machine::SliceLimits limits{args.max_cycles, args.stop_pc.value_or(~0u)};
  machine::RunEnd end = machine::run_slices(wii.get(), limits, field_tick.hooks());
  u32 ios = args.ios_profile;
  EarlierTitles earlier;
  while (end == machine::RunEnd::kHandOff && wii->ios.launch_pending) {
    // The launched title replaces this one in the same process; the renderer and its window stay.
    const WiiEsLaunchState& launch = wii->ios.launch;
    const std::vector<u8> program(launch.boot_content, launch.boot_content + launch.boot_size);
    const u64 title = launch.title_id;
    ios = launch_ios(launch, ios);
    std::printf("{\"sablon_launch\":\"title\",\"title\":\"%016llx\",\"ios\":%u,\"cycles\":%llu}\n",
                static_cast<unsigned long long>(title), ios, static_cast<unsigned long long>(cpu->cycles));
    std::fflush(stdout);
    const auto next = machine::parse_dol(program, {kGcnMem1Size, kGcnMem2Size}, reason);
    earlier.add(wii.get());
    wii_menu_grid_library_attach(nullptr);
    gcn_dsp_stop(wii.get());
    wii_machine_destroy(wii.get());
    const u64 cycles = cpu->cycles;
    std::memset(cpu->mem1, 0, cpu->mem1_size);
    std::memset(cpu->mem2, 0, cpu->mem2_size);
    cpu_reset(cpu.get());
    // Guest time runs on across the hand-off, so that the cycle limit covers the whole run.
    cpu->cycles = cycles;
    if (!next || !boot_title(cpu.get(), wii.get(), *next, program, ios, fs.get(), false, sentence)) {
      std::fprintf(stderr, "sablon-native: the hand-off to title %016llx failed: %s\n",
                   static_cast<unsigned long long>(title), next ? sentence.c_str() : reason.c_str());
      gcn_request_halt(cpu.get());
      break;
    }
    if (gx) gx->attach(wii.get());
    if (!start_dsp(wii.get(), dsp, sentence)) {
      std::fprintf(stderr, "sablon-native: the hand-off to title %016llx failed: %s\n",
                   static_cast<unsigned long long>(title), sentence.c_str());
      gcn_request_halt(cpu.get());
      break;
    }
    install_translated_pages(cpu.get());
    field_tick.attach(wii.get());
    end = machine::run_slices(wii.get(), limits, field_tick.hooks());
  }
  if (menu_return) *menu_return = wii_host_session_menu_requested(&wii->ios);
  int status = cpu->halt ? 1 : 0;
  // The renderer writes its output back before memory is dumped.
  if (gx && !gx->drain()) std::fputs("sablon-native: the renderer could not finish its work\n", stderr);

  if (args.mem1_output) {
    if (!platform::durable_replace(platform::path_from_utf8(*args.mem1_output), {cpu->mem1, cpu->mem1_size}, error)) {
      std::fprintf(stderr, "sablon-native: cannot write the MEM1 dump to %s: %s.\n", args.mem1_output->c_str(),
                   error.message().c_str());
      status = 2;
    }
  }
  // The capture is written before the end line, which reports the status it may change.
  if (audio) {
    wii->dsp.sink = nullptr;
    if (!audio->stop() && status == 0) status = 2;
  }
  wii_control_stop(control);
  wii_diagnostics_end();
  print_statistics(cpu.get(), wii.get(), earlier, end, status, platform::monotonic_ns() - started, boot_ns);
  gcn_dsp_stop(wii.get());
  wii_machine_destroy(wii.get());
  wii_menu_grid_library_attach(nullptr);
  fs.reset();
  if (gx && args.last_window_frame) {
    if (const auto frame = gx->window_frame()) {
      *args.last_window_frame =
          LauncherWindowFrame{frame->x, frame->y, static_cast<s32>(frame->width), static_cast<s32>(frame->height)};
    }
  }
  if (gx) gx->stop();
  gx.reset();
  wii.reset();
  disc.reset();
  cpu.reset();
  return status;
}

}  // namespace sablon::app
