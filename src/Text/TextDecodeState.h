// Decode requests: what the cache delivers to and what finishing needs.
#pragma once
#include "Text/TextDecode.h"

#include <cstddef>
#include <cstdint>

struct TextContext;

// Called by the cache with a string record for the request's string `id`.
void TextDecodeDeliver(TextDecodeReq * request, TextId id, const uint8_t * record, size_t size);
void TextDecodeDestroy(TextContext * context);
