// The launcher model: its record and every operation the shell, the bindings and the screens use on it.
// Every operation runs on the user-interface thread, takes the model first and accepts a null model,
// answering its neutral value (false, 0, -1 for an index, an empty text). Label operations answer a
// constant text, a host text, or a buffer of their own that the next call overwrites.
#pragma once

#include "launcher/api/host_config.hpp"
#include "launcher/api/input_device.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/model/model_record.hpp"

// ---- Lifecycle, views and the launch sequence ----

// Builds the whole record from the host's settings and descriptor (either may be null).
void launcher_model_init(LauncherModel* m, const LauncherSettings* settings, const TrelkLauncherCConfig* host,
                         const char* game_path);
// Frees the custom-content review arrays and the DLC report and clears their pointers and counters.
void launcher_model_release(LauncherModel* m);
// Copies the working settings over the caller's record (when given), then persists the image choice.
void launcher_model_commit(LauncherModel* m, LauncherSettings* out);
// Switches the page, telling the host when the netplay pages open or close.
void launcher_model_set_view(LauncherModel* m, int view);
// Opens the Controller page on a player (clamped to 0..7).
void launcher_model_open_config(LauncherModel* m, int player);
// The folder of the host's settings file, with its separator.
const char* launcher_model_user_dir(const LauncherModel* m);
// Play: idle becomes requested.
void launcher_model_launch_request(LauncherModel* m);
// True while a launch is under way (so the screens disable Play).
bool launcher_model_launch_announced(const LauncherModel* m);
// Steps the launch sequence once a frame; true exactly on the frame the launch falls due.
bool launcher_model_launch_due(LauncherModel* m);
// Ends a launch attempt: accepted keeps it launched, refused returns to idle.
void launcher_model_launch_finish(LauncherModel* m, bool accepted);
// Scroll change that brings an item, with its margin, into the visible range.
float launcher_model_scroll_into_view(float item_top, float item_bottom, float visible_top, float visible_bottom,
                                      float margin);
// "%dx" of the window scale.
const char* launcher_model_scale_label(const LauncherModel* m);
// "%d Hz" of the audio rate.
const char* launcher_model_freq_label(const LauncherModel* m);
// The input-source text of a player.
const char* launcher_model_player_src_label(const LauncherModel* m, int player);
// Button names "Up" .. "Select" for 0..11.
const char* launcher_button_name(int index);
// Hotkey names "Fullscreen" .. "Screenshot" for 0..20.
const char* launcher_hotkey_name(int index);
// Page names for 0..10.
const char* launcher_view_name(int index);
// User text for a netplay start error code, null for other codes.
const char* launcher_model_relay_error_text(const char* code, bool host_flag);
// The image the launch will use: the prepared patched image, else the chosen one.
const char* launcher_model_effective_rom_path(const LauncherModel* m);
// The chosen game image path, never null.
const char* launcher_model_rom_path(const LauncherModel* m);
// Runs each label of a cycle command on a scratch copy of the model; the model itself is not changed.
int launcher_model_each_cycle_label(const LauncherModel* m, void (*cycle)(LauncherModel*),
                                    const char* (*label)(const LauncherModel*),
                                    void (*emit)(void* user, const char* label), void* user);

// ---- Preparation jobs ----

// Starts job kind 0 on a media file, or remembers it until the system-media key is set.
void launcher_model_start_prepare_disc(LauncherModel* m, const char* path);
// Starts job kind 1.
void launcher_model_start_rebuild(LauncherModel* m);
// Checks, updates or installs the build tools (job kind 2), or moves on when they are present.
void launcher_model_start_ensure_toolchain(LauncherModel* m);
// Opens the FMV optimisation confirmation.
void launcher_model_request_pgo_optimize(LauncherModel* m);
void launcher_model_pgo_confirm_cancel(LauncherModel* m);
// Starts job kind 3.
void launcher_model_pgo_confirm_accept(LauncherModel* m);
// Opens the FMV timing confirmation.
void launcher_model_request_fmv_timing_optimize(LauncherModel* m);
void launcher_model_fmv_timing_confirm_cancel(LauncherModel* m);
// Starts job kind 4.
void launcher_model_fmv_timing_confirm_accept(LauncherModel* m);
// Starts job kind 5 for the chosen BIOS.
void launcher_model_begin_bios_prepare(LauncherModel* m);
// Queues job kind 6: the provider imports a file for a mod resource.
void launcher_model_import_mod_resource(LauncherModel* m, const char* package_id, const char* feature_id,
                                        const char* resource_id, const char* path);
// Starts the worker of a queued mod import.
void launcher_model_start_pending_mod_import(LauncherModel* m);
// Forgets a queued mod import whose worker has not started; true when one was dropped.
bool launcher_model_drop_pending_mod_import(LauncherModel* m);
// Starts job kind 7 over a list of DLC files.
void launcher_model_import_dlcs(LauncherModel* m, const char* const* paths, u64 count);
void launcher_model_import_dlc(LauncherModel* m, const char* path);
// Collects the worker's progress and, once it ends, applies its result. Called every frame.
void launcher_model_poll_prepare_disc(LauncherModel* m);
// Whether the model's job has ended, its result waiting for the next poll.
bool launcher_model_job_ended(const LauncherModel* m);
bool launcher_model_can_advance_toolchain(const LauncherModel* m);
void launcher_model_skip_toolchain_update(LauncherModel* m);
// True on the frame a new error text is first seen and the one after.
bool launcher_model_setup_error_reveal(LauncherModel* m);

// ---- Game image, its sources and verdict ----

// Makes a file the game image (null clears it) and identifies it. A large file is read off the UI thread:
// `rom_identifying` stays set, and the verdict waits, until a poll finds the reading done.
void launcher_model_set_rom(LauncherModel* m, const char* path);
// Takes the result of the image's reading when it is done; called every frame.
void launcher_model_poll_rom_identification(LauncherModel* m);
bool launcher_model_rom_verified(const LauncherModel* m);
// The host gives anything to identify against.
bool launcher_model_rom_has_fingerprint(const LauncherModel* m);
// One line naming the verification state.
void launcher_model_rom_headline(const LauncherModel* m, char* out, u64 size);
// The multi-line report of the image; answers its length.
u64 launcher_model_rom_report(const LauncherModel* m, char* out, u64 size);
int launcher_model_rom_source_count(const LauncherModel* m);
bool launcher_model_rom_source_get(const LauncherModel* m, int index, TrelkLauncherCRomSource* out);
void launcher_model_set_rom_source(LauncherModel* m, int index, const char* path);
bool launcher_model_rom_sources_ready(const LauncherModel* m);

// ---- ROM patches and MSU-1 ----

void launcher_model_set_rom_patch(LauncherModel* m, const char* path);
void launcher_model_toggle_rom_patch(LauncherModel* m);
void launcher_model_clear_rom_patch(LauncherModel* m);
// Builds the patched image for the launch; 1 when the launch may go on.
int launcher_model_prepare_rom_patch(LauncherModel* m);
void launcher_model_apply_msu1_patch(LauncherModel* m);
void launcher_model_skip_msu1_patch(LauncherModel* m);

// ---- Display, audio and emulation settings ----

void launcher_model_cycle_scale(LauncherModel* m);
void launcher_model_set_scale(LauncherModel* m, int scale);
void launcher_model_cycle_window_size(LauncherModel* m);
const char* launcher_model_window_size_label(const LauncherModel* m);
void launcher_model_cycle_fullscreen(LauncherModel* m);
void launcher_model_set_fullscreen(LauncherModel* m, int mode);
void launcher_model_toggle_fullscreen(LauncherModel* m);
const char* launcher_model_fullscreen_label(const LauncherModel* m);
void launcher_model_toggle_filter(LauncherModel* m);
void launcher_model_cycle_scaling_filter(LauncherModel* m);
const char* launcher_model_scaling_filter_label(const LauncherModel* m);
void launcher_model_toggle_affine_filter(LauncherModel* m);
void launcher_model_toggle_frame_blend(LauncherModel* m);
void launcher_model_toggle_scanlines(LauncherModel* m);
int launcher_model_scanline_strength_pct(const LauncherModel* m);
void launcher_model_set_scanline_strength_pct(LauncherModel* m, int pct);
void launcher_model_cycle_screen_kind(LauncherModel* m);
void launcher_model_set_screen_kind(LauncherModel* m, int kind);
int launcher_model_screen_kind_count(const LauncherModel* m);
const char* launcher_model_screen_kind_name(const LauncherModel* m, int index);
const char* launcher_model_screen_kind_label(const LauncherModel* m);
void launcher_model_toggle_widescreen(LauncherModel* m);
void launcher_model_toggle_adaptive_view(LauncherModel* m);
void launcher_model_cycle_view_mode(LauncherModel* m);
const char* launcher_model_view_mode_label(const LauncherModel* m);
void launcher_model_cycle_aspect(LauncherModel* m);
bool launcher_model_aspect_offered(const LauncherModel* m, int ratio);
const char* launcher_model_aspect_label(const LauncherModel* m);
void launcher_model_cycle_display_layout(LauncherModel* m);
const char* launcher_model_display_layout_label(const LauncherModel* m);
void launcher_model_ws_cells_delta(LauncherModel* m, int delta);
const char* launcher_model_ws_cells_label(const LauncherModel* m);
bool launcher_model_renderer_offered(const LauncherModel* m);
int launcher_model_renderer_count(const LauncherModel* m);
const char* launcher_model_renderer_label_at(const LauncherModel* m, int index);
const char* launcher_model_renderer_label(const LauncherModel* m);
const char* launcher_model_renderer_id(const LauncherModel* m);
const char* launcher_model_renderer_note(const LauncherModel* m);
void launcher_model_set_renderer(LauncherModel* m, int index);
void launcher_model_set_renderer_id(LauncherModel* m, const char* id);
void launcher_model_toggle_renderer(LauncherModel* m);
// Brings the renderer settings in line with the host's lists at init.
void launcher_model_apply_renderer_settings(LauncherModel* m);
void launcher_model_set_vsync(LauncherModel* m, int mode);
void launcher_model_toggle_vsync(LauncherModel* m);
void launcher_model_cycle_vsync(LauncherModel* m);
const char* launcher_model_vsync_label(const LauncherModel* m);
// The name of the first enabled mod that forces vertical sync off, or null.
const char* launcher_model_vsync_forced_off_by(const LauncherModel* m);
void launcher_model_cycle_supersampling(LauncherModel* m);
const char* launcher_model_supersampling_label(const LauncherModel* m);
void launcher_model_cycle_aa(LauncherModel* m);
const char* launcher_model_aa_label(const LauncherModel* m);
void launcher_model_toggle_automatic_quality(LauncherModel* m);
bool launcher_model_render_pipeline_offered(const LauncherModel* m);
bool launcher_model_render_pipeline_children_enabled(const LauncherModel* m);
bool launcher_model_internal_resolution_offered(const LauncherModel* m);
int launcher_model_internal_resolution_count(const LauncherModel* m);
const char* launcher_model_internal_resolution_label_at(const LauncherModel* m, int index);
int launcher_model_internal_resolution_index(const LauncherModel* m);
const char* launcher_model_internal_resolution_label(const LauncherModel* m);
void launcher_model_set_internal_resolution(LauncherModel* m, int index);
const char* launcher_model_internal_resolution_note(const LauncherModel* m);
// Brings the internal resolution in line with the host's values at init.
void launcher_model_apply_internal_resolution_settings(LauncherModel* m);
void launcher_model_toggle_texture_filter(LauncherModel* m);
// A texture-filter value the host's list allows.
int launcher_model_normalize_texture_filter(const LauncherModel* m, int value);
const char* launcher_model_texture_filter_label(const LauncherModel* m);
void launcher_model_cycle_fmv_filter(LauncherModel* m);
const char* launcher_model_fmv_filter_label(const LauncherModel* m);
void launcher_model_set_shader_path(LauncherModel* m, const char* path);
void launcher_model_clear_shader_path(LauncherModel* m);
void launcher_model_set_run_ahead(LauncherModel* m, int frames);
void launcher_model_toggle_rewind_enabled(LauncherModel* m);
void launcher_model_cycle_rewind_depth(LauncherModel* m);
const char* launcher_model_rewind_depth_label(const LauncherModel* m);
void launcher_model_cycle_rewind_interval(LauncherModel* m);
const char* launcher_model_rewind_interval_label(const LauncherModel* m);
bool launcher_model_record_replay_available(const LauncherModel* m);
void launcher_model_toggle_record_replay(LauncherModel* m);
const char* launcher_model_record_replay_tooltip(const LauncherModel* m);
void launcher_model_toggle_frame_interp(LauncherModel* m);
void launcher_model_cycle_interp_fps(LauncherModel* m);
const char* launcher_model_interp_fps_label(const LauncherModel* m);
void launcher_model_toggle_skip_fmv(LauncherModel* m);
void launcher_model_toggle_turbo_loads(LauncherModel* m);
void launcher_model_toggle_integer_scale(LauncherModel* m);
void launcher_model_toggle_hdpack(LauncherModel* m);
void launcher_model_set_hdpack_dir(LauncherModel* m, const char* path);
void launcher_model_cycle_language(LauncherModel* m);
const char* launcher_model_language_label(const LauncherModel* m);
void launcher_model_cycle_freq(LauncherModel* m);
void launcher_model_volume_delta(LauncherModel* m, int delta);
void launcher_model_toggle_spu_hq(LauncherModel* m);
void launcher_model_set_audio_device(LauncherModel* m, const char* name);
const char* launcher_model_audio_device_label(const LauncherModel* m);
void launcher_model_toggle_msu1(LauncherModel* m);
bool launcher_model_set_msu1_pack(LauncherModel* m, const char* id);
void launcher_model_set_msu1_dir(LauncherModel* m, const char* path);
bool launcher_model_music_choice_get(const LauncherModel* m, int index, TrelkLauncherCMusicChoice* out);
void launcher_model_cycle_deadzone_pct(LauncherModel* m);
const char* launcher_model_deadzone_pct_label(const LauncherModel* m);

// ---- System media, BIOS and the first-run setup ----

// Takes a system-media key file; true when the key was taken.
bool launcher_model_set_system_media_key_path(LauncherModel* m, const char* path);
void launcher_model_set_bios_path(LauncherModel* m, const char* path);
// The user chose a BIOS file (empty: the built-in one): applies, refuses or asks for confirmation.
void launcher_model_request_bios_path(LauncherModel* m, const char* path);
void launcher_model_bios_confirm_cancel(LauncherModel* m);
void launcher_model_bios_confirm_accept(LauncherModel* m);
void launcher_model_setup_start_bios_regen(LauncherModel* m);
void launcher_model_bios_play_prompt(LauncherModel* m);
void launcher_model_bios_play_use_openbios(LauncherModel* m);
void launcher_model_bios_play_cancel(LauncherModel* m);
void launcher_model_bios_play_generate(LauncherModel* m);
bool launcher_model_bios_blocks_play(const LauncherModel* m);
bool launcher_model_setup_bios_blocks_generate(const LauncherModel* m);
bool launcher_model_setup_needs_bios_regen(const LauncherModel* m);
bool launcher_model_setup_media_confirm_only(const LauncherModel* m);
bool launcher_model_bios_prepare_available(const LauncherModel* m);
const char* launcher_model_bios_prepare_title(const LauncherModel* m);
const char* launcher_model_bios_prepare_note(const LauncherModel* m);
const char* launcher_model_bios_prepare_button(const LauncherModel* m);
// Why a BIOS regeneration cannot start, or null.
const char* launcher_model_setup_bios_regen_blocker(const LauncherModel* m);
bool launcher_model_can_start_bios_regen(const LauncherModel* m);
bool launcher_model_can_finish_setup(const LauncherModel* m);
void launcher_model_finish_setup(LauncherModel* m);
bool launcher_model_can_open_mods(const LauncherModel* m);
bool launcher_model_disc_refused_by_setup(const LauncherModel* m);
// Re-checks the chosen BIOS through the host.
void launcher_model_refresh_bios_status(LauncherModel* m);
bool launcher_model_bios_applies(const LauncherModel* m);
bool launcher_model_bundled_bios_offered(const LauncherModel* m);
bool launcher_model_bios_missing(const LauncherModel* m);

// ---- Custom content and save import ----

bool launcher_model_custom_content_available(const LauncherModel* m);
bool launcher_model_custom_content_busy(const LauncherModel* m);
bool launcher_model_custom_content_review_available(const LauncherModel* m);
// Starts an import; 1 when it started.
int launcher_model_custom_content_import(LauncherModel* m, const char* type_id, const char* path, const char* name);
// Reads the importer's state once a frame.
void launcher_model_custom_content_poll(LauncherModel* m);
bool launcher_model_custom_content_type_get(const LauncherModel* m, int index, TrelkLauncherCCustomContentType* out);
bool launcher_model_custom_content_entry_get(const LauncherModel* m, int index, TrelkLauncherCContentEntry* out);
bool launcher_model_custom_content_option_get(const LauncherModel* m, const char* item_id, int index,
                                              TrelkLauncherCContentOption* out);
bool launcher_model_custom_content_review_submit(LauncherModel* m);
bool launcher_model_custom_content_review_cancel(LauncherModel* m);
bool launcher_model_custom_content_open_folder(LauncherModel* m, const char* entry_id);
bool launcher_model_save_import_get(const LauncherModel* m, int index, TrelkLauncherCSaveImport* out);
// Asks for a check of a chosen save file.
void launcher_model_save_import_preview(LauncherModel* m, int index, const char* path);
// Chooses a save of the listing; 1 when taken.
int launcher_model_save_import_select_file(LauncherModel* m, int index, int file_id);
void launcher_model_save_import_request_confirm(LauncherModel* m, int index);
// Starts the import of the confirmed save; non-zero when started.
int launcher_model_save_import_confirm(LauncherModel* m, int index);
void launcher_model_save_import_cancel(LauncherModel* m);
// Called when a save-import job ends.
void launcher_model_save_import_finished(LauncherModel* m, int index, bool ok);

// ---- Memory cards, host cards, native saves and controller paks ----

void launcher_model_new_memcard(LauncherModel* m, int slot, const char* path);
void launcher_model_set_memcard_path(LauncherModel* m, int slot, const char* path);
u16 launcher_model_memcard_blocks_used(const LauncherModel* m, int slot);
void launcher_model_toggle_memcard(LauncherModel* m, int slot);
int launcher_model_memcard_slot_count(const LauncherModel* m, int console_slots);
int launcher_model_host_card_slot_count(const LauncherModel* m);
bool launcher_model_host_card_has_switch(const LauncherModel* m);
bool launcher_model_host_card_enabled(const LauncherModel* m, int slot);
void launcher_model_toggle_host_card(LauncherModel* m, int slot);
// Mode 0 assign, 1 create, 2 import; true on success.
bool launcher_model_select_card_path(LauncherModel* m, int slot, const char* path, int mode);
bool launcher_model_import_card_path(LauncherModel* m, int slot, const char* path);
void launcher_model_refresh_host_cards(LauncherModel* m);
int launcher_model_host_card_blocking_slot(const LauncherModel* m);
int launcher_model_card_tabs(const LauncherModel* m);
int launcher_model_card_tab(const LauncherModel* m);
void launcher_model_set_card_tab(LauncherModel* m, int tab);
// The host's battery-save path, or null.
const char* launcher_model_native_save_path(const LauncherModel* m);
// Copies a file over the native save, keeping the old one as ".bak".
void launcher_model_import_sram(LauncherModel* m, const char* path);
void launcher_model_clear_sram(LauncherModel* m);
// The file's size in bytes, -1 when it cannot be opened.
s64 launcher_native_save_size(const char* path);
int launcher_model_pak_ports(const LauncherModel* m);
int launcher_model_n64_pak_kind(const LauncherModel* m, int port);
void launcher_model_set_n64_pak_kind(LauncherModel* m, int port, int kind);
// Pak kinds the host offers: bit 1 Transfer Pak, bit 2 Rumble Pak.
int launcher_model_n64_pak_options();
// Host entry: the pak kinds it offers and its per-port choices.
int trelk_launcher_set_n64_pak_options(int mask, u32* choices);
bool launcher_model_tpak_enabled(const LauncherModel* m, int port);
void launcher_model_toggle_tpak(LauncherModel* m, int port);
void launcher_model_set_tpak_rom(LauncherModel* m, int port, const char* path);
void launcher_model_set_tpak_save(LauncherModel* m, int port, const char* path);
void launcher_model_clear_tpak(LauncherModel* m, int port);
void launcher_model_refresh_tpak_files(LauncherModel* m);
int launcher_model_tpak_blocking_port(const LauncherModel* m);
bool launcher_model_tpak_file_readable(const char* path);
bool launcher_model_multitap_available(const LauncherModel* m);
bool launcher_model_multitap_enabled(const LauncherModel* m);
void launcher_model_toggle_multitap(LauncherModel* m);

// ---- Players and input sources ----

int launcher_model_visible_player_count(const LauncherModel* m);
int launcher_model_player_tabs(const LauncherModel* m);
int launcher_model_player_tab(const LauncherModel* m);
void launcher_model_set_player_tab(LauncherModel* m, int tab);
int launcher_model_controller_port(const LauncherModel* m, int tab);
const TrelkLauncherCFixedController* launcher_model_fixed_controller(const LauncherModel* m, int port);
bool launcher_model_dashboard_tabbed(const LauncherModel* m);
// Seats of a netplay room, 2..8.
int launcher_model_netplay_room_max_players(const LauncherModel* m, bool lan);
bool launcher_model_netplay_disc_ok(const LauncherModel* m);
void launcher_model_set_source(LauncherModel* m, int player, int kind, int instance_id, const char* name,
                               const char* guid);
void launcher_model_set_primary_source(LauncherModel* m, int kind, int instance_id, const char* name, const char* guid);
void launcher_model_set_physical_source(LauncherModel* m, int player, const LauncherInputDevice* device);
void launcher_model_cycle_player_src(LauncherModel* m, int player);
// Matches the players' remembered pads against the connected ones, every frame.
void launcher_model_sync_physical_sources(LauncherModel* m, const LauncherInputDevice* devices, int count);
bool launcher_model_mouse_source_available(const LauncherModel* m);
bool launcher_model_guncon_source_available(const LauncherModel* m);
bool launcher_model_source_is_pointer(int kind);
void launcher_model_set_mouse_source(LauncherModel* m, bool with_mouse);
void launcher_model_set_pad_mode(LauncherModel* m, int player, int mode);
bool launcher_model_negcon_mode_available(const LauncherModel* m);
// Binding rows of a player, 0..24.
int launcher_model_active_button_count(const LauncherModel* m, int player);
const char* launcher_model_button_label(const LauncherModel* m, int row);
void launcher_model_set_deadzone(LauncherModel* m, int player, int percent);
void launcher_model_deadzone_delta(LauncherModel* m, int player, int delta);
bool launcher_model_mouse_pair_available(const LauncherModel* m);
int launcher_model_mouse_pair_port(const LauncherModel* m);
int launcher_model_mouse_pair_pad_seat(const LauncherModel* m);
void launcher_model_set_mouse_pair_port(LauncherModel* m, int port);
float launcher_model_set_mouse_sensitivity(LauncherModel* m, float value);
void launcher_model_toggle_mouse_invert_x(LauncherModel* m);
void launcher_model_toggle_mouse_invert_y(LauncherModel* m);
void launcher_model_set_mouse_bind(LauncherModel* m, int button, int code);
void launcher_model_set_gyro_sensitivity(LauncherModel* m, float value);
bool launcher_model_virtual_stylus_available(const LauncherModel* m);
bool launcher_model_virtual_stylus_enabled(const LauncherModel* m);
void launcher_model_toggle_virtual_stylus(LauncherModel* m);
bool launcher_model_multitap_analog_available(const LauncherModel* m);
bool launcher_model_multitap_analog_enabled(const LauncherModel* m);
void launcher_model_toggle_multitap_analog(LauncherModel* m);
void launcher_model_toggle_zapper_mouse(LauncherModel* m);
void launcher_model_toggle_zapper_crosshair(LauncherModel* m);
// Applies a peripheral setting through the host; true when accepted.
bool launcher_model_set_peripheral(LauncherModel* m, int row, const TrelkLauncherCPeripheralConfig* config);
void launcher_model_request_skip_toggle(LauncherModel* m);
void launcher_model_skip_confirm(LauncherModel* m);
void launcher_model_skip_cancel(LauncherModel* m);

// ---- Presets, solar sensor and the game password ----

int launcher_model_preset_count(const LauncherModel* m);
bool launcher_model_preset_get(const LauncherModel* m, int index, TrelkLauncherCModPreset* out);
bool launcher_model_apply_preset(LauncherModel* m, const char* id);
void launcher_model_set_solar_zip(LauncherModel* m, const char* zip);
void launcher_model_set_solar_country(LauncherModel* m, const char* country);
void launcher_model_set_solar_source(LauncherModel* m, int source);
void launcher_model_set_solar_manual_step(LauncherModel* m, int level);
void launcher_model_set_solar_full_sun(LauncherModel* m, int irradiance);
void launcher_model_password_reload(LauncherModel* m);
void launcher_model_password_commit(LauncherModel* m, const char* text);

// ---- Start-from list ----

bool launcher_model_start_from_available(const LauncherModel* m);
void launcher_model_set_start_entries(LauncherModel* m, const LauncherStartEntry* entries, int count,
                                      const LauncherStartScanSummary* summary);
int launcher_model_start_count(const LauncherModel* m);
const LauncherStartEntry* launcher_model_start_entry(const LauncherModel* m, int index);
int launcher_model_start_selected(const LauncherModel* m);
int launcher_model_select_start(LauncherModel* m, int index);
void launcher_model_start_sync(LauncherModel* m);
// The chosen start for the game run: 0 none, 1 a save-state slot (in `slot`), 2 a replay (its `path`).
int launcher_model_start_handover(const LauncherModel* m, s32* slot, const char** path);

// ---- Launch gate and defaults ----

bool launcher_model_can_launch(const LauncherModel* m);
// Whether the Play button is lit: the launch can go ahead (or its BIOS prompt can open), every game source
// is ready and no content review holds it.
bool launcher_model_play_enabled(const LauncherModel* m);
bool launcher_model_can_restore_defaults(const LauncherModel* m);
void launcher_model_request_restore_defaults(LauncherModel* m);
void launcher_model_cancel_restore_defaults(LauncherModel* m);
void launcher_model_restore_defaults(LauncherModel* m);

// ---- Discs ----

int launcher_model_disc_count(const LauncherModel* m);
int launcher_model_disc_selected(const LauncherModel* m);
void launcher_model_select_disc(LauncherModel* m, int index);
const char* launcher_model_disc_label(LauncherModel* m, int index);
int launcher_model_disc_number(const LauncherModel* m, int index);
const char* launcher_model_disc_path(const LauncherModel* m, int index);
void launcher_model_set_disc_path(LauncherModel* m, int index, const char* path);
bool launcher_model_disc_ready(const LauncherModel* m, int index);
int launcher_model_discs_ready_count(const LauncherModel* m);
const char* launcher_model_disc_suggested_name(const LauncherModel* m, int index);
// Locates the other discs of a set from the first one's file name; answers how many it found.
int launcher_model_autofill_sibling_discs(LauncherModel* m);
// The serial sentence of the chosen disc into a buffer.
const char* launcher_model_disc_note(const LauncherModel* m, char* out, u64 size, bool* refused);
bool launcher_model_disc_note_reveal(LauncherModel* m);
bool launcher_model_disc_serial_ok(const LauncherModel* m);
bool launcher_model_disc_serial_refused(const LauncherModel* m);

// ---- Binding capture ----

void launcher_model_begin_capture(LauncherModel* m, int row);
void launcher_model_begin_capture_slot(LauncherModel* m, int row, int slot);
void launcher_model_begin_pad_capture(LauncherModel* m, int row);
void launcher_model_begin_assist_capture(LauncherModel* m, int action, bool pad);
void launcher_model_begin_camera_capture(LauncherModel* m, int action);
void launcher_model_begin_hk_capture(LauncherModel* m, int hotkey);
void launcher_model_begin_map_all(LauncherModel* m);
LauncherModel* launcher_model_map_all_advance(LauncherModel* m);
LauncherModel* launcher_model_set_captured_key(LauncherModel* m, int code);
LauncherModel* launcher_model_set_captured_pad(LauncherModel* m, int code);
void launcher_model_cancel_capture(LauncherModel* m);
void launcher_model_cancel_camera_capture(LauncherModel* m);
void launcher_model_cancel_hk_capture(LauncherModel* m);
// The pad code an assist action stores for a captured button.
s32 launcher_model_assist_pad_button_capture_binding(const LauncherModel* m, int action, int button);
void launcher_model_reset_player_bindings(LauncherModel* m, int player);
// The other rows among the player's first `count` bound to the same key (or pad input) as `row`, bit b for
// row b; none when `row` is unbound.
u32 launcher_model_rows_sharing(const LauncherModel* m, int player, int row, int count, bool pad);
void launcher_model_reset_assist_bindings(LauncherModel* m);
