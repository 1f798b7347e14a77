// Building the record at the start of a launcher run: the host's values, texts, tables and callbacks
// copied in, the profile chosen, the settings copy brought in line with what the host offers, the
// game image chosen, and the setup wizard and netplay pages opened when the host asks for them.
#include <algorithm>
#include <filesystem>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"
#include "platform/path_text.hpp"

namespace {

// Row i of the binding list shows entry i, so the order here must follow the button order of the
// profiles. fill_binding_texts tests against 12, the length of this table, and rows past it show
// kUnbound.
constexpr const char* kP1Defaults[12] = {"Up", "Down", "Left", "Right", "X",     "Z",
                                         "S",  "A",    "D",    "C",     "Enter", "RShift"};
constexpr const char* kUnbound = "(unbound)";

bool flag(s32 value) { return value != 0; }

// Stores the folder part of the settings path up to the file name, or the current directory when
// the path is a bare name. The result stays empty when the path is empty, when the directory can't
// be read, or when the text would not fit.
void fill_user_dir(LauncherModel* m, const char* settings_path) {
  m->user_dir[0] = '\0';
  if (lm_empty(settings_path)) return;
  const char* name = lm_file_name_part(settings_path);
  if (name != settings_path) {
    const u64 folder = static_cast<u64>(name - settings_path);
    // A folder that is too long leaves the text empty; a cut one would name a different folder.
    if (folder <= sizeof m->user_dir - 1) {
      std::memcpy(m->user_dir, settings_path, folder);
      m->user_dir[folder] = '\0';
    }
    return;
  }
  // The error_code overload reports a failure through the variable instead of throwing, so a
  // missing directory just leaves the text empty.
  std::error_code error;
  const std::string current = sablon::platform::path_to_utf8(std::filesystem::current_path(error));
  if (error || current.empty()) return;
  const char* cwd = current.c_str();
  const u64 n = current.size();
  const bool ends = cwd[n - 1] == '/' || cwd[n - 1] == '\\';
  // Counts the separator that may have to be added: "/home" is 5 bytes and needs 6, while "/"
  // already ends in one and needs 1. The terminator has its own byte beyond that.
  if (n + (ends ? 0 : 1) > sizeof m->user_dir - 1) return;
  std::memcpy(m->user_dir, cwd, n);
  if (!ends) m->user_dir[n] = '/';
  m->user_dir[n + (ends ? 0 : 1)] = '\0';
}

// First pass over the settings copy. It runs before a profile is chosen, so it may use only the
// capabilities and counts already in the record; whatever depends on the profile waits for
// normalize_second.
void normalize_first(LauncherModel* m) {
  LauncherSettings& s = m->settings;
  // With a mode count of 0 every value fails the test, so the mode becomes 0.
  if (s.netplay_mode < 0 || s.netplay_mode >= m->netplay_mode_count) s.netplay_mode = 0;
  reinterpret_cast<char*>(&s)[sizeof s - 1] = '\0';
  s.reserved_tail[sizeof s.reserved_tail - 1] = '\0';
  // Every text of the record is terminated, whatever the host handed in.
  auto end = [](auto& text) { text[sizeof text - 1] = '\0'; };
  // The lambda takes each array by reference, so sizeof is its full capacity. A text that fills
  // its array loses its last character. This has to precede the string reads further down and in
  // netplay_screen_defaults.
  end(s.msu1_dir), end(s.audio_device), end(s.netplay_name), end(s.shader), end(s.renderer), end(s.bios_path);
  for (auto& t : s.controller_guid) end(t);
  for (auto& t : s.controller_identity) end(t);
  for (auto& t : s.controller_name) end(t);
  for (auto& t : s.memcard_path) end(t);
  for (auto& t : s.tpak_rom_path) end(t);
  for (auto& t : s.tpak_save_path) end(t);
  end(s.rom_patch_path), end(s.rom_patch_source), end(s.rom_patch_sha1), end(s.rom_patch_crc32);
  end(s.msu1_pack), end(s.solar_zip), end(s.solar_country), end(s.hdpack_dir);
  // The setting counts discs from 1 and the selection from 0. With three discs, 2 selects 1, 0 is
  // raised to 0 and 9 is lowered to 2. The test for no discs comes first because std::clamp needs
  // a lower bound that is not above the upper one.
  m->disc_selected = m->disc_count < 1 ? -1 : std::clamp(s.boot_disc_number - 1, 0, m->disc_count - 1);
  lm_normalize_rewind(&s);
  if (m->cap_rom_patch) {
    // A patch can't stay on without a path; launcher_model_can_launch refuses that pair.
    if (s.rom_patch_path[0] == '\0') s.rom_patch_enabled = 0;
    s.rom_patch_enabled = s.rom_patch_enabled != 0 ? 1 : 0;
  } else {
    s.rom_patch_enabled = 0;
    s.rom_patch_path[0] = '\0';
  }
  // These three texts are emptied at every start, whatever the saved settings held.
  s.rom_patch_source[0] = '\0';
  s.rom_patch_sha1[0] = '\0';
  s.rom_patch_crc32[0] = '\0';
  s.fast_forward_shortcut_mode = s.fast_forward_shortcut_mode != 0 ? 1 : 0;
  // Zero and negative speeds take the minimum, and others are clamped. Without a host both limits
  // are 2, so the speed is 2.
  s.fast_forward_speed = s.fast_forward_speed <= 0
                             ? m->fast_forward_min
                             : std::clamp(s.fast_forward_speed, m->fast_forward_min, m->fast_forward_max);
  if (m->cap_scaling_filter) {
    s.linear_filtering = s.linear_filtering != 0 ? 1 : 0;
    // The two filters exclude each other, and linear filtering wins when both are set.
    if (s.linear_filtering != 0) s.sharp_fractional = 0;
  }
  if (m->cap_frame_blend) s.frame_blend = s.frame_blend != 0 ? 1 : 0;
  if (m->cap_run_ahead) s.run_ahead = std::clamp(s.run_ahead, 0, 4);
  // Kept only when the host offers recording and no game is running; the whole && chain is the
  // condition of the ?: operator.
  s.record_replay = m->cap_record_replay && !m->in_game && s.record_replay > 0 ? 1 : 0;
  std::memset(s.netplay_match, 0, sizeof s.netplay_match);
  s.adaptive_view = m->cap_adaptive_view && s.adaptive_view != 0 ? 1 : 0;
  // The sign decides here: -1 gives 0, while 0 and 1 both give 1.
  for (auto& enabled : s.memcard_enabled) enabled = enabled >= 0 ? 1 : 0;
}

// Records a default for each host shortcut and gives it to entries that are still 0. The host's
// tables count only when both are present; otherwise the incoming settings serve as their own
// defaults and the filling changes nothing.
void fill_shortcut_defaults(LauncherModel* m, const TrelkLauncherCConfig& h) {
  LauncherSettings& s = m->settings;
  const int n = m->host_shortcut_count;
  const bool host_defaults = h.host_shortcut_default_keys != nullptr && h.host_shortcut_default_pads != nullptr;
  for (int i = 0; i < n; ++i) {
    m->host_shortcut_default_key[i] = host_defaults ? h.host_shortcut_default_keys[i] : s.host_shortcut_key[i];
    m->host_shortcut_default_pad[i] = host_defaults ? h.host_shortcut_default_pads[i] : s.host_shortcut_pad[i];
    // 0 means unassigned: with a default of 30, a stored 0 becomes 30 and a stored 44 stays.
    if (s.host_shortcut_key[i] == 0) s.host_shortcut_key[i] = m->host_shortcut_default_key[i];
    if (s.host_shortcut_pad[i] == 0) s.host_shortcut_pad[i] = m->host_shortcut_default_pad[i];
  }
}

// Fills the edit fields of the netplay pages. It needs the player name terminated by
// normalize_first, and it also runs without a host, where the netplay table is null.
void netplay_screen_defaults(LauncherModel* m) {
  LauncherSettings& s = m->settings;
  const TrelkLauncherCNetplayCallbacks* net = m->netplay;
  if (s.netplay_name[0] == '\0' && net != nullptr && net->default_player_name != nullptr) {
    char name[64];
    lm_copy(name, net->default_player_name(net->context));
    lm_copy(s.netplay_name, name);
  }
  lm_copy(m->name_dialog_edit, s.netplay_name);
  if (net != nullptr && net->account_name != nullptr) lm_copy(m->account_text, net->account_name(net->context));
  // The lobby name is built from the player name, "Ann" giving "Ann's Lobby". An empty name leaves
  // the field as it was.
  if (s.netplay_name[0] != '\0')
    std::snprintf(m->host_lobby_name, sizeof m->host_lobby_name, "%s's Lobby", s.netplay_name);
  lm_copy(m->preferred_port, "7777");
  lm_copy(m->host_ip, "Detecting...");
  lm_copy(m->join_address, "127.0.0.1");
  lm_copy(m->join_port, "7777");
  m->selected_lobby = -1;
  // The same 6 that start_netplay uses when the host's own default is below 2.
  m->lobby_input_delay = 6;
  m->lobby_manual_delay = false;
  m->lobby_rollback_window = 10;
  m->lobby_manual_window = false;
  // Only a starting value: fix_room_size and start_netplay may replace it with the host's answer.
  m->lobby_option = true;
}

// Looks the profile up by console name and, failing that, infers one from the capabilities. The
// fallback flag tells fix_players_and_rows that the profile was inferred, which rules out extra
// button rows.
const LauncherSystemProfile* choose_profile(const LauncherModel* m, bool* fallback) {
  *fallback = false;
  if (const LauncherSystemProfile* p = lm_profile_for_name(m->console_name)) return p;
  *fallback = true;
  if (m->cap_pad_modes) return lm_profile_psx();
  // SNES is inferred only when pad modes, window size, renderer choice, BIOS and internal
  // resolution are all absent. Any one of them leads to the PSX profile.
  if (!m->cap_window_size) {
    if (m->cap_renderer) return lm_profile_psx();
    if (!m->bios_applies && !m->cap_internal_resolution) return lm_profile_snes();
  }
  return lm_profile_psx();
}

// Fits the host's extra buttons and player count to the chosen profile. fix_room_size and
// fill_binding_texts read the results, so they run later.
void fix_players_and_rows(LauncherModel* m, bool fallback) {
  const LauncherSystemProfile* p = m->system_profile;
  const bool takes_extra = !fallback && std::strcmp(p->console_id, "psx") != 0 &&
                           std::strcmp(p->console_id, "ps2") != 0 && std::strcmp(p->console_id, "genesis") != 0;
  const bool extra = m->cap_host_bindings && m->extra_button_labels != nullptr && m->extra_button_count >= 1 &&
                     takes_extra && p->button_count < kLauncherBindingRows;
  if (extra) {
    // Profile buttons and extras share kLauncherBindingRows rows. A 12-button profile leaves that
    // number minus 12 for extras, and the condition above has made sure at least one is left.
    m->extra_button_count = std::min(m->extra_button_count, kLauncherBindingRows - p->button_count);
  } else {
    // Label pointer and count are cleared together, so the row total in fill_binding_texts falls
    // back to the profile's own buttons.
    m->extra_button_labels = nullptr;
    m->extra_button_count = 0;
  }
  m->start_from_available = extra && p->start_from != 0;
  m->start_entry_count = 0;
  m->start_selected = -1;
  // A host override goes past the profile's limit and is held only by kLauncherMaxPlayers. Without
  // it the profile can lower the count but not raise it: 5 players on a profile with a maximum of
  // 2 become 2.
  if (m->player_count_override > 0) {
    m->player_count = std::min(m->player_count_override, kLauncherMaxPlayers);
  } else if (p->max_players >= 1) {
    m->player_count = std::min(m->player_count, p->max_players);
  }
}

void fix_room_size(LauncherModel* m) {
  // A one-player game still gets a room for two, and larger counts stop at 8.
  const int plain = m->player_count == 1 ? 2 : std::min(m->player_count, 8);
  m->room_max_players = plain;
  // The callback table is used below without a null test, so netplay_available must be set only
  // when that table exists.
  if (!m->netplay_available) return;
  const TrelkLauncherCNetplayCallbacks* net = m->netplay;
  if (net->room_size_for != nullptr) {
    const int answer = net->room_size_for(net->context, 0, m->player_count);
    // Answers of 0 or 1 keep the plain size; 12 becomes 8.
    if (answer > 1) m->room_max_players = std::min(answer, 8);
  }
  if (net->lobby_option_for_room != nullptr) {
    // Asked after the room size is final, because the size is an argument. A negative answer means
    // no opinion and leaves the option alone.
    const int answer = net->lobby_option_for_room(net->context, m->room_max_players);
    if (answer >= 0) m->lobby_option = answer != 0;
  }
}

bool pad_mode_listed(const LauncherSystemProfile* p, s32 mode) {
  for (int i = 0; i < p->pad_mode_count; ++i) {
    if (p->pad_modes[i].mode == mode) return true;
  }
  return false;
}

// Second pass, run only with a host and once the profile is known. Values are brought into the
// ranges that the profile and the host's tables offer.
void normalize_second(LauncherModel* m) {
  LauncherSettings& s = m->settings;
  const LauncherSystemProfile* p = m->system_profile;
  const bool psx = std::strcmp(p->console_id, "psx") == 0;
  const bool listed = p->pad_modes != nullptr && p->pad_mode_count > 0;
  if (m->cap_pad_modes && m->cap_pad_mode_buttons) {
    for (int i = 0; i < kLauncherMaxPlayers; ++i) {
      s32& mode = s.pad_mode[i];
      // Mode 3 survives on a PSX profile with the neGcon capability, even if the profile's list
      // lacks it or the seat uses the keyboard.
      if (mode == 3 && m->cap_negcon && psx) continue;
      if (listed) {
        // An unlisted mode takes the first listed one, not the nearest number.
        if (!pad_mode_listed(p, mode)) mode = p->pad_modes[0].mode;
      } else {
        if (mode == 0) mode = 1;
        // Tested after the step from 0 to 1, so a keyboard seat ends at 2 whatever it held before.
        if (s.controller_source[i] == kSourceKeyboard) mode = 2;
      }
    }
  } else if (m->cap_pad_modes) {
    // Without mode buttons the user has no way to change a mode, so every seat takes the host's
    // default over the saved value.
    for (auto& mode : s.pad_mode) mode = m->default_pad_mode;
  }
  for (int port = 0; port < m->pak_port_count; ++port) lm_inspect_tpak(m, port);
  if (m->view_modes != nullptr && m->view_mode_count > 0) {
    // With a list of view modes the setting is an index into it, and the aspect mask is ignored.
    s.display_aspect = std::clamp(s.display_aspect, 0, m->view_mode_count - 1);
  } else if (m->aspect_mask != 0) {
    if (s.display_aspect < 1) {
      s.display_aspect = 0;
    } else {
      // Bit v of the mask permits aspect v, and a refused value falls to 1, then to 0. With mask
      // 3, a setting of 7 is cut to 2, bit 2 is clear, bit 1 is set, and the result is 1. With
      // mask 1 the same setting gives 0.
      const int v = std::min(s.display_aspect, 2);
      s.display_aspect = (m->aspect_mask & (1 << v)) != 0 ? v : ((m->aspect_mask & 2) != 0 ? 1 : 0);
    }
  }
  s.display_layout = m->display_layouts != nullptr && m->display_layout_count >= 1
                         ? std::clamp(s.display_layout, 0, m->display_layout_count - 1)
                         : 0;
  // A width outside the four offered becomes 960, not the nearest: 1300 gives 960.
  if (m->cap_window_size && s.window_width != 960 && s.window_width != 1280 && s.window_width != 1600 &&
      s.window_width != 1920) {
    s.window_width = 960;
  }
  if (m->cap_internal_resolution) {
    s.supersampling = std::clamp(s.supersampling, 1, 4);
    launcher_model_apply_internal_resolution_settings(m);
  }
  if (m->cap_screen_kind) {
    // The last valid index comes from the profile's list, or is 3 when the profile has none.
    const int last = p->screen_kinds != nullptr && p->screen_kind_count >= 1 ? p->screen_kind_count - 1 : 3;
    s.screen_kind = std::clamp(s.screen_kind, 0, last);
  }
  if (m->cap_texture_filter_list) {
    if (m->texture_filter_values != nullptr) {
      bool found = false;
      // The setting holds a value from the host's list, not an index, so it is searched for; an
      // unknown value takes the first entry.
      for (int i = 0; i < m->texture_filter_count && !found; ++i)
        found = m->texture_filter_values[i] == s.texture_filter;
      if (!found) s.texture_filter = m->texture_filter_values[0];
    } else {
      s.texture_filter = s.texture_filter != 0 ? 1 : 0;
    }
  }
  // Anything outside 1 to 4 becomes 4, so an unset 0 does too.
  if (m->cap_fmv_filter && (s.fmv_filter < 1 || s.fmv_filter > 4)) s.fmv_filter = 4;
  launcher_model_apply_renderer_settings(m);
  if (m->cap_interp_fps && s.interp_fps != 0) {
    static constexpr s32 kRates[] = {90, 120, 144, 165, 240, 360};
    bool allowed = false;
    // Rate number i needs tier i + 2: 90 needs 2, 144 needs 4 and 360 needs 7. At tier 4 a saved
    // 165 is refused and becomes 0.
    for (int i = 0; i < 6; ++i) allowed = allowed || (s.interp_fps == kRates[i] && m->interp_tier >= i + 2);
    if (!allowed) s.interp_fps = 0;
  }
  // Value 4 is valid only with the VRR capability; out-of-range values return to 1.
  if (m->cap_vsync && (s.vsync < 1 || s.vsync > (m->cap_vrr ? 4 : 3))) s.vsync = 1;
  if (m->language_count > 0) s.language = std::clamp(s.language, 0, m->language_count - 1);
  if (m->cap_deadzone_steps) {
    // Integer division rounds down to a step of 5 before the clamp: 23 gives 20, and 58 gives 55
    // and then 50. The first entry decides for both.
    const int dz = std::clamp(s.gamepad_deadzone[0] / 5 * 5, 0, 50);
    s.gamepad_deadzone[0] = dz;
    s.gamepad_deadzone[1] = dz;
  }
  if (m->cap_keyboard_mouse) {
    // A sensitivity of zero or less marks mouse settings that were never filled in, so the whole
    // group gets its defaults and the first seat moves to the keyboard. A positive one is only
    // clamped, 0.8 to 0.5, and the user's other choices stay.
    if (s.mouse_sensitivity <= 0) {
      s.controller_source[0] = kSourceKeyboard;
      s.keyboard_mouse = 1;
      s.mouse_sensitivity = 0.06f;
      s.mouse_invert_x = 0;
      s.mouse_invert_y = 1;
      s.mouse_bind[0] = 0;
      s.mouse_bind[1] = 2;
      s.mouse_bind[2] = -1;
    } else {
      s.mouse_sensitivity = std::clamp(s.mouse_sensitivity, 0.01f, 0.5f);
    }
  }
  // Zero or less gives the neutral 1.0, while a small positive value such as 0.1 is raised to
  // 0.25.
  if (m->cap_gyro) s.gyro_sensitivity = s.gyro_sensitivity > 0 ? std::clamp(s.gyro_sensitivity, 0.25f, 4.0f) : 1.0f;
  // 0 stands for unset and gives 8; other values are clamped, so 20 gives 16 and -3 gives 1.
  if (p->widescreen_cells) s.ws_cells = s.ws_cells == 0 ? 8 : std::clamp(s.ws_cells, 1, 16);
}

// `host_fixed`: the host fixed the image, so its path is taken even when it does not open.
void choose_image(LauncherModel* m, const char* game_path, bool host_fixed) {
  char path[1024] = {};
  // Candidates are tried in order: the host's list of sources, the given path, then names
  // remembered in cache files. Each branch ends in launcher_model_set_rom.
  const int sources = launcher_model_rom_source_count(m);
  if (sources > 0) {
    for (int i = 0; i < sources; ++i) {
      TrelkLauncherCRomSource source;
      if (launcher_model_rom_source_get(m, i, &source) && source.primary != 0) {
        lm_copy(path, source.path);
        m->rom_source_selected = i;
        break;
      }
    }
    // A source list settles the matter: the first primary source wins, and with none the path
    // stays empty. The given path and the cache files are not consulted.
    launcher_model_set_rom(m, path);
    return;
  }
  if (host_fixed || lm_file_readable(game_path)) {
    launcher_model_set_rom(m, game_path);
    return;
  }
  // The host's own cache file goes first. The name comparisons keep rom.cfg and disc.cfg from
  // being tried twice when either is that file, and the first hit ends the search with path
  // filled.
  if (lm_try_cached_rom_name(m->rom_cfg_path, path) ||
      (!lm_same_cache_name(m->rom_cfg_path, "rom.cfg") && lm_try_cached_rom_name("rom.cfg", path)) ||
      (!lm_same_cache_name(m->rom_cfg_path, "disc.cfg") && lm_try_cached_rom_name("disc.cfg", path))) {
    launcher_model_set_rom(m, path);
    return;
  }
  // Nothing else was found, so the given path goes in although it could not be read.
  launcher_model_set_rom(m, game_path);
}

// Opens the netplay page at start, with the bookkeeping launcher_model_set_view would do. The
// caller must have checked netplay_available, since the callback table is used without a null
// test.
void start_netplay(LauncherModel* m) {
  if (!m->netplay_active) {
    // The activity callback is told only about a change, so the flag is tested and set first.
    m->netplay_active = true;
    if (m->netplay_activity != nullptr) m->netplay_activity(1);
  }
  m->view = kViewNetplay;
  m->netplay_connected = true;
  const TrelkLauncherCNetplayCallbacks* net = m->netplay;
  int live = 0;
  if (net->in_session != nullptr) {
    live = net->in_session(net->context);
    // A session object of nonzero kind without a running session makes an old lobby selection
    // meaningless.
    if (m->netplay_session != nullptr && m->netplay_session->kind != 0 && live == 0) m->selected_lobby = -1;
  }
  if (live != 0) {
    if (lm_empty(m->netplay_lobby_message)) m->netplay_lobby_message = nullptr;
    if (net->lobby_option_default != nullptr) m->lobby_option = net->lobby_option_default(net->context) != 0;
    if (net->input_delay_default != nullptr) {
      const int delay = net->input_delay_default(net->context);
      // A default below 2 is replaced by 6: 1 gives 6, while 2 and 9 stay.
      m->lobby_input_delay = delay < 2 ? 6 : delay;
    }
  } else {
    m->netplay_lobby_message = nullptr;
  }
}

// Chooses whether the setup wizard opens and at which step. It reads the image and BIOS state, so
// it comes after choose_image and launcher_model_refresh_bios_status.
void decide_setup(LauncherModel* m) {
  if (m->cap_setup) {
    // An unusable BIOS that can still be prepared does not open the wizard by itself.
    m->setup_open = !m->rom_loaded || std::strcmp(m->rom_size_text, "--") == 0 ||
                    (m->bios_applies && !m->bios_usable && !m->bios_needs_prepare) || m->setup_always;
  }
  if (m->cap_toolchain) {
    m->toolchain_ready = m->toolchain_check != nullptr && m->toolchain_check() != 0;
    if (!m->toolchain_ready && m->toolchain_status_text != nullptr) {
      const char* text = m->toolchain_status_text();
      if (!lm_empty(text)) lm_copy(m->status_text, text);
    }
    if (m->toolchain_ready && m->toolchain_versions != nullptr) {
      char current[64] = {};
      char available[64] = {};
      m->toolchain_update_available = m->toolchain_versions(current, 64, available, 64) != 0;
      // The callback filled both buffers, so they are terminated here before being read as texts.
      // Empty answers leave the version fields blank.
      current[63] = available[63] = '\0';
      if (current[0] != '\0') lm_copy(m->toolchain_current_version, current);
      if (available[0] != '\0') lm_copy(m->toolchain_available_version, available);
    }
    // Step 0, the toolchain step, needs an open wizard that includes it, and either a missing
    // toolchain or an update that was not skipped. All else starts at step 1.
    m->setup_step = m->setup_open && m->setup_toolchain_step &&
                            (!m->toolchain_ready || (m->toolchain_update_available && !m->toolchain_update_skipped))
                        ? 0
                        : 1;
  } else {
    m->setup_step = 1;
    // Without the capability the toolchain counts as ready, so nothing waits for it.
    m->toolchain_ready = true;
  }
}

// Fills the starting texts of the binding rows. With a 14-button profile, rows 12 and 13 show
// kUnbound as their key.
void fill_binding_texts(LauncherModel* m) {
  const int n = std::min(m->system_profile->button_count + m->extra_button_count, kLauncherBindingRows);
  for (int row = 0; row < n; ++row) {
    lm_copy(m->binding_key_text[row], row < 12 ? kP1Defaults[row] : kUnbound);
    lm_copy(m->binding_key_alt_text[row], kUnbound);
    lm_copy(m->binding_pad_text[row], kUnbound);
    lm_copy(m->binding_pad_alt_text[row], kUnbound);
  }
}

}  // namespace

// Accepts only the listed values, and others go to 50 and 15 instead of the nearest: depth 120
// gives 50, interval 10 gives 15. Also used when defaults are restored.
void lm_normalize_rewind(LauncherSettings* s) {
  const s32 depth = s->rewind_depth;
  if (depth != 50 && depth != 100 && depth != 150 && depth != 200) s->rewind_depth = 50;
  const s32 interval = s->rewind_interval;
  if (interval != 1 && interval != 4 && interval != 8 && interval != 12 && interval != 15 && interval != 30) {
    s->rewind_interval = 15;
  }
}

void launcher_model_init(LauncherModel* m, const LauncherSettings* settings, const TrelkLauncherCConfig* host,
                         const char* game_path) {
  if (m == nullptr) return;
  lm_cancel_identification(m);
  // Clearing drops pointers without freeing them, so a record already in use must go through
  // launcher_model_release first. Identification is cancelled beforehand, while its state is still
  // in the record.
  std::memset(m, 0, sizeof *m);
  // Paths are UTF-8 bytes used as given here, so there is no code page to warn about.
  if (host != nullptr) {
    const TrelkLauncherCConfig& h = *host;
    lm_copy_host(m, h);
    fill_user_dir(m, h.settings_path);
  } else {
    m->title = "Unknown Game";
    m->region = "";
    m->media_noun = "ROM";
    m->rom_cfg_path = "rom.cfg";
    m->player_count = 2;
    m->shortcut_mask_entry = -1;
    m->fast_forward_min = 2;
    m->fast_forward_max = 2;
    m->fast_forward_step = 1;
  }
  // Null settings leave zeros, which the normalizing turns into usable values, such as a rewind
  // depth of 50. The host's values must already be in, because the limits come from them.
  if (settings != nullptr) m->settings = *settings;
  normalize_first(m);
  if (host != nullptr) {
    fill_shortcut_defaults(m, *host);
    netplay_screen_defaults(m);
  } else {
    netplay_screen_defaults(m);
  }
  if (host != nullptr && host->settings_defaults != nullptr) {
    // The defaults are stored as given, not normalized; launcher_model_restore_defaults corrects
    // some of them when it applies them.
    m->defaults = *host->settings_defaults;
    m->has_defaults = true;
  }
  bool fallback = false;
  if (host != nullptr) {
    // The order matters: the profile limits the players, the player count sets the room size, and
    // the second pass reads the profile.
    m->system_profile = choose_profile(m, &fallback);
    fix_players_and_rows(m, fallback);
    fix_room_size(m);
    normalize_second(m);
  } else {
    m->system_profile = lm_profile_snes();
    m->start_entry_count = 0;
    m->start_selected = -1;
    m->player_count = std::min(m->player_count, kLauncherMaxPlayers);
    m->room_max_players = m->player_count == 1 ? 2 : m->player_count;
  }
  if (host != nullptr) {
    m->image_from_host = flag(host->image_from_host);
    m->artwork_gallery = host->artwork_gallery;
    m->cap_save_extras = flag(host->cap_save_extras);
  }
  {
    // The host's own image is loaded like any other at start; the flag only stops the user's later choices.
    const bool fixed = m->image_from_host;
    m->image_from_host = false;
    choose_image(m, game_path, fixed);
    m->image_from_host = fixed;
  }
  launcher_model_password_reload(m);
  for (int slot = 0; slot < 2; ++slot) lm_memcard_hook_step(m, slot, m->settings.memcard_path[slot]);
  launcher_model_refresh_host_cards(m);
  launcher_model_custom_content_poll(m);

  // These fields are set after the image is loaded, so they override whatever the earlier steps
  // left in them.
  m->setup_open = false;
  m->setup_step = 1;
  m->toolchain_auto_download = true;
  m->toolchain_use_system = m->toolchain_ready = m->toolchain_update_available = m->toolchain_update_skipped = false;
  m->toolchain_current_version[0] = m->toolchain_available_version[0] = m->toolchain_zip_path[0] = '\0';
  m->view = kViewDashboard;
  // A disc check that asked the launcher to close keeps that request.
  m->exit_request = m->disc_quit_requested ? kExitQuit : kExitNone;
  m->config_player = 0;
  // The BIOS flags are reset ahead of launcher_model_refresh_bios_status, so its findings are not
  // wiped.
  m->bios_needs_prepare = false;
  m->openbios_usable = true;
  m->bios_confirm_open = false;
  m->pending_bios_path[0] = m->bios_previous_path[0] = '\0';
  m->setup_regen_running = m->bios_restore_pending = m->bios_play_prompt_open = false;
  m->job_busy = false;
  m->job_phase = 0.0f;
  m->job_progress = -1.0f;
  m->job_title[0] = m->status_text[0] = m->error_text[0] = '\0';
  m->setup_media_done = false;
  m->build_output_path[0] = '\0';

  if (!m->cap_toolchain) {
    m->toolchain_check = nullptr;
    m->toolchain_ensure = nullptr;
    m->toolchain_versions = nullptr;
    m->cap_toolchain = false;
  }
  launcher_model_refresh_bios_status(m);
  if (host != nullptr) {
    if (flag(host->netplay_autostart) && m->netplay_available) start_netplay(m);
    decide_setup(m);
  }
  fill_binding_texts(m);
}
