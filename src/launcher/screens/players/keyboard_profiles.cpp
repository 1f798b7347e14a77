// The keyboard profiles block of the controller page: pick a saved key set for the player, load it, save
// the player's keys under a name, rename or delete a saved set, and see which one the keys equal. The
// store itself belongs to the bindings; this block reads its list only when it may have changed.
#include "launcher/binds/stores/keyboard_profiles.hpp"

#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/players/keyboard_profiles.hpp"
#include "launcher/screens/widgets/dialog_place.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

// Draws the keyboard profile row, its three dialogs and its outcome lines, all from one shared
// state that caches the store's names. Each frame the row compares that cache with the player and
// the keys' stamp, and reads the store again when either differs or a command has marked the cache
// stale. Picking a name in the combo only selects it; Load puts its keys on the player. The
// buttons raise flags, and the dialogs drawn at the end of the row run the commands. Each
// command's result code goes through kb_profile_note, which words the message and makes the next
// row read the store again.
bool s_kb_profile_load_ok = false;
// Compared with ImGui::GetTime(), so the initial 0 shows no line.
double s_kb_profile_loaded_until = 0;

namespace {

constexpr int kNameSize = kTkuiKbpNameSize;
// Names past the 64th are not listed, so the combo and the clash check do not see them.
constexpr int kMaxNames = 64;

// One state serves whichever player is on the page. The defaults, player -1 and stale, make the
// first row drawn read the store before it shows anything.
struct KbProfilesState {
  int player = -1;
  // The stamp of the player's keys at the last read. Only a difference matters: it means in_use
  // may no longer be right.
  u32 keys_stamp = 0;
  bool stale = true;
  char names[kMaxNames][kNameSize] = {};
  int count = 0;
  // The combo's choice, which Load, Rename and Delete act on. It can differ from in_use, because
  // choosing an entry changes no keys.
  char selected[kNameSize] = {};
  // Empty when the player's keys equal no saved profile.
  char in_use[kNameSize] = {};
  // Shared by the save and rename dialogs; the button that opens either one fills it first.
  char edit[kNameSize] = {};
  bool save_open = false, rename_open = false, delete_open = false;
  char note[200] = {};
  bool note_is_error = false;
  double note_until = 0;
};

KbProfilesState g_kb_profiles;
// Kept outside the state so that kb_profile_reset does not set the count back.
u64 g_reads = 0;

const char* tr(const char* text) { return launcher_i18n_text(text); }
ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Folds only the ASCII letters; other bytes must match exactly. The loop stops at the shorter
// text, and the last comparison then tells "Pad" from "Pads".
bool same_nocase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
    const char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// Names are cut to 32 bytes, as the store keeps them.
void copy_name(char (&out)[kNameSize], const char* text) {
  // Stopping at kNameSize - 1 leaves room for the terminator, which memcpy does not add here.
  const std::size_t n = strnlen(text, kNameSize - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// The listed name equal to `name` in any letter case, or null.
const char* listed(const char* name) {
  // The result points into the cached names, so it holds only until the next kb_profile_read
  // overwrites them.
  for (int i = 0; i < g_kb_profiles.count; ++i)
    if (same_nocase(g_kb_profiles.names[i], name)) return g_kb_profiles.names[i];
  return nullptr;
}

// A typed name without its leading and trailing blanks.
std::string candidate(const char* typed) {
  std::string text = typed;
  const auto first = text.find_first_not_of(" \t");
  // A text of blanks alone gives an empty name, which the name box refuses.
  if (first == std::string::npos) return {};
  // For "  My keys " first is 2 and the last non-blank is at 8, so 8 - 2 + 1 = 7 characters are
  // kept: "My keys".
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The width left on the line of the last item, from a gap of `gap` after it to the content's right edge.
float room_after_last_item(float gap) {
  // The item's rectangle is in screen coordinates, so the window's position is taken off before it
  // is compared with the content edge. The result is negative when the item already reaches past
  // that edge, and callers then start a new line.
  const float right = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetScrollX();
  return ImGui::GetWindowContentRegionMax().x - right - gap;
}

void begin_modal_at_centre(const char* title) {
  // The placement has to be set before the popup begins. The dialogs call this every frame while
  // their flag is set, so the popup is opened only if it is not open yet.
  centre_next_dialog(title);
  if (!ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
}

void save_modal(LauncherModel* m, const LauncherTheme& theme, int player) {
  KbProfilesState& s = g_kb_profiles;
  if (!s.save_open) return;
  constexpr const char* kTitle = "Save keyboard profile";
  begin_modal_at_centre(kTitle);
  // The flag passed here gives the title bar a close button that clears it. EndPopup may only
  // follow a true result, hence the early return.
  if (!ImGui::BeginPopupModal(kTitle, &s.save_open, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::Text(tr("Save Player %d's keys as a profile. Every game lists it."), player + 1);
  const bool usable = kb_profile_name_box(&theme, "##kb_profile_save", s.edit,
                                          tr("A profile of that name exists. Saving replaces its keys."), true);
  const std::string name = candidate(g_kb_profiles.edit);
  // Holds the listed spelling when the typed name matches in any letter case. It turns the button
  // into Replace and is what permits the overwrite below.
  const char* existing = usable ? listed(name.c_str()) : nullptr;
  ImGui::BeginDisabled(!usable);
  if (ImGui::Button(existing != nullptr ? tr("Replace") : tr("Save"), ImVec2(120, 0))) {
    const std::string target = existing != nullptr ? std::string(existing) : name;
    const int code = launcher_binds_kb_profile_save_as(m, player + 1, name.c_str(), existing != nullptr);
    // After replacing, the selection takes the listed spelling: typing "arcade" over "Arcade"
    // selects "Arcade". A failed save leaves the selection alone.
    if (code == 0) copy_name(s.selected, target.c_str());
    kb_profile_note(code, "Profile saved", code == 0 ? s.selected : name.c_str());
    // The dialog closes on failure too; the outcome line under the grid tells the result.
    s.save_open = false;
  }
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0)) || page_cancel_pressed()) s.save_open = false;
  // Has to run between BeginPopupModal and EndPopup, since it closes the popup being drawn.
  if (!s.save_open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void rename_modal(LauncherModel* m, const LauncherTheme& theme) {
  KbProfilesState& s = g_kb_profiles;
  if (!s.rename_open) return;
  constexpr const char* kTitle = "Rename keyboard profile";
  begin_modal_at_centre(kTitle);
  if (!ImGui::BeginPopupModal(kTitle, &s.rename_open, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::Text(tr("New name for the profile \"%s\":"), s.selected);
  const bool usable =
      kb_profile_name_box(&theme, "##kb_profile_rename", s.edit, tr("A profile of that name exists."), false);
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0)) || page_cancel_pressed()) s.rename_open = false;
  ImGui::SameLine();
  ImGui::BeginDisabled(!usable);
  if (ImGui::Button(tr("Rename"), ImVec2(120, 0))) {
    const std::string name = candidate(g_kb_profiles.edit);
    const int code = launcher_binds_kb_profile_rename(m, s.selected, name.c_str());
    // Runs after the command, which needs the old name. The new name is not in the cached list
    // yet; the note marks the list stale, so the next read finds the name there and keeps it
    // selected.
    if (code == 0) copy_name(s.selected, name.c_str());
    kb_profile_note(code, "Profile renamed", name.c_str());
    s.rename_open = false;
  }
  ImGui::EndDisabled();
  if (!s.rename_open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void delete_modal(LauncherModel* m, const LauncherTheme& theme) {
  KbProfilesState& s = g_kb_profiles;
  if (!s.delete_open) return;
  constexpr const char* kTitle = "Delete keyboard profile?";
  begin_modal_at_centre(kTitle);
  if (!ImGui::BeginPopupModal(kTitle, &s.delete_open, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::Text(tr("Delete the profile \"%s\"? Every game loses it."), s.selected);
  ImGui::TextColored(vec(theme.text_muted), "%s", tr("The keys in use do not change."));
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0)) || page_cancel_pressed()) s.delete_open = false;
  ImGui::SameLine();
  if (ImGui::Button(tr("Delete"), ImVec2(120, 0))) {
    char name[kNameSize];
    copy_name(name, s.selected);
    // The selection is left on the deleted name. The next read no longer finds it listed and falls
    // back to the profile in use, or to Default.
    kb_profile_note(launcher_binds_kb_profile_delete(m, name), "Profile deleted", name);
    s.delete_open = false;
  }
  if (!s.delete_open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace

u64 kb_profile_reads() { return g_reads; }

const char* kb_profile_editing() { return g_kb_profiles.edit; }

// Also closes open dialogs and drops the current note; the next row drawn reads the store again.
void kb_profile_reset() { g_kb_profiles = KbProfilesState{}; }

void kb_profile_read(LauncherModel* m, int player) {
  KbProfilesState& s = g_kb_profiles;
  ++g_reads;
  s.count = launcher_binds_kb_profile_list(m, s.names, kMaxNames);
  // The count is held to 0..64 because every loop over the names trusts it; a negative result
  // counts as an empty list.
  if (s.count < 0) s.count = 0;
  if (s.count > kMaxNames) s.count = kMaxNames;
  launcher_binds_kb_profile_in_use(m, player + 1, s.in_use, sizeof s.in_use);
  // The selection survives only for the same player and while its name is still listed. s.player
  // must still hold the previous player here, so it is updated further down.
  const char* kept = player == s.player ? listed(s.selected) : nullptr;
  if (kept != nullptr)
    copy_name(s.selected, kept);
  else
    copy_name(s.selected, s.in_use[0] != '\0' ? s.in_use : "Default");
  s.player = player;
  // Player, stamp and stale flag are set together; if one were missed, the row would read the
  // store again every frame.
  s.keys_stamp = launcher_binds_kb_keys_stamp(m, player + 1);
  s.stale = false;
}

void kb_profile_note(int code, const char* verb, const char* name) {
  KbProfilesState& s = g_kb_profiles;
  switch (code) {
    case 0: std::snprintf(s.note, sizeof s.note, "%s: %s", tr(verb), name); break;
    case 1: std::snprintf(s.note, sizeof s.note, "%s", tr("Not a profile name.")); break;
    case 2:
      std::snprintf(s.note, sizeof s.note, "%s", tr("Default is built in. It cannot be replaced, renamed or deleted."));
      break;
    case 3: std::snprintf(s.note, sizeof s.note, "%s", tr("A profile of that name exists.")); break;
    case 4: std::snprintf(s.note, sizeof s.note, "%s", tr("That profile is no longer in the folder.")); break;
    case 5: std::snprintf(s.note, sizeof s.note, "%s", tr("That file holds no keys; keys unchanged.")); break;
    default: std::snprintf(s.note, sizeof s.note, "%s", tr("The profile could not be read or written.")); break;
  }
  // Only code 0 is a success, so unknown codes also show in the warning colour.
  s.note_is_error = code != 0;
  // Set on failure too: after code 4, for example, the vanished profile should leave the list.
  s.stale = true;
  // Works without an ImGui context, where there is no clock; the 0 then keeps the line from
  // showing. Otherwise it stays for three seconds.
  s.note_until = ImGui::GetCurrentContext() != nullptr ? ImGui::GetTime() + 3 : 0;
}

bool kb_profile_name_box(const LauncherTheme* theme, const char* id, char* buffer, const char* taken_text,
                         bool replace_allowed) {
  // Only on the dialog's first frame; doing it every frame would hold the focus on the input and
  // away from the buttons.
  if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
  ImGui::SetNextItemWidth(320);
  ImGui::InputText(id, buffer, kNameSize);
  const std::string name = candidate(buffer);
  // The result is 0 for a usable name, 1 for one that breaks the naming rules and 2 for the
  // built-in one, as the messages below read it.
  const int check = tkui_kbp_check_name(name.c_str());
  const char* other = listed(name.c_str());
  // Renaming a profile to itself in another letter case is no clash.
  const bool taken = other != nullptr && (replace_allowed || !same_nocase(other, g_kb_profiles.selected));
  // A blank text rather than none keeps the line's height, so the dialog does not change size
  // while the user types.
  const char* line = " ";
  const ZavColor* colour = &theme->text_muted;
  bool usable = true;
  if (name.empty()) {
    colour = &theme->warn;
    usable = false;
  } else if (check == 2) {
    line = tr("Default is built in and cannot be replaced.");
    colour = &theme->warn;
    usable = false;
  } else if (check == 1) {
    line = tr("Use letters, digits, spaces and - _ . ( ) +  (32 at most).");
    colour = &theme->warn;
    usable = false;
  } else if (taken) {
    // Saving over a listed name is allowed with a muted notice; renaming onto another profile is
    // refused. With "Arcade" selected, the rename dialog accepts "ARCADE" but not a listed
    // "Racing".
    line = taken_text;
    colour = replace_allowed ? &theme->text_muted : &theme->warn;
    usable = replace_allowed;
  }
  ImGui::TextColored(vec(*colour), "%s", line);
  return usable;
}

void draw_kb_profile_row(LauncherModel* m, const LauncherTheme* theme_ptr, int player) {
  if (m == nullptr || theme_ptr == nullptr || !launcher_binds_kb_profiles_supported(m, player + 1)) return;
  const LauncherTheme& theme = *theme_ptr;
  KbProfilesState& s = g_kb_profiles;
  if (s.stale || s.player != player || launcher_binds_kb_keys_stamp(m, player + 1) != s.keys_stamp)
    kb_profile_read(m, player);
  // Taken before the combo is drawn, so a choice made in this frame affects the buttons from the
  // next one.
  const bool built_in = same_nocase(s.selected, "Default");
  const ImGuiStyle& style = ImGui::GetStyle();
  // The row's expected width: the caption, the 220 wide combo, the five gaps between its six items
  // and, added below, each button's text with its padding. The row joins the previous item's line
  // only if all of that fits.
  float estimate = ImGui::CalcTextSize(tr("Profile")).x + 220 + 5 * style.ItemSpacing.x;
  for (const char* label : {"Load", "Save as...", "Rename", "Delete"})
    estimate += ImGui::CalcTextSize(tr(label)).x + 2 * style.FramePadding.x;
  if (estimate <= room_after_last_item(18)) ImGui::SameLine(0, 18);
  ImGui::PushID("kb_profiles");
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(vec(theme.text_muted), "%s", tr("Profile"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(220);
  if (begin_combo("##kb_profile", s.selected)) {
    if (ImGui::IsWindowAppearing()) {
      // Opening the list drops the store's cached listing first, so files changed from outside
      // show up without a profile command.
      tkui_kbp_invalidate();
      kb_profile_read(m, player);
    }
    for (int i = 0; i < s.count; ++i) {
      const bool current = std::strcmp(s.names[i], s.selected) == 0;
      if (combo_entry(s.names[i], current)) copy_name(s.selected, s.names[i]);
    }
    ImGui::EndCombo();
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Load"))) {
    char name[kNameSize];
    copy_name(name, s.selected);
    kb_profile_note(launcher_binds_kb_profile_load(m, player + 1, name), "Profile loaded", name);
  }
  if (ImGui::IsItemHovered()) focus_tooltip(tr("Put the keys of \"%s\" on Player %d."), s.selected, player + 1);
  ImGui::SameLine();
  if (ImGui::Button(tr("Save as..."))) {
    // Default cannot be saved over, so the input starts empty instead of offering a name that
    // would be refused.
    copy_name(s.edit, built_in ? "" : s.selected);
    s.save_open = true;
  }
  if (ImGui::IsItemHovered())
    focus_tooltip(tr("Save Player %d's keys under a name. Every game lists it.\n%s"), player + 1,
                  launcher_binds_kb_profiles_dir(m));
  ImGui::SameLine();
  ImGui::BeginDisabled(built_in);
  if (ImGui::Button(tr("Rename"))) {
    copy_name(s.edit, s.selected);
    s.rename_open = true;
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Delete"))) s.delete_open = true;
  ImGui::EndDisabled();
  // The last item is the Delete button, and a disabled item reports no hover without this flag.
  if (built_in && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    focus_tooltip("%s", tr("Default is built in. It cannot be renamed or deleted."));
  char status[96];
  if (s.in_use[0] != '\0')
    std::snprintf(status, sizeof status, tr("Keys in use: %s"), s.in_use);
  else
    std::snprintf(status, sizeof status, "%s", tr("Keys in use: not saved as a profile"));
  if (ImGui::CalcTextSize(status).x <= room_after_last_item(18)) ImGui::SameLine(0, 18);
  ImGui::TextColored(vec(theme.text_muted), "%s", status);
  // Drawn after the buttons, so a flag raised in this frame opens its dialog at once, and inside
  // the pushed id, which is part of the popups' identity.
  save_modal(m, theme, player);
  rename_modal(m, theme);
  delete_modal(m, theme);
  ImGui::PopID();
}

void draw_kb_profile_notes(const LauncherTheme* theme) {
  if (theme == nullptr) return;
  const KbProfilesState& s = g_kb_profiles;
  const double now = ImGui::GetTime();
  // The profile note and the file-load line have separate timers, so both can show at the same
  // time.
  if (now < s.note_until) ImGui::TextColored(vec(s.note_is_error ? theme->warn : theme->accent2), "%s", s.note);
  if (now < s_kb_profile_loaded_until) {
    if (s_kb_profile_load_ok)
      ImGui::TextColored(vec(theme->accent2), "%s", tr("Input Profile Loaded!"));
    else
      ImGui::TextColored(vec(theme->warn), "%s", tr("Not a keybinds profile; keys unchanged."));
  }
}
