#include "platform/display_adapters.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <dxgi.h>

#include "platform/win32/errors.hpp"

namespace sablon::platform {

// The adapters DXGI enumerates, software ones included, by their descriptions. The PCI listing and
// its databases belong to other hosts.
std::optional<std::vector<std::string>> display_adapter_names(const std::filesystem::path&,
                                                              const std::vector<std::filesystem::path>&) {
  IDXGIFactory1* factory = nullptr;
  if (FAILED(CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory)))) return std::nullopt;
  std::vector<std::string> names;
  IDXGIAdapter1* adapter = nullptr;
  // The list ends where no adapter has the index, and at any other failure, which leaves no adapter.
  for (UINT index = 0; SUCCEEDED(factory->EnumAdapters1(index, &adapter)); ++index) {
    DXGI_ADAPTER_DESC1 description{};
    if (SUCCEEDED(adapter->GetDesc1(&description))) {
      const std::wstring_view text{description.Description, wcsnlen(description.Description, 128)};
      names.push_back(win32::to_utf8(text));
    }
    adapter->Release();
  }
  factory->Release();
  return names;
}

}  // namespace sablon::platform
