// The built-in browser drawn: its heading, the Folder box with Up and Home, the folder's list, the File or
// Save as box and its buttons, walked by the mouse, the keys and a pad alike.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/screens/widgets/builtin_browser_files.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

namespace fs = std::filesystem;
using namespace builtin_browser;

namespace {

ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

void coloured(const ZavColor& colour, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, vec(colour));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

void go_to(const fs::path& folder) {
  copy_text(g_picker.dir, sizeof g_picker.dir, utf8_of(folder));
  g_picker.name[0] = '\0';
  g_picker.message[0] = '\0';
  g_picker.list_focus.clear();
}

// The item just drawn was pressed with Enter, Space or a pad's A, not clicked, nor activated by the code
// that gave it the focus.
bool pressed_by_keys() {
  const ImGuiContext& g = *GImGui;
  return g.NavActivatePressedId != 0 && g.NavActivatePressedId == ImGui::GetItemID() &&
         (g.NavActivateFlags & ImGuiActivateFlags_FromTabbing) == 0;
}

// What the list's focused row says to a person on the keys or a pad, who cannot see that the list is one
// stop and the arrows move in it.
constexpr const char* kKeysListTip = "Up and Down move in the list; Page Up, Page Down, Home and End go further.";
constexpr const char* kPadListTip = "Up and Down on the d-pad move in the list.";

// The row the browser itself last sent the focus to, as a folder opened by keys or a pad shows its list;
// 0 once that move has landed (or any other has).
ImGuiID s_browser_move = 0;
// Set for the frame in which the browser's own move lands: that move is no person's choice.
bool s_browser_move_landed = false;

// The focus came onto the item just drawn by keys or a pad: an arrow, the d-pad, Tab or Shift+Tab. A click
// moves no focus this way, and neither does the browser's own move onto a new folder's first row.
bool moved_onto_by_keys() {
  const ImGuiContext& g = *GImGui;
  return g.NavJustMovedToId != 0 && g.NavJustMovedToId == ImGui::GetItemID() && !s_browser_move_landed;
}

// A pad's A on the focused text box just drawn: a pad has no keys to type, so A answers as Enter does
// there. (Dear ImGui leaves a box that is not taking keys to the keyboard; one that is takes A as Enter.)
bool pad_pressed_box() { return pressed_by_keys() && GImGui->NavInputSource == ImGuiInputSource_Gamepad; }

// The overwrite warning holds only for the name and folder it was given for.
void disarm_if_changed() {
  if (g_picker.overwrite_armed && (g_picker.armed_name != g_picker.name || g_picker.armed_dir != g_picker.dir)) {
    g_picker.overwrite_armed = false;
  }
}

// A row's whole name, where Dear ImGui would have drawn its label; it reaches the text log as a label
// does.
void row_text(ImVec2 at, const std::string& text, bool after_checkbox) {
  const ImGuiStyle& style = ImGui::GetStyle();
  if (after_checkbox) {
    at.x += ImGui::GetFrameHeight() + style.ItemInnerSpacing.x;
    at.y += style.FramePadding.y;
  }
  const char* end = text.data() + text.size();
  ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), text.data(), end);
  if (GImGui->LogEnabled) ImGui::LogRenderedText(&at, text.data(), end);
}

// An arrow or the d-pad from outside the list (the File box below it, Up and Home above) enters it where
// Tab does, at its selected row: the list is weighed against the other items by its nearest row in sight,
// as Dear ImGui weighs any item, and when it wins the move lands on the row Tab stops at. Moves inside the
// list, Tab, and Page Up, Page Down, Home and End in it, go their own way.
void enter_list_at(ImGuiWindow* list, ImGuiID row, ImGuiID scope, ImGuiItemFlags flags, const ImRect& rect) {
  ImGuiContext& g = *GImGui;
  if (list == nullptr || row == 0 || !g.NavMoveScoringItems || (g.NavMoveFlags & ImGuiNavMoveFlags_IsTabbing) != 0 ||
      g.NavWindow == list)
    return;
  ImGuiNavItemData& best = g.NavMoveResultOther;
  if (best.Window != list || best.ID == 0 || best.ID == row) return;
  best.ID = row;
  best.FocusScopeId = scope;
  best.ItemFlags = flags;
  best.RectRel = ImGui::WindowRectAbsToRel(list, rect);
  best.SelectionUserData = ImGuiSelectionUserData_Invalid;
}

// Page Up, Page Down, Home and End, which the list takes while it has the focus: Dear ImGui's own would
// leave a list that does not scroll for the items around it.
const ImGuiID kListKeysOwner = ImHashStr("builtin browser list keys");
constexpr ImGuiKey kListKeys[4] = {ImGuiKey_PageUp, ImGuiKey_PageDown, ImGuiKey_Home, ImGuiKey_End};

// The row those keys send the focus to from the focused row `at` of `count`, a page being `page` rows; -1
// for none.
int list_jump(ImGuiWindow* list, int at, int count, int page) {
  if (list == nullptr || count == 0 || GImGui->NavWindow != list) return -1;
  const auto pressed = [](ImGuiKey key) {
    return ImGui::GetKeyOwner(key) == kListKeysOwner &&
           ImGui::IsKeyPressed(key, ImGuiInputFlags_Repeat, kListKeysOwner);
  };
  if (pressed(ImGuiKey_Home)) return 0;
  if (pressed(ImGuiKey_End)) return count - 1;
  if (pressed(ImGuiKey_PageUp)) return std::max(0, at - (page - 1));
  if (pressed(ImGuiKey_PageDown)) return std::min(count - 1, at + (page - 1));
  return -1;
}

// While a row has the focus, the next frame's presses of those keys are the list's.
void claim_list_keys(ImGuiWindow* list) {
  if (list == nullptr || GImGui->NavWindow != list) return;
  for (const ImGuiKey key : kListKeys) ImGui::SetKeyOwner(key, kListKeysOwner);
}

// On the list's row that keys or a pad put the focus on, once it rests there: how to move inside the list.
void list_tip() {
  const ImGuiContext& g = *GImGui;
  if (!ImGui::IsItemFocused() || !g.NavCursorVisible || !g.NavHighlightItemUnderNav ||
      !ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
    return;
  focus_tooltip("%s", launcher_i18n_text(g.NavInputSource == ImGuiInputSource_Gamepad ? kPadListTip : kKeysListTip));
}

void finish_popup(bool in_popup) {
  if (in_popup) ImGui::CloseCurrentPopup();
}

}  // namespace

namespace {

// The file the File box names, a name that is not absolute taken in the folder shown; empty when the
// request to open a file does not take it.
fs::path open_file_taken(const BuiltinPickerState& p) {
  if (p.name[0] == '\0') return {};
  const fs::path chosen = in_folder_shown(path_of(p.name), p.dir);
  return is_file(chosen) && picker_matches(chosen, p.filters) ? chosen : fs::path();
}

// The warning, or while there is none its empty line: the dialog is centred on its height, and would
// move when a warning came or went.
void warning_line(const LauncherTheme& theme, const char* message) {
  if (message[0] != '\0')
    coloured(theme.warn, message);
  else
    ImGui::Dummy(ImVec2(0, ImGui::GetTextLineHeight()));
}

// Whether the Save as box names a file the request to save one takes at once.
bool save_file_taken(const BuiltinPickerState& p) {
  return builtin_picker_save_answer(p.name, p.dir, p.overwrite_armed && p.armed_name == p.name && p.armed_dir == p.dir)
             .decision == SaveDecision::kSave;
}

}  // namespace

void draw_builtin_rom_picker_contents(LauncherModel*, const LauncherTheme& theme, bool in_popup) {
  BuiltinPickerState& p = g_picker;
  // Whatever move lands this frame spends the browser's own request.
  s_browser_move_landed = GImGui->NavJustMovedToId != 0 && GImGui->NavJustMovedToId == s_browser_move;
  if (GImGui->NavJustMovedToId != 0) s_browser_move = 0;
  coloured(theme.accent, p.title);
  if (p.mode != kPickManyFiles)
    coloured(theme.text_muted, "Built-in browser (no desktop file-picker service required)");
  const std::string showing = "Showing: " + p.filter_text;
  coloured(theme.text_muted, showing.c_str());
  ImGui::Dummy(ImVec2(0, 6));

  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(launcher_i18n_text("Folder"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(500);
  if (ImGui::InputText("##builtin_picker_directory", p.dir, sizeof p.dir, ImGuiInputTextFlags_EnterReturnsTrue) ||
      pad_pressed_box()) {
    if (is_dir(path_of(p.dir))) {
      p.message[0] = '\0';
      // The File box keeps a file of the folder now shown, or a bare name; another folder's file goes.
      const fs::path named = path_of(p.name);
      if (p.mode == kPickOpenFile && named.is_absolute() &&
          plain_folder(named.parent_path()) != plain_folder(path_of(p.dir)))
        p.name[0] = '\0';
    } else {
      copy_text(p.message, sizeof p.message, "That folder does not exist or cannot be opened.");
    }
  }
  if (p.focus_up) {
    ImGui::SetKeyboardFocusHere();
    ImGui::SetNavCursorVisible(true);
    p.focus_up = false;
  }
  if (ImGui::Button("Up", ImVec2(82, 30))) {
    const fs::path parent = path_of(p.dir).parent_path();
    if (!parent.empty()) go_to(parent);
  }
  ImGui::SameLine();
  if (ImGui::Button("Home", ImVec2(82, 30))) {
    if (const auto home = environment_path("HOME")) go_to(*home);
  }

  const std::vector<PickerRow> rows = picker_rows(p.dir, p.mode, p.filters, p.message, sizeof p.message);
  const fs::path shown = path_of(p.dir);
  fs::path open_folder;
  bool row_accepted = false;
  // Tab stops at one row of the list, and goes on from any row to the File box; the arrows move inside.
  const int tab_row = [&] {
    // A bare name typed in the File box is a file of the folder shown, as the box takes it.
    const fs::path named = in_folder_shown(path_of(p.name), p.dir);
    const std::string named_leaf = p.name[0] != '\0' && plain_folder(named.parent_path()) == plain_folder(shown)
                                       ? utf8_of(named.filename())
                                       : std::string();
    int highlighted = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!p.list_focus.empty() && rows[i].name == p.list_focus) return static_cast<int>(i);
      if (highlighted < 0 && !rows[i].is_dir && !named_leaf.empty() && rows[i].name == named_leaf)
        highlighted = static_cast<int>(i);
    }
    return std::max(highlighted, 0);
  }();
  // In a dialog the list gives up height to a short window, so that the whole dialog shows at once, the
  // warning's line with it.
  const float list_height =
      in_popup ? std::clamp(ImGui::GetMainViewport()->Size.y - 370.0f - ImGui::GetTextLineHeightWithSpacing(), 160.0f,
                            300.0f)
               : 300.0f;
  // The row Tab stops at, as drawn while the focus moves, for a move from outside the list to land on.
  struct StopRow {
    ImGuiID id = 0;
    ImGuiID scope = 0;
    ImGuiItemFlags flags = 0;
    ImRect rect;
  } stop;
  ImGuiWindow* list_window = nullptr;
  if (ImGui::BeginChild("##builtin_picker_entries", ImVec2(-1, list_height),
                        ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened)) {
    list_window = ImGui::GetCurrentWindow();
    const float row_step =
        p.mode == kPickManyFiles ? ImGui::GetFrameHeightWithSpacing() : ImGui::GetTextLineHeightWithSpacing();
    const int jump_to =
        list_jump(list_window, tab_row, static_cast<int>(rows.size()),
                  std::max(2, static_cast<int>(list_window->InnerRect.GetHeight() / std::max(row_step, 1.0f))));
    const auto draw_row = [&](int i) {
      const PickerRow& row = rows[static_cast<std::size_t>(i)];
      const fs::path path = shown / path_of(row.name.c_str());
      const std::string full = utf8_of(path);
      // Rows are told apart by their whole path; a "###" in a name cannot reset one onto another.
      ImGui::PushID(static_cast<int>(ImHashData(full.data(), full.size())));
      const std::string text = row.is_dir ? "[Folder] " + row.name : row.name;
      // Dear ImGui shows a label only up to a "##"; a name holding one gets a bare label and is
      // drawn whole beside it.
      const bool drawn_by_hand = text.find("##") != std::string::npos;
      const std::string label = drawn_by_hand ? "##row" : text + "##row";
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const bool checkbox = !row.is_dir && p.mode == kPickManyFiles;
      const bool focus_here = p.focus_list && i == tab_row;
      if (focus_here || i == jump_to) {
        ImGui::SetKeyboardFocusHere();
        ImGui::SetNavCursorVisible(true);
        if (focus_here) p.focus_list = false;
      }
      ImGui::PushItemFlag(ImGuiItemFlags_NoTabStop, i != tab_row);
      if (checkbox) {
        auto found = std::find(p.selected.begin(), p.selected.end(), full);
        bool ticked = found != p.selected.end();
        if (ImGui::Checkbox(label.c_str(), &ticked)) {
          if (ticked && found == p.selected.end()) p.selected.push_back(full);
          if (!ticked && found != p.selected.end()) p.selected.erase(found);
        }
      } else {
        const bool highlighted = !row.is_dir && full == p.name;
        // A click on a file names it in the box; Enter, Space or A on it take it, as the main button
        // does. When a file is opened, the focus coming onto a file by keys or a pad (an arrow, the
        // d-pad, Tab or Shift+Tab) names it too, so that the box follows the focus; the warning stays. A
        // name typed to save as is never replaced by moving through the list, and the browser's own move
        // onto a folder's first row, as the folder opens, names nothing: the new folder's box stays empty.
        const bool pressed = ImGui::Selectable(label.c_str(), highlighted, ImGuiSelectableFlags_AllowDoubleClick);
        const bool by_keys = pressed && pressed_by_keys();
        if (pressed && row.is_dir) {
          open_folder = path;
          if (by_keys) p.focus_list = true;
        } else if (pressed) {
          copy_text(p.name, sizeof p.name, full);
          p.message[0] = '\0';
          row_accepted = by_keys;
        } else if (!row.is_dir && p.mode == kPickOpenFile && moved_onto_by_keys()) {
          copy_text(p.name, sizeof p.name, full);
        }
      }
      ImGui::PopItemFlag();
      if (i == tab_row) {
        const ImGuiContext& g = *GImGui;
        stop = {g.LastItemData.ID, g.CurrentFocusScopeId, g.LastItemData.ItemFlags, g.LastItemData.NavRect};
      }
      if (focus_here) s_browser_move = ImGui::GetItemID();
      list_tip();
      if (ImGui::IsItemFocused()) p.list_focus = row.name;
      if (drawn_by_hand) row_text(at, text, checkbox);
      ImGui::PopID();
    };
    if (GImGui->NavMoveScoringItems) {
      // While the focus moves, every row is drawn for the move to weigh: Dear ImGui's clipper cannot take a
      // move's unbounded scoring area in a list whose child is flattened into the dialog's focus order.
      for (int i = 0; i < static_cast<int>(rows.size()); ++i) draw_row(i);
    } else {
      ImGuiListClipper clipper;
      clipper.Begin(static_cast<int>(rows.size()));
      // The row Tab stops at is drawn wherever the list is scrolled, so that Tab and Shift+Tab find it.
      if (!rows.empty()) clipper.IncludeItemByIndex(tab_row);
      if (jump_to >= 0) clipper.IncludeItemByIndex(jump_to);
      while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) draw_row(i);
    }
  }
  enter_list_at(list_window, stop.id, stop.scope, stop.flags, stop.rect);
  claim_list_keys(list_window);
  ImGui::EndChild();
  if (p.focus_list && rows.empty()) {
    p.focus_list = false;
    p.focus_up = true;
  }
  if (!open_folder.empty()) {
    const bool focus_list = p.focus_list;
    go_to(open_folder);
    p.focus_list = focus_list;
  }

  if (p.mode == kPickManyFiles) {
    ImGui::Text("%zu selected", p.selected.size());
    if (ImGui::Button("Add selected", ImVec2(160, 34)) && !p.selected.empty()) {
      finish_popup(in_popup);
      builtin_picker_finish_many(p.selected);
      return;
    }
    if (p.allow_folder) {
      ImGui::SameLine();
      if (ImGui::Button("Use this folder", ImVec2(160, 34))) {
        finish_popup(in_popup);
        builtin_picker_finish_many({std::string(p.dir)});
        return;
      }
    }
    ImGui::SameLine();
    if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(110, 34)) || page_cancel_pressed()) {
      finish_popup(in_popup);
      builtin_picker_finish_many({});
      return;
    }
    warning_line(theme, p.message);
    return;
  }

  bool entered = false, pad_on_box = false;
  if (p.mode == kPickOpenFile || p.mode == kPickSaveFile) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(p.mode == kPickOpenFile ? "File" : "Save as");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1);
    if (p.focus_name) {
      ImGui::SetKeyboardFocusHere();
      p.focus_name = false;
      p.select_name = true;
    }
    // Given the keys, the box's text is selected, so that a path typed replaces the one shown.
    const ImGuiInputTextFlags select = p.select_name ? ImGuiInputTextFlags_AutoSelectAll : 0;
    // Enter in the box, or a pad's A on it, answers as the main button does.
    const bool typed_enter = ImGui::InputText("##builtin_picker_selected", p.name, sizeof p.name,
                                              ImGuiInputTextFlags_EnterReturnsTrue | select);
    if (ImGui::IsItemActive()) p.select_name = false;
    // Enter on a name the browser does not take leaves the box taking the keys, its text selected, as in a
    // desktop file dialog.
    if (typed_enter && !(p.mode == kPickOpenFile ? !open_file_taken(p).empty() : save_file_taken(p))) {
      ImGui::SetKeyboardFocusHere(-1);
      p.select_name = true;
    }
    pad_on_box = pad_pressed_box();
    entered = typed_enter || pad_on_box;
  }
  warning_line(theme, p.message);
  ImGui::Dummy(ImVec2(0, 6));
  disarm_if_changed();
  const char* main_caption = p.mode == kPickFolder     ? "Use this folder"
                             : p.mode == kPickSaveFile ? (p.overwrite_armed ? "Overwrite" : "Save here")
                                                       : "Use selected file";
  const bool main_pressed = ImGui::Button(main_caption, ImVec2(fitted_button_width(main_caption, 180), 34)) ||
                            entered || (row_accepted && p.mode != kPickFolder);
  ImGui::SameLine();
  const char* cancel = launcher_i18n_text("Cancel");
  if (ImGui::Button(cancel, ImVec2(fitted_button_width(cancel, 110), 34)) || page_cancel_pressed()) {
    finish_popup(in_popup);
    builtin_picker_finish(nullptr);
    return;
  }
  if (!main_pressed) return;

  // A folder named in the File or Save as box opens, as in a desktop file dialog, and the box is emptied for
  // the file's name; Enter leaves the box taking the keys, a pad's A goes on into the new folder's list.
  if (p.mode != kPickFolder && p.name[0] != '\0') {
    if (const fs::path typed = in_folder_shown(path_of(p.name), p.dir); is_dir(typed)) {
      go_to(plain_folder(typed));
      p.focus_list = pad_on_box;
      return;
    }
  }

  if (p.mode == kPickFolder) {
    if (is_dir(path_of(p.dir))) {
      const std::string chosen = p.dir;
      finish_popup(in_popup);
      builtin_picker_finish(chosen.c_str());
    } else {
      copy_text(p.message, sizeof p.message, "Open an existing folder first.");
    }
    return;
  }
  if (p.mode == kPickOpenFile) {
    if (const fs::path chosen = open_file_taken(p); !chosen.empty()) {
      const std::string text = utf8_of(chosen);
      finish_popup(in_popup);
      builtin_picker_finish(text.c_str());
    } else {
      std::snprintf(p.message, sizeof p.message, "Select an existing file matching: %s", p.filter_text.c_str());
    }
    return;
  }
  const SaveAnswer save = builtin_picker_save_answer(p.name, p.dir, p.overwrite_armed);
  switch (save.decision) {
    case SaveDecision::kNoName: copy_text(p.message, sizeof p.message, "Type a file name to save as."); return;
    case SaveDecision::kNoFolder: copy_text(p.message, sizeof p.message, "That folder does not exist."); return;
    case SaveDecision::kSave: {
      const std::string text = utf8_of(save.target);
      finish_popup(in_popup);
      builtin_picker_finish(text.c_str());
      return;
    }
    case SaveDecision::kAskOverwrite: break;
  }
  p.overwrite_armed = true;
  p.armed_name = p.name;
  p.armed_dir = p.dir;
  copy_text(p.message, sizeof p.message, "That file already exists. Press Overwrite to replace it.");
}
