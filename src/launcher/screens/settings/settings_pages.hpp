// The mods, custom content and settings pages, and the panels they give the registry.
#pragma once

#include <string>

#include "base/types.hpp"

struct LauncherModel;
struct LauncherTheme;
struct LauncherModCommitJob;
struct TrelkLauncherCCustomContentType;

void draw_mods(LauncherModel* m, const LauncherTheme* theme);
void draw_quick_mods(LauncherModel* m);
void draw_custom_content(LauncherModel* m, const LauncherTheme* theme);
// The custom-content import's review questions, drawn inside the page.
void draw_content_review(LauncherModel* m, const LauncherTheme* theme);
// Starts importing content of `type`: asks for its file or folder, then names it (or, for the host's
// music packs and folders, imports it at once).
void content_pick(LauncherModel* m, const TrelkLauncherCCustomContentType& type);
void draw_settings(LauncherModel* m, const LauncherTheme* theme);
// The window shown over the page while a mod job runs.
void draw_provider_job_progress(const LauncherTheme* theme, const char* title, const char* caption,
                                LauncherModCommitJob* job, bool closing);
// Commits the enabled mods for the launch and re-checks the BIOS; false with the reason in the model.
bool mod_commit_launch(LauncherModel* m);
void panel_video_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_audio_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_identity_draw(LauncherModel* m, const LauncherTheme* theme);
// A path's UTF-8 text as bytes.
std::string launcher_directory_utf8_bytes(const char* path);

// The mods page's key-binding capture: while `active` (the capturing editor's id) is nonzero the window
// gives it the next key, mouse button or wheel turn as "key:N", "mouse:N", "wheel:up" or "wheel:down" in
// `result`. `slot` is the binding slot being captured and `frame` the UI frame the editor was last drawn in.
struct ModBindingCapture {
  u32 active;
  s32 slot;
  s32 frame;
  bool wheel_allowed;
  char result[64];
};
inline ModBindingCapture s_mod_binding_capture{};
