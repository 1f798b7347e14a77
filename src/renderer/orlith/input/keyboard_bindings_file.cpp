/*
 * Converts keyboard bindings between memory and a fixed little-endian layout: a header, then one
 * record of equal size per port. The reader checks the header, then repairs each port on its own
 * and reports what it changed, so one bad record does not cost the others. Reader and writer must
 * keep the same field order.
 */
#include "renderer/orlith/input/keyboard_bindings_file.hpp"

#include <algorithm>

#include "renderer/orlith/input/little_endian_bytes.hpp"
#include "renderer_api/native_gx_status.hpp"

namespace orlith::input {

// Position in this table is part of the file format: button record i must name entry i, or the
// reader resets that port's buttons.
const std::array<std::uint16_t, kKeyButtonCount> kKeyButtonOrder = {
    kMorvikNativeGxPadA,     kMorvikNativeGxPadB,    kMorvikNativeGxPadX,    kMorvikNativeGxPadY,
    kMorvikNativeGxPadStart, kMorvikNativeGxPadZ,    kMorvikNativeGxPadL,    kMorvikNativeGxPadR,
    kMorvikNativeGxPadUp,    kMorvikNativeGxPadDown, kMorvikNativeGxPadLeft, kMorvikNativeGxPadRight,
};

namespace {

std::array<KeyButtonBinding, kKeyButtonCount> unbound_buttons() {
  std::array<KeyButtonBinding, kKeyButtonCount> buttons{};
  for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i] = {kKeyUnbound, kKeyButtonOrder[i], 0};
  return buttons;
}

std::array<KeyAxisBinding, kKeyAxisCount> unbound_axes() {
  std::array<KeyAxisBinding, kKeyAxisCount> axes{};
  for (std::size_t i = 0; i < axes.size(); ++i) axes[i] = {kKeyUnbound, static_cast<std::uint16_t>(i), 0};
  return axes;
}

}  // namespace

KeyboardPortBindings unbound_key_bindings() { return {unbound_buttons(), unbound_axes(), false}; }

// Ports without a complete record, and all ports after a header failure, keep what the caller had
// in `bindings`.
KeyboardFileRead read_keyboard_bindings(std::span<const std::uint8_t> bytes, KeyboardBindings& bindings) {
  KeyboardFileRead out;
  LittleEndianReader header(bytes);
  const std::uint32_t magic = header.u32();
  out.version = header.s32();
  // Each field is judged only if the file is long enough to hold it. Three bytes give Short, as do
  // six with the right magic, while four wrong bytes give BadMagic.
  if (bytes.size() >= 4 && magic != kKeyboardBindingsMagic) {
    out.status = KeyboardFileStatus::BadMagic;
  } else if (bytes.size() >= 8 && out.version != kKeyboardBindingsVersion) {
    out.status = KeyboardFileStatus::BadVersion;
  } else if (bytes.size() < kKeyboardBindingsHeaderSize) {
    out.status = KeyboardFileStatus::Short;
  }
  if (out.status != KeyboardFileStatus::Ok) return out;

  for (int port = 0; port < kKeyboardPorts; ++port) {
    const std::size_t offset = kKeyboardBindingsHeaderSize + kKeyboardPortRecordSize * static_cast<std::size_t>(port);
    // A file that ends inside a record stops the loop there, so the partial record is not used.
    if (bytes.size() < offset + kKeyboardPortRecordSize) break;
    LittleEndianReader in(bytes.subspan(offset, kKeyboardPortRecordSize));
    KeyboardPortBindings& dst = bindings[static_cast<std::size_t>(port)];
    KeyboardPortRead& report = out.ports[static_cast<std::size_t>(port)];
    report.read = true;
    dst.active = in.u8() != 0;
    // Braced initialisers are evaluated left to right, which makes the reads follow the file's
    // order; function arguments would not guarantee that.
    for (KeyButtonBinding& b : dst.buttons) b = {in.s32(), in.u16(), in.u16()};
    for (KeyAxisBinding& a : dst.axes) a = {in.s32(), in.u16(), in.u16()};

    bool buttons_ok = true;
    for (std::size_t i = 0; i < dst.buttons.size(); ++i) buttons_ok &= dst.buttons[i].padButton == kKeyButtonOrder[i];
    // One misplaced button discards the port's whole button table, while its axes are checked
    // separately and may survive.
    if (!buttons_ok) {
      dst.buttons = unbound_buttons();
      report.buttonsReset = true;
    }
    bool axes_ok = true;
    for (std::size_t i = 0; i < dst.axes.size(); ++i) axes_ok &= dst.axes[i].padAxis == i;
    if (!axes_ok) {
      dst.axes = unbound_axes();
      report.axesReset = true;
    }
    // Tested after the resets, so an active port that lost both tables is switched off, while one
    // that still has a bound axis stays active.
    const bool all_unbound =
        std::all_of(dst.buttons.begin(), dst.buttons.end(), [](const auto& b) { return b.keyCode == kKeyUnbound; }) &&
        std::all_of(dst.axes.begin(), dst.axes.end(), [](const auto& a) { return a.keyCode == kKeyUnbound; });
    if (dst.active && all_unbound) {
      dst.active = false;
      report.madeInactive = true;
    }
  }
  return out;
}

std::vector<std::uint8_t> write_keyboard_bindings(const KeyboardBindings& bindings) {
  LittleEndianWriter out;
  out.u32(kKeyboardBindingsMagic);
  out.s32(kKeyboardBindingsVersion);
  // Starts at 8 because the magic and the version take four bytes each; zeros fill the rest of the
  // header.
  for (std::size_t i = 8; i < kKeyboardBindingsHeaderSize; ++i) out.u8(0);
  for (const KeyboardPortBindings& port : bindings) {
    out.u8(port.active ? 1 : 0);
    for (const KeyButtonBinding& b : port.buttons) {
      out.s32(b.keyCode);
      out.u16(b.padButton);
      out.u16(b.padding);
    }
    for (const KeyAxisBinding& a : port.axes) {
      out.s32(a.keyCode);
      out.u16(a.padAxis);
      out.u16(a.padding);
    }
  }
  return out.bytes();
}

}  // namespace orlith::input
