// The System Menu's native layer bound to a started renderer: only when the booted title is the menu
// and a table of its code digests is at hand. Unbound at renderer stop and at every title hand-off;
// the renderer outlives it.
#pragma once

#include "machine/gx_session.hpp"
#include "native/menu/menu_machine.hpp"

namespace sablon::machine {

// Fills the host record for the machine from the renderer's tables.
WiiGxHost menu_host(const GxTables& tables, WiiMachine* machine, u64 boot_title, const WiiMenuCodeDigests* digests);
// Binds the layer when the host is the menu's with digests: true when bound or not to be bound, false
// when the layer refused (which fails the renderer start). `bound` tells which.
bool bind_menu_layer(const WiiGxHost* host, bool* bound);
void unbind_menu_layer(const WiiGxHost* host);

}  // namespace sablon::machine
