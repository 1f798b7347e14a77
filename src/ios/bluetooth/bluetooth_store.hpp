// Pairing persistence of the Bluetooth controller: the mounted NAND profile and the accessors of its
// ".sablon-bluetooth" side file. A null store means no profile is mounted: nothing is loaded or saved.
#pragma once

#include "base/types.hpp"

struct WiiFs;

struct WiiBluetoothStore {
  WiiFs* context;
  // Fills the buffer with the record and its size; true with size 0 when there is none.
  bool (*read)(WiiFs* fs, u8* buffer, u32 capacity, u32* size);
  // Replaces the record; false when it cannot.
  bool (*write)(WiiFs* fs, const u8* data, u32 size);
};
