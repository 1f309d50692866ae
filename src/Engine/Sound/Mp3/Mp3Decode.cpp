// The frame decoder: checks each granule's side information against the reservoir and writes the
// granule's PCM. The lines come from the reconstruction stage; until then every granule is silent.
#include "Engine/Sound/Mp3/Mp3Internal.h"
#include "Base/rtl/Log.h"

#include <cstring>

namespace IMp3Decode {

constexpr uint32_t MAX_BIG_VALUES = 288;
constexpr uint32_t LONG_BANDS = 22;

// Whether the side information of one granule and channel fits the tables and the received data.
bool IsSound(const Mp3GranuleChannel & gc, int64_t bitPos, int64_t bitEnd) {
    if (gc.bigValues > MAX_BIG_VALUES)
        return false;
    if (!gc.windowSwitching && gc.region0Count + gc.region1Count + 2u > LONG_BANDS)
        return false;
    return bitPos + gc.part23Length <= bitEnd;
}

void CountCorrupt(Mp3Decoder * decoder) {
    if (!decoder->corruptGranules++)
        LogPrintA(LOG_LEVEL_ERROR, "Mp3: corrupt side information in the frame ending at byte %llu",
                  static_cast<unsigned long long>(decoder->streamPos));
}

} // namespace IMp3Decode

using namespace IMp3Decode;

bool Mp3DecodeLayer3(Mp3Decoder * decoder) {
    // Main data that was never received (a stream entered after its start): no samples.
    if (decoder->reservoirBitPos < 0)
        return true;
    const int64_t bitEnd = int64_t(decoder->reservoirWritePos) * 8;
    int64_t bitPos = decoder->reservoirBitPos;
    const uint32_t granuleBytes = decoder->channels * MP3_GRANULE_BYTES;
    for (uint32_t gr = 0; gr < decoder->granules; ++gr) {
        bool sound = true;
        for (uint32_t ch = 0; ch < decoder->channels; ++ch) {
            const Mp3GranuleChannel & gc = decoder->side.gr[gr][ch];
            sound = sound && IsSound(gc, bitPos, bitEnd);
            bitPos += gc.part23Length;
        }
        if (!sound)
            CountCorrupt(decoder);
        std::memset(decoder->output + decoder->produced, 0, granuleBytes);
        decoder->produced += granuleBytes;
    }
    return true;
}
