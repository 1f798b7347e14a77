// On Windows, whether a file or folder is kept to its owner by its access list.
#pragma once
#ifdef _WIN32

#include <aclapi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <filesystem>
#include <vector>

namespace sablon::testing {

// Whether the object's access list lets no one in but the user this process runs as and the system's
// own account (which Wine lists on every file it answers for).
inline ::testing::AssertionResult owner_only(const std::filesystem::path& path) {
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return ::testing::AssertionFailure() << "the access list cannot be read";
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  std::vector<std::byte> user(256);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size);
  CloseHandle(token);
  BYTE system_sid[SECURITY_MAX_SID_SIZE];
  size = sizeof system_sid;
  CreateWellKnownSid(WinLocalSystemSid, nullptr, system_sid, &size);
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  if (!list) result = ::testing::AssertionFailure() << "no access list: anyone may enter";
  for (WORD i = 0; list && i < list->AceCount && result; ++i) {
    void* entry = nullptr;
    GetAce(list, i, &entry);
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
        !EqualSid(sid, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid) && !EqualSid(sid, system_sid))
      result = ::testing::AssertionFailure() << "entry " << i << " lets another in";
  }
  LocalFree(descriptor);
  return result;
}

}  // namespace sablon::testing

#endif
