// The string cache: string records per (language, id), loaded from the string files on demand.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Text/Text.h"

#include <cstddef>
#include <cstdint>

struct TextContext;
struct TextDecodeReq;

constexpr size_t   TEXT_RECORD_HEADER = 6;
constexpr uint32_t TEXT_CACHE_KEEP_MS = 60000;   // an unused string stays this long
constexpr uint32_t TEXT_CACHE_DROP_LIMIT = 128;  // strings freed per tick at most

// Registers a decode request on (language, id); served by a later tick.
void TextCacheRequest(uint32_t language, TextId id, TextDecodeReq * request);
void TextCacheDestroy(TextContext * context);

// The text of a checked record, zero-terminated; a non-zero `extra` deciphers the body first.
void TextRenderRecord(const uint8_t * record, size_t size, uint64_t extra, TArray<wchar_t> * out);

#ifdef OV_DEV
// Test seam: stands in for the file layer's completeness check (null restores it).
using TextFileCompleteProc = bool (*)(HFile file);
void TextCacheSetCompleteCheck(TextFileCompleteProc check);
// Test seam: the number of cached strings (with or without their records).
size_t TextCacheGetEntryCount();
#endif
