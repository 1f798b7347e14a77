// The access list that keeps a file or folder to the user this process runs as.
#pragma once

#include <aclapi.h>
#include <windows.h>

#include <cstddef>
#include <system_error>
#include <vector>

#include "platform/win32/errors.hpp"

namespace sablon::platform::win32 {

// The access list of an owner-only object: the one user this process runs as may do everything, and no
// one else anything; protected, so that nothing is inherited from the folder above. A folder's entry is
// inherited by what is made inside it.
class OwnerOnlyAccess {
 public:
  // `inheritable`: a handle opened with these attributes is inherited by a child started with handles.
  explicit OwnerOnlyAccess(bool folder, bool inheritable = false) {
    attributes_.bInheritHandle = inheritable ? TRUE : FALSE;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize(size);
    const bool known = size > 0 && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
    CloseHandle(token);
    if (!known) return;
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(user_.data())->User.Sid;
    acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
    const DWORD inherited = folder ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0;
    if (!InitializeAcl(list(), static_cast<DWORD>(acl_.size()), ACL_REVISION) ||
        !AddAccessAllowedAceEx(list(), ACL_REVISION, inherited, FILE_ALL_ACCESS, sid) ||
        !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, list(), FALSE) ||
        !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
      return;
    attributes_.lpSecurityDescriptor = &descriptor_;
    ready_ = true;
  }
  OwnerOnlyAccess(const OwnerOnlyAccess&) = delete;
  OwnerOnlyAccess& operator=(const OwnerOnlyAccess&) = delete;

  // For CreateFileW and CreateDirectoryW; null when the user or the list could not be had.
  SECURITY_ATTRIBUTES* attributes() { return ready_ ? &attributes_ : nullptr; }
  // Sets the list on an open object (opened with WRITE_DAC).
  bool apply(HANDLE object, std::error_code& error) {
    if (!ready_) {
      error = last_error();
      return false;
    }
    const DWORD result =
        SetSecurityInfo(object, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, list(), nullptr);
    if (result != ERROR_SUCCESS) {
      error = error_from(result);
      return false;
    }
    return true;
  }

 private:
  ACL* list() { return reinterpret_cast<ACL*>(acl_.data()); }

  std::vector<std::byte> user_;
  std::vector<std::byte> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  bool ready_ = false;
};

}  // namespace sablon::platform::win32
