/*
 * Turns a count of ended fields into wall-clock deadlines.
 */
#include "machine/pacing.hpp"

namespace sablon::machine {

void FieldPacer::start(u64 now_ns, u64 field_ns) {
  origin_ns_ = now_ns;
  field_ns_ = field_ns;
  fields_ = 0;
}

void FieldPacer::follow(u64 now_ns, u64 field_ns) {
  if (field_ns != field_ns_) start(now_ns, field_ns);
}

u64 FieldPacer::field_ended(u64 now_ns) {
  ++fields_;
  // Counting from the origin keeps small delays from adding up. With 10 ns fields from 0, field 3
  // is due at 30 and resyncs only past 70.
  const u64 due = origin_ns_ + fields_ * field_ns_;
  if (now_ns > due + kPacingSlackFields * field_ns_) {
    ++resyncs_;
    origin_ns_ = now_ns;
    fields_ = 0;
    return now_ns;
  }
  return due > now_ns ? due : now_ns;
}

}  // namespace sablon::machine
