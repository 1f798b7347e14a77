// A Dear ImGui context with no window and no renderer, for timing the launcher's drawing on the CPU.
#pragma once

#include <imgui.h>

namespace sablon::bench {

// Creates the context and makes it current: a 1280 x 720 display at 60 frames a second, textures kept
// by the atlas for a renderer that never comes.
inline ImGuiContext* headless_imgui() {
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1280, 720);
  io.DeltaTime = 1.0f / 60;
  io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
  return context;
}

}  // namespace sablon::bench
