// A host for the copy layer: guest memory as a byte array, and a log of every write and ownership call.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "renderer/session/bridge/retained_copies.hpp"

namespace bridge_test {

struct WriteCall {
  std::uint32_t address, size, flags, width, rows, bytes_per_row;
};

// The config and the installed callbacks point back at this object, so it must stay where it is
// and outlive their use.
class FakeHost {
 public:
  static constexpr std::uint32_t kMemory = 0x1800000;  // MEM1

  // The fill makes bytes that no write has touched easy to tell. Without owns_output the three
  // output hooks stay null.
  explicit FakeHost(bool owns_output, std::uint8_t fill = 0xAB) : memory(kMemory, fill) {
    config.version = 13;
    config.host = this;
    config.write_copy = &FakeHost::write_copy;
    config.mem1 = memory.data();
    config.mem1_size = kMemory;
    if (owns_output) {
      config.output_own = &FakeHost::output_own;
      config.output_pending = [](void*, std::uint32_t, std::uint32_t) { return true; };
      config.output_prepare = [](void*, std::uint32_t, std::uint32_t) { return true; };
    }
  }

  void install() {
    morvik::gpu_bridge::CopyHost host;
    host.config = &config;
    host.resolve = [this](std::uint32_t address, std::uint32_t size) -> std::optional<std::span<const std::uint8_t>> {
      // Added in 64 bits: 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and pass as inside.
      if (std::uint64_t{address} + size > memory.size()) return std::nullopt;
      return std::span<const std::uint8_t>{memory.data() + address, size};
    };
    host.after_copy = [this] { ++after_copies; };
    host.fail = [this](const char* what) { failures.emplace_back(what); };
    // Reads the flag at each call, so a test can change it after install.
    host.live = [this] { return alive; };
    morvik::gpu_bridge::install_copy_host(std::move(host));
  }

  // Unlike resolve this checks no range; the caller must stay inside the memory.
  std::vector<std::uint8_t> bytes(std::uint32_t address, std::uint32_t size) const {
    return {memory.begin() + address, memory.begin() + address + size};
  }

  MorvikNativeGxConfig config{};
  std::vector<std::uint8_t> memory;
  std::vector<WriteCall> writes;
  std::vector<MorvikNativeGxCopy> owned;
  std::vector<std::string> failures;
  bool accept_writes = true;
  bool accept_ownership = true;
  bool alive = true;
  int after_copies = 0;

 private:
  static bool write_copy(void* self, std::uint32_t address, const std::uint8_t* bytes, std::uint32_t size,
                         std::uint32_t flags, std::uint32_t width, std::uint32_t rows, std::uint32_t bytes_per_row) {
    auto& host = *static_cast<FakeHost*>(self);
    // Logged before the checks, so refused writes are in the list too, though they leave the
    // memory as it was.
    host.writes.push_back({address, size, flags, width, rows, bytes_per_row});
    if (!host.accept_writes || std::uint64_t{address} + size > host.memory.size()) return false;
    std::memcpy(host.memory.data() + address, bytes, size);
    return true;
  }
  static bool output_own(void* self, const MorvikNativeGxCopy* copy) {
    auto& host = *static_cast<FakeHost*>(self);
    // Logged whether or not the ownership is then accepted.
    host.owned.push_back(*copy);
    return host.accept_ownership;
  }
};

}  // namespace bridge_test
