// The rules behind the mods and settings pages, free of any drawing: list order and search, the
// settings packages, number snapping, binding texts, file-type lists and picker filters, folder URLs
// and the audio buffer scale. The pages call these; tests and fuzz targets call them directly.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.hpp"
#include "launcher/api/mod_provider.hpp"

// One row of the feature list: the provider index, then a copy of the feature.
struct ModFeatureListItem {
  s32 index;
  TrelkLauncherCModFeature feature;
};

// List order: group "Advanced" last, then by group; within a group "debug-server" last, then name,
// package id and id, all compared as bytes.
bool mod_feature_less(const ModFeatureListItem& a, const ModFeatureListItem& b);
// Sorts rows gathered in provider order by `mod_feature_less`, rows that compare equal keeping that order.
void mod_sort_feature_rows(std::vector<ModFeatureListItem>* rows);
// An empty search matches; otherwise the search occurs, ASCII case ignored, in the feature's texts
// joined by blanks (with the stability word of experimental and developer features).
bool mod_feature_text_matches(const char* search, const TrelkLauncherCModFeature& feature);
// The same rule over a package's name, id, author and description.
bool mod_text_matches(const char* search, const TrelkLauncherCModPackage& package);

// The settings page group that hosts a package's features, or null for a package of the Mods page.
const char* launcher_settings_group(const char* package_id);

// A number option's value text as a number: unparsable text reads as `min`; clamped into the range.
s64 mod_number_value(const char* value, s64 min, s64 max);
// The committed value: clamped into the range, then down onto the step grid counted from `min`.
s64 mod_number_snap(s64 value, s64 min, s64 max, s64 step);
// Decimals shown by a scaled slider: 1 for a scale of 2..19, 2 for 20..199, and so on.
int mod_slider_decimals(s64 scale);
// Which control a number option gets.
enum class ModNumberControl { kStepped, kIntegerSlider, kDecimalSlider };
ModNumberControl mod_number_control(const TrelkLauncherCModOption& option);

// A binding value split into its three slots ("none" where absent; an empty value leaves slot 0 empty).
struct ModBindingSlots {
  std::string slot[3];
};
ModBindingSlots mod_binding_slots(const char* value);
// The value text of three slots: trailing "none" slots are left out.
std::string mod_binding_join(const ModBindingSlots& slots);
// The text a slot's button shows; `key_name` names a scancode 1..511.
std::string mod_binding_button_text(const std::string& slot, const char* (*key_name)(int scancode));
// Capture texts for the events the frame takes while a binding is captured; empty for none.
std::string mod_binding_key_text(int scancode);
std::string mod_binding_mouse_text(int button);
std::string mod_binding_wheel_text(float vertical, bool flipped);

// Picker filters from a comma-separated list: empty pieces dropped, the others as written.
std::vector<std::string> mod_extension_patterns(const char* extensions);
// The same with blanks and tabs trimmed from each piece first.
std::vector<std::string> trimmed_extension_patterns(const char* extensions);
// "File types: ..." text of a resource's extensions (without the caption), at most 511 characters.
std::string mod_file_types_text(const char* extensions);
// True for a resource chosen as a folder.
bool mod_resource_is_directory(const TrelkLauncherCModResource& resource);

// Link texts of package and feature records that may be opened: http and https URLs only.
bool mod_link_openable(const char* url);

// A folder as a file URL, each byte outside the plain set escaped.
std::string launcher_directory_path_url(const std::filesystem::path& path);
// The same from a path's normal form and its text as given; `backslash_separates` for systems where
// '\\' is a separator too (drive letters, network shares).
std::string launcher_directory_text_url(std::string normal, std::string_view text, bool backslash_separates);
// An existing folder's URL; false with the reason in `error`.
bool launcher_directory_url(const char* folder, std::string* url, std::string* error);

// The audio buffer slider: its position 0..32 for a value in milliseconds, the word beside it, and
// the value a position stands for.
int audio_buffer_position(int ms);
const char* audio_buffer_word(int ms);
inline int audio_buffer_ms(int position) { return position * 5 + 20; }

// The pieces an author text is drawn in: plain text, or a link's name with the URL it opens. A link
// whose URL may not be opened (see `mod_link_openable`) is drawn as plain text.
struct ModAuthorPiece {
  std::string text;
  std::string url;  // empty: plain text
};
std::vector<ModAuthorPiece> mod_author_pieces(const char* author, const TrelkLauncherCModAuthorLink* links, int count);

// The name a content pick proposes: a folder's name, a file's name without its extension, or
// "Custom content" when the path gives none.
std::string content_pick_default_name(const char* path, bool folder);

// Settings layout: two columns when each half holds the widest label, the control and the gaps.
bool settings_two_columns(float available, float gap, float widest_label);
// Card columns of a PSX settings page for the width left.
int psx_settings_columns(float available);
// The Window scale preview for a stored scale.
const char* window_scale_preview(int scale);
// The tooltip a settings row label carries, or null.
const char* settings_label_tooltip(const char* label);

// The rows of the feature list for one frame, read from the provider in its order, and the repaired
// selection. `listed` is the launcher's own listing rule for a feature.
struct ModFeatureList {
  std::vector<ModFeatureListItem> rows;  // kept by the search, sorted
  int listed = 0;                        // features the list would show without a search
  int first_listed = -1;
};
void mod_feature_list(const TrelkLauncherCModProvider* provider, const char* search,
                      bool (*listed)(const TrelkLauncherCModProvider*, const TrelkLauncherCModFeature*), s32* selected,
                      ModFeatureList* out);

// The preview of a choice option: the shown text of the first readable choice whose value is the
// current value (its label, or its value when the label is empty), else the value itself.
// `get` reads choice `index` into a zeroed record and answers false when it cannot.
template <typename Get>
std::string mod_choice_preview(const char* value, int count, Get get) {
  const std::string current = value != nullptr ? value : "";
  for (int k = 0; k < count; ++k) {
    TrelkLauncherCModChoice choice{};
    if (!get(k, &choice)) continue;
    const std::string choice_value(choice.value, strnlen(choice.value, sizeof choice.value));
    if (choice_value != current) continue;
    const std::string label(choice.label, strnlen(choice.label, sizeof choice.label));
    return label.empty() ? choice_value : label;
  }
  return current;
}
