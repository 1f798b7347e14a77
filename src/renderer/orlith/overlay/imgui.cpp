/*
 * Runs Dear ImGui over one of two drawing back ends, SDL_Renderer or WebGPU, chosen once in
 * initialize by whether the window has an SDL renderer. create_context must come first, then
 * initialize; after that a frame goes through new_frame, the caller's widgets, freeze and render.
 * freeze copies the draw lists into a DrawData that no longer depends on ImGui's own buffers, so
 * the render worker can draw it while the next frame is built. Work that touches the back end's
 * textures or device objects pauses that worker first. Textures added by callers are held here
 * until shutdown.
 */
#include "renderer/orlith/overlay/imgui.hpp"

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>
#include <imgui_impl_wgpu.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/start_config.hpp"
#include "renderer/orlith/window/window.hpp"

namespace orlith::imgui {

// Owns the copied lists; data only points at them, so both must live and die together. Copying is
// forbidden because two owners would delete the same lists.
struct DrawData::Impl {
  ImDrawData data;
  std::vector<ImDrawList*> lists;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    for (ImDrawList* list : lists) IM_DELETE(list);
  }
};

// Null for the empty DrawData that freeze returns when no frame is open.
const ImDrawData* DrawData::get() const { return impl_ ? &impl_->data : nullptr; }

namespace {

// The SDL_Renderer back end draws the overlay when the window has an SDL renderer (WebGPU's Null backend).
bool g_useSdlRenderer = false;
// The display scale of the latest frame; 0 means no frame has been seen since start or shutdown.
float g_scale = 0;
// ImGui keeps only the character pointers of these two paths and may still write the settings
// while its context is destroyed, so the strings must outlive the context and stay unchanged
// meanwhile.
std::string g_imguiSettings;
std::string g_imguiLog;
std::vector<SDL_Texture*> g_sdlTextures;
// These references keep added textures alive, since callers receive only a raw view handle that
// holds no reference of its own.
std::vector<wgpu::Texture> g_wgpuTextures;
std::vector<wgpu::TextureView> g_wgpuViews;
// Set once both the platform and the drawing back end are up; it guards event handling and makes a
// repeated shutdown skip them.
bool g_backendsStarted = false;

// A copy of a list's output for the render worker. Made without imgui's shared data, unlike the list's
// own CloneOutput: a list made with it enters the shared data's list of lists and leaves it when it is
// destroyed, without a lock, and these copies are made on the frame's thread and destroyed on the worker's
// while the frame's thread makes the next frame's lists. The back ends read only the buffers.
ImDrawList* copy_output(const ImDrawList& list) {
  ImDrawList* copy = IM_NEW(ImDrawList(nullptr));
  copy->CmdBuffer = list.CmdBuffer;
  copy->IdxBuffer = list.IdxBuffer;
  copy->VtxBuffer = list.VtxBuffer;
  copy->Flags = list.Flags;
  return copy;
}

void update_texture(ImTextureData* texture) {
  if (g_useSdlRenderer) {
    ImGui_ImplSDLRenderer3_UpdateTexture(texture);
  } else {
    ImGui_ImplWGPU_UpdateTexture(texture);
  }
}

void* add_sdl_texture(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba) {
  SDL_Texture* texture = SDL_CreateTexture(window::get_sdl_renderer(), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                           static_cast<int>(width), static_cast<int>(height));
  if (texture == nullptr) return nullptr;
  // Source rows are packed with no padding, four bytes per pixel.
  SDL_UpdateTexture(texture, nullptr, rgba, static_cast<int>(width * 4));
  SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
  g_sdlTextures.push_back(texture);
  return texture;
}

// Anything but OK counts as work: a texture waiting to be created, updated or destroyed.
bool has_pending_texture_work(const ImDrawData* data) {
  if (data->Textures == nullptr) return false;
  for (ImTextureData* texture : *data->Textures) {
    if (texture->Status != ImTextureStatus_OK) return true;
  }
  return false;
}

}  // namespace

void create_context() {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  g_imguiSettings = std::string(g_config.configDir != nullptr ? g_config.configDir : "") + "/imgui.ini";
  g_imguiLog = std::string(g_config.cacheDir != nullptr ? g_config.cacheDir : "") + "/imgui.log";
  io.IniFilename = g_imguiSettings.c_str();
  io.LogFilename = g_imguiLog.c_str();
}

// Gives ImGui's display size in its own units and the factor from those units to pixels. A window
// 1280 points and 2560 pixels wide gives 1280 and 2.0; a zero-sized window gets a factor of 1
// instead of a division by zero.
FrameGeometry frame_geometry(const OrlithWindowSize& size, const RendererScale* renderer) {
  FrameGeometry geometry{
      .displayWidth = static_cast<float>(size.width),
      .displayHeight = static_cast<float>(size.height),
      .scaleX = size.width != 0 ? static_cast<float>(size.pixelWidth) / static_cast<float>(size.width) : 1.0f,
      .scaleY = size.height != 0 ? static_cast<float>(size.pixelHeight) / static_cast<float>(size.height) : 1.0f,
  };
  constexpr float kUnscaled = 0.0001f;
  // A renderer with a scale of its own overrides the window's figures: an output 1920 pixels wide
  // at scale 1.5 is 1280 units. Scales within 0.0001 of 1 on both axes keep the window's figures,
  // and zero or negative ones are refused before the division.
  if (renderer != nullptr && renderer->scaleX > 0 && renderer->scaleY > 0 &&
      (std::fabs(renderer->scaleX - 1) > kUnscaled || std::fabs(renderer->scaleY - 1) > kUnscaled)) {
    geometry.displayWidth = static_cast<float>(renderer->outputWidth) / renderer->scaleX;
    geometry.displayHeight = static_cast<float>(renderer->outputHeight) / renderer->scaleY;
    geometry.scaleX = renderer->scaleX;
    geometry.scaleY = renderer->scaleY;
  }
  return geometry;
}

void initialize() {
  SDL_Renderer* renderer = orlith::window::get_sdl_renderer();
  // Both paths share this platform back end, which needs the context from create_context; only the
  // drawing back end differs.
  ImGui_ImplSDL3_InitForSDLRenderer(orlith::window::get_sdl_window(), renderer);
  g_useSdlRenderer = renderer != nullptr;
  if (g_useSdlRenderer) {
    ImGui_ImplSDLRenderer3_Init(renderer);
    g_backendsStarted = true;
    return;
  }
  ImGui_ImplWGPU_InitInfo info;
  info.Device = webgpu::g_device.Get();
  info.NumFramesInFlight = 3;
  info.RenderTargetFormat = static_cast<WGPUTextureFormat>(webgpu::g_graphicsConfig.surfaceConfiguration.format);
  // WebGPU requires a pipeline's attachment formats to match its pass, so the overlay must be
  // drawn in a pass with the surface's colour format and no depth attachment.
  info.DepthStencilFormat = WGPUTextureFormat_Undefined;
  ImGui_ImplWGPU_Init(&info);
  g_backendsStarted = true;
}

bool active() { return ImGui::GetCurrentContext() != nullptr; }

bool uses_sdl_renderer() { return g_useSdlRenderer; }

void shutdown() {
  // The back ends find their data through the current ImGui context, so they go before the context
  // is destroyed.
  if (g_backendsStarted) {
    if (g_useSdlRenderer) {
      ImGui_ImplSDLRenderer3_Shutdown();
    } else {
      ImGui_ImplWGPU_Shutdown();
    }
    ImGui_ImplSDL3_Shutdown();
    g_backendsStarted = false;
  }
  if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
  // Destroying an SDL renderer frees its textures too, so this must run while the renderer still
  // exists.
  for (SDL_Texture* texture : g_sdlTextures) SDL_DestroyTexture(texture);
  g_sdlTextures.clear();
  g_wgpuTextures.clear();
  g_wgpuViews.clear();
  g_scale = 0;
}

bool process_event(const SDL_Event& event) {
  if (!g_backendsStarted) return false;
  // The conversion rewrites coordinates in place, so it works on a copy and the caller's event
  // keeps its window coordinates.
  SDL_Event copy = event;
  if (g_useSdlRenderer) SDL_ConvertEventToRenderCoordinates(window::get_sdl_renderer(), &copy);
  return ImGui_ImplSDL3_ProcessEvent(&copy);
}

// Tells the caller whether ImGui claims an event, by the wishes it last recorded in its IO. Event
// types not listed are never claimed, nor is anything without a context.
bool wants_capture_event(const SDL_Event& event) {
  if (ImGui::GetCurrentContext() == nullptr) return false;
  const ImGuiIO& io = ImGui::GetIO();
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
    case SDL_EVENT_TEXT_INPUT: return io.WantCaptureKeyboard || io.WantTextInput;
    case SDL_EVENT_MOUSE_MOTION:
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
    case SDL_EVENT_MOUSE_WHEEL:
    case SDL_EVENT_FINGER_DOWN:
    case SDL_EVENT_FINGER_UP:
    case SDL_EVENT_FINGER_MOTION:
    case SDL_EVENT_FINGER_CANCELED: return io.WantCaptureMouse;
    default: return false;
  }
}

void new_frame(const OrlithWindowSize& size) {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (context == nullptr) return;
  // A frame begun but never frozen would make the next NewFrame assert.
  if (context->WithinFrameScope) ImGui::EndFrame();
  FrameGeometry geometry = frame_geometry(size, nullptr);
  if (g_useSdlRenderer) {
    SDL_Renderer* renderer = window::get_sdl_renderer();
    RendererScale scale{};
    // If either query fails, the geometry from the window's size stays in use.
    if (SDL_GetRenderScale(renderer, &scale.scaleX, &scale.scaleY) &&
        SDL_GetCurrentRenderOutputSize(renderer, &scale.outputWidth, &scale.outputHeight)) {
      geometry = frame_geometry(size, &scale);
    }
    ImGui_ImplSDLRenderer3_NewFrame();
    g_scale = size.displayScale;
  } else {
    // The first frame only records the scale. A later change, say from 1 to 2, rebuilds the back
    // end's device objects.
    if (size.displayScale != g_scale) {
      if (g_scale > 0) {
        // The back end's objects are in use by the render worker until it is parked.
        orlith::gfx::render_worker::Pause pause{nullptr};
        ImGui_ImplWGPU_InvalidateDeviceObjects();
        ImGui_ImplWGPU_CreateDeviceObjects();
      }
      g_scale = size.displayScale;
    }
    ImGui_ImplWGPU_NewFrame();
  }
  ImGui_ImplSDL3_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  // Must follow the platform back end's NewFrame, which writes its own values to these fields, and
  // precede ImGui::NewFrame, which lays out with them.
  io.DisplayFramebufferScale = ImVec2(geometry.scaleX, geometry.scaleY);
  io.DisplaySize = ImVec2(geometry.displayWidth, geometry.displayHeight);
  ImGui::NewFrame();
}

// Ends the open frame and returns a copy of its output. Rendering closes the frame scope, so a
// second call without a new_frame between returns an empty DrawData.
DrawData freeze() {
  if (ImGui::GetCurrentContext() == nullptr || !ImGui::GetCurrentContext()->WithinFrameScope) return {};
  ImGui::Render();
  ImDrawData* source = ImGui::GetDrawData();
  source->FramebufferScale = ImGui::GetIO().DisplayFramebufferScale;
  // Atlas updates touch the back end's textures: do them now, with the worker parked, so that the frozen
  // copy carries no texture list for another thread.
  if (has_pending_texture_work(source)) {
    orlith::gfx::render_worker::Pause pause{nullptr};
    for (ImTextureData* texture : *source->Textures) {
      if (texture->Status != ImTextureStatus_OK) update_texture(texture);
    }
  }
  auto impl = std::make_shared<DrawData::Impl>();
  impl->data.Valid = source->Valid;
  impl->data.CmdListsCount = source->CmdListsCount;
  impl->data.TotalIdxCount = source->TotalIdxCount;
  impl->data.TotalVtxCount = source->TotalVtxCount;
  impl->data.DisplayPos = source->DisplayPos;
  impl->data.DisplaySize = source->DisplaySize;
  impl->data.FramebufferScale = source->FramebufferScale;
  impl->data.OwnerViewport = source->OwnerViewport;
  impl->data.Textures = nullptr;
  impl->lists.reserve(static_cast<std::size_t>(source->CmdListsCount));
  for (ImDrawList* list : source->CmdLists) {
    ImDrawList* clone = copy_output(*list);
    // Each copy is entered twice: in lists, which deletes it, and in CmdLists, which the back end
    // reads.
    impl->lists.push_back(clone);
    impl->data.CmdLists.push_back(clone);
  }
  return DrawData{std::move(impl)};
}

// Without lists nothing happens at all, so the SDL path neither clears nor presents. Otherwise
// that path ignores the pass and completes the window's frame itself, while the WebGPU path only
// records into the caller's pass.
void render(const wgpu::RenderPassEncoder& pass, const DrawData& data) {
  const ImDrawData* frozen = data.get();
  if (frozen == nullptr || frozen->CmdListsCount == 0) return;
  if (g_useSdlRenderer) {
    SDL_Renderer* renderer = window::get_sdl_renderer();
    SDL_RenderClear(renderer);
    ImGui_ImplSDLRenderer3_RenderDrawData(const_cast<ImDrawData*>(frozen), renderer);
    SDL_RenderPresent(renderer);
    return;
  }
  pass.PushDebugGroup("Orlith: Dear Imgui");
  ImGui_ImplWGPU_RenderDrawData(const_cast<ImDrawData*>(frozen), pass.Get());
  pass.PopDebugGroup();
}

// Returns the handle that ImGui draws the image with: an SDL texture or a WebGPU view, according
// to the back end. The choice is made in initialize, so that must have run.
void* add_texture(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba) {
  if (g_useSdlRenderer) return add_sdl_texture(width, height, rgba);
  const wgpu::TextureDescriptor descriptor{
      .label = "imgui texture",
      .usage = wgpu::TextureUsage::TextureBinding | wgpu::TextureUsage::CopyDst,
      .dimension = wgpu::TextureDimension::e2D,
      .size = {width, height, 1},
      .format = wgpu::TextureFormat::RGBA8Unorm,
      .mipLevelCount = 1,
      .sampleCount = 1,
  };
  wgpu::Texture texture = webgpu::g_device.CreateTexture(&descriptor);
  const wgpu::TextureViewDescriptor view_descriptor{.label = "imgui texture view"};
  wgpu::TextureView view = texture.CreateView(&view_descriptor);
  // WebGPU wants the rows of a buffer-to-texture copy to start at multiples of 256 bytes: a width
  // of 100 needs 400 and gets 512, while a width of 64 stays at 256.
  const std::uint32_t pitch = (width * 4 + 255u) & ~255u;
  const wgpu::BufferDescriptor buffer_descriptor{.label = "imgui texture upload buffer",
                                                 .usage = wgpu::BufferUsage::CopySrc,
                                                 .size = static_cast<std::uint64_t>(pitch) * height,
                                                 .mappedAtCreation = true};
  wgpu::Buffer buffer = webgpu::g_device.CreateBuffer(&buffer_descriptor);
  if (auto* mapped = static_cast<std::uint8_t*>(buffer.GetMappedRange())) {
    // Copied row by row, because the caller's rows are packed and the buffer's are padded.
    for (std::uint32_t row = 0; row < height; ++row) {
      std::memcpy(mapped + static_cast<std::size_t>(row) * pitch, rgba + static_cast<std::size_t>(row) * width * 4,
                  width * 4);
    }
  }
  // A buffer that is still mapped cannot be used in a submission, so this comes before the upload
  // is queued.
  buffer.Unmap();
  // The captures hold references to the buffer and texture until the job has run. The pixels are
  // already in the buffer, so the job never reads the caller's memory.
  orlith::gfx::render_worker::enqueue_work([buffer, texture, pitch, width, height] {
    const wgpu::CommandEncoderDescriptor encoder_descriptor{.label = "imgui texture upload encoder"};
    const wgpu::CommandEncoder encoder = webgpu::g_device.CreateCommandEncoder(&encoder_descriptor);
    const wgpu::TexelCopyBufferInfo source{.layout = {.offset = 0, .bytesPerRow = pitch, .rowsPerImage = height},
                                           .buffer = buffer};
    const wgpu::TexelCopyTextureInfo destination{.texture = texture};
    const wgpu::Extent3D extent{width, height, 1};
    encoder.CopyBufferToTexture(&source, &destination, &extent);
    const wgpu::CommandBufferDescriptor commands_descriptor{.label = "imgui texture upload command buffer"};
    const wgpu::CommandBuffer commands = encoder.Finish(&commands_descriptor);
    webgpu::g_queue.Submit(1, &commands);
  });
  g_wgpuTextures.push_back(texture);
  g_wgpuViews.push_back(view);
  return view.Get();
}

}  // namespace orlith::imgui

extern "C" void* orlith_imgui_add_texture(int width, int height, const std::uint8_t* rgba) {
  // Refuses sizes below 1 before the casts, where -1 would become 4294967295. The pixels must hold
  // width * height * 4 bytes; null is also the answer when SDL cannot create the texture.
  if (width <= 0 || height <= 0 || rgba == nullptr) return nullptr;
  return orlith::imgui::add_texture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), rgba);
}
