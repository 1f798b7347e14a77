// The stand-in for the launcher's page region in screen tests: `body` drawn in a borderless window
// named `name` of `size` at the origin.
#pragma once

#include <imgui.h>

#include <functional>
#include <string>

namespace sablon::testing {

inline std::function<void()> page_window(std::string name, ImVec2 size, std::function<void()> body) {
  return [name = std::move(name), size, body = std::move(body)] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(size);
    ImGui::Begin(name.c_str(), nullptr, ImGuiWindowFlags_NoDecoration);
    body();
    ImGui::End();
  };
}

}  // namespace sablon::testing
