// The network device of one IOS executor instance: the socket device "/dev/net/ip/top" and the wireless
// command device "/dev/net/wd/command" over the host's own network stack. Every buffer a request names is
// copied in when it is submitted and only the bytes an operation wrote go back when it completes, so an
// operation never sees guest memory change under it. Host sockets never block; a request that must wait
// stays in flight and is tried again on the service passes.
#pragma once

#include "base/types.hpp"

struct CPUState;
struct WiiNetwork;

// Answers of the submit functions.
inline constexpr u32 kNetworkNotHandled = 0;
inline constexpr u32 kNetworkCompleted = 1;
inline constexpr u32 kNetworkPending = 2;

// `mac` may be null (all zero). Null only when memory is exhausted.
WiiNetwork* wii_network_create(const u8* mac);
void wii_network_destroy(WiiNetwork* network);
u32 wii_network_submit(WiiNetwork* network, CPUState* cpu, u32 request, s32* result);
u32 wii_network_wireless_submit(WiiNetwork* network, CPUState* cpu, u32 request, s32* result);
// True when one request completed: its record address, command and result.
bool wii_network_poll(WiiNetwork* network, CPUState* cpu, u32* address, u32* command, s32* result);
// Cancels the socket device's in-flight requests on an IOS descriptor that was closed.
void wii_network_close_device(WiiNetwork* network, s32 descriptor);
s32 wii_network_wireless_open(WiiNetwork* network, u32 descriptor, u32 mode);
s32 wii_network_wireless_close(WiiNetwork* network, s32 descriptor);
// The host has a usable IPv4 address (and the socket runtime is up).
bool wii_network_link(WiiNetwork* network);

// The host monotonic clock the device paces itself by (service passes, time-outs, the interface cache);
// tests drive their own. Null restores the host clock.
using WiiNetworkClock = u64 (*)(void* context);
void wii_network_set_clock(WiiNetwork* network, WiiNetworkClock clock, void* context);
