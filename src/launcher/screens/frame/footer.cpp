// The bar below every page: Play with the reason it is blocked, QUIT GAME or NETPLAY beside it, the
// dashboard's switches, the Settings page's Restore Defaults, and the lobby browser's own buttons.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/api/netplay.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/frame/footer_text.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/widgets/emoji_text.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

namespace {

// Draws the bar and turns its presses into model changes or calls to the netplay host. draw_footer
// draws the separator and then branches on the page: the lobby browser and the lobby draw a whole
// bar of their own and return, while the other pages share draw_play_area on the right. Most
// positions are computed from the cursor at entry, so the order of the calls hardly affects the
// layout, but it does decide the Tab order and which item a focus request reaches. The netplay
// callbacks used here are optional, so each is tested for null before it is called with the
// table's context.
constexpr float kRowHeight = 46;
constexpr float kSeparatorHeight = 1.5f;
// With the bar's top at 600, the buttons start at 623.75 and end at 669.75.
constexpr float kRowOffset = kSeparatorHeight + 22.25f;
constexpr float kPlayWidth = 210;
constexpr float kSideButtonWidth = 170;
constexpr float kWideNetplayWidth = 708;

ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

u32 with_alpha(const ZavColor& c, float scale) { return ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, c.a * scale)); }

const char* tr(const char* text) { return launcher_i18n_text(text); }

// True only with a callback table present, so code behind this test may dereference m->netplay.
bool netplay_on(const LauncherModel* m) { return m->netplay_available && m->netplay != nullptr; }

void draw_separator(const ImVec2& o, float w, const LauncherTheme& th) {
  const u32 left = with_alpha(th.border, 0.2f), right = with_alpha(th.accent2, 0.7f);
  // The corners go clockwise from the upper left, which is why the right colour stands twice in
  // the middle.
  ImGui::GetWindowDrawList()->AddRectFilledMultiColor(o, ImVec2(o.x + w, o.y + kSeparatorHeight), left, right, right,
                                                      left);
}

void draw_dashboard_toggles(LauncherModel* m, const ImVec2& o, float y) {
  const TrelkLauncherCHostControls* controls = launcher_host_controls();
  // The switch shows unless the host hides it; a host without controls counts as not hiding it.
  const bool skip_shown = controls == nullptr || controls->hide_skip_toggle == 0;
  bool drawn = false;
  if (skip_shown) {
    // Centres the box in the row: a frame 26 high in a row of 46 starts 10 lower.
    ImGui::SetCursorScreenPos(ImVec2(o.x, y + (kRowHeight - ImGui::GetFrameHeight()) / 2));
    // The checkbox flips this copy only. The setting changes through the model's request, and the
    // box shows whatever the model holds on the next frame.
    bool skip = m->settings.skip_launcher != 0;
    // Offered only while Play can run the game a skipped launcher would boot; once on, it can always be
    // turned off. Held back, it is drawn dim and a press asks nothing, but the keys and the pad still reach
    // it, so that its tip tells them when it is offered.
    const bool held_back = !skip && !launcher_model_play_enabled(m);
    if (held_back) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * ImGui::GetStyle().DisabledAlpha);
    if (ImGui::Checkbox(tr("Skip launcher on boot"), &skip) && !held_back) launcher_model_request_skip_toggle(m);
    if (held_back) ImGui::PopStyleVar();
    if (held_back && ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
      focus_tooltip("%s", tr("Offered once Play can run the game."));
    drawn = true;
  }
  if (!launcher_model_record_replay_available(m)) return;
  // The replay switch follows the skip switch on its line, or takes its place at the left edge
  // when that one is hidden.
  if (drawn) {
    ImGui::SameLine(0, 18);
  } else {
    ImGui::SetCursorScreenPos(ImVec2(o.x, y + (kRowHeight - ImGui::GetFrameHeight()) / 2));
  }
  bool record = m->settings.record_replay != 0;
  if (ImGui::Checkbox(tr("Record replay"), &record)) launcher_model_toggle_record_replay(m);
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) {
    const char* tip = launcher_model_record_replay_tooltip(m);
    focus_tooltip("%s", tip != nullptr ? tip : tr("Record this session's inputs to a replay file."));
  }
}

void draw_play_area(LauncherModel* m, const ImVec2& o, float w, float y) {
  const float x = o.x + w - kPlayWidth;
  ImGuiIO& io = ImGui::GetIO();
  // The footer's key brings the focus to its first button: QUIT GAME or NETPLAY where drawn, else PLAY.
  bool focus_key = !io.WantTextInput && !ImGui::IsAnyItemActive() &&
                   !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel) &&
                   (page_pad_back_on_home() || ImGui::IsKeyPressed(ImGuiKey_GamepadStart, false) ||
                    ImGui::IsKeyPressed(ImGuiKey_Backspace, false));
  // Must match the two branches below: the focus request goes to the next item drawn, so if
  // neither button followed, it would land on something else. The range test relies on the order
  // of the view enum, so a view added between the two ends gets the NETPLAY button too.
  const bool side_button = m->in_game || (netplay_on(m) && m->view >= kViewDashboard && m->view <= kViewController);
  if (focus_key && side_button) {
    ImGui::SetKeyboardFocusHere();
    // Used up here, so that PLAY does not ask for the focus as well.
    focus_key = false;
  }
  if (m->in_game) {
    ImGui::SetCursorScreenPos(ImVec2(x - kSideButtonWidth - 12, y));
    // Only records the wish to quit; the rest of the footer is still drawn in this frame.
    if (ImGui::Button(tr("QUIT GAME"), ImVec2(kSideButtonWidth, kRowHeight))) m->exit_request = kExitQuit;
  } else if (netplay_on(m) && m->view >= kViewDashboard && m->view <= kViewController) {
    ImGui::SetCursorScreenPos(ImVec2(x - kSideButtonWidth - 12, y));
    if (ImGui::Button(tr("NETPLAY"), ImVec2(kSideButtonWidth, kRowHeight))) {
      launcher_model_set_view(m, kViewNetplayMode);
    }
  }
  // Tested after the NETPLAY button, whose press asks for this very view.
  if (m->view == kViewNetplayMode) return;

  const int tpak_port = launcher_model_tpak_blocking_port(m);
  const int card_slot = launcher_model_host_card_blocking_slot(m);
  ImGui::SetCursorScreenPos(ImVec2(x, y));
  const ImVec2 size(kPlayWidth, kRowHeight);
  if (launcher_model_launch_announced(m)) {
    // Keeps the id of the PLAY button, so ImGui treats both as one item and the focus survives the
    // change of caption. It is drawn disabled and its result is dropped, so a second press starts
    // nothing.
    neon_cta("##play", tr("Launching..."), size, false, true);
    ImGui::SetItemDefaultFocus();
    return;
  }
  const bool enabled = launcher_model_play_enabled(m);
  // Has to come before the button, because ImGui gives the focus to the next item submitted.
  if (focus_key && enabled) ImGui::SetKeyboardFocusHere();
  if (neon_cta("##play", tr(footer_play_caption(m)), size, enabled, true)) press_play(m);
  if (enabled) {
    ImGui::SetItemDefaultFocus();
    return;
  }
  // Dear ImGui's focus requests pass greyed-out items by; the key puts the focus on this one all the same,
  // so that its reason for staying grey shows.
  if (focus_key) {
    // Reads the id of the last item, so nothing may be drawn between the button and this call.
    ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
    ImGui::SetNavCursorVisible(true);
    GImGui->NavHighlightItemUnderNav = true;
  }
  // Dear ImGui's Tab never goes on from a disabled item: from this one, the last of the page, it goes
  // round to the page's first. Shift+Tab needs nothing: going back, Dear ImGui lands on the last item
  // drawn before this one.
  // (A Tab while the focus ring is hidden goes to the first item by itself.)
  const ImGuiNavItemData& first = GImGui->NavTabbingResultFirst;
  // Acts only on a forward Tab while PLAY has the focus. With no item to go round to, the id or
  // window is empty and the focus stays put.
  if (ImGui::IsItemFocused() && ImGui::IsKeyPressed(ImGuiKey_Tab, false) && GImGui->NavTabbingDir > 0 &&
      first.ID != 0 && first.Window != nullptr) {
    ImGui::SetFocusID(first.ID, first.Window);
    ImGui::SetNavCursorVisible(true);
  }
  // Without the flag ImGui reports a disabled item as never hovered, and the reason would not
  // show.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    // Shown for the keyboard or pad focus rather than the pointer, the reason stands where it hides
    // neither the button nor the controls beside it.
    char tip[512];
    // Takes the specific reason when there is one; otherwise the tip shows the ROM's headline with
    // the model's message below it.
    if (footer_play_blocked_reason(m, tpak_port, card_slot, tip, sizeof tip)) {
      focus_tooltip("%s", tip);
    } else {
      char headline[64];
      launcher_model_rom_headline(m, headline, sizeof headline);
      begin_focus_tooltip();
      // Wraps at 32 font sizes, so 576 units for a font of 18, and grows with the font.
      ImGui::PushTextWrapPos(32 * ImGui::GetFontSize());
      ImGui::TextUnformatted(headline);
      ImGui::TextUnformatted(m->rom_message);
      ImGui::PopTextWrapPos();
      ImGui::EndTooltip();
    }
    // A click on it opens the first-run setup, where the host has one, and puts the focus on it as a click
    // does on a lit button: Dear ImGui leaves the focus where it was on a click on a greyed-out item.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
      if (m->cap_setup) m->setup_open = true;
      ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
    }
  }
  // Greyed out, it is no page's first focus: Enter or a pad's A would press nothing. The page's first item
  // takes the focus instead.
}

// Gathers the queue's state into one value, so that label, tip and button agree within a frame. A
// missing callback leaves that field at its default; supported means the host has the offer
// callback, offered means it currently says yes.
FooterAutomatch automatch_of(const LauncherModel* m) {
  FooterAutomatch a;
  if (!netplay_on(m)) return a;
  const TrelkLauncherCNetplayCallbacks* t = m->netplay;
  if (t->automatch_offered != nullptr) {
    a.supported = true;
    a.offered = t->automatch_offered(t->context) != 0;
  }
  if (t->automatch_state != nullptr) a.state = t->automatch_state(t->context);
  if (t->queue_waiting != nullptr) a.waiting = t->queue_waiting(t->context);
  if (t->queue_seconds != nullptr) a.seconds = t->queue_seconds(t->context);
  return a;
}

void open_network_settings(LauncherModel* m) {
  const TrelkLauncherCNetplayCallbacks* t = m->netplay;
  const char* url = t != nullptr && t->current_lobby_url != nullptr ? t->current_lobby_url(t->context) : nullptr;
  // Filled before the window opens and cut to the buffer's size. Without a callback or an answer
  // the field is emptied, so an earlier address does not linger.
  std::snprintf(m->lobby_url, sizeof m->lobby_url, "%s", url != nullptr ? url : "");
  m->network_settings_open = true;
}

void refresh_lobbies(LauncherModel* m) {
  const TrelkLauncherCNetplayCallbacks* t = m->netplay;
  if (m->netplay_scope == 1) {
    // The scope is set before the refresh, so that the refresh runs under it.
    if (t != nullptr && t->set_lobby_scope != nullptr) t->set_lobby_scope(t->context, 1);
    if (t != nullptr && t->refresh_lobbies != nullptr) t->refresh_lobbies(t->context);
    m->lobby_list_requested = true;
    m->netplay_status[0] = '\0';
  } else {
    np_connect_and_list(m);
  }
  // The selection is an index into the list being replaced; kept, it could point at a different
  // lobby.
  m->selected_lobby = -1;
}

// One button with three outcomes: a queued player leaves, more than one queue opens the chooser,
// and otherwise queueing starts at once, also when the host cannot count its queues.
void press_automatch(LauncherModel* m, const FooterAutomatch& a) {
  const TrelkLauncherCNetplayCallbacks* t = m->netplay;
  if (t == nullptr) return;
  if (a.queued()) {
    if (t->leave_queue != nullptr) t->leave_queue(t->context);
  } else if (t->queue_count != nullptr && t->queue_count(t->context) > 1) {
    m->automatch_open = true;
  } else {
    np_automatch_queue(m, "");
  }
}

constexpr const char* kRefreshTip = "Reload server lobbies and rescan LAN/Direct IP";

void draw_netplay_footer(LauncherModel* m, const LauncherTheme& th, const ImVec2& o, float w, float y) {
  const FooterAutomatch a = automatch_of(m);
  char label[64];
  footer_automatch_label(a, label, sizeof label);
  char shown[80] = "";
  emoji_display(label, shown, sizeof shown);
  const bool lan = m->netplay_scope == 1;
  // Greyed out while a request is pending, so it cannot be sent twice.
  const bool automatch_enabled = a.offered && !a.pending();

  // At 708 the left buttons end at 500 and the right one starts at 518, leaving 18 between them.
  // Narrower windows put the same actions in a popup.
  if (w >= kWideNetplayWidth) {
    ImGui::SetCursorScreenPos(ImVec2(o.x, y));
    if (neon_cta("##np_host", tr("Host Lobby"), ImVec2(190, kRowHeight), true, false)) footer_host_lobby(m);
    ImGui::SetCursorScreenPos(ImVec2(o.x + 200, y));
    if (ImGui::Button(tr("Network Settings"), ImVec2(170, kRowHeight))) open_network_settings(m);
    ImGui::SetCursorScreenPos(ImVec2(o.x + 380, y));
    if (ImGui::Button(tr("Refresh"), ImVec2(120, kRowHeight))) refresh_lobbies(m);
    if (ImGui::IsItemHovered()) focus_tooltip("%s", kRefreshTip);
    ImGui::SetCursorScreenPos(ImVec2(o.x + w - 190, y));
    // On the LAN scope the direct join takes the place of automatch, here and in the popup.
    if (lan) {
      if (ImGui::Button(tr("Join Direct"), ImVec2(190, kRowHeight))) m->join_direct_open = true;
      return;
    }
    if (neon_cta("##np_automatch", shown, ImVec2(190, kRowHeight), automatch_enabled, false)) press_automatch(m, a);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) focus_tooltip("%s", footer_automatch_tooltip(a));
    if (a.queued()) {
      char waiting[32];
      std::snprintf(waiting, sizeof waiting, "%d waiting", a.waiting);
      const float tw = ImGui::CalcTextSize(waiting).x;
      // Centres the count under the button: a text 70 wide starts 60 in from the button's left
      // edge.
      ImGui::SetCursorScreenPos(ImVec2(o.x + w - 190 + (190 - tw) / 2, y + kRowHeight + 2));
      ImGui::PushStyleColor(ImGuiCol_Text, vec(th.text_muted));
      ImGui::TextUnformatted(waiting);
      ImGui::PopStyleColor();
    }
    return;
  }

  ImGui::SetCursorScreenPos(ImVec2(o.x, y));
  if (ImGui::Button(tr("Actions##np_footer"), ImVec2(160, kRowHeight))) ImGui::OpenPopup("##netplay_footer_menu");
  // Returns false while the popup is closed, and EndPopup may be called only after it returned
  // true.
  if (!ImGui::BeginPopup("##netplay_footer_menu")) return;
  // The flattened navigation lets keyboard and pad move through the child as if its items stood in
  // the popup itself.
  ImGui::BeginChild("##np_footer_scroll", ImVec2(220, 168), ImGuiChildFlags_NavFlattened,
                    ImGuiWindowFlags_AlwaysVerticalScrollbar);
  if (ImGui::Selectable(tr("Host Lobby"))) footer_host_lobby(m);
  if (ImGui::Selectable(tr("Network Settings"))) open_network_settings(m);
  if (ImGui::Selectable(tr("Refresh"))) refresh_lobbies(m);
  if (ImGui::IsItemHovered()) focus_tooltip("%s", kRefreshTip);
  if (lan) {
    if (ImGui::Selectable(tr("Join Direct"))) m->join_direct_open = true;
  } else {
    // Selectable is greyed by this scope, where the wide layout passes the state to the button.
    // The hover test below still sees the item through its flag.
    ImGui::BeginDisabled(!automatch_enabled);
    if (ImGui::Selectable(shown)) press_automatch(m, a);
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) focus_tooltip("%s", footer_automatch_tooltip(a));
  }
  ImGui::EndChild();
  ImGui::EndPopup();
}

void draw_lobby_footer(LauncherModel* m, const LauncherTheme& th, const ImVec2& o, float w, float y) {
  if (!netplay_on(m)) return;
  const TrelkLauncherCNetplayCallbacks* t = m->netplay;
  // One copy shared by all calls and refilled before its fields are read; nothing here may rely on
  // its contents from an earlier frame.
  static LobbySnapshot room;
  np_lobby_snapshot(m, t, &room);
  const bool host = room.is_host != 0;

  ImGui::SetCursorScreenPos(ImVec2(o.x, y));
  ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.72f, 0.20f, 0.24f, 1));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.84f, 0.28f, 0.32f, 1));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.58f, 0.14f, 0.18f, 1));
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
  // The press is kept in a variable so that the four colours are popped before the branch below
  // can return.
  const bool leave = ImGui::Button(tr("Leave Lobby"), ImVec2(150, kRowHeight));
  ImGui::PopStyleColor(4);
  if (leave) {
    // Clears what belongs to this room before leaving it, so that the next lobby does not open
    // with its windows, player limit or address state.
    s_lobby_rom_dismissed = false;
    m->in_lan_lobby = false;
    m->lobby_settings_open = false;
    m->lobby_mods_open = false;
    m->room_max_players = 0;
    m->room_public_address_fetched = false;
    if (t->leave_lobby != nullptr) t->leave_lobby(t->context, 0);
    launcher_model_set_view(m, kViewNetplay);
    // Marks the list as not yet requested, the opposite of what a LAN refresh sets.
    m->lobby_list_requested = false;
    // The snapshot describes the room just left, so the remaining buttons are not drawn from it.
    return;
  }

  ImGui::SetCursorScreenPos(ImVec2(o.x + 160, y));
  if (ImGui::Button(tr(host ? "Settings" : "Room Info"), ImVec2(130, kRowHeight))) {
    g_lobby_settings_synced = false;
    m->lobby_settings_open = true;
  }
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) {
    focus_tooltip(
        "%s", host ? "Room address, match settings, and the mod plan" : "Room address and the settings the host chose");
  }
  if (m->mod_provider != nullptr) {
    ImGui::SetCursorScreenPos(ImVec2(o.x + 300, y));
    if (ImGui::Button(tr(host ? "Mods" : "View Mods"), ImVec2(130, kRowHeight))) m->lobby_mods_open = true;
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) {
      focus_tooltip("%s", host ? "Pick the mods everyone in this lobby will run"
                               : "See the mods the host has enabled for this lobby");
    }
  }

  const float x = o.x + w - kPlayWidth;
  ImGui::SetCursorScreenPos(ImVec2(x, y));
  // The right side has three forms: the host gets PLAY, a guest who cannot launch yet gets the ROM
  // picker, and the other guests only a line of text.
  if (host) {
    // One pointer is both switch and reason: null lights PLAY, a text greys it and becomes its
    // tip.
    const char* blocker = footer_lobby_play_blocker(room);
    if (neon_cta("##lobby_play", tr("PLAY"), ImVec2(kPlayWidth, kRowHeight), blocker == nullptr, true)) {
      np_lobby_start(m, t);
    }
    if (blocker != nullptr && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
      focus_tooltip("%s", blocker);
    }
  } else if (room.cannot_launch != 0) {
    char caption[64];
    // A missing or empty noun becomes ROM, and a very long one is cut to fit the caption's 64
    // bytes.
    std::snprintf(caption, sizeof caption, "Select %s\xE2\x80\xA6",
                  m->media_noun != nullptr && m->media_noun[0] != '\0' ? m->media_noun : "ROM");
    if (neon_cta("##lobby_select_rom", caption, ImVec2(kPlayWidth, kRowHeight), true, true)) lobby_pick_game_rom(m);
    if (ImGui::IsItemHovered()) focus_tooltip("%s", "The match cannot start until you select your copy of the game.");
  } else {
    ImGui::SetCursorScreenPos(ImVec2(x, y + (kRowHeight - ImGui::GetTextLineHeight()) / 2));
    ImGui::PushStyleColor(ImGuiCol_Text, vec(th.text_muted));
    ImGui::TextUnformatted("Waiting for the host to start\xE2\x80\xA6");
    ImGui::PopStyleColor();
  }
}

}  // namespace

void draw_footer(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr) return;
  const LauncherTheme fallback{};
  // A missing theme is replaced by a default one, so the helpers can take a reference and need no
  // null test.
  const LauncherTheme& th = theme != nullptr ? *theme : fallback;
  // Read before anything is drawn, since drawing moves the cursor and the positions below are
  // offsets from this point.
  const ImVec2 o = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  const float y = o.y + kRowOffset;
  draw_separator(o, w, th);

  switch (m->view) {
    case kViewDashboard:
      if (!is_ps2_host(m)) draw_dashboard_toggles(m, o, y);
      break;
    case kViewSettings:
      if (launcher_model_can_restore_defaults(m)) {
        // A button 34 high in the row of 46 is centred by starting 6 lower.
        ImGui::SetCursorScreenPos(ImVec2(o.x, y + 6));
        // As wide as its caption needs in the font in use, 150 at least.
        const char* caption = tr("Restore Defaults");
        if (ImGui::Button(caption, ImVec2(fitted_button_width(caption, 150), 34)))
          launcher_model_request_restore_defaults(m);
      }
      break;
    // Returns where the cases above break, so the shared PLAY area is not drawn over this page's
    // own right-hand button; the lobby does the same.
    case kViewNetplay: draw_netplay_footer(m, th, o, w, y); return;
    case kViewLobby: draw_lobby_footer(m, th, o, w, y); return;
    default: break;
  }
  draw_play_area(m, o, w, y);
}
