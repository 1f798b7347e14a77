// The host's values, texts, tables and callbacks copied into the record at the start of a launcher run,
// group by group.
#include <algorithm>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

// Fills the launcher's record from the host's configuration, turning integer switches into
// booleans and replacing missing or out of range values with usable ones. The work is split into
// groups, and no group reads a record member that another one sets, so the groups do not depend on
// each other's order. Inside a group the order does matter in places, because some members are
// worked out from ones stored just before. Several tables and callbacks are stored only when they
// arrive complete; otherwise the record keeps what it held before the call.
bool flag(s32 value) { return value != 0; }

// Sorts a frame rate limit into a tier from 1 to 7. Each bound is exclusive, so 60 gives 1, 90
// gives 2, 144 gives 4 and 360 gives 7. A limit below 1 shares tier 6 with the range 240 to 359,
// so the tier alone can't tell the two apart.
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
  // Only a null title is replaced; an empty one stays empty. The configuration path below differs,
  // since an empty one also falls back to "rom.cfg".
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
  // A count is kept only together with its table, so a loop over the digests runs zero times when
  // the host gave none.
  m->expected_sha256_count = h.expected_sha256 != nullptr ? h.expected_sha256_count : 0;
  m->expected_sha1 = h.expected_sha1;
  m->expected_sha1_count = h.expected_sha1 != nullptr ? h.expected_sha1_count : 0;
  // Table and count are stored as a pair or not at all. A null table or a count below 1 leaves
  // both members as they were, which keeps them in step.
  if (h.accepted_images != nullptr && h.accepted_image_count >= 1) {
    m->accepted_images = h.accepted_images;
    m->accepted_image_count = h.accepted_image_count;
  }
  m->image_hint_text = h.image_hint_text;
  m->describe_image = h.describe_image;
  m->describe_image_context = h.describe_image_context;
  // Loading and freeing belong together: an image from the host's loader has to go back to the
  // host's own release function. With just one of the two given, neither is stored.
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
  // Either the callback or the fixed path is enough. The test is for null alone, not for an empty
  // path.
  m->has_native_save = h.native_save_path_for != nullptr || h.native_save_path != nullptr;
  m->msu1_patch_path = h.msu1_patch_path;
  if (h.msu1_packs != nullptr) {
    m->msu1_packs = h.msu1_packs;
    // A negative count becomes 0 here, while a null table leaves both members untouched.
    m->msu1_pack_count = std::max(h.msu1_pack_count, 0);
  }
  m->msu1_prompt = h.msu1_prompt;
  m->hides_msu1_chooser = flag(h.hide_msu1_chooser);
  m->cap_msu1 = flag(h.cap_msu1);
  m->cap_widescreen = flag(h.cap_widescreen);
  // The disc set: the leading entries that suggest a path.
  int discs = 0;
  // Counting stops at the first entry without a path, so entries after a gap are ignored: path,
  // path, empty, path gives 2. The limit is tested before the entry is read, which keeps the loop
  // inside both the host's table and kLauncherMaxDiscs. A count of zero or less gives no discs.
  if (h.disc_set != nullptr) {
    const int limit = std::min(h.disc_set_count, kLauncherMaxDiscs);
    while (discs < limit && !lm_empty(h.disc_set[discs].path)) ++discs;
  }
  m->disc_count = discs;
  // The table is dropped when no leading entry has a path, so a non-null disc_set means at least
  // one usable disc.
  m->disc_set = discs > 0 ? h.disc_set : nullptr;
  m->persist_selection = h.persist_selection;
  m->persist_discs = h.persist_discs;
  m->persist_context = h.persist_context;
  m->host_persists_selection = flag(h.host_persists_selection);
}

void copy_players(LauncherModel* m, const TrelkLauncherCConfig& h) {
  // Zero means the host left the number open and gives 2 players. Other values are clamped, so -3
  // becomes 1.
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
  // Despite its prefix, cap_host_shortcuts is a number of entries and not a switch, hence the
  // clamp in place of flag(). It must be stored before the mask entry below, which is checked
  // against the clamped count.
  m->host_shortcut_count = std::clamp(h.cap_host_shortcuts, 0, kLauncherHostShortcuts);
  m->host_shortcuts_global = flag(h.host_shortcuts_global);
  m->host_shortcut_hint = h.host_shortcut_hint;
  m->host_shortcut_note = h.host_shortcut_note;
  m->host_shortcut_keys_locked = flag(h.host_shortcut_keys_locked);
  m->host_shortcut_lock_mask = h.host_shortcut_lock_mask;
  // The host counts entries from 1 and the record from 0, with -1 for none. When the count is 4,
  // entry 4 becomes 3, while 0 and 5 both become -1.
  m->shortcut_mask_entry = h.host_shortcut_mask_entry >= 1 && h.host_shortcut_mask_entry <= m->host_shortcut_count
                               ? h.host_shortcut_mask_entry - 1
                               : -1;
  // The minimum is settled first because the maximum is raised to meet it. A host that leaves both
  // at 0 gets the range 2 to 2, and a minimum of 4 with a maximum of 3 gives 4 to 4.
  m->fast_forward_min = h.fast_forward_min < 1 ? 2 : h.fast_forward_min;
  m->fast_forward_max = std::max(h.fast_forward_max, m->fast_forward_min);
  // A step outside 1 to 1000 falls back to 1 and is not clamped, so 5000 gives 1, not 1000. A step
  // of 0 can't get through.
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
  // Labels and values are parallel tables under one count, so all three are taken together or the
  // record's earlier set stays whole.
  if (h.texture_filter_labels != nullptr && h.texture_filter_values != nullptr && h.texture_filter_count > 0) {
    m->texture_filter_labels = h.texture_filter_labels;
    m->texture_filter_values = h.texture_filter_values;
    m->texture_filter_count = h.texture_filter_count;
  }
  m->cap_screen_kind = flag(h.cap_screen_kind);
  m->cap_interp_fps = flag(h.cap_interp_fps);
  m->interp_fps_max = h.interp_fps_max;
  // The tier is derived from the host's raw limit, which is kept beside it. Code that changes
  // interp_fps_max later has to work out the tier again.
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
  // This switch and cap_hdpack gate the toggles in extras.cpp: while one is false, its toggle does
  // nothing.
  m->cap_integer_scale = flag(h.cap_integer_scale);
  m->cap_hdpack = flag(h.cap_hdpack);
  m->cap_automatic_quality = flag(h.cap_automatic_quality);
  m->cap_display_extras = flag(h.cap_display_extras);
  m->cap_display_aspect = flag(h.cap_display_aspect);
  m->hide_smooth_motion = flag(h.hide_smooth_motion);
  // Stored as given, without flag(), so a value other than 0 or 1 is not reduced to a boolean.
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
  // The solar setters in extras.cpp test this flag and ignore their input while it is false.
  m->cap_solar = flag(h.cap_solar);
  m->cap_open_launcher_hotkey = flag(h.cap_open_launcher_hotkey);
  m->cap_screenshot_hotkey = flag(h.cap_screenshot_hotkey);
  m->cap_identity = flag(h.cap_identity);
  m->identity_info = h.identity_info;
  m->cap_record_replay = flag(h.cap_record_replay);
  m->record_replay_tooltip = h.record_replay_tooltip;
  // Both password locations may be set. The code in extras.cpp uses the record path when it is not
  // empty and turns to this text file only otherwise.
  m->password_file = h.password_file;
  m->password_label = h.password_label;
  m->password_record_path = h.password_record_path;
  m->password_title = h.password_title;
  // Size and offset are stored raw and corrected where they are used: a size below 1 counts as
  // 2048 when a password is committed, and a negative offset counts as 0.
  m->password_file_size = h.password_file_size;
  m->password_offset = h.password_offset;
  m->memcard_inspect = h.memcard_inspect;
  m->host_cards = h.host_cards;
  m->save_panel_hook = h.save_panel_hook;
  // Limits the number of ports to 0 to 4, so a negative count gives none and 6 gives 4.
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
  // Without a path buffer the size is 0, so the size never promises room that does not exist.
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
  // The text is also copied into the record's own buffer, apart from the host's path kept in the
  // line above. The DLC source and status below are handled the same way.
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
  // The host's counter, when given, is read once here for the starting value, and the pointer is
  // kept as well. Without a counter, a remembered source counts as 1 installed and an empty one as
  // 0. This reads dlc_source, so the copy above has to come first.
  m->dlc_installed = h.dlc_installed_count != nullptr ? *h.dlc_installed_count : (m->dlc_source[0] != '\0' ? 1 : 0);
  m->cap_peripherals = flag(h.cap_peripherals);
  m->peripheral_heading = h.peripheral_heading;
  m->peripherals = h.peripherals;
  // A null table or a negative count gives 0, so the count can bound a loop without a further null
  // test.
  m->peripheral_count = h.peripherals != nullptr ? std::max(h.peripheral_count, 0) : 0;
  m->peripheral_attach = h.peripheral_attach;
  m->peripheral_context = h.peripheral_context;
}

void copy_setup(LauncherModel* m, const TrelkLauncherCConfig& h) {
  // A media label alone is enough to bring in this whole block, in which case cap_setup itself
  // stays false. With neither, every member in the block keeps its earlier value, so a new setup
  // member that must always follow the host belongs after the block.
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
  // From here on the members are taken whether or not the host offers setup.
  m->prepare_picks_file = flag(h.prepare_picks_file);
  m->generate_offered = flag(h.generate_offered);
  m->generate_callback = h.generate_callback;
  m->pgo_optimize = h.pgo_optimize;
  m->pgo_busy_text = h.pgo_busy_text;
  m->pgo_done_text = h.pgo_done_text;
  m->pgo_words = h.pgo_words;
  m->restore_defaults_keeps = h.restore_defaults_keeps;
  m->skip_launcher_return = h.skip_launcher_return;
  m->fmv_timing_optimize = h.fmv_timing_optimize;
  m->fmv_timing_busy_text = h.fmv_timing_busy_text;
  m->fmv_timing_done_text = h.fmv_timing_done_text;
  m->bios_applies = flag(h.bios_applies);
  m->bios_check = h.bios_check;
  m->bios_note = h.bios_note;
  // As with the image filters, a null table or a count below 1 keeps the record's present filters.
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
  // The cartridges come out of the save panel hook, so a host without that hook has none. The null
  // test is needed because the hook is optional.
  m->cartridges = h.save_panel_hook != nullptr ? h.save_panel_hook->cartridges : nullptr;
  m->netplay_activity = h.netplay_activity;
  // Netplay needs both the switch and the interface. The result also decides the mode count below,
  // so it has to be set before it.
  m->netplay_available = m->cap_netplay && h.netplay != nullptr;
  m->netplay_modes = h.netplay_modes;
  // With netplay unavailable or no table the count is 0, even if the host named modes; otherwise
  // it is limited to 16.
  m->netplay_mode_count =
      m->netplay_available && h.netplay_modes != nullptr ? std::clamp(h.netplay_mode_count, 0, 16) : 0;
  m->netplay_session = h.netplay_session;
  m->netplay_lobby_message = h.netplay_lobby_message;
  // The record shares the host's provider object, and the preset functions call through it later
  // with its context, so it has to stay alive as long as they may be called. Null is allowed and
  // simply means no presets.
  m->mod_provider = h.mod_provider;
  m->custom_content = h.custom_content;
  // Not a host value: the selection starts at -1, which is no valid index.
  m->content_selected = -1;
  m->cap_rom_patch = flag(h.cap_rom_patch);
  m->rom_patch_note = h.rom_patch_note;
  m->patch_cache_dir = h.patch_cache_dir;
  m->expected_patched_sha1 = h.expected_patched_sha1;
  m->extra_button_labels = h.extra_button_labels;
  m->extra_button_count = h.extra_button_count;
}

}  // namespace

// Takes the configuration by reference and reads plain values once, so a later change to a number
// or switch in it does not reach the record until this runs again. A new host member belongs in
// the group that uses it, after any member it is derived from.
void lm_copy_host(LauncherModel* m, const TrelkLauncherCConfig& h) {
  copy_identity(m, h);
  copy_image(m, h);
  copy_players(m, h);
  copy_display(m, h);
  copy_audio_and_cards(m, h);
  copy_media(m, h);
  copy_setup(m, h);
  copy_services(m, h);
}
