#include "platform/system_facts.hpp"

#include <windows.h>
// After windows.h, which they need.
#include <comdef.h>
#include <wbemidl.h>

#include <bit>
#include <utility>

#include "platform/win32/errors.hpp"

namespace sablon::platform {

std::optional<u64> physical_memory_bytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
  return static_cast<u64>(status.ullTotalPhys);
}

// The kernel's own version call, which compatibility shims do not alter as they do GetVersionEx's.
std::optional<std::string> os_description() {
  using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto call =
      ntdll ? reinterpret_cast<RtlGetVersionCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
            : nullptr;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!call || call(&version) != 0) return std::nullopt;
  return "Microsoft Windows " + std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) +
         " build " + std::to_string(version.dwBuildNumber);
}

// One record per core; its efficiency class stands for the capacity: the performance cores have the
// highest class, and all cores have class 0 on a processor whose cores are alike.
std::optional<std::vector<CpuCore>> cpu_cores(const std::filesystem::path&) {
  DWORD length = 0;
  GetLogicalProcessorInformationEx(RelationProcessorCore, nullptr, &length);
  if (length == 0) return std::nullopt;
  std::vector<u8> buffer(length);
  auto* first = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data());
  if (!GetLogicalProcessorInformationEx(RelationProcessorCore, first, &length)) return std::nullopt;
  std::vector<CpuCore> cores;
  for (DWORD at = 0; at < length;) {
    const auto* record = reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data() + at);
    if (record->Size == 0) break;
    if (record->Relationship == RelationProcessorCore) {
      u32 threads = 0;
      for (WORD group = 0; group < record->Processor.GroupCount; ++group) {
        threads += static_cast<u32>(std::popcount(static_cast<u64>(record->Processor.GroupMask[group].Mask)));
      }
      // The byte after the flags; older SDK headers fold it into the reserved bytes.
      const u32 efficiency_class = record->Processor.Reserved[0];
      cores.push_back({threads, efficiency_class});
    }
    at += record->Size;
  }
  if (cores.empty()) return std::nullopt;
  return cores;
}

namespace {

constexpr LONG kWaitForever = -1;  // WBEM_INFINITE, whose enumerator does not fit a LONG

// The processor's name from WMI's Win32_Processor, the last one listed (empty when none is); nothing
// when a step fails, with that step's sentence in `failure`.
std::optional<std::string> wmi_processor_name(std::string& failure) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    failure = "COM initialization failed";
    return std::nullopt;
  }
  std::optional<std::string> name;
  IWbemLocator* locator = nullptr;
  IWbemServices* services = nullptr;
  IEnumWbemClassObject* results = nullptr;
  const HRESULT security = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                                RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
  if (FAILED(security) && security != RPC_E_TOO_LATE) {
    failure = "COM security initialization failed";
  } else if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                     reinterpret_cast<void**>(&locator)))) {
    failure = "CoCreateInstance failed for IWbemLocator";
  } else if (FAILED(locator->ConnectServer(_bstr_t(L"ROOT\\CIMV2"), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                           &services))) {
    failure = "ConnectServer failed";
  } else if (FAILED(CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE))) {
    failure = "CoSetProxyBlanket failed";
  } else if (FAILED(services->ExecQuery(_bstr_t(L"WQL"), _bstr_t(L"select Name from Win32_Processor"),
                                        WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, &results))) {
    failure = "ExecQuery failed";
  } else {
    name = std::string();
    for (;;) {
      IWbemClassObject* object = nullptr;
      ULONG returned = 0;
      if (FAILED(results->Next(kWaitForever, 1, &object, &returned)) || returned == 0) break;
      VARIANT value;
      VariantInit(&value);
      if (SUCCEEDED(object->Get(L"Name", 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR) {
        name = win32::to_utf8(value.bstrVal);
      }
      VariantClear(&value);
      object->Release();
    }
  }
  if (results) results->Release();
  if (services) services->Release();
  if (locator) locator->Release();
  CoUninitialize();
  return name;
}

}  // namespace

std::optional<std::string> cpu_model_name(std::string* failure) {
  std::string sentence;
  auto name = wmi_processor_name(sentence);
  if (failure) *failure = std::move(sentence);
  return name;
}

}  // namespace sablon::platform
