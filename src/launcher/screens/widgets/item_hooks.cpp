// The hook functions Dear ImGui calls when built with its test-engine hooks. They forward to the
// recorder installed on the context and do nothing for a context without one.
#include "launcher/screens/widgets/item_hooks.hpp"

#include <imgui.h>
#include <imgui_internal.h>

void launcher_item_recorder_install(ImGuiContext* context, const LauncherItemRecorder* recorder) {
  if (context == nullptr) return;
  context->TestEngine = const_cast<LauncherItemRecorder*>(recorder);
  context->TestEngineHookItems = recorder != nullptr;
}

void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, ImGuiID id, const ImRect& bb, const ImGuiLastItemData* item_data) {
  auto* recorder = static_cast<LauncherItemRecorder*>(ctx->TestEngine);
  if (recorder == nullptr || recorder->item_add == nullptr) return;
  const float rect[4] = {bb.Min.x, bb.Min.y, bb.Max.x, bb.Max.y};
  recorder->item_add(recorder->user, id, rect, item_data != nullptr ? item_data->ItemFlags : 0);
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext* ctx, ImGuiID id, const char* label, ImGuiItemStatusFlags flags) {
  auto* recorder = static_cast<LauncherItemRecorder*>(ctx->TestEngine);
  if (recorder == nullptr || recorder->item_info == nullptr) return;
  recorder->item_info(recorder->user, id, label, flags);
}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }
