// The NAND file system's result codes, their IOS error numbers, and the value-or-code result of its
// operations.
#pragma once

#include <utility>
#include <variant>

#include "base/types.hpp"

namespace sablon::nand {

enum class ResultCode : u32 {
  Ok = 0,
  BadArgument = 1,
  NoAccess = 2,
  AlreadyPresent = 5,
  Missing = 6,
  NoHandle = 9,
  PathTooDeep = 10,
  Busy = 11,
  HasData = 15,
  HostFailure = 17,
  PartialRead = 18,
};

// 0 stays 0; every other code k becomes -(k + 100).
constexpr s32 ConvertResult(ResultCode code) { return code == ResultCode::Ok ? 0 : -(static_cast<s32>(code) + 100); }

template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(ResultCode code) : value_(code) {}

  bool ok() const { return std::holds_alternative<T>(value_); }
  explicit operator bool() const { return ok(); }
  ResultCode code() const { return ok() ? ResultCode::Ok : std::get<ResultCode>(value_); }
  T& operator*() { return std::get<T>(value_); }
  const T& operator*() const { return std::get<T>(value_); }
  T* operator->() { return &std::get<T>(value_); }
  const T* operator->() const { return &std::get<T>(value_); }

 private:
  std::variant<T, ResultCode> value_;
};

}  // namespace sablon::nand
