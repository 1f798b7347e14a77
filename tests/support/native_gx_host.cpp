/*
 * Loads the renderer library, gives it temporary data and cache folders and a MEM1 copy, and
 * records what it calls back. `config` fills a start record with this host as context, `start`
 * passes it on, and the recording callbacks cast the context back to reach the logs. The record
 * points into the host's own strings and memory, so the host must outlive the session and `mem1`
 * must not be resized while a record is in use.
 */
#include "native_gx_host.hpp"

#include <chrono>
#include <cstring>
#include <random>

namespace sablon::test {

namespace {

// Drops the top three address bits, so 0x80001000 and 0xC0001000 both land at offset 0x1000 of
// `mem1`.
constexpr u32 kPhysicalMask = 0x1FFFFFFF;

std::filesystem::path unique_folder() {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return std::filesystem::temp_directory_path() /
         ("native-gx-host-" + std::to_string(std::random_device{}()) + "-" + std::to_string(stamp));
}

}  // namespace

NativeGxHost::NativeGxHost(const std::filesystem::path& library) : mem1(kMorvikNativeGxMem1Size) {
  library_ = platform::SharedLibrary::open(library, error_);
  folder_ = unique_folder();
  std::filesystem::create_directories(folder_ / "data");
  std::filesystem::create_directories(folder_ / "cache");
  data_dir_ = (folder_ / "data").string();
  cache_dir_ = (folder_ / "cache").string();
}

NativeGxHost::~NativeGxHost() {
  // The stop call runs code inside the library, so it has to come before the library is closed.
  stop();
  library_.close();
  // With an error code, a failed removal is reported here instead of thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

MorvikNativeGxConfig NativeGxHost::config(bool own_output) {
  MorvikNativeGxConfig record{};
  record.version = kMorvikNativeGxConfigVersion;
  record.title = "Native GX test";
  record.data_dir = data_dir_.c_str();
  record.cache_dir = cache_dir_.c_str();
  record.hidden = 1;
  record.mem1 = mem1.data();
  record.mem1_size = kMorvikNativeGxMem1Size;
  record.host = this;
  record.bp_write = &on_bp_write;
  record.write_copy = &on_write_copy;
  // The flags are read at this moment only: setting one later does not change a record already
  // made. Callbacks not chosen stay null.
  if (track_epochs) record.memory_epoch = &on_memory_epoch;
  if (track_texture_epochs) record.texture_epoch = &on_texture_epoch;
  if (own_output) {
    record.output_own = &on_output_own;
    record.output_pending = &on_output_pending;
    record.output_prepare = &on_output_prepare;
  }
  return record;
}

bool NativeGxHost::start(const MorvikNativeGxConfig& record) {
  const MorvikNativeGxApi* main = api();
  if (main == nullptr || main->start == nullptr) return false;
  started_ = main->start(&record) != 0;
  return started_;
}

void NativeGxHost::stop() {
  // The destructor also gets here when loading failed, so the library is tested before a table is
  // requested from it.
  const MorvikNativeGxApi* main = library_ ? api() : nullptr;
  if (main != nullptr && main->stop != nullptr) main->stop();
  started_ = false;
}

MorvikNativeGxStatus NativeGxHost::status() const {
  MorvikNativeGxStatus out{};
  const MorvikNativeGxApi* main = api();
  if (main != nullptr && main->status != nullptr) main->status(&out);
  return out;
}

void NativeGxHost::on_bp_write(void* host, u32 reg, u32 value) {
  static_cast<NativeGxHost*>(host)->calls.push_back({HostCall::Kind::BpWrite, reg, value, 0, {}});
}

bool NativeGxHost::on_memory_epoch(void* host, u32 address, u32 size, u64* epoch) {
  static_cast<NativeGxHost*>(host)->epoch_queries.emplace_back(address, size);
  if (epoch != nullptr) *epoch = 7;
  return true;
}

bool NativeGxHost::on_texture_epoch(void* host, u32 address, u32 size, u64* epoch) {
  static_cast<NativeGxHost*>(host)->texture_epoch_queries.emplace_back(address, size);
  if (epoch != nullptr) *epoch = 9;
  return true;
}

bool NativeGxHost::on_output_own(void* host, const MorvikNativeGxCopy* copy) {
  if (copy == nullptr) return false;
  static_cast<NativeGxHost*>(host)->owned.push_back(*copy);
  return true;
}

bool NativeGxHost::on_output_pending(void*, u32, u32) { return false; }

bool NativeGxHost::on_output_prepare(void*, u32, u32) { return true; }

bool NativeGxHost::on_write_copy(void* host, u32 address, const u8* bytes, u32 size, u32 flags, u32, u32, u32) {
  auto* self = static_cast<NativeGxHost*>(host);
  if (self->refuse_copies || bytes == nullptr) return false;
  const u32 offset = address & kPhysicalMask;
  // Comparing with the space left after `offset` avoids a 32-bit sum that could wrap. A copy
  // ending exactly at the end of `mem1` passes; a refused one is not logged.
  if (offset > self->mem1.size() || self->mem1.size() - offset < size) return false;
  std::memcpy(self->mem1.data() + offset, bytes, size);
  self->calls.push_back({HostCall::Kind::WriteCopy, address, size, flags, {bytes, bytes + size}});
  return true;
}

}  // namespace sablon::test
