// The keys that every page and dialog answers alike, as on a desktop: Escape (or a pad's B) closes the
// dialog on top, else goes back one page, on every press; F11, Alt+Enter and the key of the Fullscreen
// hotkey leave (or enter) fullscreen, and Escape on the home page leaves it too. On a page the arrow keys
// and the d-pad move in the order the page is read (reading_order.hpp). And a close that waits for a job
// is known to the job's window.
#pragma once

#include <string>

union SDL_Event;
struct SDL_Window;
struct LauncherModel;

// Takes a fullscreen key before Dear ImGui sees it (Enter would also press the focused item); true when
// the event is used up. A modifier let go together with a key pressed while it was held (Shift+Tab, Shift
// let go first), or pressed together with a key pressed before it (Tab, then Shift), is held back with the
// events after it, and given to Dear ImGui as the next frame begins, so that the key's frame sees the
// modifier as the key was pressed with it; true for those too.
bool page_keys_event(LauncherModel* m, SDL_Window* window, const SDL_Event& event);
// The fullscreen keys alone, which a job's window also answers (where nothing else of the page's keys
// applies): true when `event` was one of them and switched fullscreen (a held key's repeats are used up
// without switching again).
bool page_keys_fullscreen_event(const LauncherModel* m, SDL_Window* window, const SDL_Event& event);
// As every frame begins, whatever it draws (the page or a job's window): the events held back from the last
// batch go to Dear ImGui, in their order and ahead of every later event, which it takes as the next frame
// starts.
void page_keys_frame_begins();
// Sees every event of the window, a job's window's too: the first use of the mouse hides the focus ring,
// which shows until then.
void page_keys_note_mouse(const SDL_Event& event);
// At the start of a page's frame: takes this frame's Escape or B press.
void page_keys_begin_frame(LauncherModel* m);
// A pad's B pressed on a page with nothing to go back to and no dialog: the footer takes the focus.
bool page_pad_back_on_home();
// Inside a dialog while it draws: true, once, when a cancel press waits and this dialog is the one on
// top; the dialog then does what its Cancel does.
bool page_cancel_pressed();
// On a page under no dialog: true, once, when a cancel press waits; the page then ends what it was doing
// instead of going back (as the controller page's Auto Map walk does).
bool page_cancel_taken_by_page();
// After the page and its dialogs drew: a cancel press that no dialog took goes back one page, or on the
// home page leaves fullscreen. A press under a dialog that has no Cancel is dropped.
void page_keys_end_frame(LauncherModel* m);
// The page a "< Back" (or Escape) leads to from `view`; `view` itself where there is none.
int page_back_view(int view);
// The page's current visit (from the frame another page, or a new run, opened it; a job's window in between
// does not end it): the frames it has drawn before this one (0 on its first), or -1 in a frame drawn outside
// the page (a panel drawn on its own).
int page_visit_frames();
// Whether the person has done anything on the page on this visit: pressed a key or a pad's button (the
// modifiers alone aside), clicked, turned the wheel, or opened a dialog or list. The press that opened the
// page came on the page before.
bool page_visit_touched();
// Whether `state`, the state a part of the page shows, differs from the one it showed on the visit's last
// frame; false the first time on a visit. One part of a page asks this, once a frame: a second asking is a
// fault, which a build with assertions stops at.
bool page_visit_state_changed(const std::string& state);
// Once a frame, as the page's body begins: whether the body shows `view` for the first time on this visit,
// which a header button can open in the frame it is pressed (the page's keys learn of it a frame later).
bool page_body_opens(int view);
// On the first frame of a visit, the item just drawn is the page's first focus in place of its first item:
// it lands as the page's own first focus lands, before any press, Tab or move of the person's is taken, so
// that the page opens on it whatever the input that opened the page and however soon the next press comes.
void page_default_focus_last_item();
// Forgets a waiting press (a new launcher run starts without one), and shows the focus ring from the
// first frame on, until the mouse is used; with `ring_always` it shows whatever the mouse does.
void page_keys_reset(bool ring_always);
// The user closed the window while a job runs that the close waits for: the job's window says so.
void set_window_close_waiting(bool waiting);
bool window_close_waiting();
