// Field pacing: holds the guest to the television's field rate in wall-clock time, so that a run with a
// window shows its fields as the console would. A run that falls behind by more than a few fields starts
// counting afresh instead of racing to catch up.
#pragma once

#include "base/types.hpp"

namespace sablon::machine {

class FieldPacer {
 public:
  // `field_ns` is the wall-clock length of one field.
  void start(u64 now_ns, u64 field_ns);
  // Called at the end of each field: the wall-clock time until which to sleep (now or later).
  u64 field_ended(u64 now_ns);
  // Keeps to `field_ns` from now on: a new field length (the guest chose another video format) starts the
  // count afresh at `now_ns`; the same length changes nothing.
  void follow(u64 now_ns, u64 field_ns);
  u64 field_ns() const { return field_ns_; }
  u64 resyncs() const { return resyncs_; }

 private:
  u64 origin_ns_ = 0;
  u64 field_ns_ = 0;
  u64 fields_ = 0;
  u64 resyncs_ = 0;
};

inline constexpr u64 kPacingSlackFields = 4;

}  // namespace sablon::machine
