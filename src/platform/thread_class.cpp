#include "platform/thread_class.hpp"

namespace sablon::platform {

// The scheduler here has no classes of this kind: a thread keeps its normal scheduling.
ThreadClassHold raise_thread_class(ThreadClass, std::error_code& error) {
  error = std::make_error_code(std::errc::operation_not_supported);
  return {};
}

bool end_thread_class(ThreadClassHold& hold, std::error_code& error) {
  error.clear();
  hold = {};
  return true;
}

}  // namespace sablon::platform
