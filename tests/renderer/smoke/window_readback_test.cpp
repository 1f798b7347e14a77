// The GPU stack end to end: Dawn on Vulkan draws into an SDL3 window, the frame comes back through a
// buffer copy of the window's own surface texture, and the X server shows the same pixels.
//
// The triangle's colour exercises what the renderer depends on: its corners come from a storage buffer
// read in the vertex stage, and it is blended with two fragment outputs (dual-source blending), so that
// each channel of the result proves a different term of the blend equation.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <webgpu/webgpu_cpp.h>
#ifdef _WIN32
#include <dawn/native/DawnNative.h>
#endif

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "platform/library.hpp"
#include "platform/path_text.hpp"
#endif

namespace {

constexpr uint32_t kWidth = 128;  // 512 bytes a row: the copy needs no row padding
constexpr uint32_t kHeight = 96;
constexpr uint64_t kForever = UINT64_MAX;

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a} << ")";
}

// Clear colour 0, 51/255, 102/255: each converts to an exact byte.
constexpr wgpu::Color kClear = {0.0, 51.0 / 255.0, 102.0 / 255.0, 1.0};
constexpr Rgba kBackground = {0, 51, 102, 255};
// result = source * weight + destination * (1 - weight), with source (1, 0, 1, 1) and weight (1, 1, 0, *):
// red comes from the source, green is the destination removed, blue the destination kept.
constexpr Rgba kTriangle = {255, 0, 102, 255};

constexpr char kShader[] = R"(
enable dual_source_blending;

@group(0) @binding(0) var<storage, read> corners: array<vec4f, 3>;

@vertex fn vertex_main(@builtin(vertex_index) index: u32) -> @builtin(position) vec4f {
  return corners[index];
}

struct Blended {
  @location(0) @blend_src(0) source: vec4f,
  @location(0) @blend_src(1) weight: vec4f,
}

@fragment fn fragment_main() -> Blended {
  return Blended(vec4f(1.0, 0.0, 1.0, 1.0), vec4f(1.0, 1.0, 0.0, 1.0));
}
)";

// The lower-left half of the target, below the diagonal from top-left to bottom-right.
constexpr std::array<float, 12> kCorners = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1};

// Where a pixel centre lies against the triangle's long edge x + y = 0 (in clip space): negative inside.
// Centres closer than two pixels to the edge are left out of exact comparisons.
std::optional<bool> inside_triangle(uint32_t x, uint32_t y) {
  const double ndc_x = (2.0 * x + 1.0) / kWidth - 1.0;
  const double ndc_y = 1.0 - (2.0 * y + 1.0) / kHeight;
  const double side = ndc_x + ndc_y;
  const double margin = 2.0 * (2.0 / kWidth + 2.0 / kHeight);
  if (side < -margin) return true;
  if (side > margin) return false;
  return std::nullopt;
}

// Every pixel whose side of the edge is clear must hold exactly the expected colour.
void expect_picture(const std::vector<Rgba>& pixels, const char* source) {
  ASSERT_EQ(pixels.size(), size_t{kWidth} * kHeight) << source;
  size_t wrong = 0, checked = 0;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const auto inside = inside_triangle(x, y);
      if (!inside) continue;
      ++checked;
      const Rgba expected = *inside ? kTriangle : kBackground;
      const Rgba actual = pixels[size_t{y} * kWidth + x];
      if (actual != expected && wrong++ < 5) {
        ADD_FAILURE() << source << " pixel " << x << "," << y << " is " << actual << ", expected " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0u) << source;
  EXPECT_GT(checked, size_t{kWidth} * kHeight * 9 / 10) << source;
  // Two named points, far from the edge.
  EXPECT_EQ(pixels[size_t{kHeight - 8} * kWidth + 8], kTriangle) << source << " inside";
  EXPECT_EQ(pixels[size_t{8} * kWidth + (kWidth - 8)], kBackground) << source << " outside";
}

// Collects every error Dawn reports, from whichever thread it reports it on.
struct ErrorLog {
  std::mutex mutex;
  std::vector<std::string> messages;
  void add(std::string message) {
    std::lock_guard lock(mutex);
    messages.push_back(std::move(message));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return std::exchange(messages, {});
  }
};

class WindowReadback : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/with-display";
#ifndef _WIN32
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
#endif
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    video_started_ = true;
    // Tests share one screen and other windows open centred, so this one sits in the bottom-right
    // corner, and is raised before each look at the screen.
    SDL_Rect screen;
    ASSERT_TRUE(SDL_GetDisplayBounds(SDL_GetPrimaryDisplay(), &screen)) << SDL_GetError();
    ASSERT_GE(screen.w, int{kWidth} + 16);
    ASSERT_GE(screen.h, int{kHeight} + 16);
    window_x_ = screen.x + screen.w - int{kWidth} - 16;
    window_y_ = screen.y + screen.h - int{kHeight} - 16;
    window_ = SDL_CreateWindow("gpu smoke", kWidth, kHeight, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    ASSERT_TRUE(SDL_SetWindowPosition(window_, window_x_, window_y_)) << SDL_GetError();
    ASSERT_TRUE(SDL_SyncWindow(window_));
    // A window manager may place it elsewhere; the screen is read where the window really is.
    ASSERT_TRUE(SDL_GetWindowPosition(window_, &window_x_, &window_y_)) << SDL_GetError();

    const SDL_PropertiesID properties = SDL_GetWindowProperties(window_);
    const wgpu::InstanceFeatureName instance_features[] = {wgpu::InstanceFeatureName::TimedWaitAny};
    wgpu::InstanceDescriptor instance_descriptor{.requiredFeatureCount = 1, .requiredFeatures = instance_features};
#ifdef _WIN32
    // The Vulkan loader is looked for in the system folder, as the renderer does.
    const std::string system_folder = sablon::platform::path_to_utf8(sablon::platform::system_library_folder() / "");
    const char* search_paths[] = {system_folder.c_str()};
    dawn::native::DawnInstanceDescriptor native;
    native.additionalRuntimeSearchPathsCount = 1;
    native.additionalRuntimeSearchPaths = search_paths;
    instance_descriptor.nextInChain = &native;
    wgpu::SurfaceSourceWindowsHWND window_source;
    window_source.hinstance = SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_WIN32_INSTANCE_POINTER, nullptr);
    window_source.hwnd = SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_WIN32_HWND_POINTER, nullptr);
    ASSERT_NE(window_source.hwnd, nullptr);
#else
    wgpu::SurfaceSourceXlibWindow window_source;
    window_source.display = SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr);
    window_source.window =
        static_cast<uint64_t>(SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    ASSERT_NE(window_source.display, nullptr);
    ASSERT_NE(window_source.window, 0u);
#endif
    instance_ = wgpu::CreateInstance(&instance_descriptor);
    ASSERT_TRUE(instance_);

    wgpu::SurfaceDescriptor surface_descriptor{.nextInChain = &window_source, .label = "gpu smoke window"};
    surface_ = instance_.CreateSurface(&surface_descriptor);
    ASSERT_TRUE(surface_);

    request_adapter();
    ASSERT_TRUE(adapter_);
    request_device();
    ASSERT_TRUE(device_);
  }

  void TearDown() override {
    // The surface must be gone before the device, or Dawn fails in the surface's destructor.
    if (surface_ && configured_) surface_.Unconfigure();
    surface_ = nullptr;
    device_ = nullptr;
    adapter_ = nullptr;
    instance_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void request_adapter() {
    // Options hold a reference to the surface; they stay in this scope.
    wgpu::RequestAdapterOptions options{.featureLevel = wgpu::FeatureLevel::Core,
                                        .backendType = wgpu::BackendType::Vulkan,
                                        .compatibleSurface = surface_};
    std::string message;
    const wgpu::WaitStatus waited = instance_.WaitAny(
        instance_.RequestAdapter(&options, wgpu::CallbackMode::WaitAnyOnly,
                                 [&](wgpu::RequestAdapterStatus status, wgpu::Adapter adapter, wgpu::StringView text) {
                                   if (status == wgpu::RequestAdapterStatus::Success) adapter_ = std::move(adapter);
                                   message = std::string_view(text);
                                 }),
        kForever);
    ASSERT_EQ(waited, wgpu::WaitStatus::Success);
    ASSERT_TRUE(adapter_) << "no Vulkan adapter: " << message;
    wgpu::AdapterInfo info;
    ASSERT_EQ(adapter_.GetInfo(&info), wgpu::Status::Success);
    EXPECT_EQ(info.backendType, wgpu::BackendType::Vulkan);
    // Where the machine has no GPU, Dawn's only adapter is the software driver; like the renderer, the
    // test takes it only when told to.
    if (info.adapterType == wgpu::AdapterType::CPU) {
      const char* allow_cpu = std::getenv("MORVIK_ALLOW_CPU_ADAPTER");
      ASSERT_TRUE(allow_cpu != nullptr && std::string_view(allow_cpu) == "1")
          << "only a CPU adapter is available; set MORVIK_ALLOW_CPU_ADAPTER=1 to use it";
    }
    ASSERT_TRUE(adapter_.HasFeature(wgpu::FeatureName::DualSourceBlending));
  }

  void request_device() {
    // Validation stays on even where a build would skip it by default.
    const char* disabled_toggles[] = {"skip_validation"};
    wgpu::DawnTogglesDescriptor toggles;
    toggles.disabledToggleCount = 1;
    toggles.disabledToggles = disabled_toggles;
    const wgpu::FeatureName features[] = {wgpu::FeatureName::DualSourceBlending};
    wgpu::DeviceDescriptor descriptor;
    descriptor.nextInChain = &toggles;
    descriptor.label = "gpu smoke device";
    descriptor.requiredFeatureCount = 1;
    descriptor.requiredFeatures = features;
    descriptor.SetUncapturedErrorCallback(
        [](const wgpu::Device&, wgpu::ErrorType type, wgpu::StringView text, ErrorLog* log) {
          log->add("error " + std::to_string(static_cast<int>(type)) + ": " + std::string(std::string_view(text)));
        },
        &errors_);
    descriptor.SetDeviceLostCallback(
        wgpu::CallbackMode::AllowSpontaneous,
        [this](const wgpu::Device&, wgpu::DeviceLostReason reason, wgpu::StringView text) {
          if (reason != wgpu::DeviceLostReason::Destroyed && reason != wgpu::DeviceLostReason::CallbackCancelled) {
            errors_.add("device lost: " + std::string(std::string_view(text)));
          }
        });
    std::string message;
    const wgpu::WaitStatus waited = instance_.WaitAny(
        adapter_.RequestDevice(&descriptor, wgpu::CallbackMode::WaitAnyOnly,
                               [&](wgpu::RequestDeviceStatus status, wgpu::Device device, wgpu::StringView text) {
                                 if (status == wgpu::RequestDeviceStatus::Success) device_ = std::move(device);
                                 message = std::string_view(text);
                               }),
        kForever);
    ASSERT_EQ(waited, wgpu::WaitStatus::Success);
    ASSERT_TRUE(device_) << "no device: " << message;
  }

  // Configures the window's surface for drawing and copying; returns its format.
  wgpu::TextureFormat configure_surface() {
    wgpu::SurfaceCapabilities capabilities;
    EXPECT_EQ(surface_.GetCapabilities(adapter_, &capabilities), wgpu::Status::Success);
    EXPECT_TRUE(capabilities.usages & wgpu::TextureUsage::CopySrc) << "the surface cannot be copied from";
    wgpu::TextureFormat format = wgpu::TextureFormat::Undefined;
    for (size_t i = 0; i < capabilities.formatCount; ++i) {
      const wgpu::TextureFormat offered = capabilities.formats[i];
      if (offered == wgpu::TextureFormat::BGRA8Unorm || offered == wgpu::TextureFormat::RGBA8Unorm) {
        format = offered;
        break;
      }
    }
    EXPECT_NE(format, wgpu::TextureFormat::Undefined) << "no 8-bit linear surface format";
    wgpu::SurfaceConfiguration configuration{
        .device = device_,
        .format = format,
        .usage = wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::CopySrc,
        .width = kWidth,
        .height = kHeight,
        .alphaMode = wgpu::CompositeAlphaMode::Opaque,
        .presentMode = wgpu::PresentMode::Fifo};
    surface_.Configure(&configuration);
    configured_ = true;
    return format;
  }

  wgpu::RenderPipeline make_pipeline(wgpu::TextureFormat format) {
    wgpu::ShaderSourceWGSL wgsl;
    wgsl.code = kShader;
    wgpu::ShaderModuleDescriptor module_descriptor{.nextInChain = &wgsl, .label = "gpu smoke shader"};
    const wgpu::ShaderModule module = device_.CreateShaderModule(&module_descriptor);

    wgpu::BlendState blend{
        .color = {.operation = wgpu::BlendOperation::Add,
                  .srcFactor = wgpu::BlendFactor::Src1,
                  .dstFactor = wgpu::BlendFactor::OneMinusSrc1},
        .alpha = {.operation = wgpu::BlendOperation::Add,
                  .srcFactor = wgpu::BlendFactor::One,
                  .dstFactor = wgpu::BlendFactor::Zero},
    };
    wgpu::ColorTargetState target{.format = format, .blend = &blend};
    wgpu::FragmentState fragment{.module = module, .entryPoint = "fragment_main", .targetCount = 1, .targets = &target};
    wgpu::RenderPipelineDescriptor descriptor{.label = "gpu smoke pipeline",
                                              .vertex = {.module = module, .entryPoint = "vertex_main"},
                                              .fragment = &fragment};
    return device_.CreateRenderPipeline(&descriptor);
  }

  // Maps a buffer for reading and waits for it.
  bool map_for_reading(const wgpu::Buffer& buffer, size_t size) {
    bool mapped = false;
    const wgpu::WaitStatus waited =
        instance_.WaitAny(buffer.MapAsync(wgpu::MapMode::Read, 0, size, wgpu::CallbackMode::WaitAnyOnly,
                                          [&](wgpu::MapAsyncStatus status, wgpu::StringView text) {
                                            mapped = status == wgpu::MapAsyncStatus::Success;
                                            if (!mapped)
                                              errors_.add("map failed: " + std::string(std::string_view(text)));
                                          }),
                          kForever);
    return waited == wgpu::WaitStatus::Success && mapped;
  }

  SDL_Window* window_ = nullptr;
  int window_x_ = 0;
  int window_y_ = 0;
  bool video_started_ = false;
  bool configured_ = false;
  wgpu::Instance instance_;
  wgpu::Surface surface_;
  wgpu::Adapter adapter_;
  wgpu::Device device_;
  ErrorLog errors_;
};

// Grabs the window's area of the X server's root window with ImageMagick, as raw RGB.
std::vector<Rgba> grab_screen_area(int left, int top) {
  // Tests run side by side, so the name must differ between processes.
  const auto path = std::filesystem::temp_directory_path() /
                    ("gpu-smoke-" + std::to_string(std::random_device{}()) + "-" +
                     std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".rgb");
  const std::string command = "import -window root -crop " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                              "+" + std::to_string(left) + "+" + std::to_string(top) +
                              " +repage -depth 8 rgb:" + path.string();
  const int status = std::system(command.c_str());
  std::vector<Rgba> pixels;
  if (status == 0) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
      pixels.push_back({static_cast<uint8_t>(bytes[i]), static_cast<uint8_t>(bytes[i + 1]),
                        static_cast<uint8_t>(bytes[i + 2]), 255});
    }
  }
  std::filesystem::remove(path);
  return pixels;
}

TEST_F(WindowReadback, TheDrawnTriangleComesBackFromTheSurfaceAndTheScreen) {
  const wgpu::TextureFormat format = configure_surface();
  ASSERT_NE(format, wgpu::TextureFormat::Undefined);
  const wgpu::RenderPipeline pipeline = make_pipeline(format);

  wgpu::BufferDescriptor corners_descriptor{.label = "triangle corners",
                                            .usage = wgpu::BufferUsage::Storage | wgpu::BufferUsage::CopyDst,
                                            .size = sizeof kCorners};
  const wgpu::Buffer corners = device_.CreateBuffer(&corners_descriptor);
  device_.GetQueue().WriteBuffer(corners, 0, kCorners.data(), sizeof kCorners);
  wgpu::BindGroupEntry corners_entry{.binding = 0, .buffer = corners};
  wgpu::BindGroupDescriptor bind_descriptor{
      .layout = pipeline.GetBindGroupLayout(0), .entryCount = 1, .entries = &corners_entry};
  const wgpu::BindGroup bindings = device_.CreateBindGroup(&bind_descriptor);

  constexpr size_t kBytes = size_t{kWidth} * kHeight * 4;
  wgpu::BufferDescriptor readback_descriptor{
      .label = "surface readback", .usage = wgpu::BufferUsage::MapRead | wgpu::BufferUsage::CopyDst, .size = kBytes};
  const wgpu::Buffer readback = device_.CreateBuffer(&readback_descriptor);

  wgpu::SurfaceTexture frame;
  surface_.GetCurrentTexture(&frame);
  ASSERT_TRUE(frame.status == wgpu::SurfaceGetCurrentTextureStatus::SuccessOptimal ||
              frame.status == wgpu::SurfaceGetCurrentTextureStatus::SuccessSuboptimal);
  ASSERT_EQ(frame.texture.GetWidth(), kWidth);
  ASSERT_EQ(frame.texture.GetHeight(), kHeight);

  const wgpu::CommandEncoder encoder = device_.CreateCommandEncoder();
  {
    wgpu::RenderPassColorAttachment attachment{.view = frame.texture.CreateView(),
                                               .loadOp = wgpu::LoadOp::Clear,
                                               .storeOp = wgpu::StoreOp::Store,
                                               .clearValue = kClear};
    wgpu::RenderPassDescriptor pass_descriptor{.colorAttachmentCount = 1, .colorAttachments = &attachment};
    const wgpu::RenderPassEncoder pass = encoder.BeginRenderPass(&pass_descriptor);
    pass.SetPipeline(pipeline);
    pass.SetBindGroup(0, bindings);
    pass.Draw(3);
    pass.End();
  }
  wgpu::TexelCopyTextureInfo source{.texture = frame.texture};
  wgpu::TexelCopyBufferInfo destination{.layout = {.bytesPerRow = kWidth * 4, .rowsPerImage = kHeight},
                                        .buffer = readback};
  wgpu::Extent3D extent{kWidth, kHeight, 1};
  encoder.CopyTextureToBuffer(&source, &destination, &extent);
  const wgpu::CommandBuffer commands = encoder.Finish();
  device_.GetQueue().Submit(1, &commands);
  ASSERT_EQ(surface_.Present(), wgpu::Status::Success);

  ASSERT_TRUE(map_for_reading(readback, kBytes));
  std::vector<Rgba> from_surface(size_t{kWidth} * kHeight);
  {
    const auto* bytes = static_cast<const uint8_t*>(readback.GetConstMappedRange(0, kBytes));
    ASSERT_NE(bytes, nullptr);
    const bool bgra = format == wgpu::TextureFormat::BGRA8Unorm;
    for (size_t i = 0; i < from_surface.size(); ++i) {
      const uint8_t* p = bytes + 4 * i;
      from_surface[i] = bgra ? Rgba{p[2], p[1], p[0], p[3]} : Rgba{p[0], p[1], p[2], p[3]};
    }
    readback.Unmap();
  }
  expect_picture(from_surface, "surface readback");
#ifdef _WIN32
  GTEST_SKIP() << "the surface's picture was checked; the screen is read back by ImageMagick's import, an X "
                  "program that a Windows build does not run";
#endif

  // The X server receives the presented image on its own schedule: grab until it shows (a wrong picture
  // never does, and the test's time limit ends the wait).
  std::vector<Rgba> on_screen;
  for (;;) {
    SDL_RaiseWindow(window_);
    SDL_PumpEvents();
    instance_.ProcessEvents();
    on_screen = grab_screen_area(window_x_, window_y_);
    ASSERT_EQ(on_screen.size(), size_t{kWidth} * kHeight) << "ImageMagick's import could not grab the screen";
    if (on_screen[size_t{kHeight - 8} * kWidth + 8] == kTriangle) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  expect_picture(on_screen, "screen grab");

  const auto errors = errors_.take();
  for (const auto& error : errors) ADD_FAILURE() << error;
}

}  // namespace
