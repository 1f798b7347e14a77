// The hook functions Dear ImGui calls when built with its test-engine hooks. They note the items of the
// context whose frames are noted, and forward to the recorder installed on the context, when there is one.
#include "launcher/screens/widgets/item_hooks.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <limits>

namespace {

// The items of the frame being built and of the last one completed, for one context at a time.
struct FrameItems {
  const ImGuiContext* context = nullptr;
  bool noting = false;
  int frame = -1;
  std::vector<LauncherFrameItem> building, done;
  // The section whose label lines the window's items take, and the frame it was begun in.
  ImGuiID label_window = 0;
  int label_frame = -1;
  float label_top = 0.0f;
};
FrameItems s_items;

void note_item(ImGuiContext* ctx, ImGuiID id, const ImRect& bb, const ImGuiLastItemData* data) {
  if (!s_items.noting || ctx != s_items.context) return;
  if (ctx->FrameCount != s_items.frame) {
    s_items.done.swap(s_items.building);
    s_items.building.clear();
    s_items.frame = ctx->FrameCount;
  }
  const ImGuiWindow* window = ctx->CurrentWindow;
  const ImGuiID root = window != nullptr && window->RootWindow != nullptr ? window->RootWindow->ID : 0;
  // A child region is added to its parent as an item under the id it was begun with.
  bool region = ImGui::FindWindowByID(id) != nullptr;
  if (window != nullptr)
    for (const ImGuiWindow* child : window->DC.ChildWindows) region = region || child->ChildId == id;
  const ImGuiID nav_root = window != nullptr && window->RootWindowForNav != nullptr ? window->RootWindowForNav->ID : 0;
  const bool in_table = ctx->CurrentTable != nullptr && ctx->CurrentTable->InnerWindow == window;
  const bool labelled = window != nullptr && window->ID == s_items.label_window &&
                        s_items.label_frame == ctx->FrameCount && s_items.label_top <= bb.Min.y;
  s_items.building.push_back({{bb.Min.x, bb.Min.y, bb.Max.x, bb.Max.y},
                              root,
                              region,
                              id,
                              window != nullptr ? window->ID : 0u,
                              nav_root,
                              ctx->CurrentFocusScopeId,
                              window != nullptr ? static_cast<int>(window->DC.NavLayerCurrent) : 0,
                              data != nullptr ? data->ItemFlags : 0,
                              in_table,
                              0u,
                              labelled ? s_items.label_top : std::numeric_limits<float>::quiet_NaN()});
}

void note_label(const ImGuiContext* ctx, ImGuiID id, const char* label) {
  if (!s_items.noting || ctx != s_items.context || ctx->FrameCount != s_items.frame || label == nullptr) return;
  if (!s_items.building.empty() && s_items.building.back().id == id)
    s_items.building.back().label_key = ImHashStr(label);
}

}  // namespace

void launcher_frame_items_label_from(float top) {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (g == nullptr || g->CurrentWindow == nullptr) return;
  s_items.label_window = g->CurrentWindow->ID;
  s_items.label_frame = g->FrameCount;
  s_items.label_top = top;
}

void launcher_frame_items_label_end() { s_items.label_window = 0; }

void launcher_frame_items_note(ImGuiContext* context) {
  if (context == nullptr) return;
  if (s_items.context != context) {
    s_items = FrameItems{context, true};
    // The items go with their context: the next one may be made at the same address.
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = [](ImGuiContext* ending, ImGuiContextHook*) {
      if (ending == s_items.context) s_items = FrameItems{};
    };
    ImGui::AddContextHook(context, &hook);
  }
  context->TestEngineHookItems = true;
}

const std::vector<LauncherFrameItem>& launcher_frame_items(const ImGuiContext* context) {
  static const std::vector<LauncherFrameItem> kNone;
  if (context == nullptr || context != s_items.context) return kNone;
  // Until the frame in progress adds its first item, the last completed frame is the one being noted.
  return context->FrameCount != s_items.frame ? s_items.building : s_items.done;
}

const std::vector<LauncherFrameItem>& launcher_frame_items_so_far(const ImGuiContext* context) {
  static const std::vector<LauncherFrameItem> kNone;
  if (context == nullptr || context != s_items.context || context->FrameCount != s_items.frame) return kNone;
  return s_items.building;
}

void launcher_item_recorder_install(ImGuiContext* context, const LauncherItemRecorder* recorder) {
  if (context == nullptr) return;
  context->TestEngine = const_cast<LauncherItemRecorder*>(recorder);
  context->TestEngineHookItems = recorder != nullptr || (s_items.noting && s_items.context == context);
}

void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, ImGuiID id, const ImRect& bb, const ImGuiLastItemData* item_data) {
  note_item(ctx, id, bb, item_data);
  auto* recorder = static_cast<LauncherItemRecorder*>(ctx->TestEngine);
  if (recorder == nullptr || recorder->item_add == nullptr) return;
  const float rect[4] = {bb.Min.x, bb.Min.y, bb.Max.x, bb.Max.y};
  recorder->item_add(recorder->user, id, rect, item_data != nullptr ? item_data->ItemFlags : 0);
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext* ctx, ImGuiID id, const char* label, ImGuiItemStatusFlags flags) {
  note_label(ctx, id, label);
  auto* recorder = static_cast<LauncherItemRecorder*>(ctx->TestEngine);
  if (recorder == nullptr || recorder->item_info == nullptr) return;
  recorder->item_info(recorder->user, id, label, flags);
}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }
