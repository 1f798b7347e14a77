// A child region whose height is that of what is drawn in it on the same frame.
#pragma once

// Dear ImGui sizes a child that follows its content's height (ImGuiChildFlags_AutoResizeY) by what its
// content measured on the frame before it. After the content grows (a new line of state, or a page shown
// again on text that changed while it was away) the child is drawn at its old height for a frame, cut,
// and a child holding such a child for one more. These take the height from this frame's content: the
// content is drawn with the clipping of the nearest region whose size does not follow its content, and the
// child then takes its height, its place in its parent and (for ImGuiChildFlags_Borders) its background and
// border from what was drawn. `child_flags` are Dear ImGui's child flags, ImGuiChildFlags_AutoResizeY among
// them; end_fitted_child is called whatever begin_fitted_child returned.
bool begin_fitted_child(const char* id, float width, int child_flags, int window_flags = 0);
void end_fitted_child();
