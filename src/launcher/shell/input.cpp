/*
 * Keeps the connected gamepads open in a process-wide table and reports them on each poll. A poll
 * opens pads it has not seen, copies the GUID and identity of known ones from their slot, samples
 * the gyro if asked and finally closes slots whose pad was not listed. The button and rest queries
 * look pads up in the same table, so they only know pads that a poll has opened.
 */
#include "launcher/shell/input.hpp"

#include <SDL3/SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/shell/pad_identity.hpp"

namespace {

// The identity is hashed once, on opening, and copied on later polls.
struct OpenPad {
  SDL_JoystickID id = 0;
  SDL_Gamepad* pad = nullptr;  // null: a free slot
  bool gyro = false;
  char identity[65] = {};
  char guid[sizeof LauncherInputDevice::guid] = {};  // an instance's GUID never changes while it is connected
};

// The pads the launcher keeps open, process-wide; the UI thread alone touches them.
std::array<OpenPad, kLauncherMaxPads> s_pads;

// The band includes its ends: an axis at 7999 or -7999 is at rest, one at 8000 is not.
constexpr Sint16 kRestBand = 7999;

void close_slot(OpenPad& slot) {
  // The sensor is switched off while the handle is still open; the reset below then nulls `pad`,
  // which frees the slot.
  if (slot.gyro) SDL_SetGamepadSensorEnabled(slot.pad, SDL_SENSOR_GYRO, false);
  SDL_CloseGamepad(slot.pad);
  slot = OpenPad{};
}

OpenPad* find(SDL_JoystickID id) {
  for (auto& slot : s_pads)
    if (slot.pad && slot.id == id) return &slot;
  return nullptr;
}

void copy_text(char* out, std::size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

OpenPad* open_slot(SDL_JoystickID id, const LauncherInputDevice& entry) {
  OpenPad* slot = nullptr;
  for (auto& each : s_pads) {
    if (!each.pad) {
      slot = &each;
      break;
    }
  }
  if (!slot) return nullptr;
  SDL_Gamepad* pad = SDL_OpenGamepad(id);
  if (!pad) return nullptr;
  slot->id = id;
  slot->pad = pad;
  slot->gyro = false;
  std::memcpy(slot->guid, entry.guid, sizeof slot->guid);
  // SDL names evdev nodes; the identity hashes the stable device folder above them.
  const std::string stable = sablon::launcher::stable_device_path(SDL_GetGamepadPath(pad));
  // SDL's own path serves where no stable folder was found, as for any path outside /dev/input/.
  const char* path = stable.empty() ? SDL_GetGamepadPath(pad) : stable.c_str();
  launcher_input_identity(slot->identity, entry.guid, path, SDL_GetGamepadSerial(pad));
  char* mapping = SDL_GetGamepadMapping(pad);
  std::fprintf(stderr, "[launcher] gamepad opened: id=%u name=\"%s\" guid=%s mapping=\"%s\"\n",
               static_cast<unsigned>(id), entry.name[0] ? entry.name : "Gamepad",
               entry.guid[0] ? entry.guid : "unknown", mapping ? mapping : "");
  SDL_free(mapping);
  return slot;
}

}  // namespace

int launcher_input_poll(LauncherInputDevice* devices, int capacity, bool gyro) {
  if (!devices || capacity < 1) return 0;
  const int room = std::min(capacity, kLauncherMaxPads);
  std::memset(devices, 0, sizeof(LauncherInputDevice) * static_cast<std::size_t>(room));
  int count = 0;
  int connected = 0;
  SDL_JoystickID* ids = SDL_GetGamepads(&connected);
  // A failed query gives null and counts as no pads, so the sweep at the end closes every slot.
  for (int i = 0; ids && i < connected && count < room; ++i) {
    LauncherInputDevice& entry = devices[count++];
    entry.instance_id = ids[i];
    OpenPad* slot = find(ids[i]);
    if (slot) {
      // An open pad answers its name without the search of SDL's mappings by GUID that a name by
      // instance id makes on every call; it follows a remapping all the same.
      const char* name = SDL_GetGamepadName(slot->pad);
      copy_text(entry.name, sizeof entry.name, name ? name : "Gamepad");
      std::memcpy(entry.guid, slot->guid, sizeof entry.guid);
    } else {
      const char* name = SDL_GetGamepadNameForID(ids[i]);
      copy_text(entry.name, sizeof entry.name, name ? name : "Gamepad");
      SDL_GUIDToString(SDL_GetGamepadGUIDForID(ids[i]), entry.guid, sizeof entry.guid);
      slot = open_slot(ids[i], entry);
      // The pad stays in the list with its id, name and GUID but an empty identity. No slot holds
      // it, so the next poll tries again; that also covers a full table, since slots of departed
      // pads are freed only in the sweep below.
      if (!slot) continue;
    }
    // The sensor runs only while the caller asks for it. If enabling it fails, `gyro` stays false
    // and the next poll tries again.
    if (gyro) {
      if (!slot->gyro && SDL_GamepadHasSensor(slot->pad, SDL_SENSOR_GYRO) &&
          SDL_SetGamepadSensorEnabled(slot->pad, SDL_SENSOR_GYRO, true))
        slot->gyro = true;
      float sample[3] = {};
      if (slot->gyro && SDL_GetGamepadSensorData(slot->pad, SDL_SENSOR_GYRO, sample, 3)) {
        entry.gyro_valid = 1;
        // The third value is the rotation about the z axis, in radians per second.
        entry.gyro_z = sample[2];
      }
    } else if (slot->gyro) {
      SDL_SetGamepadSensorEnabled(slot->pad, SDL_SENSOR_GYRO, false);
      slot->gyro = false;
    }
    std::memcpy(entry.identity, slot->identity, sizeof entry.identity);
  }
  SDL_free(ids);
  for (auto& slot : s_pads) {
    if (!slot.pad) continue;
    // Pads beyond the caller's capacity are not in the list either and are closed like unplugged
    // ones.
    const bool listed =
        std::any_of(devices, devices + count, [&](const LauncherInputDevice& d) { return d.instance_id == slot.id; });
    if (!listed) close_slot(slot);
  }
  return count;
}

void launcher_input_shutdown() {
  for (auto& slot : s_pads)
    if (slot.pad) close_slot(slot);
}

u32 launcher_input_gamepad_button_mask(u32 instance_id) {
  const OpenPad* slot = find(instance_id);
  if (!slot) return 0;
  u32 mask = 0;
  // The 26 buttons fit in 32 bits: buttons 0 and 3 held give 1 + 8 = 9.
  for (int b = 0; b < 26; ++b)
    if (SDL_GetGamepadButton(slot->pad, static_cast<SDL_GamepadButton>(b))) mask |= 1u << b;
  return mask;
}

bool launcher_input_gamepad_at_rest(u32 instance_id) {
  const OpenPad* slot = find(instance_id);
  if (!slot) return true;
  if (launcher_input_gamepad_button_mask(instance_id)) return false;
  // SDL's six axes are the two sticks' x and y and the two triggers.
  for (int a = 0; a < 6; ++a) {
    const Sint16 v = SDL_GetGamepadAxis(slot->pad, static_cast<SDL_GamepadAxis>(a));
    if (v < -kRestBand || v > kRestBand) return false;
  }
  return true;
}
