/*
 * Puts the menu's native layer on a started renderer and takes it off again. Binding starts the
 * picture hook, then the frame side, and installs the code listener, gather hook and page hook
 * only once both have started. Unbinding takes all of these down. The host record carries borrowed
 * table pointers between the two.
 */
#include "machine/menu_binding.hpp"

#include "machine/machine.hpp"
#include "native/menu/menu_frame.hpp"
#include "native/menu/menu_picture_hook.hpp"
#include "runtime/dispatch.hpp"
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
  // A null machine gives a null processor, which set_page_hook accepts by doing nothing.
  host.cpu = machine != nullptr ? machine->cpu : nullptr;
  host.boot_title = boot_title;
  host.menu_digests = digests;
  return host;
}

// The page hook on the two layout pages: set with its flag bit, or cleared with it.
void set_page_hook(CPUState* cpu, bool on) {
  if (cpu == nullptr || cpu->dispatch == nullptr) return;
  gcn_native_page_hook_set(cpu, kWiiMenuPageHookBit, on ? wii_menu_picture_hook_call : nullptr);
  for (const u32 page : kWiiMenuLayoutPages) {
    const u8 flags = gcn_native_page_flags(cpu, page);
    // Only this hook's bit changes; the page's other flags are read and written back as they were.
    gcn_native_page_flags_set(cpu, page, on ? flags | kWiiMenuPageHookBit : flags & ~kWiiMenuPageHookBit);
  }
}

bool bind_menu_layer(const WiiGxHost* host, bool* bound) {
  *bound = false;
  // Another title, or no digests, counts as success with `bound` left false, so the renderer start
  // goes on without the layer.
  if (host->boot_title != kWiiMenuTitle || host->menu_digests == nullptr) return true;
  if (!wii_menu_picture_hook_start(host, host->render, host->gui)) return false;
  if (host->gui_layers != nullptr) wii_menu_picture_hook_layers(host->gui_layers);
  if (host->gui_mask != nullptr) wii_menu_picture_hook_mask(host->gui_mask);
  if (host->gui_effects != nullptr) wii_menu_picture_hook_effects(host->gui_effects);
  if (host->gui_program != nullptr) wii_menu_picture_hook_program(host->gui_program);
  if (!wii_menu_frame_start(host, host->render, host->frame)) {
    // The picture hook is already running at this point, so it is stopped before the refusal is
    // reported; the listener and the other hooks are not in yet.
    wii_menu_picture_hook_stop();
    return false;
  }
  wii_menu_frame_capture(host->capture);
  wii_menu_frame_display(host->display);
  // A title's boot drops the code listeners, so the layer's goes in again with every binding.
  gcn_native_code_remove_listener(wii_menu_picture_hook_invalidate);
  // Removing the listener first keeps a repeated binding from registering it twice.
  gcn_native_code_add_listener(wii_menu_picture_hook_invalidate);
  host->machine->gather_hook = gather;
  set_page_hook(host->cpu, true);
  *bound = true;
  return true;
}

void unbind_menu_layer(const WiiGxHost* host) {
  wii_menu_frame_stop();
  wii_menu_picture_hook_stop();
  gcn_native_code_remove_listener(wii_menu_picture_hook_invalidate);
  set_page_hook(host->cpu, false);
  // Cleared only while it is still this layer's, so a gather hook set by other code survives the
  // unbinding.
  if (host->machine != nullptr && host->machine->gather_hook == gather) host->machine->gather_hook = nullptr;
}

}  // namespace sablon::machine
