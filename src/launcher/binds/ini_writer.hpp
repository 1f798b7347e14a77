// The launcher's one INI key writer, which the settings file defines: it sets one key of one section and
// keeps every other line of the file.
#pragma once

void launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value);
