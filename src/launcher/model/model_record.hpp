// The launcher's whole state for one launcher run: one flat record of fixed size, copied whole by the
// cycle preview and so trivially copyable. Texts are terminated fixed-size arrays (every copy into them
// is cut to the field); booleans are single bytes; host pointers are borrowed for the run. The only
// heap parts are the custom-content review arrays and the DLC report, owned through the raw pointers
// below and freed only by `launcher_model_release`.
#pragma once

#include <type_traits>

#include "base/types.hpp"
#include "launcher/api/binding_codes.hpp"
#include "launcher/api/host_config.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/api/view.hpp"
#include "launcher/model/start_entry.hpp"
#include "launcher/model/system_profile.hpp"

inline constexpr int kLauncherMaxDiscs = 8;
inline constexpr int kLauncherMaxRomSources = 8;
inline constexpr int kLauncherContentReviewMax = 256;

// `rom_verdict`: what the identification of the game image found.
enum RomVerdict : s32 {
  kRomNone = 0,
  kRomVerified = 1,
  kRomNotVerified = 2,  // the host gives nothing to check against
  kRomWrong = 3,        // a known dump that is not the supported one
  kRomNotRecognized = 4,
  kRomArchive = 5,
  kRomUnreadable = 6,
};

// `key_import`: the preparation a key change began, from its start to its own end. Only another key or an
// import the person starts ends its story; other jobs leave it as it stands.
enum class LauncherKeyImport : u8 { kNone = 0, kRunning, kDone, kFailed };
// Which of the host's builds last ended, so that its outcome is said beside the button that started it.
enum class LauncherBuild : u8 { kNone = 0, kRebuild, kOptimize, kTiming };

struct LauncherModel {
  // Identity and host flags.
  const char* title;         // "Unknown Game" without one
  const char* region;        // never null after init
  const char* console_name;  // null without a descriptor
  const char* rom_cfg_path;  // "rom.cfg" when the host gives none
  const char* media_noun;    // "ROM" when the host gives none
  const char* boxart_path;
  bool in_game;  // the launcher runs as the in-game settings menu
  bool image_from_host;
  const char* artwork_gallery;  // the host's artwork folder
  bool cap_save_extras;         // the save panel offers the quick mods tile
  const TrelkLauncherCHostExt* save_panel_hook;
  const char* cover_id;  // cover download URL template
  const char* credits_text;
  const TrelkLauncherCCardService* card_service;
  int (*disc_serial_reader)(const char* disc_path, char* out);
  bool system_title_session;
  bool config_ini_supported;  // config.ini is read and written for this console

  // Memory cards.
  u16 memcard_blocks_mask[2];  // bit i: data block i + 1 in use
  bool memcard_new[2];         // just created, no block used
  bool memcard_flag[2];
  bool memcard_info_valid[2];
  s32 card_tab;

  // Host hooks and host cards.
  int (*disc_verify)(const char* image_path, TrelkLauncherCDiscCheck* out);
  int (*sbi_lookup)(const char* rom, const char* sbi, char* new_path, int new_path_size, char* error, int error_size);
  const TrelkLauncherCHostCards* host_cards;
  char host_card_error[2][256];
  TrelkLauncherCHostCardInfo host_card_info[2];
  bool host_card_inspected[2];

  // DLC import.
  TrelkLauncherCDlcImportFn dlc_import;
  void* dlc_import_context;
  const char* const* dlc_filters;
  s32 dlc_filter_count;
  const char* dlc_filter_text;
  const u64* dlc_installed_count;
  const char* dlc_source_path;  // the host's texts, read again after a media preparation
  const char* dlc_status_text;
  char media_source[512];  // the prepared media source, read again after a preparation
  char dlc_source[512];    // the DLC folder or last file; start of the DLC picker
  char dlc_status[256];
  u64 dlc_installed;
  char* dlc_report;  // owned: per-file lines of the last DLC import, null when none
  u64 dlc_report_size;
  bool dlc_running;
  bool dlc_failed;

  // System media and its key.
  const char* media_label;  // heading of the game media row; selects the system-media layout
  const char* media_status_text;
  const char* media_help_text;
  void (*media_imported)(const char* path);
  bool media_standalone;
  char* media_key_path;  // host buffer
  u64 media_key_path_size;
  const char* media_key_title;
  const char* media_key_help;
  const char* const* media_key_filters;
  s32 media_key_filter_count;
  const char* media_key_filter_text;
  bool media_key_required;
  bool media_key_present;  // a key is set and accepted
  int (*media_key_set)(const char* path, char* error, int error_size, void* model);
  char media_key_error[256];
  char media_key_error_path[512];  // the key file that error refused
  bool media_key_refused;          // the last media preparation failed because the key does not open the media
  char pending_disc_path[512];     // a preparation waiting for the key
  char failed_disc_path[512];      // the last media preparation that failed
  char failed_disc_error[640];     // that failure's own sentence, kept while error_text may show another's
  bool failed_disc_wants_key;      // the key refused it: another key tries it again
  char key_started_path[512];      // the media the last key change began to prepare; its outcome shows by the key
  LauncherKeyImport key_import;    // how that preparation stands: its own outcome, not the last job's
  u32 media_installs;              // the media preparations of this run that ended well

  // Image sources and pickers.
  const char* const* image_patterns;
  const char* const* image_filters;
  s32 image_filter_count;
  const char* image_filter_text;
  const TrelkLauncherCRomSourceCallbacks* rom_sources;
  s32 rom_source_selected;  // the source shown on the game panel

  // Prepared image texts and system controls.
  s32* advanced_flag;
  int (*set_advanced)(int on);
  bool advanced_save_failed;
  const char* media_source_path;

  // Peripherals.
  bool cap_peripherals;
  const char* peripheral_heading;
  TrelkLauncherCPeripheralRow* peripherals;
  s32 peripheral_count;
  int (*peripheral_attach)(void* context, int row, const TrelkLauncherCPeripheralConfig* config, char* error,
                           int error_size);
  void* peripheral_context;

  // Card and BIOS hooks, selection persistence.
  int (*memcard_inspect)(const char* stored_path, TrelkLauncherCMemcardInfo* out, const char* given_path, int slot);
  s32 memcard_slots;
  int (*bios_check)(const char* bios, LauncherBiosCheck* out);
  int (*bios_hook)(void* context, const char* bios, const char* game_path, LauncherBiosCheck* out);
  void* bios_context;
  bool bios_applies;
  const char* bios_note;
  const char* const* bios_filters;
  s32 bios_filter_count;
  const char* bios_filter_text;
  const char* named_bios_file;
  void (*persist_selection)(void* context, const char* rom, const char* bios);
  void (*persist_discs)(void* context, const char* const* paths, int count, const char* bios);
  void* persist_context;
  bool host_persists_selection;

  // Setup and build.
  bool cap_setup;
  bool setup_always;
  bool setup_media_step;
  bool setup_toolchain_step;
  bool setup_auto_continue;
  bool prepare_picks_file;  // the generate or convert step asks for a disc file of its own
  bool generate_offered;    // with `generate_callback`: the host offers "Generate & rebuild"
  bool cap_toolchain;
  bool build_after_prepare;
  bool restart_after_build;
  TrelkLauncherCPrepareFn disc_prepare;
  TrelkLauncherCPrepareProgressFn disc_prepare_progress;
  TrelkLauncherCPrepareProgressFn rebuild;
  TrelkLauncherCPrepareProgressFn generate_callback;
  TrelkLauncherCPrepareProgressFn pgo_optimize;
  TrelkLauncherCPrepareProgressFn fmv_timing_optimize;
  TrelkLauncherCToolchainEnsureFn toolchain_ensure;
  TrelkLauncherCBiosPrepareFn bios_prepare;
  int (*toolchain_check)();
  int (*toolchain_versions)(char* current, int current_size, char* available, int available_size);
  const char* (*toolchain_status_text)();
  const char* media_import_button;
  const char* media_import_note;
  const char* media_name;  // the game media's name on the game panel
  const char* disc_prepare_busy_text;
  const char* disc_prepare_done_text;
  const char* rebuild_busy_text;
  const char* rebuild_done_text;
  const char* pgo_busy_text;
  const char* pgo_done_text;
  TrelkLauncherCJobWords pgo_words;    // the host's words of the optimisation (see the host descriptor)
  const char* restore_defaults_keeps;  // the host's words for what restoring the defaults keeps
  const char* skip_launcher_return;    // the host's words for how the skipped launcher comes back
  const char* fmv_timing_busy_text;
  const char* fmv_timing_done_text;
  const char* bios_prepare_title;
  const char* bios_prepare_note;
  const char* bios_prepare_button;
  const char* bios_prepare_busy_text;
  const char* bios_prepare_done_text;
  bool setup_media_done;     // a media preparation or build finished
  bool disc_quit_requested;  // the host's disc check asked the launcher to close

  // Mods list state of the mods screens.
  s32 mod_selected_feature;  // provider index, -1 none
  s32 mod_selected_package;
  u8 mod_tab;  // 0 features, 1 installed packages
  char mod_search[96];

  // User folder.
  char user_dir[512];  // folder of the settings file with its separator, or empty

  // Controller paks.
  s32 pak_port_count;  // 0..4
  int (*tpak_inspect)(const char* cartridge, const char* save, TrelkLauncherCTpakInfo* out);
  bool cap_tpak;
  TrelkLauncherCTpakInfo tpak_info[4];
  bool tpak_info_ok[4];
  char tpak_refusal[4][192];
  bool tpak_rom_readable[4];
  bool tpak_save_readable[4];

  // Renderer, audio, source and feature capabilities; netplay, mods, custom content.
  bool cap_widescreen;
  bool cap_window_size;
  bool cap_renderer;
  const char* const* renderer_labels;
  s32 renderer_count;
  const char* const* renderer_ids;
  const char* renderer_note;
  bool cap_internal_resolution;
  const char* const* internal_resolution_labels;
  const s32* internal_resolution_values;
  s32 internal_resolution_count;
  const char* internal_resolution_note;
  bool cap_render_pipeline;
  bool cap_render_pipeline_extras;
  bool cap_display_option;
  bool cap_texture_filter;
  bool cap_texture_filter_list;
  const char* const* texture_filter_labels;
  const s32* texture_filter_values;
  s32 texture_filter_count;
  bool cap_screen_kind;
  bool cap_interp_fps;
  s32 interp_fps_max;
  s32 interp_tier;  // leading entries of the frame-rate table the display allows, 1..7
  bool cap_scaling_filter;
  bool cap_affine_filter;
  bool cap_frame_blend;
  bool cap_run_ahead;
  bool cap_rewind;
  bool cap_vsync;
  bool cap_vrr;
  bool cap_shader;
  bool cap_fmv_filter;
  bool cap_scanlines;
  bool cap_integer_scale;
  bool cap_hdpack;
  bool cap_automatic_quality;
  bool cap_display_extras;
  bool cap_display_aspect;
  bool hide_smooth_motion;
  s32 cap_spare;
  bool cap_audio_options;
  const char* audio_note;
  const char* const* audio_outputs;
  s32 audio_output_count;
  bool cap_audio_extra;
  const TrelkLauncherCMusicCallbacks* audio_extra;
  bool cap_deadzone_steps;
  bool cap_solar;
  bool cap_open_launcher_hotkey;
  bool cap_screenshot_hotkey;
  bool cap_identity;
  const char* identity_info;
  bool cap_record_replay;
  const char* record_replay_tooltip;
  bool cap_keyboard_mouse;
  bool cap_ps1_mouse;
  bool cap_guncon;
  bool cap_negcon;
  bool cap_gyro;
  bool cap_virtual_stylus;
  bool cap_zapper;
  bool cap_controller_extras;
  bool cap_capture_option;
  bool cap_pad_modes;
  bool cap_pad_mode_buttons;
  s32 default_pad_mode;  // 0..2
  bool hide_player_tabs;
  bool hide_bindings;
  const TrelkLauncherCNetplayCallbacks* netplay;
  // The host's cartridge library, from its extension record (null: none).
  const TrelkLauncherCCartridgeLibrary* cartridges;
  bool cap_netplay;
  bool netplay_available;  // the capability is set and the table given
  bool netplay_active;     // the host was told the netplay screens are in use
  bool netplay_connected;  // the Netplay view holds a live connection
  bool netplay_autostart;
  void (*netplay_activity)(int on);
  const TrelkLauncherCNetplaySession* netplay_session;
  const char* const* netplay_modes;
  s32 netplay_mode_count;
  const char* netplay_lobby_message;
  const TrelkLauncherCModProvider* mod_provider;
  const TrelkLauncherCCustomContentCallbacks* custom_content;
  s32 content_selected;  // -1 none
  char content_pick_type[96];
  char content_pick_path[1024];
  char content_name[128];
  bool content_dialog_open;  // a pick completed; its import dialog is shown
  char content_error[256];
  TrelkLauncherCContentStatus content_status;
  bool content_review_ready;
  bool content_review_submit_allowed;
  s32 content_review_count;                                   // 0..256
  TrelkLauncherCContentReviewItem* content_review_items;      // owned
  TrelkLauncherCContentReviewAnswer* content_review_answers;  // owned, one per item

  // Mod resource import request.
  char mod_note[256];  // status line of the mods page

  // ROM patch.
  bool cap_rom_patch;
  const char* rom_patch_note;
  const char* patch_cache_dir;
  const char* expected_patched_sha1;
  char rom_patch_status[256];
  char patched_rom_path[512];  // empty = launch `rom_path`
  bool cap_msu1;
  const char* msu1_patch_path;
  const TrelkLauncherCMsu1Pack* msu1_packs;
  s32 msu1_pack_count;
  bool hides_msu1_chooser;  // the audio page draws neither the pack list nor the folder row
  const char* msu1_prompt;
  bool msu1_patch_offer;
  bool msu1_patch_done;

  // Display layouts, view modes and assist tools.
  const char* const* display_layouts;
  s32 display_layout_count;
  const char* const* display_sizes;
  s32 display_size_count;
  const char* const* view_modes;
  s32 view_mode_count;
  const char* view_mode_title;
  const char* view_mode_tooltip;
  bool aspect_experimental;
  s32 aspect_mask;  // bit 1: 16:9, bit 2: 21:9; 4:3 always
  bool cap_adaptive_view;
  bool cap_host_bindings;  // keys and pads live in the settings record's arrays
  const TrelkLauncherCHostShortcut* host_shortcuts;
  s32 host_shortcut_count;  // 0..16
  bool host_shortcuts_global;
  const char* host_shortcut_hint;
  const char* host_shortcut_note;
  bool host_shortcut_keys_locked;
  u32 host_shortcut_lock_mask;
  s32 shortcut_mask_entry;  // row holding the button-mask entry, -1 none
  s32 host_shortcut_default_key[kLauncherHostShortcuts];
  s32 host_shortcut_default_pad[kLauncherHostShortcuts];
  s32 fast_forward_min;
  s32 fast_forward_max;
  s32 fast_forward_step;  // speed units per 1x

  // Players.
  s32 player_count;  // 1..8
  s32 player_count_override;
  u32 port_mask;
  const TrelkLauncherCFixedController* fixed_controller;
  const char* const* extra_button_labels;
  s32 extra_button_count;
  const char* native_save_path;
  const char* (*native_save_path_for)(void* context, const char* game_path);
  void* native_save_context;
  u64 native_save_size;
  bool has_native_save;
  char save_message[256];  // status of the last battery-save import or clear
  const TrelkLauncherCSaveImportCallbacks* save_import;
  s32 save_import_choice[kLauncherMaxRomSources];
  s32 save_import_request;  // 0 none, 1 preview, 2 import
  s32 save_import_index;
  s32 save_import_file;
  bool save_import_confirm_open;
  bool save_import_attention;  // bring the block into view; reopen the confirmation after a job
  char save_import_path[1024];
  char save_import_status[1024];
  const char* password_file;
  const char* password_label;
  const char* password_record_path;
  const char* password_title;
  s32 password_file_size;
  s32 password_offset;
  char password_text[128];

  // Image requirement and display capabilities.
  u32 expected_crc32;
  bool has_expected_crc32;
  const u8 (*expected_sha256)[32];
  u64 expected_sha256_count;
  const char* const* expected_sha1;
  u64 expected_sha1_count;
  const TrelkLauncherCAcceptedImage* accepted_images;
  s32 accepted_image_count;
  const char* image_hint_text;
  int (*describe_image)(void* context, const u8* data, u64 size, char* text, int text_size);
  void* describe_image_context;
  int (*image_load)(void* context, const char* path, u8** data, u64* size, char* error, int error_size);
  void (*image_free)(void* context, u8* data);
  void* image_load_context;
  int (*image_accepted)(const char* path);
  const char* const* languages;
  s32 language_count;
  const LauncherSystemProfile* system_profile;  // never null after init

  // Game image and disc set.
  bool rom_loaded;
  char rom_path[1024];
  char rom_file_name[128];  // "(none)" without an image
  char rom_size_text[48];
  char rom_sha1_hex[41];
  bool rom_crc32_match;
  bool rom_sha256_match;
  bool rom_sha1_match;
  s32 rom_verdict;  // RomVerdict
  char rom_sha256_hex[65];
  char rom_crc32_hex[9];
  char rom_identified_as[128];
  char rom_message[1024];
  bool rom_identifying;  // a large image is being read and hashed off the UI thread
  char build_output_path[512];
  bool disc_refused_by_setup;
  const TrelkLauncherCDiscEntry* disc_set;
  s32 disc_count;     // 0..8
  s32 disc_selected;  // -1 without a set
  char disc_paths[kLauncherMaxDiscs][1024];
  char disc_label_texts[kLauncherMaxDiscs][32];
  char disc_note_shown[256];
  s32 disc_note_reveals;

  // Disc verification.
  char disc_serial[16];
  char disc_region[8];
  bool disc_header_ok;
  s32 disc_verdict;  // 0 not recognized, 1 verified, 2 with warnings, 3 failed
  s32 disc_track_count;
  s32 disc_tracks_ok;
  char disc_fingerprint[65];
  char disc_check_note[160];
  s32 disc_sbi_state;
  s32 disc_serial_verdict;
  char disc_needed_serial[96];

  // Settings.
  LauncherSettings settings;  // working copy
  LauncherSettings defaults;  // the host's defaults
  bool has_defaults;

  // View and selection.
  s32 view;           // LauncherView
  s32 exit_request;   // LauncherExitRequest
  s32 config_player;  // 0..7
  s32 player_tab;
  bool start_from_available;
  LauncherStartEntry start_entries[kLauncherStartEntries];
  s32 start_entry_count;
  s32 start_selected;  // -1 none
  LauncherStartScanSummary start_summary;

  // Confirmations and toolchain.
  bool skip_confirm_open;
  bool pgo_confirm_open;
  bool fmv_timing_confirm_open;
  bool setup_open;
  s32 setup_step;  // 0 build tools, 1 BIOS and disc
  bool setup_regen_running;
  bool toolchain_auto_download;
  bool toolchain_use_system;
  bool toolchain_ready;
  bool toolchain_update_available;
  bool toolchain_update_skipped;
  char toolchain_current_version[64];
  char toolchain_available_version[64];
  char toolchain_zip_path[512];

  // BIOS state.
  bool bios_usable;
  bool bios_warning;
  bool bios_needs_prepare;
  bool openbios_usable;
  char bios_status[256];
  bool bios_builtin;
  bool bios_choice_refused;
  bool bios_confirm_open;
  char pending_bios_path[512];
  bool bios_restore_pending;
  char bios_previous_path[512];
  bool bios_play_prompt_open;

  // Job state.
  bool job_busy;     // a preparation job is queued or running
  s32 launch_state;  // LauncherLaunchState
  f32 job_phase;     // spinner phase 0..1
  f32 job_progress;  // -1 unknown
  char job_title[128];
  char status_text[256];
  char error_text[640];
  char error_seen[640];
  s32 error_reveal_count;
  // The last build's outcome: which build, whether it ended well and its sentence (the done text or the
  // failure, which error_text also holds while no later job has run). Forgotten when another job starts.
  LauncherBuild build_outcome;
  bool build_outcome_ok;
  char build_outcome_text[640];

  // Netplay screen state.
  s32 netplay_scope;   // 1 LAN / direct, 2 online lobby server
  s32 selected_lobby;  // -1 none
  bool lobby_list_requested;
  char netplay_status[160];
  char lobby_url[256];
  char preferred_port[16];
  char host_ip[64];
  char preferred_ip[64];
  bool network_settings_read;  // the network settings file was read into this model
  s32 host_address_count;
  TrelkLauncherCNetplayAddress host_addresses[8];
  char account_text[256];
  bool name_dialog_open;
  bool name_dialog_initialised;
  char name_dialog_error[128];
  char name_dialog_edit[64];
  bool host_dialog_open;
  char host_dialog_error[128];
  char host_lobby_name[96];
  char host_password[64];
  bool host_lan_only;
  s32 host_max_players;
  char join_password[64];
  bool join_lobby_open;  // the password prompt
  bool report_open;
  char report_message_id[40];
  char report_name[64];
  s32 report_reason;
  char report_note[512];
  char report_error[160];
  bool moderation_open;
  bool automatch_open;
  bool automatch_found_shown;
  bool join_direct_open;
  char join_address[64];
  char join_port[16];
  bool network_settings_open;
  bool in_lan_lobby;
  char lan_address[96];
  s32 room_max_players;
  char room_public_address[64];
  bool room_public_address_fetched;
  char relay_text[200];
  bool lobby_settings_open;
  bool lobby_mods_open;
  s32 lobby_side_tab;
  char lobby_chat_input[256];
  s32 lobby_chat_seen;
  s32 lobby_chat_counted;
  bool lobby_chat_focus;
  char server_chat_input[256];
  s32 server_chat_seen;
  bool server_chat_focus;
  bool lobby_rollback;
  bool lobby_manual_delay;
  s32 lobby_input_delay;
  bool lobby_manual_window;
  s32 lobby_rollback_window;
  bool lobby_option;
  TrelkLauncherCNetplayLaunch netplay_launch;
  char disc_netplay_hint[160];
  s32 ps1_card_enabled;
  bool ps1_card_choice[2];
  u8 ps1_card_number;

  // Restore defaults.
  bool restore_defaults_confirm;
  bool restore_defaults_offered;

  // Physical sources and capture.
  s32 gamepad_instance[kLauncherMaxPlayers];  // instance id matched this frame, 0 none
  char gamepad_label[kLauncherMaxPlayers][64];
  bool capturing;
  s32 capture_index;
  s32 capture_slot;  // 0 primary, 1 alternate
  bool capture_from_pad;
  bool map_all;
  bool map_all_wait_rest;
  s32 map_all_step;  // 0..23
  bool capture_mouse_buttons;
  bool camera_capturing;
  s32 camera_capture_index;  // 0..11
  bool assist_capturing;
  bool hotkey_capturing;
  s32 hotkey_capture_index;  // 0..20
  char camera_labels[kLauncherCameraActions][kLauncherBindingLabelSize];
  char hotkey_labels[kLauncherHotkeys][kLauncherBindingLabelSize];
  // The row labels of every player, kept by the binding adapter for consoles with their own binding files.
  char key_labels[kLauncherMaxPlayers][kLauncherBindingRows][kLauncherBindingLabelSize];
  char alt_key_labels[kLauncherMaxPlayers][kLauncherBindingRows][kLauncherBindingLabelSize];
  char pad_labels[kLauncherMaxPlayers][kLauncherBindingRows][kLauncherBindingLabelSize];
  char alt_pad_labels[kLauncherMaxPlayers][kLauncherBindingRows][kLauncherBindingLabelSize];
  bool zapper_mouse;  // the NES light gun follows the mouse
  bool zapper_crosshair;

  // Binding-row texts.
  char binding_key_text[kLauncherBindingRows][kLauncherBindingLabelSize];
  char binding_key_alt_text[kLauncherBindingRows][kLauncherBindingLabelSize];
  char binding_pad_text[kLauncherBindingRows][kLauncherBindingLabelSize];
  char binding_pad_alt_text[kLauncherBindingRows][kLauncherBindingLabelSize];
};

static_assert(std::is_trivially_copyable_v<LauncherModel>, "the cycle preview copies the model whole");
static_assert(std::is_standard_layout_v<LauncherModel>);
