// For tools/model_check.py: the geometry chunk of each model file named in expand.txt expanded
// into <name>.4000, and a line "<name> 1" or "<name> 0" per file in expand_out.txt.
#include "Base/rtl/Riff.h"
#include "Engine/Model/MdlDecompGeo.h"
#include "Engine/Model/MdlFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The DISABLED_ prefix keeps this out of normal runs; it has to be asked for explicitly, with
// OV_MODEL_DIR set.
TEST(MdlExpandForCheck, DISABLED_Write) {
    const char * folder = std::getenv("OV_MODEL_DIR");
    ASSERT_TRUE(folder);
    std::ifstream list(std::string(folder) + "\\expand.txt");
    std::ofstream results(std::string(folder) + "\\expand_out.txt");
    std::string name;
    // Names are split at white space, so a name in the list cannot contain any.
    while (list >> name) {
        std::ifstream file(std::string(folder) + "\\" + name, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // The riff borrows the bytes, so they have to stay alive until it is closed below.
        HRiff riff = RiffOpen(RIFF_OPEN_BORROW, bytes.size(), bytes.data());
        ASSERT_NE(riff, nullptr) << name;
        size_t size = 0;
        const uint8_t * chunk = static_cast<const uint8_t *>(RiffFindChunk(riff, MDL_CHUNK_GEOMETRY_PACKED, &size));
        std::vector<uint8_t> out;
        uint32_t flags = 0;
        const bool ok = chunk && MdlDecompGeometry(chunk, chunk + size, &out, &flags);
        // A chunk that was found is released before its riff is closed; a missing one leaves
        // nothing to release.
        if (chunk)
            RiffReleaseChunk(riff, MDL_CHUNK_GEOMETRY_PACKED);
        HandleClose(riff);
        // The file is written after a failure too, so each listed name gets an output, and the
        // line in the results tells the two apart.
        std::ofstream(std::string(folder) + "\\" + name + ".4000", std::ios::binary)
            .write(reinterpret_cast<const char *>(out.data()), std::streamsize(out.size()));
        results << name << ' ' << ok << '\n';
    }
}

}  // namespace
