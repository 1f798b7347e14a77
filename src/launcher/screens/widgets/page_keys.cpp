// The page's keys as each frame takes them: Escape and a pad's B going back or closing the dialog on top,
// the arrows and the d-pad moving in reading order, and the focus kept, given back or started afresh as pages,
// dialogs and a job's window come and go. The events they come in are page_events.cpp's.
#include "launcher/screens/widgets/page_keys.hpp"

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cassert>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "launcher/model/model.hpp"
#include "launcher/screens/widgets/item_hooks.hpp"
#include "launcher/screens/widgets/page_events.hpp"
#include "launcher/screens/widgets/reading_order.hpp"
#include "launcher/screens/widgets/widget_keys.hpp"
#include "launcher/shell/platform.hpp"

namespace {

// The owner of Escape and of a pad's B while the launcher answers them itself, so that Dear ImGui's
// own handling (which clears the focus on one press and acts on the next) never sees them.
const ImGuiID kOwner = ImHashStr("launcher page keys");

bool s_cancel_pending = false;
bool s_pad_back_on_home = false;
int s_view = -1;
int s_frame = -2;  // the frame the page last drew
bool s_close_waiting = false;
int s_waiting_move = -1;  // a move pressed on a page's first frame, by direction
// A move that scrolled the page to a region out of sight waits for that region's items, by direction, and
// the frames it has waited: one still waiting after kRevealFrames is dropped, so that it cannot land late.
// It belongs to the page and the item it left from: dropped when the page goes, or when anything else
// (Tab, a click) moves the focus meanwhile.
int s_revealing_move = -1;
ImGuiID s_revealing_from = 0;
int s_revealing_frames = 0;
constexpr int kRevealFrames = 8;
bool s_page_opened_now = false;  // the page opened (or came back after a job's window) this frame
ImGuiID s_live_focus = 0;        // the focused item as the page last drew it; 0 while the focus is elsewhere
u32 s_live_label = 0;            // and the hash of its label
std::string s_live_region;       // and the name of the region it lay in
// The frames the focused item has been sought in a region out of sight, after the page's layout changed.
int s_seeking_frames = 0;
// The page's current visit: its frames, whether the person did anything on it, and the state one part of
// it watches.
int s_visit_frames = 0;
bool s_visit_touched = false;
std::string s_visit_state;
bool s_visit_state_shown = false;  // whether the part showed its state on this visit yet
bool s_visit_state_asked = false;  // whether the part asked this frame
// The page the body showed on the frame it last drew, and that frame (a new run's frames count from the
// start again).
int s_body_view = -1;
int s_body_frame = -1;
// The page's focused item as the page last drew it, so that the page can give it back after a job's window
// (an import, a mod commit) took the screen; and whether that item was seen again since.
ImGuiID s_page_nav_id = 0;
ImGuiID s_page_nav_window = 0;
bool s_check_kept_focus = false;
bool s_give_focus_back = false;
// Tab, Enter or Space taken in with the frame a page opened or came back on: Dear ImGui took them from the
// item that had the focus before (on the page left, in the job's window), so they go again once the page's
// own focus is in place: from the item given back, or the page's first. `due` once it is placed this frame.
struct OpeningKeys {
  bool tab = false;
  ImGuiKey press = ImGuiKey_None;
  bool due = false;
};
OpeningKeys s_opening_keys;
// The keys of the last frame that drew none of the launcher's windows: the frame in which a job's end was
// taken in, its window gone, before the page could draw. Dear ImGui gave them to no item.
struct UnseenKeys {
  int frame = -1;
  OpeningKeys keys;
};
UnseenKeys s_unseen;
UnseenKeys s_frame_keys;  // this frame's, until it is known whether it drew
// The page's first item is to take the focus as the next frame starts: Dear ImGui looks for a window's first
// item only while the window draws its items, and drops a search asked for after them.
bool s_start_focus_next = false;
ImGuiID s_page_nav_scope = 0;   // its focus scope, within which Tab goes on from it
bool s_page_nav_shown = false;  // whether its ring showed
bool s_page_nav_keyed = false;  // whether keys or a pad had put it there
// The model's count of games installed, as the page last drew: one more when the page comes back after a
// job's window is an import that ended well.
u32 s_media_installs = 0;
// A dialog or list was on top on the frame before; and the page's focus given back by its closing is to be
// checked on the next frame.
bool s_popup_was_open = false;
bool s_check_focus_after_popup = false;
// A move of the focus (Tab, an arrow, a pad) was asked on the frame before: Dear ImGui lands it as this frame
// starts. A page's first focus lands the same way and is not brought into view here.
bool s_move_was_asked = false;
// The page moved the focus itself this frame, in reading order, on the arrows or the d-pad it takes.
bool s_moved_by_page = false;
// The item that took the keys (a text box) as the frame began.
ImGuiID s_active_at_start = 0;

// A page's focused item as it was when the person left the page, so that going back to it (Escape, a
// pad's B, "< Back") puts the focus on the item that opened the page they come from.
struct LeftFocus {
  ImGuiID id = 0, window = 0, scope = 0;
  bool shown = false, keyed = false;
};
std::unordered_map<int, LeftFocus> s_left_focus;

// The popup on top, or null.
ImGuiWindow* top_popup() {
  const ImGuiContext& g = *GImGui;
  return g.OpenPopupStack.Size > 0 ? g.OpenPopupStack.back().Window : nullptr;
}

// A list, menu or combo on top closes by Dear ImGui's own Escape; dialogs and pages by ours.
bool keys_are_ours() {
  const ImGuiContext& g = *GImGui;
  if (g.OpenPopupStack.Size == 0) return true;
  const ImGuiWindow* top = top_popup();
  return top != nullptr && (top->Flags & ImGuiWindowFlags_Modal) != 0;
}

bool pressed_here(ImGuiKey key) {
  return ImGui::GetKeyOwner(key) == kOwner && ImGui::IsKeyPressed(key, ImGuiInputFlags_None, ImGuiKeyOwner_Any);
}

// The arrow keys and the d-pad, by direction (up, down, left, right).
constexpr ImGuiKey kArrows[4] = {ImGuiKey_UpArrow, ImGuiKey_DownArrow, ImGuiKey_LeftArrow, ImGuiKey_RightArrow};
constexpr ImGuiKey kDpad[4] = {ImGuiKey_GamepadDpadUp, ImGuiKey_GamepadDpadDown, ImGuiKey_GamepadDpadLeft,
                               ImGuiKey_GamepadDpadRight};
constexpr ImGuiDir kDirections[4] = {ImGuiDir_Up, ImGuiDir_Down, ImGuiDir_Left, ImGuiDir_Right};

bool gamepad_moves() { return (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) != 0; }

// A move pressed (or repeating while held, at Dear ImGui's own rate) on a key the page took.
bool move_pressed(ImGuiKey key) {
  const ImGuiInputFlags repeat =
      ImGuiInputFlags_Repeat | static_cast<ImGuiInputFlags>(ImGuiInputFlags_RepeatRateNavMove);
  return ImGui::GetKeyOwner(key) == kOwner && ImGui::IsKeyPressed(key, repeat, kOwner);
}

// Whether the person did something this frame: a key or a pad's button pressed (the modifiers alone
// aside), a mouse button clicked or the wheel turned.
bool person_input_now() {
  const ImGuiIO& io = ImGui::GetIO();
  if (io.MouseWheel != 0.0f || io.MouseWheelH != 0.0f) return true;
  for (const bool clicked : io.MouseClicked)
    if (clicked) return true;
  for (int key = ImGuiKey_NamedKey_BEGIN; key < ImGuiKey_NamedKey_END; ++key) {
    const auto named = static_cast<ImGuiKey>(key);
    if ((named >= ImGuiKey_LeftCtrl && named <= ImGuiKey_RightSuper) || named >= ImGuiKey_MouseLeft) continue;
    if (ImGui::IsKeyPressed(named, false)) return true;
  }
  return false;
}

// Tab, and Enter, the keypad's Enter or Space without Alt, pressed this frame.
OpeningKeys pressed_now() {
  OpeningKeys keys;
  keys.tab = ImGui::IsKeyPressed(ImGuiKey_Tab, ImGuiInputFlags_None, ImGuiKeyOwner_Any);
  if (!ImGui::GetIO().KeyAlt)
    for (const ImGuiKey press : {ImGuiKey_Enter, ImGuiKey_KeypadEnter, ImGuiKey_Space})
      if (ImGui::IsKeyPressed(press, ImGuiInputFlags_None, ImGuiKeyOwner_Any)) keys.press = press;
  return keys;
}

// The page's first (or default) item takes the focus. Dear ImGui starts a window's focus only in the window
// that has it, so the page is given it first.
void focus_page_start(ImGuiWindow* page) {
  ImGui::FocusWindow(page);
  ImGui::NavInitWindow(page, true);
}

// The label hash of this frame's item `id`, or 0.
u32 focused_label_key(ImGuiID id) {
  for (const LauncherFrameItem& item : launcher_frame_items_so_far(GImGui))
    if (item.id == id && !item.window) return item.label_key;
  return 0;
}

}  // namespace

int page_back_view(int view) {
  switch (view) {
    case kViewDashboard:
    case kViewLobby: return view;
    case kViewNetplay:
    case kViewSignIn: return kViewNetplayMode;
    default: return kViewDashboard;
  }
}

bool page_cancel_pressed() {
  if (!s_cancel_pending) return false;
  const ImGuiWindow* current = ImGui::GetCurrentWindow();
  if (current == nullptr || current->RootWindow != top_popup()) return false;
  s_cancel_pending = false;
  return true;
}

bool page_cancel_taken_by_page() {
  if (!s_cancel_pending || top_popup() != nullptr) return false;
  s_cancel_pending = false;
  return true;
}

void page_keys_begin_frame(LauncherModel* m) {
  // A click in the frame in which the page's first focus lands on the clicked item is a click: Dear ImGui
  // would take it for a press of the key that moved the focus there, and drop it at once.
  ImGuiContext& g = *GImGui;
  for (const bool clicked : g.IO.MouseClicked)
    if (clicked) g.NavJustMovedToId = 0;
  s_active_at_start = g.ActiveId;
  // A new page, and the page again after a job's window, start with the focus on the page's own first
  // (or default) item: the item that had it is gone, and Tab would find nothing to go on from.
  const int frame = ImGui::GetFrameCount();
  const bool resumed = frame != s_frame + 1;
  const bool new_visit = m != nullptr && (m->view != s_view || s_frame < 0);
  s_frame = frame;
  const bool page_opens = m != nullptr && (m->view != s_view || resumed);
  s_page_opened_now = page_opens;
  if (new_visit) {
    s_visit_frames = 0;
    s_visit_touched = false;
    s_visit_state.clear();
    s_visit_state_shown = false;
  } else {
    ++s_visit_frames;
  }
  s_visit_state_asked = false;
  s_visit_touched = s_visit_touched || person_input_now() || top_popup() != nullptr;
  if (page_opens) {
    // Those of a frame just before, which drew nothing (a job's window went in it), are the page's too.
    s_opening_keys = s_unseen.frame == frame - 1 ? s_unseen.keys : OpeningKeys{};
    const OpeningKeys now = pressed_now();
    if (now.tab) {
      s_opening_keys.tab = true;
      ImGui::NavMoveRequestCancel();
    }
    if (now.press != ImGuiKey_None) {
      s_opening_keys.press = now.press;
      g.NavActivateId = g.NavActivateDownId = g.NavActivatePressedId = 0;
      g.NavActivateFlags = ImGuiActivateFlags_None;
    }
    const bool same_page = m->view == s_view;
    const int left = s_view;
    if (!same_page && left >= 0 && s_page_nav_id != 0)
      s_left_focus[left] = {s_page_nav_id, s_page_nav_window, s_page_nav_scope, s_page_nav_shown, s_page_nav_keyed};
    s_view = m->view;
    // Back on the page this one was opened from, the item that opened it takes the focus again.
    const auto opener = s_left_focus.find(m->view);
    const bool going_back = !same_page && left >= 0 && page_back_view(left) == m->view && opener != s_left_focus.end();
    if (going_back) {
      const LeftFocus& kept = opener->second;
      s_page_nav_id = kept.id;
      s_page_nav_window = kept.window;
      s_page_nav_scope = kept.scope;
      s_page_nav_shown = kept.shown;
      s_page_nav_keyed = kept.keyed;
    }
    // Back on the same page after an import that installed the game, which can now be played, the next
    // step is PLAY: the page's focus starts afresh, and the footer makes an enabled PLAY its default.
    const bool installed = same_page && m->media_installs != s_media_installs && launcher_model_can_launch(m);
    ImGuiWindow* page = ImGui::FindWindowByName("##launcher");
    if (page != nullptr && top_popup() == nullptr) {
      // Back on the same page after a job, or back on the page this one was opened from, the person's item
      // keeps the focus while it is still drawn: given back once the page has drawn, as the page window
      // takes the focus again on appearing.
      if ((same_page || going_back) && s_page_nav_id != 0 && !installed) {
        ImGui::FocusWindow(page);
        s_give_focus_back = true;
      } else {
        focus_page_start(page);
        s_opening_keys.due = true;
      }
    }
  }
  if (m != nullptr) s_media_installs = m->media_installs;
  if (s_start_focus_next) {
    s_start_focus_next = false;
    ImGuiWindow* page = ImGui::FindWindowByName("##launcher");
    if (!page_opens && page != nullptr && top_popup() == nullptr) {
      focus_page_start(page);
      s_opening_keys.due = true;
    }
  }
  // A move on the page, in reading order, where the page took the arrows and the d-pad last frame. One
  // pressed as the page opens waits a frame: the page's first focus lands only as the next one starts.
  ImGuiWindow* page = ImGui::FindWindowByName("##launcher");
  int move = -1;
  for (int dir = 0; dir < 4 && move < 0; ++dir)
    if (move_pressed(kArrows[dir]) || (gamepad_moves() && move_pressed(kDpad[dir]))) move = dir;
  if (page_opens) {
    s_waiting_move = move;
    s_revealing_move = -1;
  } else {
    if (move < 0) move = s_waiting_move;
    s_waiting_move = -1;
    if (move >= 0)
      s_revealing_frames = 0;
    else if (s_revealing_move >= 0 && g.NavId == s_revealing_from && ++s_revealing_frames <= kRevealFrames)
      move = s_revealing_move;
    s_revealing_move = -1;
    if (m != nullptr && move >= 0 && reading_order_applies(page)) {
      const ImGuiID from = g.NavId;
      const ReadingStep step = reading_order_move(kDirections[move]);
      s_moved_by_page = step == ReadingStep::kMoved;
      if (step == ReadingStep::kRevealing) {
        s_revealing_move = move;
        s_revealing_from = from;
      }
    }
  }
  const bool pad_back = pressed_here(ImGuiKey_GamepadFaceRight);
  s_cancel_pending = pressed_here(ImGuiKey_Escape) || pad_back;
  s_pad_back_on_home = pad_back && m != nullptr && page_back_view(m->view) == m->view && top_popup() == nullptr;
}

bool page_pad_back_on_home() { return s_pad_back_on_home; }

namespace {

// A text box claims its keys (Enter, the arrows, Backspace...) for the next frame while it takes the keys.
// One let go during this frame, by its dialog closing under it (Escape, a pick), claimed them all the same:
// the next frame's Enter would then reach nobody, not the item the focus went back to. It gives them back.
void release_keys_of_let_go_item() {
  ImGuiContext& g = *GImGui;
  const ImGuiID was = s_active_at_start;
  s_active_at_start = 0;
  if (was == 0 || g.ActiveId == was) return;
  for (int key = ImGuiKey_NamedKey_BEGIN; key < ImGuiKey_NamedKey_END; ++key) {
    ImGuiKeyOwnerData* owner = ImGui::GetKeyOwnerData(&g, static_cast<ImGuiKey>(key));
    if (owner->OwnerNext == was && !owner->LockUntilRelease) owner->OwnerNext = ImGuiKeyOwner_NoOwner;
  }
}

// The keys the page's opening frame took go in again once its focus is placed, for the next frame; dropped
// when the focus is placed by nothing of the page's (a dialog opened over it). Each is let go first, as it
// may still be held: Dear ImGui would take a second press of a key it sees down for none.
void replay_opening_keys() {
  OpeningKeys& keys = s_opening_keys;
  if (!keys.tab && keys.press == ImGuiKey_None) return;
  if (!keys.due) {
    if (!s_start_focus_next && !s_give_focus_back) keys = {};
    return;
  }
  ImGuiIO& io = ImGui::GetIO();
  for (const ImGuiKey key : {keys.tab ? ImGuiKey_Tab : ImGuiKey_None, keys.press}) {
    if (key == ImGuiKey_None) continue;
    io.AddKeyEvent(key, false);
    io.AddKeyEvent(key, true);
    io.AddKeyEvent(key, false);
  }
  keys = {};
}

}  // namespace

void page_keys_end_frame(LauncherModel* m) {
  release_keys_of_let_go_item();
  // The platform back end names the main viewport's window by its SDL id.
  SDL_Window* window = SDL_GetWindowFromID(
      static_cast<SDL_WindowID>(reinterpret_cast<intptr_t>(ImGui::GetMainViewport()->PlatformHandle)));
  ImGuiWindow* page = ImGui::FindWindowByName("##launcher");
  const bool moved = s_move_was_asked || s_moved_by_page;
  s_moved_by_page = false;
  if (moved && page != nullptr && top_popup() == nullptr && GImGui->NavWindow != nullptr &&
      GImGui->NavWindow->RootWindow == page)
    reading_order_reveal_moved_focus();
  s_move_was_asked = GImGui->NavMoveSubmitted;
  const bool checking_kept = s_check_kept_focus;
  if (s_check_kept_focus) {
    s_check_kept_focus = false;
    if (!GImGui->NavIdIsAlive && page != nullptr && top_popup() == nullptr) s_start_focus_next = true;
  }
  // The focus a closed dialog or list gives back to the page is on the item that had it before: one the page
  // no longer draws (its layout changed with the window's size while the dialog was open) leaves Tab and
  // the arrows nothing to go on from, so the page's first item takes the focus instead.
  if (s_check_focus_after_popup) {
    s_check_focus_after_popup = false;
    const ImGuiContext& now = *GImGui;
    if (page != nullptr && top_popup() == nullptr && !now.NavIdIsAlive && !now.NavInitRequest &&
        now.NavInitResult.ID == 0 && (now.NavWindow == nullptr || now.NavWindow->RootWindow == page))
      s_start_focus_next = true;
  }
  const bool popup_open = top_popup() != nullptr;
  if (s_popup_was_open && !popup_open) s_check_focus_after_popup = true;
  s_popup_was_open = popup_open;
  // An item of the page that went away while it had the focus (a Clear button once there is nothing to
  // clear) leaves the focus on the item nearest to it, so that Enter, Tab and the arrows go on from there.
  const ImGuiContext& g = *GImGui;
  if (!checking_kept && !s_give_focus_back && !s_page_opened_now && page != nullptr && top_popup() == nullptr &&
      g.NavId != 0 && g.NavId == s_live_focus && !g.NavIdIsAlive && g.NavWindow != nullptr &&
      g.NavWindow->RootWindow == page && !g.NavInitRequest && g.NavInitResult.ID == 0 && g.ActiveId == 0 &&
      !reading_order_focus_redrawn(g.NavId, s_live_label)) {
    // The page laid out anew may draw the item in a region out of sight, which draws none of its items: it
    // is sought there for a few frames before the nearest item takes the focus.
    if (s_seeking_frames < kRevealFrames && reading_order_seek_redrawn(s_live_region.c_str(), s_seeking_frames > 0))
      ++s_seeking_frames;
    else
      reading_order_focus_nearest(g.NavId);
  }
  // (An entry of a list or dialog that closed is no item of the page: the focus goes back as they give it.)
  if (g.NavWindow == nullptr || g.NavWindow->RootWindow != page || top_popup() != nullptr) {
    s_live_focus = 0;
  } else if (g.NavIdIsAlive) {
    s_live_focus = g.NavId;
    s_live_label = focused_label_key(g.NavId);
    if (s_live_region != g.NavWindow->Name) s_live_region = g.NavWindow->Name;
    s_seeking_frames = 0;
  }
  if (s_give_focus_back) {
    s_give_focus_back = false;
    ImGuiWindow* kept = ImGui::FindWindowByID(s_page_nav_window);
    if (page != nullptr && top_popup() == nullptr) {
      // (A region the page no longer draws, as the page's layout changed with the window's size, cannot give
      // its item back.)
      if (kept != nullptr && kept->RootWindow == page && kept->Active) {
        kept->NavLastIds[ImGuiNavLayer_Main] = s_page_nav_id;
        // The page window's own first focus, asked for as it appeared again, would land on the next frame
        // and take the focus from the item given back (Tab would then go on from that one).
        GImGui->NavInitRequest = false;
        GImGui->NavInitResult.ID = 0;
        ImGui::FocusWindow(kept);
        ImGui::SetNavFocusScope(s_page_nav_scope);
        ImGui::SetNavCursorVisible(s_page_nav_shown);
        GImGui->NavHighlightItemUnderNav = s_page_nav_keyed;
        // The page opens scrolled to its top; the item given back may be below the fold. It comes back into
        // view with the lines that label it: after an import, the game's name over the import's button.
        if (!reading_order_reveal_item(s_page_nav_id))
          ImGui::ScrollToRectEx(kept, ImGui::WindowRectRelToAbs(kept, kept->NavRectRel[ImGuiNavLayer_Main]),
                                ImGuiScrollFlags_KeepVisibleEdgeY);
        s_check_kept_focus = true;
        s_opening_keys.due = true;
      } else {
        // The page's first item takes the focus instead, its ring shown or hidden as the person's was.
        s_start_focus_next = true;
        ImGui::SetNavCursorVisible(s_page_nav_shown);
        GImGui->NavHighlightItemUnderNav = s_page_nav_keyed;
      }
    }
  }
  replay_opening_keys();
  const ImGuiWindow* nav = GImGui->NavWindow;
  if (nav != nullptr && nav->RootWindow == page && GImGui->NavId != 0) {
    s_page_nav_id = GImGui->NavId;
    s_page_nav_window = GImGui->NavWindow->ID;
    s_page_nav_scope = GImGui->NavFocusScopeId;
    s_page_nav_shown = GImGui->NavCursorVisible;
    s_page_nav_keyed = GImGui->NavHighlightItemUnderNav;
  } else if (nav != nullptr && nav->RootWindow == page) {
    s_page_nav_id = 0;
  }
  const bool pending = s_cancel_pending;
  s_cancel_pending = false;
  if (pending && m != nullptr && GImGui->OpenPopupStack.Size == 0) {
    const int back = page_back_view(m->view);
    if (back != m->view)
      launcher_model_set_view(m, back);
    else if (page_window_fullscreen(window))
      launcher_platform_set_fullscreen(window, false);
  }
  if (keys_are_ours() && !page_text_box_keeps_escape()) {
    ImGui::SetKeyOwner(ImGuiKey_Escape, kOwner);
    ImGui::SetKeyOwner(ImGuiKey_GamepadFaceRight, kOwner);
  }
  // On the page, the next frame's moves go in reading order; Dear ImGui keeps them elsewhere. The d-pad
  // is taken also while the pad does not move the focus yet: its first press turns that on.
  // A page that opened another takes the next frame's moves too: that frame is the new page's first, on
  // which a move waits for the page's first focus.
  const bool view_changed = m != nullptr && m->view != s_view;
  if (view_changed || reading_order_takes_next_frame(page))
    for (int dir = 0; dir < 4; ++dir) {
      ImGui::SetKeyOwner(kArrows[dir], kOwner);
      ImGui::SetKeyOwner(kDpad[dir], kOwner);
    }
}

int page_visit_frames() { return s_frame == ImGui::GetFrameCount() ? s_visit_frames : -1; }
bool page_visit_touched() { return s_visit_touched; }

bool page_body_opens(int view) {
  const int frame = ImGui::GetFrameCount();
  const bool opens = view != s_body_view || frame <= s_body_frame;
  s_body_view = view;
  s_body_frame = frame;
  return opens;
}

bool page_visit_state_changed(const std::string& state) {
  assert(!s_visit_state_asked && "a second part of the page watches the visit's state");
  s_visit_state_asked = true;
  const bool changed = s_visit_state_shown && state != s_visit_state;
  s_visit_state = state;
  s_visit_state_shown = true;
  return changed;
}

void page_default_focus_last_item() {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = g.CurrentWindow;
  // Only while the page, opened this frame, still looks for its first focus (Dear ImGui puts it there as the
  // next frame starts), and only on an item of the page that can be used.
  if (!s_page_opened_now || s_visit_frames != 0 || s_frame != ImGui::GetFrameCount()) return;
  if (window == nullptr || g.NavWindow == nullptr || g.NavWindow != window->RootWindowForNav ||
      g.NavLayer != window->DC.NavLayerCurrent || (!g.NavInitRequest && g.NavInitResult.ID == 0))
    return;
  if (g.LastItemData.ID == 0 || (g.LastItemData.ItemFlags & ImGuiItemFlags_Disabled) != 0) return;
  // The first-focus search's answer is written here as SetItemDefaultFocus writes it: that call takes an
  // item only while the window it lies in appears, which a region inside the page (the one the item is
  // drawn in) need not be doing on the page's first frame; and it would scroll to the item at once, where
  // the page's own settling brings it into view.
  g.NavInitRequest = false;
  g.NavAnyRequest = g.NavMoveScoringItems;
  ImGuiNavItemData& first = g.NavInitResult;
  first.Window = window;
  first.ID = g.LastItemData.ID;
  first.FocusScopeId = g.CurrentFocusScopeId;
  first.ItemFlags = g.LastItemData.ItemFlags;
  first.RectRel = ImGui::WindowRectAbsToRel(window, g.LastItemData.NavRect);
  first.SelectionUserData = ImGuiSelectionUserData_Invalid;
}

void page_keys_note_frame_keys() {
  const ImGuiContext& g = *GImGui;
  const int frame = ImGui::GetFrameCount();
  bool drew = false;
  for (const ImGuiWindow* window : g.Windows) drew = drew || (window->WasActive && !window->IsFallbackWindow);
  if (!drew && s_frame_keys.frame == frame - 1) s_unseen = s_frame_keys;
  s_frame_keys = {frame, pressed_now()};
}

void page_keys_reset(bool ring_always) {
  page_events_reset(ring_always);
  s_view = -1;
  s_frame = -2;
  s_close_waiting = false;
  s_page_nav_id = 0;
  s_page_nav_window = 0;
  s_media_installs = 0;
  s_left_focus.clear();
  s_check_kept_focus = false;
  s_give_focus_back = false;
  s_opening_keys = {};
  s_start_focus_next = false;
  s_popup_was_open = false;
  s_check_focus_after_popup = false;
  s_move_was_asked = false;
  s_moved_by_page = false;
  s_active_at_start = 0;
  s_cancel_pending = false;
  s_pad_back_on_home = false;
  s_waiting_move = -1;
  s_revealing_move = -1;
  s_revealing_from = 0;
  s_revealing_frames = 0;
  s_page_opened_now = false;
  s_live_focus = 0;
  s_live_label = 0;
  s_live_region.clear();
  s_seeking_frames = 0;
  s_visit_frames = 0;
  s_visit_touched = false;
  s_visit_state.clear();
  s_visit_state_shown = false;
  s_visit_state_asked = false;
  s_body_view = -1;
  s_body_frame = -1;
}

void set_window_close_waiting(bool waiting) { s_close_waiting = waiting; }
bool window_close_waiting() { return s_close_waiting; }
