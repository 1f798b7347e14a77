// The ground rules of the records and tables that cross between the main program and the renderer
// library. Both sides are built from these headers, so everything here is plain data with a fixed byte
// layout: standard-layout, trivially copyable, C linkage for the functions, no C++ types in a field.
//
// Every table is a constant record returned by pointer: a u32 version word, four zero bytes, then one
// eight-byte slot per entry (slot k at byte 8 + 8k). A host checks the version and each slot it needs
// for null before use, and reads no slot past those of the version it was given.
#pragma once

#include <cstddef>
#include <type_traits>

#include "base/types.hpp"

static_assert(sizeof(void*) == 8, "the renderer interface is laid out for 64-bit hosts");
static_assert(sizeof(bool) == 1, "callbacks return a one-byte bool");

// Marks a function the renderer library exports; the library's version script admits only these names.
#define MORVIK_NATIVE_GX_EXPORT extern "C" __attribute__((visibility("default")))

// Layout checks, one line per field, so that a header reads as the table it was written from.
#define MORVIK_NATIVE_GX_AT(Record, field, offset) \
  static_assert(offsetof(Record, field) == (offset), #Record "::" #field " must sit at byte " #offset)
#define MORVIK_NATIVE_GX_SLOT(Table, field, k) \
  static_assert(offsetof(Table, field) == 8 + 8 * (k), #Table "::" #field " must be slot " #k)
// A record of `bytes` bytes, not counting the padding that rounds it up to its alignment.
#define MORVIK_NATIVE_GX_RECORD(Record, bytes)                                                 \
  static_assert(sablon::renderer_api::is_plain_record<Record>, #Record " must be plain data"); \
  static_assert(sizeof(Record) == sablon::renderer_api::padded_size((bytes), alignof(Record)), \
                #Record " must hold " #bytes " bytes")
// The last field of a record whose documented size leaves out its tail padding.
#define MORVIK_NATIVE_GX_ENDS(Record, field, bytes) \
  static_assert(offsetof(Record, field) + sizeof(Record::field) == (bytes), #Record " must end at byte " #bytes)

namespace sablon::renderer_api {

// The size of a table of `slots` slots.
constexpr std::size_t table_size(std::size_t slots) { return 8 + 8 * slots; }

// A record whose layout is part of the interface: its size is `bytes` once the alignment padding the
// compiler adds at its end is counted, and it can be copied and zeroed as raw bytes.
template <typename Record>
constexpr bool is_plain_record = std::is_standard_layout_v<Record> && std::is_trivially_copyable_v<Record> &&
                                 std::is_trivially_default_constructible_v<Record>;

constexpr std::size_t padded_size(std::size_t bytes, std::size_t alignment) {
  return (bytes + alignment - 1) / alignment * alignment;
}

}  // namespace sablon::renderer_api
