#include "platform/win32/reparse_data.hpp"

#include <windows.h>

#include <cstring>
#include <string_view>

namespace sablon::platform::win32 {

namespace {

// The reparse data's head: its tag, the length of what follows, and for links the four 16-bit places of
// the two names, counted in bytes from the start of the names, which follow (after a word of flags, for a
// symbolic link).
constexpr std::size_t kHead = 8;
constexpr std::size_t kNamePlaces = 8;
constexpr unsigned long kRelative = 1;  // a symbolic link's flag: its target is relative to its folder

u32 word(std::span<const u8> data, std::size_t at) {
  u32 value = 0;
  std::memcpy(&value, data.data() + at, sizeof value);
  return value;
}

u16 half(std::span<const u8> data, std::size_t at) {
  u16 value = 0;
  std::memcpy(&value, data.data() + at, sizeof value);
  return value;
}

// The name at `offset`, `length` bytes long, among the names that begin at `names`.
std::optional<std::wstring> name_at(std::span<const u8> data, std::size_t names, u16 offset, u16 length) {
  if (offset % 2 != 0 || length % 2 != 0 || names + offset + length > data.size()) return std::nullopt;
  std::wstring name(length / 2, L'\0');
  std::memcpy(name.data(), data.data() + names + offset, length);
  return name;
}

// A kernel path as the ordinary one it stands for: \??\C:\x is C:\x and \??\UNC\server\x is \\server\x.
std::wstring ordinary(std::wstring name) {
  constexpr std::wstring_view kDevices = L"\\??\\";
  constexpr std::wstring_view kShares = L"\\??\\UNC\\";
  if (name.starts_with(kShares)) return L"\\\\" + name.substr(kShares.size());
  if (name.starts_with(kDevices)) return name.substr(kDevices.size());
  return name;
}

}  // namespace

bool names_another_place(unsigned long tag) { return IsReparseTagNameSurrogate(tag); }

std::optional<std::wstring> link_target(std::span<const u8> data) {
  if (data.size() < kHead + kNamePlaces) return std::nullopt;
  const unsigned long tag = word(data, 0);
  const std::size_t length = half(data, 4);
  if (kHead + length > data.size()) return std::nullopt;
  data = data.first(kHead + length);
  std::size_t names = kHead + kNamePlaces;
  bool relative = false;
  if (tag == IO_REPARSE_TAG_SYMLINK) {
    if (data.size() < names + 4) return std::nullopt;
    relative = (word(data, names) & kRelative) != 0;
    names += 4;
  } else if (tag != IO_REPARSE_TAG_MOUNT_POINT) {
    return std::nullopt;
  }
  // The substitute name is what the system follows (the print name is for people, and may be empty).
  auto substitute = name_at(data, names, half(data, kHead), half(data, kHead + 2));
  if (!substitute || substitute->empty()) return std::nullopt;
  return relative ? *substitute : ordinary(std::move(*substitute));
}

}  // namespace sablon::platform::win32
