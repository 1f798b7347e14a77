/*
 * Poses as a console's host for the launcher: it fills a complete descriptor and backs its
 * callbacks with fakes that answer from what a test has set up. A fake finds the current host
 * through a global pointer, records the call, waits while the test holds that name, then fills
 * outputs, reports progress and returns an answer. Answers, texts, records, holds and recorded
 * calls are keyed by callback name and guarded by one mutex, with one condition variable waking
 * both held callbacks and tests waiting for calls. Tests should set up answers before the call
 * that needs them.
 */
#include "launcher_host/launcher_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <tuple>
#include <type_traits>

namespace sablon::testing {
namespace {

// The fakes are plain functions with no object of their own, so this is how they reach the host.
// It is atomic because callbacks may run on a launcher worker thread while the test thread looks
// on.
std::atomic<LauncherTestHost*> g_current{nullptr};

// A callback's name as a template argument.
template <std::size_t N>
struct CallName {
  // N counts the terminating zero, so the copied text can be used directly as a C string.
  char text[N];
  constexpr CallName(const char (&s)[N]) { std::copy_n(s, N, text); }
};

// Turns one argument into the text kept in a HostCall. Strings keep their contents, numbers become
// decimal text and 0.5 becomes "0.5", while other pointers show only whether they were null, since
// addresses differ from run to run.
template <typename T>
std::string format_arg(T value) {
  if constexpr (std::is_same_v<T, const char*>) {
    return value ? std::string(value) : std::string("(null)");
  } else if constexpr (std::is_same_v<T, char*>) {
    // A writable buffer may hold nothing readable yet, so only its presence is recorded.
    return value ? "buf" : "null";
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "1" : "0";
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    return std::to_string(static_cast<long long>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
  } else {
    return value ? "ptr" : "null";
  }
}

// A pointer to a non-const struct is taken as an output to fill; a pointer to a const struct is an
// input and is left alone.
template <typename T>
constexpr bool is_out_record =
    std::is_pointer_v<T> && std::is_class_v<std::remove_pointer_t<T>> && !std::is_const_v<std::remove_pointer_t<T>>;

// Left undefined, so a fake can be made only for a plain function pointer type, through the
// specialization below.
template <CallName Name, typename F>
struct Fake;

template <CallName Name, typename R, typename... A>
struct Fake<Name, R (*)(A...)> {
  // Works out each argument's role from its type and position, so one body serves callbacks of
  // many shapes. The host's locks are taken inside the helpers one at a time, never across the
  // whole call, which lets other callbacks run while this one is held.
  static R call(A... args) {
    LauncherTestHost* host = LauncherTestHost::current();
    if (!host) {
      ADD_FAILURE() << "a launcher callback ran with no test host: " << Name.text;
      // Fails the test but still returns zero or null, so the launcher code that called can carry
      // on.
      if constexpr (!std::is_void_v<R>)
        return R{};
      else
        return;
    }
    const std::string name = Name.text;
    // Recorded before the wait, so a test can hold a name, wait for the call to arrive, look at
    // the launcher while it is blocked, and then release it.
    host->record_call(HostCall{name, {format_arg(args)...}});
    host->wait_while_held(name);

    std::tuple<A...> values(args...);
    TrelkLauncherCProgressFn progress = nullptr;
    void* job = nullptr;
    bool filled = false;
    long long index = -1;
    int buffer = 0;
    // The fold visits the arguments from left to right, and that order matters: an index has to
    // come before the record it selects, and a progress function before its job pointer.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (
          [&] {
            using T = std::tuple_element_t<I, std::tuple<A...>>;
            T& value = std::get<I>(values);
            if constexpr (std::is_same_v<T, TrelkLauncherCProgressFn>) {
              progress = value;
            } else if constexpr (std::is_same_v<T, void*>) {
              // Only the first void* after the progress function is the job; one that comes
              // earlier, such as a context, is passed over.
              if (progress && !job) job = value;
            } else if constexpr (std::is_same_v<T, int>) {
              // The first int that is not negative becomes the index. A getter called with
              // (context, 1, out) fills from record 1, and one without an int uses record 0.
              if (index < 0) index = value;
            } else if constexpr (std::is_same_v<T, char*>) {
              // A buffer is written only when an integer follows it, which is taken as its size.
              if constexpr (I + 1 < sizeof...(A)) {
                using Size = std::tuple_element_t<I + 1, std::tuple<A...>>;
                if constexpr (std::is_integral_v<Size>) {
                  host->write_out_text(name, buffer, value, static_cast<u64>(std::get<I + 1>(values)));
                }
              }
              // Buffers without a size are counted too, so the number given to out_text is the
              // position among all char* parameters, from 0.
              ++buffer;
            } else if constexpr (is_out_record<T>) {
              // The fill stands before the "or", so a second output record is still filled after
              // the first has succeeded.
              if (value) filled = host->fill_record(name, index < 0 ? 0 : index, value, sizeof(*value)) || filled;
            }
          }(),
          ...);
    }(std::index_sequence_for<A...>{});
    // Progress comes after the outputs and before the return, so the job hears its steps while the
    // callback is still running.
    if (progress) host->report_progress(name, progress, job);

    if constexpr (std::is_void_v<R>) {
      return;
    } else if constexpr (std::is_same_v<R, const char*>) {
      return host->text_answer(name);
    } else if constexpr (std::is_same_v<R, void*>) {
      // An opaque handle only has to be non-null, and the host's own address serves.
      return host;
    } else if constexpr (std::is_pointer_v<R>) {
      // Each callback has two static slots, so the pointers for index 0 and index 1 can be held
      // side by side. Higher indexes share slot 1, and a later call for the same slot overwrites
      // what an earlier pointer shows.
      static std::remove_const_t<std::remove_pointer_t<R>> slots[2];
      const long long slot = index < 0 ? 0 : std::min<long long>(index, 1);
      return host->fill_record(name, slot, &slots[slot], sizeof slots[slot]) ? &slots[slot] : nullptr;
    } else {
      long long value = 0;
      // A prepared answer wins over the rest. Without one, a filled record answers 1 and a count
      // answers its list's length: with two records under "rom_sources.get", "rom_sources.count"
      // gives 2, the getter gives 1 for index 1, and it gives 0 for index 2.
      if (host->next_answer(name, &value)) return static_cast<R>(value);
      if (filled) return static_cast<R>(1);
      return static_cast<R>(host->list_length(name));
    }
  }
};

// Counts answer the length of the list their getter fills.
const std::map<std::string, std::string>& list_of_count() {
  // A count that is missing here answers 0 however many records its getter has, unless the test
  // prepares an answer, so a new count and getter pair needs a row.
  static const std::map<std::string, std::string> pairs = {
      {"mods.package_count", "mods.package_get"},
      {"mods.package_version_count", "mods.package_version_get"},
      {"mods.feature_count", "mods.feature_get"},
      {"mods.feature_diagnostic_count", "mods.feature_diagnostic_get"},
      {"mods.resource_count", "mods.resource_get"},
      {"mods.catalog_diagnostic_count", "mods.catalog_diagnostic_get"},
      {"mods.preset_count", "mods.preset_get"},
      {"content.type_count", "content.type_get"},
      {"content.entry_count", "content.entry_get"},
      {"content.review_count", "content.review_get"},
      {"music.count", "music.get"},
      {"rom_sources.count", "rom_sources.get"},
      {"netplay.lobby_count", "netplay.get_lobby"},
      {"netplay.member_count", "netplay.get_member"},
      {"netplay.plan_count", "netplay.get_plan_entry"},
      {"netplay.lobby_chat_count", "netplay.lobby_chat_get"},
      {"netplay.server_chat_count", "netplay.server_chat_get"},
      {"netplay.players_online_count", "netplay.get_online_player"},
      {"netplay.queue_count", "netplay.get_queue"},
  };
  return pairs;
}

}  // namespace

const std::vector<LauncherConsole>& launcher_consoles() {
  // The first row doubles as the fallback for an unknown id. The number after the media word is
  // the card kind: 2 leads to memory card slots and the card service, 3 to the host's own cards.
  static const std::vector<LauncherConsole> consoles = {
      {"saturn", "SEGA SATURN", 2, "Disc", 0, true},
      {"cdi", "PHILIPS CD-I", 1, "Disc", 0, true},
      {"psvita", "PLAYSTATION VITA", 1, "Backup", 0, true},
      {"psp", "PSP", 1, "Game / VSH", 0, true},
      {"ps2", "PLAYSTATION 2", 2, "Disc", 0, false},
      {"dreamcast-bios", "DREAMCAST BIOS", 4, "BIOS", 3, false},
      {"psx", "PLAYSTATION", 8, "Disc", 2, true},
      {"snes", "SUPER NINTENDO", 8, "ROM", 1, false},
      {"n64", "NINTENDO 64", 4, "ROM", 1, false},
      {"genesis", "SEGA GENESIS", 6, "ROM", 1, false},
      {"gba", "GAME BOY ADVANCE", 1, "ROM", 1, false},
      {"nes", "NINTENDO ENTERTAINMENT SYSTEM", 4, "ROM", 1, false},
      {"gbc", "GAME BOY COLOR", 1, "ROM", 1, false},
      {"gb", "GAME BOY", 1, "ROM", 1, false},
      {"nds", "NINTENDO DS", 1, "ROM", 0, false},
      {"gamecube", "NINTENDO GAMECUBE", 4, "disc image", 3, true},
      {"wii", "NINTENDO WII", 4, "Game", 0, false},
      {"3ds", "NINTENDO 3DS", 1, "Cartridge", 0, false},
      {"3do", "3DO", 1, "Disc", 1, false},
      {"smsgg", "MASTER SYSTEM", 1, "ROM", 0, false},
      {"dreamcast", "SEGA DREAMCAST", 4, "Disc", 3, true},
      {"vb", "VIRTUAL BOY", 4, "ROM", 1, false},
  };
  return consoles;
}

// The console is chosen first because fill_descriptor branches on it. The host that was current is
// remembered, so hosts can be nested.
LauncherTestHost::LauncherTestHost(std::string_view console_id) {
  const auto& consoles = launcher_consoles();
  const auto found =
      std::find_if(consoles.begin(), consoles.end(), [&](const LauncherConsole& c) { return console_id == c.id; });
  if (found == consoles.end()) {
    ADD_FAILURE() << "no launcher console has the id " << console_id;
    // The test has already failed here; a real row still gives the rest of the setup something
    // valid to read.
    console_ = consoles.front();
  } else {
    console_ = *found;
  }
  previous_ = g_current.exchange(this);
  wire_fakes();
  fill_descriptor();
}

// Gives the place back only if this host still holds it, so destroying an outer host does not
// displace a newer one. The local copy is needed because a failed exchange writes the current
// pointer into it.
LauncherTestHost::~LauncherTestHost() {
  LauncherTestHost* self = this;
  g_current.compare_exchange_strong(self, previous_);
}

// Null when no host is alive, which the fakes report as a test failure.
LauncherTestHost* LauncherTestHost::current() { return g_current.load(); }

#include "launcher_host/launcher_host_fakes.inc"

// Describes a host with nearly every feature on, so that tests switch off what they don't want.
// The descriptor mostly holds pointers into this object, so it is valid only while the host lives
// at the same address.
void LauncherTestHost::fill_descriptor() {
  const std::string id = console_.id;
  const bool wii = id == "wii";
  const bool host_cards_kind = console_.card_kind == 3;
  TrelkLauncherCConfig& c = config;

  // These lists back the pointers handed out below. Their counts are written out separately, so a
  // list that grows or shrinks needs its count changed too.
  lists_[0] = {"*.img", "*.bin"};
  lists_[1] = {"English", "Deutsch"};
  lists_[2] = {"Standard", "Wide"};
  lists_[3] = {"Software", "OpenGL"};
  lists_[4] = {"software", "opengl"};
  lists_[5] = {"Single", "Split"};
  lists_[6] = {"Local", "Online"};
  lists_[7] = {"*.wad"};
  lists_[8] = {"*.bin", "*.key", "*.txt"};
  lists_[9] = {"*.bios"};
  lists_[10] = {"Native", "2x", "3x"};
  lists_[11] = {"Nearest", "Bilinear"};
  lists_[12] = {"Turbo", "Slow"};
  lists_[13] = {"Speakers", "Headphones"};
  lists_[14] = {"Small", "Large"};
  lists_[15] = {"Microphone A", "Microphone B"};

  c.title = "Test Game";
  c.region = "USA";
  c.expected_crc32 = 0x12345678;
  c.has_expected_crc32 = 1;
  c.expected_sha256 = sha256_;
  c.expected_sha256_count = 1;
  // Static because the descriptor keeps the pointer after this function returns.
  static const char* const sha1[] = {"0123456789abcdef0123456789abcdef01234567"};
  c.expected_sha1 = sha1;
  c.expected_sha1_count = 1;
  c.cap_widescreen = 1;
  c.players = console_.players;
  c.cap_msu1 = id == "snes";
  c.image_patterns = lists_[0].data();
  c.msu1_patch_path = "msu1.ips";
  c.native_save_path = "game.sav";
  c.console_name = console_.console_name;
  c.console_id = wii ? nullptr : console_.id;
  c.settings_path = "config.ini";
  c.keybinds_path = "";
  c.cap_pad_modes = id == "psx";
  c.cap_pad_mode_buttons = id == "psx";
  c.default_pad_mode = 1;
  c.aspect_mask = 6;
  c.cap_window_size = c.cap_renderer = c.cap_internal_resolution = 1;
  c.cap_texture_filter = c.cap_texture_filter_list = c.cap_screen_kind = c.cap_interp_fps = 1;
  c.cap_audio_options = c.cap_display_extras = 1;
  c.bios_applies = id == "psx" || id == "saturn" || id == "ps2" || id == "dreamcast";
  c.media_noun = wii ? "Game WAD" : console_.media_word;
  c.languages = lists_[1].data();
  c.language_count = 2;
  c.boxart_path = "";
  c.view_modes = lists_[2].data();
  c.view_mode_count = 2;
  c.audio_note = "Audio note";
  c.audio_outputs = lists_[13].data();
  c.audio_output_count = 2;
  c.renderer_labels = lists_[3].data();
  c.renderer_count = 2;
  c.renderer_ids = lists_[4].data();
  c.renderer_note = "Renderer note";
  c.pak_port_count = id == "n64" ? 4 : 0;
  c.cap_controller_extras = 1;
  c.cap_keyboard_mouse = 1;
  c.cap_integer_scale = c.cap_hdpack = 1;
  c.password_file = "password.txt";
  c.password_label = "Password";
  c.password_record_path = "save.bin";
  c.password_title = "Game password";
  c.password_file_size = 2048;
  c.password_offset = 16;
  c.cap_zapper = id == "nes";
  c.cap_solar = id == "gba";
  c.cap_adaptive_view = 1;
  // The capability and the callback table go together: wii has neither, the other consoles have
  // both.
  c.cap_netplay = !wii;
  c.netplay = wii ? nullptr : &netplay;
  c.netplay_lobby_message = "Welcome";
  c.media_import_button = wii ? "Import game WAD" : "Import";
  c.media_import_note = "Import note";
  c.rom_cfg_path = wii ? "game-wad.cfg" : "rom.cfg";
  // The contexts all carry this host, though the fakes reach it through current() and do not read
  // them.
  c.persist_context = this;
  c.mod_provider = &mods;
  c.cap_gyro = 1;
  c.cap_scaling_filter = c.cap_affine_filter = 1;
  c.display_layouts = lists_[5].data();
  c.display_layout_count = 2;
  c.media_name = wii ? "Game files" : "Game media";
  c.disc_prepare_busy_text = "Preparing";
  c.disc_prepare_done_text = "Prepared";
  c.rebuild_busy_text = "Building";
  c.rebuild_done_text = "Built";
  c.pgo_busy_text = "Optimizing";
  c.pgo_done_text = "Optimized";
  c.fmv_timing_busy_text = "Timing";
  c.fmv_timing_done_text = "Timed";
  c.cap_rewind = c.cap_vsync = 1;
  c.view_mode_title = "View mode";
  c.view_mode_tooltip = "View mode tooltip";
  // Settings and defaults start out equal here, so a difference in these three values shows that
  // something changed them.
  defaults.window_scale = settings.window_scale = 2;
  defaults.volume = settings.volume = 80;
  defaults.audio_freq = settings.audio_freq = 48000;
  c.settings_defaults = &defaults;
  c.host_shortcut_hint = "Shortcut hint";
  c.host_shortcut_note = "Shortcut note";
  c.cap_host_bindings = wii || id == "gamecube";
  shortcuts_[0] = {"Fast forward", "Hold to speed up"};
  shortcuts_[1] = {"Rewind", "Hold to rewind"};
  c.host_shortcuts = shortcuts_;
  c.cap_host_shortcuts = 2;
  c.cap_identity = 1;
  c.identity_info = "Identity note";
  c.cap_shader = c.cap_fmv_filter = 1;
  // Only the first shortcut is given default bindings here; nothing is assigned for the second.
  shortcut_keys_[0] = 43;
  shortcut_pads_[0] = bind_pad_button(4);
  c.host_shortcut_default_keys = shortcut_keys_;
  c.host_shortcut_default_pads = shortcut_pads_;
  c.fast_forward_min = 2;
  c.fast_forward_max = 8;
  c.cap_rom_patch = !wii;
  c.rom_patch_note = "Patch note";
  c.patch_cache_dir = "patches";
  c.expected_patched_sha1 = "";
  // Only disc consoles get a set. The third disc has an empty label, which exercises the case of a
  // disc without a name.
  if (console_.disc_based) {
    discs_[0] = {1, "Disc 1", "game (Disc 1).cue"};
    discs_[1] = {2, "Disc 2", "game (Disc 2).cue"};
    discs_[2] = {3, "", "game (Disc 3).cue"};
    c.disc_set = discs_;
    c.disc_set_count = 3;
  }
  c.icon_path = "icon.png";
  c.cap_virtual_stylus = id == "nds" || id == "3ds";
  c.cap_frame_blend = c.cap_run_ahead = 1;
  c.cap_display_aspect = !wii;
  c.cap_open_launcher_hotkey = c.cap_scanlines = 1;
  c.netplay_modes = lists_[6].data();
  c.netplay_mode_count = 2;
  c.image_filters = wii ? lists_[7].data() : lists_[0].data();
  c.image_filter_count = wii ? 1 : 2;
  c.image_filter_text = wii ? "Original WiiWare game (*.wad)" : "Game images";
  c.bios_note = "BIOS note";
  c.bios_filters = lists_[9].data();
  c.bios_filter_count = 1;
  c.bios_filter_text = "BIOS image";
  c.bios_context = this;
  c.host_persists_selection = wii;
  // Values and labels are matched by position: "2x" at index 1 stands for the value 2.
  internal_resolution_values_[0] = 1;
  internal_resolution_values_[1] = 2;
  internal_resolution_values_[2] = 3;
  c.internal_resolution_labels = lists_[10].data();
  c.internal_resolution_values = internal_resolution_values_;
  c.internal_resolution_count = 3;
  c.internal_resolution_note = "Resolution note";
  c.cap_render_pipeline = 1;
  c.bios_prepare_title = "Prepare BIOS";
  c.bios_prepare_note = "BIOS preparation note";
  c.bios_prepare_button = "Prepare";
  c.bios_prepare_busy_text = "Compiling BIOS";
  c.bios_prepare_done_text = "BIOS ready";
  c.host_shortcut_mask_entry = 0;
  texture_filter_values_[0] = 0;
  texture_filter_values_[1] = 1;
  c.texture_filter_labels = lists_[11].data();
  c.texture_filter_values = texture_filter_values_;
  c.texture_filter_count = 2;
  // The first image repeats the CRC-32 and SHA-1 expected above. The second is known only by
  // another CRC-32 and carries a different message, so tests can meet both kinds of match.
  accepted_[0] = {"Good dump", "", "0123456789abcdef0123456789abcdef01234567", "12345678", 1, "Supported"};
  accepted_[1] = {"Old dump", "", "", "87654321", 0, "Needs the newer release"};
  c.accepted_images = accepted_;
  c.accepted_image_count = 2;
  c.image_hint_text = "Use your own dump.";
  c.describe_image_context = this;
  c.fast_forward_step = 1;
  c.artwork_gallery = "";
  c.cap_save_extras = 1;
  c.save_panel_hook = &ext;
  c.cap_vrr = 1;
  // Slots and the card service further down depend on the same card kind, so a console has both or
  // neither.
  c.memcard_slots = console_.card_kind == 2 ? 2 : 0;
  c.native_save_context = this;
  c.image_load_context = this;
  c.cap_ps1_mouse = c.cap_guncon = c.cap_negcon = id == "psx";
  c.cap_automatic_quality = c.cap_record_replay = 1;
  c.record_replay_tooltip = "Record a replay";
  c.cover_id = "https://covers.invalid/{serial}.jpg";
  c.cap_screenshot_hotkey = 1;
  c.interp_fps_max = 144;
  c.cap_tpak = id == "n64";
  c.port_mask = 0;
  fixed_controller.port = 1;
  fixed_controller.title = "Fixed controller";
  fixed_controller.label = "Device";
  fixed_controller.description = "A controller the host fixes";
  fixed_controller.image_path = "controller.png";
  fixed_controller.choice_label = "Microphone";
  fixed_controller.choices = lists_[15].data();
  fixed_controller.choice_count = 2;
  // The descriptor holds the address of the host's own index, so a choice written through it lands
  // in this object.
  fixed_controller.choice_index = &fixed_choice_;
  fixed_controller.context = this;
  c.fixed_controller = &fixed_controller;
  session.context = this;
  session.kind = 0;
  c.netplay_session = &session;
  c.native_save_size = 0;
  card_slots_[0] = {"Slot A", "No card", lists_[0].data(), 2, "Card files"};
  card_slots_[1] = {"Slot B", "No card", lists_[0].data(), 2, "Card files"};
  host_cards.slots = card_slots_;
  host_cards.slot_count = 2;
  host_cards.context = this;
  host_cards.switchable = 1;
  // The card table is filled for each console but offered only for card kind 3; a test may still
  // point another descriptor at it.
  c.host_cards = host_cards_kind ? &host_cards : nullptr;
  c.dlc_import_context = this;
  c.dlc_source_path = "";
  c.dlc_status_text = "";
  c.dlc_filters = lists_[7].data();
  c.dlc_filter_count = 1;
  c.dlc_filter_text = wii ? "Original Wii downloadable content (*.wad)" : "DLC pack";
  c.media_label = wii ? "Game WAD" : "Game media";
  c.media_status_text = wii ? "Game files have not been imported." : "Not prepared.";
  c.media_help_text = wii ? "Select the original retail game WAD. Its data is imported automatically." : "Help";
  peripheral_choices_[0] = {"None", 0};
  peripheral_choices_[1] = {"Keyboard", 0};
  peripheral_choices_[2] = {"Storage image", 1};
  const char* const peripheral_names[3] = {"USB 1", "USB 2", "SD Card"};
  // The three ports share one table of choices, so changing an entry there changes it for all of
  // them.
  for (int i = 0; i < 3; ++i) {
    peripherals[i].name = peripheral_names[i];
    peripherals[i].choices = peripheral_choices_;
    peripherals[i].choice_count = 3;
  }
  c.cap_peripherals = 1;
  c.peripheral_heading = wii ? "Wii Peripherals" : "Peripherals";
  c.peripherals = peripherals;
  c.peripheral_count = 3;
  c.peripheral_context = this;
  msu1_packs_[0] = {"pack-a", "Pack A"};
  msu1_packs_[1] = {"pack-b", "Pack B"};
  c.msu1_packs = msu1_packs_;
  c.msu1_pack_count = 2;
  c.cap_audio_extra = 1;
  content.context = this;
  content.description = "Custom content";
  c.custom_content = &content;
  music.context = this;
  music.note = "Music note";
  music.pack_type_id = "music-pack";
  music.folder_type_id = "music-folder";
  c.audio_extra = &music;
  c.player_count_override = 0;
  c.extra_button_labels = lists_[12].data();
  // The labels are set for each console and the count decides whether they apply: psx gets 0, snes
  // gets 2.
  c.extra_button_count = wii || id == "psx" || id == "ps2" || id == "genesis" ? 0 : 2;
  rom_sources.context = this;
  c.rom_sources = &rom_sources;
  save_import.context = this;
  c.save_import = &save_import;
  c.media_key_title = wii ? "Wii common key" : "Console keys";
  c.media_key_help = "Key help";
  c.media_key_filters = lists_[8].data();
  c.media_key_filter_count = 3;
  c.media_key_filter_text = wii ? "Wii common key (*.bin; *.key; *.txt)" : "Key files";
  // The buffer belongs to the host and travels with its full size, so both have to change
  // together.
  c.media_key_path = media_key_path;
  c.media_key_path_size = sizeof media_key_path;
  c.media_key_required = wii;
  c.media_key_present = 0;
  // Passed by address, like the installed DLC count below, so a test can change the value later
  // and the descriptor shows it without being filled again.
  c.advanced_flag = &advanced_flag;
  c.media_source_path = "";
  c.dlc_installed_count = &dlc_installed;
  card_service.version = kTrelkCardServiceVersion;
  c.card_service = console_.card_kind == 2 ? &card_service : nullptr;
  c.credits_text = "Credits";
  c.display_sizes = lists_[14].data();
  c.display_size_count = 2;
  c.named_bios_file = id == "psx" ? "scph1001.bin" : nullptr;
  c.msu1_prompt = "Write an MSU-1 copy of this image?";
  // The descriptor already holds the addresses of these tables, so filling them after it still
  // reaches the launcher.
  mods.context = this;
  mods.package_extension = ".zip";
  mods.package_type_label = "Mod package";
  netplay.context = this;
  ext.context = this;
  ext.cartridges = &cartridges;
  cartridges.context = this;
  cartridges.note = "Cartridge library";
  rom_sources.context = this;
}

// Wakes the threads in wait_for_calls, which then count the calls again.
void LauncherTestHost::record_call(HostCall call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
  changed_.notify_all();
}

// Returns a copy, so the caller can go through it while other threads go on recording.
std::vector<HostCall> LauncherTestHost::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// The calls keep the order in which they were recorded.
std::vector<HostCall> LauncherTestHost::calls(std::string_view name) const {
  std::lock_guard lock(mutex_);
  std::vector<HostCall> named;
  for (const HostCall& call : calls_) {
    if (call.name == name) named.push_back(call);
  }
  return named;
}

std::size_t LauncherTestHost::count(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return std::count_if(calls_.begin(), calls_.end(), [&](const HostCall& call) { return call.name == name; });
}

// Later counts start from zero, and wait_for_calls then needs new calls to be satisfied. Prepared
// answers, records and holds stay.
void LauncherTestHost::clear_calls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

// Returns once at least n calls by this name are on record, including ones made before the wait
// began. It has no timeout, so a call that never comes blocks the test. A recorded call may not
// have finished, as it is recorded before it can be held.
void LauncherTestHost::wait_for_calls(std::string_view name, std::size_t n) const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    return static_cast<std::size_t>(std::count_if(calls_.begin(), calls_.end(),
                                                  [&](const HostCall& call) { return call.name == name; })) >= n;
  });
}

// Stays in force for later calls until another value replaces it.
void LauncherTestHost::answer(std::string_view name, long long value) {
  std::lock_guard lock(mutex_);
  sticky_[std::string(name)] = value;
}

// Used up by one call and taken ahead of the lasting answer. After answer(name, 1) and
// answer_once(name, 0), the next call returns 0 and the ones after it 1.
void LauncherTestHost::answer_once(std::string_view name, long long value) {
  std::lock_guard lock(mutex_);
  queued_[std::string(name)].push_back(value);
}

// Replacing the text ends the life of a pointer the launcher got earlier for the same name.
void LauncherTestHost::answer_text(std::string_view name, std::string text) {
  std::lock_guard lock(mutex_);
  texts_[std::string(name)] = std::move(text);
}

// k picks the char* parameter, counted from 0, so one callback can fill several buffers with
// different texts.
void LauncherTestHost::out_text(std::string_view name, int k, std::string text) {
  std::lock_guard lock(mutex_);
  out_texts_[std::string(name)][k] = std::move(text);
}

// The getter then finds nothing and the count paired with it falls back to 0, unless an answer was
// prepared for them.
void LauncherTestHost::clear_records(std::string_view name) {
  std::lock_guard lock(mutex_);
  records_.erase(std::string(name));
}

// Replaces earlier steps for the name. They are played on each call that takes a progress
// function, not just once.
void LauncherTestHost::progress(std::string_view name, std::vector<std::pair<float, std::string>> steps,
                                bool own_thread) {
  std::lock_guard lock(mutex_);
  progress_[std::string(name)] = {std::move(steps), own_thread};
}

// Stops calls that have not yet passed their wait; one already beyond it runs on. Each hold needs
// a release, or the callback's thread stays blocked.
void LauncherTestHost::hold(std::string_view name) {
  std::lock_guard lock(mutex_);
  held_[std::string(name)] = true;
}

void LauncherTestHost::release(std::string_view name) {
  std::lock_guard lock(mutex_);
  held_[std::string(name)] = false;
  // The condition is shared by all names, so every waiter wakes and checks its own name before it
  // goes on.
  changed_.notify_all();
}

void LauncherTestHost::wait_while_held(const std::string& name) {
  std::unique_lock lock(mutex_);
  // Waiting gives up the mutex, so the test can still read calls and release the name meanwhile.
  changed_.wait(lock, [&] {
    const auto it = held_.find(name);
    return it == held_.end() || !it->second;
  });
}

// Returns false when nothing was prepared, which leaves the fake to derive its result. That keeps
// a prepared 0 distinct from no answer at all.
bool LauncherTestHost::next_answer(const std::string& name, long long* value) {
  std::lock_guard lock(mutex_);
  if (auto queued = queued_.find(name); queued != queued_.end() && !queued->second.empty()) {
    *value = queued->second.front();
    queued->second.pop_front();
    return true;
  }
  if (auto sticky = sticky_.find(name); sticky != sticky_.end()) {
    *value = sticky->second;
    return true;
  }
  return false;
}

// The pointer refers to text stored in the host and is used after the lock is gone, so the text
// must stay unchanged while the launcher reads it.
const char* LauncherTestHost::text_answer(const std::string& name) {
  std::lock_guard lock(mutex_);
  const auto it = texts_.find(name);
  return it == texts_.end() ? nullptr : it->second.c_str();
}

void LauncherTestHost::write_out_text(const std::string& name, int k, char* buffer, u64 size) {
  // A null or empty buffer has no room even for the terminator.
  if (!buffer || size == 0) return;
  std::lock_guard lock(mutex_);
  const auto it = out_texts_.find(name);
  if (it == out_texts_.end()) return;
  const auto text = it->second.find(k);
  if (text == it->second.end()) return;
  // Leaves room for the terminator and cuts what does not fit: "Backup" in a buffer of 4 becomes
  // "Bac".
  const u64 length = std::min<u64>(text->second.size(), size - 1);
  std::memcpy(buffer, text->second.data(), length);
  buffer[length] = '\0';
}

// Returns false and leaves the output untouched when no record stands at the index, which is how a
// getter reports the end of its list.
bool LauncherTestHost::fill_record(const std::string& name, long long index, void* out, std::size_t size) {
  std::lock_guard lock(mutex_);
  const auto it = records_.find(name);
  if (it == records_.end() || index < 0 || index >= static_cast<long long>(it->second.size())) return false;
  const std::vector<u8>& bytes = it->second[static_cast<std::size_t>(index)];
  // Copies no more than either side holds, so bytes of the output beyond a shorter record keep
  // their old values.
  std::memcpy(out, bytes.data(), std::min(size, bytes.size()));
  return true;
}

long long LauncherTestHost::list_length(const std::string& name) const {
  // The table of pairs does not change once built, so it is read before the lock is taken.
  const auto pair = list_of_count().find(name);
  if (pair == list_of_count().end()) return 0;
  std::lock_guard lock(mutex_);
  const auto it = records_.find(pair->second);
  return it == records_.end() ? 0 : static_cast<long long>(it->second.size());
}

void LauncherTestHost::report_progress(const std::string& name, TrelkLauncherCProgressFn fn, void* job) {
  std::vector<std::pair<float, std::string>> steps;
  bool own_thread = false;
  {
    std::lock_guard lock(mutex_);
    const auto it = progress_.find(name);
    if (it == progress_.end()) return;
    steps = it->second.first;
    own_thread = it->second.second;
  }
  auto run = [&] {
    // An empty step text is passed as null, which lets a test report a fraction without a message.
    for (const auto& [fraction, text] : steps) fn(job, fraction, text.empty() ? nullptr : text.c_str());
  };
  if (own_thread) {
    // Joined at once, so the steps arrive from another thread yet all of them are in before the
    // callback returns, while the captured locals and the job are still in use.
    std::thread reporter(run);
    reporter.join();
  } else {
    run();
  }
}

}  // namespace sablon::testing
