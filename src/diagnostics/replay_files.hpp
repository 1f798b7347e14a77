// What the replay writer's worker does to the files of a recording when one begins: the sidecar copies
// and writes, and (Rotated format) the rotation that keeps two earlier recordings beside the new one.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "diagnostics/replay_writer.hpp"

namespace trelk::diagnostics {

// The first line a file must hold for the rotation to move or delete it.
inline constexpr std::string_view kRotatedMagicLine = "GENESISREPLAY 1\n";

// Moves "X" to "X.previous-1" and "X.previous-1" to "X.previous-2" (deleting the old slot 2), each with
// its whole file group. Refuses (false) to touch any file that does not begin with kRotatedMagicLine.
bool rotate_recordings(const std::string& main_path);

// One copy entry: a missing or empty source is skipped; true when the entry succeeded.
bool copy_sidecar(const ReplayWriter::Sidecar& entry);
// One write entry: first = the content, second = the path.
bool write_sidecar(const ReplayWriter::Sidecar& entry);

// Writes all bytes; false on a short write.
bool write_all(std::FILE* file, const void* data, u64 size);

}  // namespace trelk::diagnostics
