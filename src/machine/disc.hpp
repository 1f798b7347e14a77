// A disc image opened for a run: raw bytes of a Wii disc, read by byte offset. Encrypted partitions are
// not decrypted here; the drive hands out the raw bytes as the hardware does.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ios/machine_ports.hpp"
#include "platform/file.hpp"

namespace sablon::machine {

inline constexpr u32 kWiiDiscMagicOffset = 0x18;
inline constexpr u32 kWiiDiscMagic = 0x5D1C9EA3;
inline constexpr u32 kDiscHeaderBytes = 0x440;

class DiscImage final : public WiiDisc {
 public:
  // Opens a raw image; null with `reason` (a clause after the file name) when it cannot be read or does
  // not start like a Wii disc.
  static std::unique_ptr<DiscImage> open(const std::string& path, std::string& reason);

  bool read(u64 offset, std::span<u8> out) override;
  u64 size() const { return size_; }

 private:
  DiscImage(platform::File file, u64 size) : file_(std::move(file)), size_(size) {}
  platform::File file_;
  u64 size_;
};

// Reads `read` into `out`, reporting a missing disc as a failed read (the single door the drive uses).
bool wii_disc_read(WiiDisc* disc, u64 offset, u8* out, u32 length);

}  // namespace sablon::machine
