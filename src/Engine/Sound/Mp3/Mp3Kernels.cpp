// The choice of the stages' processor variants.
#include "Engine/Sound/Mp3/Mp3Tables.h"

namespace IMp3Kernels {

constexpr Mp3Kernels PORTABLE = {Mp3Dct32Portable, Mp3ImdctSumsPortable, Mp3WindowPortable, Mp3ImdctLong4Portable,
                                 Mp3AliasPortable};

} // namespace IMp3Kernels

using namespace IMp3Kernels;

Mp3Kernels g_mp3Kernels = PORTABLE;

// Goes back to the portable set first, so a call without the SSE2 flag also undoes an earlier
// choice. The five stages switch together; the two sets are not mixed.
void Mp3SelectKernels(uint32_t cpuFlags) {
    g_mp3Kernels = PORTABLE;
#ifdef MP3_HAS_SSE2
    if (cpuFlags & MP3_CPU_SSE2)
        g_mp3Kernels = {Mp3Dct32Sse2, Mp3ImdctSumsSse2, Mp3WindowSse2, Mp3ImdctLong4Sse2, Mp3AliasSse2};
#else
    (void)cpuFlags;
#endif
}
