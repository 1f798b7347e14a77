/*
 * Brings one machine record to its starting state and ties it to a processor, and later breaks
 * that tie. The bus hooks go in after every block is set up, so guest accesses find devices ready;
 * teardown stops the devices before it removes the hooks.
 */
#include "machine/machine.hpp"

#include "ios/bluetooth/bluetooth_controller.hpp"

bool wii_machine_init(WiiMachine* machine, CPUState* cpu) {
  machine->cpu = cpu;
  if (!gcn_dsp_init(machine)) return false;
  machine->ai = GcnAiState{};
  machine->ai.counter_cycle = cpu->cycles;
  machine->pi.cause.store(0);
  machine->pi.mask = 0;
  gcn_vi_init(&machine->vi, cpu->cycles);
  machine->cp = GcnCpState{};
  machine->gp = GcnGpState{};
  machine->gp.machine = machine;
  machine->pe = GcnPeState{};
  machine->graphics_owner.clear();
  machine->gather_forwarded = false;
  wii_ipc_init(&machine->ipc);
  wii_ios_native_init(&machine->ios);
  // The executor borrows pointers into this record, so the record must not move while it runs.
  machine->ios.gpio_output = &machine->gpio_output;
  machine->ios.video_dimming = &machine->video_dimming;
  machine->di.reset_drive(false);
  machine->di.set_disc(machine->disc);
  machine->ios.di = &machine->di;
  machine->ios.disc = machine->disc;
  machine->ios.bluetooth_factory = kWiiBluetoothFactory;
  machine->domains = {};
  cpu->machine = machine;
  cpu->device_context = machine;
  cpu->device_read = wii_machine_mapped_read;
  cpu->device_write = wii_machine_mapped_write;
  return true;
}

void wii_machine_destroy(WiiMachine* machine) {
  gcn_dsp_stop(machine);
  wii_ios_native_destroy(&machine->ios);
  if (CPUState* cpu = machine->cpu) {
    cpu->device_read = nullptr;
    cpu->device_write = nullptr;
    cpu->device_context = nullptr;
    cpu->machine = nullptr;
    cpu->external_interrupt = 0;
  }
  // With no processor, a later interrupt change still updates the cause bits but drives no line.
  machine->cpu = nullptr;
}
