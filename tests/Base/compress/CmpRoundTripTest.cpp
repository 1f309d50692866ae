// Round trips over the corpus in both modes, and the size bounds of the coder's output.
#include "Base/compress/CmpApi.h"
#include "CmpCorpus.h"

#include <gtest/gtest.h>

namespace {

// Takes the input's size as the upper bound for the output, since the coder receives no buffer
// size. A length equal to the input's is valid and means that the data was stored as it is.
CmpBytes Compress(const CmpBytes & data, const CmpBytes * reference = nullptr) {
    CmpBytes out(data.size());
    uint32_t length = 0;
    CmpCompress(out.data(), &length, data.data(), uint32_t(data.size()), reference ? reference->data() : nullptr,
                reference ? uint32_t(reference->size()) : 0, 0);
    EXPECT_LE(length, data.size());
    out.resize(length);
    return out;
}

// The fill with 0xCD makes bytes that the decoder leaves unwritten show up in the comparison,
// where a zeroed buffer could hide them in zero data. Only a result of 1 counts as success.
bool Decompress(const CmpBytes & stream, size_t size, CmpBytes * out, const CmpBytes * reference = nullptr) {
    out->assign(size, 0xCD);
    return CmpDecompress(out->data(), uint32_t(size), stream.data(), uint32_t(stream.size()),
                         reference ? reference->data() : nullptr, reference ? uint32_t(reference->size()) : 0) == 1;
}

TEST(CmpRoundTrip, PlainCorpus) {
    for (const CmpCorpusItem & item : CmpPlainCorpus()) {
        SCOPED_TRACE(item.name);
        CmpBytes stream = Compress(item.data);
        CmpBytes back;
        ASSERT_TRUE(Decompress(stream, item.data.size(), &back));
        EXPECT_TRUE(back == item.data);
        // Coded output saves at least four bytes, or is the data itself.
        EXPECT_TRUE(stream.size() + 4 <= item.data.size() || stream == item.data);
        // Random bytes have no redundancy to remove, so only the other items must shrink to less
        // than half.
        if (item.name != "random") {
            EXPECT_LT(stream.size(), item.data.size() / 2);
        }
    }
}

TEST(CmpRoundTrip, DeltaCorpus) {
    for (const CmpCorpusItem & item : CmpDeltaCorpus()) {
        SCOPED_TRACE(item.name);
        CmpBytes stream = Compress(item.data, &item.reference);
        CmpBytes back;
        ASSERT_TRUE(Decompress(stream, item.data.size(), &back, &item.reference));
        EXPECT_TRUE(back == item.data);
        // An item close to its reference must code to under a tenth, so 10,000 bytes need fewer
        // than 1,000. The unrelated pair has no such bound.
        if (item.name != "unrelated") {
            EXPECT_LT(stream.size(), item.data.size() / 10);
        }
    }
}

}  // namespace
