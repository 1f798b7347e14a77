// The page frame: the window over the backdrop, the header with its navigation buttons, the body of the
// current view, the footer and the modal stack; and Play, from the footer's press to the launch.
#include "launcher/screens/frame/page_frame.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/settings/mod_jobs.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/screens/widgets/emoji_text.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/reading_order.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/mod_visibility.hpp"
#include "launcher/theme/theme.hpp"

// A request that draw_ui answers once, after the body is drawn: it clears the flag and scrolls the
// body so that the span from g_disc_note_top to g_disc_note_bottom comes into view.
bool g_disc_note_reveal = false;
// Chooses how draw_ui computes that scroll: true also weighs g_disc_note_label and measures
// against the body's inner clip rectangle, false uses the whole window height with a margin of 10.
bool g_disc_note_whole = false;
float g_disc_note_label = 0.0f;
// Top and bottom are screen coordinates, since they are compared with the body window's position
// on screen.
float g_disc_note_top = 0;
float g_disc_note_bottom = 0;

namespace {

constexpr float kButtonW = 110, kButtonH = 34, kGap = 6;

bool filled(const char* text) { return text != nullptr && text[0] != '\0'; }
ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }
const char* tr(const char* text) { return launcher_i18n_text(text); }

// Copies at most N - 1 bytes and ends the text in every case; null gives an empty string. The
// source is never read past N - 1 bytes, so it may lack a terminator there.
template <std::size_t N>
void put_text(char (&out)[N], const char* text) {
  const std::size_t n = text != nullptr ? strnlen(text, N - 1) : 0;
  if (n > 0) std::memcpy(out, text, n);
  out[n] = '\0';
}

// Keeps the view in step with lobby membership, which can change without a press in the launcher:
// entering a lobby opens its page, and leaving it closes the lobby's dialogs and returns to the
// netplay page. When view and membership agree it changes nothing.
void lobby_follow_up(LauncherModel* m) {
  if (!m->netplay_available) return;
  const TrelkLauncherCNetplayCallbacks* np = m->netplay;
  // The provider's answer wins; the model's own flag counts only when there is no in_lobby
  // callback.
  const bool in_lobby = np != nullptr && np->in_lobby != nullptr ? np->in_lobby(np->context) != 0 : m->in_lan_lobby;
  if (in_lobby && m->view != kViewLobby) {
    launcher_model_set_view(m, kViewLobby);
    g_lobby_settings_synced = false;
  } else if (!in_lobby && m->view == kViewLobby) {
    m->in_lan_lobby = false;
    m->lobby_settings_open = false;
    m->lobby_mods_open = false;
    g_lobby_settings_synced = false;
    launcher_model_set_view(m, kViewNetplay);
    m->lobby_list_requested = false;
  }
}

// Draws three upright bars, 12 apart, each with a front, a top and a right side shifted by 4 to
// look solid. Colours are packed as alpha, blue, green, red, so 0xFFE66F2A is a blue with red 2A.
void ps2_mark(float top, float block_h) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float mark_top = origin.y + (block_h - 34) * 0.5f;
  const float base = mark_top + 34;
  const float heights[3] = {20, 30, 24};
  for (int i = 0; i < 3; ++i) {
    const float x = origin.x + 2 + 12.0f * i;
    const float t = base - heights[i];
    draw->AddRectFilled(ImVec2(x, t), ImVec2(x + 8, base), 0xFFE66F2A);
    draw->AddQuadFilled(ImVec2(x, t), ImVec2(x + 4, t - 4), ImVec2(x + 12, t - 4), ImVec2(x + 8, t), 0xFFFFB166);
    draw->AddQuadFilled(ImVec2(x + 8, t), ImVec2(x + 12, t - 4), ImVec2(x + 12, base - 4), ImVec2(x + 8, base),
                        0xFF8B3C14);
  }
  // Draw list shapes take no room in the layout, so this reserves it: the last bar ends at 2 + 24
  // + 12 = 38, within the 44. The cursor then returns to the top for the title beside it.
  ImGui::Dummy(ImVec2(44, 34));
  ImGui::SameLine(0, 12);
  ImGui::SetCursorPosY(top);
}

// Hidden while a launch commit is active. Both the width of the row and its buttons ask here, so
// they agree.
bool custom_content_shown(LauncherModel* m) {
  return launcher_model_custom_content_available(m) && !(s_launch_commit && s_launch_commit->active);
}

// The width of the header's navigation row on the page `m` shows, measured from the content's right edge.
float nav_row_width(LauncherModel* m) {
  switch (m->view) {
    case kViewDashboard: {
      const bool custom = custom_content_shown(m);
      // Has to count the same buttons as nav_buttons places, or the row misses the right edge.
      // With Settings, Mods and Custom Content, n is 3 and the width 2 * 6 + 3 * 110 + 45 = 387;
      // the 45 is what the 155 wide Custom Content button has over the others.
      const int n = 1 + (m->mod_provider != nullptr ? 1 : 0) + (custom ? 1 : 0) + (m->host_shortcuts_global ? 1 : 0) +
                    (filled(m->credits_text) ? 1 : 0);
      return (n - 1) * kGap + n * kButtonW + (custom ? 45 : 0);
    }
    case kViewNetplay:
    case kViewNetplayMode: return kButtonW + (m->netplay_available ? 170 + kGap : 0);
    case kViewLobby: return 0;  // its caption is not measured: no host of this program offers netplay
    default: return kButtonW;
  }
}

void header_text(LauncherModel* m, const LauncherTheme* theme, float top, bool has_version) {
  const float line = ImGui::GetTextLineHeight();
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  // The height of the text column, worked out before it is drawn so that the mark or brand image
  // can be centred beside it. With a line of 20 and a spacing of 8 it is 31 + 8 + 20 = 59, or 87
  // with the version line.
  const float block_h = 1.55f * line + spacing + line + (has_version ? line + spacing : 0);
  if (is_ps2_host(m)) {
    ps2_mark(top, block_h);
  } else if (g_brand.id != 0 && g_brand.width > 0) {
    const LauncherSystemProfile* profile = m->system_profile;
    float box_w = 44, box_h = 33;
    // A profile's own brand image is drawn 32 high with its proportions kept, up to 130 wide: 200
    // by 50 gives a box of 128 by 32. Other brands get the fixed box.
    if (profile != nullptr && filled(profile->brand_image) && g_brand.height > 0) {
      box_h = 32;
      box_w = std::min(130.0f, g_brand.width * 32.0f / g_brand.height);
    }
    ImGui::SetCursorPosY(top + std::max(0.0f, (block_h - box_h) * 0.5f));
    image_fit(g_brand, box_w, box_h);
    ImGui::SameLine(0, 12);
    ImGui::SetCursorPosY(top);
  }
  ImGui::BeginGroup();
  ImGui::SetWindowFontScale(1.55f);
  // A name longer than the room beside the navigation buttons is cut short, whole in its tooltip.
  const char* title = m->title != nullptr ? m->title : "(null)";
  // Measured after the brand image has moved the cursor and with the title's font scale set. With
  // the content ending at 1000, a row of 110 and the cursor at 80, the title may take 798.
  const float room = ImGui::GetWindowContentRegionMax().x - nav_row_width(m) - 12 - ImGui::GetCursorPosX();
  const std::string shown = elide_right(title, std::max(0.0f, room));
  ImGui::TextUnformatted(shown.c_str());
  report_text_item(shown.c_str(), "##title");
  ImGui::SetWindowFontScale(1.0f);
  // Compares the contents, as shown is a std::string, so the tooltip appears just for a title that
  // was cut.
  if (shown != title && ImGui::IsItemHovered()) focus_tooltip("%s", title);
  if (g_wordmark.id != 0) {
    ImGui::Dummy(ImVec2(0, 2));
    image_fit(g_wordmark, 240, 20);
  } else if (filled(m->console_name)) {
    ImGui::PushStyleColor(ImGuiCol_Text, vec(theme->text_muted));
    ImGui::TextUnformatted(m->console_name);
    ImGui::PopStyleColor();
  }
  if (has_version) {
    ImGui::PushStyleColor(ImGuiCol_Text, vec(theme->text_muted));
    ImGui::Text(tr("Version %s"), trelk_launcher_get_game_version());
    ImGui::PopStyleColor();
  }
  ImGui::EndGroup();
}

bool nav_button(const char* label, float width = kButtonW) { return ImGui::Button(tr(label), ImVec2(width, kButtonH)); }

void back_button(LauncherModel* m, float right) {
  ImGui::SetCursorPosX(right - kButtonW);
  if (nav_button("< Back")) launcher_model_set_view(m, page_back_view(m->view));
}

// Names the first enabled mod and counts the rest, right-aligned where other pages have their
// buttons. Three enabled mods read as the first one's name with "+2 more"; without a provider the
// text is "LOBBY".
void lobby_mods_text(LauncherModel* m, const LauncherTheme* theme, float right) {
  char text[256];
  const TrelkLauncherCModProvider* p = m->mod_provider;
  if (p == nullptr) {
    put_text(text, tr("LOBBY"));
  } else {
    int enabled = 0;
    TrelkLauncherCModFeature first{};
    const int count = p->feature_count != nullptr && p->feature_get != nullptr ? p->feature_count(p->context) : 0;
    for (int i = 0; i < count; ++i) {
      TrelkLauncherCModFeature f{};
      // A feature the provider fails to return is skipped like a disabled or unlisted one, so the
      // count matches what the user can see.
      if (p->feature_get(p->context, i, &f) == 0 || f.enabled == 0 || !launcher_mod_feature_listed(p, &f)) continue;
      if (enabled++ == 0) first = f;
    }
    // The provider filled this fixed field, so its end is made certain before it is printed as a
    // string.
    first.name[sizeof first.name - 1] = '\0';
    if (enabled == 0)
      put_text(text, tr("Mods: vanilla match"));
    else if (enabled == 1)
      std::snprintf(text, sizeof text, tr("Mods: %s"), first.name);
    else
      std::snprintf(text, sizeof text, tr("Mods: %s +%d more"), first.name, enabled - 1);
  }
  const ImVec2 size = ImGui::CalcTextSize(text);
  ImGui::SetCursorPos(ImVec2(right - size.x, ImGui::GetCursorPosY() + (kButtonH - size.y) * 0.5f));
  ImGui::PushStyleColor(ImGuiCol_Text, vec(theme->accent2));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

// top is relative to the current window. draw_ui passes 0 because the buttons sit in an overlay
// region with coordinates of its own.
void nav_buttons(LauncherModel* m, const LauncherTheme* theme, float top) {
  const float right = ImGui::GetWindowContentRegionMax().x;
  ImGui::SetCursorPosY(top + 6);
  switch (m->view) {
    case kViewDashboard: {
      const bool mods = m->mod_provider != nullptr;
      const bool custom = custom_content_shown(m);
      const bool assist = m->host_shortcuts_global;
      const bool credits = filled(m->credits_text);
      // Starts at the row's left end and moves right by each button's width and gap, so the last
      // button ends at the content's right edge whichever of them are shown.
      float x = right - nav_row_width(m);
      const auto place = [&](float width) {
        ImGui::SetCursorPos(ImVec2(x, top + 6));
        x += width + kGap;
      };
      place(kButtonW);
      if (nav_button("Settings")) launcher_model_set_view(m, kViewSettings);
      if (mods) {
        place(kButtonW);
        const bool can = launcher_model_can_open_mods(m);
        ImGui::BeginDisabled(!can);
        if (nav_button("Mods")) launcher_model_set_view(m, kViewMods);
        ImGui::EndDisabled();
        // ImGui reports no hover on a disabled item without this flag. The test follows
        // EndDisabled so that the tooltip itself is not drawn dimmed.
        if (!can && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
          focus_tooltip("%s", tr("Please select a valid game disc first."));
      }
      if (custom) {
        // The width is also part of nav_row_width, as 110 + 45; change both together.
        place(155);
        if (nav_button("Custom Content", 155)) launcher_model_set_view(m, kViewCustomContent);
      }
      if (assist) {
        place(kButtonW);
        if (nav_button("Assist Tools")) launcher_model_set_view(m, kViewAssistTools);
      }
      if (credits) {
        place(kButtonW);
        if (nav_button("Credits")) launcher_model_set_view(m, kViewCredits);
      }
      break;
    }
    case kViewNetplay:
    case kViewNetplayMode:
      if (m->netplay_available) {
        ImGui::SetCursorPos(ImVec2(right - kButtonW - 170 - kGap, top + 6));
        const char* name = np_effective_name(m);
        char shown[96];
        emoji_display(filled(name) ? name : tr("Set player name"), shown, sizeof shown);
        // The label is the player's name, so an ID scope of its own keeps a name such as "< Back"
        // from clashing with the button beside it.
        ImGui::PushID("player_name");
        if (ImGui::Button(shown, ImVec2(170, kButtonH))) np_open_name_modal(m);
        ImGui::PopID();
        ImGui::SameLine(0, kGap);
      }
      back_button(m, right);
      break;
    case kViewLobby: lobby_mods_text(m, theme, right); break;
    default: back_button(m, right); break;
  }
}

// A borderless region without background or scroll bar over the page's full content width and `height`
// (0: the rest of the page), drawn over what the page drew there. It reaches into the page's side padding
// with the same padding inside, so that its content sits where the page's would and what a control draws
// round itself (a glow, a focus ring) is clipped no closer than on the page.
bool begin_overlay(const char* id, float height) {
  // With a padding of 16 and 968 of content, the region starts 16 further left and is 1000 wide.
  const float pad = ImGui::GetStyle().WindowPadding.x;
  const float width = ImGui::GetContentRegionAvail().x + 2 * pad;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() - pad);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pad, 0));
  const bool shown = ImGui::BeginChild(
      id, ImVec2(width, height), ImGuiChildFlags_NavFlattened | ImGuiChildFlags_AlwaysUseWindowPadding,
      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  // BeginChild has already taken the padding, so it is restored at once and the region's contents
  // see the page's usual value. The caller must call end_overlay even when this returns false.
  ImGui::PopStyleVar();
  return shown;
}
void end_overlay() { ImGui::EndChild(); }

void header_rule(const LauncherTheme* theme) {
  ImGui::Dummy(ImVec2(0, 8));
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  const ZavColor c = theme->accent2;
  const ImU32 left = ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, c.a * 0.9f));
  const ImU32 right = ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, c.a * 0.15f));
  draw->AddRectFilledMultiColor(p, ImVec2(p.x + w, p.y + 2), left, right, right, left);
  // A glow from three stacked rectangles, the widest and faintest first: the factor is about 0.017
  // at i = 3 and 0.05 at i = 1, and where they overlap they add up near the line. It covers the
  // left half, where the rule is strongest.
  for (int i = 3; i >= 1; --i) {
    const float grow = 2.0f * i;
    const float alpha = ((4 - i) * 0.05f / 3) * c.a;
    draw->AddRectFilled(ImVec2(p.x - grow, p.y - grow), ImVec2(p.x + w * 0.5f + grow, p.y + 2 + grow),
                        ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, alpha)), 2.0f * i);
  }
  ImGui::Dummy(ImVec2(w, 2));
  ImGui::Dummy(ImVec2(0, 12));
}

void credits_page(LauncherModel* m, const LauncherTheme* theme) {
  if (begin_container("credits_page", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY, 0)) {
    eyebrow_tracked(tr("CREDITS"));
    ImGui::PushStyleColor(ImGuiCol_Text, vec(theme->text));
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(filled(m->credits_text) ? m->credits_text
                                                   : tr("Credits have not been supplied for this title."));
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  }
  // Called whether or not the container is visible, as ImGui requires for child windows.
  ImGui::EndChild();
}

void body(LauncherModel* m, const LauncherTheme* theme, float width) {
  switch (m->view) {
    case kViewDashboard: draw_dashboard(m, theme, width); break;
    case kViewSettings: draw_settings(m, theme); break;
    case kViewController:
      // When the system profile is absent or has no matching panel, the page stays empty.
      if (const LauncherPanel* panel = find_composed(
              m->system_profile != nullptr ? m->system_profile->config_panels : nullptr, "controller_config", m);
          panel != nullptr)
        panel->draw(m, theme);
      break;
    case kViewNetplay: draw_netplay(m, theme); break;
    case kViewMods: draw_mods(m, theme); break;
    case kViewAssistTools: draw_assist_tools(m, theme); break;
    case kViewCredits: credits_page(m, theme); break;
    case kViewLobby: draw_lobby(m, theme); break;
    case kViewNetplayMode: draw_netplay_mode_page(m, theme); break;
    case kViewSignIn: draw_netplay_signin_page(m, theme); break;
    case kViewCustomContent: draw_custom_content(m, theme); break;
    default: break;
  }
}

// Launches nothing itself: it clears the note on the Mods page and leaves the request in the
// model. It returns true so that callers can pass the result straight on.
bool launch_now(LauncherModel* m) {
  m->mod_note[0] = '\0';
  m->exit_request = kExitLaunch;
  return true;
}

// The preparation's failure shown on the Mods page.
void report(LauncherModel* m, LauncherModPreparation* job) {
  // The job's message is preferred, with its error as the fallback. The text is copied into the
  // model, so it outlasts later changes to the job.
  put_text(m->mod_note, filled(job->message) ? job->message : job->error);
  launcher_model_set_view(m, kViewMods);
}

// The provider's commit on this thread; a throwing callback is a failure like a refused one.
bool commit_directly(LauncherModel* m, LauncherModPreparation* job, const TrelkLauncherCModProvider* p,
                     const char* path) {
  try {
    // Nonzero means success. On failure the provider's last_error is asked for the reason, inside
    // the same try block because that callback may throw too.
    if (p->commit(p->context, path) != 0) return launch_now(m);
    const char* text = p->last_error != nullptr ? p->last_error(p->context) : nullptr;
    put_text(job->message, filled(text) ? text : "The mod operation failed.");
  } catch (const std::exception& e) {
    put_text(job->message, filled(e.what()) ? e.what() : "The mod operation failed.");
  } catch (...) {
    put_text(job->message, "The mod commit callback raised an exception.");
  }
  // The message has to be in the job by now, since report reads it from there.
  report(m, job);
  return false;
}

}  // namespace

// Builds one frame of the page inside a window that covers the whole viewport. The order matters,
// as header, body and footer are laid out from the cursor the previous one left, and a press in
// one can change the view that the next one draws.
void draw_ui(LauncherModel* m, const LauncherTheme* theme, float logical_width) {
  if (m == nullptr || theme == nullptr) return;
  launcher_model_custom_content_poll(m);
  page_keys_begin_frame(m);
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  draw_crt_background(viewport->Pos, viewport->Size);
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::SetNextWindowBgAlpha(0.0f);
  ImGui::Begin("##launcher", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus);
  // Done before the header is drawn, so that the header and the body already agree on the page
  // after a lobby was entered or left.
  lobby_follow_up(m);
  const float top = ImGui::GetCursorPosY();
  const bool has_version = filled(trelk_launcher_get_game_version());
  header_text(m, theme, top, has_version);
  // Kept because the overlay for the buttons goes back to the top of the page; the rule below the
  // title then continues from here.
  const ImVec2 after_title = ImGui::GetCursorPos();
  // The header's buttons, and the footer below, sit in regions of their own that share the page's focus
  // scope: the d-pad and the arrows then weigh the body's items against theirs, and Tab walks all.
  ImGui::SetCursorPos(ImVec2(ImGui::GetWindowContentRegionMin().x, top));
  // The 6 is the offset that nav_buttons adds above its buttons, and the 2 leaves room below them:
  // 42 in all.
  if (begin_overlay("##header_nav", 6 + kButtonH + 2)) nav_buttons(m, theme, 0);
  end_overlay();
  ImGui::SetCursorPos(after_title);
  header_rule(theme);
  // Leaves 92 for the footer: 700 available gives a body of 608. In a very low window the body
  // keeps 80 and the footer gets less.
  const float height = std::max(80.0f, ImGui::GetContentRegionAvail().y - 92);
  // Every page shares the body's region: a page opens at its top, not where another page (or its own
  // last visit) left the region scrolled.
  if (page_body_opens(m->view)) ImGui::SetNextWindowScroll(ImVec2(0.0f, 0.0f));
  if (begin_container("body", ImVec2(0, height), 0, 0)) {
    body(m, theme, logical_width);
    if (g_disc_note_reveal) {
      // Cleared first, so one request scrolls once and the user can scroll away afterwards.
      g_disc_note_reveal = false;
      const float window_top = ImGui::GetWindowPos().y;
      // A focused item is fitted to what the body shows inside its padding, as a move of the focus fits it.
      const ImRect shown = g_disc_note_whole ? ImGui::GetCurrentWindow()->InnerClipRect
                                             : ImRect(0, window_top, 0, window_top + ImGui::GetWindowHeight());
      const float scroll = g_disc_note_whole ? reading_order_reveal_scroll(g_disc_note_label, g_disc_note_top,
                                                                           g_disc_note_bottom, shown.Min.y, shown.Max.y)
                                             : launcher_model_scroll_into_view(g_disc_note_top, g_disc_note_bottom,
                                                                               shown.Min.y, shown.Max.y, 10);
      // The value is a distance to move, added to the present position; zero means that the note
      // is already in view.
      if (scroll != 0) ImGui::SetScrollY(ImGui::GetScrollY() + scroll);
    }
  }
  ImGui::EndChild();
  if (begin_overlay("##footer", 0)) draw_footer(m, theme);
  end_overlay();
  // While a launch commit is active no dialog is drawn, so none can change the model under the
  // running preparation.
  if (s_launch_commit == nullptr || !s_launch_commit->active) draw_modal_stack(m, theme);
  ImGui::End();
  page_keys_end_frame(m);
}

// Play's gate: it tests whether a launch may begin and returns true when one was requested or
// carried out. A refusal is mostly silent here.
bool press_play(LauncherModel* m) {
  if (m == nullptr || launcher_model_launch_announced(m)) return false;
  // A running commit or save import, and below it a save import still waiting for its answer,
  // would compete with the launch for the same files, so the press is ignored.
  if ((s_launch_commit != nullptr && s_launch_commit->active) || (s_save_import != nullptr && s_save_import->active))
    return false;
  if (m->save_import_request != 0 || m->save_import_confirm_open) return false;
  if (!launcher_model_rom_sources_ready(m)) return false;
  // A missing BIOS opens a prompt instead of a silent refusal. It is tested before can_launch,
  // which could otherwise end the press without that prompt.
  if (launcher_model_bios_blocks_play(m)) {
    launcher_model_bios_play_prompt(m);
    return false;
  }
  if (!launcher_model_can_launch(m)) return false;
  // In a game the launch steps run at once; otherwise the press leaves a request with the model
  // and no commit starts here.
  if (m->in_game) return launch_play_now(m);
  launcher_model_launch_request(m);
  return true;
}

// Carries out Play after the last checks. True means that the exit request is set or that a
// preparation is still active and may yet lead to one; false means that nothing will launch from
// this call.
bool launch_play_now(LauncherModel* m) {
  if (m == nullptr) return false;
  // The files and, further down, the cards are refreshed before the blocking test, so the decision
  // does not rest on what an earlier frame saw.
  launcher_model_refresh_tpak_files(m);
  if (launcher_model_tpak_blocking_port(m) >= 0) return false;
  launcher_model_refresh_host_cards(m);
  if (launcher_model_host_card_blocking_slot(m) >= 0) return false;
  if (!launcher_model_prepare_rom_patch(m)) {
    // The Mods page opens only when a patch is supported and enabled.
    if (m->cap_rom_patch && m->settings.rom_patch_enabled != 0) launcher_model_set_view(m, kViewMods);
    return false;
  }
  LauncherModPreparation* job = s_launch_commit;
  // Without a preparation object nothing can run in the background, so the commit is finished
  // within this call.
  if (job == nullptr) {
    if (!mod_commit_launch(m)) return false;
    m->exit_request = kExitLaunch;
    return true;
  }
  const char* path = launcher_model_effective_rom_path(m);
  // The provider's callbacks and the job then always get a string.
  if (path == nullptr) path = "";
  if (job->active) {
    // A background preparation is running: it becomes Play's, so its end commits and launches.
    job->commit_when_ready = true;
    return true;
  }
  // Removes what an earlier attempt left, so that report cannot show an old failure for this one.
  job->message[0] = '\0';
  job->failed = false;
  const TrelkLauncherCModProvider* p = m->mod_provider;
  if (p == nullptr || p->commit == nullptr) return launch_now(m);
  // In a game, or with a provider that offers no kind of background preparation, the commit runs
  // on this thread and blocks the window until it returns.
  if (m->in_game || (p->prepare_with_progress == nullptr && p->prepare_in_background == 0))
    return commit_directly(m, job, p, path);
  int result;
  // The route depends on what the provider can tell. Without prepare_status the work is queued
  // outright; without revision it is requested if progress is reported and queued otherwise; with
  // both, the current revision is read and observed before the request.
  if (p->prepare_status == nullptr) {
    result = job->queue(p, path, true);
  } else if (p->revision == nullptr) {
    result = p->prepare_with_progress != nullptr ? job->request(p, path, true) : job->queue(p, path, true);
  } else {
    u64 revision = 0;
    // The short circuit matters: observe gets the revision only after it was read. If either step
    // fails, the reason goes to the Mods page.
    if (!job->read_revision(p, &revision) || !job->observe(p, path, revision)) {
      report(m, job);
      return job->active;
    }
    result = job->request(p, path, true);
  }
  // A result of 1 launches at once and 3 shows the failure on the Mods page. For other values the
  // answer comes from the state itself: true if the exit request is set or the job is active.
  if (result == 1) return launch_now(m);
  if (result == 3) {
    report(m, job);
    return m->exit_request == kExitLaunch || job->active;
  }
  return m->exit_request == kExitLaunch || job->active;
}
