// Where a dialog stands: on the middle of the launcher's window.
#pragma once

// Called before a dialog's Begin (or BeginPopupModal) with the dialog's window name. The dialog is centred
// on the main viewport when it appears, and again whenever the window's size changes, until its own size
// has settled; a change of its content alone leaves it where it stands, so that its buttons do not move
// under the pointer. One the person drags stays where it was put until the window's size next changes.
// A dialog cut by the window's edge is centred again.
void centre_next_dialog(const char* name);
