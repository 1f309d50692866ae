// The frame decoder: checks each granule's side information against the reservoir, then
// reconstructs the granule's lines and writes its PCM.
#include "Engine/Sound/Mp3/Mp3Internal.h"
#include "Base/rtl/Log.h"

#include <algorithm>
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
        LogPrintA(LOG_LEVEL_ERROR, "Mp3: corrupt side information or Huffman data in the frame ending at byte %llu",
                  static_cast<unsigned long long>(decoder->streamPos));
}

// Scale factors and Huffman data of each channel into lines; false when any is corrupt (its
// remaining lines are then zero). Side information that does not fit makes the whole granule zero.
bool ReadGranule(Mp3Decoder * decoder, uint32_t gr, int64_t * bitPos, int64_t bitEnd) {
    bool fits = true;
    int64_t pos = *bitPos;
    for (uint32_t ch = 0; ch < decoder->channels; ++ch) {
        const Mp3GranuleChannel & gc = decoder->side.gr[gr][ch];
        fits = fits && IsSound(gc, pos, bitEnd);
        pos += gc.part23Length;
    }
    bool sound = fits;
    for (uint32_t ch = 0; ch < decoder->channels; ++ch) {
        const Mp3GranuleChannel & gc = decoder->side.gr[gr][ch];
        const int64_t start = *bitPos;
        *bitPos += gc.part23Length;
        Mp3BitReader reader{decoder->reservoir, MP3_RESERVOIR_BYTES, uint32_t(start)};
        const uint32_t end = uint32_t(*bitPos);
        if (fits)
            Mp3ReadScalefactors(decoder, gr, ch, &reader);
        if (!fits || reader.pos > end) {
            std::memset(decoder->quantized[gr][ch], 0, sizeof(decoder->quantized[gr][ch]));
            decoder->nonZeroLines[gr][ch] = 0;
            sound = false;
        } else if (!Mp3DecodeHuffman(decoder, gr, ch, &reader, end)) {
            sound = false;
        }
        Mp3Requantise(decoder, gr, ch);
    }
    return sound;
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
        if (!ReadGranule(decoder, gr, &bitPos, bitEnd))
            CountCorrupt(decoder);
        Mp3Stereo(decoder, gr);
        // Short blocks spread over every subband; long ones reach one subband past their last
        // line, where alias reduction carries it.
        bool anyShort = false;
        uint32_t lines = 0;
        for (uint32_t ch = 0; ch < decoder->channels; ++ch) {
            anyShort = anyShort || Mp3IsShort(decoder->side.gr[gr][ch]);
            lines = std::max(lines, decoder->nonZeroLines[gr][ch]);
        }
        const uint32_t subbands = anyShort ? 32 : lines ? std::min(32u, (lines - 1) / 18 + 2) : 0;
        int16_t * out = reinterpret_cast<int16_t *>(decoder->output + decoder->produced);
        alignas(16) int16_t pcm[2][576];
        for (uint32_t ch = 0; ch < decoder->channels; ++ch) {
            alignas(16) float samples[18][32];
            Mp3Hybrid(decoder, gr, ch, subbands, samples);
            Mp3Synthesis(decoder, ch, samples, decoder->channels == 1 ? out : pcm[ch]);
        }
        if (decoder->channels == 2)
            for (uint32_t i = 0; i < 576; ++i) {
                out[2 * i] = pcm[0][i];
                out[2 * i + 1] = pcm[1][i];
            }
        decoder->produced += granuleBytes;
    }
    return true;
}
