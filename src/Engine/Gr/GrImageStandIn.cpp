// Stands in for the texture container expander until the containers are built: a container
// is checked by its tag and kept in the form it came in (an empty output).
#include "Engine/Gr/GrImage.h"

#include <cstring>

bool GrImageDecodeTextureContainer(uint32_t size, const void * data, TArray<uint8_t> *, void ** step) {
    if (step)
        *step = nullptr;
    return data && size >= 4 && memcmp(data, "QTEX", 4) == 0;
}
