// The pluggable peripherals of one IOS instance: the SD card slot and two USB ports, each empty, holding
// a USB keyboard fed from the host keyboard, or a mass-storage device backed by a raw image. Besides the
// attachments it keeps the per-descriptor bookkeeping of the guest's open peripheral descriptors and the
// USB requests that wait for an event. Every function runs under the IOS request lock of its caller.
#pragma once

#include <array>
#include <vector>

#include "base/types.hpp"
#include "ios/storage/image.hpp"

struct CPUState;

namespace sablon::ios {

inline constexpr u32 kPeripheralDescriptors = 24;

enum class UsbPortKind : u32 { Empty = 0, Keyboard = 1, MassStorage = 2 };

enum class TransportPhase : u32 { Command = 0, ToHost = 1, FromHost = 2, Status = 3 };

struct UsbSlot {
  UsbPortKind kind = UsbPortKind::Empty;
  ImageRef image;
  TransportPhase phase = TransportPhase::Command;
  u32 tag = 0;
  u32 data_length = 0;
  u32 transferred = 0;
  u64 offset = 0;
  u8 status = 0;
  u8 sense_key = 0;
  u8 sense_code = 0;
  bool sector_transfer = false;
  std::vector<u8> buffer;
  u8 configuration = 0;
  u8 idle_rate = 0;
  u8 protocol = 1;
  u8 leds = 0;
  u64 generation = 1;
  bool medium_present = true;

  // Back to idle between commands; the sense data stays.
  void reset_transport();
};

// Numbers of the USB requests that wait.
enum class WaitingRequest : u32 { InterruptRead = 2, RemovalHook = 26, InsertionHook = 28 };

struct PendingRequest {
  u32 message = 0;  // 0: the slot is free
  u32 command = 0;
  WaitingRequest number = WaitingRequest::InterruptRead;
  u32 port = 0;
  u32 data_address = 0;
  u32 data_length = 0;
  u64 generation = 0;  // port generation, or the attach snapshot of an insertion hook
  bool cancelled = false;
  u8 class_filter = 0;
};

using KeyboardReport = std::array<u8, 8>;

struct WiiPeripherals {
  std::array<UsbSlot, 2> ports;
  ImageRef sd_image;
  bool sd_ready = false;
  bool sd_selected = false;
  bool sd_app_command = false;
  u32 sd_block_length = 512;
  std::array<u32, 64> sd_registers{};
  // An SD image swapped for another without an eject in between: the next service step reports a
  // removal to a waiting removal event, so that the guest stops writing to the card it knew.
  bool sd_swapped = false;
  // Host staging of block transfers, kept so that large transfers do not fault in fresh pages each time.
  std::vector<u8> staging;
  std::array<PendingRequest, kPeripheralDescriptors> pending{};
  KeyboardReport keyboard{};
  u64 keyboard_changes = 1;
  std::array<u64, kPeripheralDescriptors> seen_changes{};
  std::array<u64, kPeripheralDescriptors> last_delivery{};
  std::array<u64, kPeripheralDescriptors> open_generation{};
  std::array<u8, kPeripheralDescriptors> open_kind{};
  u64 keyboard_attach_count = 1;
  u64 storage_attach_count = 0;

  void reset_sd_state();
};

// The launcher's configuration record; also how wii_peripherals_get reports the current one.
struct WiiPeripheralsConfig {
  u32 usb1_kind;
  const char* usb1_path;
  u8 usb1_read_only;
  u32 usb2_kind;
  const char* usb2_path;
  u8 usb2_read_only;
  const char* sd_path;
  u8 sd_read_only;
};

// Asked for consent after validation and before anything changes; the launcher persists its settings here.
using WiiPeripheralsCommit = bool (*)(void* context, char* message, u32 capacity);

// Device kinds of the descriptors served here.
inline constexpr u8 kKindSdSlot = 13;
inline constexpr u8 kKindUsbRoot = 15;
inline constexpr u8 kKindUsbPort1 = 16;
inline constexpr u8 kKindUsbPort2 = 17;

WiiPeripherals* wii_peripherals_create();
void wii_peripherals_destroy(WiiPeripherals* p);
void wii_peripherals_defaults(WiiPeripheralsConfig* config);
void wii_peripherals_get(const WiiPeripherals* p, WiiPeripheralsConfig* config);
bool wii_peripherals_configure_commit(WiiPeripherals* p, const WiiPeripheralsConfig* config,
                                      WiiPeripheralsCommit commit, void* context, char* message, u32 capacity);
bool wii_peripherals_configure(WiiPeripherals* p, const WiiPeripheralsConfig* config, char* message, u32 capacity);
bool wii_peripherals_flush(WiiPeripherals* p, char* message, u32 capacity);
bool wii_peripherals_eject(WiiPeripherals* p, u32 slot, char* message, u32 capacity);
void wii_peripherals_open(WiiPeripherals* p, u32 descriptor, u8 kind);
void wii_peripherals_close(WiiPeripherals* p, u32 descriptor);
bool wii_peripherals_keyboard(const WiiPeripherals* p);
void wii_peripherals_keyboard_input(WiiPeripherals* p, const u8* state);
bool wii_peripherals_sd_present(const WiiPeripherals* p);
// Takes a pending SD swap: true once after an image was replaced by another without an eject.
bool wii_peripherals_take_sd_swap(WiiPeripherals* p);
// 0 not served, 1 finished with *result, 2 waiting (completed by wii_peripherals_poll).
int wii_peripherals_submit(WiiPeripherals* p, CPUState* cpu, const u8* request, u32 request_address, u8 kind,
                           s32* result);
bool wii_peripherals_poll(WiiPeripherals* p, CPUState* cpu, u32* message_address, u32* command, s32* result);

// Copies `text` into a caller's message buffer, truncated and always terminated.
void copy_message(std::string_view text, char* message, u32 capacity);

}  // namespace sablon::ios
