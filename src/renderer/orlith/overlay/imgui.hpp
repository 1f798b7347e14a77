// The Dear ImGui glue: context with its settings and log files in the platform's folders, the SDL3 back end
// with either the WebGPU or the SDL_Renderer back end, event and size feed, frames frozen into draw data the render
// worker can draw any number of times, and RGBA image upload for image widgets.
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

// What ImGui is told of the frame: display size in points and frame-buffer scale.
struct FrameGeometry {
  float displayWidth;
  float displayHeight;
  float scaleX;
  float scaleY;
};
// The SDL renderer's render scale and output size in SDL_Renderer mode.
struct RendererScale {
  float scaleX;
  float scaleY;
  int outputWidth;
  int outputHeight;
};
// From the window size record; an SDL renderer whose render scale is not 1 decides instead.
FrameGeometry frame_geometry(const OrlithWindowSize& size, const RendererScale* renderer);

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
// The overlay draws through the window's SDL renderer (WebGPU's Null backend) rather than WebGPU.
bool uses_sdl_renderer();

}  // namespace orlith::imgui

extern "C" void* orlith_imgui_add_texture(int width, int height, const std::uint8_t* rgba);
