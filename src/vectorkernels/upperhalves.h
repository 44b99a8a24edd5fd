#pragma once

namespace vectorkernels {

// Qt's raster paint code can return with the upper halves of the AVX registers still in use.
// Every SSE instruction of a baseline x86-64 build then waits on them, and a pass over many
// values right after a paint runs three times slower; one instruction clears them. Does nothing
// on other machines and in builds for AVX (whose code never waits and clears them itself).
void ClearUpperVectorHalves();

}  // namespace vectorkernels
