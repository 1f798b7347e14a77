// The memory card manager window: the two card drafts side by side with their saves, dragged or copied
// between them, the backup folders, the save and delete confirmations, the details of a save and the
// unsaved-changes question. Every action is a request of the manager's engine.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/screens/players/card_manager.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/theme/theme.hpp"

namespace card_manager_ui {

namespace {

// These names are both the window titles and the ImGui popup IDs, so opening, testing and
// beginning a popup must use the same constant.
constexpr const char* kManager = "Memory Card Manager";
constexpr const char* kDetails = "Save details";
constexpr const char* kSaveConfirm = "Save Card confirmation";
constexpr const char* kDeleteConfirm = "Delete save from draft";
constexpr const char* kGuardPrompt = "Unsaved card changes";
constexpr const char* kBrowser = "##card_manager_browser";
constexpr const char* kPayload = "PS1_CARD_SAVE";

constexpr ImU32 kUsedBlock = IM_COL32(60, 160, 130, 255);
const ImVec4 kValidCard(0.35f, 0.85f, 0.55f, 1.0f);
const ImVec4 kDamagedCard(1.0f, 0.4f, 0.35f, 1.0f);

// What a dragged save carries.
struct DragPayload {
  // Plain values only, because ImGui stores a payload as raw bytes and the drop reads it back with
  // memcpy.
  s32 slot;
  u64 save;
  // Ties the row index to the draft it was taken from; the drop sends it along in place of the
  // current revision.
  u64 revision;
};

// True while the shared picker is open on this window's behalf. The popups below hold back from
// opening during that time so that they do not cover it.
bool browsing() { return g_picker.open && g_picker.in_card_manager; }

// Gates the actions that copy or change saves. A card with a damaged structure can still be looked
// at, details included.
bool editable(const cardview::View& card) { return card.loaded && card.valid_structure; }

float button_width(const char* label) {
  // The last argument leaves out text after "##", which ImGui does not draw on a button either.
  return ImGui::CalcTextSize(label, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
}

// Places the next button after the last one when it fits on the line, else on a new line.
void flow(const char* label, bool first) {
  if (first) return;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // Measured from the item drawn last, in screen coordinates. The content limit is relative to the
  // window, so the window position is added to it before comparing.
  const float right = ImGui::GetItemRectMax().x + spacing + button_width(label);
  if (right <= ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x) ImGui::SameLine();
}

bool flow_button(const char* label, bool first, bool enabled) {
  flow(label, first);
  ImGui::BeginDisabled(!enabled);
  // The width is cut to the space left, so a long label in a narrow pane does not run past the
  // edge.
  const bool pressed = ImGui::Button(label, ImVec2(std::min(button_width(label), ImGui::GetContentRegionAvail().x), 0));
  ImGui::EndDisabled();
  return pressed;
}

// Runs an action of the engine, its failure going to the notice.
template <typename F>
void attempt(F&& action) {
  try {
    action();
  } catch (const std::exception& e) {
    state().notice = e.what();
  }
}

const char* copy_label(int slot) { return slot == 0 ? "Copy to Card 2" : "Copy to Card 1"; }

// Counts the lines action_row will take, so that pane can reserve their height before drawing
// them. The labels and their order must match that row. With five buttons of 60, a spacing of 8
// and a width of 200, three fit (196) and the fourth starts a second row.
int action_rows(int slot, float width) {
  const char* labels[] = {"Export", "Import", copy_label(slot), "Delete", "Details"};
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  int rows = 1;
  float x = 0;
  for (const char* label : labels) {
    const float w = button_width(label);
    // The x > 0 test keeps a button wider than the whole row from adding an empty row before it.
    if (x > 0 && x + spacing + w > width) {
      ++rows;
      x = 0;
    }
    x += (x > 0 ? spacing : 0) + w;
  }
  return rows;
}

// Draws a 16 by 16 RGBA frame at double size, one filled square per pixel. Pixel 17 is column 1,
// row 1, and lands 2 units right and down from the corner.
void draw_icon(const cardview::Save& save, ImVec2 at) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(at, ImVec2(at.x + 32, at.y + 32), ImGui::GetColorU32(ImGuiCol_FrameBg), 4);
  const std::size_t n = save.icons.size();
  // Without frames just the backing square is shown; this also keeps the modulo below from
  // dividing by zero.
  if (n == 0) return;
  const double frame_time = n == 2 ? 0.32 : 0.22;
  // The frame follows the global clock, so no animation state is kept. With two frames at 1.0 s,
  // floor(1.0 / 0.32) is 3 and frame 1 is shown.
  const std::size_t frame = static_cast<std::size_t>(std::floor(ImGui::GetTime() / frame_time)) % n;
  const auto& pixels = save.icons[frame];
  for (int i = 0; i < 256; ++i) {
    const u8* p = &pixels[static_cast<std::size_t>(i) * 4];
    if (p[3] == 0) continue;
    const float x = at.x + 2.0f * static_cast<float>(i % 16), y = at.y + 2.0f * static_cast<float>(i / 16);
    draw->AddRectFilled(ImVec2(x, y), ImVec2(x + 2, y + 2), IM_COL32(p[0], p[1], p[2], p[3]));
  }
}

void draw_block_strip(const cardview::View& card) {
  // The side follows the pane's width within 2 to 22: a width of 342 gives (342 - 42) / 15 = 20.
  // The 42 set aside covers the gaps of 2 between the squares.
  const float side = std::clamp((ImGui::GetContentRegionAvail().x - 42) / 15, 2.0f, 22.0f);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (int i = 0; i < cardview::kBlocks; ++i) {
    if (i > 0) ImGui::SameLine(0, 2);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::PushID(i);
    // The invisible button takes up the space and gives the painted square something to hover.
    ImGui::InvisibleButton("##block", ImVec2(side, side));
    ImGui::PopID();
    draw->AddRectFilled(at, ImVec2(at.x + side, at.y + side),
                        card.used[i] ? kUsedBlock : ImGui::GetColorU32(ImGuiCol_FrameBg), 3);
    if (ImGui::IsItemHovered()) focus_tooltip("Block %d: %s", i + 1, card.used[i] ? "Used" : "Free / deleted");
  }
}

void drag_source(int slot, const cardview::View& card, std::size_t index) {
  // Attaches to the item submitted last, so it has to be called straight after the row's
  // Selectable. The end call belongs only to a begin that returned true.
  if (!editable(card) || !ImGui::BeginDragDropSource()) return;
  const DragPayload payload{slot, index, card.revision};
  ImGui::SetDragDropPayload(kPayload, &payload, sizeof payload);
  const cardview::Save& save = card.content.saves[index];
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 20);
  ImGui::TextUnformatted(save.title.c_str());
  ImGui::PopTextWrapPos();
  ImGui::Text("Copy %zu block(s)", save.blocks.size());
  ImGui::EndDragDropSource();
}

// The entries act on the card's selection, not on a row passed in; the right click selects its row
// before opening the menu. Export goes through attempt because queuing a pick can throw, while
// copying handles its own failures and deleting just fills the prompt.
void save_context_menu(LauncherModel* m, int slot, const cardview::View& card) {
  if (!ImGui::BeginPopup("save_actions")) return;
  const bool ok = editable(card);
  if (ImGui::MenuItem(copy_label(slot), nullptr, false, ok)) copy_selected(m, slot);
  if (ImGui::MenuItem("Export", nullptr, false, ok)) attempt([&] { request_export(slot); });
  if (ImGui::MenuItem("Delete from draft", nullptr, false, ok)) request_delete(slot);
  if (ImGui::MenuItem("Details")) {
    state().details = true;
    state().details_slot = slot;
  }
  ImGui::EndPopup();
}

void saves_table(LauncherModel* m, int slot, cardview::View& card) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float line = ImGui::GetTextLineHeightWithSpacing();
  // Leaves one text line under the table for the hint of an empty card, but never goes below 90.
  const float height = std::max(90.0f, ImGui::GetContentRegionAvail().y - line);
  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_ScrollY;
  if (!ImGui::BeginTable("saves", 3, flags, ImVec2(0, height))) return;
  ImGui::TableSetupScrollFreeze(0, 1);
  ImGui::TableSetupColumn("Icon", ImGuiTableColumnFlags_WidthFixed, 32);
  ImGui::TableSetupColumn("Save / PS1 file", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn("Blocks", ImGuiTableColumnFlags_WidthFixed, ImGui::CalcTextSize("Blocks").x);
  ImGui::TableHeadersRow();
  const float row_height = std::max(36.0f, 2 * line);
  for (std::size_t i = 0; i < card.content.saves.size(); ++i) {
    const cardview::Save& save = card.content.saves[i];
    // The row number enters the ID, as the rows all use the same "##save" and "save_actions"
    // names.
    ImGui::PushID(static_cast<int>(i));
    ImGui::TableNextRow(0, row_height);
    ImGui::TableNextColumn();
    draw_icon(save, ImGui::GetCursorScreenPos());
    ImGui::TableNextColumn();
    // The Selectable spans the whole row and moves the cursor on. The position is kept so that
    // title and file name can be drawn over it afterwards.
    const ImVec2 top = ImGui::GetCursorPos();
    const float width = ImGui::GetContentRegionAvail().x;
    if (ImGui::Selectable("##save", card.selected == static_cast<s32>(i),
                          ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowOverlap,
                          ImVec2(0, row_height - style.CellPadding.y * 2)))
      card.selected = static_cast<s32>(i);
    // This and the right-click test both refer to the Selectable as ImGui's last item, so no other
    // widget may come between them.
    drag_source(slot, card, i);
    if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
      card.selected = static_cast<s32>(i);
      ImGui::OpenPopup("save_actions");
    }
    save_context_menu(m, slot, card);
    ImGui::SetCursorPos(top);
    ImGui::TextUnformatted(fit(save.title, width).c_str());
    ImGui::SetCursorPos(ImVec2(top.x, top.y + line));
    ImGui::TextDisabled("%s", fit(save.file, width).c_str());
    ImGui::TableNextColumn();
    ImGui::Text("%zu", save.blocks.size());
    ImGui::PopID();
  }
  ImGui::EndTable();
}

void drop_target(int slot, const cardview::View& card) {
  if (!editable(card) || !ImGui::BeginDragDropTarget()) return;
  // By default ImGui returns the payload here on release of the mouse, not while it hovers. The
  // size is checked before the bytes are copied into the struct.
  if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(kPayload);
      payload != nullptr && payload->DataSize == static_cast<int>(sizeof(DragPayload))) {
    DragPayload drop;
    std::memcpy(&drop, payload->Data, sizeof drop);
    attempt([&] {
      // The source slot, index and revision come from the drag; this pane supplies just the
      // target.
      command(TRELK_CARD_COPY_SAVE, drop.slot, drop.save, slot, {}, false, drop.revision);
      state().notice = "Save copied to the other card draft. Use Save Card to write it.";
    });
  }
  ImGui::EndDragDropTarget();
}

// Paints over the button submitted last, in the room made by the three spaces that begin the "
// Refresh" label.
void draw_refresh_icon() {
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  const float r = 0.27f * ImGui::GetFontSize();
  const float cx = min.x + ImGui::GetStyle().FramePadding.x + r, cy = (min.y + max.y) * 0.5f;
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->PathArcTo(ImVec2(cx, cy), r, -2.1f, 2.5f, 16);
  draw->PathStroke(colour, 0, 1.5f);
  draw->AddTriangleFilled(ImVec2(cx + r, cy - r), ImVec2(cx + r + 2, cy + 1), ImVec2(cx - 1, cy - r), colour);
}

// The heading and file buttons are drawn in every case, so that a card can be chosen for an empty
// or failed slot. What follows depends on the state: a failed open shows its reason and stops, and
// an empty slot stops without one.
void card_body(LauncherModel* m, int slot, cardview::View& card) {
  ImGui::Text("Memory Card %d%s", slot + 1, card.dirty ? "  * Unsaved changes" : "");
  const std::string name = cardview::utf8_bytes(card.path.filename());
  ImGui::TextUnformatted(
      fit(name.empty() ? std::string("No card selected") : name, ImGui::GetContentRegionAvail().x).c_str());
  if (!card.path.empty() && ImGui::IsItemHovered()) focus_tooltip("%s", cardview::utf8_bytes(card.path).c_str());

  if (ImGui::Button("Open Card", ImVec2(std::min(button_width("Open Card"), ImGui::GetContentRegionAvail().x), 0)))
    attempt([&] { request_open(slot, {}); });
  flow("   Refresh", false);
  if (ImGui::Button("   Refresh")) {
    // The guard is set even for a clean card, because continue_guard takes the slot and path from
    // it. For a dirty card it stays set and the question appears.
    state().guard = Guard{kGuardReload, slot, card.path, {}, false};
    if (!card.dirty) continue_guard();
  }
  draw_refresh_icon();
  if (ImGui::IsItemHovered()) focus_tooltip("Read the card again. No backup is created.");
  // Saving in place needs changes and a writable file. Save As needs neither, which gives a
  // read-only card a way to be written elsewhere.
  if (flow_button("Save Card", false, card.dirty && editable(card) && card.writable)) request_save(slot, false);
  if (flow_button("Save Card As", false, editable(card))) attempt([&] { request_save(slot, true); });

  if (!card.unavailable.empty()) {
    ImGui::TextWrapped("Unavailable: %s", card.unavailable.c_str());
    return;
  }
  if (!card.loaded) return;
  ImGui::TextColored(card.valid_card ? kValidCard : kDamagedCard, "%s | %d / 15 blocks free",
                     card.valid_card ? "Valid card" : "Damaged card", card.free_blocks);
  if (card.read_only) ImGui::TextDisabled("%s", "Disk file is read-only: use Save Card As.");
  // Texts from the card are passed as arguments to "%s", so a percent sign in them is not taken as
  // a format.
  for (const std::string& text : card.content.messages) ImGui::TextWrapped("%s", text.c_str());
  for (const std::string& text : card.content.notes) ImGui::TextWrapped("%s", text.c_str());
  draw_block_strip(card);
  saves_table(m, slot, card);
  if (card.content.saves.empty() && card.valid_card)
    ImGui::TextDisabled("%s", "No saves. Drop a save from the other card here.");
}

void action_row(LauncherModel* m, int slot, cardview::View& card) {
  // Decides which buttons are enabled; the export, copy and delete requests test the selection
  // again themselves.
  const bool selected = valid_selection(slot);
  const bool ok = editable(card);
  if (flow_button("Export", true, selected && ok)) attempt([&] { request_export(slot); });
  // Import adds a save, so it needs an editable card but no selected row.
  if (flow_button("Import", false, ok)) attempt([&] { request_import(slot); });
  if (flow_button(copy_label(slot), false, selected && ok)) copy_selected(m, slot);
  if (flow_button("Delete", false, selected && ok)) request_delete(slot);
  if (flow_button("Details", false, selected)) {
    state().details = true;
    state().details_slot = slot;
  }
}

void draw_backups(LauncherModel* m) {
  if (!ImGui::CollapsingHeader("Backup locations (required before Save)")) return;
  ImGui::TextWrapped("%s",
                     "Choose two folders on distinct local NTFS volumes. Opening cards creates no backups. Existing "
                     "backup versions are verified and reused.");
  State& s = state();
  for (int which = 0; which < 2; ++which) {
    ImGui::PushID(which);
    // The function may be absent from the service's table, in which case both folders read as not
    // configured.
    const char* folder =
        s.api != nullptr && s.api->backup_folder != nullptr ? s.api->backup_folder(s.service, which) : nullptr;
    ImGui::TextWrapped("%s: %s", which == 0 ? "Primary" : "Secondary",
                       folder != nullptr && folder[0] != '\0' ? folder : "Not configured");
    if (ImGui::Button("Choose backup folder")) {
      PickRequest request;
      request.mode = kPickFolder;
      request.title = "Memory card backup folder";
      // The flag browsing() looks for; it makes the folder browser appear inside this window.
      request.in_card_manager = true;
      // Runs after this frame's drawing has ended, so the folder's index is captured by value. A
      // null choice changes nothing.
      request.on_pick = [which](const char* chosen) {
        if (chosen == nullptr) return;
        attempt([&] {
          command(which == 0 ? TRELK_CARD_SET_PRIMARY_BACKUP : TRELK_CARD_SET_SECONDARY_BACKUP, 0, 0, 0,
                  cardview::from_utf8(chosen), false, kCurrentRevision);
        });
      };
      ui_pick(m, request);
    }
    ImGui::PopID();
  }
}

void draw_notice() {
  const std::string& notice = state().notice;
  if (notice.empty()) return;
  // Cut to the width of one line, with the full text in the tooltip.
  ImGui::TextUnformatted(fit(notice, ImGui::GetContentRegionAvail().x).c_str());
  if (ImGui::IsItemHovered()) focus_tooltip("%s", notice.c_str());
}

void draw_details(const ImVec2& display) {
  State& s = state();
  if (!s.details) return;
  if (!ImGui::IsPopupOpen(kDetails) && !browsing()) ImGui::OpenPopup(kDetails);
  ImGui::SetNextWindowSize(ImVec2(std::min(display.x - 40, 700.0f), std::min(display.y - 40, 570.0f)),
                           ImGuiCond_Appearing);
  bool keep = true;
  if (!ImGui::BeginPopupModal(kDetails, &keep)) {
    // When the title bar's close button is used, BeginPopupModal clears keep and returns false, so
    // the flag has to be dropped in this branch or the popup would open again.
    if (!keep) s.details = false;
    return;
  }
  const int slot = s.details_slot == 1 ? 1 : 0;
  const cardview::View& card = s.cards[slot];
  // The details follow the current selection. If it has gone, the popup still opens, with nothing
  // but its Close button.
  if (valid_selection(slot)) {
    const cardview::Save& save = card.content.saves[static_cast<std::size_t>(card.selected)];
    ImGui::TextWrapped("%s", save.title.c_str());
    ImGui::Separator();
    ImGui::Text("Memory Card: %d", slot + 1);
    ImGui::TextWrapped("Path: %s", cardview::utf8_bytes(card.path).c_str());
    ImGui::Text("PS1 file: %s", save.file.c_str());
    ImGui::Text("Game ID: %s", save.game_id.c_str());
    ImGui::Text("Region: %s", save.region.c_str());
    ImGui::Text("Size: %llu bytes | %zu blocks | %zu icon frames", static_cast<unsigned long long>(save.size),
                save.blocks.size(), save.icons.size());
    ImGui::Text("Structure: %s",
                card.valid_structure ? "Valid chain and directory" : "Card has errors / unsupported features");
    ImGui::TextDisabled("%s", "PS1 cards do not store per-save modification dates.");
    if (ImGui::CollapsingHeader("Raw Shift-JIS title (unchanged)")) ImGui::TextWrapped("%s", save.raw_title.c_str());
  }
  if (ImGui::Button("Close") || page_cancel_pressed()) s.details = false;
  // The flag alone does not close an open popup, and closing without clearing the flag would
  // reopen it on the next frame.
  if (!s.details) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

// Asks for a prompt's popup while its record is active and no browser covers it, so a prompt hidden by
// the browser comes back once the browser closes.
bool begin_prompt(const char* name, bool active, bool& shown, float width) {
  if (active && !ImGui::IsPopupOpen(name) && !browsing()) {
    ImGui::OpenPopup(name);
    // Outlives the request: callers keep submitting the popup while this is set, which gives
    // end_prompt a chance to close it after the record became inactive.
    shown = true;
  }
  // Equal limits pin the width and leave the height to the automatic resize. A width of 0 lets the
  // content decide both.
  if (width > 0) ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, FLT_MAX));
  if (!ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    // The popup is no longer up and not wanted either, so callers can stop submitting it.
    if (!active) shown = false;
    return false;
  }
  return true;
}

// Pairs with a begin_prompt that returned true. The caller passes the state after its buttons have
// acted, so an answer closes the popup in the same frame.
void end_prompt(bool active, bool& shown) {
  if (!active) {
    shown = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void draw_save_prompt(const ImVec2& display) {
  State& s = state();
  SavePrompt& p = s.save_prompt;
  // Skipped only when the prompt is neither requested nor still waiting to be closed.
  if (!p.open && !p.shown) return;
  if (!begin_prompt(kSaveConfirm, p.open, p.shown, std::min(display.x - 32, 600.0f))) return;
  if (p.open) {
    const int slot = p.card == 1 ? 1 : 0;
    ImGui::Text("Save Memory Card %d?", slot + 1);
    ImGui::TextWrapped("%s", cardview::utf8_bytes(p.target.empty() ? s.cards[slot].path : p.target).c_str());
    ImGui::TextWrapped("%s",
                       "Write this complete card draft after validation and verified backups? Existing Save As "
                       "targets are never overwritten.");
    if (ImGui::Button("Cancel") || page_cancel_pressed()) p.open = false;
    ImGui::SameLine();
    if (ImGui::Button("Save")) {
      // Writes only the draft the user was asked about. If its revision was 4 when the prompt was
      // requested and is now 5, nothing is written and the notice says why.
      if (p.revision == s.cards[slot].revision)
        save_now(slot, p.target);
      else
        s.notice = "Draft changed after confirmation was opened; review and save again.";
      // Closed whatever the outcome; a failed save has left its reason in the notice.
      p.open = false;
    }
  }
  end_prompt(p.open, p.shown);
}

void draw_delete_prompt() {
  State& s = state();
  DeletePrompt& p = s.delete_prompt;
  if (!p.open && !p.shown) return;
  if (!begin_prompt(kDeleteConfirm, p.open, p.shown, 0)) return;
  if (p.open) {
    const int slot = p.card == 1 ? 1 : 0;
    ImGui::Text("Delete from Memory Card %d draft?", slot + 1);
    ImGui::TextWrapped("%s\n%s", p.title.c_str(), p.file.c_str());
    ImGui::TextWrapped("%s", "The disk file stays unchanged until Save Card.");
    if (ImGui::Button("Cancel") || page_cancel_pressed()) p.open = false;
    ImGui::SameLine();
    if (ImGui::Button("Delete")) {
      attempt([&] {
        // Thrown so that attempt puts it in the notice. A changed draft may hold another save at
        // the stored index.
        if (p.revision != s.cards[slot].revision) throw std::runtime_error("Save selection changed; select it again");
        command(TRELK_CARD_DELETE_SAVE, slot, p.save, 0, {}, true, p.revision);
        s.notice = "Save removed from the draft. Use Save Card to write changes.";
      });
      p.open = false;
    }
  }
  end_prompt(p.open, p.shown);
}

// Asks about one dirty card at a time, the one continue_guard left in the guard. Each answer
// either drops the pending action or makes that card clean and calls continue_guard again.
void draw_guard_prompt(const ImVec2& display) {
  State& s = state();
  Guard& g = s.guard;
  if (g.kind == kGuardNone && !g.shown) return;
  if (!begin_prompt(kGuardPrompt, g.kind != kGuardNone, g.shown, std::min(display.x - 32, 650.0f))) return;
  if (g.kind != kGuardNone) {
    const int slot = g.card == 1 ? 1 : 0;
    const cardview::View& card = s.cards[slot];
    ImGui::Text("Memory Card %d has unsaved changes.", slot + 1);
    ImGui::TextWrapped("%s", cardview::utf8_bytes(card.path).c_str());
    ImGui::TextWrapped("%s", "Save the draft before closing or opening another card?");
    // Clearing the kind drops the pending action with its path and continuation; the draft is left
    // as it is.
    if (ImGui::Button("Keep Editing")) g = Guard{kGuardNone, 0, {}, {}, g.shown};
    ImGui::SameLine();
    if (ImGui::Button("Discard Changes")) {
      attempt([&] {
        // If the service refuses, the exception skips continue_guard, and the question stays up
        // with the draft unchanged.
        command(TRELK_CARD_DISCARD, slot, 0, 0, {}, true, kCurrentRevision);
        s.cards[slot].selected = -1;
        continue_guard();
      });
    }
    ImGui::SameLine();
    // Covers the in-place save alone; Save As stays available for a card whose own file cannot be
    // written.
    ImGui::BeginDisabled(!(editable(card) && card.writable));
    // save_now returns false on failure, so the pending action goes ahead only after a successful
    // write.
    if (ImGui::Button("Save and Continue") && save_now(slot, {})) continue_guard();
    ImGui::EndDisabled();
    if (ImGui::Button("Save As and Continue")) {
      attempt([&] {
        // The path arrives later through the queued pick. The guard stays set meanwhile, so the
        // question comes back if no file is chosen.
        pick(cardpicker::kSaveCardAs, card.path, [slot](const std::filesystem::path& path) {
          if (save_now(slot, path)) continue_guard();
        });
      });
    }
  }
  // The kind is read again because the buttons may have changed it. When closing with both cards
  // dirty, it is still set after the first answer, and the same popup goes on to ask about the
  // second card.
  end_prompt(g.kind != kGuardNone, g.shown);
}

void draw_browser(LauncherModel* m, const LauncherTheme* theme) {
  if (!browsing() || theme == nullptr) return;
  if (!ImGui::IsPopupOpen(kBrowser)) ImGui::OpenPopup(kBrowser);
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(720, 0), ImVec2(720, FLT_MAX));
  if (!ImGui::BeginPopupModal(kBrowser, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) return;
  if (browsing()) draw_builtin_rom_picker_contents(m, *theme, true);
  // Tested again because the contents may have ended the pick during this frame.
  if (!browsing()) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace

std::string fit(const std::string& text, float width) {
  // Measures with ImGui's current font, so it is meant for calls made while drawing.
  return fit(text, width, [](const std::string& t) { return ImGui::CalcTextSize(t.c_str()).x; });
}

void pane(LauncherModel* m, int slot, ImVec2 size) {
  // Both panes use the same labels, and the slot in the ID keeps their widgets apart.
  ImGui::PushID(slot);
  if (ImGui::BeginChild("card_pane", size, ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened,
                        ImGuiWindowFlags_NoScrollbar)) {
    cardview::View& card = state().cards[slot];
    const ImGuiStyle& style = ImGui::GetStyle();
    const int rows = action_rows(slot, ImGui::GetContentRegionAvail().x);
    // What is left after the button rows and padding goes to the card. At least 1, because ImGui
    // reads a height of 0 or less as "use the remaining space".
    const float body =
        std::max(1.0f, ImGui::GetContentRegionAvail().y -
                           static_cast<float>(rows) * ImGui::GetFrameHeightWithSpacing() - 2 * style.WindowPadding.y);
    if (ImGui::BeginChild("card_body", ImVec2(0, body), ImGuiChildFlags_NavFlattened)) card_body(m, slot, card);
    // ImGui wants EndChild after BeginChild whatever it returned, so this stands outside the
    // condition.
    ImGui::EndChild();
    // Directly after EndChild, so the whole card area is the last item and takes the drop, not a
    // single row.
    drop_target(slot, card);
    action_row(m, slot, card);
  }
  ImGui::EndChild();
  ImGui::PopID();
}

void draw(LauncherModel* m, const LauncherTheme* theme) {
  State& s = state();
  if (!s.open) return;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // Sizes are laid out for a 16 pixel font. At 24 the scale is 1.5 and the smallest window grows
  // from 620 by 330 to 930 by 495, unless the display is smaller.
  const float scale = ImGui::GetFontSize() / 16;
  const ImVec2 limit(display.x - 24, display.y - 24);
  if (!ImGui::IsPopupOpen(kManager)) ImGui::OpenPopup(kManager);
  ImGui::SetNextWindowSizeConstraints(ImVec2(std::min(limit.x, 620 * scale), std::min(limit.y, 330 * scale)), limit);
  ImGui::SetNextWindowSize(ImVec2(std::min(limit.x, 1280 * scale), std::min(limit.y, 840 * scale)),
                           ImGuiCond_Appearing);
  bool keep = true;
  if (!ImGui::BeginPopupModal(kManager, &keep, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings)) {
    if (!keep) {
      // The close button only asks to close. With a dirty card s.open stays true, so the next
      // frame opens the window again with the question on it.
      s.guard = Guard{kGuardClose, 0, {}, {}, false};
      continue_guard();
    }
    return;
  }
  ImGui::TextWrapped("%s", "Drag or copy saves between card drafts. Disk files change only when you choose Save Card.");
  draw_backups(m);
  const ImGuiStyle& style = ImGui::GetStyle();
  // Keeps one text line free below the cards for the notice.
  const float canvas_height =
      std::max(70.0f, ImGui::GetContentRegionAvail().y - ImGui::GetTextLineHeightWithSpacing() - style.ItemSpacing.y);
  if (ImGui::BeginChild("cards_canvas", ImVec2(0, canvas_height), ImGuiChildFlags_NavFlattened,
                        ImGuiWindowFlags_HorizontalScrollbar)) {
    const float available = ImGui::GetContentRegionAvail().x;
    // The panes do not shrink without limit: at scale 1 with a spacing of 8 and 500 available,
    // both is 568 and each pane is 280 wide, with the canvas scrolling sideways.
    const float both = std::max(560 * scale + style.ItemSpacing.x, available);
    float height = std::max(60.0f, ImGui::GetContentRegionAvail().y);
    // The horizontal scrollbar takes its height from the canvas, so the panes give it up to avoid
    // needing a vertical one as well.
    if (both > available) height -= style.ScrollbarSize;
    const ImVec2 size((both - style.ItemSpacing.x) / 2, height);
    pane(m, 0, size);
    ImGui::SameLine(0, style.ItemSpacing.x);
    pane(m, 1, size);
  }
  ImGui::EndChild();
  draw_notice();
  // The popups are submitted before the manager's EndPopup, so they are nested in it and their IDs
  // resolve within the same window.
  draw_details(display);
  draw_save_prompt(display);
  draw_delete_prompt();
  draw_guard_prompt(display);
  draw_browser(m, theme);
  // An action in this frame may have closed the manager through continue_guard; its popup has to
  // be closed from inside.
  if (!s.open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace card_manager_ui
