// Chunk containers ("zkvw" images): a magic, a type byte, then chunks of {id, size, bytes}.
// Loaders fetch the chunks they know by id; new images are built chunk by chunk.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"

#include <cstddef>
#include <cstdint>

using HRiff = HandleRec *;

constexpr uint32_t RIFF_MAGIC = 0x77766b7a;  // "zkvw" read as a little-endian number
constexpr uint32_t RIFF_HEADER_BYTES = 5;    // magic and type
constexpr uint32_t RIFF_CHUNK_HEADER_BYTES = 8;
constexpr uint8_t  RIFF_TYPE_MAX = 8;

constexpr uint32_t RIFF_OPEN_BORROW = 1u << 0;  // index the caller's image in place (it must outlive the handle)
constexpr uint32_t RIFF_OPEN_WRITE  = 1u << 1;  // chunks may be added and rewritten
constexpr uint32_t RIFF_OPEN_APPEND = 1u << 2;  // chunks may be added, existing ones not rewritten

// The type byte of a well-formed image header, else 0.
uint8_t RiffGetType(size_t size, const void * image);

HRiff RiffCreate(uint8_t type);
// Null (with a log line) when the header is bad or a chunk runs past the image.
HRiff RiffOpen(uint32_t flags, size_t size, const void * image);
uint8_t RiffGetTypeOf(HRiff riff);
size_t  RiffGetTotalSize(HRiff riff);
// Appends the image: header, then every chunk with data in the order its id first appeared.
void RiffSerialize(HRiff riff, TArray<uint8_t> * bytes);

// The chunk's bytes, counted as one read until RiffReleaseChunk; null when absent or empty.
const void * RiffFindChunk(HRiff riff, uint32_t id, size_t * size);
void         RiffReleaseChunk(HRiff riff, uint32_t id);
// The buffer to append the chunk's bytes to; RiffEndChunk makes them the chunk.
TArray<uint8_t> * RiffBeginChunk(HRiff riff, uint32_t id);
void              RiffEndChunk(HRiff riff, uint32_t id);

// The zero-terminated text at *cursor when its terminator lies before end; the cursor moves
// past it. Otherwise null and the cursor stays.
const wchar_t * BufReadStringW(const uint8_t ** cursor, const uint8_t * end);
const char *    BufReadStringA(const uint8_t ** cursor, const uint8_t * end);
