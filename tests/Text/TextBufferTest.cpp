// Per-thread buffers are reused frame after frame.
#include "Base/rtl/Mem.h"
#include "Text/TextContext.h"
#include "TextTestSupport.h"

#include <string>

namespace {

class TextBuffers : public TextTest {};

// One frame's encoding: thirteen texts, some long enough to grow their buffers.
void EncodeFrame(const std::wstring & name) {
    const uint16_t * line = TextEncodeIdParams(17, TEXT_PARAM_STR1, name.c_str(), TEXT_PARAM_NUM1, 12345u, TEXT_PARAM_END);
    for (int i = 0; i < 10; ++i)
        line = TextConcatIdParams(line, 30000u + i, TEXT_PARAM_NUM1 + i % 6, uint32_t(i) * 40000u, TEXT_PARAM_END);
    TextConcat(TextEncodeId(5), line);
}

} // namespace

TEST_F(TextBuffers, SteadyFramesAllocateNothing) {
    const std::wstring name(300, L'n');
    const TextContext * context = TextGetContext();
    EncodeFrame(name);
    TextRecycleBuffers();
    EXPECT_EQ(context->freeCount, 13u);
    const uint64_t allocations = MemDevAllocCount();
    for (int frame = 0; frame < 1000; ++frame) {
        EncodeFrame(name);
        TextRecycleBuffers();
    }
    EXPECT_EQ(MemDevAllocCount(), allocations);
    EXPECT_EQ(context->freeCount, 13u);
    EXPECT_EQ(context->usedCount, 0u);
}

TEST_F(TextBuffers, RecyclingKeepsSixteenIdle) {
    const TextContext * context = TextGetContext();
    std::vector<const uint16_t *> texts;
    for (uint32_t i = 0; i < 40; ++i)
        texts.push_back(TextEncodeId(i));
    EXPECT_EQ(context->usedCount, 40u);
    // Every text of the frame stays whole until the frame ends.
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(TextWordsOf(texts[i]), (Words{uint16_t(0x100 + i), 0}));
    TextRecycleBuffers();
    EXPECT_EQ(context->freeCount, 16u);
    EXPECT_EQ(context->usedCount, 0u);
}
