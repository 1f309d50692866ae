// Graphics core: the texture expander the content delivery calls for fetched files.
#pragma once
#include "Base/rtl/Array.h"

#include <cstdint>

// Expands a texture container ("QTEX" first) into the client's texture form in `output`.
// With a step context it does one step per call, creating the context on the first call and
// clearing it when done. 0 for data that is not such a container or fails to decode.
bool GrImageDecodeTextureContainer(uint32_t size, const void * data, TArray<uint8_t> * output, void ** step);
