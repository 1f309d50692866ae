// Bloating: the archive copy of a model (stream 0) expanded once into the streams the loader
// reads (2 the bloated model, 11 the collision data; 1 and 12 the user-interface pictures of a
// type-5 file), again whenever a stream is found missing.
#pragma once
#include "Base/rtl/File.h"
#include "Base/rtl/Riff.h"

#include <cstdint>

// The checksum of a chunk's bytes in the failure report.
uint32_t MdlBloatChecksum(const uint8_t * data, size_t size);
// Every chunk of the source expanded into the bloated and collision containers; false when a
// chunk failed (reported, its target left empty; the others still written).
bool     MdlBloatChunks(HRiff source, HRiff bloated, HRiff collision, const wchar_t * modelName);
// The pictures of chunks 4003 and 4010 into streams 1 and 12; 0 when there is no 4003.
bool     MdlUnpackUiImages(HRiff source, uint32_t fileId);
// Streams 1 and 12 of an archive model from its stream 0; 0 when it has no pictures.
bool     IMdlDecompUnpackUiImpostor(uint32_t fileId);
// Stream 0 of an archive model read and bloated again; false when it does not open.
bool     MdlRebloat(uint32_t fileId);
// Stream `stream` of an archive model (with `rebloat`, bloated again once from stream 0 when it
// does not open), or a loose model file itself; null with the file layer's error.
HFile    MdlOpenModelStream(const wchar_t * name, uint8_t stream, uint32_t flags, bool rebloat, uint32_t * error);
// Stream 2 of an archive model, rebloated from stream 0 when it does not open, or a loose model
// file itself (already in bloated form); null, with a log line, when it cannot be opened.
// `flags` are file open flags and MDL_OPEN_QUIET (taken off before they reach the file layer).
constexpr uint32_t MDL_OPEN_QUIET = 0x4;  // a missing file is no error: no message, no rebloating
HFile    ModelOpenBloatedStream(const wchar_t * name, uint32_t flags);
