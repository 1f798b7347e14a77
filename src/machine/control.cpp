/*
 * Polls the diagnostics server a control object may carry and stops the guest when the poll fails;
 * stopping destroys the server before the object that points to it.
 */
#include "machine/control.hpp"

#include <cstdio>

#include "diagnostics/diag_server.hpp"
#include "runtime/cpu_state.hpp"

WiiControl* wii_control_start() { return nullptr; }

void wii_control_poll(WiiControl* control, CPUState* cpu) {
  if (!control) return;
  ++control->polls;
  if (control->server && !diag_server_poll(control->server)) {
    std::fputs("control transport failed\n", stderr);
    if (cpu) {
      gcn_request_halt(cpu);
      // The deadline moves to the current cycle, so the guest has no cycles left to run before it.
      gcn_set_deadline(cpu, cpu->cycles);
    }
  }
  control->pending_output = control->server ? diag_server_pending_output(control->server) : 0;
}

void wii_control_stop(WiiControl* control) {
  if (!control) return;
  if (control->server) diag_server_destroy(control->server);
  delete control;
}
