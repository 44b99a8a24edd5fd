#pragma once
// Included by a kernel unit before Highway. The kernels of those units are written in the
// compiler's vector extension, in vectors of four doubles, and plain loops: the same code for
// every instruction set, which Highway compiles once for each of a few and dispatches at run
// time. On x86-64 those are AVX2 and the baseline (SSE2) alone: four-double vectors gain nothing
// from AVX-512, nor SSE2's from SSSE3 or SSE4. On arm64 they are NEON, as for every kernel of the
// library (the library's build leaves SVE out).
#undef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS \
  (HWY_SSSE3 | HWY_SSE4 | HWY_AVX3 | HWY_AVX3_DL | HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128)

// The vector helpers are inlined into every build of their kernels: the ABI of passing vectors
// between functions never comes into play.
#pragma GCC diagnostic ignored "-Wpsabi"
