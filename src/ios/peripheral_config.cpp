// The launcher's entry points for the storage peripherals and the renderer tick's host keyboard reports,
// both reaching the instance's host record under request_lock.
#include <cstring>

#include "ios/host_records.hpp"
#include "ios/router.hpp"

using namespace sablon::ios;

namespace {

// Holds the request lock from the record lookup until apply has returned, so apply must not rely
// on another thread that needs that lock. The record and its peripherals are created on demand. A
// null instance fails without writing a message; an allocation failure writes one.
template <typename Apply>
bool with_peripherals(WiiIosNativeState* instance, char* message, u32 capacity, Apply apply) {
  if (!instance) return false;
  RequestLock lock;
  WiiIosHostState* record = find_or_create_host_record(instance);
  WiiPeripherals* peripherals = record ? ensure_peripherals(*record) : nullptr;
  if (!peripherals) {
    copy_message("The peripheral configuration could not be allocated.", message, capacity);
    return false;
  }
  const bool applied = apply(peripherals);
  // The keyboard may have moved to or from a USB port.
  if (applied) keyboard_flush(*record);
  return applied;
}

}  // namespace

bool wii_ios_native_configure_peripherals_commit(WiiIosNativeState* instance, const WiiPeripheralsConfig* config,
                                                 WiiPeripheralsCommit commit, void* context, char* message,
                                                 u32 capacity) {
  if (!config) return false;
  return with_peripherals(instance, message, capacity, [&](WiiPeripherals* p) {
    // The commit callback is handed over while the request lock is held.
    return wii_peripherals_configure_commit(p, config, commit, context, message, capacity);
  });
}

bool wii_ios_native_configure_peripherals(WiiIosNativeState* instance, const WiiPeripheralsConfig* config,
                                          char* message, u32 capacity) {
  return wii_ios_native_configure_peripherals_commit(instance, config, nullptr, nullptr, message, capacity);
}

bool wii_ios_native_eject_peripheral(WiiIosNativeState* instance, u32 slot, char* message, u32 capacity) {
  return with_peripherals(instance, message, capacity,
                          [&](WiiPeripherals* p) { return wii_peripherals_eject(p, slot, message, capacity); });
}

// Only looks the record up and never creates one. An instance without a record passes null on and
// the call still reports success; only a null config fails.
bool wii_ios_native_get_peripherals(WiiIosNativeState* instance, WiiPeripheralsConfig* config) {
  if (!config) return false;
  RequestLock lock;
  const WiiIosHostState* record = find_host_record(instance);
  wii_peripherals_get(record ? record->peripherals : nullptr, config);
  return true;
}

bool wii_ios_native_flush_peripherals(WiiIosNativeState* instance, char* message, u32 capacity) {
  RequestLock lock;
  WiiIosHostState* record = find_host_record(instance);
  // Like the getter, this creates nothing: with no record, a null peripherals pointer is passed on
  // and its outcome returned.
  return wii_peripherals_flush(record ? record->peripherals : nullptr, message, capacity);
}

int wii_ios_native_keyboard_input(WiiIosNativeState* instance, const u8* report) {
  if (!instance || !report) return -1;
  RequestLock lock;
  WiiIosHostState* record = find_or_create_host_record(instance);
  if (!record) return -1;
  // The length comes from the record's array, so the caller's report must hold at least that many
  // bytes. The new report replaces the stored one before the flush, which is also why a later
  // configuration change can flush it again.
  std::memcpy(record->keyboard_report.data(), report, record->keyboard_report.size());
  return keyboard_flush(*record);
}
