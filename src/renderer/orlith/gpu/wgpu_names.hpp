// The printed names of WebGPU enumerators ("Vulkan", "RGBA8Unorm"), taken from Dawn's own printer; a value
// outside the enumeration prints as an empty name. Also formats WebGPU string views.
#pragma once

#include <fmt/format.h>
#include <webgpu/webgpu_cpp.h>
#include <webgpu/webgpu_cpp_print.h>

#include <sstream>
#include <string>
#include <string_view>

namespace orlith::webgpu {

template <typename E>
std::string wgpu_name(E value) {
  std::ostringstream out;
  out << value;
  std::string text = out.str();
  const std::size_t separator = text.rfind("::");
  if (separator != std::string::npos) text.erase(0, separator + 2);
  if (text.starts_with("0x") || text.starts_with("0")) return {};
  return text;
}

// A view whose length is the zero-terminated marker runs to its terminating zero; a null one is empty.
inline std::string_view to_string_view(wgpu::StringView view) {
  if (view.data == nullptr) return {};
  if (view.length == WGPU_STRLEN) return std::string_view{view.data};
  return std::string_view{view.data, view.length};
}

}  // namespace orlith::webgpu
