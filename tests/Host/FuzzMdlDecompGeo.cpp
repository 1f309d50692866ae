// Packed geometry chunks through the whole expansion (sections, cloth records with their
// reduction and validation, meshes with their levels of detail): no assertion, no stray access,
// and a failure leaves the output as it was.
#include "Engine/Model/MdlDecompGeo.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size) {
    std::vector<uint8_t> out = {7};
    uint32_t flags = 0;
    if (!MdlDecompGeometry(data, data + size, &out, &flags) && out != std::vector<uint8_t>{7})
        std::abort();
    return 0;
}
