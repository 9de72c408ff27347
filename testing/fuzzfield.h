// What fuzz targets check of the fixed text fields a reader fills: a field
// holds its terminating zero inside its own bytes.
// Depends on: the standard library only. Threads: any.
#pragma once

#include <cstddef>
#include <cstring>

namespace drovak::testing {

// True when the field has a zero byte within its size.
template <size_t N>
bool terminated(const char (&field)[N]) {
  return std::memchr(field, 0, N) != nullptr;
}

}  // namespace drovak::testing
