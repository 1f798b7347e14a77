// Load reservations (lwarx and stwcx.). While a processor holds one, the page of its line carries the
// reservation mark, so that the inline store test reads page marks only: a store onto a marked page
// leaves the fast path, and the slow path compares the line exactly. A page stays marked while any
// processor holds a reservation on it.
//
// A device's write (DMA) over the line ends the reservation as a store by another bus master does;
// reservation_device_write lets go of the mark with it. Should the valid byte be cleared alone, the mark
// lingers until the processor's next store down the slow path, its next reservation or its reset, and
// costs only time.
#pragma once

#include "runtime/cpu_state.hpp"

namespace sablon::runtime {

// Reserves the 32-byte line holding `address` (any mirror), ending the previous reservation.
void reservation_take(CPUState* cpu, u32 address);
// Ends the reservation, if any, and lets go of its page mark.
void reservation_end(CPUState* cpu);
// A store of `width` bytes at `address`: ends a reservation whose physical line it meets.
void reservation_store(CPUState* cpu, u32 address, u32 width);
// A device's write of `length` bytes at `address` (any view of one RAM block): ends a reservation whose
// physical line it meets.
void reservation_device_write(CPUState* cpu, u32 address, u32 length);

}  // namespace sablon::runtime
