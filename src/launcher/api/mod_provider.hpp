// The host's mod provider: packages, features and their options, resources, presets, and the commit
// that applies the enabled mods to a game image. Every entry takes `context` first; an int answer is
// non-zero on success unless noted; a null entry means the feature is absent. Out records are zeroed
// by the launcher before the call.
#pragma once

#include "base/types.hpp"
#include "launcher/api/host_records.hpp"

struct LauncherSettings;

struct TrelkLauncherCModAuthorLink {
  char name[64];
  char url[256];
};

struct TrelkLauncherCModFeature {
  char id[96];
  char package_id[96];
  char version[32];
  char package_name[128];
  char name[128];
  char author[96];
  TrelkLauncherCModAuthorLink author_links[8];
  s32 author_link_count;
  char description[512];
  char source_label[128];
  char source_url[256];
  char group[96];         // list heading, empty = "General"
  char status_text[256];  // one-line state such as "Enabled"
  s32 enabled;
  s32 option_count;
  s32 status_warning;   // the status text is a warning
  s32 camera_controls;  // the feature adds 3D camera input
  s32 hidden;
  s32 stability;  // 0 normal, 1 experimental, 2 developer
  s32 show_in_quick_mods;
  s32 forces_vsync_off;
};

enum TrelkLauncherCModOptionKind : s32 {
  kModOptionSwitch = 0,
  kModOptionChoice = 1,
  kModOptionNumber = 2,
  kModOptionText = 3,  // text or path
  kModOptionKey = 4,   // key binding
};

struct TrelkLauncherCModOption {
  char id[96];
  char label[128];
  char description[512];
  char section[96];
  char value[128];  // current value; decimal for numbers
  char default_value[128];
  s32 kind;  // TrelkLauncherCModOptionKind
  s64 min;
  s64 max;
  s64 step;
  s32 choice_count;
  s32 disabled;  // read-only
  s32 slider;
  s32 allow_wheel;
  s64 scale;
};

struct TrelkLauncherCModChoice {
  char value[128];  // stored value
  char label[128];  // shown text
};

struct TrelkLauncherCModDiagnostic {
  s32 severity;  // 2 = warning
  char resource[192];
  char message[512];
  char related_package[96];
  char related_feature[96];
};

struct TrelkLauncherCModPreset {
  char id[64];
  char label[96];
  char description[512];
};

struct TrelkLauncherCModResource {
  char id[96];
  char name[128];
  char description[512];
  char current_path[1024];  // empty when unset
  char status_text[256];
  char extensions[128];  // comma-separated picker patterns
  char type_label[128];
  s32 required;
  s32 ready;      // set and usable
  char mode[64];  // "managed", "directory", "folder", "file-or-directory", else a file
  s32 importable;
};

struct TrelkLauncherCModPackage {
  char id[96];
  char version[32];
  char name[128];
  char author[96];
  TrelkLauncherCModAuthorLink author_links[8];
  s32 author_link_count;
  char description[512];
  char license[64];
  char source_label[128];
  char source_url[256];
  char warning[256];
  s32 enabled;
  s32 option_count;
  s32 removable;
  s32 has_warning;
};

struct TrelkLauncherCModVersion {
  char text[32];
  s32 current;
};

// Reports progress of a long provider operation; answering false asks it to stop.
using TrelkLauncherCModReportFn = bool (*)(void* report_context, float fraction, const char* status);

struct TrelkLauncherCModProvider {
  void* context;
  int (*package_count)(void* context);
  int (*package_get)(void* context, int index, TrelkLauncherCModPackage* out);
  int (*package_option_get)(void* context, const char* package, int index, TrelkLauncherCModOption* out);
  int (*package_choice_get)(void* context, const char* package, const char* option, int index,
                            TrelkLauncherCModChoice* out);
  int (*package_version_count)(void* context, const char* package);
  int (*package_version_get)(void* context, const char* package, int index, TrelkLauncherCModVersion* out);
  int (*package_install)(void* context, const char* file_path);
  int (*package_remove)(void* context, const char* package, const char* version);
  int (*package_set_enabled)(void* context, const char* package, int enabled);
  int (*package_select_version)(void* context, const char* package, const TrelkLauncherCModVersion* version);
  int (*package_set_option)(void* context, const char* package, const char* option, const char* value);
  int (*commit)(void* context, const char* game_path);  // applies the enabled mods for that image
  const char* (*last_error)(void* context);
  int (*feature_count)(void* context);
  int (*feature_get)(void* context, int index, TrelkLauncherCModFeature* out);
  int (*feature_option_get)(void* context, const char* package, const char* feature, int index,
                            TrelkLauncherCModOption* out);
  int (*feature_choice_get)(void* context, const char* package, const char* feature, const char* option, int index,
                            TrelkLauncherCModChoice* out);
  int (*feature_set_enabled)(void* context, const char* package, const char* feature, int enabled);
  int (*feature_set_option)(void* context, const char* package, const char* feature, const char* option,
                            const char* value);
  int (*feature_diagnostic_count)(void* context, const char* package, const char* feature);
  int (*feature_diagnostic_get)(void* context, const char* package, const char* feature, int index,
                                TrelkLauncherCModDiagnostic* out);
  const char* package_extension;                              // may be null
  const char* package_type_label;                             // may be null
  int (*commit_lobby)(void* context, const char* game_path);  // the lobby's mods before a netplay launch
  int (*resource_count)(void* context, const char* package, const char* feature);
  int (*resource_get)(void* context, const char* package, const char* feature, int index,
                      TrelkLauncherCModResource* out);
  int (*resource_set_path)(void* context, const char* package, const char* feature, const char* resource,
                           const char* path);
  int (*catalog_diagnostic_count)(void* context);
  int (*catalog_diagnostic_get)(void* context, int index, TrelkLauncherCModDiagnostic* out);
  u32 conceal_hidden;         // hidden features are never listed
  u32 prepare_in_background;  // takes part in background preparation without `prepare_with_progress`
  int (*prepare_status)(void* context, const char* game_path);  // 0 needed, 1 current, other = error
  u64 (*revision)(void* context);                               // changes whenever the mod state changes
  int (*feature_set_quick)(void* context, const char* package, const char* feature, int shown);
  int (*commit_with_progress)(void* context, const char* game_path, TrelkLauncherCModReportFn report,
                              void* report_context);
  int (*prepare_with_progress)(void* context, const char* game_path, TrelkLauncherCModReportFn report,
                               void* report_context);
  // Copies chosen content into the provider's storage; runs on the launcher's worker thread.
  int (*resource_import)(void* context, const char* package, const char* feature, const char* resource,
                         const char* source_path, const char* game_path, TrelkLauncherCProgressFn progress, void* job,
                         char* error, int error_size);
  int (*preset_count)(void* context);
  int (*preset_get)(void* context, int index, TrelkLauncherCModPreset* out);
  const char* (*preset_current)(void* context, const LauncherSettings* settings);  // id or null
  int (*preset_apply)(void* context, const char* id, LauncherSettings* settings);
  int (*clear_for_match)(void* context, const char* game_path);  // optional: mods cleared for a match
};
