// The netplay mode page (LAN / Direct IP or online) and the sign-in page.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/model/model.hpp"
#include "launcher/screens/netplay/netplay_draw.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/netplay/netplay_rules.hpp"
#include "launcher/screens/widgets/emoji_text.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

namespace {

constexpr const char* kChecking = "Checking your saved sign-in\xE2\x80\xA6";

// While this is null the pages run on ImGui's own time. A replacement clock stays in force until
// np_use_clock_for_testing is called again with null.
double (*s_clock_for_testing)() = nullptr;
// Handed by address to np_online_card on each frame of the mode page, so the value has to outlive
// the frame.
double s_quiet_signin_since = 0;
// Clock time at which the sign-in page first saw state 1; zero stands for no wait being timed.
double s_signin_waiting_since = 0;

// Both pages come here once sign_in state 2 is known. The scope, the cleared list flag and the
// status text are set before the view changes, so the lobby browser starts from them; the LAN card
// sets scope 1 and an empty status instead.
void go_online(LauncherModel* m) {
  m->netplay_scope = 2;
  m->lobby_list_requested = false;
  std::snprintf(m->netplay_status, sizeof m->netplay_status, "%s", "Connecting to lobby server\xE2\x80\xA6");
  launcher_model_set_view(m, kViewNetplay);
}

}  // namespace

double np_clock_seconds() { return s_clock_for_testing != nullptr ? s_clock_for_testing() : ImGui::GetTime(); }

void np_use_clock_for_testing(double (*now_seconds)()) { s_clock_for_testing = now_seconds; }

bool np_mode_card(const LauncherTheme* theme, const char* id, const char* title, const char* body, float width,
                  bool emphasis) {
  // Every card uses the same "##card" label, so the pushed id is what keeps the LAN and online
  // buttons apart.
  ImGui::PushID(id);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  // An invisible button is normally passed over by keyboard and pad navigation, hence the flag.
  // The button comes first because the hover and focus tests below refer to the last item, and the
  // card is then painted over the rectangle remembered in `top`.
  const bool clicked = ImGui::InvisibleButton("##card", ImVec2(width, 150), ImGuiButtonFlags_EnableNav);
  const bool lit = ImGui::IsItemHovered() || ImGui::IsItemFocused();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 bottom(top.x + width, top.y + 150);
  draw->AddRectFilled(top, bottom, np_color(lit ? theme->panel_hovered : theme->panel), 10);
  const ZavColor edge = lit ? (emphasis ? theme->accent : theme->focus_ring) : theme->border;
  draw->AddRect(top, bottom, np_color(edge), 10, 0, lit ? 2.0f : 1.0f);
  const char* shown_title = launcher_i18n_text(title);
  draw->AddText(ImVec2(top.x + 20, top.y + 18), np_color(emphasis ? theme->accent2 : theme->text), shown_title);
  const char* shown_body = launcher_i18n_text(body);
  // A null font with size 0 means the current font and size. The wrap width leaves 20 on the left
  // and 28 on the right, so a 420 wide card wraps at 372; the floor of 1 matters because a wrap
  // width of 0 would turn wrapping off.
  draw->AddText(nullptr, 0, ImVec2(top.x + 20, top.y + 50), np_color(theme->text_muted), shown_body, nullptr,
                std::max(1.0f, width - 20 - 28));
  ImGui::SetCursorScreenPos(ImVec2(top.x, top.y + 150 + 14));
  // Moving the cursor does not by itself enlarge the window's content area; an empty item
  // submitted at the new position does.
  ImGui::Dummy(ImVec2(0, 0));
  ImGui::PopID();
  return clicked;
}

void np_display_size_selector(LauncherModel* m) {
  if (m->display_sizes == nullptr || m->display_size_count <= 1) return;
  int& size = m->settings.display_size;
  // Only the displayed index is clamped. With three sizes and a stored 7 the combo shows entry 2,
  // while the setting keeps 7 until the player picks an entry.
  const int shown = std::clamp(size, 0, m->display_size_count - 1);
  ImGui::SetNextItemWidth(200);
  const char* preview = m->display_sizes[shown] != nullptr ? m->display_sizes[shown] : "";
  if (ImGui::BeginCombo("Your display##netplay_view", launcher_i18n_text(preview))) {
    for (int i = 0; i < m->display_size_count; ++i) {
      ImGui::PushID(i);
      const char* name = m->display_sizes[i] != nullptr ? m->display_sizes[i] : "";
      if (combo_entry(launcher_i18n_text(name), i == shown)) size = i;
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  if (ImGui::IsItemHovered())
    focus_tooltip("%s", launcher_i18n_text("Only changes your view. Other players can use a different size."));
  ImGui::Spacing();
}

// Remembers for each view the last frame it was drawn. A page last drawn on frame 100 is not new
// on 101, but is new on 105; a second call within one frame does not count as new either.
void np_focus_new_page(int view) {
  static int s_shown_in[kViewLast + 1] = {};
  if (view < 0 || view > kViewLast) return;
  const int frame = ImGui::GetFrameCount();
  const bool fresh = s_shown_in[view] != frame - 1 && s_shown_in[view] != frame;
  // Recorded before the navigation test, so a player who takes up the keyboard later on the same
  // page does not have the focus reset.
  s_shown_in[view] = frame;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (!fresh || !g.NavCursorVisible) return;
  ImGuiWindow* page = ImGui::GetCurrentWindow();
  if (g.NavWindow != page) ImGui::FocusWindow(page);
  // Tested again after FocusWindow: navigation is started afresh only if the focus really ended up
  // on this page.
  if (g.NavWindow == page) ImGui::NavInitWindow(page, true);
}

void draw_netplay_mode_page(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr) return;
  np_focus_new_page(kViewNetplayMode);
  np_display_size_selector(m);
  const TrelkLauncherCNetplayCallbacks* t = m->netplay_available ? m->netplay : nullptr;
  // Polled before the online card is worked out, so the card reflects what the host has learned by
  // this frame.
  if (t != nullptr && t->poll != nullptr) t->poll(t->context);
  const float avail = ImGui::GetContentRegionAvail().x;
  // Wide windows get fixed 420 cards. Narrower ones are halved after setting 30 aside, which
  // covers the 24 gap between the cards: 830 available gives two cards of 400.
  const float width = avail > 900 ? 420 : std::max(40.0f, (avail - 30) / 2);
  np_text_colored(theme->accent2, "NETPLAY");
  ImGui::Spacing();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::min(760.0f, avail));
  np_text_colored(theme->text_muted, "How do you want to play? You can change this any time by coming back here.");
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(0, 18));

  // np_mode_card leaves the cursor below the card, so this corner is kept to put the second card
  // beside the first and the sign-in line under both.
  const ImVec2 left = ImGui::GetCursorScreenPos();
  if (np_mode_card(theme, "lan", "LAN / Direct IP",
                   "Play with someone on your network, or connect straight to an address they give you. No account, "
                   "no lobby server.",
                   width, false)) {
    m->lobby_list_requested = false;
    m->netplay_scope = 1;
    m->netplay_status[0] = '\0';
    launcher_model_set_view(m, kViewNetplay);
  }

  const double now = np_clock_seconds();
  const NpOnlineCard card = np_online_card(t, now, &s_quiet_signin_since);
  const bool enabled = card.enabled;
  const int state = card.state;
  const bool ready = card.ready;
  ImGui::SetCursorScreenPos(ImVec2(left.x + width + 24, left.y));
  ImGui::BeginDisabled(!enabled);
  const bool online = np_mode_card(theme, "online", "Online Netplay", card.body, width, true);
  ImGui::EndDisabled();
  if (online && enabled && t != nullptr) {
    // The state is asked for again at the click, so a player who is already signed in goes
    // straight to the lobby browser and skips the sign-in page.
    if (t->signin_state != nullptr && t->signin_state(t->context) == 2) {
      go_online(m);
    } else {
      launcher_model_set_view(m, kViewSignIn);
    }
  }

  // The cards are 150 high, so 190 below their top clears both, whichever was drawn last.
  ImGui::SetCursorScreenPos(ImVec2(left.x, left.y + 190));
  ImGui::Dummy(ImVec2(0, 0));
  if (state == 2 && ready) {
    np_text_colored(theme->text_muted, "Signed in as");
    ImGui::SameLine(0, 6);
    char name[128];
    emoji_display(t->account_name != nullptr ? t->account_name(t->context) : "", name, sizeof name);
    ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->good));
    ImGui::TextUnformatted(name);
    ImGui::PopStyleColor();
  } else if (state == 1 && ready) {
    np_text_colored(theme->text_muted,
                    card.long_check ? "Still checking your saved sign-in. Online play requires sign-in." : kChecking);
  } else if (state == 3 && ready) {
    const char* error = t->signin_error != nullptr ? t->signin_error(t->context) : nullptr;
    const bool has = error != nullptr && error[0] != '\0';
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 760);
    ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->warn));
    // The translated text is itself the format, so a translation must keep both %s. The error is
    // passed as an argument, so percent signs in it are harmless; with no error both arguments are
    // empty and only "Not signed in" remains.
    ImGui::Text(launcher_i18n_text("Not signed in%s%s"), has ? " \xE2\x80\x94 " : "", has ? error : "");
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
  }
}

void draw_netplay_signin_page(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr) return;
  np_focus_new_page(kViewSignIn);
  const TrelkLauncherCNetplayCallbacks* t = m->netplay_available ? m->netplay : nullptr;
  // Stays -1 without a callback table or a state query, which leads to the plain sign-in button
  // below.
  int state = -1;
  if (t != nullptr) {
    if (t->poll != nullptr) t->poll(t->context);
    state = t->signin_state != nullptr ? t->signin_state(t->context) : -1;
    if (state == 2) {
      // Signing in finishes elsewhere, so each frame checks for it and leaves before anything of
      // this page is drawn.
      go_online(m);
      return;
    }
  }
  np_text_colored(theme->accent2, "SIGN IN");
  ImGui::Spacing();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 640);
  np_text_colored(theme->text,
                  "Signing in with Discord gives you a name that is yours across sessions and devices, on this server "
                  "and any other that uses it.");
  ImGui::Spacing();
  np_text_colored(theme->text_muted,
                  "Online play on this server needs an account. LAN and Direct IP do not \xE2\x80\x94 go back and pick "
                  "those to play without signing in.");
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(0, 16));
  const double now = np_clock_seconds();
  if (state == 1) {
    if (s_signin_waiting_since == 0) s_signin_waiting_since = now;
    np_text_colored(theme->accent2, "Waiting for Discord\xE2\x80\xA6");
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 640);
    np_text_colored(theme->text_muted,
                    "Finish signing in on the page that opened in your browser. This screen will move on by itself.");
    ImGui::PopTextWrapPos();
    // A wait that began at 50 seconds offers the retry just after 60. Pressing it restarts the
    // count, which hides the button for another ten seconds.
    if (now - s_signin_waiting_since > 10) {
      ImGui::Spacing();
      np_text_colored(theme->text_muted,
                      "Still waiting. If the browser never opened, or you closed the page, start again:");
      ImGui::Spacing();
      // `t` needs no null test here: state 1 can only have come from its signin_state.
      if (ImGui::Button(launcher_i18n_text("Retry Discord Sign In"), ImVec2(240, 36)) && t->begin_signin != nullptr) {
        s_signin_waiting_since = now;
        t->begin_signin(t->context);
      }
    }
  } else {
    s_signin_waiting_since = 0;
    // The button stands first in the condition so that it is drawn even when there is no table to
    // act on the click.
    if (ImGui::Button(launcher_i18n_text("Sign in with Discord"), ImVec2(240, 40)) && t != nullptr &&
        t->begin_signin != nullptr)
      t->begin_signin(t->context);
    const char* error = state == 3 && t->signin_error != nullptr ? t->signin_error(t->context) : nullptr;
    if (error != nullptr && error[0] != '\0') {
      ImGui::Spacing();
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 640);
      ImGui::PushStyleColor(ImGuiCol_Text, np_vec(theme->warn));
      ImGui::TextUnformatted(error);
      ImGui::PopStyleColor();
      ImGui::PopTextWrapPos();
    }
  }
  ImGui::Dummy(ImVec2(0, 20));
  if (ImGui::Button(launcher_i18n_text("Back"), ImVec2(120, 34))) launcher_model_set_view(m, kViewNetplayMode);
}
