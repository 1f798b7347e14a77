// The lobby room (the Lobby view): seats and spectator places, seat moves and swaps, kicks, the room
// chat, "Lobby Settings", "Lobby Mods", "Game ROM needed" and "Mod files needed".
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/moderation/moderation.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/netplay/netplay_draw.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/netplay/netplay_rules.hpp"
#include "launcher/screens/settings/mod_actions.hpp"
#include "launcher/screens/widgets/dialog_place.hpp"
#include "launcher/screens/widgets/emoji_text.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/mod_visibility.hpp"

namespace {

constexpr const char* kBoot = "\xF0\x9F\x91\xA2";  // U+1F462, the kick button
// Time on the np_clock_seconds clock until which swap requests are refused without a dialog. "Keep
// my seat" sets it 30 seconds ahead; 0 means no refusal is running.
double s_swap_decline_until = 0;

// One table of seats, borrowed from the LobbySnapshot that draw_lobby takes each frame, so a view
// must not outlive that snapshot. A row index plus first_slot is the absolute slot, which is the
// number the callbacks and the drag payload use.
struct SeatView {
  const TrelkLauncherCNetplayMember* members;
  const u8* occupied;
  int count;
  int first_slot;  // absolute slot of the first row
  bool spectators;
  const char* prefix;
};

// Finds the view that holds an absolute slot, then the member in it. Null has two meanings that
// *in tells apart: an empty seat still sets *in to its view, while a slot outside all views sets
// it to null. With four players from slot 0 and spectators from slot 4, slot 5 fails the first
// view and is index 1 of the second.
const TrelkLauncherCNetplayMember* member_at(const SeatView* views, int view_count, int slot, const SeatView** in) {
  for (int v = 0; v < view_count; ++v) {
    const int i = slot - views[v].first_slot;
    if (i >= 0 && i < views[v].count) {
      if (in != nullptr) *in = &views[v];
      return views[v].occupied[i] ? &views[v].members[i] : nullptr;
    }
  }
  if (in != nullptr) *in = nullptr;
  return nullptr;
}

// The format, and each translation of it, must take a string and then an int, in that order. The
// text stays in netplay_status, which draw_lobby shows above the tables, until something
// overwrites it.
void status_f(LauncherModel* m, const char* format, const char* a, int b) {
  std::snprintf(m->netplay_status, sizeof m->netplay_status, launcher_i18n_text(format), a, b);
}

// Decides what dropping one row on another means. Moving somebody else is the host's direct order;
// moving oneself is a host move, a request for a free seat or a swap request to the person sitting
// there. Failures end up in netplay_status.
void drop_member(LauncherModel* m, const TrelkLauncherCNetplayCallbacks* t, const SeatView* views, int view_count,
                 bool is_host, int dragged, int target) {
  if (dragged == target) return;
  const SeatView* target_view = nullptr;
  const TrelkLauncherCNetplayMember* occupant = member_at(views, view_count, target, &target_view);
  const TrelkLauncherCNetplayMember* mover = member_at(views, view_count, dragged, nullptr);
  // An empty dragged seat or a target outside the tables is ignored with no message. Past this
  // line both pointers may be used; occupant may still be null.
  if (mover == nullptr || target_view == nullptr) return;
  // The number as the table shows it: slot 5 in a table that starts at slot 4 is 5 - 4 + 1 = 2,
  // printed as "S2".
  const int shown = target - target_view->first_slot + 1;
  if (mover->is_self == 0) {
    if (!is_host || t->move_member == nullptr) return;
    // No test for a taken target here: whether the move turns into an exchange is up to the
    // backend.
    if (t->move_member(t->context, dragged, target) != 0)
      std::snprintf(m->netplay_status, sizeof m->netplay_status, launcher_i18n_text("Could not move %s to %s%d."),
                    mover->name, target_view->prefix, shown);
    return;
  }
  if (is_host) {
    const bool can_spectate = t->host_can_spectate != nullptr && t->host_can_spectate(t->context) != 0;
    if (target_view->spectators && !can_spectate) {
      np_put(m->netplay_status,
             launcher_i18n_text("This room cannot run the match with the host in the spectator table."));
      return;
    }
    // A host that may spectate moves itself with move_member, to free and taken seats alike. Any
    // other host falls through and changes seats the way a guest does.
    if (can_spectate && t->move_member != nullptr) {
      if (t->move_member(t->context, dragged, target) != 0)
        std::snprintf(m->netplay_status, sizeof m->netplay_status, launcher_i18n_text("Could not move %s to %s%d."),
                      mover->name, target_view->prefix, shown);
      return;
    }
  }
  // A free seat is taken directly. This must be settled before the swap branch, which reads
  // occupant->name.
  if (occupant == nullptr) {
    if (t->take_seat == nullptr || t->take_seat(t->context, target) != 0)
      status_f(m, "Could not move to %s%d (seat refused by the host).", target_view->prefix, shown);
    return;
  }
  if (t->ask_swap == nullptr) {
    status_f(m, "%s%d is taken.", target_view->prefix, shown);
  } else if (t->ask_swap(t->context, target) != 0) {
    std::snprintf(m->netplay_status, sizeof m->netplay_status, launcher_i18n_text("Could not ask %s to swap seats."),
                  occupant->name);
  }
}

// P2's memory card beside its name, drawn with the draw list: a card outline with a notch and contacts,
// filled while the card is in.
void guest_card_icon(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* t,
                     const TrelkLauncherCNetplayMember& p2, bool is_host) {
  // A backend without this callback counts as allowing guest cards.
  const bool allowed = t->guest_cards_allowed == nullptr || t->guest_cards_allowed(t->context) != 0;
  const NpGuestCard card = np_guest_card(p2, allowed, is_host);
  ImGui::SameLine(0, 8);
  // An invisible button is skipped by keyboard and gamepad navigation unless EnableNav is given.
  const bool pressed = ImGui::InvisibleButton("##p2_card", ImVec2(26, 18), ImGuiButtonFlags_EnableNav);
  const ImVec2 lo = ImGui::GetItemRectMin();
  const ImVec2 hi = ImGui::GetItemRectMax();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImU32 edge = np_color(card.in ? theme->good : theme->text_muted);
  // Filled before the outline is drawn, so the edge, notch and contacts stay on top of the fill.
  if (card.in) draw->AddRectFilled(ImVec2(lo.x + 3, lo.y + 1), ImVec2(hi.x - 3, hi.y - 1), np_color(theme->panel), 2);
  draw->AddRect(ImVec2(lo.x + 3, lo.y + 1), ImVec2(hi.x - 3, hi.y - 1), edge, 2, 0, 1.5f);
  draw->AddLine(ImVec2(hi.x - 9, lo.y + 1), ImVec2(hi.x - 3, lo.y + 7), edge, 1.5f);
  for (int k = 0; k < 4; ++k) {
    const float x = lo.x + 7 + static_cast<float>(k) * 3.5f;
    draw->AddLine(ImVec2(x, hi.y - 6), ImVec2(x, hi.y - 3), edge, 1.5f);
  }
  if (ImGui::IsItemHovered()) focus_tooltip("%s", card.tooltip.c_str());
  // Left after the tooltip, so a card that cannot be clicked still explains itself.
  if (!pressed || !card.clickable) return;
  // The owner switches their own offer on or off, while the host switches the permission for guest
  // cards. set_memory_card is called with no null test, so the caller must have made it; seat_row
  // does.
  if (p2.is_self != 0) {
    t->set_memory_card(t->context, np_local_card(m), p2.offers_card != 0 ? 0 : 1);
  } else if (is_host && t->set_guest_cards != nullptr) {
    t->set_guest_cards(t->context, card.in ? 0 : 1, 0);
  }
}

// Draws one seat across the six columns and handles its drag, drop, card and kick. A drop or kick
// goes to the backend while the table is still being drawn, but the rows keep showing this frame's
// snapshot, so the change appears in a later frame at the earliest.
void seat_row(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* t,
              const SeatView& view, int index, const SeatView* views, int view_count, bool is_host) {
  constexpr float kRow = 42;
  const int slot = view.first_slot + index;
  const bool occupied = view.occupied[index] != 0;
  // For an empty seat this entry describes nobody. Each use below tests occupied first, and new
  // ones must do so too.
  const TrelkLauncherCNetplayMember& who = view.members[index];
  // The absolute slot keeps the ids of P1 and S1 apart, which the row index alone would not.
  ImGui::PushID(slot);
  ImGui::TableNextRow(0, kRow);
  ImGui::TableSetColumnIndex(0);
  // Remembered so that the drag handle can be laid over the start of the row-wide selectable.
  const ImVec2 cell = ImGui::GetCursorPos();
  // Spans the whole row so a member can be dropped anywhere on it. AllowOverlap lets the handle,
  // the name's menu and the kick button drawn over it still take the mouse.
  ImGui::Selectable("##member_row_drop", false, ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowOverlap,
                    ImVec2(0, kRow));
  // A drop target belongs to the item submitted last, so this block must directly follow the
  // selectable.
  if (ImGui::BeginDragDropTarget()) {
    if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload("NETPLAY_MEMBER_SLOT")) {
      int dragged = 0;
      if (payload->DataSize == sizeof dragged) std::memcpy(&dragged, payload->Data, sizeof dragged);
      drop_member(m, t, views, view_count, is_host, dragged, slot);
    }
    ImGui::EndDragDropTarget();
  }
  // One's own row can be dragged if there is any way to change seats: a host move, take_seat or
  // ask_swap. Other rows need the host and move_member. drop_member checks the same rights again
  // on the drop.
  const bool draggable = occupied && (who.is_self != 0 ? (is_host && t->move_member != nullptr) ||
                                                             t->take_seat != nullptr || t->ask_swap != nullptr
                                                       : is_host && t->move_member != nullptr);
  ImGui::SetCursorPos(cell);
  ImGui::InvisibleButton("##member_drag_handle", ImVec2(28, kRow));
  {
    const ImVec2 lo = ImGui::GetItemRectMin();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 c = np_color(draggable ? theme->text_muted : theme->border);
    // Three grip lines around the middle of the row, at 17, 21 and 25 of its 42 pixels.
    for (int k = -1; k <= 1; ++k) {
      const float y = lo.y + kRow * 0.5f + static_cast<float>(k) * 4;
      draw->AddLine(ImVec2(lo.x + 7, y), ImVec2(lo.x + 21, y), c, 1.5f);
    }
  }
  if (draggable) {
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // The drag source is the handle, still the last item here because the grip lines are only
    // draw-list calls.
    if (ImGui::BeginDragDropSource()) {
      // ImGui copies the payload, so pointing at a local variable is fine. The type name must
      // match the one the drop target accepts.
      ImGui::SetDragDropPayload("NETPLAY_MEMBER_SLOT", &slot, sizeof slot);
      ImGui::TextUnformatted(who.name);
      ImGui::SameLine();
      np_text_colored(theme->good, who.is_host != 0 ? "Host" : (view.spectators ? "Watching" : "Connected"));
      ImGui::EndDragDropSource();
    }
  }
  ImGui::TableSetColumnIndex(1);
  char label[16];
  std::snprintf(label, sizeof label, "%s%d", view.prefix, index + 1);
  np_row_text(label, kRow);
  ImGui::TableSetColumnIndex(2);
  if (occupied) {
    const float pad = (kRow - ImGui::GetTextLineHeight()) * 0.5f;
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pad);
    np_draw_country_flag(theme, who.country);
    char shown[96];
    // The converted text is for display alone; the player menu below gets the name as it was
    // received.
    emoji_display(who.name, shown, sizeof shown);
    ImGui::TextUnformatted(shown);
    if (who.is_self == 0) np_player_menu(m, theme, who.account_id, who.name, nullptr);
    // Slot 1 is P2. The set_memory_card test here is the one guest_card_icon relies on.
    if (!view.spectators && slot == 1 && t->set_memory_card != nullptr && np_room_is_psx(m))
      guest_card_icon(m, theme, t, who, is_host);
  } else {
    np_row_text(launcher_i18n_text(view.spectators ? "Open seat" : "Open slot"), kRow, &theme->text_muted);
  }
  ImGui::TableSetColumnIndex(3);
  std::string tip;
  // The first match wins, so the order matters. The host shows as "Host" even when not ready, a
  // spectator is never shown as lacking mods or files, and missing content outranks the ready
  // flag.
  if (!occupied) {
    np_row_text(launcher_i18n_text("Waiting"), kRow, &theme->text_muted);
  } else if (who.is_host != 0) {
    np_row_text(launcher_i18n_text("Host"), kRow, &theme->good);
  } else if (view.spectators) {
    np_row_text(launcher_i18n_text("Watching"), kRow, &theme->text_muted);
    tip = launcher_i18n_text("Runs the match in sync. Its controllers do not reach the game.");
  } else if (who.mod_check_done != 0 && (who.mods_missing > 0 || who.files_missing > 0)) {
    // Mods outrank files. Two mods and one file missing read "Needs mods" with no hint; with no
    // mods missing it reads "Needs files" and the hint names what to select.
    np_row_text(launcher_i18n_text(who.mods_missing > 0 ? "Needs mods" : "Needs files"), kRow, &theme->warn);
    if (who.mods_missing == 0) tip = launcher_i18n_text("Has to select: ") + lobby_files_labels(m, who.missing_files);
  } else if (who.ready != 0) {
    np_row_text(launcher_i18n_text("Connected"), kRow, &theme->good);
  } else {
    np_row_text(launcher_i18n_text("Not ready"), kRow, &theme->warn);
    tip = launcher_i18n_text("Has not selected their copy of the game yet.");
  }
  // Added to whichever status was chosen, so the host's row, which has no hint of its own, can get
  // one too.
  if (occupied && who.bios_reported != 0) {
    if (!tip.empty()) tip += "\n";
    tip += std::string("BIOS: ") + (who.uses_builtin_bios != 0 ? "OpenBIOS" : "SCPH-1001") +
           (who.has_bios_dump != 0 ? "" : " (no SCPH dump)");
  }
  // Refers to the status text just drawn, so it must stay ahead of the latency cell.
  if (!tip.empty() && ImGui::IsItemHovered()) focus_tooltip("%s", tip.c_str());
  ImGui::TableSetColumnIndex(4);
  // A dash stands for an empty seat, one's own row or a negative latency, which means there is no
  // measurement to show.
  if (!occupied || who.is_self != 0 || who.latency_ms < 0) {
    np_row_text("\xE2\x80\x94", kRow, &theme->text_muted);
  } else {
    char ms[24];
    std::snprintf(ms, sizeof ms, "%d ms", who.latency_ms);
    np_row_text(ms, kRow);
  }
  ImGui::TableSetColumnIndex(5);
  // Centres the 34 pixel button in the 42 pixel row, 4 pixels down.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (kRow - 34) * 0.5f);
  if (is_host && occupied && who.is_self == 0 && t->kick_member != nullptr) {
    if (ImGui::Button(kBoot, ImVec2(34, 34))) t->kick_member(t->context, slot);
    if (ImGui::IsItemHovered()) focus_tooltip("%s", launcher_i18n_text("Kick player"));
  } else {
    // The button is still drawn when it cannot be used, so the column keeps its look and the hint
    // can say why.
    ImGui::BeginDisabled();
    ImGui::Button(kBoot, ImVec2(34, 34));
    ImGui::EndDisabled();
    // Reasons run from the seat to the viewer to the member. "Kick unavailable" is left for a host
    // looking at a guest when the backend has no kick_member.
    const char* why = !occupied                              ? (view.spectators ? "Open seat" : "Open slot")
                      : !is_host                             ? "Only the host can kick"
                      : who.is_self != 0 || who.is_host != 0 ? "Cannot kick the host"
                                                             : "Kick unavailable";
    // A disabled item does not report hovering without this flag, and the reason would never be
    // shown.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) focus_tooltip("%s", launcher_i18n_text(why));
  }
  ImGui::PopID();
}

// Draws rows from up to but not including to, so one view can be split over two tables, as the
// linked consoles do. All views are passed along because a row may be dropped on a seat in another
// table.
void seat_table(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* t, const char* id,
                const SeatView& view, int from, int to, const SeatView* views, int view_count, bool is_host,
                bool second) {
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(14, 3));
  if (ImGui::BeginTable(id, 6, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH)) {
    ImGui::TableSetupColumn("##move", ImGuiTableColumnFlags_WidthFixed, 32);
    ImGui::TableSetupColumn(launcher_i18n_text("Slot"), ImGuiTableColumnFlags_WidthFixed, 40);
    ImGui::TableSetupColumn(launcher_i18n_text(view.spectators && second ? "Spectator" : "Player"),
                            ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(launcher_i18n_text("Status"), ImGuiTableColumnFlags_WidthFixed, 100);
    ImGui::TableSetupColumn(launcher_i18n_text("Latency"), ImGuiTableColumnFlags_WidthFixed, 72);
    ImGui::TableSetupColumn(launcher_i18n_text("Kick"), ImGuiTableColumnFlags_WidthFixed, 56);
    ImGui::TableHeadersRow();
    // An empty range leaves just the headings: with two seats, Console B gets from 2 to 2.
    for (int i = from; i < to; ++i) seat_row(m, theme, t, view, i, views, view_count, is_host);
    ImGui::EndTable();
  }
  // Popped whether or not the table opened, since the push came before BeginTable. EndTable, in
  // contrast, belongs only to a table that opened.
  ImGui::PopStyleVar();
}

// A LAN room shows the address and port to pass on, then returns. Any other room shows its lobby
// server and, when the backend reports one, the match relay.
void draw_room_panel(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* t) {
  np_text_colored(theme->accent2, "ROOM");
  ImGui::Spacing();
  if (m->in_lan_lobby) {
    char address[96], port[16];
    // A copy, because the split below writes a terminator over the colon and lan_address must stay
    // whole.
    np_put(address, m->lan_address);
    char* colon = std::strrchr(address, ':');
    // "host:7777" is split into "host" and "7777". Without a colon the whole text is the address
    // and 7777 is shown as the port.
    np_put(port, colon != nullptr ? colon + 1 : "7777");
    if (colon != nullptr) *colon = '\0';
    if (!m->room_public_address_fetched) {
      // Set before the lookup, so a failed one is not repeated every frame. The script's "leave"
      // clears it, and the next room asks again.
      m->room_public_address_fetched = true;
      char out[64] = {};
      if (t->public_address == nullptr || t->public_address(t->context, out, sizeof out) == 0 || out[0] == '\0') {
        np_put(m->room_public_address, "Unavailable");
      } else {
        // Terminated here in case the callback filled the whole buffer.
        out[63] = '\0';
        np_put(m->room_public_address, out);
      }
    }
    np_text_colored(theme->text_muted, "LAN IP Address");
    // Puts the label over the port box. With 480 pixels free the address box is 480 - 96 - 8 = 376
    // wide, and after the gap of 8 the port box begins at 384, which is 480 - 96.
    ImGui::SameLine(ImGui::GetContentRegionAvail().x - 96);
    np_text_colored(theme->text_muted, "Port");
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 96 - 8);
    ImGui::InputText("##lobby_ip", address, sizeof address, ImGuiInputTextFlags_ReadOnly);
    ImGui::SameLine(0, 8);
    ImGui::SetNextItemWidth(96);
    ImGui::InputText("##lobby_port", port, sizeof port, ImGuiInputTextFlags_ReadOnly);
    ImGui::Spacing();
    np_text_colored(theme->text_muted, "Public IP Address");
    ImGui::InputText("##lobby_public_ip", m->room_public_address, sizeof m->room_public_address,
                     ImGuiInputTextFlags_ReadOnly);
    ImGui::SameLine();
    // Has no action on a click; it is there to carry the hint.
    ImGui::Button("?##port_forwarding");
    if (ImGui::IsItemHovered()) {
      begin_focus_tooltip();
      ImGui::PushTextWrapPos(360);
      ImGui::TextUnformatted(launcher_i18n_text(
          "Direct IP over the internet needs UDP port forwarding on your router. Forward the port shown above, "
          "for UDP, to this machine's LAN IP address, then give the other player your public IP address and that "
          "port. Players on the same network use the LAN IP address instead and need no forwarding."));
      ImGui::PopTextWrapPos();
      ImGui::EndTooltip();
    }
    return;
  }
  const char* url = t->current_lobby_url != nullptr ? t->current_lobby_url(t->context) : nullptr;
  // Falls back from the backend's address to the model's, then to a plain label, so the box is
  // never empty.
  if (url == nullptr || url[0] == '\0') url = m->lobby_url[0] != '\0' ? m->lobby_url : "lobby server";
  char shown[256];
  std::snprintf(shown, sizeof shown, "%s", url);
  np_text_colored(theme->text_muted, "Lobby Server");
  ImGui::SetNextItemWidth(-1);
  ImGui::InputText("##lobby_server", shown, sizeof shown, ImGuiInputTextFlags_ReadOnly);
  char relay[200] = {};
  if (t->relay_info != nullptr && t->relay_info(t->context, relay, sizeof relay) != 0) {
    relay[199] = '\0';
    if (relay[0] != '\0') {
      ImGui::Spacing();
      np_text_colored(theme->text_muted, "Match Relay");
      ImGui::TextWrapped("%s", relay);
    }
  }
}

// The host's connection types, when it offers any: its label, the current type's name and a choice.
void connection_type(const TrelkLauncherCNetplayCallbacks* t) {
  // These three callbacks are required together. The label and the setter are optional: without a
  // label a default one is shown, and without a setter a choice has no effect.
  if (t->connection_type_count == nullptr || t->connection_type_name == nullptr || t->connection_type == nullptr)
    return;
  const int count = std::min(t->connection_type_count(t->context), 64);
  if (count <= 0) return;
  const int current = t->connection_type(t->context);
  // Names are copied as they are read, so they do not depend on how long the callback keeps its
  // string.
  std::vector<std::pair<int, std::string>> types;
  const char* preview = launcher_i18n_text("Unsupported connection type");
  for (int i = 0; i < count; ++i) {
    int id = 0;
    const char* name = t->connection_type_name(t->context, i, &id);
    types.emplace_back(id, name != nullptr ? name : "");
  }
  // Runs only once the list is complete. preview points into a string inside the vector, and
  // adding another entry could move that string. If no id matches, the "Unsupported" text stays.
  for (const auto& [id, name] : types)
    if (id == current) preview = name.c_str();
  const char* label = t->connection_type_label != nullptr ? t->connection_type_label(t->context) : nullptr;
  ImGui::TextUnformatted(label != nullptr && label[0] != '\0' ? label : launcher_i18n_text("Connection type"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(220);
  if (ImGui::BeginCombo("##connection_type", preview)) {
    for (u64 i = 0; i < types.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      if (combo_entry(types[i].second.c_str(), types[i].first == current) && t->set_connection_type != nullptr)
        t->set_connection_type(t->context, types[i].first);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
}

// Draws the same controls for everyone, disabled for guests. Values the host changes go to the
// model and, where there is a callback, to the backend at once.
void draw_match_settings(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* t,
                         bool is_host) {
  np_text_colored(theme->accent2, "MATCH SETTINGS");
  if (!is_host) {
    ImGui::SameLine();
    np_text_colored(theme->text_muted, " (set by the host)");
  }
  ImGui::Spacing();
  // A guest reads the host's values again every frame. The host reads them once, until
  // g_lobby_settings_synced is cleared, as reading each frame could overwrite a value being typed.
  if (!is_host || !g_lobby_settings_synced) {
    g_lobby_settings_synced = true;
    if (t->input_delay != nullptr) m->lobby_input_delay = std::clamp(t->input_delay(t->context), 2, 20);
    if (t->rollback_window != nullptr) m->lobby_rollback_window = std::clamp(t->rollback_window(t->context), 2, 16);
    if (t->rollback_enabled != nullptr) m->lobby_rollback = t->rollback_enabled(t->context) != 0;
  }
  // Covers all controls down to the last EndDisabled. Disabled blocks nest, so an inner block
  // whose condition is false cannot enable anything for a guest.
  ImGui::BeginDisabled(!is_host);
  connection_type(t);
  // Changes the model's flag alone; nothing is sent to the backend from here.
  ImGui::Checkbox("##manual_input_delay", &m->lobby_manual_delay);
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    focus_tooltip("%s", launcher_i18n_text("Off (default): at match start the host sets input delay from the "
                                           "highest peer latency in the lobby.\n\nOn: use the frame value to the "
                                           "right for every player."));
  ImGui::SameLine();
  ImGui::TextUnformatted(launcher_i18n_text("Manual Input Delay"));
  ImGui::SameLine();
  np_text_colored(theme->text_muted, "(frames)");
  ImGui::SameLine();
  ImGui::BeginDisabled(!m->lobby_manual_delay);
  ImGui::SetNextItemWidth(140);
  // The clamp runs on each change and once more when editing ends, so 50 becomes 20 and 1 becomes
  // 2 before the backend is told.
  if (ImGui::InputInt("##lobby_input_delay", &m->lobby_input_delay, 1) || ImGui::IsItemDeactivatedAfterEdit()) {
    m->lobby_input_delay = std::clamp(m->lobby_input_delay, 2, 20);
    if (t->set_input_delay != nullptr) t->set_input_delay(t->context, m->lobby_input_delay);
  }
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::Button("?##input_delay_help");
  // The flag lets guests, for whom the button is disabled, still read the help.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    begin_focus_tooltip();
    ImGui::PushTextWrapPos(360);
    ImGui::TextUnformatted(launcher_i18n_text(
        "Input delay holds every player's input back by this many frames so that it reaches the others in time. "
        "Automatic: when the host presses PLAY, the delay follows the highest latency to the other players. With "
        "rollback it is 4 frames below 50 ms, 5 up to 79 ms, 7 up to 119 ms, 8 up to 159 ms, 9 up to 199 ms and 10 "
        "beyond; without rollback it is the latency in frames plus 3, at most 20."));
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  // Prediction has no meaning without rollback, so the checkbox and the number are both locked
  // then. The number also needs the manual box ticked.
  ImGui::BeginDisabled(!m->lobby_rollback);
  ImGui::Checkbox("##manual_input_prediction", &m->lobby_manual_window);
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    focus_tooltip("%s", launcher_i18n_text("Rollback invent runway P. Off (default): host sets P from peer RTT at "
                                           "match start. On: use the frame value to the right.\n\nLocked when "
                                           "Disable Rollback is on (delay-sync)."));
  ImGui::SameLine();
  ImGui::TextUnformatted(launcher_i18n_text("Manual Input Prediction"));
  ImGui::SameLine();
  np_text_colored(theme->text_muted, "(frames)");
  ImGui::SameLine();
  ImGui::BeginDisabled(!m->lobby_manual_window);
  ImGui::SetNextItemWidth(140);
  if (ImGui::InputInt("##lobby_input_prediction", &m->lobby_rollback_window, 1)) {
    // The same 2 to 16 range as the sync above, so a value sent from here comes back unchanged by
    // that clamp.
    m->lobby_rollback_window = std::clamp(m->lobby_rollback_window, 2, 16);
    if (t->set_rollback_window != nullptr) t->set_rollback_window(t->context, m->lobby_rollback_window);
  }
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::Button("?##input_prediction_help");
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    begin_focus_tooltip();
    ImGui::PushTextWrapPos(360);
    ImGui::TextUnformatted(launcher_i18n_text(
        "Input prediction is how many frames the game may run ahead on guessed input before it must wait for the "
        "real input and roll back. Automatic: when the host presses PLAY it becomes the input delay plus 4 (at "
        "least 6), at most 16."));
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  ImGui::EndDisabled();
  if (launcher_model_multitap_analog_available(m)) {
    // The backend's value wins over the saved setting and is read every frame, so a guest sees
    // what the backend reports rather than their own preference.
    bool on = t->multitap_analog != nullptr ? t->multitap_analog(t->context) != 0 : m->settings.multitap_analog != 0;
    if (ImGui::Checkbox(launcher_i18n_text("Multitap analog (hack)"), &on)) {
      // Written to both places, because the model's setting is what is shown when the backend has
      // no getter.
      m->settings.multitap_analog = on ? 1 : 0;
      if (t->set_multitap_analog != nullptr) t->set_multitap_analog(t->context, on ? 1 : 0);
    }
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      focus_tooltip("%s", launcher_i18n_text("Host-enforced DualShock sticks on multitap tap seats for this match "
                                             "(match_caps.multitap_analog). Off = faithful digital taps. Peers "
                                             "apply the host setting at launch."));
  }
  ImGui::EndDisabled();
}

// The side panel of a Transfer Pak room: "Cartridges" and "Chat", the chat's mark lit while lines from
// others wait unread.
void side_tabs(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* t) {
  // The chat on show marks its lines read this frame.
  const bool unread = np_lobby_chat_unread(m, t) && m->lobby_side_tab != 1;
  const char* labels[2] = {launcher_i18n_text("Cartridges"), launcher_i18n_text("Chat")};
  const bool lit[2] = {false, unread};
  const TkuiPlayerTabsLook look = dash_tabs_look(theme);
  const u32 marks[2] = {look.status_off, unread ? IM_COL32(64, 144, 255, 255) : look.status_off};
  // The value is kept within 0 and 1 before use, as it indexes the labels. The script's "panel="
  // commands write the same field, 0 for the cartridges and 1 for the chat.
  m->lobby_side_tab = tkui_tab_rows("lobby_side_tabs", 2, std::clamp(m->lobby_side_tab, 0, 1), labels, lit,
                                    ImGui::GetContentRegionAvail().x, look, 2, 0, nullptr, marks);
  ImGui::Spacing();
  if (m->lobby_side_tab == 0) {
    draw_cartridge_library(m, true);
  } else {
    draw_lobby_chat(m, theme, t, true);
  }
}

}  // namespace

// Opens the picker with the most specific filter there is: the model's own image filters, then the
// system profile's patterns, then none. An empty pattern list counts as missing, so it does not
// hide the next choice.
void lobby_pick_game_rom(LauncherModel* m) {
  if (m == nullptr) return;
  const char* noun = m->media_noun != nullptr && m->media_noun[0] != '\0' ? m->media_noun : "ROM";
  char title[96];
  std::snprintf(title, sizeof title, launcher_i18n_text("Select %s"), noun);
  if (m->image_filters != nullptr && m->image_filter_count > 0) {
    request_rom_picker(m, title, m->image_filters, m->image_filter_count, m->image_filter_text, 0);
  } else if (m->system_profile != nullptr && m->system_profile->patterns != nullptr &&
             m->system_profile->pattern_count > 0) {
    request_rom_picker(m, title, m->system_profile->patterns, m->system_profile->pattern_count,
                       m->system_profile->filter_label, 0);
  } else {
    request_rom_picker(m, title, nullptr, 0, nullptr, 0);
  }
}

// Draws one frame of the room: tick, snapshot, the seat column, the chat or tab column, then the
// dialogs. All parts read the one snapshot taken after the tick, so they agree with each other,
// and an action taken in one part shows in a later frame.
void draw_lobby(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr || !m->netplay_available || m->netplay == nullptr) return;
  const TrelkLauncherCNetplayCallbacks* t = m->netplay;
  np_focus_new_page(kViewLobby);
  np_display_size_selector(m);
  // A false tick means the room is being left, so no snapshot is taken and no dialog is drawn.
  if (!np_lobby_tick(m)) {
    np_text_colored(theme->text_muted, "Leaving lobby\xE2\x80\xA6");
    return;
  }
  LobbySnapshot snap;
  np_lobby_snapshot(m, t, &snap);
  const bool is_host = snap.is_host != 0;
  const float avail_w = ImGui::GetContentRegionAvail().x;
  // At 920 pixels the seats get 920 - 380 - 20 = 520 beside the side panel. Anything narrower
  // stacks the two.
  const bool wide = avail_w >= 920;
  const ImVec2 top = ImGui::GetCursorPos();
  const bool tabs = np_room_has_side_tabs(m);
  if (ImGui::BeginChild("lobby_seats", ImVec2(wide ? avail_w - 380 - 20 : avail_w, 0),
                        wide ? ImGuiChildFlags_None : ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened)) {
    // A room with side tabs shows the cartridges there instead, so they are never drawn twice.
    if (!tabs) draw_cartridge_library(m, false);
    np_text_colored(theme->accent2, "PLAYERS");
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->text_muted));
    ImGui::Text(launcher_i18n_text("  %d / %d seated"), snap.occupied_seats, snap.seat_count);
    ImGui::PopStyleColor();
    if (m->netplay_status[0] != '\0') {
      ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->warn));
      ImGui::TextWrapped("%s", m->netplay_status);
      ImGui::PopStyleColor();
    }
    ImGui::Spacing();
    // Player slots begin at 0 and spectator slots where the snapshot says. The second view is
    // always filled in, and view_count keeps it out of use when there are no spectator places.
    SeatView views[2] = {
        {snap.seats, snap.seat_occupied, snap.seat_count, 0, false, "P"},
        {snap.spectators, snap.spectator_occupied, snap.spectator_count, snap.first_spectator_slot, true, "S"},
    };
    const int view_count = snap.spectator_count > 0 ? 2 : 1;
    if (snap.linked_consoles) {
      np_text_colored(theme->accent, "REZ-Ezav lobby");
      ImGui::SameLine(0, 0);
      np_text_colored(theme->text_muted, " \xE2\x80\x94 two linked consoles, 2 players each");
      ImGui::TextUnformatted(launcher_i18n_text("Console A \xE2\x80\x94 Players 1 & 2"));
      // Both consoles are rows of the same view, so seats keep their numbers P1 to P4 and a drag
      // between the tables is an ordinary seat move.
      seat_table(m, theme, t, "lobby_players_a", views[0], 0, std::min(2, snap.seat_count), views, view_count, is_host,
                 false);
      ImGui::Spacing();
      ImGui::TextUnformatted(launcher_i18n_text("Console B \xE2\x80\x94 Players 3 & 4"));
      seat_table(m, theme, t, "lobby_players_b", views[0], 2, std::min(4, snap.seat_count), views, view_count, is_host,
                 false);
      // Console B is empty with fewer than three seats, or when seat 3 is free and seat 4 is
      // missing or free. The seat counts are tested first so that a seat the room does not have is
      // not consulted. P4 alone is enough to hide the note.
      if (snap.seat_count < 3 || (!snap.seat_occupied[2] && (snap.seat_count == 3 || !snap.seat_occupied[3])))
        np_text_colored(theme->text_muted,
                        "Console B is empty \xE2\x80\x94 the match will start as a standard 2-player race.");
    } else {
      if (view_count > 1) ImGui::TextUnformatted(launcher_i18n_text("Players"));
      seat_table(m, theme, t, "lobby_players", views[0], 0, snap.seat_count, views, view_count, is_host, false);
    }
    const bool psx = np_room_is_psx(m);
    if (psx && snap.seat_occupied[1] && t->set_memory_card != nullptr) {
      const TrelkLauncherCNetplayMember& p2 = snap.seats[1];
      const bool allowed = t->guest_cards_allowed == nullptr || t->guest_cards_allowed(t->context) != 0;
      // The note promises a card in slot 2, so it needs all of it: permission, the ability to
      // bring a card, a card present and P2's offer.
      if (allowed && p2.can_bring_card != 0 && p2.has_card != 0 && p2.offers_card != 0) {
        char note[160];
        std::snprintf(note, sizeof note,
                      launcher_i18n_text("P2 (%s) brings their memory card \xE2\x80\x94 it is slot 2 for everyone "
                                         "this match."),
                      p2.name);
        ImGui::PushTextWrapPos(0);
        np_text_colored(theme->text_muted, note);
        ImGui::PopTextWrapPos();
      }
    }
    if (view_count > 1) {
      ImGui::Spacing();
      ImGui::TextUnformatted(launcher_i18n_text("Spectators"));
      seat_table(m, theme, t, "lobby_spectators", views[1], 0, snap.spectator_count, views, view_count, is_host, true);
      for (int i = 0; i < snap.spectator_count; ++i) {
        if (snap.spectator_occupied[i] && snap.spectators[i].is_host != 0) {
          ImGui::PushTextWrapPos(0);
          np_text_colored(theme->text_muted,
                          is_host ? "You are hosting from the spectator table: you keep save states and the host "
                                    "controls; your controller is not in the game."
                                  : "The host is spectating and still runs the match.");
          ImGui::PopTextWrapPos();
        }
      }
    }
    bool bios_warn = false;
    // Asked only in a PSX room. A null line means there is nothing to say, and nothing is drawn.
    if (const char* bios = psx ? np_bios_line(snap, &bios_warn) : nullptr) {
      ImGui::PushTextWrapPos(0);
      np_text_colored(bios_warn ? theme->warn : theme->good, bios);
      ImGui::PopTextWrapPos();
    }
    // 1 is a request still waiting. -1 is a refusal, shown until the player presses OK. 2 is
    // cleared at once without a message, and 0 or no callback draws nothing.
    const int swap = t->swap_result != nullptr ? t->swap_result(t->context) : 0;
    if (swap == 1) {
      np_text_colored(theme->text_muted, "Waiting for the other player to accept the seat swap\xE2\x80\xA6");
    } else if (swap == -1) {
      np_text_colored(theme->warn, "That player kept their seat.");
      ImGui::SameLine();
      if (ImGui::SmallButton("OK##swapres") && t->clear_swap_result != nullptr) t->clear_swap_result(t->context);
    } else if (swap == 2 && t->clear_swap_result != nullptr) {
      t->clear_swap_result(t->context);
    }
    const double now = np_clock_seconds();
    if (now < s_swap_decline_until) {
      ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->text_muted));
      // Cutting to whole seconds and adding one keeps the count from showing 0: 29.4 seconds left
      // reads 30, and 0.5 reads 1.
      ImGui::Text(launcher_i18n_text("Declining seat requests for another %d s."),
                  static_cast<int>(s_swap_decline_until - now) + 1);
      ImGui::PopStyleColor();
    }
    if (is_host && (t->move_member != nullptr || t->kick_member != nullptr)) {
      ImGui::Spacing();
      np_text_colored(theme->text_muted, view_count > 1 ? "Drag a row to move a player; drag between the tables to "
                                                          "move somebody in or out of play."
                                                        : "Drag a row to move a player to another seat.");
    }
  }
  // EndChild is called whatever BeginChild returned, as ImGui requires for child windows.
  ImGui::EndChild();
  if (wide) {
    // The finished child left the cursor below itself, so the wide layout goes back to the saved
    // top for the second column.
    ImGui::SetCursorPos(ImVec2(top.x + avail_w - 380, top.y));
  } else {
    ImGui::Dummy(ImVec2(0, 12));
  }
  // A height of 0 fills the space left beside the seats. Stacked, the panel has a fixed height,
  // larger with tabs because the cartridges share it.
  if (ImGui::BeginChild("lobby_side", ImVec2(wide ? 380 : avail_w, wide ? 0 : (tabs ? 520 : 320)),
                        ImGuiChildFlags_NavFlattened)) {
    if (tabs) {
      side_tabs(m, theme, t);
    } else {
      draw_lobby_chat(m, theme, t, false);
    }
  }
  ImGui::EndChild();

  if (m->lobby_settings_open) {
    // Opened only when it is not open yet, as the flag stays set for as long as the dialog shows.
    // Opening and beginning happen in the same window, outside both children, so the name gives
    // the same popup id.
    if (!ImGui::IsPopupOpen("Lobby Settings")) ImGui::OpenPopup("Lobby Settings");
    ImGui::SetNextWindowSize(ImVec2(520, 0));
    centre_next_dialog("Lobby Settings");
    // Passing the flag gives the dialog a close button that clears it, just as the Close button
    // and the cancel key do below.
    if (ImGui::BeginPopupModal("Lobby Settings", &m->lobby_settings_open)) {
      draw_room_panel(m, theme, t);
      ImGui::Dummy(ImVec2(0, 14));
      draw_match_settings(m, theme, t, is_host);
      ImGui::Spacing();
      if (ImGui::Button(launcher_i18n_text("Close"), ImVec2(120, 0)) || page_cancel_pressed()) {
        m->lobby_settings_open = false;
        ImGui::CloseCurrentPopup();
      }
      ImGui::EndPopup();
    }
  }

  char requester[64] = {};
  // -1 means the requester's seat is not known, and the line about where they sit is then left
  // out.
  int requested = -1;
  if (t->swap_request != nullptr && t->swap_request(t->context, requester, sizeof requester, &requested) != 0) {
    requester[63] = '\0';
    // While "Keep my seat" is still in force, further requests are refused here without
    // interrupting the player.
    if (np_clock_seconds() < s_swap_decline_until) {
      if (t->answer_swap != nullptr) t->answer_swap(t->context, 0);
    } else {
      if (!ImGui::IsPopupOpen("Swap seats?")) ImGui::OpenPopup("Swap seats?");
      centre_next_dialog("Swap seats?");
      if (ImGui::BeginPopupModal("Swap seats?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text(launcher_i18n_text("%s wants to swap seats with you."),
                    requester[0] != '\0' ? requester : launcher_i18n_text("Another player"));
        if (requested >= 0) {
          ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->text_muted));
          // Slots count from 0. Slot 1 reads P2; with spectators from slot 4, slot 5 reads 5 + 1 -
          // 4, S2. Without spectator places, first_spectator_slot is not consulted.
          if (snap.spectator_count == 0 || requested < snap.first_spectator_slot) {
            ImGui::Text(launcher_i18n_text("They are in P%d; you would move there."), requested + 1);
          } else {
            ImGui::Text(launcher_i18n_text("They are watching from S%d; you would move there and they would take your "
                                           "seat."),
                        requested + 1 - snap.first_spectator_slot);
          }
          ImGui::PopStyleColor();
        }
        ImGui::Spacing();
        if (ImGui::Button(launcher_i18n_text("Swap"), ImVec2(120, 0))) {
          // Closing the dialog does not end the request. If the backend still reports it in the
          // next frame, the dialog opens again.
          if (t->answer_swap != nullptr) t->answer_swap(t->context, 1);
          ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button(launcher_i18n_text("Keep my seat"), ImVec2(140, 0))) {
          if (t->answer_swap != nullptr) t->answer_swap(t->context, 0);
          // Starts the 30 seconds in which other requests are refused too, whoever sends them.
          s_swap_decline_until = np_clock_seconds() + 30;
          ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
      }
    }
  }

  // "Later" holds only while the game is missing. Once it can launch the dismissal is forgotten,
  // so losing the game again brings the dialog back.
  if (!snap.cannot_launch) s_lobby_rom_dismissed = false;
  // Kept away while the picker is open, since a modal on top would block it. If the picker closes
  // without a usable game, the dialog returns.
  if (snap.cannot_launch && !s_lobby_rom_dismissed && !g_picker.open) {
    if (!ImGui::IsPopupOpen("Game ROM needed")) ImGui::OpenPopup("Game ROM needed");
    centre_next_dialog("Game ROM needed");
    if (ImGui::BeginPopupModal("Game ROM needed", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
      const char* title = m->title != nullptr && m->title[0] != '\0' ? m->title : "this game";
      const char* noun = m->media_noun != nullptr && m->media_noun[0] != '\0' ? m->media_noun : "ROM";
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 520);
      ImGui::Text(launcher_i18n_text("Every player runs the match from their own copy of %s. Select your %s so the "
                                     "match can start."),
                  title, noun);
      // A loaded game that still cannot launch was not recognized, so its message is shown in the
      // warning.
      if (m->rom_loaded && m->rom_message[0] != '\0') {
        ImGui::Spacing();
        ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->warn));
        ImGui::Text(launcher_i18n_text("%s is not a recognized copy of %s."), m->rom_message, title);
        ImGui::PopStyleColor();
      }
      ImGui::PopTextWrapPos();
      ImGui::Spacing();
      char select[96];
      std::snprintf(select, sizeof select, launcher_i18n_text("Select %s\xE2\x80\xA6"), noun);
      if (ImGui::Button(select, ImVec2(180, 0))) lobby_pick_game_rom(m);
      ImGui::SameLine();
      if (ImGui::Button(launcher_i18n_text("Later"), ImVec2(120, 0))) {
        s_lobby_rom_dismissed = true;
        ImGui::CloseCurrentPopup();
      }
      ImGui::EndPopup();
    }
  } else if (ImGui::IsPopupOpen("Game ROM needed") && ImGui::BeginPopupModal("Game ROM needed")) {
    // Reached when the dialog is still open but no longer wanted, because a game was chosen or the
    // picker opened. A popup can be closed only from inside, which is why it is begun once more
    // and then ended.
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  draw_lobby_mods(m, theme, t, is_host);
  // Waits until the mods dialog is closed and the game can launch, so the player is not asked for
  // several things at once.
  if (!m->lobby_mods_open && !snap.cannot_launch) draw_mod_files_popup(m, theme, t, is_host);
}
