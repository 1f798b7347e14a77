// The host descriptor: how a hosting target describes its console, its capabilities and its callbacks
// to the launcher. The host fills it before each launcher run and keeps every text, array, table and
// context it points to alive for the whole run; the launcher only reads it. Texts are UTF-8 and
// terminated, a null text counts as absent, flags count as set when non-zero. Callbacks answer
// non-zero for success; job callbacks run on the launcher's worker thread and may report progress
// from any thread.
#pragma once

#include <cstddef>

#include "base/types.hpp"
#include "launcher/api/card_service.hpp"
#include "launcher/api/custom_content.hpp"
#include "launcher/api/host_records.hpp"
#include "launcher/api/mod_provider.hpp"
#include "launcher/api/netplay.hpp"

struct LauncherSettings;

// Job callbacks: the source path, a 512-byte result and a 640-byte error text (both start empty).
// A system media preparation that failed because the system media key does not open the media answers
// this, so that the key block can say so; the error text still says why.
inline constexpr int kTrelkPrepareKeyRefused = -2;
using TrelkLauncherCPrepareFn = int (*)(const char* source, char* result, int result_size, char* error, int error_size);
using TrelkLauncherCPrepareProgressFn = int (*)(const char* source, char* result, int result_size, char* error,
                                                int error_size, TrelkLauncherCProgressFn progress, void* job);
using TrelkLauncherCToolchainEnsureFn = int (*)(int mode, const char* archive, char* error, int error_size,
                                                TrelkLauncherCProgressFn progress, void* job);
using TrelkLauncherCBiosPrepareFn = int (*)(const char* bios, char* error, int error_size,
                                            TrelkLauncherCProgressFn progress, void* job);
using TrelkLauncherCDlcImportFn = int (*)(void* context, const char* path, char* message, int message_size);

// A job's words where the host gives its own: the button, the question's title and the job's title
// (`title`), the note over the button, also its hint (`note`), and the question's text and warning
// (`confirm_text`, `confirm_warning`).
struct TrelkLauncherCJobWords {
  const char* title;
  const char* note;
  const char* confirm_text;
  const char* confirm_warning;
};

struct TrelkLauncherCConfig {
  const char* title;  // null gives "Unknown Game"
  const char* region;
  u32 expected_crc32;
  s32 has_expected_crc32;
  const u8 (*expected_sha256)[32];  // accepted images' digests
  u64 expected_sha256_count;
  const char* const* expected_sha1;  // 40 hex digits each
  u64 expected_sha1_count;
  s32 cap_widescreen;
  s32 players;  // 0 means 2; clamped to 1..8
  s32 cap_msu1;
  const char* const* image_patterns;
  const char* msu1_patch_path;
  const char* native_save_path;
  const char* console_name;   // selects the system profile, case-insensitively
  const char* console_id;     // picks the palette; may be null
  const char* settings_path;  // its folder is the user folder
  const char* keybinds_path;  // the console's own binding file; null or empty = its default
  s32 cap_pad_modes;
  s32 cap_pad_mode_buttons;
  s32 default_pad_mode;  // 0..2
  s32 hide_player_tabs;
  s32 aspect_mask;  // bit i = aspect i offered
  s32 cap_window_size;
  s32 cap_renderer;
  s32 cap_internal_resolution;
  s32 cap_texture_filter;
  s32 cap_texture_filter_list;
  s32 cap_screen_kind;
  s32 cap_interp_fps;
  s32 cap_audio_options;
  s32 cap_display_extras;  // further display rows (antialiasing)
  s32 cap_spare;
  s32 unused_a;
  s32 bios_applies;
  s32 cap_deadzone_steps;  // dead zones in steps of 5 up to 50
  const char* media_noun;  // null gives "ROM"
  const char* const* languages;
  s32 language_count;
  int (*disc_verify)(const char* image_path, TrelkLauncherCDiscCheck* out);
  int (*memcard_inspect)(const char* stored_path, TrelkLauncherCMemcardInfo* out, const char* given_path, int slot);
  const char* boxart_path;  // null or empty gives "assets/img/boxart.tga"
  const char* const* view_modes;
  s32 view_mode_count;
  s32 aspect_experimental;
  const char* audio_note;            // shown as a hint on the audio page
  const char* const* audio_outputs;  // output device names
  const char* const* renderer_labels;
  s32 renderer_count;
  const char* const* renderer_ids;
  const char* renderer_note;
  s32 pak_port_count;  // 0..4
  int (*tpak_inspect)(const char* cartridge, const char* save, TrelkLauncherCTpakInfo* out);
  s32 cap_controller_extras;
  s32 cap_keyboard_mouse;
  s32 cap_integer_scale;
  s32 cap_hdpack;
  const char* password_file;
  const char* password_label;
  const char* password_record_path;
  const char* password_title;
  s32 password_file_size;
  s32 password_offset;
  s32 cap_zapper;
  s32 cap_solar;
  s32 cap_adaptive_view;
  s32 cap_netplay;
  const TrelkLauncherCNetplayCallbacks* netplay;
  s32 netplay_autostart;
  const char* netplay_lobby_message;  // at most 95 characters kept
  s32 setup_always;
  int (*bios_check)(const char* bios, LauncherBiosCheck* out);
  TrelkLauncherCPrepareFn disc_prepare;  // job kind 0 without progress
  const char* media_import_button;
  const char* media_import_note;
  const char* rom_cfg_path;  // empty gives "rom.cfg"
  void (*persist_selection)(void* context, const char* rom, const char* bios);
  void* persist_context;
  const TrelkLauncherCModProvider* mod_provider;
  s32 cap_gyro;
  s32 cap_scaling_filter;
  s32 cap_affine_filter;
  const char* const* display_layouts;
  s32 display_layout_count;
  s32 setup_media_step;  // the preparation step asks for a disc file of its own
  const char* media_name;
  const char* disc_prepare_busy_text;
  const char* disc_prepare_done_text;
  TrelkLauncherCPrepareProgressFn disc_prepare_progress;  // job kind 0, preferred
  TrelkLauncherCPrepareProgressFn rebuild;                // job kind 1
  s32 build_after_prepare;
  s32 restart_after_build;
  const char* rebuild_busy_text;
  const char* rebuild_done_text;
  TrelkLauncherCPrepareProgressFn pgo_optimize;  // job kind 3
  const char* pgo_busy_text;
  const char* pgo_done_text;
  TrelkLauncherCPrepareProgressFn fmv_timing_optimize;  // job kind 4
  const char* fmv_timing_busy_text;
  const char* fmv_timing_done_text;
  s32 setup_toolchain_step;
  s32 cap_toolchain;
  int (*toolchain_check)();
  TrelkLauncherCToolchainEnsureFn toolchain_ensure;  // job kind 2
  s32 unused_b;
  s32 cap_rewind;
  s32 cap_vsync;
  s32 cap_setup;
  int (*toolchain_versions)(char* current, int current_size, char* available, int available_size);
  const char* (*toolchain_status_text)();
  const char* view_mode_title;
  const char* view_mode_tooltip;
  const LauncherSettings* settings_defaults;
  s32 host_shortcuts_global;
  const char* host_shortcut_hint;
  const char* host_shortcut_note;
  s32 cap_host_bindings;  // bindings live in the settings record's arrays
  const TrelkLauncherCHostShortcut* host_shortcuts;
  s32 cap_host_shortcuts;  // rows, 0..16
  s32 cap_identity;
  const char* identity_info;  // note under the player name
  s32 cap_shader;
  s32 cap_fmv_filter;
  const s32* host_shortcut_default_keys;
  const s32* host_shortcut_default_pads;
  s32 fast_forward_min;
  s32 fast_forward_max;
  s32 cap_rom_patch;
  const char* rom_patch_note;
  const char* patch_cache_dir;
  const char* expected_patched_sha1;
  const TrelkLauncherCDiscEntry* disc_set;
  s32 disc_set_count;
  const char* icon_path;
  void (*persist_discs)(void* context, const char* const* paths, int count, const char* bios);
  s32 cap_virtual_stylus;
  int (*sbi_lookup)(const char* rom, const char* sbi, char* new_path, int new_path_size, char* error, int error_size);
  s32 cap_frame_blend;
  s32 cap_run_ahead;
  s32 cap_display_aspect;
  s32 in_game;  // the launcher runs as the in-game settings menu
  s32 cap_open_launcher_hotkey;
  s32 cap_scanlines;
  const char* const* netplay_modes;
  s32 netplay_mode_count;  // 0..16
  const char* const* image_filters;
  s32 image_filter_count;
  const char* image_filter_text;
  const char* bios_note;
  const char* const* bios_filters;
  s32 bios_filter_count;
  const char* bios_filter_text;
  int (*bios_hook)(void* context, const char* bios, const char* game_path, LauncherBiosCheck* out);
  void* bios_context;
  s32 host_persists_selection;
  const char* const* internal_resolution_labels;
  const s32* internal_resolution_values;
  s32 internal_resolution_count;
  const char* internal_resolution_note;
  s32 cap_render_pipeline;
  void (*netplay_activity)(int on);
  TrelkLauncherCBiosPrepareFn bios_prepare;  // job kind 5
  const char* bios_prepare_title;
  const char* bios_prepare_note;
  const char* bios_prepare_button;
  const char* bios_prepare_busy_text;
  const char* bios_prepare_done_text;
  s32 host_shortcut_mask_entry;  // 1-based row holding the mask entry, 0 none
  const char* const* texture_filter_labels;
  const s32* texture_filter_values;
  s32 texture_filter_count;
  const TrelkLauncherCAcceptedImage* accepted_images;
  s32 accepted_image_count;
  const char* image_hint_text;
  int (*describe_image)(void* context, const u8* data, u64 size, char* text, int text_size);
  void* describe_image_context;
  s32 fast_forward_step;                         // 1..1000
  s32 image_from_host;                           // the host fixed the game image
  const char* artwork_gallery;                   // artwork folder; empty = the assets' "artwork"
  s32 cap_save_extras;                           // the save panel offers the quick mods tile
  s32 cap_display_option;                        // a further display option (skip FMVs)
  const TrelkLauncherCHostExt* save_panel_hook;  // the host's extension record
  s32 cap_vrr;
  s32 cap_render_pipeline_extras;
  s32 memcard_slots;
  const char* (*native_save_path_for)(void* context, const char* game_path);
  void* native_save_context;
  int (*image_load)(void* context, const char* path, u8** data, u64* size, char* error, int error_size);
  void (*image_free)(void* context, u8* data);
  void* image_load_context;
  s32 cap_ps1_mouse;
  s32 cap_guncon;
  s32 cap_negcon;
  s32 cap_automatic_quality;
  s32 cap_record_replay;
  const char* record_replay_tooltip;
  const char* cover_id;  // cover download URL template holding "{serial}"
  s32 host_shortcut_keys_locked;
  s32 cap_screenshot_hotkey;
  int (*image_accepted)(const char* path);  // null path: nothing verified
  s32 cap_capture_option;
  s32 interp_fps_max;
  s32 cap_tpak;
  u32 port_mask;  // bit i = port i used
  const TrelkLauncherCFixedController* fixed_controller;
  u32 host_shortcut_lock_mask;
  const TrelkLauncherCNetplaySession* netplay_session;
  u64 native_save_size;  // 0 = any
  const TrelkLauncherCHostCards* host_cards;
  TrelkLauncherCDlcImportFn dlc_import;  // job kind 7, once per file
  void* dlc_import_context;
  const char* dlc_source_path;
  const char* dlc_status_text;
  const char* const* dlc_filters;
  s32 dlc_filter_count;
  const char* dlc_filter_text;
  const char* media_label;  // its presence also turns on the setup fields
  const char* media_status_text;
  const char* media_help_text;
  void (*media_imported)(const char* path);
  s32 media_standalone;  // a system backup is accepted besides the game file
  char* media_key_path;  // host-owned buffer of the system-media key path
  u64 media_key_path_size;
  s32 cap_peripherals;
  const char* peripheral_heading;
  TrelkLauncherCPeripheralRow* peripherals;
  s32 peripheral_count;
  int (*peripheral_attach)(void* context, int row, const TrelkLauncherCPeripheralConfig* config, char* error,
                           int error_size);
  void* peripheral_context;
  const TrelkLauncherCMsu1Pack* msu1_packs;
  s32 msu1_pack_count;
  s32 cap_audio_extra;  // high-quality sound processing offered
  const TrelkLauncherCCustomContentCallbacks* custom_content;
  const TrelkLauncherCMusicCallbacks* audio_extra;
  s32 player_count_override;  // above 0: players shown, at most 8
  const char* const* extra_button_labels;
  s32 extra_button_count;
  const TrelkLauncherCRomSourceCallbacks* rom_sources;
  const TrelkLauncherCSaveImportCallbacks* save_import;
  const char* media_key_title;
  const char* media_key_help;
  const char* const* media_key_filters;
  s32 media_key_filter_count;
  const char* media_key_filter_text;
  s32 media_key_required;
  s32 media_key_present;
  int (*media_key_set)(const char* path, char* error, int error_size, void* model);
  s32* advanced_flag;  // a host option shown among the system controls
  int (*set_advanced)(int on);
  const char* media_source_path;
  const u64* dlc_installed_count;
  // Fields the launcher's pages read beyond those above.
  const TrelkLauncherCCardService* card_service;
  const char* credits_text;
  int (*disc_serial_reader)(const char* disc_path, char* out);  // out: 376 zeroed bytes
  const char* const* display_sizes;
  s32 display_size_count;
  s32 audio_output_count;
  s32 hide_smooth_motion;
  s32 setup_auto_continue;      // the setup closes by itself once it can finish
  s32 system_title_session;     // the hosted title is the console's own system menu
  const char* named_bios_file;  // the one BIOS file the host looks for
  const char* msu1_prompt;      // the question offering an MSU-1 copy; null = the built-in one
  s32 hide_bindings;            // no binding, light-gun or shortcut cards on the controller page
  s32 hide_msu1_chooser;        // no MSU-1 pack list and no MSU-1 folder row on the audio page
  // The setup's generate or convert step: it asks for a disc file of its own instead of taking the chosen
  // game image; and the host offers "Generate & rebuild", given with its generate pass (the same contract
  // as `rebuild`; the launcher reads only whether it is there).
  s32 prepare_picks_file;
  s32 generate_offered;
  TrelkLauncherCPrepareProgressFn generate_callback;
  // The words of the optimisation job (kind 3) for a host whose optimisation is another than FMV
  // playback's; null texts give the FMV words.
  TrelkLauncherCJobWords pgo_words;
  // What restoring the default settings leaves as it is, said under the question; null gives the
  // launcher's own sentence, which names a cartridge console's game, SRAM and save states.
  const char* restore_defaults_keeps;
  // How a person gets the launcher back once it is skipped on boot; null: by starting with "--launcher".
  const char* skip_launcher_return;
};
