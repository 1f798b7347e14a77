// The editors of mod options: a switch, a choice combo, a number (stepped field or slider), a text or
// path field and a three-slot key binding. Every value travels as text of at most 127 characters; an
// editor edits a copy and answers whether it produced a new value text.
#pragma once

#include "launcher/api/mod_provider.hpp"

struct LauncherModel;

// Draws one option of feature `feature` and hands a changed value to the provider.
void draw_mod_feature_option(LauncherModel* m, const TrelkLauncherCModFeature& feature,
                             const TrelkLauncherCModOption& option);
// The option's label, and the width of the control that follows it.
void mod_option_control(const char* label);
// The choice combo of a choice option; `get` reads choice `index` into a zeroed record.
bool draw_mod_choice_option(const TrelkLauncherCModOption& option, char (&value)[128],
                            bool (*get)(const void* context, int index, TrelkLauncherCModChoice* out),
                            const void* context);
bool draw_mod_integer_option(const TrelkLauncherCModOption& option, char (&value)[128], bool low_latency);
// The audio buffer target in milliseconds, 20 to 180 in steps of 5, with its reset button.
bool draw_audio_buffer_slider(const char* id, int* ms);
bool draw_mod_text_option(LauncherModel* m, const char* package_id, const char* feature_id,
                          const TrelkLauncherCModOption& option, char (&value)[128]);
// Browse for a registered path option: stores `pending` first when given, then asks for a file and
// stores the chosen path. False when the option has no path registration.
bool tkui_mod_text_browse(LauncherModel* m, const char* package_id, const char* feature_id, const char* option_id,
                          const char* title, const char* pending);
bool draw_mod_binding_option(const TrelkLauncherCModOption& option, char (&value)[128]);
// Where a choice option's choices come from.
struct ModChoiceSource {
  bool (*get)(const void* context, int index, TrelkLauncherCModChoice* out);
  const void* context;
};
// The editor of an option by its kind, on a copy of its value in `value`, with its description as
// tooltip; true when it produced a new value (never for a read-only option, which is drawn disabled).
// `feature_id` is empty for a package option.
bool draw_mod_option_editor(LauncherModel* m, const char* package_id, const char* feature_id,
                            const TrelkLauncherCModOption& option, char (&value)[128], const ModChoiceSource& choices,
                            bool low_latency);
