// Scheduling classes that a thread asks the system for by the kind of work it does: on Windows the
// multimedia class scheduler's tasks; elsewhere the system offers none and the thread keeps its
// normal scheduling.
#pragma once

#include <system_error>

#include "base/types.hpp"

namespace sablon::platform {

enum class ThreadClass : u8 {
  ProAudio,  // a thread that feeds the audio device
  Games,     // a thread that draws a game's frames
};

// A thread's place in a class: a plain value, so that the thread may keep it wherever it keeps its
// other state. Only the thread that took it may end it.
struct ThreadClassHold {
  void* handle = nullptr;
  explicit operator bool() const { return handle != nullptr; }
};

// Puts the calling thread into `thread_class`. An empty hold, with `error` set, when the system has no
// such service or refused.
ThreadClassHold raise_thread_class(ThreadClass thread_class, std::error_code& error);
// Returns the calling thread to its normal scheduling and empties `hold`; an empty hold is already
// ended. False, with `error` set, when the system refused.
bool end_thread_class(ThreadClassHold& hold, std::error_code& error);

}  // namespace sablon::platform
