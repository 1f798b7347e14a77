/*
 * Collects the items Dear ImGui reports while a frame is drawn and answers lookups about the frame
 * before. on_add appends an item to current_, and on_info later fills in its label and status.
 * next_frame moves that list to done_, which the lookups read, and takes the frame's log text if
 * recording is on.
 */
#include "launcher_screen/item_registry.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>

#include "launcher/screens/widgets/item_hooks.hpp"

namespace sablon::testing {

namespace {
// Holds one registry's pointer at a time: a later install, from whichever registry, overwrites it.
LauncherItemRecorder g_recorder;
}

std::string plain_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops a '\r' only when '\n' follows: "a\r\nb" becomes "a\nb", while a lone or final '\r'
    // stays.
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') out += text[i];
  }
  return out;
}

void ItemRegistry::install(ImGuiContext* context) {
  context_ = context;
  g_recorder = LauncherItemRecorder{on_add, on_info, this};
  launcher_item_recorder_install(context, &g_recorder);
}

// Writes to the context, so it must still be alive; after detach() this touches no context, and a
// second call does nothing.
void ItemRegistry::uninstall() {
  if (context_ != nullptr) {
    launcher_item_recorder_install(context_, nullptr);
    if (recording_text_) {
      context_->LogEnabled = false;
      context_->LogBuffer.clear();
    }
  }
  context_ = nullptr;
  recording_text_ = false;
}

namespace {

// Dear ImGui's buffer log, switched on between frames: what its own log start does, without the window
// a start inside a frame would take its depth from. Items stay clipped as on screen.
void start_text_log(ImGuiContext& g) {
  g.LogEnabled = true;
  g.ItemUnclipByLog = false;
  g.LogFlags = ImGuiLogFlags_OutputBuffer;
  g.LogWindow = nullptr;
  g.LogNextPrefix = g.LogNextSuffix = nullptr;
  g.LogDepthRef = 0;
  g.LogDepthToExpand = g.LogDepthToExpandDefault;
  g.LogLinePosY = FLT_MAX;
  g.LogLineFirstItem = true;
}

}  // namespace

// May come before install: with no context yet, only the flag is set and next_frame starts the
// log.
void ItemRegistry::record_text() {
  recording_text_ = true;
  if (context_ != nullptr && !context_->LogEnabled) start_text_log(*context_);
}

void ItemRegistry::next_frame() {
  done_ = std::move(current_);
  current_.clear();
  if (recording_text_ && context_ != nullptr) {
    ImGuiContext& g = *context_;
    text_ = plain_line_ends(std::string_view(g.LogBuffer.c_str(), static_cast<std::size_t>(g.LogBuffer.size())));
    g.LogBuffer.clear();
    if (!g.LogEnabled) start_text_log(g);
    // Text drawn lower than LogLinePosY starts a new log line; without this reset, the last
    // frame's position could put a line break before the first text.
    g.LogLinePosY = FLT_MAX;
    g.LogLineFirstItem = true;
  }
}

// Three passes, so an exact label wins over an earlier, looser match: with "PLAY##play" before
// "PLAY", "PLAY" finds the second. The pointer is good until next_frame.
const ScreenItem* ItemRegistry::find(std::string_view label) const {
  for (const ScreenItem& item : done_)
    if (item.label == label) return &item;
  for (const ScreenItem& item : done_)
    if (item.shown() == label) return &item;
  for (const ScreenItem& item : done_)
    if (item.named(label)) return &item;
  return nullptr;
}

std::vector<ScreenItem> ItemRegistry::starting_with(std::string_view prefix) const {
  std::vector<ScreenItem> found;
  for (const ScreenItem& item : done_)
    if (item.shown().starts_with(prefix)) found.push_back(item);
  return found;
}

const ScreenItem* ItemRegistry::child_window(std::string_view name) const {
  // A child window is named "parent/name_XXXXXXXX", its id in eight hexadecimal digits.
  for (const ScreenItem& item : done_) {
    const std::size_t slash = item.label.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string_view leaf = std::string_view(item.label).substr(slash + 1);
    // Nine is the underscore plus eight digits: "list" fits "page/list_0123ABCD" (13 = 4 + 9) but
    // not "page/list_two_0123ABCD".
    if (leaf.size() == name.size() + 9 && leaf.starts_with(name) && leaf[name.size()] == '_') return &item;
  }
  return nullptr;
}

void ItemRegistry::on_add(void* user, u32 id, const float* rect, int flags) {
  auto* self = static_cast<ItemRegistry*>(user);
  ScreenItem item;
  item.id = id;
  item.x0 = rect[0];
  item.y0 = rect[1];
  item.x1 = rect[2];
  item.y1 = rect[3];
  item.item_flags = flags;
  if (GImGui->CurrentWindow != nullptr) item.window = GImGui->CurrentWindow->ID;
  item.scope = GImGui->CurrentFocusScopeId;
  self->current_.push_back(item);
}

void ItemRegistry::on_info(void* user, u32 id, const char* label, int status) {
  auto* self = static_cast<ItemRegistry*>(user);
  // Searches from the newest, so when an id is added twice the info goes to the latest; an id not
  // in this frame is ignored.
  for (auto it = self->current_.rbegin(); it != self->current_.rend(); ++it) {
    if (it->id == id) {
      it->label = label != nullptr ? label : "";
      it->status_flags = status;
      return;
    }
  }
}

}  // namespace sablon::testing
