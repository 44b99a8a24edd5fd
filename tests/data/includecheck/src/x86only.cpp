// SSE intrinsics with no portable form beside them: builds on x86-64 only.
#include <immintrin.h>

float Sum4(float const* p) {
  __m128 v = _mm_loadu_ps(p);
  float out[4];
  _mm_storeu_ps(out, v);
  return out[0] + out[1] + out[2] + out[3];
}
