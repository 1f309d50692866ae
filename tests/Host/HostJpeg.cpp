// The host build has no system JPEG encoder: the writer answers false, as without GDI+.
#include "Os/OsJpeg.h"

bool OsJpegEncode(const uint8_t *, uint32_t, uint32_t, uint32_t, TArray<uint8_t> *) {
    return false;
}
