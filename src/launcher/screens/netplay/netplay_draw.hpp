// Drawing helpers shared by the netplay pages and dialogs.
#pragma once

#include <imgui.h>

#include <cstring>

#include "launcher/api/netplay.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

struct LauncherModel;

// Copies a text into a fixed field, cut to fit and always terminated.
template <u64 N>
void np_put(char (&out)[N], const char* text) {
  if (text == nullptr) text = "";
  const u64 n = strnlen(text, N - 1);
  std::memmove(out, text, n);
  out[n] = '\0';
}
// A text centred vertically in a table row of the given height, in a colour when given.
void np_row_text(const char* text, float row_height, const ZavColor* colour = nullptr);

inline ImVec4 np_vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }
inline ImU32 np_color(const ZavColor& c) { return ImGui::GetColorU32(np_vec(c)); }
// A translated text in a colour, never read as a format.
inline void np_text_colored(const ZavColor& c, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, np_vec(c));
  ImGui::TextUnformatted(launcher_i18n_text(text));
  ImGui::PopStyleColor();
}

// Called by each page as it draws: on the first frame the page is shown while the player steers with
// keys or a pad, the focus leaves the item of the page before, now gone, from which no direction leads
// anywhere, and starts again in the new page.
void np_focus_new_page(int view);
bool np_mode_card(const LauncherTheme* theme, const char* id, const char* title, const char* body, float width,
                  bool emphasis);
// "Your display" for a host with more than one display size.
void np_display_size_selector(LauncherModel* m);
void np_join_selected(LauncherModel* m);
// The "Host Lobby" dialog's last failure, shown under its buttons; empty while none.
const char* np_host_dialog_status();
void np_draw_country_flag(const LauncherTheme* theme, const char* code);
void np_player_menu(LauncherModel* m, const LauncherTheme* theme, const char* account_id, const char* name,
                    const char* message_id);

// One chat: its texts, the table's three callbacks and the model's input, last-seen sequence and focus.
struct NpChatPanel {
  const char* id;
  const char* title;  // null: none
  const char* empty_text;
  const char* hint;
  const char* failure_text;
  int (*send)(void* context, const char* text);
  int (*count)(void* context);
  int (*read)(void* context, int index, TrelkLauncherCNetplayChatMessage* out);
  char* input;
  u64 input_size;
  s32* last_seen;
  bool* focus;
};
// The room's chat, "Lobby Mods" (while its flag is set) and "Mod files needed".
void draw_lobby_chat(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* table,
                     bool embedded);
void draw_lobby_mods(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* table,
                     bool is_host);
void draw_mod_files_popup(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* table,
                          bool is_host);
void np_chat_panel(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* table,
                   const NpChatPanel& panel);
