// Build configuration of Dear ImGui in this renderer: its settings and log files go through SDL's file
// streams (imgui_files.cpp) instead of the C library's.
#pragma once

// The render worker draws frozen frames while the main thread builds the next one; ImGui's debug tools count
// every allocation in the context, which would make the back ends' buffer growth on the worker a data race.
#define IMGUI_DISABLE_DEBUG_TOOLS

struct SDL_IOStream;
typedef SDL_IOStream* ImFileHandle;

// Null when either text is null or SDL cannot open the file.
ImFileHandle ImFileOpen(const char* filename, const char* mode);
// True for a null stream.
bool ImFileClose(ImFileHandle file);
// (unsigned long long)-1 for a null stream or when the size is unknown.
unsigned long long ImFileGetSize(ImFileHandle file);
// Transfers until size * count bytes have moved or a transfer moves nothing; returns whole items moved.
unsigned long long ImFileRead(void* data, unsigned long long size, unsigned long long count, ImFileHandle file);
unsigned long long ImFileWrite(const void* data, unsigned long long size, unsigned long long count, ImFileHandle file);
