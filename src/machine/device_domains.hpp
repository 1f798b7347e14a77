// The machine's timing domains. Device time is the guest cycle count; each domain names the cycle at which
// it next needs service, the slice loop runs guest code up to the earliest of them and then services
// every domain that has fallen due. No deadline lies more than 15360 cycles ahead, which bounds how late
// any device sees time pass.
#pragma once

#include <array>

#include "base/types.hpp"

struct WiiMachine;

namespace sablon::machine {

inline constexpr u64 kMaxDeadlineAhead = 15360;

// The domains, by the bit that names them in failure reports.
enum class Domain : u8 { kAudio, kGpuFifo, kDiIosIpc, kVideo, kTimeBase, kCount };
inline constexpr u32 kDomainCount = static_cast<u32>(Domain::kCount);

struct DeviceDomains {
  std::array<u64, kDomainCount> due{};
  std::array<u64, kDomainCount> services{};
};

// The earliest cycle at which a domain needs service, from now + 1 to now + 15360; it is also stored as
// each domain's due cycle.
u64 domains_deadline(WiiMachine* machine, u64 now);
// Services every domain due at `now`. False when one failed ("device domain ... failed" is written),
// which ends the run.
bool domains_service(WiiMachine* machine, u64 now);
// Brings the domain's service, and the running slice's end, forward to `cycle` when a device needs it
// sooner than planned.
void domains_need_service_by(WiiMachine* machine, Domain domain, u64 cycle);

}  // namespace sablon::machine
