// The dashboard's save panel, in the form the console keeps its saves: the native save row with the game
// password and the battery save, the console's own memory card files, or the cards the host manages; and
// the button that opens the memory card manager where the host offers one.
#include <imgui.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/players/card_manager.hpp"
#include "launcher/screens/players/path_text.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }
ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// One text buffer and one editing flag serve the password row across frames. The buffer is filled
// when Edit is pressed and not on each frame, so typed text survives until Save or Cancel.
char s_pw_buf[128] = {};
bool s_pw_editing = false;

// Fills the width, grows with its content, and lets keyboard or gamepad navigation cross the
// border. ImGui wants one EndChild for each BeginChild, so callers end the child even when this
// returns false.
bool bordered(const char* id) {
  return ImGui::BeginChild(id, ImVec2(0, 0),
                           ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
}

// The card's file name, "Memory Card N" for a path that ends in a separator, or empty without a path.
std::string card_name(const char* path, int slot) {
  // The empty result leaves the wording to the caller: a host slot shows its own empty text, while
  // the console's card line falls back to a numbered name.
  if (path[0] == '\0') return {};
  const char* name = path_file_part(path);
  if (name[0] != '\0') return name;
  char text[32];
  std::snprintf(text, sizeof text, "%s %d", tr("Memory Card"), slot + 1);
  return text;
}

// Only bits 0 to 14 stand for blocks. Bit 15 is masked off so the count never passes the 15 it is
// shown against: 0x8003 gives 2.
int used_count(u16 mask) { return std::popcount(static_cast<unsigned>(mask & 0x7FFFu)); }

// The text goes through "%s" because TextWrapped takes a format string, and a percent sign in a
// notice or a path would otherwise be read as a conversion.
void warn_wrapped(const LauncherTheme& theme, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, vec(theme.warn));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

void open_manager_button(LauncherModel* m, const LauncherTheme& theme) {
  ImGui::BeginDisabled(m->in_game);
  if (ImGui::Button(tr("Open Memory Card Manager"))) card_manager_ui::start(m);
  ImGui::EndDisabled();
  // The hover test refers to the button just drawn, so no other item may come between them. A
  // disabled item reports no hover unless the flag asks for it.
  if (m->in_game && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    focus_tooltip("%s", tr("Close the game before editing memory cards."));
  // A manager that could not start shows why here, since its own window stays closed.
  const card_manager_ui::State& s = card_manager_ui::state();
  if (!s.open && s.service == nullptr && !s.notice.empty()) warn_wrapped(theme, s.notice.c_str());
  ImGui::Spacing();
}

// Draws one host slot from top to bottom: title, usage, name, status and buttons. It does not
// check `host_cards` or its slots for null, nor the range of `slot`; host_card_slots does that
// first.
void host_card_slot(LauncherModel* m, const LauncherTheme& theme, int slot) {
  const TrelkLauncherCHostCards* cards = m->host_cards;
  const TrelkLauncherCHostCardSlot& info = cards->slots[slot];
  // Both slots use the same button labels, so the slot number goes into the ID stack to keep their
  // widgets apart.
  ImGui::PushID(slot);
  char label[64];
  if (info.label != nullptr && info.label[0] != '\0')
    std::snprintf(label, sizeof label, "%s", tr(info.label));
  else
    std::snprintf(label, sizeof label, "%s %d", tr("Card"), slot + 1);
  const TrelkLauncherCHostCardInfo& report = m->host_card_info[slot];
  const bool filled = m->host_card_inspected[slot];
  const bool switchable = launcher_model_host_card_has_switch(m);
  // A host without a switch has no disabled state, so its slots count as enabled and are never
  // dimmed.
  const bool enabled = !switchable || launcher_model_host_card_enabled(m, slot);
  if (switchable) {
    eyebrow_tracked(label);
    ImGui::BeginDisabled(m->in_game);
    // The checkbox flips only this copy. A press asks the model to toggle, and the next frame
    // reads the state back from there.
    bool on = enabled;
    if (ImGui::Checkbox(tr("Enabled"), &on)) launcher_model_toggle_host_card(m, slot);
    ImGui::EndDisabled();
  } else {
    ImGui::TextUnformatted(label);
  }
  // A total of zero hides the figures here and the bar below, which also keeps the bar's division
  // away from zero.
  if (filled && report.total_blocks > 0) {
    ImGui::SameLine(0, 12);
    ImGui::TextColored(vec(theme.text_muted), "%d / %d", report.used_blocks, report.total_blocks);
  }
  // Multiplies the alpha in force instead of replacing it, so a panel already at 0.5 goes to 0.2.
  // `enabled` was read before the checkbox, so a toggle in this frame still leaves the push and
  // the later pop matched.
  if (!enabled) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.4f);
  const char* path = m->settings.memcard_path[slot];
  const std::string name = card_name(path, slot);
  // The first text that exists wins: the card's name, then the host's own wording for an empty
  // slot, then "No card".
  ImGui::TextWrapped("%s", !name.empty()                                              ? name.c_str()
                           : info.empty_text != nullptr && info.empty_text[0] != '\0' ? info.empty_text
                                                                                      : tr("No card"));
  // The line above shows only the short name, so hovering it gives the whole path. An empty slot
  // gets no tooltip.
  if (path[0] != '\0' && ImGui::IsItemHovered()) focus_tooltip("%s", path);
  if (filled) {
    if (report.total_blocks > 0) {
      ImGui::PushStyleColor(ImGuiCol_PlotHistogram, vec(theme.accent));
      // A width of -FLT_MIN stretches the bar to the right edge, and the empty overlay text
      // suppresses the percentage ImGui would write on it. The fill takes its colour from the
      // histogram style entry pushed above.
      ImGui::ProgressBar(static_cast<float>(report.used_blocks) / static_cast<float>(report.total_blocks),
                         ImVec2(-FLT_MIN, 18), "");
      ImGui::PopStyleColor();
    }
    // The message is a fixed array, so the copy stops at its first null or at the array's end,
    // whichever comes first.
    const std::string status(report.message, strnlen(report.message, sizeof report.message));
    ImGui::PushStyleColor(ImGuiCol_Text, vec(report.ok != 0 ? theme.text_muted : theme.warn));
    ImGui::TextWrapped("%s", status.c_str());
    ImGui::PopStyleColor();
  }
  std::vector<std::string> filters;
  // A null filter list gives an empty vector whatever the count says, and null entries within a
  // list are passed over.
  for (int i = 0; info.filters != nullptr && i < info.filter_count; ++i)
    if (info.filters[i] != nullptr) filters.emplace_back(info.filters[i]);
  const char* filter_label = info.filter_label != nullptr ? info.filter_label : "";
  ImGui::BeginDisabled(m->in_game);
  // The callback holds the model pointer and the slot by value, so it does not depend on this
  // frame's locals. A null choice leaves the card as it was.
  if (ImGui::Button(tr("Browse")))
    ui_pick_file(m, label, filters, filter_label, [m, slot](const char* chosen) {
      if (chosen != nullptr) launcher_model_import_card_path(m, slot, chosen);
    });
  // The button for a new card appears only when the host supplies a create function. Its choice
  // goes to the model with a final argument of 1, where Eject passes an empty path and 0.
  if (cards->create != nullptr) {
    ImGui::SameLine(0, theme.space_sm);
    if (ImGui::Button(tr("New")))
      ui_pick_save_file(m, label, filters, filter_label, [m, slot](const char* chosen) {
        if (chosen != nullptr) launcher_model_select_card_path(m, slot, chosen, 1);
      });
  }
  // Eject takes the place of the Enabled switch on hosts that have none. The inner disable adds to
  // the outer one, so the button needs both a path and no running game.
  if (!switchable) {
    ImGui::SameLine(0, theme.space_sm);
    ImGui::BeginDisabled(path[0] == '\0');
    if (ImGui::Button(tr("Eject"))) launcher_model_select_card_path(m, slot, "", 0);
    ImGui::EndDisabled();
  }
  ImGui::EndDisabled();
  if (!enabled) ImGui::PopStyleVar();
  if (m->in_game) ImGui::TextWrapped("%s", tr("Close the game before changing memory cards."));
  const std::string error(m->host_card_error[slot], strnlen(m->host_card_error[slot], sizeof m->host_card_error[slot]));
  if (!error.empty()) warn_wrapped(theme, error.c_str());
  ImGui::PopID();
}

// Shows the host's cards either as tabs with one open slot or as a stack of panels, depending on
// whether the model asks for tabs.
void host_card_slots(LauncherModel* m, const LauncherTheme& theme) {
  // The cap of two matches the label, pointer and flag arrays below, which hold two entries each.
  const int n = std::min(launcher_model_host_card_slot_count(m), 2);
  if (n <= 0 || m->host_cards == nullptr || m->host_cards->slots == nullptr) return;
  if (launcher_model_card_tabs(m) > 0) {
    // The strings own the tab texts and stay in place until the tab row has been drawn, which
    // keeps the pointers taken from them valid.
    std::string labels[2];
    const char* pointers[2];
    bool flags[2];
    for (int i = 0; i < n; ++i) {
      const TrelkLauncherCHostCardSlot& slot = m->host_cards->slots[i];
      char label[96];
      if (slot.label != nullptr && slot.label[0] != '\0')
        std::snprintf(label, sizeof label, "%s", tr(slot.label));
      else
        std::snprintf(label, sizeof label, "%s %d", tr("Card"), i + 1);
      // Appends the usage behind the text already in the buffer, limited to the bytes left: "Card
      // 1" with 3 of 15 blocks becomes "Card 1 · 3/15". A card that was not inspected keeps the
      // plain label.
      if (m->host_card_inspected[i] && m->host_card_info[i].total_blocks > 0)
        std::snprintf(label + std::strlen(label), sizeof label - std::strlen(label), " \xC2\xB7 %d/%d",
                      m->host_card_info[i].used_blocks, m->host_card_info[i].total_blocks);
      labels[i] = label;
      pointers[i] = labels[i].c_str();
      flags[i] = launcher_model_host_card_enabled(m, i);
    }
    const TkuiPlayerTabsLook look = dash_tabs_look(&theme);
    // Null flags are passed when the host has no switch, so the on/off state is given only where
    // the user can change it.
    const int tab = tkui_tab_rows("host_card_tabs", n, launcher_model_card_tab(m), pointers,
                                  launcher_model_host_card_has_switch(m) ? flags : nullptr,
                                  ImGui::GetContentRegionAvail().x, look, 4, 0, nullptr, nullptr);
    if (tab != launcher_model_card_tab(m)) launcher_model_set_card_tab(m, tab);
    if (begin_container("host_mc_tab", ImVec2(ImGui::GetContentRegionAvail().x, 0))) {
      // The stored tab may lie beyond the slots there are now: tab 1 with a single slot shows slot
      // 0. `n` is at least 1 here, so the clamp's bounds stay in order.
      if (bordered("host_mc")) host_card_slot(m, theme, std::clamp(launcher_model_card_tab(m), 0, n - 1));
      ImGui::EndChild();
    }
    // Closes the container, and has to run even when begin_container returned false.
    ImGui::EndChild();
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (i > 0) ImGui::Dummy(ImVec2(0, theme.space_sm));
    // Both passes use the same child names, so the index keeps their IDs distinct.
    ImGui::PushID(i);
    if (begin_container("host_mc_slot", ImVec2(ImGui::GetContentRegionAvail().x, 0))) {
      if (bordered("host_mc")) host_card_slot(m, theme, i);
      ImGui::EndChild();
    }
    ImGui::EndChild();
    ImGui::PopID();
  }
}

// Scales the picture to the height and keeps its proportions: a 200 by 400 texture at height 108
// is 54 wide. Without a texture an empty item about 0.9 times as wide as high holds the place, so
// callers can lay out against the last item either way.
void card_picture(float height) {
  if (g_memcard.id != 0 && g_memcard.height > 0) {
    const float width = height * static_cast<float>(g_memcard.width) / static_cast<float>(g_memcard.height);
    ImGui::Image(static_cast<ImTextureID>(g_memcard.id), ImVec2(width, height));
  } else {
    ImGui::Dummy(ImVec2(0.902439f * height, height));
  }
}

void card_name_line(LauncherModel* m, const LauncherTheme& theme, int slot) {
  std::string name = card_name(m->settings.memcard_path[slot], slot);
  if (name.empty()) {
    char text[32];
    std::snprintf(text, sizeof text, "%s %d", tr("Memory Card"), slot + 1);
    name = text;
  }
  // The setting is a number, and only values above zero count as on.
  const bool on = m->settings.memcard_enabled[slot] > 0;
  ImGui::TextColored(vec(on ? theme.accent : theme.text_muted), "%s", name.c_str());
}

// Like every control that changes a card, the switch is off while the launcher was opened from a game.
void enabled_box(LauncherModel* m, int slot) {
  // Works on a copy, as the model's toggle makes the real change.
  bool on = m->settings.memcard_enabled[slot] > 0;
  ImGui::BeginDisabled(m->in_game);
  if (ImGui::Checkbox(tr("Enabled"), &on)) launcher_model_toggle_memcard(m, slot);
  ImGui::EndDisabled();
}

}  // namespace

// Draws one square per block, with bit 0 at the left: 0x0005 lights the first and third squares.
void memcard_block_strip(const LauncherTheme* theme, unsigned short used) {
  // The 56 is 14 gaps of 4 between 15 squares. With 266 available each square is 14 wide; with 400
  // the result would be 22.9, so the limit of 18 applies.
  const float side = std::min(18.0f, (ImGui::GetContentRegionAvail().x - 56) / 15);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (int i = 0; i < 15; ++i) {
    const ImVec2 a(at.x + static_cast<float>(i) * (side + 4), at.y);
    const ImVec2 b(a.x + side, a.y + side);
    const bool on = (used >> i & 1u) != 0;
    draw->AddRectFilled(a, b, ImGui::GetColorU32(vec(on ? theme->accent : theme->control)), 3);
    draw->AddRect(a, b, ImGui::GetColorU32(vec(theme->border)), 3, 0, 1);
  }
  // Shapes put on the draw list do not move the layout cursor. This item reserves their space, or
  // the next widget would be drawn over them. A very narrow panel makes `side` negative, hence the
  // floor of zero for the height.
  ImGui::Dummy(ImVec2(15 * side + 56, std::max(side, 0.0f)));
}

// `width` applies to each button, so the row takes twice that plus the gap. Browse points the slot
// at an existing image, while New has the model create one at the chosen path.
void memcard_browse_new(LauncherModel* m, const LauncherTheme* theme, int slot, float width) {
  const std::vector<std::string> patterns = {"*.mcd", "*.mcr", "*.mc"};
  // The running game keeps its cards while the launcher is open over it.
  ImGui::BeginDisabled(m->in_game);
  if (ImGui::Button(tr("Browse"), ImVec2(width, 32)))
    ui_pick_file(m, "Select memory card image", patterns, "PS1 memory card (.mcd .mcr .mc)",
                 [m, slot](const char* chosen) {
                   if (chosen != nullptr) launcher_model_set_memcard_path(m, slot, chosen);
                 });
  ImGui::SameLine(0, theme->space_sm);
  if (ImGui::Button(tr("New"), ImVec2(width, 32)))
    ui_pick_save_file(m, "Create new memory card", patterns, "PS1 memory card (.mcd)", [m, slot](const char* chosen) {
      if (chosen != nullptr) launcher_model_new_memcard(m, slot, chosen);
    });
  ImGui::EndDisabled();
}

// Places its parts by explicit cursor positions: the picture at the left, the switch, name and
// count in a column beside it, then the block strip and the buttons below. With `fill` the picture
// and the spacing grow with the panel.
void draw_memcard_slot(LauncherModel* m, const LauncherTheme* theme, int slot, bool fill) {
  ImGui::PushID(slot);
  const u16 used = launcher_model_memcard_blocks_used(m, slot);
  const bool on = m->settings.memcard_enabled[slot] > 0;
  float h = 108;
  if (fill) {
    // Aims for a picture about half the panel wide and leaves 110 below it for the rest, then
    // keeps the height within 92 to 200. A space 300 wide and 250 high gives min(166, 140) = 140;
    // at 180 high the result is 70, which is raised to 92.
    h = std::min(ImGui::GetContentRegionAvail().x * 0.5f * 1.1081082f, ImGui::GetContentRegionAvail().y - 110);
    h = h < 92 ? 92 : std::min(h, 200.0f);
  }
  const ImVec2 top = ImGui::GetCursorPos();
  card_picture(h);
  // The item's right edge is a screen position but SetCursorPos works within the window, so the
  // window's origin is taken off. The 14 is the gap beside the picture.
  const float right = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + 14;
  ImGui::SetCursorPos(ImVec2(right, top.y));
  enabled_box(m, slot);
  ImGui::SetCursorPos(ImVec2(right, top.y + ImGui::GetFrameHeight() + 10));
  card_name_line(m, *theme, slot);
  ImGui::SetCursorPos(ImVec2(right, top.y + ImGui::GetFrameHeight() + 10 + ImGui::GetTextLineHeight() + 6));
  ImGui::TextColored(vec(theme->text_muted), "%d / 15", used_count(used));
  ImGui::SetCursorPos(ImVec2(top.x, top.y + h + 14));
  // Only the strip and the buttons are dimmed; the switch above stays at full strength. `on` was
  // read before the switch was drawn, so push and pop agree even when it is pressed in this frame.
  if (!on) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.4f);
  memcard_block_strip(theme, used);
  // When filling, the spacer takes the remaining height less the 32 of the buttons, which pushes
  // them to the bottom: 100 left gives 68. It never falls below 16.
  ImGui::Dummy(ImVec2(0, fill ? std::max(16.0f, ImGui::GetContentRegionAvail().y - 32) : 16.0f));
  memcard_browse_new(m, theme, slot, (ImGui::GetContentRegionAvail().x - theme->space_sm) / 2);
  if (!on) ImGui::PopStyleVar();
  ImGui::PopID();
}

// Draws the password line when the game has a password file or record, then the battery save line.
// The password line is either a text field or the stored text, depending on the editing flag.
void draw_save_row(LauncherModel* m, const LauncherTheme* theme) {
  const LauncherTheme& th = *theme;
  if (m->password_file != nullptr || m->password_record_path != nullptr) {
    const char* label = m->password_label != nullptr && m->password_label[0] != '\0'   ? m->password_label
                        : m->password_title != nullptr && m->password_title[0] != '\0' ? m->password_title
                                                                                       : "Password";
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(vec(th.text_muted), "%s", tr(label));
    ImGui::SameLine(0, th.space_lg);
    if (s_pw_editing) {
      // Leaves room for two buttons of 84 and the two gaps: 500 available with gaps of 8 gives
      // 316. The field keeps at least 80.
      ImGui::SetNextItemWidth(std::max(80.0f, ImGui::GetContentRegionAvail().x - 168 - 2 * th.space_sm));
      ImGui::InputText("##pwedit", s_pw_buf, sizeof s_pw_buf);
      ImGui::SameLine(0, th.space_sm);
      if (ImGui::Button(tr("Save"), ImVec2(84, 30))) {
        // Only here does the typed text reach the model. Cancel just closes the field, and the
        // next Edit overwrites the buffer.
        launcher_model_password_commit(m, s_pw_buf);
        s_pw_editing = false;
      }
      ImGui::SameLine(0, th.space_sm);
      if (ImGui::Button(tr("Cancel"), ImVec2(84, 30))) s_pw_editing = false;
    } else {
      const char* shown = m->password_text[0] != '\0' ? m->password_text : tr("(Not set)");
      ImGui::TextColored(vec(th.text_muted), "%s", shown);
      ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 84);
      if (ImGui::Button(tr("Edit"), ImVec2(84, 30))) {
        // Starts from the stored password, cut to 127 bytes if longer, since the last byte is the
        // terminator.
        std::snprintf(s_pw_buf, sizeof s_pw_buf, "%s", m->password_text);
        s_pw_editing = true;
      }
    }
    // A game with only a password ends here. Without a password line this test is never reached,
    // and the save line is drawn regardless.
    if (!m->has_native_save) return;
    ImGui::Dummy(ImVec2(0, 4));
  }
  const char* save = launcher_model_native_save_path(m);
  // A missing path and a missing save both end as a negative size, shown as "no save yet". A size
  // of zero still counts as a save.
  const s64 size = save != nullptr ? launcher_native_save_size(save) : -1;
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(vec(th.text_muted), "%s", tr("Save"));
  ImGui::SameLine(76);
  if (size < 0) {
    ImGui::TextColored(vec(th.text_muted), "%s", tr("no save yet"));
  } else {
    // The width left for the name once both buttons, the gap between them and a margin are taken
    // off.
    const float room = ImGui::GetContentRegionAvail().x - (th.space_sm + 168) - th.space_md;
    std::string name(path_file_part(save));
    // Caps the trimming below at 127 passes, each of which measures the text again.
    if (name.size() > 127) name.resize(127);
    if (ImGui::CalcTextSize(name.c_str()).x > room) {
      const std::string ellipsis = "\xE2\x80\xA6";
      while (!name.empty() && ImGui::CalcTextSize((name + ellipsis).c_str()).x > room) {
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so that a whole character goes: for
        // 61 C3 A9 `end` moves from A9 to C3, and 61 remains. Each pass drops at least one byte,
        // so the loop ends.
        std::size_t end = name.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
        name.resize(end);
      }
      name += ellipsis;
    }
    ImGui::TextUnformatted(name.c_str());
  }
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - (168 + th.space_sm));
  // A running game writes its own save over an import, so neither is offered in game.
  ImGui::BeginDisabled(save == nullptr || m->in_game);
  if (ImGui::Button(tr("Import"), ImVec2(84, 30)))
    ui_pick_file(m, "Import SRAM save", {"*.srm", "*.sav"}, "Battery save (.srm .sav)", [m](const char* chosen) {
      if (chosen != nullptr) launcher_model_import_sram(m, chosen);
    });
  ImGui::EndDisabled();
  ImGui::SameLine(0, th.space_sm);
  // Clear also needs an existing save, while Import needs only a path to write to.
  ImGui::BeginDisabled(save == nullptr || size < 0 || m->in_game);
  if (ImGui::Button(tr("Clear"), ImVec2(84, 30))) launcher_model_clear_sram(m);
  ImGui::EndDisabled();
  if (m->save_message[0] != '\0') ImGui::TextWrapped("%s", m->save_message);
}

// Picks the form by the profile's card kind. Host cards are drawn on their own and return before
// the manager button; the other kinds get that button first when the service offers it.
void panel_save_draw(LauncherModel* m, const LauncherTheme* theme_ptr) {
  if (m == nullptr || theme_ptr == nullptr) return;
  const LauncherTheme& theme = *theme_ptr;
  const LauncherSystemProfile* profile = m->system_profile;
  // Without a profile the kind is kCardNone, which leads to the native save row.
  const int kind = profile != nullptr ? profile->card_kind : kCardNone;
  if (kind == kCardHost) {
    host_card_slots(m, theme);
    return;
  }
  // The version must match exactly, or the service is treated as if it were absent.
  if (m->card_service != nullptr && m->card_service->version == kTrelkCardServiceVersion) open_manager_button(m, theme);
  if (kind != kCardFiles) {
    if (bordered("save")) {
      eyebrow_tracked(tr("SAVES"));
      draw_save_row(m, theme_ptr);
    }
    ImGui::EndChild();
    return;
  }
  // `profile` cannot be null here, because kCardFiles can only have come from it. Any declared
  // slot count other than 1 is passed on as 2.
  const int slots = launcher_model_memcard_slot_count(m, profile->card_slots == 1 ? 1 : 2);
  if (launcher_model_card_tabs(m) > 0) {
    char labels[2][48];
    const char* pointers[2];
    bool flags[2];
    for (int i = 0; i < slots && i < 2; ++i) {
      std::snprintf(labels[i], sizeof labels[i], "%s %d \xC2\xB7 %d/15", tr("Card"), i + 1,
                    used_count(launcher_model_memcard_blocks_used(m, i)));
      pointers[i] = labels[i];
      flags[i] = m->settings.memcard_enabled[i] > 0;
    }
    const int tab = tkui_tab_rows("card_tabs", std::min(slots, 2), launcher_model_card_tab(m), pointers, flags,
                                  ImGui::GetContentRegionAvail().x, dash_tabs_look(theme_ptr), 4, 0, nullptr, nullptr);
    if (tab != launcher_model_card_tab(m)) launcher_model_set_card_tab(m, tab);
    // The inner maximum keeps the upper bound from dropping to -1 when there are no slots, as
    // std::clamp needs its bounds in order.
    const int slot = std::clamp(launcher_model_card_tab(m), 0, std::max(0, std::min(slots, 2) - 1));
    if (begin_container("mc_tab", ImVec2(ImGui::GetContentRegionAvail().x, 0))) {
      if (bordered("mcp")) {
        // From 480 up the picture stands beside a single column of controls. Narrower panels use
        // the stacked slot layout at its fixed size.
        if (ImGui::GetContentRegionAvail().x >= 480) {
          const u16 used = launcher_model_memcard_blocks_used(m, slot);
          const bool on = m->settings.memcard_enabled[slot] > 0;
          ImGui::PushID(slot);
          card_picture(108);
          ImGui::SameLine(0, 18);
          // The group keeps the following lines to the right of the picture; without it the second
          // line would start again at the panel's left edge.
          ImGui::BeginGroup();
          enabled_box(m, slot);
          ImGui::SameLine(0, 16);
          card_name_line(m, theme, slot);
          ImGui::SameLine(0, 12);
          ImGui::TextColored(vec(theme.text_muted), "%d / 15", used_count(used));
          ImGui::Dummy(ImVec2(0, 4));
          if (!on) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.4f);
          memcard_block_strip(theme_ptr, used);
          ImGui::Dummy(ImVec2(0, 6));
          memcard_browse_new(m, theme_ptr, slot, 150);
          if (!on) ImGui::PopStyleVar();
          ImGui::EndGroup();
          ImGui::PopID();
        } else {
          draw_memcard_slot(m, theme_ptr, slot, false);
        }
      }
      ImGui::EndChild();
    }
    ImGui::EndChild();
    if (m->cap_save_extras) {
      ImGui::Dummy(ImVec2(0, theme.space_sm));
      if (begin_container("mc_quick", ImVec2(ImGui::GetContentRegionAvail().x, 250))) {
        if (ImGui::BeginChild("mcq", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened))
          draw_quick_mods(m);
        ImGui::EndChild();
      }
      ImGui::EndChild();
    }
    return;
  }
  // The quick mods panel, when present, is one more cell after the cards, so its index equals
  // `slots`.
  const int cells = slots + (m->cap_save_extras ? 1 : 0);
  const float available = ImGui::GetContentRegionAvail().x;
  const float gap = theme.space_sm;
  // Counts the 300-wide columns that fit: 620 available with a gap of 8 gives 628 / 308, so 2. A
  // lone column may shrink below 300 to fit a narrow panel.
  const int k = std::clamp(static_cast<int>((available + gap) / (gap + 300)), 1, std::max(1, cells));
  const float w = k == 1 ? std::min(available, 300.0f) : 300.0f;
  // This is 0 only when there are no cells, and then the loop and its modulo do not run.
  const int per_row = std::min(cells, std::max(1, static_cast<int>((available + gap) / (gap + w))));
  const bool fill = g_save_fill_h && ImGui::GetContentRegionAvail().y > 180;
  for (int i = 0; i < cells; ++i) {
    if (i > 0) {
      if (i % per_row == 0)
        ImGui::Dummy(ImVec2(0, gap));
      else
        ImGui::SameLine(0, gap);
    }
    char outer[16], inner[16];
    std::snprintf(outer, sizeof outer, "mcc%d", i);
    std::snprintf(inner, sizeof inner, "mcp%d", i);
    const bool quick = i >= slots;
    // A height of 0 means the cell grows with its content. Cards take the remaining height only
    // when filling; quick mods takes 250 then, and the remaining height otherwise.
    const float height = quick  ? (fill ? 250.0f : ImGui::GetContentRegionAvail().y)
                         : fill ? ImGui::GetContentRegionAvail().y
                                : 0;
    if (begin_container(outer, ImVec2(w, height), height == 0 ? ImGuiChildFlags_AutoResizeY : 0, 0)) {
      const int flags = ImGuiChildFlags_Borders | (height == 0 ? ImGuiChildFlags_AutoResizeY : 0);
      // A filled card is sized to its space, so its scrollbar and wheel scrolling are turned off.
      // The quick mods cell keeps both.
      if (ImGui::BeginChild(inner, ImVec2(w, height), flags | ImGuiChildFlags_NavFlattened,
                            fill && !quick ? ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse : 0)) {
        if (quick)
          draw_quick_mods(m);
        else
          draw_memcard_slot(m, theme_ptr, i, fill);
      }
      ImGui::EndChild();
    }
    ImGui::EndChild();
  }
  // The request to fill is used up by one pass through this grid and has to be set again for the
  // next.
  g_save_fill_h = false;
}
