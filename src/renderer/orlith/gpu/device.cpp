/*
 * Brings up a WebGPU device for one backend and takes it down again. initialize() is an attempt
 * that can fail at several steps and be repeated with another backend: the instance is kept
 * between attempts, while the surface, device, adapter and queue are dropped at the start of each.
 * The surface comes first because the adapter must be compatible with it; device, surface
 * configuration, pipelines and swapchain follow. Until the attempt has succeeded, WebGPU errors
 * and a lost device are warnings; after that they are fatal.
 */
#include "renderer/orlith/gpu/device.hpp"

#include <SDL3/SDL_hints.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/library.hpp"
#include "platform/path_text.hpp"
#include "renderer/orlith/environment_text.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/gpu/device_private.hpp"
#include "renderer/orlith/gpu/gpu_profiler.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/shader_cache.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/gpu/wgpu_names.hpp"
#include "renderer/orlith/window/window.hpp"

namespace orlith::webgpu {

wgpu::Adapter g_adapter;
wgpu::SurfaceCapabilities g_surfaceCapabilities;
// Decides how the error and device lost callbacks react. It is atomic because the lost callback is
// registered as spontaneous and may run on a thread other than the one that starts or stops the
// device.
std::atomic<bool> g_initialized{false};

bool is_initialized() { return g_initialized.load(); }

namespace {

constexpr Module Log{"orlith::gpu"};
constexpr std::uint64_t kRequestTimeoutNs = 5'000'000'000;

bool env_starts_with(const char* name, char first) {
  const char* value = orlith::environment_text(name);
  // Only the first character counts, so "1" and "10" both match '1'. An unset variable matches
  // nothing, which lets callers choose the default by negating the test.
  return value != nullptr && value[0] == first;
}

void wgpu_log(wgpu::LoggingType type, wgpu::StringView message) {
  // Logging types 1 to 4 become levels 0 to 3. A type of 0 wraps around to the largest value and
  // is capped at 4, like any type above 5.
  const std::uint32_t level = std::min(static_cast<std::uint32_t>(type) - 1u, 4u);
  Log.report(static_cast<std::int32_t>(level), "WebGPU message: {}", to_string_view(message));
}

void on_uncaptured_error(const wgpu::Device&, wgpu::ErrorType type, wgpu::StringView message) {
  if (g_initialized.load()) Log.fatal("WebGPU error {}: {}", static_cast<std::uint32_t>(type), to_string_view(message));
  Log.warn("WebGPU error {}: {}", static_cast<std::uint32_t>(type), to_string_view(message));
}

void on_device_lost(const wgpu::Device&, wgpu::DeviceLostReason reason, wgpu::StringView message) {
  if (g_initialized.load()) Log.fatal("Device lost: {}", to_string_view(message));
  // A device this library let go of itself, at its stop or after a start that failed, is not lost.
  if (reason == wgpu::DeviceLostReason::Destroyed || reason == wgpu::DeviceLostReason::CallbackCancelled) return;
  Log.warn("Device lost: {}", to_string_view(message));
}

bool create_instance_once() {
  // An instance left by an earlier attempt is reused, so the runtime folder hints are read again
  // only after shutdown() has dropped it.
  if (g_instance) return true;
  Log.info("Creating WebGPU instance");
  // WaitAny accepts a timeout other than zero only with this feature, and both the adapter and the
  // device request wait with one.
  static constexpr wgpu::InstanceFeatureName kFeatures[] = {wgpu::InstanceFeatureName::TimedWaitAny};
  wgpu::InstanceDescriptor descriptor{.requiredFeatureCount = 1, .requiredFeatures = kFeatures};
  dawn::native::DawnInstanceDescriptor native;
  const char* native_dir = SDL_GetHint("MORVIK_NATIVE_RUNTIME_DIR");
  const char* system_dir = SDL_GetHint("MORVIK_SYSTEM_RUNTIME_DIR");
  Log.info("Native GPU runtime paths: {} | {}", native_dir != nullptr ? native_dir : "unset",
           system_dir != nullptr ? system_dir : "unset");
  // Static, so that the strings and the pointer array handed to Dawn outlive this call. They are
  // cleared and rebuilt whenever a new instance is made.
  static std::vector<std::string> paths_storage;
  static std::vector<const char*> paths;
  paths_storage.clear();
  // The two hints count only as a pair; if either is unset, neither folder is searched.
  if (native_dir != nullptr && system_dir != nullptr) paths_storage = {native_dir, system_dir};
  // Where the system's libraries must be named (Windows, for the Vulkan loader), that folder comes last.
  // Dawn puts each search path straight before a library's name, so it ends in a separator.
  if (const auto folder = sablon::platform::system_library_folder(); !folder.empty()) {
    std::string text = sablon::platform::path_to_utf8(folder / "");
    if (std::find(paths_storage.begin(), paths_storage.end(), text) == paths_storage.end()) {
      Log.info("System GPU runtime path: {}", text);
      paths_storage.push_back(std::move(text));
    }
  }
  // The pointers are taken only once the list of strings is complete: adding a string can move the
  // others, and a short string carries its characters with it, which would leave earlier pointers
  // dangling.
  paths.clear();
  for (const std::string& path : paths_storage) paths.push_back(path.c_str());
  if (!paths.empty()) {
    native.additionalRuntimeSearchPathsCount = static_cast<std::uint32_t>(paths.size());
    native.additionalRuntimeSearchPaths = paths.data();
  }
  native.backendValidationLevel = dawn::native::BackendValidationLevel::Disabled;
  native.SetLoggingCallback([](wgpu::LoggingType type, wgpu::StringView message) { wgpu_log(type, message); });
  g_instance = gc_wii::dawn_abi::create_instance(descriptor, native);
  if (!g_instance) {
    Log.error("Failed to create WebGPU instance");
    return false;
  }
  return true;
}

std::string_view status_name(const char* const* names, std::size_t count, std::uint32_t value) {
  // The enumerations count from 1, so value 2 picks the second name. Zero, which stands for a
  // callback that never ran, and values past the table give an empty name.
  return value >= 1 && value <= count ? names[value - 1] : "";
}

// Both tables follow the numeric order of the WebGPU enumerations, and a name out of place would
// put the wrong status in the log.
constexpr const char* kWaitStatusNames[] = {"Success", "TimedOut", "Error"};
constexpr const char* kRequestStatusNames[] = {"Success", "CallbackCancelled", "Unavailable", "Error"};

// Filled by the adapter callback, so that the code after the wait can tell a request that was
// answered with a failure from one that was not answered at all.
struct RequestResult {
  bool completed = false;
  std::uint32_t status = 0;
  std::string message;
};

// Asks for an adapter that can present to g_surface, so the surface must exist by now. g_adapter
// must be empty on entry, because after the wait it is what shows whether an adapter arrived;
// release_attempt_handles() sees to that.
bool request_adapter(wgpu::BackendType backend) {
  const bool low_power = SDL_GetHintBoolean("MORVIK_GPU_LOW_POWER", false);
  {
    const wgpu::RequestAdapterOptions options{
        .featureLevel = wgpu::FeatureLevel::Compatibility,
        .powerPreference = low_power ? wgpu::PowerPreference::LowPower : wgpu::PowerPreference::HighPerformance,
        .forceFallbackAdapter = false,
        .backendType = backend,
        .compatibleSurface = g_surface,
    };
    Log.info("Requesting adapter\n  Feature level: {}\n  Power preference: {}\n  Backend: {}\n  Compatible surface: {}",
             wgpu_name(options.featureLevel), wgpu_name(options.powerPreference), wgpu_name(backend),
             options.compatibleSurface != nullptr);
    RequestResult result;
    const wgpu::Future future = g_instance.RequestAdapter(
        &options, wgpu::CallbackMode::WaitAnyOnly,
        [&result](wgpu::RequestAdapterStatus status, wgpu::Adapter adapter, wgpu::StringView message) {
          result.completed = true;
          result.status = static_cast<std::uint32_t>(status);
          result.message = std::string(to_string_view(message));
          if (status == wgpu::RequestAdapterStatus::Success) {
            g_adapter = std::move(adapter);
          } else {
            Log.warn("Adapter request failed: {}: {}", wgpu_name(status), result.message);
          }
        });
    const wgpu::WaitStatus wait = g_instance.WaitAny(future, kRequestTimeoutNs);
    // The options' reference to the surface ends with this scope, before anything else can fail.
    if (wait == wgpu::WaitStatus::Success && g_adapter) return true;
    const auto wait_name = status_name(kWaitStatusNames, 3, static_cast<std::uint32_t>(wait));
    const auto request_name = status_name(kRequestStatusNames, 4, result.status);
    if (wait == wgpu::WaitStatus::Success) {
      if (result.completed) {
        Log.error("Failed to create adapter: request status {}, message: {}", request_name, result.message);
      } else {
        Log.error("Failed to create adapter: request callback did not complete");
      }
    } else if (result.completed) {
      Log.error("Failed to create adapter: wait status {}, request status {}, message: {}", wait_name, request_name,
                result.message);
    } else {
      Log.error("Failed to create adapter: wait status {}, request callback did not complete", wait_name);
    }
  }
  return false;
}

std::string_view device_name() {
  const std::string_view name = to_string_view(g_adapterInfo.device);
  // Only a missing string becomes "Unknown"; a name that is present but empty is returned as it
  // is.
  return g_adapterInfo.device.data == nullptr ? std::string_view{"Unknown"} : name;
}

// Builds the limits to request from what the adapter offers. The result points to compat through
// its chain, so the caller has to own compat and keep it alive until the device has been
// requested.
wgpu::Limits required_limits(wgpu::CompatibilityModeLimits& compat) {
  wgpu::Limits adapter_limits;
  g_adapter.GetLimits(&adapter_limits);
  // A limit reported as 0 is passed on as undefined, which asks for the WebGPU default and not for
  // a limit of zero.
  const auto defined_or_undefined = [](std::uint32_t value) { return value == 0 ? wgpu::kLimitU32Undefined : value; };
  wgpu::Limits limits;
  limits.maxTextureDimension1D = defined_or_undefined(adapter_limits.maxTextureDimension1D);
  limits.maxTextureDimension2D = defined_or_undefined(adapter_limits.maxTextureDimension2D);
  limits.maxTextureDimension3D = defined_or_undefined(adapter_limits.maxTextureDimension3D);
  limits.maxTextureArrayLayers = defined_or_undefined(adapter_limits.maxTextureArrayLayers);
  limits.maxStorageBuffersPerShaderStage = 2;
  // For alignments a larger value is the weaker demand, so raising it is allowed while going below
  // the adapter's value is not. An adapter that needs 256 keeps 256, and one that needs 16 gets
  // 64.
  limits.minUniformBufferOffsetAlignment = std::max(adapter_limits.minUniformBufferOffsetAlignment, 64u);
  limits.minStorageBufferOffsetAlignment = std::max(adapter_limits.minStorageBufferOffsetAlignment, 16u);
  compat.maxStorageBuffersInVertexStage = 2;
  compat.maxStorageBuffersInFragmentStage = 2;
  limits.nextInChain = &compat;
  Log.info(
      "Using limits:\n  maxTextureDimension1D: {}\n  maxTextureDimension2D: {}\n  maxTextureDimension3D: {}\n"
      "  maxTextureArrayLayers: {}\n  maxStorageBuffersPerShaderStage: {}\n  minUniformBufferOffsetAlignment: {}\n"
      "  minStorageBufferOffsetAlignment: {}",
      limits.maxTextureDimension1D, limits.maxTextureDimension2D, limits.maxTextureDimension3D,
      limits.maxTextureArrayLayers, limits.maxStorageBuffersPerShaderStage, limits.minUniformBufferOffsetAlignment,
      limits.minStorageBufferOffsetAlignment);
  return limits;
}

// Enables the features that are both wanted here and offered by the adapter, as a device request
// naming an unsupported feature fails. The support flags follow the same list, so they tell what
// was enabled and not merely what was wished for.
std::vector<wgpu::FeatureName> required_features() {
  // Cleared first, because an earlier attempt with another adapter may have set them and the loop
  // below only ever sets flags to true.
  g_hasCoreFeatures = g_bcTexturesSupported = g_astcTexturesSupported = false;
  g_dualSourceBlendingSupported = g_componentSwizzleSupported = g_deviceLock = false;
  const bool profile = env_starts_with("TAZEL_ORLITH_GPU_PROF", '1');
  // On unless the variable starts with '0'. Even then g_deviceLock stays false on an adapter that
  // does not offer the feature.
  const bool device_lock = !env_starts_with("TAZEL_ORLITH_DEVICE_LOCK", '0');
  struct Wanted {
    wgpu::FeatureName feature;
    bool requested;
    bool* flag;
  };
  const Wanted table[] = {
      {wgpu::FeatureName::CoreFeaturesAndLimits, true, &g_hasCoreFeatures},
      {wgpu::FeatureName::TextureCompressionBC, true, &g_bcTexturesSupported},
      {wgpu::FeatureName::TextureCompressionASTC, true, &g_astcTexturesSupported},
      {wgpu::FeatureName::TimestampQuery, profile, nullptr},
      {wgpu::FeatureName::DualSourceBlending, true, &g_dualSourceBlendingSupported},
      {wgpu::FeatureName::TextureComponentSwizzle, true, &g_componentSwizzleSupported},
      {wgpu::FeatureName::ImplicitDeviceSynchronization, device_lock, &g_deviceLock},
  };
  wgpu::SupportedFeatures supported;
  g_adapter.GetFeatures(&supported);
  std::vector<wgpu::FeatureName> features;
  std::string names;
  for (std::size_t i = 0; i < supported.featureCount; ++i) {
    for (const Wanted& wanted : table) {
      if (wanted.feature != supported.features[i] || !wanted.requested) continue;
      features.push_back(wanted.feature);
      if (wanted.flag != nullptr) *wanted.flag = true;
      names += "\n  " + wgpu_name(wanted.feature);
    }
  }
  Log.info("Enabling features: {}", names);
  Log.info("Device lock (implicit device synchronization): {}", g_deviceLock ? "on" : "off");
  return features;
}

// Requests the device with a descriptor chain that runs from the descriptor through the toggles to
// the cache callbacks. All of these, and the limits, features and names they point to, are locals
// that must stay in place until the request has been made.
bool request_device() {
  wgpu::CompatibilityModeLimits compat;
  const wgpu::Limits limits = required_limits(compat);
  const std::vector<wgpu::FeatureName> features = required_features();

  std::vector<const char*> enabled{"use_dxc",
                                   "skip_validation",
                                   "disable_robustness",
                                   "use_user_defined_labels_in_backend",
                                   "allow_unsafe_apis",
                                   "disable_symbol_renaming",
                                   "enable_immediate_error_handling",
                                   "gl_allow_context_on_multi_threads"};
  if (SDL_GetHintBoolean("MORVIK_VALIDATE_GPU", false)) {
    // Asking for validation takes out the two toggles that switch checks off. This has to happen
    // before the count and data pointer of the list are stored in the toggles descriptor.
    std::erase_if(
        enabled, [](std::string_view toggle) { return toggle == "skip_validation" || toggle == "disable_robustness"; });
  }
  // With quantization on, Dawn lowers the precision of timestamp queries, which the profiling
  // feature relies on.
  static constexpr const char* kDisabled[] = {"timestamp_quantization"};
  wgpu::DawnCacheDeviceDescriptor cache;
  cache.loadDataFunction = load_from_cache;
  cache.storeDataFunction = store_to_cache;
  wgpu::DawnTogglesDescriptor toggles;
  toggles.enabledToggleCount = enabled.size();
  toggles.enabledToggles = enabled.data();
  toggles.disabledToggleCount = 1;
  toggles.disabledToggles = kDisabled;
  toggles.nextInChain = &cache;

  wgpu::DeviceDescriptor descriptor;
  descriptor.nextInChain = &toggles;
  descriptor.requiredFeatureCount = features.size();
  descriptor.requiredFeatures = features.data();
  descriptor.requiredLimits = &limits;
  descriptor.SetDeviceLostCallback(wgpu::CallbackMode::AllowSpontaneous, on_device_lost);
  descriptor.SetUncapturedErrorCallback(on_uncaptured_error);

  const wgpu::Future future =
      g_adapter.RequestDevice(&descriptor, wgpu::CallbackMode::WaitAnyOnly,
                              [](wgpu::RequestDeviceStatus status, wgpu::Device device, wgpu::StringView message) {
                                if (status == wgpu::RequestDeviceStatus::Success) {
                                  g_device = std::move(device);
                                } else {
                                  Log.warn("Device request failed: {}", to_string_view(message));
                                }
                              });
  const wgpu::WaitStatus wait = g_instance.WaitAny(future, kRequestTimeoutNs);
  if (wait != wgpu::WaitStatus::Success) {
    Log.error("Failed to create device: {}", status_name(kWaitStatusNames, 3, static_cast<std::uint32_t>(wait)));
    return false;
  }
  // The wait also succeeds when the request was refused, and then the callback has left g_device
  // empty, as it was at the start of the attempt.
  return static_cast<bool>(g_device);
}

// Succeeds only with at least one format and one present mode, which is what lets
// choose_surface_format() fall back on the first format without a check.
bool read_surface_capabilities() {
  g_surfaceCapabilities = wgpu::SurfaceCapabilities{};
  const wgpu::Status status = g_surface.GetCapabilities(g_adapter, &g_surfaceCapabilities);
  if (status != wgpu::Status::Success) {
    Log.error("Failed to get surface capabilities: {}", status == wgpu::Status::Error ? "Error" : "");
    return false;
  }
  if (g_surfaceCapabilities.formatCount == 0) {
    Log.error("Surface has no formats");
    return false;
  }
  if (g_surfaceCapabilities.presentModeCount == 0) {
    Log.error("Surface has no present modes");
    return false;
  }
  return true;
}

// Takes the first 8-bit RGBA or BGRA entry in the surface's own order. An sRGB entry selects its
// plain counterpart, so that no sRGB encoding is applied on writing: a list of RGBA16Float,
// BGRA8UnormSrgb and RGBA8Unorm gives BGRA8Unorm. With no such entry the first format is used.
wgpu::TextureFormat choose_surface_format() {
  for (std::size_t i = 0; i < g_surfaceCapabilities.formatCount; ++i) {
    switch (g_surfaceCapabilities.formats[i]) {
      case wgpu::TextureFormat::RGBA8UnormSrgb:
      case wgpu::TextureFormat::RGBA8Unorm: return wgpu::TextureFormat::RGBA8Unorm;
      case wgpu::TextureFormat::BGRA8UnormSrgb:
      case wgpu::TextureFormat::BGRA8Unorm: return wgpu::TextureFormat::BGRA8Unorm;
      default: break;
    }
  }
  return g_surfaceCapabilities.formats[0];
}

// The handles of a previous attempt must not answer for this one.
void release_attempt_handles() {
  // The surface goes before the device it may have been configured with.
  if (g_surface) {
    g_surface.Unconfigure();
    g_surface = nullptr;
  }
  g_queue = nullptr;
  g_device = nullptr;
  g_adapter = nullptr;
}

}  // namespace

wgpu::BackendType requested_backend_type(OrlithBackend backend) {
  switch (backend) {
    case kOrlithBackendD3D11: return wgpu::BackendType::D3D11;
    case kOrlithBackendD3D12: return wgpu::BackendType::D3D12;
    case kOrlithBackendMetal: return wgpu::BackendType::Metal;
    case kOrlithBackendVulkan: return wgpu::BackendType::Vulkan;
    case kOrlithBackendOpenGL: return wgpu::BackendType::OpenGL;
    case kOrlithBackendOpenGLES: return wgpu::BackendType::OpenGLES;
    case kOrlithBackendWebGPU: return wgpu::BackendType::WebGPU;
    // An unknown value falls to the Null backend, which draws nothing; initialize() exempts that
    // backend from its refusal of CPU adapters.
    default: return wgpu::BackendType::Null;
  }
}

// Returns false at the first step that fails and leaves the handles made so far in place; the next
// attempt or shutdown() drops them.
bool initialize(OrlithBackend backend, bool allowCpuAdapter) {
  if (!create_instance_once()) return false;
  release_attempt_handles();
  const wgpu::BackendType type = requested_backend_type(backend);
  Log.info("Attempting to initialize {}", wgpu_name(type));
  if (!create_surface()) return false;
  if (!request_adapter(type)) return false;

  g_adapterInfo = wgpu::AdapterInfo{};
  g_adapter.GetInfo(&g_adapterInfo);
  // A software adapter counts as a failure unless the caller allows it, so that another backend
  // can still be tried. The adapter and its information are cleared, so neither remains as if it
  // had been chosen.
  if (!allowCpuAdapter && g_adapterInfo.adapterType == wgpu::AdapterType::CPU && type != wgpu::BackendType::Null) {
    Log.warn("Ignoring CPU adapter: {}", device_name());
    g_adapterInfo = wgpu::AdapterInfo{};
    g_adapter = nullptr;
    return false;
  }
  // Taken from the adapter that was obtained and not from the backend that was asked for.
  g_backendType = static_cast<std::uint32_t>(g_adapterInfo.backendType);
  const std::string_view description = to_string_view(g_adapterInfo.description);
  Log.info("Graphics adapter information\n  API: {}\n  Device: {} ({})\n  Driver: {}",
           wgpu_name(g_adapterInfo.backendType), device_name(), wgpu_name(g_adapterInfo.adapterType),
           description.empty() ? std::string_view{"Unknown"} : description);

  if (!request_device()) return false;
  g_device.SetLoggingCallback([](wgpu::LoggingType kind, wgpu::StringView message) { wgpu_log(kind, message); });
  g_queue = g_device.GetQueue();

  if (!read_surface_capabilities()) return false;
  const wgpu::TextureFormat format = choose_surface_format();
  const wgpu::PresentMode present_mode = best_present_mode(g_config.vsync != 0);
  Log.info("Using surface format {}, present mode {}", wgpu_name(format), wgpu_name(present_mode));

  const OrlithWindowSize size = orlith::window::get_window_size();
  wgpu::TextureUsage usage = wgpu::TextureUsage::RenderAttachment;
  // Copying from the presented image is needed only for captures, and it is requested only where
  // the surface offers it, since configuring a surface with an unsupported usage is an error.
  if (SDL_GetHintBoolean("MORVIK_TEST_CAPTURE_PRESENT", false) &&
      (g_surfaceCapabilities.usages & wgpu::TextureUsage::CopySrc)) {
    usage |= wgpu::TextureUsage::CopySrc;
  }
  wgpu::SurfaceConfiguration& surface_config = g_graphicsConfig.surfaceConfiguration;
  surface_config.device = nullptr;
  surface_config.format = format;
  surface_config.usage = usage;
  surface_config.width = size.pixelWidth;
  surface_config.height = size.pixelHeight;
  surface_config.viewFormatCount = 0;
  surface_config.viewFormats = nullptr;
  surface_config.alphaMode = wgpu::CompositeAlphaMode::Auto;
  surface_config.presentMode = present_mode;
  g_graphicsConfig.depthFormat = wgpu::TextureFormat::Depth32Float;
  g_graphicsConfig.msaaSamples = g_config.msaaSamples;
  g_graphicsConfig.textureAnisotropy = g_config.maxAnisotropy;

  create_copy_pipeline();
  create_resample_pipeline();
  gpu_prof::initialize();
  resize_swapchain(size.frameBufferWidth, size.frameBufferHeight, size.pixelWidth, size.pixelHeight, true);
  // Set last, so that an error while the pipelines and the swapchain are being made is still
  // logged as a warning.
  g_initialized.store(true);
  return true;
}

void shutdown() {
  // Cleared before anything is released, so that the loss of the device caused by this stop is not
  // taken for a fatal one.
  g_initialized.exchange(false);
  // The GPU work is brought to a stop first, and only then are the objects released that it may
  // use. Objects made from the device go before the device itself, and the instance goes last of
  // the handles.
  orlith::gfx::gpu_synchronize();
  gpu_prof::shutdown();
  orlith::gfx::release_readback_pool();
  release_present_objects();
  g_queue = nullptr;
  g_surface = nullptr;
  g_device = nullptr;
  g_adapter = nullptr;
  g_instance = nullptr;
  // The device was given the cache's load and store functions, so the cache closes only after this
  // file's reference to the device is gone.
  cache_shutdown();
}

}  // namespace orlith::webgpu

namespace gc_wii::dawn_abi {

// Joins the two descriptors into one chain and creates the instance from it. It works on copies
// because both chain pointers have to change, and the copies are needed only during the call.
wgpu::Instance create_instance(const wgpu::InstanceDescriptor& descriptor,
                               const dawn::native::DawnInstanceDescriptor& native) {
  if (native.platform != nullptr) {
    throw std::runtime_error("a custom Dawn platform cannot be used through this instance adapter");
  }
  // Built together with Dawn, the native options are read straight from the chain.
  dawn::native::DawnInstanceDescriptor options = native;
  // The caller's own chain is hung behind the native options, so the order becomes descriptor,
  // native options, then the caller's extensions. A chain already attached to the native options
  // is replaced.
  options.nextInChain = descriptor.nextInChain;
  wgpu::InstanceDescriptor copy = descriptor;
  copy.nextInChain = &options;
  return wgpu::CreateInstance(&copy);
}

}  // namespace gc_wii::dawn_abi
