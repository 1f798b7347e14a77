#include "machine/menu_binding.hpp"

#include "machine/machine.hpp"
#include "native/menu/menu_frame.hpp"
#include "runtime/native_code.hpp"

namespace sablon::machine {
namespace {

int gather(WiiMachine* machine, CPUState* cpu, u32 address, u64 value, u32 width) {
  return wii_menu_frame_gather(machine, cpu, address, value, width);
}

}  // namespace

WiiGxHost menu_host(const GxTables& tables, WiiMachine* machine, u64 boot_title, const WiiMenuCodeDigests* digests) {
  WiiGxHost host{};
  host.main = tables.main;
  host.render = tables.render;
  host.gui = tables.gui;
  host.frame = tables.frame;
  host.capture = tables.capture;
  host.display = tables.display;
  host.gui_layers = tables.gui_layers;
  host.gui_mask = tables.gui_mask;
  host.gui_effects = tables.gui_effects;
  host.gui_program = tables.gui_program;
  host.machine = machine;
  host.cpu = machine != nullptr ? machine->cpu : nullptr;
  host.boot_title = boot_title;
  host.menu_digests = digests;
  return host;
}

bool bind_menu_layer(const WiiGxHost* host, bool* bound) {
  *bound = false;
  if (host->boot_title != kWiiMenuTitle || host->menu_digests == nullptr) return true;
  if (!wii_menu_frame_start(host, host->render, host->frame)) return false;
  wii_menu_frame_capture(host->capture);
  wii_menu_frame_display(host->display);
  // A title's boot drops the code listeners, so the layer's goes in again with every binding.
  gcn_native_code_remove_listener(wii_menu_frame_invalidate);
  gcn_native_code_add_listener(wii_menu_frame_invalidate);
  host->machine->gather_hook = gather;
  *bound = true;
  return true;
}

void unbind_menu_layer(const WiiGxHost* host) {
  wii_menu_frame_stop();
  gcn_native_code_remove_listener(wii_menu_frame_invalidate);
  if (host->machine != nullptr && host->machine->gather_hook == gather) host->machine->gather_hook = nullptr;
}

}  // namespace sablon::machine
