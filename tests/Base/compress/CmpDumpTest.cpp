// Writes the edge cases and the coder's output on the corpus for the independent decoder in
// tools/cmp_decode.py; runs only when OV_CMP_DUMP names a folder.
#include "Base/compress/CmpApi.h"
#include "CmpTestStreams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// A case becomes up to three binary files named after it, plus one line in cases.txt such as
// "edge-mode-2 16 fail ref". Spaces separate the fields, so a case name must contain none.
class CDump {
public:
    // The folder must already exist, because an ofstream creates files but no directories.
    explicit CDump(const std::filesystem::path & folder) : m_folder(folder), m_manifest(folder / "cases.txt") {}

    // A null expected marks a stream that the decoder has to refuse. A null reference is not the
    // same as an empty one: the empty one still writes a .ref file, of zero bytes, and is listed
    // as "ref".
    void Add(const std::string & name, const CmpBytes & stream, size_t outSize, const CmpBytes * expected,
             const CmpBytes * reference) {
        Write(name + ".cmp", stream);
        if (expected)
            Write(name + ".out", *expected);
        if (reference)
            Write(name + ".ref", *reference);
        m_manifest << name << ' ' << outSize << (expected ? " ok " : " fail ") << (reference ? "ref" : "null")
                   << '\n';
    }

private:
    void Write(const std::string & file, const CmpBytes & bytes) {
        std::ofstream out(m_folder / file, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::filesystem::path m_folder;
    std::ofstream m_manifest;
};

TEST(CmpDump, Write) {
    const char * folder = std::getenv("OV_CMP_DUMP");
    if (!folder)
        GTEST_SKIP() << "OV_CMP_DUMP is not set";
    CDump dump(folder);
    for (const CmpEdgeCase & c : CmpEdgeCases()) {
        dump.Add("edge-" + c.name, c.stream, c.outSize, c.ok ? &c.expected : nullptr,
                 c.nullReference ? nullptr : &c.reference);
    }
    // Small units keep the host-side decoder quick.
    auto coded = [&](const CmpCorpusItem & item, const char prefix[]) {
        // The edge cases carry a flag for a missing reference; here an empty one stands for none,
        // and both the coder and the manifest get null.
        const CmpBytes * ref = item.reference.empty() ? nullptr : &item.reference;
        // CmpCompress is told no capacity, so the buffer has the size of the input and is cut to
        // the reported length afterwards.
        CmpBytes stream(item.data.size());
        uint32_t length = 0;
        CmpCompress(stream.data(), &length, item.data.data(), uint32_t(item.data.size()), ref ? ref->data() : nullptr,
                    ref ? uint32_t(ref->size()) : 0, 0);
        stream.resize(length);
        dump.Add(prefix + item.name, stream, item.data.size(), &item.data, ref);
    };
    for (const CmpCorpusItem & item : CmpPlainCorpus(24 * 1024))
        coded(item, "plain-");
    for (const CmpCorpusItem & item : CmpDeltaCorpus(48 * 1024))
        coded(item, "delta-");
}

}  // namespace
