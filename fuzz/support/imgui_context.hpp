// A Dear ImGui context with no window and no renderer, made once for a fuzz target's whole run and made
// current for each input: an 800 x 600 display at 60 frames a second, textures kept by the atlas.
#pragma once

#include <imgui.h>

inline ImGuiContext* fuzz_imgui_context() {
  static ImGuiContext* context = [] {
    ImGuiContext* c = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    return c;
  }();
  ImGui::SetCurrentContext(context);
  return context;
}
