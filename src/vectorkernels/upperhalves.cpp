/*
 * Issues the clearing instruction only after a processor check, made once and kept, since it is
 * illegal on a machine without AVX.
 */
#include "vectorkernels/upperhalves.h"

namespace vectorkernels {

void ClearUpperVectorHalves() {
#if defined(__x86_64__) && !defined(__AVX__)
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx)
    asm volatile("vzeroupper" ::
                     : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
                       "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
#endif
}

}  // namespace vectorkernels
