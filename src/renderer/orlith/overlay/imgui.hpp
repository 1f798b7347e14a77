// The Dear ImGui glue: context with its settings and log files in the platform's folders, the SDL3 and
// WebGPU back ends, event and size feed, frames frozen into draw data the render worker can draw any
// number of times, and RGBA image upload for image widgets.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <memory>

#include "renderer/orlith/window/window_size.hpp"

union SDL_Event;
struct ImDrawData;

namespace orlith::imgui {

class DrawData {
 public:
  struct Impl;
  DrawData() = default;
  explicit DrawData(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  const ImDrawData* get() const;
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<const Impl> impl_;
};

void create_context();
void initialize();
void shutdown();
bool process_event(const SDL_Event& event);
bool wants_capture_event(const SDL_Event& event);
// Ends an ImGui frame still open (a refused frame, or a session's last one) before starting the next.
void new_frame(const OrlithWindowSize& size);
DrawData freeze();
void render(const wgpu::RenderPassEncoder& pass, const DrawData& data);
// The texture id (a view) of an uploaded RGBA image.
void* add_texture(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba);
bool active();

}  // namespace orlith::imgui

extern "C" void* orlith_imgui_add_texture(int width, int height, const std::uint8_t* rgba);
