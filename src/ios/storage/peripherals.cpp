/*
 * Keeps what is plugged into the two USB ports and the SD slot, and lets the host change it while
 * guest requests are in progress. A new configuration is built aside and put in place only after
 * the old images are flushed and the caller's commit has agreed. Attach counters, port generations
 * and a swap flag record such changes, since a descriptor may stay open across them. Guest
 * requests enter through wii_peripherals_submit; those left waiting are finished later, one per
 * call, by wii_peripherals_poll.
 */
#include "ios/storage/peripherals.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "ios/storage/sd_capacity.hpp"
#include "ios/storage/storage_devices.hpp"

namespace sablon::ios {

namespace {

// Slots 0 and 1 of wii_peripherals_eject are the USB ports, and this one is the SD card.
constexpr u32 kEjectSd = 2;

bool has_text(const char* text) { return text && text[0] != '\0'; }

struct PortChoice {
  u32 kind;
  const char* path;
  bool read_only;
};

// An empty slot or a read-only image counts as flushed.
bool flush_image(const ImageRef& image) { return !image || image->read_only || image->flush(); }

// Opens and checks everything into candidates first, so a bad choice leaves the ports and the card
// as they were. Then come the flush, the commit and, last, the replacement. A port or card left
// out of config ends up empty, as config describes the whole setup and not a difference.
bool apply(WiiPeripherals& p, const WiiPeripheralsConfig& config, WiiPeripheralsCommit commit, void* context,
           char* message, u32 capacity) {
  // Besides letting open_image share them, these references keep replaced images open until apply
  // returns.
  const std::array<ImageRef, 3> attached{p.ports[0].image, p.ports[1].image, p.sd_image};
  std::vector<std::string> used;
  std::string text;
  auto open = [&](const char* path, bool read_only) {
    return open_image(path ? path : "", read_only, attached, used, text);
  };

  const std::array<PortChoice, 2> choices{PortChoice{config.usb1_kind, config.usb1_path, config.usb1_read_only != 0},
                                          PortChoice{config.usb2_kind, config.usb2_path, config.usb2_read_only != 0}};
  std::array<UsbSlot, 2> candidates;
  for (std::size_t i = 0; i < 2; ++i) {
    const PortChoice& choice = choices[i];
    // Checked before the cast, so that no unknown number becomes a UsbPortKind.
    if (choice.kind > 2) {
      copy_message("Unknown USB device type.", message, capacity);
      return false;
    }
    candidates[i].kind = static_cast<UsbPortKind>(choice.kind);
    if (candidates[i].kind == UsbPortKind::MassStorage) {
      candidates[i].image = open(choice.path, choice.read_only);
      if (!candidates[i].image) {
        copy_message(text, message, capacity);
        return false;
      }
    } else if (has_text(choice.path)) {
      copy_message("Only mass storage accepts an image file.", message, capacity);
      return false;
    }
  }
  ImageRef sd;
  if (has_text(config.sd_path)) {
    sd = open(config.sd_path, config.sd_read_only != 0);
    if (!sd) {
      copy_message(text, message, capacity);
      return false;
    }
    if (!sd_size_acceptable(sd->size)) {
      copy_message("SD images must be at most 32 GiB and aligned to SD card capacity units.", message, capacity);
      return false;
    }
  }
  if (!wii_peripherals_flush(&p, message, capacity)) return false;
  // The last step that may refuse. Once the callback has accepted, the new setup has to take
  // effect, so nothing that can fail belongs below.
  if (commit && !commit(context, message, capacity)) return false;

  for (std::size_t i = 0; i < 2; ++i) {
    UsbSlot& port = p.ports[i];
    UsbSlot& candidate = candidates[i];
    // An unchanged port keeps its transport state and generation. Switching only read_only also
    // ends here, because open_image returns the same image; the guest sees no new attachment.
    if (candidate.kind == port.kind && candidate.image == port.image) continue;
    // Old and new kind both count: a keyboard replaced by storage raises both counters, while one
    // image replaced by another raises the storage counter by one.
    if (port.kind == UsbPortKind::Keyboard || candidate.kind == UsbPortKind::Keyboard) ++p.keyboard_attach_count;
    if (port.kind == UsbPortKind::MassStorage || candidate.kind == UsbPortKind::MassStorage) ++p.storage_attach_count;
    candidate.generation = port.generation + 1;
    port = std::move(candidate);
  }
  const bool sd_changed = sd != p.sd_image;
  // Insertion and removal show in whether a card is present, but replacing one card with another
  // leaves that unchanged, so it needs a flag of its own.
  if (sd_changed && sd && p.sd_image) p.sd_swapped = true;
  p.sd_image = std::move(sd);
  // Done after the commit because a shared image is already in use by the guest, and a refused
  // configuration must not alter it. Since open_image admits an image to one slot only, two
  // settings cannot compete for the flag.
  for (std::size_t i = 0; i < 2; ++i) {
    if (p.ports[i].image) p.ports[i].image->read_only = choices[i].read_only;
  }
  if (p.sd_image) p.sd_image->read_only = config.sd_read_only != 0;
  if (sd_changed) p.reset_sd_state();
  copy_message("", message, capacity);
  return true;
}

}  // namespace

// capacity includes the terminator: with a capacity of 5, "abcdefgh" is stored as "abcd". A null
// buffer or a capacity of 0 drops the text.
void copy_message(std::string_view text, char* message, u32 capacity) {
  if (!message || capacity == 0) return;
  const std::size_t length = std::min<std::size_t>(text.size(), capacity - 1);
  std::memcpy(message, text.data(), length);
  message[length] = '\0';
}

// Prepares for the next command. Image, medium and sense pair are left alone; the sense pair has
// to survive for a REQUEST SENSE that follows a failure.
void UsbSlot::reset_transport() {
  phase = TransportPhase::Command;
  tag = 0;
  data_length = 0;
  transferred = 0;
  offset = 0;
  status = 0;
  sector_transfer = false;
  buffer.clear();
}

void WiiPeripherals::reset_sd_state() {
  sd_ready = false;
  sd_selected = false;
  sd_app_command = false;
  sd_block_length = 512;
  sd_registers.fill(0);
}

// Returns null when memory runs out. The keyboard on the first port matches
// wii_peripherals_defaults.
WiiPeripherals* wii_peripherals_create() {
  auto* p = new (std::nothrow) WiiPeripherals{};
  if (p) p->ports[0].kind = UsbPortKind::Keyboard;
  return p;
}

void wii_peripherals_destroy(WiiPeripherals* p) {
  if (!p) return;
  p->sd_image.reset();
  p->ports[1] = {};
  p->ports[0] = {};
  delete p;
}

void wii_peripherals_defaults(WiiPeripheralsConfig* config) {
  if (!config) return;
  *config = {};
  config->usb1_kind = static_cast<u32>(UsbPortKind::Keyboard);
}

// The paths point into the attached images, so the caller must copy them if they are to outlast a
// configure or eject. A null p gives the defaults.
void wii_peripherals_get(const WiiPeripherals* p, WiiPeripheralsConfig* config) {
  if (!config) return;
  wii_peripherals_defaults(config);
  if (!p) return;
  auto path = [](const ImageRef& image) { return image ? image->path.c_str() : nullptr; };
  auto read_only = [](const ImageRef& image) { return static_cast<u8>(image && image->read_only); };
  config->usb1_kind = static_cast<u32>(p->ports[0].kind);
  config->usb1_path = path(p->ports[0].image);
  config->usb1_read_only = read_only(p->ports[0].image);
  config->usb2_kind = static_cast<u32>(p->ports[1].kind);
  config->usb2_path = path(p->ports[1].image);
  config->usb2_read_only = read_only(p->ports[1].image);
  config->sd_path = path(p->sd_image);
  config->sd_read_only = read_only(p->sd_image);
}

bool wii_peripherals_configure_commit(WiiPeripherals* p, const WiiPeripheralsConfig* config,
                                      WiiPeripheralsCommit commit, void* context, char* message, u32 capacity) {
  if (!p || !config) {
    copy_message("Peripheral configuration is unavailable.", message, capacity);
    return false;
  }
  // What apply allocates, it allocates before changing p, so running out of memory leaves the
  // current setup in place.
  try {
    return apply(*p, *config, commit, context, message, capacity);
  } catch (const std::bad_alloc&) {
    copy_message("The peripheral configuration could not be allocated.", message, capacity);
    return false;
  }
}

bool wii_peripherals_configure(WiiPeripherals* p, const WiiPeripheralsConfig* config, char* message, u32 capacity) {
  return wii_peripherals_configure_commit(p, config, nullptr, nullptr, message, capacity);
}

bool wii_peripherals_flush(WiiPeripherals* p, char* message, u32 capacity) {
  if (p) {
    for (const UsbSlot& port : p->ports) {
      if (!flush_image(port.image)) {
        copy_message("The USB image could not be flushed; it is still attached.", message, capacity);
        return false;
      }
    }
    if (!flush_image(p->sd_image)) {
      copy_message("The SD image could not be flushed; it is still attached.", message, capacity);
      return false;
    }
  }
  // Success clears the caller's message, so an older error text does not linger.
  copy_message("", message, capacity);
  return true;
}

// Flushes only the slot concerned, and a failed flush leaves it attached. An empty slot ejects
// successfully.
bool wii_peripherals_eject(WiiPeripherals* p, u32 slot, char* message, u32 capacity) {
  if (!p || slot > kEjectSd) {
    copy_message("Unknown peripheral slot.", message, capacity);
    return false;
  }
  const ImageRef& image = slot == kEjectSd ? p->sd_image : p->ports[slot].image;
  if (!flush_image(image)) {
    copy_message("The image could not be flushed; it is still attached.", message, capacity);
    return false;
  }
  if (slot == kEjectSd) {
    p->sd_image.reset();
    p->sd_swapped = false;
    p->sd_ready = false;
    p->sd_selected = false;
    p->sd_app_command = false;
  } else {
    UsbSlot& port = p->ports[slot];
    if (port.kind == UsbPortKind::Keyboard) ++p->keyboard_attach_count;
    if (port.kind == UsbPortKind::MassStorage) ++p->storage_attach_count;
    // Carried over because a fresh UsbSlot would start its count again, and descriptors opened
    // before the eject still hold the old number.
    const u64 generation = port.generation + 1;
    port = UsbSlot{};
    port.generation = generation;
  }
  copy_message("", message, capacity);
  return true;
}

void wii_peripherals_open(WiiPeripherals* p, u32 descriptor, u8 kind) {
  if (!p || descriptor >= kPeripheralDescriptors) return;
  p->open_kind[descriptor] = kind;
  // Remembers which attachment of the port the descriptor was opened on; a later attach or eject
  // raises the port's number above it. Other kinds have no generation and store 0.
  p->open_generation[descriptor] =
      (kind == kKindUsbPort1 || kind == kKindUsbPort2) ? p->ports[kind - kKindUsbPort1].generation : 0;
  p->seen_changes[descriptor] = 0;
}

void wii_peripherals_close(WiiPeripherals* p, u32 descriptor) {
  if (!p || descriptor >= kPeripheralDescriptors) return;
  // The entry is marked and not erased, so wii_peripherals_poll still visits it and the guest's
  // message can be completed.
  if (p->pending[descriptor].message != 0) p->pending[descriptor].cancelled = true;
  p->seen_changes[descriptor] = 0;
  p->open_kind[descriptor] = 0;
  p->open_generation[descriptor] = 0;
}

// Null counts as having a keyboard, in line with the default setup.
bool wii_peripherals_keyboard(const WiiPeripherals* p) {
  return !p || p->ports[0].kind == UsbPortKind::Keyboard || p->ports[1].kind == UsbPortKind::Keyboard;
}

// Counts only real changes: the same report handed in twice raises keyboard_changes once at most.
// state must hold at least as many bytes as p->keyboard.
void wii_peripherals_keyboard_input(WiiPeripherals* p, const u8* state) {
  if (!p || !state) return;
  if (std::memcmp(p->keyboard.data(), state, p->keyboard.size()) == 0) return;
  std::memcpy(p->keyboard.data(), state, p->keyboard.size());
  ++p->keyboard_changes;
}

bool wii_peripherals_sd_present(const WiiPeripherals* p) { return p && p->sd_image; }

// Reading the flag clears it, so each swap is reported to one caller only.
bool wii_peripherals_take_sd_swap(WiiPeripherals* p) { return p && std::exchange(p->sd_swapped, false); }

// Returns 0, with *result untouched, for a null argument or a kind not served here, which
// peripheral_submission turns into an unsupported request. Otherwise *result starts at -4 and
// stands unless the serving function replaces it. request must point to 32 readable bytes.
int wii_peripherals_submit(WiiPeripherals* p, CPUState* cpu, const u8* request, u32 request_address, u8 kind,
                           s32* result) {
  if (!p || !cpu || !request || !result) return 0;
  if (kind != kKindSdSlot && kind != kKindUsbRoot && kind != kKindUsbPort1 && kind != kKindUsbPort2) return 0;
  *result = -4;
  GuestMemory guest{cpu};
  const StorageRequest parsed = StorageRequest::parse({request, 32}, request_address);
  try {
    return kind == kKindSdSlot ? serve_sd(*p, guest, parsed, *result) : serve_usb(*p, guest, parsed, kind, *result);
  } catch (const std::exception&) {
    // Memory for a transfer's staging could not be had: a host failure, the image stays attached.
    *result = -5;
    return 1;
  }
}

// Hands out at most one finished request per call, lowest descriptor first, so the caller repeats
// until it returns false. A message address of 0 marks a descriptor with nothing waiting.
bool wii_peripherals_poll(WiiPeripherals* p, CPUState* cpu, u32* message_address, u32* command, s32* result) {
  if (!p || !cpu || !message_address || !command || !result) return false;
  GuestMemory guest{cpu};
  for (u32 descriptor = 0; descriptor < kPeripheralDescriptors; ++descriptor) {
    PendingRequest& waiting = p->pending[descriptor];
    if (waiting.message == 0) continue;
    const auto outcome = complete_waiting(*p, guest, descriptor);
    // No outcome means that the request is still waiting; it stays in place for a later call.
    if (!outcome) continue;
    *message_address = waiting.message;
    *command = waiting.command;
    *result = *outcome;
    // Cleared only after its fields have been copied out, which frees the descriptor for another
    // waiting request.
    waiting = {};
    return true;
  }
  return false;
}

}  // namespace sablon::ios
