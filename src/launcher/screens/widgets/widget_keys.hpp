// Where the page's own keys meet the widgets that take keys themselves. A slider or a drag reached by Tab,
// or pressed with Enter, stays a slider: the arrow keys change its value, and no text box opens over it
// with its value selected for the next key to replace; Ctrl+Enter opens that box on purpose. Alt moves no
// focus. A text box on a page keeps its Escape: the first press leaves the box, keeping its text, the next
// goes back a page.
#pragma once

union SDL_Event;

// Sees each event of the page's window as it arrives, before the page's own keys take it.
void widget_keys_event(const SDL_Event& event);

// As every frame begins, after Dear ImGui's own frame start: a keyboard activation of this frame asks no
// item for its text box, unless it is Ctrl+Enter, which types the value as a Ctrl+click does. Text fields
// open from the keyboard all the same.
void sliders_stay_sliders();
// As every frame begins, after Dear ImGui's own frame start: Alt, pressed and let go alone or held for
// Alt+Enter, leaves the focus where it is, on every page and dialog.
void alt_keeps_the_focus();
// As every frame begins, after Dear ImGui's own frame start: Escape in a text box of the page leaves the
// box and keeps what was typed in it.
void text_boxes_keep_their_text();
// True while a text box of the page itself (not of a dialog) is being typed in: its Escape is its own.
bool page_text_box_keeps_escape();
