// The library's boundary: every exported slot runs its body through `guarded`, so that an error raised
// anywhere below becomes the session's failure report and the slot's failure value. No exception leaves
// the library.
#pragma once

#include <exception>

#include "renderer/session/session_state.hpp"

namespace morvik::session {

inline constexpr char kUnknownFailure[] = "Native GX failed with an unknown error";

template <typename Result, typename Body>
Result guarded(Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& error) {
    fail(error.what());
  } catch (...) {
    fail(kUnknownFailure);
  }
  return failure;
}

template <typename Body>
void guarded_void(Body&& body) noexcept {
  try {
    body();
  } catch (const std::exception& error) {
    fail(error.what());
  } catch (...) {
    fail(kUnknownFailure);
  }
}

}  // namespace morvik::session
