// The lobby browser (the Netplay view): the lobby list, the players online and the server chat, the
// country flag, the player menu and the footer's host action.
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/emoji/emoji.hpp"
#include "launcher/model/model.hpp"
#include "launcher/moderation/moderation.hpp"
#include "launcher/net/udp_port.hpp"
#include "launcher/screens/netplay/netplay_draw.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/netplay/netplay_rules.hpp"
#include "launcher/screens/widgets/emoji_text.hpp"
#include "launcher/screens/widgets/widgets.hpp"

namespace {

void set_status(LauncherModel* m, const char* text) { np_put(m->netplay_status, text); }

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Setting `name_dialog_initialised` makes this a one-time offer: `draw_netplay` runs every frame
// and would otherwise reopen the dialog as soon as the user closed it without a name.
void open_name_dialog_empty(LauncherModel* m) {
  m->name_dialog_initialised = true;
  np_put(m->name_dialog_edit, np_effective_name(m));
  m->name_dialog_error[0] = '\0';
  m->name_dialog_open = true;
}

}  // namespace

// Centres one line of text in a row by moving the cursor down half the spare height: an 18-pixel
// line in a 32-pixel row moves by 7. A row lower than the text is left at its top. A null `colour`
// keeps the current text colour.
void np_row_text(const char* text, float row_height, const ZavColor* colour) {
  const float pad = (row_height - ImGui::GetTextLineHeight()) * 0.5f;
  if (pad > 0) ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pad);
  if (colour != nullptr) ImGui::PushStyleColor(ImGuiCol_Text, np_vec(*colour));
  ImGui::TextUnformatted(text);
  if (colour != nullptr) ImGui::PopStyleColor();
}

namespace {

// One row for each lobby the host can still deliver. The row's index `i` is also what
// `selected_lobby` holds and what `np_join_selected` hands back to `get_lobby`, so rows must keep
// the host's numbering even when some are skipped.
void draw_lobby_table(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* t,
                      int count) {
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(14, 3));
  if (ImGui::BeginTable("netplay_lobby_table", 5, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH)) {
    ImGui::TableSetupColumn(launcher_i18n_text("Lobby"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(launcher_i18n_text("Players"), ImGuiTableColumnFlags_WidthFixed, 64);
    ImGui::TableSetupColumn(launcher_i18n_text("Spectators"), ImGuiTableColumnFlags_WidthFixed, 82);
    ImGui::TableSetupColumn(launcher_i18n_text("Latency"), ImGuiTableColumnFlags_WidthFixed, 64);
    ImGui::TableSetupColumn(launcher_i18n_text("Join"), ImGuiTableColumnFlags_WidthFixed, 80);
    ImGui::TableHeadersRow();
    if (count <= 0) {
      ImGui::TableNextRow(0, 32);
      ImGui::TableSetColumnIndex(0);
      np_row_text(launcher_i18n_text("No lobbies yet - host one."), 32);
    }
    const bool disc_ok = launcher_model_netplay_disc_ok(m);
    for (int i = 0; i < count && t->get_lobby != nullptr; ++i) {
      TrelkLauncherCNetplayLobby row{};
      // The list can change between the count and this call; a lobby that cannot be read is passed
      // over and the others keep their index.
      if (t->get_lobby(t->context, i, &row) == 0) continue;
      // The host fills these fixed arrays, so the last byte is forced to a terminator before they
      // are used as C strings.
      row.name[sizeof row.name - 1] = '\0';
      row.country[sizeof row.country - 1] = '\0';
      // "##lobby_row" and "Join" repeat in each row; the pushed index keeps their ImGui ids apart.
      ImGui::PushID(i);
      ImGui::TableNextRow(0, 32);
      ImGui::TableSetColumnIndex(0);
      // The selectable comes first and spans the row, then the cursor goes back so that the flag
      // and the name are drawn over it.
      const ImVec2 start = ImGui::GetCursorPos();
      // `AllowOverlap` lets the Join button on top of the row take its own clicks.
      // `AllowDoubleClick` makes the selectable report the second click as well, which the join
      // below depends on.
      if (ImGui::Selectable("##lobby_row", i == m->selected_lobby,
                            ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowOverlap |
                                ImGuiSelectableFlags_AllowDoubleClick,
                            ImVec2(0, 32))) {
        m->selected_lobby = i;
        // A message about an earlier choice would be misleading beside the new one.
        m->netplay_status[0] = '\0';
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) np_join_selected(m);
      }
      ImGui::SetCursorPos(start);
      const float pad = (32 - ImGui::GetTextLineHeight()) * 0.5f;
      ImGui::SetCursorPosY(start.y + pad);
      np_draw_country_flag(theme, row.country);
      // The two marks are independent: `kind` 1 adds the first, a password adds "[locked]", and a
      // lobby with both shows both.
      const char* suffix = row.kind == 1 ? (row.password != 0 ? "  [REZ-Ezav] [locked]" : "  [REZ-Ezav]")
                                         : (row.password != 0 ? "  [locked]" : "");
      char label[96];
      np_put(label,
             (std::string(row.name[0] != '\0' ? row.name : launcher_i18n_text("Unnamed lobby")) + suffix).c_str());
      ImGui::TextUnformatted(label);
      char text[32];
      ImGui::TableSetColumnIndex(1);
      std::snprintf(text, sizeof text, "%d/%d", row.players, row.seats);
      np_row_text(text, 32);
      ImGui::TableSetColumnIndex(2);
      if (row.spectators_allowed != 0 && row.spectator_places > 0) {
        std::snprintf(text, sizeof text, "%d/%d", row.spectators_present, row.spectator_places);
        np_row_text(text, 32);
      } else {
        np_row_text(launcher_i18n_text("No"), 32, &theme->text_muted);
      }
      ImGui::TableSetColumnIndex(3);
      // A negative latency means there is no figure yet to show. An estimate gets a "~" and the
      // muted colour, so that it does not pass for a measured value.
      if (row.latency_ms < 0) {
        np_row_text("\xE2\x80\x94", 32, &theme->text_muted);
      } else if (row.latency_estimated != 0) {
        std::snprintf(text, sizeof text, "~%d ms", row.latency_ms);
        np_row_text(text, 32, &theme->text_muted);
      } else {
        std::snprintf(text, sizeof text, "%d ms", row.latency_ms);
        np_row_text(text, 32);
      }
      ImGui::TableSetColumnIndex(4);
      // Centres the 64-pixel button in what the cell leaves: 80 pixels give an offset of 8. The
      // lower bound of 0 keeps it inside a narrower cell. The 4 pixels below do the same for a
      // height of 24 in 32.
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - 64) * 0.5f));
      ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4);
      ImGui::BeginDisabled(!disc_ok);
      if (ImGui::Button(launcher_i18n_text("Join"), ImVec2(64, 24))) {
        if (launcher_model_netplay_disc_ok(m)) {
          m->selected_lobby = i;
          m->netplay_status[0] = '\0';
          np_join_selected(m);
        } else {
          set_status(m, m->disc_netplay_hint[0] != '\0' ? m->disc_netplay_hint
                                                        : "Mount the supported .cue dump before joining.");
        }
      }
      ImGui::EndDisabled();
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  // The padding was pushed before `BeginTable`, so it is popped whether or not the table was
  // drawn, while `EndTable` belongs to a successful `BeginTable`.
  ImGui::PopStyleVar();
}

// Calls `players_online_count` and `get_online_player` without a null check; `draw_netplay` makes
// sure of both before it comes here.
void draw_players_online(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCNetplayCallbacks* t) {
  np_text_colored(theme->accent2, "PLAYERS ONLINE");
  const int count = t->players_online_count(t->context);
  ImGui::SameLine();
  ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->text_muted));
  ImGui::Text("%d", count);
  ImGui::PopStyleColor();
  if (ImGui::IsItemHovered()) focus_tooltip("%s", launcher_i18n_text("Players on the lobby server for this game."));
  if (count < 1) {
    np_text_colored(theme->text_muted, "Nobody else is online for this game.");
    return;
  }
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8, 3));
  if (ImGui::BeginTable("netplay_online_table", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY)) {
    ImGui::TableSetupColumn(launcher_i18n_text("Player"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(launcher_i18n_text("Where"), ImGuiTableColumnFlags_WidthFixed, 72);
    // The cap bounds the work of one frame if the host reports a very large count.
    for (int i = 0; i < count && i < 4096; ++i) {
      TrelkLauncherCNetplayOnlinePlayer p{};
      if (t->get_online_player(t->context, i, &p) == 0) continue;
      p.name[sizeof p.name - 1] = '\0';
      p.account_id[sizeof p.account_id - 1] = '\0';
      p.country[sizeof p.country - 1] = '\0';
      p.lobby_name[sizeof p.lobby_name - 1] = '\0';
      // Blocked players get no row, but your own entry stays whatever the list says. The number in
      // the heading is the host's count and still includes those left out.
      if (p.is_self == 0 && trelk_moderation_is_blocked(p.account_id)) continue;
      ImGui::PushID(i);
      ImGui::TableNextRow(0, 26);
      ImGui::TableSetColumnIndex(0);
      np_draw_country_flag(theme, p.country);
      char shown[96];
      emoji_display(p.name[0] != '\0' ? p.name : launcher_i18n_text("Player"), shown, sizeof shown);
      if (p.is_self != 0) {
        ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->accent2));
        ImGui::TextUnformatted(shown);
        ImGui::PopStyleColor();
        ImGui::SameLine(0, 4);
        np_text_colored(theme->text_muted, "(you)");
      } else {
        ImGui::TextUnformatted(shown);
        // Must directly follow the name: the menu opens on the item drawn last. The null message
        // id leaves out the report entry, since there is no chat line to report here.
        np_player_menu(m, theme, p.account_id, p.name, nullptr);
        if (trelk_moderation_is_ignored(p.account_id)) {
          ImGui::SameLine();
          np_text_colored(theme->text_muted, "(ignored)");
        }
      }
      ImGui::TableSetColumnIndex(1);
      if (p.in_lobby != 0) {
        np_text_colored(p.hosting != 0 ? theme->good : theme->text, p.hosting != 0 ? "Hosting" : "In lobby");
        // The hover test refers to the word just drawn, so the tooltip with the lobby's name must
        // come before anything else is drawn in the cell.
        if (p.lobby_name[0] != '\0' && ImGui::IsItemHovered()) {
          char lobby[96];
          emoji_display(p.lobby_name, lobby, sizeof lobby);
          focus_tooltip("%s", lobby);
        }
      } else {
        np_text_colored(theme->text_muted, "Browsing");
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

}  // namespace

// Draws the flag, or the two letters in brackets, and keeps the cursor on the same line for the
// name that follows. A null, empty or one-letter code, or one that does not start with two
// letters, draws nothing and leaves the cursor where it was.
void np_draw_country_flag(const LauncherTheme* theme, const char* code) {
  if (code == nullptr || !std::isalpha(static_cast<unsigned char>(code[0])) ||
      !std::isalpha(static_cast<unsigned char>(code[1])))
    return;
  const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(code[0])));
  const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(code[1])));
  const char* backend = trelk_emoji_backend_name();
  // The "directwrite" backend is not counted as able to draw flags in colour. With it, or with no
  // backend, a flag is drawn only if `trelk_emoji_flags_has` knows the pair; otherwise the letters
  // are shown, as in "[DE]".
  const bool colour =
      trelk_emoji_backend_available() != 0 && backend != nullptr && std::strcmp(backend, "directwrite") != 0;
  if (!colour && !trelk_emoji_flags_has(a, b)) {
    ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->text_muted));
    ImGui::Text("[%c%c]", a, b);
    ImGui::PopStyleColor();
    ImGui::SameLine(0, 6);
    return;
  }
  // Two regional indicator symbols, U+1F1E6 onwards, as UTF-8.
  char flag[9];
  for (int k = 0; k < 2; ++k) {
    // 'A' maps to the first symbol and the rest follow in order. For 'D' the offset is 3, which
    // gives U+1F1E9 and the bytes F0 9F 87 A9. Two such groups of four and the terminator fill the
    // nine bytes of `flag`.
    const unsigned cp = 0x1F1E6u + static_cast<unsigned>((k == 0 ? a : b) - 'A');
    flag[k * 4 + 0] = static_cast<char>(0xF0 | (cp >> 18));
    flag[k * 4 + 1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    flag[k * 4 + 2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    flag[k * 4 + 3] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  flag[8] = '\0';
  char shown[32];
  emoji_display(flag, shown, sizeof shown);
  ImGui::TextUnformatted(shown);
  if (ImGui::IsItemHovered()) focus_tooltip("%c%c", a, b);
  ImGui::SameLine(0, 6);
}

// The context menu of a player's name, tied to the item drawn just before the call. It exists only
// in scope 2. The popup's id is the same for each player, so callers that draw several names need
// a different ImGui id pushed around each.
void np_player_menu(LauncherModel* m, const LauncherTheme* theme, const char* account_id, const char* name,
                    const char* message_id) {
  if (m == nullptr || m->netplay_scope != 2) return;
  if (!ImGui::BeginPopupContextItem("##player_menu")) return;
  char shown[96];
  emoji_display(name != nullptr && name[0] != '\0' ? name : launcher_i18n_text("Player"), shown, sizeof shown);
  ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->text_muted));
  ImGui::TextUnformatted(shown);
  ImGui::PopStyleColor();
  ImGui::Separator();
  // Ignoring and blocking are stored by account id, so without one the menu explains itself and
  // offers neither.
  if (account_id == nullptr || account_id[0] == '\0') {
    np_text_colored(theme->text_muted, "Signed-out players cannot be ignored:");
    np_text_colored(theme->text_muted, "there is no account to remember.");
  } else {
    // Level 0 is neither, 1 is ignored and 2 is blocked. Blocking includes ignoring, so at level 2
    // the ignore entry is ticked but cannot be changed.
    const int level = trelk_moderation_level(account_id);
    if (ImGui::MenuItem(launcher_i18n_text("Ignore Player"), nullptr, level != 0, level != 2))
      trelk_moderation_set(account_id, name, level == 0 ? 1 : 0);
    // Disabled items normally report no hover; the flag lets the tooltip explain why the entry is
    // dim.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      focus_tooltip("%s", launcher_i18n_text(level == 2 ? "Already blocked, which includes this"
                                                        : "Hide their chat. They can still be in your lobby."));
    // Unblocking goes straight to level 0: a player who was ignored before being blocked is not
    // ignored again afterwards.
    if (ImGui::MenuItem(launcher_i18n_text("Block Player"), nullptr, level == 2))
      trelk_moderation_set(account_id, name, level == 2 ? 0 : 2);
    if (ImGui::IsItemHovered())
      focus_tooltip("%s", launcher_i18n_text("Hide their chat, hide them from the lists, and ask the matchmaker "
                                             "not to pair you."));
    const TrelkLauncherCNetplayCallbacks* t = m->netplay_available ? m->netplay : nullptr;
    if (message_id != nullptr && message_id[0] != '\0' && t != nullptr && t->report_message != nullptr) {
      ImGui::Separator();
      if (ImGui::MenuItem(launcher_i18n_text("Report Message..."))) {
        // The popup closes after the click, so what the report needs is put into the model first.
        // The note, error and reason of an earlier report are reset, and `report_open` is set
        // last.
        np_put(m->report_message_id, message_id);
        np_put(m->report_name, name != nullptr && name[0] != '\0' ? name : "Player");
        m->report_note[0] = '\0';
        m->report_error[0] = '\0';
        m->report_reason = 0;
        m->report_open = true;
      }
      if (ImGui::IsItemHovered())
        focus_tooltip("%s", launcher_i18n_text("Send this line to the server's moderation queue. The server "
                                               "records what IT relayed, not text from here."));
    }
  }
  ImGui::Separator();
  if (ImGui::MenuItem(launcher_i18n_text("Moderation list..."))) m->moderation_open = true;
  ImGui::EndPopup();
}

// Joins the lobby at `selected_lobby`, or tells why not in the status line. A locked lobby stops
// halfway: its dialog is opened to ask for the password, and nothing is sent to the host yet.
void np_join_selected(LauncherModel* m) {
  if (m == nullptr || !m->netplay_available || m->netplay == nullptr) return;
  const TrelkLauncherCNetplayCallbacks* t = m->netplay;
  if (m->selected_lobby < 0) return set_status(m, "Select a lobby from the server list.");
  TrelkLauncherCNetplayLobby row{};
  // The row is read again instead of being handed over by the table, as the lobby may have gone
  // since it was selected.
  if (t->get_lobby == nullptr || t->get_lobby(t->context, m->selected_lobby, &row) == 0)
    return set_status(m, "Selected lobby is no longer available.");
  row.id[sizeof row.id - 1] = '\0';
  if (row.password != 0) {
    m->join_password[0] = '\0';
    m->join_lobby_open = true;
    return;
  }
  if (t->join_lobby == nullptr) return;
  char bind[64];
  // A local UDP port is needed before the host is asked to join; with none free the attempt ends
  // here and the lobby stays selected.
  if (launcher_udp_prepare_guest_bind(bind, sizeof bind) != 0)
    return set_status(m, "No free UDP port near 7778. Try again.");
  const int answer = t->join_lobby(t->context, &row, "", bind);
  // Zero is success. The answer -3 gets its own message for an address where no lobby was found;
  // other failures share the general one. The room fields below are set only after a success.
  if (answer != 0) {
    return set_status(
        m, answer == -3 ? "No LAN/Direct IP lobby at that address. If the host is online, join from the server list."
                        : "Could not join lobby.");
  }
  // The address is what follows the four characters of "lan:", so the id "lan:abc" gives "abc".
  // Other ids clear it, so that no address stays from an earlier room.
  m->in_lan_lobby = starts_with(row.id, "lan:");
  np_put(m->lan_address, m->in_lan_lobby ? row.id + 4 : "");
  // A seat count of 0 or 1 is no usable room size, so the model's own limit for this kind of lobby
  // takes its place.
  m->room_max_players = row.seats > 1 ? row.seats : launcher_model_netplay_room_max_players(m, m->in_lan_lobby);
}

// Prepares the host dialog and opens it; the lobby itself is not created here. The disc is checked
// first, then the name, because a missing one ends the action before any connection is started.
void footer_host_lobby(LauncherModel* m) {
  if (m == nullptr) return;
  if (!launcher_model_netplay_disc_ok(m)) {
    return set_status(
        m, m->disc_netplay_hint[0] != '\0' ? m->disc_netplay_hint : "Mount the supported .cue dump before hosting.");
  }
  // The name dialog takes the place of the host dialog; once a name is entered the user has to
  // choose the host action again.
  if (np_effective_name(m)[0] == '\0') {
    np_put(m->name_dialog_edit, "");
    m->name_dialog_error[0] = '\0';
    m->name_dialog_open = true;
    return;
  }
  // Outside scope 2 there is no lobby server to list the room, so it is limited to the LAN. In
  // scope 2 the connection is started now, before the dialog appears.
  if (m->netplay_scope != 2) {
    m->host_lan_only = true;
  } else {
    np_connect_and_list(m);
  }
  np_refresh_host_ip(m);
  // Only an empty lobby name gets the default, so a name typed earlier survives. The password is
  // cleared on each opening instead.
  if (m->host_lobby_name[0] == '\0')
    std::snprintf(m->host_lobby_name, sizeof m->host_lobby_name, "%s's Lobby", np_effective_name(m));
  m->host_password[0] = '\0';
  m->host_dialog_open = true;
}

// Draws the whole view and also drives the netplay state once per frame: it requests the list the
// first time, polls the host, takes over errors, tries a launch that is ready, and then lays out
// the lobbies, players and chat.
void draw_netplay(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr || !m->netplay_available || m->netplay == nullptr) return;
  const TrelkLauncherCNetplayCallbacks* t = m->netplay;
  const bool online = m->netplay_scope == 2;
  // Scope 2 needs a finished sign-in, state 2. Without it the view changes to the sign-in page and
  // nothing is drawn or polled in this frame.
  if (online && (t->signin_state == nullptr || t->signin_state(t->context) != 2)) {
    launcher_model_set_view(m, kViewSignIn);
    return;
  }
  np_focus_new_page(kViewNetplay);
  np_display_size_selector(m);
  np_load_network_settings(m);
  if (np_effective_name(m)[0] == '\0' && !m->name_dialog_open && !m->name_dialog_initialised) open_name_dialog_empty(m);
  // Runs when no list has been requested yet; later frames skip it until the flag is cleared.
  // Scope 1 marks the request as done right here.
  if (!m->lobby_list_requested) {
    if (!online) {
      if (t->set_lobby_scope != nullptr) t->set_lobby_scope(t->context, 1);
      if (t->refresh_lobbies != nullptr) t->refresh_lobbies(t->context);
      m->lobby_list_requested = true;
      m->netplay_status[0] = '\0';
    } else {
      np_connect_and_list(m);
    }
    // An index from an older list could point at a different lobby in the new one.
    m->selected_lobby = -1;
  }
  // Polling comes before the error, launch and connection queries, so that these see the state of
  // this frame and not of the last.
  if (t->poll != nullptr) t->poll(t->context);
  np_ingest_last_error(m, t);
  if (t->launch_ready != nullptr && t->launch_ready(t->context) != 0) np_try_launch(m);
  const bool connected = t->is_connected != nullptr && t->is_connected(t->context) != 0;
  const bool connecting = t->is_connecting != nullptr && t->is_connecting(t->context) != 0;
  // The status is used as a state: text that begins with "Connecting" is removed once the
  // connection stands, and replaced by a failure when the host is neither connected nor trying.
  // Rewording that message would break both tests.
  if (connected && starts_with(m->netplay_status, "Connecting")) m->netplay_status[0] = '\0';
  if (!connected && !connecting && m->lobby_list_requested && starts_with(m->netplay_status, "Connecting"))
    set_status(m, "Could not reach lobby server.");

  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // Below a width of 880 the player list is dropped, so that the lobby table keeps enough room
  // beside its 300 pixels and the gap of 20.
  const bool players =
      online && t->players_online_count != nullptr && t->get_online_player != nullptr && avail.x >= 880;
  const bool chat = online && t->server_chat_send != nullptr && t->server_chat_count != nullptr &&
                    t->server_chat_get != nullptr && t->is_connected != nullptr && connected;
  const float gap = std::max(10.0f, ImGui::GetStyle().ItemSpacing.y * 2);
  const float list_w = players ? avail.x - 300 - 20 : avail.x;
  // With chat, the list gives up 230 pixels for it, the gap and 2 more: a height of 700 and a gap
  // of 16 leave 452. At 430 or less the list keeps the full height and the chat follows below it.
  // Without chat, 0 lets the child fill what is left.
  const float list_h = chat && avail.y > 430 ? avail.y - 230 - gap - 2 : (chat ? avail.y : 0);
  const ImVec2 top = ImGui::GetCursorPos();
  if (ImGui::BeginChild("netplay_lobbies", ImVec2(list_w, list_h), ImGuiChildFlags_NavFlattened)) {
    np_text_colored(theme->accent2, "LOBBIES");
    if (m->netplay_status[0] != '\0') {
      ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->warn));
      ImGui::TextUnformatted(m->netplay_status);
      ImGui::PopStyleColor();
    }
    ImGui::Spacing();
    np_push_blocks(m);
    // Set again in each frame before counting, so the count and the rows belong to the scope this
    // view shows.
    if (t->set_lobby_scope != nullptr) t->set_lobby_scope(t->context, online ? 2 : 1);
    const int count = t->lobby_count != nullptr ? t->lobby_count(t->context) : 0;
    draw_lobby_table(m, theme, t, std::min(count, 4096));
  }
  // `EndChild` is called even when `BeginChild` returned false, as ImGui requires; the same holds
  // for the two children below.
  ImGui::EndChild();
  if (players) {
    // The finished child left the cursor below the list; it is moved back up to start the second
    // column at the same height.
    ImGui::SetCursorPos(ImVec2(top.x + list_w + 20, top.y));
    if (ImGui::BeginChild("netplay_online", ImVec2(300, list_h), ImGuiChildFlags_NavFlattened))
      draw_players_online(m, theme, t);
    ImGui::EndChild();
  }
  if (chat) {
    ImGui::SetCursorPos(ImVec2(top.x, top.y + list_h));
    // ImGui adds its own item spacing after the dummy, so that amount is taken off to make the
    // distance come out as `gap`.
    ImGui::Dummy(ImVec2(0, gap - ImGui::GetStyle().ItemSpacing.y));
    if (ImGui::BeginChild("netplay_server_chat", ImVec2(0, 230), ImGuiChildFlags_NavFlattened)) {
      // The panel is rebuilt each frame. What must last between frames, the typed text, the seen
      // mark and the focus request, lives in the model and is passed by pointer.
      NpChatPanel panel{"server_chat",
                        "SERVER CHAT",
                        "Everyone online for this game sees this \xE2\x80\x94 no history, only what is said while you "
                        "are here.",
                        "Message everyone playing this game\xE2\x80\xA6",
                        "Server chat is not available right now.",
                        t->server_chat_send,
                        t->server_chat_count,
                        t->server_chat_get,
                        m->server_chat_input,
                        sizeof m->server_chat_input,
                        &m->server_chat_seen,
                        &m->server_chat_focus};
      np_chat_panel(m, theme, t, panel);
    }
    ImGui::EndChild();
  }
}
