// The IOS executor of one machine: the queue of guest requests rung in through the IPC doorbell, the
// service step that takes each when it falls due, runs it through the device router, acknowledges it and
// later writes its reply, and the polls of the devices that answer later. Guest time is the 64-bit cycle
// count at 729 MHz; a request is acknowledged no earlier than 6000 cycles after its doorbell and replied no
// earlier than 6000 cycles after that. At most one request is taken and one reply written per step.
//
// The request ring, network device, storage peripherals and keyboard queues of an instance live in its
// host record, which the launcher's configuration calls and the renderer tick's keyboard reports reach
// from outside the machine's step; they are touched only under request_lock.
#pragma once

#include <array>
#include <memory>

#include "base/types.hpp"
#include "diagnostics/wii_bluetooth_input.hpp"
#include "ios/bluetooth_port.hpp"
#include "ios/fs/wii_es.hpp"
#include "ios/ipc.hpp"
#include "ios/machine_ports.hpp"
#include "ios/storage/peripherals.hpp"

struct CPUState;
struct WiiFs;
struct WiiNetwork;

inline constexpr u32 kIosDescriptors = 24;
inline constexpr u64 kIosRequestDelay = 6000;
inline constexpr u32 kIosRingCapacity = 64;

enum class IosRequestState : u8 { Idle = 0, Taken = 1, Executed = 2 };
enum class DiInFlight : u8 { None = 0, Command = 1, CoverWait = 2 };

using WiiLaunchValidator = bool (*)(void* context, const WiiEsLaunchState* launch);

struct WiiIosNativeState {
  std::array<u8, kIosDescriptors> device_kinds{};
  IosRequestState request_state = IosRequestState::Idle;
  u32 message = 0;
  u32 command = 0;
  s32 result = 0;
  u64 due_cycle = 0;
  u64 replies = 0;

  u32 event_hook_message = 0;
  u32 event_hook_output = 0;
  u32 event_hook_descriptor = 0;
  bool event_hook_registered = false;
  bool event_hook_fired = false;
  u32 led_mode = 0;
  u32* gpio_output = nullptr;

  u32 rtc_counter = 0;
  u64 rtc_set_cycle = 0;
  bool rtc_set = false;
  u64 utc_seconds = 0;
  u64 utc_base_cycle = 0;
  bool utc_valid = false;
  s32 scheduler_counter = 0;
  u32 shutdown_value = 0;
  bool shutdown_requested = false;

  WiiEsLaunchState launch{};
  bool launch_pending = false;
  WiiLaunchValidator launch_validator = nullptr;
  void* launch_validator_context = nullptr;

  WiiDrive* di = nullptr;
  WiiDisc* disc = nullptr;
  bool di_registers_initialised = false;
  DiInFlight di_in_flight = DiInFlight::None;
  u32 di_message = 0;
  u32 di_descriptor = 0;
  bool di_read_immediate = false;
  u32 di_output = 0;

  WiiFs* file_system = nullptr;
  std::array<s32, kIosDescriptors> file_handles{};
  std::array<u32, kIosDescriptors> es_user_ids{};
  std::array<u32, kIosDescriptors> keyboard_reads{};

  u32 sd_event_message = 0;
  u32 sd_event_descriptor = 0;
  bool sd_event_cancel = false;

  WiiBluetoothFactory bluetooth_factory = nullptr;
  std::unique_ptr<WiiBluetoothController> bluetooth;
  WiiVideoDimming* video_dimming = nullptr;
  WiiNetwork* network = nullptr;  // owned by the host record
  u32 network_lock_id = 0;
  u32 network_last_lock_id = 0;
  std::array<u8, 7004> network_config{};
  bool network_config_cached = false;
};

bool wii_ios_native_request(WiiIosNativeState* instance, u32 message, u64 now);
u64 wii_ios_native_request_deadline(WiiIosNativeState* instance, u64 now);
bool wii_ios_native_tick(WiiIosNativeState* instance, WiiIpcState* ipc, CPUState* cpu);
void wii_ios_native_init(WiiIosNativeState* instance);
void wii_ios_native_destroy(WiiIosNativeState* instance);
bool wii_ios_native_stm_event(WiiIosNativeState* instance, CPUState* cpu, u32 event);

void wii_host_session_bind(WiiIosNativeState* instance);
bool wii_host_session_menu_requested(const WiiIosNativeState* instance);
void wii_home_menu_mod_bind(WiiIosNativeState* instance, bool enable);
// Clears HOME in the input when the instance is the one whose HOME menu is disabled.
void wii_home_menu_mod_filter(const WiiIosNativeState* instance, WiiBluetoothInput* input);

bool wii_ios_native_configure_peripherals(WiiIosNativeState* instance, const sablon::ios::WiiPeripheralsConfig* config,
                                          char* message, u32 capacity);
bool wii_ios_native_configure_peripherals_commit(WiiIosNativeState* instance,
                                                 const sablon::ios::WiiPeripheralsConfig* config,
                                                 sablon::ios::WiiPeripheralsCommit commit, void* context, char* message,
                                                 u32 capacity);
bool wii_ios_native_get_peripherals(WiiIosNativeState* instance, sablon::ios::WiiPeripheralsConfig* config);
bool wii_ios_native_flush_peripherals(WiiIosNativeState* instance, char* message, u32 capacity);
bool wii_ios_native_eject_peripheral(WiiIosNativeState* instance, u32 slot, char* message, u32 capacity);
// -1 on a null argument, an allocation failure or a corrupt queue; 1 when every open queue took the
// report, 0 when one was full.
int wii_ios_native_keyboard_input(WiiIosNativeState* instance, const u8* report);
