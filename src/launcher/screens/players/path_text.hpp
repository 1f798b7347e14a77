// The file-name part of a host path as the player and save screens show it.
#pragma once

// The text after the last "/" or "\"; the whole text when it has neither.
inline const char* path_file_part(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}
