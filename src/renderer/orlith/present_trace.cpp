/*
 * Keeps a trace in memory during the session and writes it out at the end. Each lane is a ring
 * holding the newest kRecords entries, while the text table holds the first kTextLines lines.
 * Atomic counters hand out the slots, without a lock. allocate_from_environment has to run before
 * recording starts, and recording threads must have stopped before write_and_free, which deletes
 * the arrays they write to.
 */
#include "renderer/orlith/present_trace.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <thread>

#include "platform/c_file.hpp"
#include "platform/clock.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "renderer/orlith/environment_text.hpp"

namespace morvik::present_trace {

Lane render;
Lane source;
char (*text_lines)[kTextLineBytes] = nullptr;
std::atomic<std::size_t> text_count{0};
std::string output;

namespace {

std::uint32_t thread_number() {
  return static_cast<std::uint32_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

void write_lane(std::FILE* file, const char* name, const Lane& lane) {
  const std::uint64_t count = lane.count.load();
  // Output runs from oldest to newest. After kRecords + 3 records the first three are overwritten,
  // so i starts at 3 and the modulo finds each slot.
  const std::uint64_t first = count > kRecords ? count - kRecords : 0;
  for (std::uint64_t i = first; i < count; ++i) {
    const Record& r = lane.records[i % kRecords];
    std::fprintf(file, "%s,%u,%u,%llu,%llu,%llu,%lld\n", name, lane.thread.load(), r.event,
                 static_cast<unsigned long long>(r.ns), static_cast<unsigned long long>(r.cycles),
                 static_cast<unsigned long long>(r.frame), static_cast<long long>(r.detail));
  }
}

void free_lane(Lane& lane) {
  delete[] lane.records;
  lane.records = nullptr;
  lane.count.store(0);
  lane.thread.store(0);
}

}  // namespace

void allocate_from_environment() {
  const auto path = sablon::platform::environment_variable("MORVIK_GX_HITCH_TRACE");
  // A trace that cannot be allocated is left out; it never stops the session.
  if (path && !path->empty()) {
    output = *path;
    render.records = new (std::nothrow) Record[kRecords]{};
    source.records = new (std::nothrow) Record[kRecords]{};
    // Both lanes or neither: if one allocation fails, the other is released too.
    if (render.records == nullptr || source.records == nullptr) {
      free_lane(render);
      free_lane(source);
      output.clear();
    }
  }
  const char* log = orlith::environment_text("TAZEL_ORLITH_PRESENT_LOG");
  if (log != nullptr && log[0] == '1') text_lines = new (std::nothrow) char[kTextLines][kTextLineBytes]{};
}

void write_and_free() {
  if (text_lines != nullptr) {
    const std::size_t taken = text_count.load();
    for (std::size_t i = 0; i < std::min(taken, kTextLines); ++i) std::fputs(text_lines[i], stderr);
    // The counter also counts lines that were turned away, so its excess over kTextLines is the
    // number dropped.
    if (taken > kTextLines) std::fprintf(stderr, "[present-trace] dropped %zu text records\n", taken - kTextLines);
    delete[] text_lines;
    text_lines = nullptr;
    text_count.store(0);
  }
  if (render.records != nullptr && !output.empty()) {
    if (std::FILE* file = sablon::platform::open_c_file(sablon::platform::path_from_utf8(output), "w")) {
      std::fputs("lane,thread,event,ns,cycles,frame,detail\n", file);
      write_lane(file, "render", render);
      write_lane(file, "source", source);
      std::fclose(file);
    }
  }
  free_lane(render);
  free_lane(source);
  output.clear();
}

// The lane's records must already be allocated.
void record(Lane& lane, Event event, std::uint64_t frame, std::int64_t detail) {
  std::uint32_t expected = 0;
  // The first thread to record names the lane; for later ones the exchange fails and leaves that
  // number in place.
  lane.thread.compare_exchange_strong(expected, thread_number());
  const std::uint64_t slot = lane.count.fetch_add(1) % kRecords;
  lane.records[slot] =
      Record{sablon::platform::monotonic_ns(), sablon::platform::thread_cycles(), frame, detail, event};
}

// Needs text_lines allocated. Lines past the table's end are counted but not stored.
void store_text(std::string_view line) {
  const std::size_t index = text_count.fetch_add(1);
  if (index >= kTextLines) return;
  char* slot = text_lines[index];
  // One byte is kept for the terminator. A cut line holds kTextLineBytes - 2 of its own
  // characters, then the newline.
  const std::size_t length = std::min(line.size(), kTextLineBytes - 1);
  std::memcpy(slot, line.data(), length);
  slot[length] = '\0';
  // A cut line still ends in a newline.
  if (line.size() > kTextLineBytes - 1) slot[kTextLineBytes - 2] = '\n';
}

}  // namespace morvik::present_trace
