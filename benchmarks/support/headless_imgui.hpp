// A Dear ImGui context with no window and no renderer, for timing the launcher's drawing on the CPU.
#pragma once

#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include "allocations.hpp"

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

// One frame with `body` drawn inside a window of `size` at the origin.
inline void headless_frame(const std::function<void()>& body, ImVec2 size = ImVec2(1280, 720)) {
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(size);
  ImGui::Begin("##bench");
  body();
  ImGui::End();
  ImGui::Render();
}

// Mean milliseconds of such a frame over `rounds` frames after a warm-up frame, and the allocations made
// meanwhile.
inline std::pair<double, std::uint64_t> headless_measure(int rounds, const std::function<void()>& body,
                                                         ImVec2 size = ImVec2(1280, 720)) {
  headless_frame(body, size);
  const std::uint64_t before = allocations_on_this_thread();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) headless_frame(body, size);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
  return {ms, allocations_on_this_thread() - before};
}

}  // namespace sablon::bench
