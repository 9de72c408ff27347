// Rows of four floats for the element-wise work of the math modules (matrix
// rows, tensor products): GCC vector types whose lanes each do the IEEE
// operation the scalar form would, so a sum kept in the scalar order gives
// the scalar bits. Depends on nothing; all inline.
// Errors: none. Ownership: values in, values out. Threads: pure, any thread.
#pragma once

#include <cstring>

namespace r3dlanes {

typedef float F4 __attribute__((vector_size(16)));

inline F4 load4(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store4(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }

}  // namespace r3dlanes
