// The dialogs drawn over any page, in a fixed order. Each is a modal popup open exactly while its model
// flag (or the built-in browser) says so; its buttons call the model or the host and clear the flag,
// and a dialog whose flag reads false at the end of its content closes in that frame.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/api/netplay.hpp"
#include "launcher/model/model.hpp"
#include "launcher/moderation/moderation.hpp"
#include "launcher/net/udp_port.hpp"
#include "launcher/screens/frame/join_rules.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/widgets/dialog_place.hpp"
#include "launcher/screens/widgets/emoji_text.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

namespace {

// Text passed through here goes to the launcher's translation lookup. Strings handed straight to
// ImGui in this file, such as the dialog titles given to `begin_modal`, are shown as written.
const char* tr(const char* text) { return launcher_i18n_text(text); }
ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// The colour is pushed and popped around one item, so it cannot leak into the next widget.
// `TextUnformatted` matters because callers pass paths and status texts: a percent sign in them is
// printed, not read as a format.
void coloured(const ZavColor& colour, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, vec(colour));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

// ImGui takes the wrap position as an x inside the window, not as a width, so the cursor's x is
// added. With the cursor at 8 and a width of 460, lines break at 468.
void wrapped(const char* text, float width) {
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
}

void wrapped_coloured(const ZavColor& colour, const char* text, float width) {
  ImGui::PushStyleColor(ImGuiCol_Text, vec(colour));
  wrapped(text, width);
  ImGui::PopStyleColor();
}

// The dummy is an item of its own, so the style's item spacing is added to `pixels`: the visible
// distance is somewhat larger than the number passed.
void gap(float pixels) { ImGui::Dummy(ImVec2(0, pixels)); }

// Opens the popup while `open` holds and begins it, centred on the window; `width` above 0 fixes
// the width. `closable` gives the title bar a close button that clears `*close_flag`.
bool begin_modal(const char* title, bool open, float width = 0, bool* close_flag = nullptr) {
  // The title is also the popup's id, so the same string has to reach all the ImGui calls here.
  // Testing `IsPopupOpen` first means a flag that stays true opens the popup once instead of
  // asking again in each frame.
  if (open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  centre_next_dialog(title);
  // Equal minimum and maximum widths pin the width, while the height runs from 0 to `FLT_MAX` and
  // still follows the content. This has to come before the begin call, which consumes the settings
  // for the next window.
  if (width > 0) ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, FLT_MAX));
  bool keep = true;
  if (!ImGui::BeginPopupModal(title, close_flag != nullptr ? &keep : nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    // A click on the title bar's close button makes `BeginPopupModal` end the popup itself and
    // return false, so the caller's flag has to be cleared on this path too. Otherwise the next
    // frame would find it set and open the dialog again.
    if (close_flag != nullptr && !keep) *close_flag = false;
    return false;
  }
  if (close_flag != nullptr && !keep) *close_flag = false;
  return true;
}

// Pairs with a `begin_modal` that returned true, and must not be called after one that returned
// false. The close request comes before `EndPopup` because it acts on the popup currently being
// drawn.
void end_modal(bool still_open) {
  if (!still_open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

// The name is edited in place in the model. Availability is tested both on opening and at the end,
// so the dialog also closes when custom content stops being available while it is up.
void draw_custom_content_import(LauncherModel* m, const LauncherTheme& th) {
  const bool available = launcher_model_custom_content_available(m);
  if (!begin_modal("Import custom content", available && m->content_dialog_open, 520, &m->content_dialog_open)) {
    return;
  }
  ImGui::TextUnformatted(tr("Content name"));
  // Focus is set only in the frame the dialog appears. Setting it in each frame would pull the
  // keyboard back from the buttons.
  if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
  ImGui::SetNextItemWidth(-1);
  ImGui::InputText("##content_name", m->content_name, sizeof m->content_name);
  coloured(th.text_muted, m->content_pick_path);
  ImGui::TextUnformatted(tr("This content will be checked before anything is installed."));
  // Import is blocked while an import is already running and while the name is empty, since the
  // name goes into the import call below.
  ImGui::BeginDisabled(launcher_model_custom_content_busy(m) || m->content_name[0] == '\0');
  // Only a result of 1 clears the flag. With another result the dialog stays up, so the user can
  // read `content_error` below the buttons and try again.
  if (ImGui::Button(tr("Import"), ImVec2(120, 34)) &&
      launcher_model_custom_content_import(m, m->content_pick_type, m->content_pick_path, m->content_name) == 1) {
    m->content_dialog_open = false;
  }
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 34)) || page_cancel_pressed()) m->content_dialog_open = false;
  if (m->content_error[0] != '\0') coloured(th.warn, m->content_error);
  end_modal(available && m->content_dialog_open);
}

// The BIOS dialogs' sentence, selection line and status (`play`: the "not ready to Play" dialog).
void draw_bios_text(const LauncherModel* m, const LauncherTheme& th, bool play, float width) {
  const char* text;
  if (launcher_model_bios_prepare_available(m)) {
    text = launcher_model_bios_prepare_note(m);
  } else if (launcher_model_bundled_bios_offered(m)) {
    text = play ? "The selected retail BIOS is not compiled into this build. Generate & rebuild with it (same disc "
                  "and toolchain), switch to OpenBIOS to Play without rebuilding, or cancel and keep the current "
                  "selection."
                : "This retail BIOS is not compiled into the current build yet. Generate & rebuild will emit its "
                  "BIOS C and rebuild the game binary with your current disc and toolchain. OpenBIOS switches "
                  "never need this \xE2\x80\x94 use Use OpenBIOS instead.";
  } else {
    text = play ? "The selected retail BIOS is not compiled into this build. Generate & rebuild with it (same disc "
                  "and toolchain), or cancel and keep the current selection."
                : "This retail BIOS is not compiled into the current build yet. Generate & rebuild will emit its "
                  "BIOS C and rebuild the game binary with your current disc and toolchain.";
  }
  // The host's note may be null, which shows as an empty line of text.
  wrapped(text != nullptr ? text : "", width);
  gap(8);
  // The Play dialog is about the BIOS already in the settings, the switch dialog about the one
  // still waiting for an answer. An empty path stands for OpenBIOS in both.
  const char* chosen = play ? m->settings.bios_path : m->pending_bios_path;
  if (chosen[0] == '\0') {
    coloured(th.text_muted, play ? "Current selection: OpenBIOS" : "Selected: OpenBIOS");
  } else {
    coloured(th.text_muted, play ? "Current selection:" : "Selected:");
    wrapped(chosen, width);
  }
  if (m->bios_status[0] != '\0') {
    gap(6);
    wrapped_coloured(th.warn, m->bios_status, width);
  }
  gap(12);
}

// The generate button of the BIOS dialogs; true when pressed.
bool draw_bios_generate(const LauncherModel* m) {
  if (launcher_model_bios_prepare_available(m)) {
    const char* caption = launcher_model_bios_prepare_button(m);
    return ImGui::Button(caption != nullptr ? caption : "", ImVec2(200, 32));
  }
  const bool has_job = m->disc_prepare != nullptr || m->rebuild != nullptr;
  const bool enabled = m->rom_loaded && m->rom_path[0] != '\0' && has_job;
  ImGui::BeginDisabled(!enabled);
  const bool pressed = ImGui::Button("Generate & rebuild\xE2\x80\xA6", ImVec2(200, 32));
  ImGui::EndDisabled();
  // ImGui reports no hover on a disabled item unless asked to, so without this flag the
  // explanation would not show in the one state that needs it. A missing job is named before a
  // missing disc, because choosing a disc would not help without a job.
  if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    focus_tooltip("%s", !has_job ? "Generate is unavailable (project/SDK not found).\nLaunch from Torvane "
                                   "Launcher, or run the game from its source tree (src/current)."
                        : !m->rom_loaded || m->rom_path[0] == '\0' ? "Select a disc image first"
                                                                   : "Generate is unavailable.");
  }
  return pressed && enabled;
}

// The buttons leave `bios_confirm_open` to the model calls. It is read again at the end, so a call
// that clears it closes the dialog in the same frame and one that leaves it set keeps the dialog
// up.
void draw_bios_switch(LauncherModel* m, const LauncherTheme& th) {
  if (!begin_modal("Switch BIOS?", m->bios_confirm_open)) return;
  draw_bios_text(m, th, false, 420);
  if (draw_bios_generate(m)) launcher_model_bios_confirm_accept(m);
  if (launcher_model_bundled_bios_offered(m)) {
    ImGui::SameLine();
    if (ImGui::Button("Use OpenBIOS", ImVec2(130, 32))) {
      // The pending question is cancelled before the new request is made, so the cancel cannot
      // undo anything the request sets. The empty path is the one shown as OpenBIOS in the dialog
      // text.
      launcher_model_bios_confirm_cancel(m);
      launcher_model_request_bios_path(m, "");
    }
  }
  ImGui::SameLine();
  if (ImGui::Button("Cancel", ImVec2(100, 32)) || page_cancel_pressed()) launcher_model_bios_confirm_cancel(m);
  end_modal(m->bios_confirm_open);
}

// Works like the switch dialog, but on `bios_play_prompt_open` and with its own model calls for
// each answer; the selection shown is the one in the settings, not a pending one.
void draw_bios_play(LauncherModel* m, const LauncherTheme& th) {
  if (!begin_modal("BIOS not ready to Play", m->bios_play_prompt_open)) return;
  draw_bios_text(m, th, true, 440);
  if (draw_bios_generate(m)) launcher_model_bios_play_generate(m);
  if (launcher_model_bundled_bios_offered(m)) {
    ImGui::SameLine();
    if (ImGui::Button("Use OpenBIOS", ImVec2(130, 32))) launcher_model_bios_play_use_openbios(m);
  }
  ImGui::SameLine();
  if (ImGui::Button("Cancel", ImVec2(100, 32)) || page_cancel_pressed()) launcher_model_bios_play_cancel(m);
  end_modal(m->bios_play_prompt_open);
}

// The words of one rebuild question. The record holds bare pointers and owns nothing, so the
// strings must outlive the drawing of the dialog. A null `note` leaves that paragraph out; `text`,
// `warning` and `accept` are used without a test.
struct BuildConfirm {
  const char* title;
  const char* text;
  const char* warning;
  const char* note;
  const char* accept;
  float accept_width;
};

// `open` arrives by value, so a press is remembered in `still_open` to close the popup in this
// frame. The accept and cancel functions have to clear the model flag behind `open`; if it stayed
// set, `begin_modal` would open the question again in the next frame.
void draw_build_confirm(LauncherModel* m, const LauncherTheme& th, const BuildConfirm& c, bool open,
                        void (*accept)(LauncherModel*), void (*cancel)(LauncherModel*)) {
  if (!begin_modal(c.title, open)) return;
  wrapped(c.text, 460);
  gap(8);
  wrapped_coloured(th.warn, c.warning, 460);
  gap(6);
  if (c.note != nullptr) wrapped_coloured(th.text_muted, c.note, 460);
  gap(12);
  bool still_open = true;
  if (ImGui::Button(c.accept, ImVec2(c.accept_width, 32))) {
    accept(m);
    still_open = false;
  }
  ImGui::SameLine();
  if (ImGui::Button("Cancel", ImVec2(100, 32)) || page_cancel_pressed()) {
    cancel(m);
    still_open = false;
  }
  // A long rebuild starts only when asked for: the dialog opens on Cancel, as the other questions do.
  ImGui::SetItemDefaultFocus();
  end_modal(still_open);
}

constexpr BuildConfirm kPgoConfirm{
    "Optimize FMV Playback?",
    "This will rebuild an instrumented binary, run the intro FMV in PGO training mode (video window open "
    "\xE2\x80\x94 do not close or interact with it), then rebuild the game with those profiles. Existing generated C "
    "is reused; the setup wizard is not run.",
    "Expect several minutes. Keep this launcher open until training finishes, then the optimized binary relaunches.",
    "Each peer may run this independently for rollback netplay. Digests must still match.",
    "Start training",
    160,
};

// The optimisation's question in the host's words where it gives them (without the note on netplay peers,
// which is the FMV optimisation's).
BuildConfirm pgo_confirm(const LauncherModel* m) {
  const TrelkLauncherCJobWords& words = m->pgo_words;
  if (words.title == nullptr || words.confirm_text == nullptr) return kPgoConfirm;
  // The returned record points into this string, so it is static to outlive the call. The next
  // call rewrites it, which makes an earlier record's title stale: use the record at once, as
  // `draw_modal_stack` does.
  static std::string title;
  title = std::string(words.title) + "?";
  const char* warning = words.confirm_warning != nullptr ? words.confirm_warning : kPgoConfirm.warning;
  return {title.c_str(), words.confirm_text, warning, nullptr, kPgoConfirm.accept, kPgoConfirm.accept_width};
}

constexpr BuildConfirm kFmvTimingConfirm{
    "Apply FMV Timing Opt?",
    "This regenerates game C from game.toml (including load_charge_batch for VLC leaves), then rebuilds. It does "
    "not disable load-delay and does not run PGO training.",
    "Expect a few minutes for generate + rebuild. The launcher will relaunch the new binary when done.",
    "Both peers need the same load_charge_batch setting for matching rollback digests.",
    "Generate & rebuild",
    180,
};

// The picker state in `g_picker` is shared with the setup wizard and the card manager. Requests
// marked as theirs are left alone here, otherwise the same list would be drawn a second time in
// this dialog.
void draw_builtin_picker(LauncherModel* m, const LauncherTheme& th) {
  const bool open = g_picker.open && !g_picker.from_setup && !g_picker.in_card_manager;
  if (open && !ImGui::IsPopupOpen("###builtin_picker_modal")) ImGui::OpenPopup("###builtin_picker_modal");
  // The position is set in every frame and the window cannot be moved, so the picker stays centred
  // when the launcher window is resized or the list changes height.
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // 720 wide, or the window's width less a margin where the window is narrower.
  const float width = std::min(720.0f, ImGui::GetMainViewport()->Size.x - 16.0f);
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, FLT_MAX));
  // The title bar names the request, as the other dialogs' bars do; the id stays one for every title.
  char title[sizeof g_picker.title + 32];
  std::snprintf(title, sizeof title, "%s###builtin_picker_modal", g_picker.title);
  if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) {
    return;
  }
  // When the request has gone but the popup is still up, the contents are skipped and the line
  // below closes it. The state is read afresh there because drawing the contents can end the
  // request.
  if (open) draw_builtin_rom_picker_contents(m, th, true);
  end_modal(g_picker.open && !g_picker.from_setup && !g_picker.in_card_manager);
}

// Shared by the questions with two answers. The cancel key counts as `no`, and either answer
// closes the popup in this frame. As with the build questions, the callback has to clear the flag
// passed as `open`, or the question returns in the next frame.
void draw_yes_no(const char* title, bool open, const char* text, const char* no, float no_width, const char* yes,
                 float yes_width, LauncherModel* m, void (*on_no)(LauncherModel*), void (*on_yes)(LauncherModel*)) {
  if (!begin_modal(title, open)) return;
  // On one line where the window has room for it, else wrapped to the window less a margin.
  const float room = ImGui::GetMainViewport()->Size.x - 16.0f - 2.0f * ImGui::GetStyle().WindowPadding.x;
  wrapped(text, std::max(1.0f, std::min(ImGui::CalcTextSize(text).x, room)));
  gap(8);
  bool still_open = true;
  if (ImGui::Button(tr(no), ImVec2(fitted_button_width(tr(no), no_width), 0)) || page_cancel_pressed()) {
    on_no(m);
    still_open = false;
  }
  ImGui::SameLine();
  if (ImGui::Button(tr(yes), ImVec2(fitted_button_width(tr(yes), yes_width), 0))) {
    on_yes(m);
    still_open = false;
  }
  end_modal(still_open);
}

// Gives an empty string, not null, when netplay is off or the host offers no lobby server, so the
// result can go straight into a `%s`.
const char* current_server(const LauncherModel* m) {
  const TrelkLauncherCNetplayCallbacks* t = m->netplay;
  if (!m->netplay_available || t == nullptr || t->current_lobby_url == nullptr) return "";
  const char* url = t->current_lobby_url(t->context);
  return url != nullptr ? url : "";
}

// The field edits `m->lobby_url` directly, so the old value is lost while typing. Cancel therefore
// asks the host for the server in use and writes it back.
void draw_network_settings(LauncherModel* m, const LauncherTheme& th) {
  if (!begin_modal("Network Settings", m->network_settings_open, 520)) return;
  coloured(th.text_muted, "Lobby server URL");
  ImGui::SetNextItemWidth(440);
  const bool entered =
      ImGui::InputText("##lobby_server_url", m->lobby_url, sizeof m->lobby_url, ImGuiInputTextFlags_EnterReturnsTrue);
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0)) || page_cancel_pressed()) {
    std::snprintf(m->lobby_url, sizeof m->lobby_url, "%s", current_server(m));
    m->network_settings_open = false;
  }
  ImGui::SameLine();
  ImGui::BeginDisabled(m->lobby_url[0] == '\0');
  const bool save = ImGui::Button(tr("Save"), ImVec2(120, 0));
  ImGui::EndDisabled();
  // Enter in the text field gets past the disabled Save button, so the empty URL is tested again
  // here. The host is given the new address before the settings are saved and before the connect
  // call, so that the connect does not run ahead of the change.
  if ((save || entered) && m->lobby_url[0] != '\0') {
    const TrelkLauncherCNetplayCallbacks* t = m->netplay;
    if (m->netplay_available && t != nullptr && t->set_lobby_url != nullptr) t->set_lobby_url(t->context, m->lobby_url);
    np_save_network_settings(m);
    np_connect_and_list(m);
    m->network_settings_open = false;
  }
  end_modal(m->network_settings_open);
}

// The guest's bind text; false with the status set when no port near 7778 is free.
bool prepare_bind(LauncherModel* m, char (&bind)[64]) {
  if (launcher_udp_prepare_guest_bind(bind, sizeof bind) >= 0) return true;
  std::snprintf(m->netplay_status, sizeof m->netplay_status, "%s", "No free UDP port near 7778. Try again.");
  return false;
}

void enter_lan_room(LauncherModel* m, const char* address) {
  const char* host = address + 4;
  const std::size_t n = strnlen(host, sizeof m->lan_address - 1);
  std::memcpy(m->lan_address, host, n);
  m->lan_address[n] = '\0';
  m->in_lan_lobby = true;
}

// Joins the row picked in the lobby list. The room fields of the model are written only after the
// host reports success, so a failed join changes just the status text and leaves the password
// dialog open for another try.
void join_selected_lobby(LauncherModel* m) {
  const TrelkLauncherCNetplayCallbacks* t = m->netplay;
  if (t == nullptr || t->get_lobby == nullptr || t->join_lobby == nullptr) return;
  TrelkLauncherCNetplayLobby lobby{};
  // The record is fetched afresh by index at the moment of joining. A result of 0 means there is
  // no such row, and the join is dropped without a message.
  if (t->get_lobby(t->context, m->selected_lobby, &lobby) == 0) return;
  // The host writes these texts; they are read only up to the record's own bounds.
  lobby.id[sizeof lobby.id - 1] = '\0';
  lobby.name[sizeof lobby.name - 1] = '\0';
  lobby.country[sizeof lobby.country - 1] = '\0';
  char bind[64];
  if (!prepare_bind(m, bind)) return;
  const int result = t->join_lobby(t->context, &lobby, m->join_password, bind);
  if (result != 0) {
    std::snprintf(m->netplay_status, sizeof m->netplay_status, "%s", join_error_text(result, false));
    return;
  }
  // The id's prefix tells a LAN room from one on the server. For a server room the LAN fields are
  // reset, so an address from an earlier LAN room does not linger.
  const bool lan = std::strncmp(lobby.id, "lan:", 4) == 0;
  if (lan) {
    enter_lan_room(m, lobby.id);
  } else {
    m->in_lan_lobby = false;
    m->lan_address[0] = '\0';
  }
  // A seat count of 0 or 1 is taken as not given, and the model's limit for that kind of room is
  // used; a lobby with 4 seats gives 4.
  m->room_max_players = lobby.seats > 1 ? lobby.seats : launcher_model_netplay_room_max_players(m, lan);
  m->join_lobby_open = false;
  m->netplay_status[0] = '\0';
}

void draw_join_lobby(LauncherModel* m, const LauncherTheme& th) {
  if (!begin_modal("Join Lobby", m->join_lobby_open)) return;
  ImGui::SetNextItemWidth(320);
  ImGui::InputText("Password", m->join_password, sizeof m->join_password, ImGuiInputTextFlags_Password);
  if (m->netplay_status[0] != '\0') coloured(th.warn, m->netplay_status);
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0)) || page_cancel_pressed()) m->join_lobby_open = false;
  ImGui::SameLine();
  if (ImGui::Button(tr("Join"), ImVec2(120, 0)) && m->netplay_available) join_selected_lobby(m);
  end_modal(m->join_lobby_open);
}

// Runs for each character entered in the port field: 0 keeps it and 1 drops it, so `7` stays and
// `-` does not. It does not judge the number's range; `join_direct_allowed` decides whether the
// button can be pressed.
int digits_only(ImGuiInputTextCallbackData* data) { return data->EventChar >= '0' && data->EventChar <= '9' ? 0 : 1; }

// Builds a lobby record by hand for a host that need not be in the list: everything is zero except
// the id, made from the typed address and port. From there it follows the listed join, with the
// room always treated as a LAN room and the seat limit taken from the model.
void join_direct(LauncherModel* m) {
  const TrelkLauncherCNetplayCallbacks* t = m->netplay;
  if (t == nullptr || t->join_lobby == nullptr) return;
  TrelkLauncherCNetplayLobby lobby{};
  if (!join_direct_address(m->join_address, m->join_port, lobby.id, sizeof lobby.id)) {
    // A cut address would reach another host; it is not sent.
    std::snprintf(m->netplay_status, sizeof m->netplay_status, "%s", "That host address is too long.");
    return;
  }
  char bind[64];
  if (!prepare_bind(m, bind)) return;
  const int result = t->join_lobby(t->context, &lobby, m->join_password, bind);
  if (result != 0) {
    std::snprintf(m->netplay_status, sizeof m->netplay_status, "%s", join_error_text(result, true));
    return;
  }
  enter_lan_room(m, lobby.id);
  m->room_max_players = launcher_model_netplay_room_max_players(m, true);
  m->netplay_status[0] = '\0';
  m->join_direct_open = false;
}

// The address, port and password live in the model, so what was typed is still there after a
// failed join, with the reason shown in the status line above the buttons.
void draw_join_direct(LauncherModel* m, const LauncherTheme& th) {
  if (!begin_modal("Join Direct", m->join_direct_open)) return;
  wrapped(
      "Join a LAN/Direct IP lobby by IP (or pick a LAN row from the lobby list after Refresh \xE2\x80\x94 hosts "
      "announce via UDP broadcast). The host must create with LAN/Direct IP Only checked and keep the waiting "
      "room open. Use their LAN IP on the same network, or their Public IP with UDP port-forwarded to the host "
      "PC. Online (Qeln) lobbies: join from the server list instead.",
      480);
  ImGui::SetNextItemWidth(280);
  ImGui::InputText("Host IP", m->join_address, sizeof m->join_address);
  ImGui::SetNextItemWidth(160);
  ImGui::InputText("Port", m->join_port, sizeof m->join_port, ImGuiInputTextFlags_CallbackCharFilter, digits_only);
  ImGui::SetNextItemWidth(280);
  ImGui::InputText("Password (optional)", m->join_password, sizeof m->join_password, ImGuiInputTextFlags_Password);
  if (m->netplay_status[0] != '\0') coloured(th.warn, m->netplay_status);
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0)) || page_cancel_pressed()) m->join_direct_open = false;
  ImGui::SameLine();
  ImGui::BeginDisabled(!join_direct_allowed(m->join_address, m->join_port));
  if (ImGui::Button(tr("Join Direct"), ImVec2(140, 0)) && m->netplay_available) join_direct(m);
  ImGui::EndDisabled();
  end_modal(m->join_direct_open);
}

// The list is read from the moderation store in each frame and no copy is kept, so a change made
// elsewhere shows up in the next frame.
void draw_ignored_blocked(LauncherModel* m, const LauncherTheme& th) {
  if (!begin_modal("Ignored & Blocked", m->moderation_open, 520)) return;
  const int count = trelk_moderation_count();
  if (count < 1) {
    ImGui::TextUnformatted("Nobody is ignored or blocked.");
    coloured(th.text_muted, "Right-click a player's name to add one.");
  } else {
    wrapped_coloured(th.text_muted,
                     "Names are only labels -- the list follows the account, so renaming does not escape it.", 500);
    if (ImGui::BeginTable("##mod_list", 3)) {
      ImGui::TableSetupColumn("Player", ImGuiTableColumnFlags_WidthStretch);
      ImGui::TableSetupColumn("State", ImGuiTableColumnFlags_WidthFixed, 90);
      ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 90);
      ImGui::TableHeadersRow();
      for (int i = 0; i < count; ++i) {
        // Each row starts with empty buffers, and an entry that cannot be read is skipped before
        // `PushID`, which keeps the id stack balanced.
        char id[41] = "", label[65] = "";
        s32 level = 0;
        if (!trelk_moderation_get(i, id, sizeof id, label, sizeof label, &level)) continue;
        // The Remove buttons all carry the same caption; the row index on the id stack is what
        // tells them apart.
        ImGui::PushID(i);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        char shown[256];
        emoji_display(label[0] != '\0' ? label : "(unknown)", shown, sizeof shown);
        ImGui::TextUnformatted(shown);
        ImGui::TableNextColumn();
        if (level == kModerationBlocked) {
          coloured(th.warn, "Blocked");
        } else {
          coloured(th.text_muted, "Ignored");
        }
        ImGui::TableNextColumn();
        const bool removed = ImGui::Button("Remove", ImVec2(84, 0));
        // The id is popped before the removal is handled because the loop may be left right after.
        // A break with the id still pushed would unbalance ImGui's stack.
        ImGui::PopID();
        if (removed) {
          trelk_moderation_set(id, label, kModerationNone);
          // Removing an entry can shift the indices and makes `count` stale, so the loop stops
          // here. The rows after it are missing for one frame and come back in the next.
          break;
        }
      }
      ImGui::EndTable();
    }
  }
  if (ImGui::Button("Close", ImVec2(120, 0)) || page_cancel_pressed()) m->moderation_open = false;
  end_modal(m->moderation_open);
}

// Shows what the model knows about the chosen source and asks before writing a save. The file
// picked with the radio buttons is kept in the model, so the dialog holds no selection of its own
// between frames.
void draw_import_save(LauncherModel* m, const LauncherTheme& th) {
  if (!begin_modal("Import save?", m->save_import_confirm_open, 430)) return;
  const int source = m->save_import_index;
  TrelkLauncherCRomSource game{};
  TrelkLauncherCSaveImport info{};
  // The source may have gone since the dialog was opened. The import is then cancelled and the
  // popup closed in this frame; `end_modal` is still needed because the popup was begun.
  if (!m->save_import_confirm_open || !launcher_model_rom_source_get(m, source, &game) ||
      !launcher_model_save_import_get(m, source, &info)) {
    launcher_model_save_import_cancel(m);
    end_modal(false);
    return;
  }
  // The index is checked against the array's bounds before the read; outside them the choice is 0.
  const int choice = source >= 0 && source < kLauncherMaxRomSources ? m->save_import_choice[source] : 0;
  // With a single file there is nothing to choose, so the radio buttons are left out.
  if (info.file_count > 1 && info.files != nullptr) {
    for (int i = 0; i < info.file_count; ++i) {
      const TrelkLauncherCSaveImportFile& file = info.files[i];
      char caption[160];
      if (file.name[0] != '\0') {
        // The precision bounds the read to the field, so a name that fills it without a terminator
        // is handled. The part from `##` on is not shown but goes into the id, so two files of the
        // same name stay separate buttons.
        std::snprintf(caption, sizeof caption, "%.*s##save%d", static_cast<int>(sizeof file.name), file.name, i);
      } else {
        std::snprintf(caption, sizeof caption, "Save %d##save%d", file.id, i);
      }
      ImGui::BeginDisabled(file.importable == 0);
      if (ImGui::RadioButton(caption, file.id == choice)) launcher_model_save_import_select_file(m, source, file.id);
      ImGui::EndDisabled();
      if (file.detail[0] != '\0') {
        char detail[sizeof file.detail + 1];
        std::snprintf(detail, sizeof detail, "%.*s", static_cast<int>(sizeof file.detail), file.detail);
        wrapped_coloured(th.text_muted, detail, 400);
      }
    }
  }
  // One byte longer than the label, so a label that fills its whole field still fits with a
  // terminator.
  char name[sizeof game.label + 1];
  std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof game.label), game.label);
  char question[256];
  std::snprintf(question, sizeof question,
                m->save_import_file > 0 ? "Use this save for %s?" : "Choose a saved file for %s.",
                name[0] != '\0' ? name : "this game");
  wrapped(question, 400);
  // A non-zero value means the destination already holds a save; it selects both the warning
  // sentence and the caption of the accept button.
  const bool replaces = info.host_value != 0;
  wrapped(replaces ? "This replaces the selected destination save. Other saved progress is preserved."
                   : "Other saved progress is preserved.",
          400);
  bool still_open = true;
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0)) || page_cancel_pressed()) {
    launcher_model_save_import_cancel(m);
    still_open = false;
  }
  ImGui::SameLine();
  // A file has to be selected, shown by a number above 0, before the import can be accepted. The
  // question above uses the same test to ask for a choice first.
  ImGui::BeginDisabled(m->save_import_file <= 0);
  if (ImGui::Button(replaces ? "Replace Save" : "Import Save", ImVec2(150, 0))) {
    // The confirm call reports 0 when it refuses. The dialog closes in both cases, so a refusal
    // sends the user back to choosing the source file rather than to a second press here.
    if (launcher_model_save_import_confirm(m, source) == 0) {
      std::snprintf(m->save_import_status, sizeof m->save_import_status, "%s",
                    "The save preview changed. Choose the source file again.");
    }
    launcher_model_save_import_cancel(m);
    still_open = false;
  }
  ImGui::EndDisabled();
  end_modal(still_open && m->save_import_confirm_open);
}

}  // namespace

// Has to run in each frame while a dialog is up, since ImGui shows a popup only in frames that
// begin it. Without a theme the dialogs of this file use a default one, while the setup and
// netplay dialogs get the pointer as it came and may receive null.
void draw_modal_stack(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr) return;
  const LauncherTheme fallback{};
  const LauncherTheme& th = theme != nullptr ? *theme : fallback;
  draw_custom_content_import(m, th);
  draw_setup_wizard_modal(m, theme);
  draw_bios_switch(m, th);
  draw_bios_play(m, th);
  draw_build_confirm(m, th, pgo_confirm(m), m->pgo_confirm_open, launcher_model_pgo_confirm_accept,
                     launcher_model_pgo_confirm_cancel);
  draw_build_confirm(m, th, kFmvTimingConfirm, m->fmv_timing_confirm_open, launcher_model_fmv_timing_confirm_accept,
                     launcher_model_fmv_timing_confirm_cancel);
  draw_builtin_picker(m, th);
  // Joined in a buffer of its own: a string appended to here would lend its out-of-line copy of the
  // append to every program that links the frame, and pull this file, with the whole page, into them.
  char skip_text[512];
  // The second part is the host's sentence on how to get the launcher back, or the default one. A
  // text beyond 511 characters is cut, not overrun.
  std::snprintf(
      skip_text, sizeof skip_text, "%s%s", "The launcher will no longer appear - the game boots straight in. ",
      m->skip_launcher_return != nullptr ? m->skip_launcher_return : "Run with \"--launcher\" to bring it back.");
  draw_yes_no("Skip the launcher on boot?", m->skip_confirm_open, skip_text, "Cancel", 120, "Skip on Boot", 140, m,
              launcher_model_skip_cancel, launcher_model_skip_confirm);
  draw_netplay_player_modal(m, theme);
  draw_network_settings(m, th);
  draw_netplay_host_modal(m, theme);
  draw_join_lobby(m, th);
  draw_join_direct(m, th);
  draw_netplay_automatch_modal(m, theme);
  draw_ignored_blocked(m, th);
  draw_netplay_report_modal(m, theme);
  constexpr const char* kRestoreTitle = "Restore default settings?";
  // The text is put together only while the question is asked for or its popup is still up; in
  // other frames the whole step is skipped.
  if (m->restore_defaults_confirm || ImGui::IsPopupOpen(kRestoreTitle)) {
    // Put together by snprintf, not as a std::string: a string's append compiled into this file would be the
    // copy that a statically linked program takes, drawing in the whole launcher with it.
    char restore_text[512];
    std::snprintf(restore_text, sizeof restore_text, "This resets display, audio, controller, and launcher choices. %s",
                  m->restore_defaults_keeps != nullptr ? m->restore_defaults_keeps
                                                       : "Your selected ROM, SRAM, and save states are not changed.");
    draw_yes_no(kRestoreTitle, m->restore_defaults_confirm, restore_text, "Cancel", 120, "Restore Defaults", 150, m,
                launcher_model_cancel_restore_defaults, launcher_model_restore_defaults);
  }
  draw_import_save(m, th);
}
