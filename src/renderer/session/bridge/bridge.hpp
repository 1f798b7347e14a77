// The GPU bridge's lifetime and shared machinery: the objects made once per session, the internal raster
// scale with its own high-resolution EFB targets, EFB copy clears, ending the frame's work, and the
// submission error through which work that fails on the render worker reaches the caller. Every function
// runs on the thread that calls the library's exports; failures are std::runtime_error with one sentence.
#pragma once

#include <cstdint>

#include "renderer/orlith/native/efb_copy_command.hpp"

namespace morvik::gpu_bridge {

using gxnative::gxcore::EfbCopyCommand;

inline constexpr std::uint32_t kEfbWidth = 640;
inline constexpr std::uint32_t kEfbHeight = 528;
inline constexpr std::uint32_t kMaxRasterScale = 16;

// Session start, after the platform is up: pipelines, brightness buffers, scheduling, counters reset.
void initialize();
// Session stop, after finish: drops every target, pipeline, buffer and presentation record.
void release();
// Ends and submits the current frame, waits for the render worker, rethrows a stored submission error.
void finish();
// finish, then begins a new frame (not keeping the EFB); the begin's result.
bool settle_framebuffer();
// Rethrows the first failure of bridge work on the render worker; it stays stored until initialize.
void validate_submission();
// Waits for the render worker, then validate_submission.
void acknowledge_submission();
// Submits recorded display copies early so that they can be read back.
void submit_copies();
void note_recorded_copy();

// Moves the EFB to a new internal scale (1..16), keeping its contents; false for an unusable scale.
bool set_internal_scale(std::uint32_t scale);
std::uint32_t internal_scale();
// The size of the current EFB colour target; false for a null pointer or an empty target.
bool raster_size(std::uint32_t* width, std::uint32_t* height);
// Parses an EFB scale setting; null or empty gives 1.
std::uint32_t efb_scale(const char* text);

// Records the clear that an EFB copy carries into the current frame.
void record_copy_clear(const EfbCopyCommand& command);
// Ends the current pass, then records the command's clear (the frame table's EFB clear).
void record_efb_clear(const EfbCopyCommand& command);
// The same clear submitted at once on the render worker.
void clear_efb(const EfbCopyCommand& command);

// Counters reported by release and read by the session's status.
struct Counters {
  std::uint64_t recorded_encodes = 0;
  std::uint64_t observation_submissions = 0;
  std::uint64_t scanout_frames = 0;
  std::uint64_t scanout_joins = 0;
};
Counters counters();

}  // namespace morvik::gpu_bridge
