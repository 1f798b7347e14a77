// The settings record a host hands to every launcher run: what config.ini keeps, the per-player binding
// arrays, and the working values the launcher edits and hands back for the game run. Plain data of
// fixed layout; the schema addresses the persisted fields by offset. Integers are 32-bit, texts are
// terminated buffers whose size includes the terminator.
#pragma once

#include <type_traits>

#include "base/types.hpp"
#include "launcher/api/binding_codes.hpp"

inline constexpr int kNetplayMatchWords = 31;

struct LauncherSettings {
  // [Graphics]
  s32 output_method;  // 0 "SDL", 1 "SDL-Software", 2 "OpenGL"
  s32 window_scale;   // 1..8
  s32 fullscreen;     // 0 off, 1 borderless, 2 exclusive
  s32 ignore_aspect_ratio;
  s32 linear_filtering;
  s32 widescreen;    // working: widescreen view
  s32 window_width;  // working: window width of the size choice
  // [Sound]
  s32 enable_audio;
  s32 audio_freq;  // Hz, 8000..96000
  s32 volume;      // 0..100
  // [Controller] SourceP1..P8 and [GamepadMap] Deadzone..DeadzoneP8
  s32 controller_source[kLauncherMaxPlayers];  // LauncherSourceKind
  s32 gamepad_deadzone[kLauncherMaxPlayers];   // percent, 0..100
  s32 skip_launcher;                           // [General] SkipLauncher
  s32 msu1_enabled;                            // [Sound] Msu1Enabled
  char msu1_dir[512];                          // [Sound] Msu1Dir
  // Working values of the display and emulation pages.
  s32 renderer_index;
  s32 supersampling;  // 1..4
  s32 antialiasing;   // 0, 2, 4, 8
  s32 texture_filter;
  s32 screen_kind;
  s32 frame_interpolation;
  s32 interp_fps;  // 0 = display refresh
  s32 spu_hq;
  s32 skip_fmv;
  s32 turbo_loads;
  s32 language;
  // [Graphics] DisplayAspect, or the view-mode index for hosts with view modes.
  s32 display_aspect;
  // The netplay match record a hand-off copies in; never stored.
  u64 netplay_match[kNetplayMatchWords];
  s32 ws_cells;
  s32 adaptive_view;
  s32 sharp_fractional;
  s32 affine_filter;
  s32 display_layout;
  s32 fmv_filter;  // 1 nearest, 2 bilinear, 3 sharp, 4 bicubic
  s32 scanlines;
  s32 scanline_strength_pct;  // 1..100
  s32 render_pipeline_enabled;
  s32 automatic_quality;
  s32 record_replay;
  char audio_device[128];  // empty = system default
  // [Controller] GuidP1..P8
  char controller_guid[kLauncherMaxPlayers][40];
  // Working values of the player pages.
  s32 pad_mode[kLauncherMaxPlayers];  // 1 analog, 2 d-pad, 3 twist, or a profile pad-mode id
  s32 keyboard_mouse;                 // player 1 uses keyboard and mouse together
  f32 mouse_sensitivity;              // 0.01..0.5
  s32 mouse_invert_x;
  s32 mouse_invert_y;
  s32 mouse_bind[3];  // console button on left, right, middle click; -1 none
  f32 gyro_sensitivity;
  s32 multitap;
  s32 multitap_analog;
  s32 virtual_stylus;                        // >= 0 on, < 0 off
  s32 controller_slot[kLauncherMaxPlayers];  // instance id + 1 of the chosen pad, 0 none
  // [BindingsP1..P8] Key0..Key23, Pad0..Pad23
  s32 binding_key[kLauncherMaxPlayers][kLauncherBindingRows];
  s32 binding_pad[kLauncherMaxPlayers][kLauncherBindingRows];
  // [HostShortcuts] Key0, Pad0, Key1, Pad1 (the first two entries are stored)
  s32 host_shortcut_key[kLauncherHostShortcuts];
  s32 host_shortcut_pad[kLauncherHostShortcuts];
  // [Rewind]
  s32 rewind_depth;     // 1..600
  s32 rewind_interval;  // 1..60
  // Working values of the assist tools and netplay.
  s32 fast_forward_shortcut_mode;  // 0 hold, 1 toggle
  s32 fast_forward_speed;          // in the host's speed units
  s32 assist_enabled;
  s32 netplay_mode;
  char netplay_name[64];    // empty = ask the host
  char shader[512];         // [Graphics] Shader
  s32 vsync;                // [Graphics] VSync: 1 on, 2 off, 3 adaptive, 4 variable refresh
  s32 display_size;         // index into the host's display sizes
  s32 render_thread;        // working: render on its own thread
  s32 present_thread;       // working: present on its own thread
  s32 smooth_motion;        // working
  s32 rewind_enabled;       // [Rewind] Enabled
  s32 frame_blend;          // [Graphics] FrameBlend
  s32 run_ahead;            // [General] RunAhead, 0..4
  char renderer[64];        // [Graphics] Renderer
  s32 internal_resolution;  // [Graphics] InternalResolution, one of the host's values
  // [Controller] IdentityP1..P8, NameP1..P8
  char controller_identity[kLauncherMaxPlayers][65];
  char controller_name[kLauncherMaxPlayers][64];
  // Working values of media, cards, paks, patches and the solar sensor.
  char bios_path[512];   // empty = the built-in replacement BIOS or automatic
  s32 boot_disc_number;  // 0 none
  char memcard_path[2][512];
  s32 memcard_enabled[2];  // on when > 0
  char tpak_rom_path[4][512];
  char tpak_save_path[4][512];
  s32 pak_kind[4];  // 1 Transfer Pak, -1 none, 0 automatic
  s32 rom_patch_enabled;
  char rom_patch_path[512];
  char rom_patch_source[512];
  char rom_patch_sha1[41];
  char rom_patch_crc32[9];
  char msu1_pack[64];  // chosen pack id, empty = custom files
  char solar_zip[16];
  char solar_country[8];
  s32 solar_source;       // 0 live, 1 fixed
  s32 solar_manual_step;  // 0..8
  s32 solar_full_sun;     // W/m², 300..1200
  s32 integer_scale;
  s32 hdpack_enabled;
  char hdpack_dir[512];
  s32 zapper_mouse_override;      // 0 none, 1 on, -1 off
  s32 zapper_crosshair_override;  // 0 none, 1 on, -1 off
  char reserved_tail[8];          // kept zero; the record ends in a terminated byte
};

static_assert(std::is_trivially_copyable_v<LauncherSettings> && std::is_standard_layout_v<LauncherSettings>);
