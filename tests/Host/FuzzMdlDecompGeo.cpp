// Packed geometry and animation chunks through their whole expansions (geometry sections, cloth
// records with their reduction and validation, meshes with their levels of detail; bone tracks,
// sequences, sound effects and the other animation sections, without animation files): no
// assertion, no stray access, and a failure leaves the output as it was.
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/MdlDecompGeo.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size) {
    std::vector<uint8_t> out = {7};
    uint32_t flags = 0;
    if (!MdlDecompGeometry(data, data + size, &out, &flags) && out != std::vector<uint8_t>{7})
        std::abort();
    std::vector<uint8_t> anim = {7};
    MdlAnimResult result;
    if (!MdlDecompAnimation(data, data + size, &anim, L"fuzz", {}, &result) && anim != std::vector<uint8_t>{7})
        std::abort();
    return 0;
}
