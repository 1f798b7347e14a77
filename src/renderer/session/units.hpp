// Where the session's start and stop reach the library's other units. Each unit that has work at those
// moments fills its entries in `install_units`; an entry left empty means the unit is not part of this
// build yet, and start and stop go on without it.
#pragma once

#include "base/types.hpp"
#include "renderer/session/bridge/retained_copies.hpp"

namespace morvik::session {

// The counters of the native texture cache and of the owned copy memory that `status` and `stop` report.
struct NativeStatistics {
  u64 texture_generation_hits = 0;
  u64 texture_hashes = 0;
  u64 copy_verified_hits = 0;
  u64 copy_invalidations = 0;
};

struct Units {
  // Retained copies: the session's services installed at start and removed at stop (which also forgets
  // every retained copy and producer; true when copies were still held), the pending display copies
  // completed (emptied on every exit), and the lookup of one retained copy.
  void (*install_copy_host)(gpu_bridge::CopyHost host) = nullptr;
  bool (*remove_copy_host)() = nullptr;
  void (*flush_display_copies)() = nullptr;
  gpu_bridge::RetainedCopy (*retained_copy)(u64 copy_id) = nullptr;
  void (*reset_copy_statistics)() = nullptr;

  // The native draw path learns of every present.
  void (*native_note_frame_presented)() = nullptr;

  // Retail texture identity: emptied at start, reported and emptied at stop.
  void (*retail_identity_reset)() = nullptr;
  void (*retail_identity_stop)() = nullptr;

  // Native draw path: statistics, texture cache and memory observers.
  void (*native_reset_statistics)() = nullptr;
  void (*native_reset_texture_cache)() = nullptr;
  void (*native_install_observers)(bool owned_output) = nullptr;
  void (*native_remove_observers)() = nullptr;
  void (*native_statistics)(NativeStatistics& out) = nullptr;
  void (*native_scene_reset)() = nullptr;

  // Input: profiles loaded at start (throws its failure; true when keyboard-and-mouse bindings were
  // loaded), the pump (forced or not), the state dropped at stop.
  bool (*input_start)(bool hidden) = nullptr;
  void (*input_pump)(bool forced) = nullptr;
  void (*input_stop)() = nullptr;

  // Frame interpolation off at GX bring-up.
  void (*interpolation_off)() = nullptr;
};

// The entries of every unit built into the library, filled once.
const Units& units();

// Completes every display copy recorded since the last flush.
inline void flush_display_copies() {
  if (const auto flush = units().flush_display_copies) flush();
}

// Installs what the frame core, the window's event loop and the swap chain take from the library's units;
// called before the platform starts.
void install_platform_seams();

}  // namespace morvik::session
