#pragma once
// Vectors of four doubles, floats and integers in the compiler's vector extension (two halves
// on a 128-bit instruction set), for the kernels written in it.
#include <cstddef>

// The vector helpers are inlined into every build of their kernels: the ABI of passing vectors
// between functions never comes into play.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace vectorkernels::lanes {

// Four lanes side by side; the arithmetic is element by element.
typedef double V4 __attribute__((vector_size(32)));
typedef long long V4i __attribute__((vector_size(32)));
// Four values of float, of int32 and of int16.
typedef float F4 __attribute__((vector_size(16)));
typedef int F4i __attribute__((vector_size(16)));
typedef short S4 __attribute__((vector_size(8)));

}  // namespace vectorkernels::lanes

// Lanes of two vectors picked by constant indices (0-3 the first, 4-7 the second), in the
// spelling of the compiler at hand.
#if defined(__clang__)
#define VK_SHUFFLE4(a, b, i0, i1, i2, i3) __builtin_shufflevector(a, b, i0, i1, i2, i3)
#define VK_SHUFFLE4F(a, b, i0, i1, i2, i3) __builtin_shufflevector(a, b, i0, i1, i2, i3)
#else
#define VK_SHUFFLE4(a, b, i0, i1, i2, i3) __builtin_shuffle(a, b, ::vectorkernels::lanes::V4i{i0, i1, i2, i3})
#define VK_SHUFFLE4F(a, b, i0, i1, i2, i3) \
  __builtin_shuffle(a, b, ::vectorkernels::lanes::F4i{i0, i1, i2, i3})
#endif

namespace vectorkernels::lanes {

// Four rows of four values turned round: row k becomes column k (a 4 x 4 transposition), so
// that four samples of each of four channels become four samples' values of the four channels.
[[gnu::always_inline]] inline void Turn(F4& r0, F4& r1, F4& r2, F4& r3) {
  const F4 t0 = VK_SHUFFLE4F(r0, r1, 0, 4, 1, 5), t1 = VK_SHUFFLE4F(r2, r3, 0, 4, 1, 5);
  const F4 t2 = VK_SHUFFLE4F(r0, r1, 2, 6, 3, 7), t3 = VK_SHUFFLE4F(r2, r3, 2, 6, 3, 7);
  r0 = VK_SHUFFLE4F(t0, t1, 0, 1, 4, 5);
  r1 = VK_SHUFFLE4F(t0, t1, 2, 3, 6, 7);
  r2 = VK_SHUFFLE4F(t2, t3, 0, 1, 4, 5);
  r3 = VK_SHUFFLE4F(t2, t3, 2, 3, 6, 7);
}

}  // namespace vectorkernels::lanes
