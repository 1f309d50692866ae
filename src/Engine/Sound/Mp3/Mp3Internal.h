// Shared between the decoder's stages.
#pragma once
#include "Engine/Sound/Mp3/Mp3.h"

// Bytes of one granule of 16-bit PCM per channel.
constexpr uint32_t MP3_GRANULE_BYTES = 576 * 2;

// Copies at most n bytes from the memory source's read position; returns the count.
size_t Mp3SourceRead(Mp3Decoder * decoder, void * dest, size_t n);
// Finds the next valid frame from the stream position and reads its header and side information.
bool Mp3FrameSync(Mp3Decoder * decoder);
// Appends the frame's main data and places the bit read position on its start.
void Mp3ReservoirFill(Mp3Decoder * decoder);
// Reads n bits (at most 24), high bit first, at *bitPos of a buffer the caller has sized.
uint32_t Mp3GetBits(const uint8_t * buffer, uint32_t * bitPos, uint32_t n);

// Side-information parsers and the frame decoder Mp3FrameSync selects.
void Mp3ParseSideInfoMpeg1(Mp3Decoder * decoder);
void Mp3ParseSideInfoMpeg2(Mp3Decoder * decoder);
bool Mp3DecodeLayer3(Mp3Decoder * decoder);
