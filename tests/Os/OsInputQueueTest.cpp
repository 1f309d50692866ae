#include "Os/OsInput.h"
#include "Os/OsInputKeys.h"
#include "Os/OsInputQueue.h"
#include "Support/TestAssert.h"

#include <vector>

namespace {

struct Rec {
    uint32_t id;
    uint32_t pad[4];
};

void Put(COsInputQueue & queue, uint32_t id, bool mark = false) {
    const Rec rec{id, {}};
    queue.Write(sizeof(rec), &rec, mark);
}

std::vector<uint32_t> ReadAll(COsInputQueue & queue) {
    std::vector<uint32_t> ids;
    Rec rec;
    while (queue.Read(sizeof(rec), &rec))
        ids.push_back(rec.id);
    return ids;
}

std::vector<uint32_t> g_dropped;
void NoteDropped(void * record) {
    g_dropped.push_back(static_cast<Rec *>(record)->id);
}

} // namespace

TEST(OsInputQueue, ReadingTheLastRecordEmptiesTheQueue) {
    COsInputQueue queue;
    Rec rec;
    EXPECT_FALSE(queue.Read(sizeof(rec), &rec));  // nothing written yet: no size to check against
    Put(queue, 1);
    Put(queue, 2);
    ASSERT_TRUE(queue.Read(sizeof(rec), &rec));
    EXPECT_EQ(queue.ReadPosition(), sizeof(rec));
    ASSERT_TRUE(queue.Read(sizeof(rec), &rec));
    EXPECT_EQ(rec.id, 2u);
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_EQ(queue.ReadPosition(), 0u);
    Put(queue, 3);
    EXPECT_EQ(queue.Count(), sizeof(rec));  // written at offset 0 again
    EXPECT_EQ(ReadAll(queue), (std::vector<uint32_t>{3}));
}

TEST(OsInputQueue, RecordSizeIsFixedByTheFirstWrite) {
    COsInputQueue queue;
    Put(queue, 1);
    const uint32_t small = 7;
    EXPECT_ASSERTS(queue.Write(sizeof(small), &small, false));
    EXPECT_ASSERTS(queue.Write(0, &small, false));
    uint32_t out;
    EXPECT_ASSERTS(queue.Read(sizeof(out), &out));
    EXPECT_EQ(queue.Count(), sizeof(Rec));
}

TEST(OsInputQueue, UnreadRecordsSurviveOneFrameEndAndGoAtTheNext) {
    COsInputQueue queue;
    g_dropped.clear();
    Put(queue, 1);
    Put(queue, 2);
    Rec rec;
    ASSERT_TRUE(queue.Read(sizeof(rec), &rec));
    // Frame end 1: the read record goes, record 2 stays.
    EXPECT_FALSE(queue.EndFrame(NoteDropped));
    EXPECT_EQ(queue.Count(), sizeof(Rec));
    EXPECT_EQ(queue.ReadPosition(), 0u);
    Put(queue, 3);
    // Frame end 2: record 2 (queued before frame end 1) still readable.
    EXPECT_FALSE(queue.EndFrame(NoteDropped));
    EXPECT_EQ(queue.Count(), 2 * sizeof(Rec));
    EXPECT_TRUE(g_dropped.empty());
    // Frame end 3: record 2 goes unread, record 3 (queued after frame end 1) stays.
    EXPECT_FALSE(queue.EndFrame(NoteDropped));
    EXPECT_EQ(g_dropped, (std::vector<uint32_t>{2}));
    EXPECT_EQ(ReadAll(queue), (std::vector<uint32_t>{3}));
    EXPECT_FALSE(queue.EndFrame(NoteDropped));
}

TEST(OsInputQueue, DroppingTheMarkedRecordIsReported) {
    COsInputQueue queue;
    g_dropped.clear();
    Put(queue, 1);
    Put(queue, 2, true);
    EXPECT_EQ(queue.Mark(), ptrdiff_t(sizeof(Rec)));
    EXPECT_FALSE(queue.EndFrame(nullptr));
    Put(queue, 3);
    Rec rec;
    ASSERT_TRUE(queue.Read(sizeof(rec), &rec));  // record 1 read
    // Record 1 goes as read; the marked record 2 now starts the queue and stays marked.
    EXPECT_FALSE(queue.EndFrame(NoteDropped));
    EXPECT_EQ(queue.Mark(), 0);
    EXPECT_TRUE(g_dropped.empty());
    EXPECT_TRUE(queue.EndFrame(NoteDropped));
    EXPECT_EQ(queue.Mark(), -1);
    EXPECT_EQ(g_dropped, (std::vector<uint32_t>{2}));
    EXPECT_EQ(ReadAll(queue), (std::vector<uint32_t>{3}));
}

TEST(OsInputQueue, GrowsInOneReusedArray) {
    COsInputQueue queue;
    for (uint32_t i = 0; i < 1000; ++i)
        Put(queue, i);
    std::vector<uint32_t> ids = ReadAll(queue);
    ASSERT_EQ(ids.size(), 1000u);
    EXPECT_EQ(ids[999], 999u);
}

TEST(OsInputKeys, TableRowsBothWays) {
    struct Case {
        uint32_t vkey;
        uint32_t code;
    };
    const Case cases[] = {
        {'Q', 0x51}, {'7', 0x37}, {0x60, 0x5F}, {0x70, 0x20}, {0x7B, 0x2B}, {0x12, OS_KEY_ALT},
        {0x10, OS_KEY_SHIFT}, {0x14, OS_KEY_CAPS_LOCK}, {0x08, 0x12}, {0x24, 0x66}, {0x2E, 0x5C}, {0x6E, 0x5C},
        {0x6D, 0x6A}, {0x19, 0x71}, {OS_VKEY_EXTENDED | 0x24, 0x18}, {OS_VKEY_EXTENDED | 0x27, OS_KEY_RIGHT},
        {OS_VKEY_EXTENDED | 0x0D, 0x69}, {OS_VKEY_EXTENDED | 0x12, 0x72}, {0x0D, OS_KEY_ENTER},
        // No rows: the Windows keys, an extended letter, nothing at all.
        {0x5B, OS_KEY_OTHER}, {OS_VKEY_EXTENDED | 'A', OS_KEY_OTHER}, {0, OS_KEY_OTHER},
    };
    for (const Case & c : cases)
        EXPECT_EQ(OsInputKeyFromVirtual(c.vkey), c.code) << std::hex << c.vkey;

    // Every code with a row leads back to itself; codes without one (mouse buttons 3 and 4) have none.
    uint32_t rows = 0;
    for (uint32_t code = 0; code < OS_KEY_COUNT; ++code) {
        uint32_t vkey = 0;
        if (!OsInputVirtualFromKey(code, &vkey))
            continue;
        ++rows;
        EXPECT_EQ(OsInputKeyFromVirtual(vkey), code) << code;
    }
    uint32_t vkey = 0;
    EXPECT_FALSE(OsInputVirtualFromKey(OS_KEY_MOUSE_3, &vkey));
    EXPECT_FALSE(OsInputVirtualFromKey(OS_KEY_OTHER, &vkey));
    EXPECT_TRUE(OsInputVirtualFromKey(0x5F, &vkey));
    EXPECT_EQ(vkey, 0x60u);  // the pad digit row comes first among rows that share a code
    EXPECT_EQ(rows, 99u);
}
