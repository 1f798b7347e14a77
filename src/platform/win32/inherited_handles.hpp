// The handles a child started by CreateProcessW inherits: exactly those named, however many other
// handles of this process are inheritable at that moment (another thread's pipe ends among them).
#pragma once

#include <windows.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace sablon::platform::win32 {

class InheritedHandles {
 public:
  // Each handle must itself be inheritable.
  explicit InheritedHandles(std::initializer_list<HANDLE> handles) : handles_(handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    made_ = list;
    if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                  handles_.size() * sizeof(HANDLE), nullptr, nullptr))
      list_ = list;
  }
  ~InheritedHandles() {
    if (made_) DeleteProcThreadAttributeList(made_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  // For STARTUPINFOEXW (with EXTENDED_STARTUPINFO_PRESENT), or null when the list could not be made.
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  std::vector<HANDLE> handles_;  // read by the system when the child is made
  std::vector<std::byte> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST made_ = nullptr;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace sablon::platform::win32
