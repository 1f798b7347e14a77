/*
 * Turns the host's devices into the input of four remotes in two steps: poll fills a HostInput
 * snapshot from SDL and the renderer's status, then map converts it through each player's binding
 * rows. Both steps work out the pad assignment from the same settings and pad list, so a pad index
 * means the same slot in either. Row numbers index the binding tables, and those before the
 * pointer rows index the button table too. Only the pointer positions carry over from one map call
 * to the next.
 */
#include "app/player_remotes.hpp"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>

#include <algorithm>
#include <cstdlib>

#include "app/remote_input.hpp"
#include "launch/pad_assignment.hpp"
#include "launch/wii_bindings.hpp"
#include "launcher/shell/input.hpp"

namespace sablon::app {

namespace {

using launch::WiiRow;

// The remote button of each row before the pointer's.
constexpr std::array<u16, 11> kRowButtons = {
    kRemoteUp,   kRemoteDown,  kRemoteLeft, kRemoteRight, kRemoteOne,  kRemoteTwo,
    kRemotePlus, kRemoteMinus, kRemoteA,    kRemoteB,     kRemoteHome,
};
// Rows below this number are buttons and index kRowButtons directly; the rows from here up to
// launch::kWiiRowCount move the pointer.
constexpr int kPointerRows = static_cast<int>(WiiRow::kPointerUp);
static_assert(kRowButtons.size() == kPointerRows);
// The size check alone would miss two rows trading places in WiiRow, so several pairs are pinned
// by name.
static_assert(kRowButtons[static_cast<int>(WiiRow::kOne)] == kRemoteOne &&
              kRowButtons[static_cast<int>(WiiRow::kPlus)] == kRemotePlus &&
              kRowButtons[static_cast<int>(WiiRow::kMinus)] == kRemoteMinus &&
              kRowButtons[static_cast<int>(WiiRow::kA)] == kRemoteA &&
              kRowButtons[static_cast<int>(WiiRow::kHome)] == kRemoteHome);

// IR camera units the pointer moves in one field with its input fully held: across the picture in about
// a second.
constexpr float kPointerStep = 16.0f;
constexpr float kPointerWidth = 1024;
constexpr float kPointerHeight = 768;
constexpr float kAxisFull = 32767.0f;

bool row_bound(const LauncherSettings& s, int player, int row) {
  return s.controller_source[player] == kSourceGamepad ? s.binding_pad[player][row] != kBindUnbound
                                                       : s.binding_key[player][row] != kBindUnbound;
}

// How far a key binding is held: 0 or 1.
float key_amount(const HostInput& host, s32 code) {
  if (code >= kBindKeyFirst && code <= kBindKeyLast) return host.keys[static_cast<std::size_t>(code)] ? 1.0f : 0.0f;
  if (code >= kBindMouseFirst && code <= kBindMouseLast) {
    return host.mouse_buttons & (1u << (code - kBindMouseFirst)) ? 1.0f : 0.0f;
  }
  return 0.0f;
}

// How far a pad binding is held, 0 to 1; an axis counts past the player's dead zone.
float pad_amount(const HostInput& host, int pad, s32 code, float deadzone) {
  if (code >= kBindPadButtonFirst && code <= kBindPadButtonLast) {
    return host.pad_buttons[static_cast<std::size_t>(pad)] & (1u << (code - kBindPadButtonFirst)) ? 1.0f : 0.0f;
  }
  // Each axis takes two codes, negative direction first: kBindPadAxisBase + 4 is axis 2 negative,
  // + 5 is axis 2 positive. Codes below the base need their own test, because division rounds
  // toward zero and base - 1 would pass as axis 0.
  const int axis = (code - kBindPadAxisBase) / 2;
  if (code < kBindPadAxisBase || axis >= kPadAxes) return 0.0f;
  const bool positive = (code - kBindPadAxisBase) % 2 == 1;
  const float value = host.pad_axes[static_cast<std::size_t>(pad)][static_cast<std::size_t>(axis)] / kAxisFull;
  const float along = positive ? value : -value;
  if (along <= deadzone) return 0.0f;
  // The travel beyond the dead zone is stretched back over 0 to 1, so the amount starts from zero
  // at its edge: with a dead zone of 0.2, an axis at 0.6 gives 0.4 / 0.8 = 0.5. The cap catches a
  // raw -32768, which comes out just above 1.
  return std::min(1.0f, (along - deadzone) / (1.0f - deadzone));
}

}  // namespace

// The settings are copied, so later changes to the caller's object do not reach this run.
PlayerRemotes::PlayerRemotes(const LauncherSettings& committed) : settings_(committed) {}

PlayerRemotes::~PlayerRemotes() { launcher_input_shutdown(); }

// Held pointer rows advance pointers_ on each call, so a second call for the same field would move
// the pointer twice.
std::array<WiiBluetoothInput, kRemotePlayers> PlayerRemotes::map(const HostInput& host) {
  std::array<WiiBluetoothInput, kRemotePlayers> remotes;
  const auto pads = launch::assign_player_pads(settings_, kRemotePlayers,
                                               std::span(host.pads.data(), static_cast<std::size_t>(host.pad_count)));
  for (int player = 0; player < kRemotePlayers; ++player) {
    WiiBluetoothInput& remote = remotes[static_cast<std::size_t>(player)];
    remote = resting_remote_input();
    const s32 source = settings_.controller_source[player];
    const int pad = pads[static_cast<std::size_t>(player)];
    const bool on_keys = source == kSourceKeyboard;
    const bool on_pad = source == kSourceGamepad && pad != launch::kNoPad;
    // Without a usable source the remote stays at rest, and skipping the rest of the loop leaves
    // the player's stored pointer position as it was.
    if (!on_keys && !on_pad) {
      remote.present = player == 0 ? 1 : 0;
      continue;
    }
    // The cap of 99 percent keeps the divisor 1 - deadzone in pad_amount above zero.
    const float deadzone = std::clamp(settings_.gamepad_deadzone[player], 0, 99) / 100.0f;
    auto amount = [&](int row) {
      return on_keys ? key_amount(host, settings_.binding_key[player][row])
                     : pad_amount(host, pad, settings_.binding_pad[player][row], deadzone);
    };
    for (int row = 0; row < kPointerRows; ++row) {
      // Any amount above zero is a press, so an axis bound to a button presses it as soon as it
      // leaves the dead zone.
      if (amount(row) > 0) remote.buttons |= kRowButtons[static_cast<std::size_t>(row)];
    }
    Pointer& pointer = pointers_[static_cast<std::size_t>(player)];
    bool pointing = false;
    // One bound pointer row is enough to show the pointer, held or not, so it does not vanish when
    // the player lets go.
    for (int row = kPointerRows; row < launch::kWiiRowCount; ++row) pointing |= row_bound(settings_, player, row);
    // Opposite rows held equally cancel out, and an axis held halfway moves 8 units instead of 16.
    pointer.x += kPointerStep *
                 (amount(static_cast<int>(WiiRow::kPointerRight)) - amount(static_cast<int>(WiiRow::kPointerLeft)));
    pointer.y +=
        kPointerStep * (amount(static_cast<int>(WiiRow::kPointerDown)) - amount(static_cast<int>(WiiRow::kPointerUp)));
    // Player 1's mouse over the picture is the pointer, its buttons A and B.
    if (player == 0 && on_keys && settings_.keyboard_mouse && host.pointer_valid) {
      pointing = true;
      // The mouse overwrites the stored position, so the pointer rows carry on from there once it
      // leaves the picture. A pointer_x of 0x8000 gives 32768 * 1024 / 65536 = 512.
      pointer.x = host.pointer_x * kPointerWidth / 0x10000;
      pointer.y = host.pointer_y * kPointerHeight / 0x10000;
      if (host.pointer_buttons & kMorvikNativeGxPointerLeft) remote.buttons |= kRemoteA;
      if (host.pointer_buttons & kMorvikNativeGxPointerRight) remote.buttons |= kRemoteB;
    }
    // Clamping the stored value, not just the output, means a direction held against an edge
    // builds up no distance to undo later.
    pointer.x = std::clamp(pointer.x, 0.0f, kPointerWidth - 1);
    pointer.y = std::clamp(pointer.y, 0.0f, kPointerHeight - 1);
    if (pointing) {
      remote.pointer_visible = 1;
      remote.pointer_x = static_cast<u16>(pointer.x);
      remote.pointer_y = static_cast<u16>(pointer.y);
    }
  }
  return remotes;
}

void PlayerRemotes::poll(HostInput& host, const MorvikNativeGxStatus* status) const {
  int count = 0;
  const bool* keys = SDL_GetKeyboardState(&count);
  // SDL's key count need not match kKeyStates; the shorter length is copied and the keys beyond it
  // stay released.
  const int length = keys ? std::clamp(count, 0, kKeyStates) : 0;
  host.keys.fill(false);
  std::copy(keys, keys + length, host.keys.begin());
  const SDL_MouseButtonFlags mouse = SDL_GetMouseState(nullptr, nullptr);
  host.mouse_buttons = 0;
  for (int button = 0; button < 5; ++button) {
    // SDL numbers mouse buttons from 1, while the mask and the mouse binding codes count from 0.
    if (mouse & SDL_BUTTON_MASK(button + 1)) host.mouse_buttons |= 1u << button;
  }
  // A null status makes this false, which also keeps the three lines below from reading through
  // it.
  host.pointer_valid = status && status->pointer_valid;
  host.pointer_buttons = host.pointer_valid ? status->pointer_buttons : 0;
  host.pointer_x = host.pointer_valid ? status->pointer_x : 0;
  host.pointer_y = host.pointer_valid ? status->pointer_y : 0;
  host.pad_count = launcher_input_poll(host.pads.data(), kLauncherMaxPads, false);
  host.pad_buttons.fill(0);
  for (auto& axes : host.pad_axes) axes.fill(0);
  // Only the inputs that the players' rows name are read, from the pads the players hold.
  const auto pads = launch::assign_player_pads(settings_, kRemotePlayers,
                                               std::span(host.pads.data(), static_cast<std::size_t>(host.pad_count)));
  // Holding the lock keeps the list of pads from changing between looking a pad up and reading it.
  SDL_LockJoysticks();
  for (int player = 0; player < kRemotePlayers; ++player) {
    const int index = pads[static_cast<std::size_t>(player)];
    SDL_Gamepad* pad = index == launch::kNoPad
                           ? nullptr
                           : SDL_GetGamepadFromID(host.pads[static_cast<std::size_t>(index)].instance_id);
    // A pad that is not open leaves its slot at the zeros set above, so it reads as nothing held.
    if (!pad) continue;
    for (int row = 0; row < launch::kWiiRowCount; ++row) {
      const s32 code = settings_.binding_pad[player][row];
      if (code >= kBindPadButtonFirst && code <= kBindPadButtonLast) {
        const int button = code - kBindPadButtonFirst;
        if (SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(button)))
          host.pad_buttons[static_cast<std::size_t>(index)] |= 1u << button;
      } else if (code >= kBindPadAxisBase && code < kBindPadAxisBase + 2 * kPadAxes) {
        const int axis = (code - kBindPadAxisBase) / 2;
        // The raw signed value is stored whichever direction the row names; map applies the sign
        // and the dead zone.
        host.pad_axes[static_cast<std::size_t>(index)][static_cast<std::size_t>(axis)] =
            SDL_GetGamepadAxis(pad, static_cast<SDL_GamepadAxis>(axis));
      }
    }
  }
  SDL_UnlockJoysticks();
}

}  // namespace sablon::app
