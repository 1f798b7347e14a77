// "/dev/net/ncd/manage": the network configuration service. It hands out the wireless-driver lock, reads
// and writes the profile's network settings through a cached copy, reports the console's MAC, and states
// the link as the selected connection and the host's own network give it.
#include <algorithm>
#include <cstring>

#include "ios/fs/wii_side_files.hpp"
#include "ios/network/network.hpp"
#include "ios/request_args.hpp"

namespace sablon::ios {

namespace {

constexpr u32 kConfigSize = kWiiNetworkConfigSize;
constexpr u32 kSelectorOffset = 4;
// Start of each connection record within the configuration, 2332 bytes apart. The record's first
// byte holds its flags, and kSsidOffset and kEncryptionOffset count from the same start.
constexpr std::array<u32, 3> kConnectionOffsets{8, 2340, 4672};
constexpr u8 kConnectionSelected = 0x80;
constexpr u8 kConnectionWired = 0x01;
constexpr u32 kSsidOffset = 1988;
constexpr u32 kEncryptionOffset = 2021;
constexpr u8 kEncryptionOurs = 6;
constexpr std::string_view kOurNetwork = "sablon";

enum NcdIoctlv : u32 {
  kLockWirelessDriver = 1,
  kUnlockWirelessDriver = 2,
  kReadConfig = 3,
  kWriteConfig = 4,
  kReadConfigFresh = 5,
  kWriteConfigStored = 6,
  kLinkStatus = 7,
  kMacAddress = 8,
};

constexpr s32 kNcdBusy = -4;
constexpr s32 kNcdWrongLock = -3;

// Requires at least the given size, then checks the vector over its full declared size, so larger
// buffers are accepted only if they are usable to their end.
bool at_least(const IoctlvArgs& v, u32 i, u32 size) { return v[i].size >= size && v.usable(i, v[i].size); }

// Derives the link state from the selector byte and the first selected connection that fits it.
// Selector 2 gives 3 with a link and 2 without, selector 1 gives 5 or 4, and any other selector
// gives 2.
u32 link_status(WiiIosNativeState& state, const std::array<u8, kConfigSize>& config) {
  const u8 selector = config[kSelectorOffset];
  bool matched = false;
  for (u32 offset : kConnectionOffsets) {
    const u8 flags = config[offset];
    if (!(flags & kConnectionSelected)) continue;
    if (selector == 2) {
      // For selector 2 the wired flag alone decides; selector 1 below also needs the expected
      // encryption value and network name.
      matched = (flags & kConnectionWired) != 0;
    } else if (selector == 1) {
      matched = !(flags & kConnectionWired) && config[offset + kEncryptionOffset] == kEncryptionOurs &&
                std::memcmp(config.data() + offset + kSsidOffset, kOurNetwork.data(), kOurNetwork.size()) == 0;
    }
    if (matched) break;
  }
  // The order matters: the host network is brought up only when a connection matched, and its link
  // is asked for only once that succeeded.
  const u32 link = matched && ensure_network(state) && wii_network_link(state.network) ? 1 : 0;
  if (selector == 1) return 4 + link;
  if (selector == 2) return 2 + link;
  return 2;
}

}  // namespace

Answer ncd_ioctlv(const RequestContext& context) {
  WiiIosNativeState& state = context.state;
  const u32 number = context.request.number();
  // The configuration calls and the MAC address read the mounted profile. Locking and link status
  // do not depend on it and still work without one.
  const bool needs_profile = (number >= kReadConfig && number <= kWriteConfigStored) || number == kMacAddress;
  // This range check leaves kMacAddress as the only number that can reach the default case below.
  if (number < kLockWirelessDriver || number > kMacAddress || (needs_profile && !state.file_system)) {
    return unsupported(context);
  }
  switch (number) {
    case kLockWirelessDriver: {
      const IoctlvArgs v{context, 0, 1};
      if (!v.ok() || !at_least(v, 0, 8)) return answered(state, kIosInvalid);
      s32 status = kNcdBusy;
      // Zero means that nobody holds the lock. While it is held, the guest gets the busy status
      // and the id word is not written.
      if (state.network_lock_id == 0) {
        // Ids count on from the last one issued, even after an unlock, so a released id is not
        // handed out again at once. After 0x7FFFFFFF the mask gives 0, which is reserved for the
        // free state, so the next id is 1.
        u32 id = (state.network_last_lock_id + 1) & 0x7FFFFFFF;
        if (id == 0) id = 1;
        state.network_lock_id = state.network_last_lock_id = id;
        v.store_word(0, 4, id);
        status = 0;
      }
      v.store_word(0, 0, static_cast<u32>(status));
      return answered(state, 0);
    }
    case kUnlockWirelessDriver: {
      const IoctlvArgs v{context, 1, 1};
      if (!v.ok() || !at_least(v, 0, 4) || !at_least(v, 1, 4)) return answered(state, kIosInvalid);
      s32 status = kNcdWrongLock;
      const u32 id = v.word(0);
      // Zero must be refused explicitly, since it would equal the stored id whenever the lock is
      // free and an unlock of nothing would succeed.
      if (id != 0 && id == state.network_lock_id) {
        state.network_lock_id = 0;
        status = 0;
      }
      v.store_word(1, 0, static_cast<u32>(status));
      return answered(state, 0);
    }
    case kLinkStatus: {
      const IoctlvArgs v{context, 0, 1};
      if (!v.ok() || !at_least(v, 0, 8)) return answered(state, kIosInvalid);
      // Starts zeroed, so with neither a cached copy nor a profile the selector is 0 and the
      // reported status is 2.
      std::array<u8, kConfigSize> config{};
      if (state.network_config_cached) {
        config = state.network_config;
      } else if (state.file_system) {
        // Reads into the local copy only; asking for the link status does not fill the cache.
        const s32 r = wii_fs_network_config(state.file_system, config.data());
        if (r != 0) return answered(state, r);
      }
      v.store_word(0, 0, 0);
      v.store_word(0, 4, link_status(state, config));
      return answered(state, 0);
    }
    case kReadConfig:
    case kReadConfigFresh: {
      const IoctlvArgs v{context, 0, 2};
      const u32 minimum = number == kReadConfig ? 8 : 32;
      if (!v.ok() || v[0].size != kConfigSize || !v.usable(0, kConfigSize) || !at_least(v, 1, minimum)) {
        return answered(state, kIosInvalid);
      }
      // The plain read goes to the profile only when nothing is cached, whereas the fresh read
      // always replaces the cached copy with the profile's settings.
      if (number == kReadConfigFresh || !state.network_config_cached) {
        const s32 r = wii_fs_network_config(state.file_system, state.network_config.data());
        if (r != 0) return answered(state, r);
        state.network_config_cached = true;
      }
      context.guest.store(v[0].address, state.network_config);
      v.store_word(1, 0, 0);
      // Only the plain read clears a second status word, which its 8-byte minimum leaves room for.
      if (number == kReadConfig) v.store_word(1, 4, 0);
      return answered(state, 0);
    }
    case kWriteConfig:
    case kWriteConfigStored: {
      const IoctlvArgs v{context, 1, 1};
      if (!v.ok() || v[0].size != kConfigSize || !v.usable(0, kConfigSize) || !at_least(v, 1, 4)) {
        return answered(state, kIosInvalid);
      }
      const auto data = v.bytes(0, kConfigSize);
      // kWriteConfig changes only the cached copy: a later kReadConfig and the link status see it,
      // but kReadConfigFresh brings back the profile's settings. The stored form writes the
      // profile first, and a failure there returns before the cache is touched.
      if (number == kWriteConfigStored) {
        const s32 r = wii_fs_network_config_write(state.file_system, data.data());
        if (r != 0) return answered(state, r);
      }
      std::copy(data.begin(), data.end(), state.network_config.begin());
      state.network_config_cached = true;
      v.store_word(1, 0, 0);
      return answered(state, 0);
    }
    default: {  // kMacAddress
      const IoctlvArgs v{context, 0, 2};
      if (!v.ok() || !at_least(v, 0, 4) || !at_least(v, 1, 6)) return answered(state, kIosInvalid);
      std::array<u8, 6> mac{};
      // On failure the guest gets the error as the call's result, and neither output vector is
      // written.
      if (!wii_fs_network_mac(state.file_system, mac.data())) return answered(state, kIosInternal);
      // The address goes to the second vector, while the first carries the status word.
      context.guest.store(v[1].address, mac);
      v.store_word(0, 0, 0);
      return answered(state, 0);
    }
  }
}

}  // namespace sablon::ios
