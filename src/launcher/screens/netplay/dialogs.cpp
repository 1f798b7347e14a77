// The four netplay dialogs: "Host Lobby", "Automatch" with "Match found", "Player Name" and
// "Report Message".
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/model/model.hpp"
#include "launcher/net/udp_port.hpp"
#include "launcher/screens/netplay/netplay_draw.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/netplay/netplay_rules.hpp"
#include "launcher/screens/widgets/emoji_text.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/widgets.hpp"

namespace {

// Outcome of the last create attempt, shared by create_lobby, the host dialog and
// np_host_dialog_status. Empty means there is nothing to show; it is cleared on success, on cancel
// and whenever the popup isn't being drawn.
char s_host_create_status[160];

// The code is what report_message receives and stays the same in every language; the label goes
// through translation and is only shown.
struct Reason {
  const char* code;
  const char* label;
};
// report_reason is an index into this table. The report dialog has the bounds written out as 0 to
// 6 and a loop of 7, so a new row needs both changed.
constexpr Reason kReasons[] = {
    {"harassment", "Harassment"},
    {"hate_speech", "Hate speech"},
    {"threats", "Threats"},
    {"sexual_content", "Sexual content"},
    {"spam", "Spam"},
    {"cheating_claim", "Cheating claim"},
    {"other", "Something else"},
};

// Gives null both for a missing model and for netplay that isn't available, so callers have one
// pointer to test before they look at single callbacks.
const TrelkLauncherCNetplayCallbacks* table_of(const LauncherModel* m) {
  return m != nullptr && m->netplay_available ? m->netplay : nullptr;
}

// Applies to the next window begun, so it has to come just before the BeginPopupModal it is meant
// for. The 0.5 pivot puts the window's middle, not its corner, on the viewport centre.
void centre_next() {
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
}

// The width counts from the cursor, not from the window edge, so the text wraps under the field it
// belongs to wherever that sits.
void warn_wrapped(const LauncherTheme* theme, const char* text, float width) {
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->warn));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
  ImGui::PopTextWrapPos();
}

void muted_wrapped(const LauncherTheme* theme, const char* text, float width) {
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  np_text_colored(theme->text_muted, text);
  ImGui::PopTextWrapPos();
}

// Runs the checks in order and stops at the first failure with the dialog still open. A refused
// name is written to host_dialog_error, which shows under the name field; the other messages go to
// s_host_create_status at the bottom. The model's port, address and room size are stored for the
// new room only after the callback answers 0.
void create_lobby(LauncherModel* m, const TrelkLauncherCNetplayCallbacks* t) {
  // A nonzero answer from check_name means the name is refused. An empty name isn't checked,
  // because "Netplay Lobby" takes its place further down.
  if (t != nullptr && t->check_name != nullptr && m->host_lobby_name[0] != '\0' &&
      t->check_name(t->context, m->host_lobby_name) != 0) {
    np_put(m->host_dialog_error, "That lobby name can't be used. Please rename the lobby.");
    return;
  }
  if (!launcher_model_netplay_disc_ok(m)) {
    np_put(s_host_create_status,
           m->disc_netplay_hint[0] != '\0' ? m->disc_netplay_hint : "Disc TOC not valid for netplay.");
    return;
  }
  if (t == nullptr || t->create_lobby == nullptr) return;
  const bool lan = m->host_lan_only;
  if (!lan) np_connect_and_list(m);
  char endpoint[96];
  std::snprintf(endpoint, sizeof endpoint, "%s:%s", m->host_ip[0] != '\0' ? m->host_ip : "127.0.0.1",
                m->preferred_port[0] != '\0' ? m->preferred_port : "7777");
  const int port = launcher_endpoint_port(endpoint);
  if (!lan) {
    // An online room may move to another port: if 7777 is asked for and the search gives 7778, the
    // endpoint is rewritten to end in 7778. A failed search and a failed rewrite end in the same
    // message. A LAN room keeps the port the host typed and stops if it is taken.
    const int free_port = launcher_udp_find_free_port(port, 32);
    if (free_port < 0 || (free_port != port && launcher_endpoint_set_port(endpoint, sizeof endpoint, free_port) != 0)) {
      std::snprintf(s_host_create_status, sizeof s_host_create_status,
                    launcher_i18n_text("No free UDP port near %s. Try again."), m->preferred_port);
      return;
    }
  } else if (!launcher_udp_port_available(port)) {
    std::snprintf(s_host_create_status, sizeof s_host_create_status,
                  launcher_i18n_text("Port %s is already in use. Choose a different port for this LAN lobby."),
                  m->preferred_port);
    return;
  }
  const char* name = m->host_lobby_name[0] != '\0' ? m->host_lobby_name : "Netplay Lobby";
  // Clamps to 2 to 8 first and to the room's limit second: a value of 12 becomes 8, then 4 where
  // the room allows 4. The result is written back so the dialog shows the number really used.
  const int seats = std::min(std::clamp(m->host_max_players, 2, 8), launcher_model_netplay_room_max_players(m, lan));
  m->host_max_players = seats;
  // Rollback, its window and the input delay are handed over before create_lobby, so they are
  // already set when the room is made. Each of these callbacks may be absent.
  if (t->set_rollback != nullptr) t->set_rollback(t->context, m->lobby_rollback ? 1 : 0);
  if (t->set_rollback_window != nullptr) t->set_rollback_window(t->context, m->lobby_rollback_window);
  if (t->set_input_delay != nullptr) t->set_input_delay(t->context, m->lobby_input_delay);
  const int answer = t->create_lobby(t->context, name, endpoint, m->host_password, &m->settings, lan ? 1 : 0, seats);
  // The port can still turn out to be taken after the check above, and -4 is treated as that case.
  // It gets the same wording as the earlier checks, which differs between LAN and online.
  if (answer == -4) {
    std::snprintf(s_host_create_status, sizeof s_host_create_status,
                  launcher_i18n_text(lan ? "Port %s is already in use. Choose a different port for this LAN lobby."
                                         : "No free UDP port near %s. Try again."),
                  m->preferred_port);
    return;
  }
  if (answer != 0) {
    np_put(s_host_create_status, launcher_i18n_text("Could not create lobby."));
    return;
  }
  const char* colon = std::strrchr(endpoint, ':');
  np_put(m->preferred_port, colon != nullptr ? colon + 1 : "");
  np_put(m->lan_address, endpoint);
  char ip[64];
  np_put(ip, m->host_ip);
  np_put(m->preferred_ip, ip);
  np_save_network_settings(m);
  m->room_max_players = seats;
  s_host_create_status[0] = '\0';
  // A room asked for as online also counts as a LAN lobby when is_connected answers 0 at this
  // point.
  m->in_lan_lobby = lan || (t->is_connected != nullptr && t->is_connected(t->context) == 0);
  // Both steps are needed: with the flag still set, the next frame would open the popup again.
  // CloseCurrentPopup works here because the only caller is inside the popup's Begin and End.
  m->host_dialog_open = false;
  ImGui::CloseCurrentPopup();
}

// With fewer than two known addresses there is nothing to choose, so the cell is a read-only
// field. Otherwise it is a combo, and host_ip changes only when an entry is picked.
void host_address_cell(LauncherModel* m) {
  if (m->host_address_count < 2) {
    ImGui::SetNextItemWidth(-1);
    ImGui::InputText("##host_ip", m->host_ip, sizeof m->host_ip, ImGuiInputTextFlags_ReadOnly);
    return;
  }
  auto label = [](const TrelkLauncherCNetplayAddress& a, char* out, u64 size) {
    if (a.label[0] != '\0') {
      std::snprintf(out, size, "%s (%s)", a.address, a.label);
    } else {
      std::snprintf(out, size, "%s", a.address);
    }
  };
  // Bounds the walk over host_addresses to 8 entries whatever the count says.
  const int n = std::min(m->host_address_count, 8);
  int current = 0;
  for (int i = 0; i < n; ++i)
    if (std::strcmp(m->host_addresses[i].address, m->host_ip) == 0) current = i;
  char preview[140];
  label(m->host_addresses[current], preview, sizeof preview);
  ImGui::SetNextItemWidth(-1);
  if (ImGui::BeginCombo("##host_ip", preview)) {
    for (int i = 0; i < n; ++i) {
      char item[140];
      label(m->host_addresses[i], item, sizeof item);
      ImGui::PushID(i);
      if (combo_entry(item, i == current)) {
        // host_ip serves this dialog and preferred_ip is the remembered choice. Both are set
        // before the save so that the save sees the new address.
        np_put(m->host_ip, m->host_addresses[i].address);
        np_put(m->preferred_ip, m->host_addresses[i].address);
        np_save_network_settings(m);
      }
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
}

}  // namespace

const char* np_host_dialog_status() { return s_host_create_status; }

// Called every frame. host_dialog_open is the request and the ImGui popup follows it, so OpenPopup
// runs only while the two disagree. The popup name must be the same in all three calls.
void draw_netplay_host_modal(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr) return;
  const TrelkLauncherCNetplayCallbacks* t = table_of(m);
  if (m->host_dialog_open && !ImGui::IsPopupOpen("Host Lobby")) ImGui::OpenPopup("Host Lobby");
  centre_next();
  ImGui::SetNextWindowSize(ImVec2(520, 0));
  if (!ImGui::BeginPopupModal("Host Lobby", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    // Runs on each frame the dialog isn't showing, so a message from an earlier attempt doesn't
    // greet the host when it opens again.
    s_host_create_status[0] = '\0';
    return;
  }
  np_text_colored(theme->text_muted, "Lobby name");
  ImGui::SetNextItemWidth(430);
  // InputText returns true on an edit, so the first keystroke drops the old complaint about the
  // name; until then it stays under the field.
  if (ImGui::InputText("##host_lobby_name", m->host_lobby_name, sizeof m->host_lobby_name)) {
    m->host_dialog_error[0] = '\0';
  } else if (m->host_dialog_error[0] != '\0') {
    warn_wrapped(theme, m->host_dialog_error, 430);
  }
  ImGui::Spacing();
  const bool types = t != nullptr && t->lobby_types_supported != nullptr && t->lobby_types_supported(t->context) != 0;
  int type = 0;
  if (types) {
    np_text_colored(theme->text, "Lobby Type");
    // An absent lobby_type callback counts as type 0, the standard lobby.
    type = t->lobby_type != nullptr ? t->lobby_type(t->context) : 0;
    ImGui::SetNextItemWidth(220);
    const char* standard = "Standard \xE2\x80\x94 1 console, 2 players";
    const char* linked = "REZ-Ezav \xE2\x80\x94 2 consoles, 4 players";
    if (ImGui::BeginCombo("##host_lobby_kind", launcher_i18n_text(type == 1 ? linked : standard))) {
      if (combo_entry(launcher_i18n_text(standard), type != 1) && t->set_lobby_type != nullptr)
        t->set_lobby_type(t->context, 0);
      if (combo_entry(launcher_i18n_text(linked), type == 1) && t->set_lobby_type != nullptr)
        t->set_lobby_type(t->context, 1);
      ImGui::EndCombo();
    }
    // Read again because a pick in the combo above may have changed it in this same frame; the
    // console hint and the seat count below then match the new type.
    type = t->lobby_type != nullptr ? t->lobby_type(t->context) : 0;
    if (type == 1) {
      ImGui::SameLine();
      np_text_colored(theme->text_muted, "P1/P2 on console A, P3/P4 on console B");
    }
    // Where lobby types exist, the type decides the seats: 4 for type 1, otherwise 2. This
    // overwrites the value each frame, which is why the player combo below is disabled in that
    // case.
    m->host_max_players = type == 1 ? 4 : 2;
    ImGui::Spacing();
  }
  // room is the limit for the kind of lobby being set up, LAN or online. online_max is worked out
  // separately only for the hint that online play would seat more.
  const int room = launcher_model_netplay_room_max_players(m, m->host_lan_only);
  const int n = std::min(8, room);
  const int online_max = launcher_model_netplay_room_max_players(m, false);
  // There is no choice to offer when the room seats no more than 2 or when the lobby type sets the
  // number.
  const bool fixed = room <= 2 || types;
  // Repeated each frame because the limit depends on the LAN setting: a choice of 6 drops to 4 as
  // soon as the room allows only 4.
  m->host_max_players = std::min(std::clamp(m->host_max_players, 2, 8), room);
  np_text_colored(theme->text, "Max Players");
  ImGui::BeginDisabled(fixed);
  ImGui::SetNextItemWidth(140);
  char preview[8];
  std::snprintf(preview, sizeof preview, "%d", m->host_max_players);
  if (ImGui::BeginCombo("##host_max_players", preview)) {
    for (int k = 2; k <= n; ++k) {
      char item[8];
      std::snprintf(item, sizeof item, "%d", k);
      if (combo_entry(item, k == m->host_max_players)) {
        m->host_max_players = k;
        if (t != nullptr && t->set_room_size != nullptr) {
          // The answer also carries the rollback setting for the new size: 0 turns it off, a
          // positive value turns it on, and a negative one leaves lobby_rollback as it was.
          const int answer = t->set_room_size(t->context, k);
          if (answer >= 0) m->lobby_rollback = answer != 0;
        }
      }
    }
    ImGui::EndCombo();
  }
  ImGui::EndDisabled();
  ImGui::SameLine();
  // Shown only if LAN is what holds the number down. With a LAN limit of 2 and an online limit of
  // 4, it says rooms are 2-player and offers up to 4 online.
  if (m->host_lan_only && !types && n < online_max) {
    ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->text_muted));
    ImGui::Text(launcher_i18n_text("(LAN / Direct IP rooms are %d-player)"), n);
    ImGui::Text(launcher_i18n_text("Host online for up to %d players."), online_max);
    ImGui::PopStyleColor();
  } else if (fixed) {
    np_text_colored(theme->text_muted,
                    types ? (type == 1 ? "(set by lobby type)" : "(one console seats 2)") : "(this game is 2-player)");
  }
  // Needs both the getter and the setter, and is left out for LAN rooms. The checkbox state is
  // fetched from the callback each frame, so the model holds no copy that could drift.
  if (t != nullptr && t->spectators_allowed != nullptr && t->set_spectators_allowed != nullptr && !m->host_lan_only) {
    ImGui::Spacing();
    bool allowed = t->spectators_allowed(t->context) != 0;
    if (ImGui::Checkbox(launcher_i18n_text("Allow Spectators"), &allowed))
      t->set_spectators_allowed(t->context, allowed ? 1 : 0);
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->text_muted));
    ImGui::Text(launcher_i18n_text("up to %d, on top of the players"), 4);
    ImGui::PopStyleColor();
  }
  ImGui::Spacing();
  if (ImGui::BeginTable("##host_lan_conn", 2)) {
    ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthFixed, 300);
    ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 120);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    np_text_colored(theme->text_muted, "Advertised IP Address");
    ImGui::TableSetColumnIndex(1);
    np_text_colored(theme->text_muted, "Port");
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    host_address_cell(m);
    ImGui::TableSetColumnIndex(1);
    ImGui::SetNextItemWidth(-1);
    ImGui::InputText("##host_port", m->preferred_port, sizeof m->preferred_port, ImGuiInputTextFlags_CharsDecimal);
    // True once, when the field loses focus after a change, so the settings are saved once per
    // edit and not on every keystroke.
    if (ImGui::IsItemDeactivatedAfterEdit()) np_save_network_settings(m);
    ImGui::EndTable();
  }
  ImGui::Spacing();
  np_text_colored(theme->text, "Password (optional)");
  ImGui::SetNextItemWidth(430);
  ImGui::InputText("##host_password", m->host_password, sizeof m->host_password, ImGuiInputTextFlags_Password);
  ImGui::Spacing();
  if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(120, 0)) || page_cancel_pressed()) {
    // Clearing the flag is what keeps the dialog closed; CloseCurrentPopup alone would last one
    // frame, since the top of this function opens the popup again while the flag is set.
    m->host_dialog_open = false;
    s_host_create_status[0] = '\0';
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  const bool disc_ok = launcher_model_netplay_disc_ok(m);
  // host_ip can hold the words "Detecting..." or "Unavailable" in place of an address, so a
  // non-empty field isn't enough. The port has to lie within 1 to 65535, and the disc has to pass
  // as well.
  const bool can = np_decimal_in(m->preferred_port, 1, 65535) > 0 && m->host_ip[0] != '\0' &&
                   std::strcmp(m->host_ip, "Unavailable") != 0 && std::strcmp(m->host_ip, "Detecting...") != 0 &&
                   disc_ok;
  ImGui::BeginDisabled(!can);
  if (ImGui::Button(launcher_i18n_text("Create Lobby"), ImVec2(150, 0))) create_lobby(m, t);
  ImGui::EndDisabled();
  // Refers to the last item drawn, so it must stay right behind the Create button. Without
  // AllowWhenDisabled a disabled button reports no hover, and the reason would never appear.
  if (!disc_ok && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    focus_tooltip("%s", m->disc_netplay_hint[0] != '\0'
                            ? m->disc_netplay_hint
                            : launcher_i18n_text("Mount the supported .cue dump for netplay."));
  if (s_host_create_status[0] != '\0') warn_wrapped(theme, s_host_create_status, 500);
  ImGui::EndPopup();
}

// Draws two popups in turn. "Automatch" is opened by the model's flag and picks a queue; "Match
// found" follows automatch_state and is handled on every frame, whether or not the first one is
// open.
void draw_netplay_automatch_modal(LauncherModel* m, const LauncherTheme* theme) {
  const TrelkLauncherCNetplayCallbacks* t = table_of(m);
  if (t == nullptr || theme == nullptr) return;
  if (m->automatch_open && !ImGui::IsPopupOpen("Automatch")) ImGui::OpenPopup("Automatch");
  centre_next();
  if (ImGui::BeginPopupModal("Automatch", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460);
    ImGui::TextUnformatted(launcher_i18n_text(
        "Pick a queue. The server owns these settings for the whole match -- both players agreed to them by queueing "
        "here, so neither side can change them once a pair is found."));
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    const int count = t->queue_count != nullptr ? t->queue_count(t->context) : 0;
    // At most 64 queues are listed, and one that answers 0 is skipped without ending the loop.
    for (int i = 0; i < count && i < 64 && t->get_queue != nullptr; ++i) {
      TrelkLauncherCNetplayQueue q{};
      if (t->get_queue(t->context, i, &q) == 0) continue;
      // The callback fills fixed-size fields, so each one is ended by hand before it is read as a
      // string.
      q.id[sizeof q.id - 1] = q.name[sizeof q.name - 1] = '\0';
      q.description[sizeof q.description - 1] = q.release[sizeof q.release - 1] = '\0';
      ImGui::PushID(i);
      // A queue without a name shows its id on the button. The id, not the name, is what goes to
      // np_automatch_queue.
      if (ImGui::Button(q.name[0] != '\0' ? q.name : q.id, ImVec2(280, 34))) {
        np_automatch_queue(m, q.id);
        m->automatch_open = false;
        ImGui::CloseCurrentPopup();
      }
      if (q.description[0] != '\0') muted_wrapped(theme, q.description, 460);
      if (q.release[0] != '\0') {
        ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->text_muted));
        ImGui::Text(launcher_i18n_text("Release %s"), q.release);
        ImGui::PopStyleColor();
      }
      ImGui::Spacing();
      ImGui::PopID();
    }
    if (count <= 0) warn_wrapped(theme, launcher_i18n_text("This server has no automatch queues."), 460);
    if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(120, 0)) || page_cancel_pressed()) {
      m->automatch_open = false;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  const int state = t->automatch_state != nullptr ? t->automatch_state(t->context) : 0;
  // Only states 2 and 3 have a match to show. Any other state clears the shown flag, so the next
  // match opens the popup afresh, and closes a popup still on screen. The Begin is needed for
  // that, as CloseCurrentPopup acts on the popup being drawn.
  if (state != 2 && state != 3) {
    m->automatch_found_shown = false;
    if (ImGui::IsPopupOpen("Match found") && ImGui::BeginPopupModal("Match found")) {
      ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
    return;
  }
  // Opens the popup once per match. Going from state 2 to 3 leaves the flag set, so the same popup
  // stays and only its content changes.
  if (!m->automatch_found_shown) {
    m->automatch_found_shown = true;
    ImGui::OpenPopup("Match found");
  }
  centre_next();
  if (!ImGui::BeginPopupModal("Match found", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  // Starts zeroed, so the strings are empty if get_match is absent or answers 0; the popup then
  // falls back to general wording.
  TrelkLauncherCNetplayMatch match{};
  const bool details = t->get_match != nullptr && t->get_match(t->context, &match) != 0;
  match.opponent[sizeof match.opponent - 1] = match.opponent_handle[sizeof match.opponent_handle - 1] = '\0';
  match.country[sizeof match.country - 1] = match.queue_name[sizeof match.queue_name - 1] = '\0';
  if (details) {
    np_draw_country_flag(theme, match.country);
    ImGui::TextUnformatted(match.opponent[0] != '\0' ? match.opponent : launcher_i18n_text("Opponent"));
    ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->text_muted));
    if (match.opponent_handle[0] != '\0') ImGui::Text("@%s", match.opponent_handle);
    ImGui::Spacing();
    if (match.queue_name[0] != '\0') ImGui::Text(launcher_i18n_text("Queue: %s"), match.queue_name);
    // A negative latency means it isn't known; 0 is shown as a real value.
    if (match.latency_ms >= 0) {
      ImGui::Text(launcher_i18n_text("Estimated latency: ~%d ms"), match.latency_ms);
    } else {
      ImGui::TextUnformatted(launcher_i18n_text("Estimated latency: unknown"));
    }
    ImGui::PopStyleColor();
    ImGui::Spacing();
  } else {
    ImGui::TextUnformatted(launcher_i18n_text("An opponent is ready."));
    ImGui::Spacing();
  }
  // In state 3 the player's answer is in and the popup waits for the other side, so it has no
  // buttons. State 2 offers Accept and Decline.
  if (state == 3) {
    ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->accent2));
    ImGui::Text(launcher_i18n_text("Waiting for %s to accept..."),
                details && match.opponent[0] != '\0' ? match.opponent : launcher_i18n_text("the other player"));
    ImGui::PopStyleColor();
    ImGui::Spacing();
    np_text_colored(theme->text_muted, "If they decline you go back to the front of the queue, not the back.");
  } else {
    if (details) {
      // The countdown turns to the warning colour at 5 seconds: 6 is still drawn in the normal
      // one.
      ImGui::PushStyleColor(ImGuiCol_Text, np_vec(match.seconds_to_expiry > 5 ? theme->text : theme->warn));
      ImGui::Text(launcher_i18n_text("Auto-declines in %ds"), match.seconds_to_expiry);
      ImGui::PopStyleColor();
    }
    ImGui::Spacing();
    // Neither button closes the popup. It stays until automatch_state reports something other than
    // 2 or 3, or changes to the waiting text at 3.
    if (ImGui::Button(launcher_i18n_text("Accept"), ImVec2(140, 34)) && t->answer_match != nullptr)
      t->answer_match(t->context, 1);
    ImGui::SameLine();
    if (ImGui::Button(launcher_i18n_text("Decline"), ImVec2(140, 34)) && t->answer_match != nullptr)
      t->answer_match(t->context, 0);
    np_text_colored(theme->text_muted, "Declining or letting this lapse puts you on a short queue cooldown.");
  }
  ImGui::EndPopup();
}

// Prepares the fields and sets the flag; the popup itself opens when draw_netplay_player_modal
// next runs. The old error is cleared here so it doesn't carry over.
void np_open_name_modal(LauncherModel* m) {
  if (m == nullptr) return;
  const TrelkLauncherCNetplayCallbacks* t = table_of(m);
  // Signin state 2 means signed in. Only then is the account's name asked for; if it is null or
  // empty, the field starts with the name from the settings.
  const char* account =
      t != nullptr && t->signin_state != nullptr && t->account_name != nullptr && t->signin_state(t->context) == 2
          ? t->account_name(t->context)
          : nullptr;
  np_put(m->name_dialog_edit, account != nullptr && account[0] != '\0' ? account : m->settings.netplay_name);
  m->name_dialog_error[0] = '\0';
  m->name_dialog_open = true;
}

void draw_netplay_player_modal(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr) return;
  const TrelkLauncherCNetplayCallbacks* t = table_of(m);
  if (m->name_dialog_open && !ImGui::IsPopupOpen("Player Name")) ImGui::OpenPopup("Player Name");
  centre_next();
  if (!ImGui::BeginPopupModal("Player Name", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  // Stays false where sign-in isn't offered. It picks the field's caption and, on Save, whether
  // the name goes to the account or to the local settings.
  bool signed_in = false;
  if (t != nullptr && t->signin_state != nullptr && t->signin_available != nullptr &&
      t->signin_available(t->context) != 0) {
    // The state selects the block: 2 is signed in, 1 is waiting for the browser, and anything else
    // offers the button, with 3 also showing an error.
    const int state = t->signin_state(t->context);
    if (state == 2) {
      signed_in = true;
      np_text_colored(theme->text_muted, "Signed in as");
      ImGui::SameLine(0, 6);
      const char* account = t->account_name != nullptr ? t->account_name(t->context) : nullptr;
      char shown[128];
      emoji_display(account != nullptr && account[0] != '\0' ? account : launcher_i18n_text("Signed in"), shown,
                    sizeof shown);
      ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->good));
      ImGui::TextUnformatted(shown);
      ImGui::PopStyleColor();
      const char* handle = t->account_handle != nullptr ? t->account_handle(t->context) : nullptr;
      if (handle != nullptr && handle[0] != '\0') {
        ImGui::SameLine(0, 6);
        ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->text_muted));
        ImGui::Text("@%s", handle);
        ImGui::PopStyleColor();
      }
      if (ImGui::Button(launcher_i18n_text("Sign out"), ImVec2(120, 0))) {
        if (t->sign_out != nullptr) t->sign_out(t->context);
        m->name_dialog_error[0] = '\0';
      }
    } else if (state == 1) {
      np_text_colored(theme->accent2, "Waiting for Discord\xE2\x80\xA6");
      muted_wrapped(theme, "Finish signing in on the page that opened in your browser, then come back here.", 360);
    } else {
      muted_wrapped(theme,
                    "Sign in with Discord so your name is yours across sessions. Online play requires sign-in; LAN "
                    "does not.",
                    360);
      if (ImGui::Button(launcher_i18n_text("Sign in with Discord"), ImVec2(200, 0))) {
        // Nonzero means the sign-in didn't start. That message goes to name_dialog_error and shows
        // under the name field, while a sign-in that fails later is read from signin_error in
        // state 3.
        if (t->begin_signin != nullptr && t->begin_signin(t->context) != 0) {
          const char* error = t->signin_error != nullptr ? t->signin_error(t->context) : nullptr;
          np_put(m->name_dialog_error, error != nullptr && error[0] != '\0' ? error : "Could not start the sign-in.");
        } else {
          m->name_dialog_error[0] = '\0';
        }
      }
      const char* error = state == 3 && t->signin_error != nullptr ? t->signin_error(t->context) : nullptr;
      if (error != nullptr && error[0] != '\0') warn_wrapped(theme, error, 360);
    }
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
  }
  np_text_colored(theme->text_muted, signed_in ? "Display name (other players see this)" : "Player name");
  ImGui::SetNextItemWidth(320);
  bool enter = false;
  // With EnterReturnsTrue the call returns true on Enter and not on each edit, so the check below
  // asks IsItemEdited to notice typing and clear the error.
  if (ImGui::InputText("##player_name", m->name_dialog_edit, sizeof m->name_dialog_edit,
                       ImGuiInputTextFlags_EnterReturnsTrue)) {
    enter = true;
  }
  if (ImGui::IsItemEdited()) {
    m->name_dialog_error[0] = '\0';
  } else if (m->name_dialog_error[0] != '\0') {
    warn_wrapped(theme, m->name_dialog_error, 320);
  }
  ImGui::Spacing();
  if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(120, 0)) || page_cancel_pressed()) {
    // Cancel depends on whether a name exists. With one, the field goes back to it and the dialog
    // just closes. Without one, the player is sent to the dashboard, and name_dialog_initialised
    // is reset.
    const char* name = np_effective_name(m);
    if (name[0] != '\0') {
      np_put(m->name_dialog_edit, name);
      m->name_dialog_open = false;
      m->name_dialog_error[0] = '\0';
    } else {
      m->name_dialog_edit[0] = '\0';
      m->name_dialog_error[0] = '\0';
      m->name_dialog_open = false;
      m->name_dialog_initialised = false;
      launcher_model_set_view(m, kViewDashboard);
    }
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  ImGui::BeginDisabled(m->name_dialog_edit[0] == '\0');
  const bool save = ImGui::Button(launcher_i18n_text("Save"), ImVec2(120, 0));
  ImGui::EndDisabled();
  // Enter bypasses the disabled Save button, so the empty check is made again here.
  if ((save || enter) && m->name_dialog_edit[0] != '\0') {
    const char* text = m->name_dialog_edit;
    // check_name comes first for both paths, and nonzero means refused. A missing callback accepts
    // the name.
    bool rejected = t != nullptr && t->check_name != nullptr && t->check_name(t->context, text) != 0;
    if (!rejected && signed_in) {
      // For an account, the server-side name is set first, and set_player_name follows only if
      // that was accepted. The name in the local settings isn't touched.
      rejected = t->set_account_name != nullptr && t->set_account_name(t->context, text) != 0;
      if (!rejected && t->set_player_name != nullptr) t->set_player_name(t->context, text);
    } else if (!rejected) {
      // Must be built before netplay_name is overwritten, as it tells a default lobby name from
      // one the host typed. Going from "Red" to "Blue" turns "Red's Lobby" into "Blue's Lobby",
      // while "Friday games" stays.
      char old_default[96];
      std::snprintf(old_default, sizeof old_default, "%s's Lobby", m->settings.netplay_name);
      np_put(m->settings.netplay_name, text);
      if (m->host_lobby_name[0] == '\0' || std::strcmp(m->host_lobby_name, old_default) == 0)
        std::snprintf(m->host_lobby_name, sizeof m->host_lobby_name, "%s's Lobby", np_effective_name(m));
      if (t != nullptr && t->set_player_name != nullptr) t->set_player_name(t->context, m->settings.netplay_name);
    }
    // A refusal keeps the dialog and the typed text, so the player can change it; editing the
    // field clears the message.
    if (rejected) {
      np_put(m->name_dialog_error, "That name can't be used. Please pick another one.");
    } else {
      m->name_dialog_open = false;
      m->name_dialog_error[0] = '\0';
      ImGui::CloseCurrentPopup();
    }
  }
  ImGui::EndPopup();
}

// report_open asks for the popup, and the model also holds the message id, name, reason and note,
// so what was entered survives from frame to frame and after a failed send.
void draw_netplay_report_modal(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr) return;
  const TrelkLauncherCNetplayCallbacks* t = table_of(m);
  if (m->report_open && !ImGui::IsPopupOpen("Report Message")) ImGui::OpenPopup("Report Message");
  centre_next();
  ImGui::SetNextWindowSize(ImVec2(520, 0));
  if (!ImGui::BeginPopupModal("Report Message", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  np_text_colored(theme->text_muted, "Reporting a message from");
  ImGui::SameLine(0, 5);
  char shown[96];
  // The name sits in a fixed-size field, so it is ended before emoji_display reads it.
  m->report_name[sizeof m->report_name - 1] = '\0';
  emoji_display(m->report_name, shown, sizeof shown);
  ImGui::TextUnformatted(shown);
  ImGui::Spacing();
  // Brings a stray index back to the first reason before it is used on kReasons, both for the
  // preview and for the code that is sent.
  if (m->report_reason < 0 || m->report_reason > 6) m->report_reason = 0;
  np_text_colored(theme->text_muted, "Reason");
  ImGui::SetNextItemWidth(260);
  if (ImGui::BeginCombo("##report_reason", launcher_i18n_text(kReasons[m->report_reason].label))) {
    for (int i = 0; i < 7; ++i)
      if (combo_entry(launcher_i18n_text(kReasons[i].label), i == m->report_reason)) m->report_reason = i;
    ImGui::EndCombo();
  }
  ImGui::Spacing();
  np_text_colored(theme->text_muted, "Anything to add (optional)");
  ImGui::SetNextItemWidth(460);
  ImGui::InputTextWithHint("##report_note", launcher_i18n_text("What happened, in a sentence"), m->report_note,
                           sizeof m->report_note);
  ImGui::Spacing();
  muted_wrapped(theme,
                "The server already has the message and records its own copy, along with a little of the "
                "conversation around it. Nothing is sent from here except the reason and your note.",
                460);
  if (m->report_error[0] != '\0') {
    ImGui::Spacing();
    warn_wrapped(theme, m->report_error, 460);
  }
  ImGui::Spacing();
  if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(120, 0)) || page_cancel_pressed()) {
    m->report_open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  m->report_message_id[sizeof m->report_message_id - 1] = '\0';
  // Sending needs the callback and a message id; an empty id leaves the button greyed out.
  const bool can = t != nullptr && t->report_message != nullptr && m->report_message_id[0] != '\0';
  ImGui::BeginDisabled(!can);
  // Testing can again keeps the call through t behind its null check and not only behind the
  // disabled state of the button.
  if (ImGui::Button(launcher_i18n_text("Send Report"), ImVec2(150, 0)) && can) {
    // Nonzero is a failure: the dialog stays open with the error, and reason and note are kept for
    // another try.
    if (t->report_message(t->context, m->report_message_id, 1, kReasons[m->report_reason].code, m->report_note) != 0) {
      np_put(m->report_error, "Could not send the report. Are you still connected?");
    } else {
      m->report_open = false;
      ImGui::CloseCurrentPopup();
      // The popup is closing, so the confirmation goes to netplay_status. CloseCurrentPopup
      // doesn't leave the function, and EndDisabled and EndPopup below still have to run.
      np_put(m->netplay_status, "Report sent to the moderation queue.");
    }
  }
  ImGui::EndDisabled();
  ImGui::EndPopup();
}
