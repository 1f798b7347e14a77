// Building the record at the start of a launcher run: the host's values, texts, tables and callbacks
// copied in, the profile chosen, the settings copy brought in line with what the host offers, the
// game image chosen, and the setup wizard and netplay pages opened when the host asks for them.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"
#include "platform/path_text.hpp"

namespace {

constexpr const char* kP1Defaults[12] = {"Up", "Down", "Left", "Right", "X",     "Z",
                                         "S",  "A",    "D",    "C",     "Enter", "RShift"};
constexpr const char* kUnbound = "(unbound)";

bool flag(s32 value) { return value != 0; }

int interp_class(s32 max) {
  if (max < 1) return 6;
  if (max < 90) return 1;
  if (max < 120) return 2;
  if (max < 144) return 3;
  if (max < 165) return 4;
  if (max < 240) return 5;
  if (max < 360) return 6;
  return 7;
}

void copy_identity(LauncherModel* m, const TrelkLauncherCConfig& h) {
  m->title = h.title != nullptr ? h.title : "Unknown Game";
  m->region = h.region != nullptr ? h.region : "";
  m->console_name = h.console_name;
  m->rom_cfg_path = lm_empty(h.rom_cfg_path) ? "rom.cfg" : h.rom_cfg_path;
  m->media_noun = h.media_noun != nullptr ? h.media_noun : "ROM";
  m->boxart_path = h.boxart_path;
  m->in_game = flag(h.in_game);
  m->card_service = h.card_service;
  m->credits_text = h.credits_text;
  m->disc_serial_reader = h.disc_serial_reader;
  m->system_title_session = flag(h.system_title_session);
  m->cover_id = h.cover_id;
}

void copy_image(LauncherModel* m, const TrelkLauncherCConfig& h) {
  m->expected_crc32 = h.expected_crc32;
  m->has_expected_crc32 = flag(h.has_expected_crc32);
  m->expected_sha256 = h.expected_sha256;
  m->expected_sha256_count = h.expected_sha256 != nullptr ? h.expected_sha256_count : 0;
  m->expected_sha1 = h.expected_sha1;
  m->expected_sha1_count = h.expected_sha1 != nullptr ? h.expected_sha1_count : 0;
  if (h.accepted_images != nullptr && h.accepted_image_count >= 1) {
    m->accepted_images = h.accepted_images;
    m->accepted_image_count = h.accepted_image_count;
  }
  m->image_hint_text = h.image_hint_text;
  m->describe_image = h.describe_image;
  m->describe_image_context = h.describe_image_context;
  if (h.image_load != nullptr && h.image_free != nullptr) {
    m->image_load = h.image_load;
    m->image_free = h.image_free;
    m->image_load_context = h.image_load_context;
  }
  m->image_accepted = h.image_accepted;
  m->image_patterns = h.image_patterns;
  if (h.image_filters != nullptr && h.image_filter_count >= 1) {
    m->image_filters = h.image_filters;
    m->image_filter_count = h.image_filter_count;
  }
  m->image_filter_text = h.image_filter_text;
  m->rom_sources = h.rom_sources;
  m->save_import = h.save_import;
  m->disc_verify = h.disc_verify;
  m->sbi_lookup = h.sbi_lookup;
  m->native_save_path = h.native_save_path;
  m->native_save_path_for = h.native_save_path_for;
  m->native_save_context = h.native_save_context;
  m->native_save_size = h.native_save_size;
  m->has_native_save = h.native_save_path_for != nullptr || h.native_save_path != nullptr;
  m->msu1_patch_path = h.msu1_patch_path;
  if (h.msu1_packs != nullptr) {
    m->msu1_packs = h.msu1_packs;
    m->msu1_pack_count = std::max(h.msu1_pack_count, 0);
  }
  m->msu1_prompt = h.msu1_prompt;
  m->hides_msu1_chooser = flag(h.hide_msu1_chooser);
  m->cap_msu1 = flag(h.cap_msu1);
  m->cap_widescreen = flag(h.cap_widescreen);
  // The disc set: the leading entries that suggest a path.
  int discs = 0;
  if (h.disc_set != nullptr) {
    const int limit = std::min(h.disc_set_count, kLauncherMaxDiscs);
    while (discs < limit && !lm_empty(h.disc_set[discs].path)) ++discs;
  }
  m->disc_count = discs;
  m->disc_set = discs > 0 ? h.disc_set : nullptr;
  m->persist_selection = h.persist_selection;
  m->persist_discs = h.persist_discs;
  m->persist_context = h.persist_context;
  m->host_persists_selection = flag(h.host_persists_selection);
}

void copy_players(LauncherModel* m, const TrelkLauncherCConfig& h) {
  m->player_count = h.players == 0 ? 2 : std::clamp(h.players, 1, kLauncherMaxPlayers);
  m->player_count_override = h.player_count_override;
  m->port_mask = h.port_mask;
  m->fixed_controller = h.fixed_controller;
  m->memcard_slots = h.memcard_slots;
  m->cap_pad_modes = flag(h.cap_pad_modes);
  m->cap_pad_mode_buttons = flag(h.cap_pad_mode_buttons);
  m->default_pad_mode = std::clamp(h.default_pad_mode, 0, 2);
  m->hide_player_tabs = flag(h.hide_player_tabs);
  m->hide_bindings = flag(h.hide_bindings);
  m->cap_keyboard_mouse = flag(h.cap_keyboard_mouse);
  m->cap_ps1_mouse = flag(h.cap_ps1_mouse);
  m->cap_guncon = flag(h.cap_guncon);
  m->cap_negcon = flag(h.cap_negcon);
  m->cap_gyro = flag(h.cap_gyro);
  m->cap_virtual_stylus = flag(h.cap_virtual_stylus);
  m->cap_zapper = flag(h.cap_zapper);
  m->cap_controller_extras = flag(h.cap_controller_extras);
  m->cap_capture_option = flag(h.cap_capture_option);
  // Host shortcuts of the assist tools.
  m->cap_host_bindings = flag(h.cap_host_bindings);
  m->host_shortcuts = h.host_shortcuts;
  m->host_shortcut_count = std::clamp(h.cap_host_shortcuts, 0, kLauncherHostShortcuts);
  m->host_shortcuts_global = flag(h.host_shortcuts_global);
  m->host_shortcut_hint = h.host_shortcut_hint;
  m->host_shortcut_note = h.host_shortcut_note;
  m->host_shortcut_keys_locked = flag(h.host_shortcut_keys_locked);
  m->host_shortcut_lock_mask = h.host_shortcut_lock_mask;
  m->shortcut_mask_entry = h.host_shortcut_mask_entry >= 1 && h.host_shortcut_mask_entry <= m->host_shortcut_count
                               ? h.host_shortcut_mask_entry - 1
                               : -1;
  m->fast_forward_min = h.fast_forward_min < 1 ? 2 : h.fast_forward_min;
  m->fast_forward_max = std::max(h.fast_forward_max, m->fast_forward_min);
  m->fast_forward_step = h.fast_forward_step >= 1 && h.fast_forward_step <= 1000 ? h.fast_forward_step : 1;
}

void copy_display(LauncherModel* m, const TrelkLauncherCConfig& h) {
  m->cap_window_size = flag(h.cap_window_size);
  m->cap_renderer = flag(h.cap_renderer);
  m->renderer_labels = h.renderer_labels;
  m->renderer_count = h.renderer_count;
  m->renderer_ids = h.renderer_ids;
  m->renderer_note = h.renderer_note;
  m->cap_internal_resolution = flag(h.cap_internal_resolution);
  m->internal_resolution_labels = h.internal_resolution_labels;
  m->internal_resolution_values = h.internal_resolution_values;
  m->internal_resolution_count = h.internal_resolution_count;
  m->internal_resolution_note = h.internal_resolution_note;
  m->cap_render_pipeline = flag(h.cap_render_pipeline);
  m->cap_render_pipeline_extras = flag(h.cap_render_pipeline_extras);
  m->cap_display_option = flag(h.cap_display_option);
  m->cap_texture_filter = flag(h.cap_texture_filter);
  m->cap_texture_filter_list = flag(h.cap_texture_filter_list);
  if (h.texture_filter_labels != nullptr && h.texture_filter_values != nullptr && h.texture_filter_count > 0) {
    m->texture_filter_labels = h.texture_filter_labels;
    m->texture_filter_values = h.texture_filter_values;
    m->texture_filter_count = h.texture_filter_count;
  }
  m->cap_screen_kind = flag(h.cap_screen_kind);
  m->cap_interp_fps = flag(h.cap_interp_fps);
  m->interp_fps_max = h.interp_fps_max;
  m->interp_tier = interp_class(h.interp_fps_max);
  m->cap_scaling_filter = flag(h.cap_scaling_filter);
  m->cap_affine_filter = flag(h.cap_affine_filter);
  m->cap_frame_blend = flag(h.cap_frame_blend);
  m->cap_run_ahead = flag(h.cap_run_ahead);
  m->cap_rewind = flag(h.cap_rewind);
  m->cap_vsync = flag(h.cap_vsync);
  m->cap_vrr = flag(h.cap_vrr);
  m->cap_shader = flag(h.cap_shader);
  m->cap_fmv_filter = flag(h.cap_fmv_filter);
  m->cap_scanlines = flag(h.cap_scanlines);
  m->cap_integer_scale = flag(h.cap_integer_scale);
  m->cap_hdpack = flag(h.cap_hdpack);
  m->cap_automatic_quality = flag(h.cap_automatic_quality);
  m->cap_display_extras = flag(h.cap_display_extras);
  m->cap_display_aspect = flag(h.cap_display_aspect);
  m->hide_smooth_motion = flag(h.hide_smooth_motion);
  m->cap_spare = h.cap_spare;
  m->aspect_mask = h.aspect_mask;
  m->view_modes = h.view_modes;
  m->view_mode_count = h.view_mode_count;
  m->aspect_experimental = flag(h.aspect_experimental);
  m->view_mode_title = h.view_mode_title;
  m->view_mode_tooltip = h.view_mode_tooltip;
  m->cap_adaptive_view = flag(h.cap_adaptive_view);
  m->display_layouts = h.display_layouts;
  m->display_layout_count = h.display_layout_count;
  m->display_sizes = h.display_sizes;
  m->display_size_count = h.display_size_count;
}

void copy_audio_and_cards(LauncherModel* m, const TrelkLauncherCConfig& h) {
  m->cap_audio_options = flag(h.cap_audio_options);
  m->audio_note = h.audio_note;
  m->audio_outputs = h.audio_outputs;
  m->audio_output_count = h.audio_output_count;
  m->cap_audio_extra = flag(h.cap_audio_extra);
  m->audio_extra = h.audio_extra;
  m->languages = h.languages;
  m->language_count = h.language_count;
  m->cap_deadzone_steps = flag(h.cap_deadzone_steps);
  m->cap_solar = flag(h.cap_solar);
  m->cap_open_launcher_hotkey = flag(h.cap_open_launcher_hotkey);
  m->cap_screenshot_hotkey = flag(h.cap_screenshot_hotkey);
  m->cap_identity = flag(h.cap_identity);
  m->identity_info = h.identity_info;
  m->cap_record_replay = flag(h.cap_record_replay);
  m->record_replay_tooltip = h.record_replay_tooltip;
  m->password_file = h.password_file;
  m->password_label = h.password_label;
  m->password_record_path = h.password_record_path;
  m->password_title = h.password_title;
  m->password_file_size = h.password_file_size;
  m->password_offset = h.password_offset;
  m->memcard_inspect = h.memcard_inspect;
  m->host_cards = h.host_cards;
  m->save_panel_hook = h.save_panel_hook;
  m->pak_port_count = std::clamp(h.pak_port_count, 0, 4);
  m->tpak_inspect = h.tpak_inspect;
  m->cap_tpak = flag(h.cap_tpak);
}

void copy_media(LauncherModel* m, const TrelkLauncherCConfig& h) {
  m->media_label = h.media_label;
  m->media_status_text = h.media_status_text;
  m->media_help_text = h.media_help_text;
  m->media_imported = h.media_imported;
  m->media_standalone = flag(h.media_standalone);
  m->media_key_path = h.media_key_path;
  m->media_key_path_size = h.media_key_path != nullptr ? h.media_key_path_size : 0;
  m->media_key_title = h.media_key_title;
  m->media_key_help = h.media_key_help;
  m->media_key_filters = h.media_key_filters;
  m->media_key_filter_count = h.media_key_filter_count;
  m->media_key_filter_text = h.media_key_filter_text;
  m->media_key_required = flag(h.media_key_required);
  m->media_key_present = flag(h.media_key_present);
  m->media_key_set = h.media_key_set;
  m->advanced_flag = h.advanced_flag;
  m->set_advanced = h.set_advanced;
  m->media_source_path = h.media_source_path;
  lm_copy(m->media_source, h.media_source_path);
  m->dlc_import = h.dlc_import;
  m->dlc_import_context = h.dlc_import_context;
  m->dlc_source_path = h.dlc_source_path;
  m->dlc_status_text = h.dlc_status_text;
  lm_copy(m->dlc_source, h.dlc_source_path);
  lm_copy(m->dlc_status, h.dlc_status_text);
  m->dlc_filters = h.dlc_filters;
  m->dlc_filter_count = h.dlc_filter_count;
  m->dlc_filter_text = h.dlc_filter_text;
  m->dlc_installed_count = h.dlc_installed_count;
  m->dlc_installed = h.dlc_installed_count != nullptr ? *h.dlc_installed_count : (m->dlc_source[0] != '\0' ? 1 : 0);
  m->cap_peripherals = flag(h.cap_peripherals);
  m->peripheral_heading = h.peripheral_heading;
  m->peripherals = h.peripherals;
  m->peripheral_count = h.peripherals != nullptr ? std::max(h.peripheral_count, 0) : 0;
  m->peripheral_attach = h.peripheral_attach;
  m->peripheral_context = h.peripheral_context;
}

void copy_setup(LauncherModel* m, const TrelkLauncherCConfig& h) {
  if (flag(h.cap_setup) || h.media_label != nullptr) {
    m->cap_setup = flag(h.cap_setup);
    m->setup_always = flag(h.setup_always);
    m->setup_auto_continue = flag(h.setup_auto_continue);
    m->disc_prepare = h.disc_prepare;
    m->disc_prepare_progress = h.disc_prepare_progress;
    m->media_import_button = h.media_import_button;
    m->media_import_note = h.media_import_note;
    m->media_name = h.media_name;
    m->disc_prepare_busy_text = h.disc_prepare_busy_text;
    m->disc_prepare_done_text = h.disc_prepare_done_text;
    m->setup_media_step = flag(h.setup_media_step);
    m->build_after_prepare = flag(h.build_after_prepare);
    m->restart_after_build = flag(h.restart_after_build);
    m->rebuild = h.rebuild;
    m->rebuild_busy_text = h.rebuild_busy_text;
    m->rebuild_done_text = h.rebuild_done_text;
    m->setup_toolchain_step = flag(h.setup_toolchain_step);
    m->cap_toolchain = flag(h.cap_toolchain);
    m->toolchain_check = h.toolchain_check;
    m->toolchain_ensure = h.toolchain_ensure;
    m->toolchain_versions = h.toolchain_versions;
    m->toolchain_status_text = h.toolchain_status_text;
    m->bios_prepare = h.bios_prepare;
    m->bios_prepare_title = h.bios_prepare_title;
    m->bios_prepare_note = h.bios_prepare_note;
    m->bios_prepare_button = h.bios_prepare_button;
    m->bios_prepare_busy_text = h.bios_prepare_busy_text;
    m->bios_prepare_done_text = h.bios_prepare_done_text;
  }
  m->prepare_picks_file = flag(h.prepare_picks_file);
  m->generate_offered = flag(h.generate_offered);
  m->generate_callback = h.generate_callback;
  m->pgo_optimize = h.pgo_optimize;
  m->pgo_busy_text = h.pgo_busy_text;
  m->pgo_done_text = h.pgo_done_text;
  m->pgo_words = h.pgo_words;
  m->restore_defaults_keeps = h.restore_defaults_keeps;
  m->fmv_timing_optimize = h.fmv_timing_optimize;
  m->fmv_timing_busy_text = h.fmv_timing_busy_text;
  m->fmv_timing_done_text = h.fmv_timing_done_text;
  m->bios_applies = flag(h.bios_applies);
  m->bios_check = h.bios_check;
  m->bios_note = h.bios_note;
  if (h.bios_filters != nullptr && h.bios_filter_count >= 1) {
    m->bios_filters = h.bios_filters;
    m->bios_filter_count = h.bios_filter_count;
  }
  m->bios_filter_text = h.bios_filter_text;
  m->bios_hook = h.bios_hook;
  m->bios_context = h.bios_context;
  m->named_bios_file = h.named_bios_file;
}

void copy_services(LauncherModel* m, const TrelkLauncherCConfig& h) {
  m->cap_netplay = flag(h.cap_netplay);
  m->netplay = h.netplay;
  m->cartridges = h.save_panel_hook != nullptr ? h.save_panel_hook->cartridges : nullptr;
  m->netplay_activity = h.netplay_activity;
  m->netplay_available = m->cap_netplay && h.netplay != nullptr;
  m->netplay_modes = h.netplay_modes;
  m->netplay_mode_count =
      m->netplay_available && h.netplay_modes != nullptr ? std::clamp(h.netplay_mode_count, 0, 16) : 0;
  m->netplay_session = h.netplay_session;
  m->netplay_lobby_message = h.netplay_lobby_message;
  m->mod_provider = h.mod_provider;
  m->custom_content = h.custom_content;
  m->content_selected = -1;
  m->cap_rom_patch = flag(h.cap_rom_patch);
  m->rom_patch_note = h.rom_patch_note;
  m->patch_cache_dir = h.patch_cache_dir;
  m->expected_patched_sha1 = h.expected_patched_sha1;
  m->extra_button_labels = h.extra_button_labels;
  m->extra_button_count = h.extra_button_count;
}

void fill_user_dir(LauncherModel* m, const char* settings_path) {
  m->user_dir[0] = '\0';
  if (lm_empty(settings_path)) return;
  const char* name = lm_file_name_part(settings_path);
  if (name != settings_path) {
    const u64 folder = static_cast<u64>(name - settings_path);
    if (folder <= sizeof m->user_dir - 1) {
      std::memcpy(m->user_dir, settings_path, folder);
      m->user_dir[folder] = '\0';
    }
    return;
  }
  std::error_code error;
  const std::string current = sablon::platform::path_to_utf8(std::filesystem::current_path(error));
  if (error || current.empty()) return;
  const char* cwd = current.c_str();
  const u64 n = current.size();
  const bool ends = cwd[n - 1] == '/' || cwd[n - 1] == '\\';
  if (n + (ends ? 0 : 1) > sizeof m->user_dir - 1) return;
  std::memcpy(m->user_dir, cwd, n);
  if (!ends) m->user_dir[n] = '/';
  m->user_dir[n + (ends ? 0 : 1)] = '\0';
}

void normalize_first(LauncherModel* m) {
  LauncherSettings& s = m->settings;
  if (s.netplay_mode < 0 || s.netplay_mode >= m->netplay_mode_count) s.netplay_mode = 0;
  reinterpret_cast<char*>(&s)[sizeof s - 1] = '\0';
  s.reserved_tail[sizeof s.reserved_tail - 1] = '\0';
  // Every text of the record is terminated, whatever the host handed in.
  auto end = [](auto& text) { text[sizeof text - 1] = '\0'; };
  end(s.msu1_dir), end(s.audio_device), end(s.netplay_name), end(s.shader), end(s.renderer), end(s.bios_path);
  for (auto& t : s.controller_guid) end(t);
  for (auto& t : s.controller_identity) end(t);
  for (auto& t : s.controller_name) end(t);
  for (auto& t : s.memcard_path) end(t);
  for (auto& t : s.tpak_rom_path) end(t);
  for (auto& t : s.tpak_save_path) end(t);
  end(s.rom_patch_path), end(s.rom_patch_source), end(s.rom_patch_sha1), end(s.rom_patch_crc32);
  end(s.msu1_pack), end(s.solar_zip), end(s.solar_country), end(s.hdpack_dir);
  m->disc_selected = m->disc_count < 1 ? -1 : std::clamp(s.boot_disc_number - 1, 0, m->disc_count - 1);
  lm_normalize_rewind(&s);
  if (m->cap_rom_patch) {
    if (s.rom_patch_path[0] == '\0') s.rom_patch_enabled = 0;
    s.rom_patch_enabled = s.rom_patch_enabled != 0 ? 1 : 0;
  } else {
    s.rom_patch_enabled = 0;
    s.rom_patch_path[0] = '\0';
  }
  s.rom_patch_source[0] = '\0';
  s.rom_patch_sha1[0] = '\0';
  s.rom_patch_crc32[0] = '\0';
  s.fast_forward_shortcut_mode = s.fast_forward_shortcut_mode != 0 ? 1 : 0;
  s.fast_forward_speed = s.fast_forward_speed <= 0
                             ? m->fast_forward_min
                             : std::clamp(s.fast_forward_speed, m->fast_forward_min, m->fast_forward_max);
  if (m->cap_scaling_filter) {
    s.linear_filtering = s.linear_filtering != 0 ? 1 : 0;
    if (s.linear_filtering != 0) s.sharp_fractional = 0;
  }
  if (m->cap_frame_blend) s.frame_blend = s.frame_blend != 0 ? 1 : 0;
  if (m->cap_run_ahead) s.run_ahead = std::clamp(s.run_ahead, 0, 4);
  s.record_replay = m->cap_record_replay && !m->in_game && s.record_replay > 0 ? 1 : 0;
  std::memset(s.netplay_match, 0, sizeof s.netplay_match);
  s.adaptive_view = m->cap_adaptive_view && s.adaptive_view != 0 ? 1 : 0;
  for (auto& enabled : s.memcard_enabled) enabled = enabled >= 0 ? 1 : 0;
}

void fill_shortcut_defaults(LauncherModel* m, const TrelkLauncherCConfig& h) {
  LauncherSettings& s = m->settings;
  const int n = m->host_shortcut_count;
  const bool host_defaults = h.host_shortcut_default_keys != nullptr && h.host_shortcut_default_pads != nullptr;
  for (int i = 0; i < n; ++i) {
    m->host_shortcut_default_key[i] = host_defaults ? h.host_shortcut_default_keys[i] : s.host_shortcut_key[i];
    m->host_shortcut_default_pad[i] = host_defaults ? h.host_shortcut_default_pads[i] : s.host_shortcut_pad[i];
    if (s.host_shortcut_key[i] == 0) s.host_shortcut_key[i] = m->host_shortcut_default_key[i];
    if (s.host_shortcut_pad[i] == 0) s.host_shortcut_pad[i] = m->host_shortcut_default_pad[i];
  }
}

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
  if (s.netplay_name[0] != '\0')
    std::snprintf(m->host_lobby_name, sizeof m->host_lobby_name, "%s's Lobby", s.netplay_name);
  lm_copy(m->preferred_port, "7777");
  lm_copy(m->host_ip, "Detecting...");
  lm_copy(m->join_address, "127.0.0.1");
  lm_copy(m->join_port, "7777");
  m->selected_lobby = -1;
  m->lobby_input_delay = 6;
  m->lobby_manual_delay = false;
  m->lobby_rollback_window = 10;
  m->lobby_manual_window = false;
  m->lobby_option = true;
}

const LauncherSystemProfile* choose_profile(const LauncherModel* m, bool* fallback) {
  *fallback = false;
  if (const LauncherSystemProfile* p = lm_profile_for_name(m->console_name)) return p;
  *fallback = true;
  if (m->cap_pad_modes) return lm_profile_psx();
  if (!m->cap_window_size) {
    if (m->cap_renderer) return lm_profile_psx();
    if (!m->bios_applies && !m->cap_internal_resolution) return lm_profile_snes();
  }
  return lm_profile_psx();
}

void fix_players_and_rows(LauncherModel* m, bool fallback) {
  const LauncherSystemProfile* p = m->system_profile;
  const bool takes_extra = !fallback && std::strcmp(p->console_id, "psx") != 0 &&
                           std::strcmp(p->console_id, "ps2") != 0 && std::strcmp(p->console_id, "genesis") != 0;
  const bool extra = m->cap_host_bindings && m->extra_button_labels != nullptr && m->extra_button_count >= 1 &&
                     takes_extra && p->button_count < kLauncherBindingRows;
  if (extra) {
    m->extra_button_count = std::min(m->extra_button_count, kLauncherBindingRows - p->button_count);
  } else {
    m->extra_button_labels = nullptr;
    m->extra_button_count = 0;
  }
  m->start_from_available = extra && p->start_from != 0;
  m->start_entry_count = 0;
  m->start_selected = -1;
  if (m->player_count_override > 0) {
    m->player_count = std::min(m->player_count_override, kLauncherMaxPlayers);
  } else if (p->max_players >= 1) {
    m->player_count = std::min(m->player_count, p->max_players);
  }
}

void fix_room_size(LauncherModel* m) {
  const int plain = m->player_count == 1 ? 2 : std::min(m->player_count, 8);
  m->room_max_players = plain;
  if (!m->netplay_available) return;
  const TrelkLauncherCNetplayCallbacks* net = m->netplay;
  if (net->room_size_for != nullptr) {
    const int answer = net->room_size_for(net->context, 0, m->player_count);
    if (answer > 1) m->room_max_players = std::min(answer, 8);
  }
  if (net->lobby_option_for_room != nullptr) {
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

void normalize_second(LauncherModel* m) {
  LauncherSettings& s = m->settings;
  const LauncherSystemProfile* p = m->system_profile;
  const bool psx = std::strcmp(p->console_id, "psx") == 0;
  const bool listed = p->pad_modes != nullptr && p->pad_mode_count > 0;
  if (m->cap_pad_modes && m->cap_pad_mode_buttons) {
    for (int i = 0; i < kLauncherMaxPlayers; ++i) {
      s32& mode = s.pad_mode[i];
      if (mode == 3 && m->cap_negcon && psx) continue;
      if (listed) {
        if (!pad_mode_listed(p, mode)) mode = p->pad_modes[0].mode;
      } else {
        if (mode == 0) mode = 1;
        if (s.controller_source[i] == kSourceKeyboard) mode = 2;
      }
    }
  } else if (m->cap_pad_modes) {
    for (auto& mode : s.pad_mode) mode = m->default_pad_mode;
  }
  for (int port = 0; port < m->pak_port_count; ++port) lm_inspect_tpak(m, port);
  if (m->view_modes != nullptr && m->view_mode_count > 0) {
    s.display_aspect = std::clamp(s.display_aspect, 0, m->view_mode_count - 1);
  } else if (m->aspect_mask != 0) {
    if (s.display_aspect < 1) {
      s.display_aspect = 0;
    } else {
      const int v = std::min(s.display_aspect, 2);
      s.display_aspect = (m->aspect_mask & (1 << v)) != 0 ? v : ((m->aspect_mask & 2) != 0 ? 1 : 0);
    }
  }
  s.display_layout = m->display_layouts != nullptr && m->display_layout_count >= 1
                         ? std::clamp(s.display_layout, 0, m->display_layout_count - 1)
                         : 0;
  if (m->cap_window_size && s.window_width != 960 && s.window_width != 1280 && s.window_width != 1600 &&
      s.window_width != 1920) {
    s.window_width = 960;
  }
  if (m->cap_internal_resolution) {
    s.supersampling = std::clamp(s.supersampling, 1, 4);
    launcher_model_apply_internal_resolution_settings(m);
  }
  if (m->cap_screen_kind) {
    const int last = p->screen_kinds != nullptr && p->screen_kind_count >= 1 ? p->screen_kind_count - 1 : 3;
    s.screen_kind = std::clamp(s.screen_kind, 0, last);
  }
  if (m->cap_texture_filter_list) {
    if (m->texture_filter_values != nullptr) {
      bool found = false;
      for (int i = 0; i < m->texture_filter_count && !found; ++i)
        found = m->texture_filter_values[i] == s.texture_filter;
      if (!found) s.texture_filter = m->texture_filter_values[0];
    } else {
      s.texture_filter = s.texture_filter != 0 ? 1 : 0;
    }
  }
  if (m->cap_fmv_filter && (s.fmv_filter < 1 || s.fmv_filter > 4)) s.fmv_filter = 4;
  launcher_model_apply_renderer_settings(m);
  if (m->cap_interp_fps && s.interp_fps != 0) {
    static constexpr s32 kRates[] = {90, 120, 144, 165, 240, 360};
    bool allowed = false;
    for (int i = 0; i < 6; ++i) allowed = allowed || (s.interp_fps == kRates[i] && m->interp_tier >= i + 2);
    if (!allowed) s.interp_fps = 0;
  }
  if (m->cap_vsync && (s.vsync < 1 || s.vsync > (m->cap_vrr ? 4 : 3))) s.vsync = 1;
  if (m->language_count > 0) s.language = std::clamp(s.language, 0, m->language_count - 1);
  if (m->cap_deadzone_steps) {
    const int dz = std::clamp(s.gamepad_deadzone[0] / 5 * 5, 0, 50);
    s.gamepad_deadzone[0] = dz;
    s.gamepad_deadzone[1] = dz;
  }
  if (m->cap_keyboard_mouse) {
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
  if (m->cap_gyro) s.gyro_sensitivity = s.gyro_sensitivity > 0 ? std::clamp(s.gyro_sensitivity, 0.25f, 4.0f) : 1.0f;
  if (p->widescreen_cells) s.ws_cells = s.ws_cells == 0 ? 8 : std::clamp(s.ws_cells, 1, 16);
}

// `host_fixed`: the host fixed the image, so its path is taken even when it does not open.
void choose_image(LauncherModel* m, const char* game_path, bool host_fixed) {
  char path[1024] = {};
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
    launcher_model_set_rom(m, path);
    return;
  }
  if (host_fixed || lm_file_readable(game_path)) {
    launcher_model_set_rom(m, game_path);
    return;
  }
  if (lm_try_cached_rom_name(m->rom_cfg_path, path) ||
      (!lm_same_cache_name(m->rom_cfg_path, "rom.cfg") && lm_try_cached_rom_name("rom.cfg", path)) ||
      (!lm_same_cache_name(m->rom_cfg_path, "disc.cfg") && lm_try_cached_rom_name("disc.cfg", path))) {
    launcher_model_set_rom(m, path);
    return;
  }
  launcher_model_set_rom(m, game_path);
}

void start_netplay(LauncherModel* m) {
  if (!m->netplay_active) {
    m->netplay_active = true;
    if (m->netplay_activity != nullptr) m->netplay_activity(1);
  }
  m->view = kViewNetplay;
  m->netplay_connected = true;
  const TrelkLauncherCNetplayCallbacks* net = m->netplay;
  int live = 0;
  if (net->in_session != nullptr) {
    live = net->in_session(net->context);
    if (m->netplay_session != nullptr && m->netplay_session->kind != 0 && live == 0) m->selected_lobby = -1;
  }
  if (live != 0) {
    if (lm_empty(m->netplay_lobby_message)) m->netplay_lobby_message = nullptr;
    if (net->lobby_option_default != nullptr) m->lobby_option = net->lobby_option_default(net->context) != 0;
    if (net->input_delay_default != nullptr) {
      const int delay = net->input_delay_default(net->context);
      m->lobby_input_delay = delay < 2 ? 6 : delay;
    }
  } else {
    m->netplay_lobby_message = nullptr;
  }
}

void decide_setup(LauncherModel* m) {
  if (m->cap_setup) {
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
      current[63] = available[63] = '\0';
      if (current[0] != '\0') lm_copy(m->toolchain_current_version, current);
      if (available[0] != '\0') lm_copy(m->toolchain_available_version, available);
    }
    m->setup_step = m->setup_open && m->setup_toolchain_step &&
                            (!m->toolchain_ready || (m->toolchain_update_available && !m->toolchain_update_skipped))
                        ? 0
                        : 1;
  } else {
    m->setup_step = 1;
    m->toolchain_ready = true;
  }
}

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
  std::memset(m, 0, sizeof *m);
  // Paths are UTF-8 bytes used as given here, so there is no code page to warn about.
  if (host != nullptr) {
    const TrelkLauncherCConfig& h = *host;
    copy_identity(m, h);
    copy_image(m, h);
    copy_players(m, h);
    copy_display(m, h);
    copy_audio_and_cards(m, h);
    copy_media(m, h);
    copy_setup(m, h);
    copy_services(m, h);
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
  if (settings != nullptr) m->settings = *settings;
  normalize_first(m);
  if (host != nullptr) {
    fill_shortcut_defaults(m, *host);
    netplay_screen_defaults(m);
  } else {
    netplay_screen_defaults(m);
  }
  if (host != nullptr && host->settings_defaults != nullptr) {
    m->defaults = *host->settings_defaults;
    m->has_defaults = true;
  }
  bool fallback = false;
  if (host != nullptr) {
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

  m->setup_open = false;
  m->setup_step = 1;
  m->toolchain_auto_download = true;
  m->toolchain_use_system = m->toolchain_ready = m->toolchain_update_available = m->toolchain_update_skipped = false;
  m->toolchain_current_version[0] = m->toolchain_available_version[0] = m->toolchain_zip_path[0] = '\0';
  m->view = kViewDashboard;
  // A disc check that asked the launcher to close keeps that request.
  m->exit_request = m->disc_quit_requested ? kExitQuit : kExitNone;
  m->config_player = 0;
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
