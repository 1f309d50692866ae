/*
 * Checks the handle table's rules for growth, access keys, duplication, closing and use from
 * several threads. The objects behind the handles add to a local counter when destroyed, so a test
 * can tell exactly when the last reference went. RecordClose and RecordDuplicate copy what the
 * table passes them into globals, which the tests read after the call. The table is shared by the
 * whole process, so the tests close the handles they open, and block counts are measured against
 * the value found at the start.
 */
#include "Base/rtl/Handle.h"
#include "Base/rtl/HandleArray.h"
#include "HandleTestObject.h"
#include "Support/TestAssert.h"

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t KEY_FILE = HandleKey("file");
constexpr uint32_t KEY_CRYP = HandleKey("cryp");

HandleRec * g_closedRec;
// A copy of the record as it looked during the callback, independent of what happens to the record
// later.
HandleRec g_closedSeen;
HandleRec * g_dupOld;
HandleRec * g_dupNew;
int g_destroyedAtClose;
int * g_destroyedCounter;

// Reads through g_destroyedCounter, so a test must point that at its own counter before closing a
// handle that carries this callback.
void RecordClose(HandleRec * rec) {
    g_closedRec = rec;
    g_closedSeen = *rec;
    g_destroyedAtClose = *g_destroyedCounter;
}

void RecordDuplicate(HandleRec * oldRec, HandleRec * newHandle) {
    g_dupOld = oldRec;
    g_dupNew = newHandle;
}

} // namespace

// The first character lands in the highest used byte: 'f' is 0x66 and leads 0x66696c65. With three
// characters the top byte stays zero, as "cmd" shows.
TEST(Handle, KeysAreFourCharacterCodes) {
    EXPECT_EQ(HandleKey("file"), 0x66696c65u);
    EXPECT_EQ(HandleKey("cryp"), 0x63727970u);
    EXPECT_EQ(HandleKey("cmd"), 0x00636d64u);
}

TEST(Handle, BlocksGrowWhenFullAndStayWhenEmptied) {
    int destroyed = 0;
    auto * object = new CTestObject(&destroyed);
    ASSERT_EQ(HandleTestOpenCount(), 0u);
    const uint32_t blocksBefore = HandleTestBlockCount();

    // Every new block comes exactly when all records of the existing ones are open:
    // with an empty table, the 1st and the 257th handle.
    std::vector<HandleRec *> handles;
    // Holds the one-based number of each handle whose creation added a block.
    std::vector<size_t> grewAt;
    // Stops right after the handle that opens the second new block, so that block has one record
    // used and 255 untouched. Starting from no blocks, this makes 257 handles.
    while (HandleTestBlockCount() < blocksBefore + 2) {
        uint32_t blocks = HandleTestBlockCount();
        handles.push_back(HandleCreate(object, "HTest", KEY_FILE, nullptr, nullptr));
        if (HandleTestBlockCount() != blocks) {
            EXPECT_EQ(HandleTestBlockCount(), blocks + 1);
            grewAt.push_back(handles.size());
        }
    }
    ASSERT_EQ(grewAt.size(), 2u);
    EXPECT_EQ(grewAt[0], 256u * blocksBefore + 1);
    EXPECT_EQ(grewAt[1], 256u * blocksBefore + 257);
    EXPECT_EQ(object->RefCount(), handles.size());
    // A set drops repeated addresses, so equal sizes mean that no record was handed out twice.
    EXPECT_EQ(std::set<HandleRec *>(handles.begin(), handles.end()).size(), handles.size());

    for (HandleRec * h : handles)
        HandleClose(h);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(HandleTestOpenCount(), 0u);
    // Closing the handles frees records but not blocks, so the count stays at its high mark.
    const uint32_t blocksAfter = HandleTestBlockCount();
    EXPECT_EQ(blocksAfter, blocksBefore + 2);

    // With the table empty, stale handles in either block still fail cleanly.
    for (HandleRec * stale : {handles.front(), handles[grewAt[1] - 1], handles.back()}) {
        EXPECT_EQ(TestCatchAssert([&] { HandleGetObject(stale, KEY_FILE); }).file, "Handle.cpp");
        EXPECT_EQ(TestCatchAssert([&] { HandleClose(stale); }).file, "Handle.cpp");
        EXPECT_ASSERTS(HandleDuplicate(stale));
    }
    // The failed calls must not have changed the number of open handles.
    EXPECT_EQ(HandleTestOpenCount(), 0u);

    // The kept blocks serve the same number of handles again. The 255 records of the
    // last block that were never used come first; the closed ones rest until then.
    int destroyedAgain = 0;
    auto * again = new CTestObject(&destroyedAgain);
    const std::set<HandleRec *> closed(handles.begin(), handles.end());
    std::vector<HandleRec *> reused;
    for (size_t i = 0; i < handles.size(); ++i) {
        reused.push_back(HandleCreate(again, "HTest", KEY_FILE, nullptr, nullptr));
        // With 257 handles, for example, creations 0 to 254 take the untouched records, and 255
        // and 256 must return addresses from the closed set.
        EXPECT_EQ(closed.count(reused.back()), i < 255 ? 0u : 1u) << i;
    }
    EXPECT_EQ(HandleTestBlockCount(), blocksAfter);
    for (HandleRec * h : reused)
        HandleClose(h);
    EXPECT_EQ(destroyedAgain, 1);
}

TEST(Handle, AccessKeys) {
    struct Case {
        uint32_t recordKey;
        uint32_t askedKey;
        bool accepted;
    };
    // The wildcard works in one direction. A record created with HANDLE_KEY_ANY accepts whatever
    // key is asked, but asking with HANDLE_KEY_ANY does not open a record that has a key of its
    // own.
    const Case cases[] = {
        {KEY_FILE, KEY_FILE, true},
        {HANDLE_KEY_ANY, KEY_FILE, true},
        {HANDLE_KEY_ANY, KEY_CRYP, true},
        {HANDLE_KEY_ANY, HANDLE_KEY_ANY, true},
        {HANDLE_KEY_ANY, 0xffffffff, true},
        {KEY_FILE, KEY_CRYP, false},
        {KEY_FILE, HANDLE_KEY_ANY, false},
    };
    int destroyed = 0;
    auto * object = new CTestObject(&destroyed);
    // The test's own reference keeps the object alive while each case opens and closes a handle.
    object->AddRef();
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.recordKey << " asked " << c.askedKey);
        HandleRec * h = HandleCreate(object, "HTest", c.recordKey, nullptr, nullptr);
        if (c.accepted) {
            EXPECT_EQ(HandleGetObject(h, c.askedKey), object);
        } else {
            EXPECT_EQ(TestCatchAssert([&] { HandleGetObject(h, c.askedKey); }).file, "Handle.cpp");
        }
        HandleClose(h);
        // Only the test's own reference may remain, so the handle gave back exactly the one it
        // took, also after a refused lookup.
        EXPECT_EQ(object->RefCount(), 1u);
    }
    EXPECT_EQ(destroyed, 0);
    object->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(Handle, MismatchTextNamesTheKeys) {
    int destroyed = 0;
    auto * object = new CTestObject(&destroyed);
    HandleRec * h = HandleCreate(object, "HFile", KEY_FILE, nullptr, nullptr);
    std::string text = TestCatchAssert([&] { HandleGetObject(h, KEY_CRYP); }).expression;
    // The asked key comes first and the record's key second. The text stops just after "0x" so
    // that the object's address can be parsed from what follows.
    const std::string head = "accessKey (0x63727970) != rec->accessKey (0x66696c65),  recObject (0x";
    ASSERT_EQ(text.substr(0, head.size()), head);
    // Parsing in base 16 ends at the closing bracket, so the rest of the text does not disturb the
    // number.
    EXPECT_EQ(std::stoull(text.substr(head.size()), nullptr, 16), reinterpret_cast<uintptr_t>(object));
    EXPECT_EQ(text.back(), ')');
    HandleClose(h);
}

TEST(Handle, NullHandles) {
    // Null is an accepted input for HandleGetObject, which returns null, and for HandleCloseSafe,
    // which does nothing. The other calls below assert on it.
    EXPECT_EQ(HandleGetObject(nullptr, KEY_FILE), nullptr);
    HandleCloseSafe(nullptr);
    EXPECT_ASSERTS(HandleClose(nullptr));
    EXPECT_ASSERTS(HandleDuplicate(nullptr));
    EXPECT_ASSERTS(HandleCreate(nullptr, "HTest", KEY_FILE, nullptr, nullptr));
    EXPECT_EQ(HandleTestOpenCount(), 0u);
}

TEST(Handle, ClosedHandleAssertsWhileOthersAreOpen) {
    int destroyed = 0;
    auto * object = new CTestObject(&destroyed);
    // This second handle keeps the object alive, so the failures below come from the state of the
    // closed record and not from a destroyed object.
    HandleRec * keep = HandleCreate(object, "HTest", KEY_FILE, nullptr, nullptr);
    HandleRec * closed = HandleCreate(object, "HTest", KEY_FILE, nullptr, nullptr);
    HandleCloseSafe(closed);
    EXPECT_EQ(object->RefCount(), 1u);
    // The record can still be read after closing because its block stays allocated. A null object
    // together with HANDLE_KEY_FREE marks it as free.
    EXPECT_EQ(closed->object, nullptr);
    EXPECT_EQ(closed->accessKey, HANDLE_KEY_FREE);
    EXPECT_ASSERTS(HandleGetObject(closed, KEY_FILE));
    // The wildcard key does not get past the free marker either.
    EXPECT_ASSERTS(HandleGetObject(closed, HANDLE_KEY_ANY));
    EXPECT_ASSERTS(HandleClose(closed));
    // HandleCloseSafe forgives null only; a handle that was already closed still asserts.
    EXPECT_ASSERTS(HandleCloseSafe(closed));
    EXPECT_EQ(object->RefCount(), 1u);
    EXPECT_EQ(HandleGetObject(keep, KEY_FILE), object);
    HandleClose(keep);
    EXPECT_EQ(destroyed, 1);
}

TEST(Handle, DuplicatesShareTheObjectUntilTheLastClose) {
    int destroyed = 0;
    g_destroyedCounter = &destroyed;
    auto * object = new CTestObject(&destroyed);
    HandleRec * first = HandleCreate(object, "HArchive", KEY_FILE, RecordClose, RecordDuplicate);
    // Cleared so that the values checked below can only come from this duplication.
    g_dupOld = g_dupNew = nullptr;
    HandleRec * second = HandleDuplicate(first);
    ASSERT_NE(second, first);
    EXPECT_EQ(g_dupOld, first);
    EXPECT_EQ(g_dupNew, second);
    EXPECT_EQ(second->object, object);
    EXPECT_STREQ(second->typeName, "HArchive");
    EXPECT_EQ(second->accessKey, KEY_FILE);
    // The duplicate carries both callbacks too, so closing or duplicating it is reported just as
    // for the first handle.
    EXPECT_EQ(second->closeProc, &RecordClose);
    EXPECT_EQ(second->duplicateProc, &RecordDuplicate);
    EXPECT_EQ(object->RefCount(), 2u);

    // The original goes first to show that it has no special role: the object lives as long as any
    // handle refers to it.
    HandleClose(first);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(g_closedRec, first);
    EXPECT_EQ(HandleGetObject(second, KEY_FILE), object);
    // A duplicate can be duplicated in turn, even after the handle it came from is closed.
    HandleRec * third = HandleDuplicate(second);
    HandleClose(second);
    EXPECT_EQ(destroyed, 0);

    // The close callback sees the released record, after the last reference went.
    HandleClose(third);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(g_closedRec, third);
    EXPECT_EQ(g_closedSeen.object, nullptr);
    EXPECT_EQ(g_closedSeen.accessKey, HANDLE_KEY_FREE);
    // Releasing clears the object and the key but leaves the type name readable for the callback.
    EXPECT_STREQ(g_closedSeen.typeName, "HArchive");
    // The counter already stood at 1 when the callback ran, so a close callback must not expect
    // the object to exist after the last close.
    EXPECT_EQ(g_destroyedAtClose, 1);
}

// First to last, the array left as it was; an empty one closes nothing.
TEST(Handle, ArrayCloseClosesEveryHandleInOrder) {
    int destroyed = 0;
    // Needed before any close here, because RecordClose reads the counter through this pointer.
    g_destroyedCounter = &destroyed;
    std::vector<HandleRec *> handles;
    for (int i = 0; i < 3; ++i)
        handles.push_back(HandleCreate(new CTestObject(&destroyed), "HTest", KEY_FILE, RecordClose, nullptr));
    const std::vector<HandleRec *> before = handles;
    // With a count of zero the array pointer may be null.
    HandleArrayClose(0, nullptr);
    EXPECT_EQ(destroyed, 0);
    HandleArrayClose(uint32_t(handles.size()), handles.data());
    EXPECT_EQ(destroyed, 3);
    // The last callback names the last element, which would not hold if the array were closed
    // backwards.
    EXPECT_EQ(g_closedRec, before.back());
    EXPECT_EQ(handles, before);
}

TEST(Handle, ReferenceCounts) {
    int destroyed = 0;
    auto * object = new CTestObject(&destroyed);
    // A new object starts with a count of zero, so a Release without a matching AddRef asserts and
    // leaves the count at zero.
    auto failure = TestCatchAssert([&] { object->Release(); });
    EXPECT_EQ(failure.file, "Handle.h");
    EXPECT_EQ(object->RefCount(), 0u);
    object->AddRef();
    object->AddRef();
    object->Release();
    EXPECT_EQ(destroyed, 0);
    object->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(Handle, ThreadsShareTheTable) {
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 3000;
    // Each thread's object has its own element, so plain ints are enough; they are read only after
    // the joins.
    int destroyed[THREADS] = {};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, &destroyed, &mismatches] {
            auto * object = new CTestObject(&destroyed[t]);
            // The wildcard key passes to the duplicates, which is why the lookups with KEY_FILE
            // below succeed. The anchor also keeps the object referenced while duplicates come and
            // go.
            HandleRec * anchor = HandleCreate(object, "HTest", HANDLE_KEY_ANY, nullptr, nullptr);
            std::vector<HandleRec *> open;
            for (int i = 0; i < ROUNDS; ++i) {
                open.push_back(HandleDuplicate(anchor));
                // Every third round closes the middle handle, so releases mix with creations from
                // other threads. Of 3000 duplicates, 1000 close here and 2000 stay open until the
                // loop ends.
                if (i % 3 == 2) {
                    HandleClose(open[open.size() / 2]);
                    open.erase(open.begin() + open.size() / 2);
                }
                if (HandleGetObject(open.back(), KEY_FILE) != object)
                    ++mismatches;
            }
            for (HandleRec * h : open)
                HandleClose(h);
            HandleClose(anchor);
        });
    }
    for (auto & thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(destroyed[t], 1) << t;
    EXPECT_EQ(HandleTestOpenCount(), 0u);
}
