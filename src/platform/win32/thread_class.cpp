/*
 * Registers the calling thread with Windows' multimedia class scheduler under a named task, and
 * gives out a hold that ends the registration.
 */
#include "platform/thread_class.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <avrt.h>

#include "platform/win32/errors.hpp"

namespace sablon::platform {

namespace {

// These names must match tasks that the scheduler knows, or registration fails.
const wchar_t* task_name(ThreadClass thread_class) {
  switch (thread_class) {
    case ThreadClass::ProAudio: return L"Pro Audio";
    case ThreadClass::Games: return L"Games";
  }
  return L"";
}

}  // namespace

ThreadClassHold raise_thread_class(ThreadClass thread_class, std::error_code& error) {
  DWORD task_index = 0;
  HANDLE handle = AvSetMmThreadCharacteristicsW(task_name(thread_class), &task_index);
  if (handle == nullptr) {
    error = win32::last_error();
    return {};
  }
  error.clear();
  return {handle};
}

// Has to run on the thread that was raised. An empty hold counts as success.
bool end_thread_class(ThreadClassHold& hold, std::error_code& error) {
  error.clear();
  if (!hold) return true;
  const bool ended = AvRevertMmThreadCharacteristics(static_cast<HANDLE>(hold.handle)) != 0;
  if (!ended) error = win32::last_error();
  // Emptied even after a failure, so a second call does nothing.
  hold = {};
  return ended;
}

}  // namespace sablon::platform
