// Randomised comparison of the handle table with a plain std::map model.
#include "Base/rtl/Handle.h"
#include "HandleTestObject.h"
#include "Support/TestAssert.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

// The object's destructor increments destroyed through a pointer kept in the object, so an entry
// must stay at the same address for as long as its object lives.
struct ModelObject {
    CTestObject * object;
    int destroyed = 0;
    uint32_t handles = 0;
};

struct ModelHandle {
    // An index into the objects deque, so a duplicate's model entry can simply be copied from its
    // source and still name the same object.
    size_t object;
    uint32_t key;
    const char * typeName;
};

HandleRec * g_lastClosed;
HandleRec * g_lastDupOld;
HandleRec * g_lastDupNew;

// Records only a close whose record has already been reset. If the callback came before the reset,
// g_lastClosed would keep its older value and the check after HandleClose would notice.
void OnClose(HandleRec * rec) {
    if (!rec->object && rec->accessKey == HANDLE_KEY_FREE)
        g_lastClosed = rec;
}

void OnDuplicate(HandleRec * oldRec, HandleRec * newHandle) {
    g_lastDupOld = oldRec;
    g_lastDupNew = newHandle;
}

const uint32_t KEYS[] = {HANDLE_KEY_ANY, HandleKey("file"), HandleKey("cryp"), HandleKey("cmd")};
const char * const TYPES[] = {"HFile", "HCryptKey", "HCmdParser", "HRiff"};

} // namespace

TEST(HandleModel, RandomOperationsMatchModel) {
    const uint32_t seed = 0x5eed1107;
    std::printf("handle model seed 0x%08x\n", seed);
    std::mt19937 rng(seed);
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };

    ASSERT_EQ(HandleTestOpenCount(), 0u);
    const uint32_t blocksBefore = HandleTestBlockCount();
    // Growing a deque at its end leaves references to its elements valid, which the addresses of
    // destroyed handed to CTestObject depend on. A vector would move them.
    std::deque<ModelObject> objects;
    std::map<HandleRec *, ModelHandle> model;
    std::vector<HandleRec *> open;
    std::set<HandleRec *> closed;  // records known to the test that are free now
    size_t peak = 0;
    CTestAssertCatcher catcher;

    // True only if the statement raises an assertion from Handle.cpp. Finishing normally, or
    // failing in another source file, gives false.
    auto expectAsserts = [](auto && statement) {
        try {
            statement();
        } catch (const TestAssertion & failure) {
            return failure.file == "Handle.cpp";
        }
        return false;
    };
    // A new handle may reuse the address of a closed one, so it leaves the closed set here. It
    // must never match a handle that is still open.
    auto opened = [&](HandleRec * h, const ModelHandle & m) {
        ASSERT_EQ(model.count(h), 0u);
        closed.erase(h);
        model[h] = m;
        open.push_back(h);
        ++objects[m.object].handles;
        peak = std::max(peak, open.size());
    };

    const int OPERATIONS = 40000;
    for (int op = 0; op < OPERATIONS; ++op) {
        // Alternate phases of growth and shrinking so that blocks fill and empty.
        const bool growing = (op / 4000) % 2 == 0;
        const unsigned roll = unsigned(pick(100));
        const unsigned createBelow = growing ? 35 : 10;
        const unsigned duplicateBelow = createBelow + (growing ? 25 : 10);
        // The roll of 0 to 99 is split by these limits. Growing gives 35, 60 and 80, so 60% of
        // rolls open handles and 20% close one. Shrinking gives 10, 20 and 80, which turns this
        // into 20% against 60%.
        const unsigned closeBelow = duplicateBelow + (growing ? 20 : 60);

        // An empty table forces a create, because the branches below pick from open and pick(0)
        // would have no valid range.
        if (roll < createBelow || open.empty()) {
            objects.push_back({});
            ModelObject & o = objects.back();
            o.object = new CTestObject(&o.destroyed);
            ModelHandle m{objects.size() - 1, KEYS[pick(4)], TYPES[pick(4)]};
            HandleRec * h = HandleCreate(o.object, m.typeName, m.key, OnClose, OnDuplicate);
            opened(h, m);
        } else if (roll < duplicateBelow) {
            HandleRec * from = open[pick(open.size())];
            ModelHandle m = model[from];
            HandleRec * h = HandleDuplicate(from);
            ASSERT_EQ(g_lastDupOld, from);
            ASSERT_EQ(g_lastDupNew, h);
            ASSERT_STREQ(h->typeName, m.typeName);
            opened(h, m);
        } else if (roll < closeBelow) {
            size_t index = pick(open.size());
            HandleRec * h = open[index];
            ModelObject & o = objects[model[h].object];
            HandleClose(h);
            ASSERT_EQ(g_lastClosed, h);
            // Filling the gap with the last handle avoids shifting the vector; the order is free
            // because handles are picked at random.
            open[index] = open.back();
            open.pop_back();
            model.erase(h);
            closed.insert(h);
            --o.handles;
            ASSERT_EQ(o.destroyed, o.handles == 0 ? 1 : 0) << "op " << op;
        } else if (roll < 97) {
            HandleRec * h = open[pick(open.size())];
            const ModelHandle & m = model[h];
            ModelObject & o = objects[m.object];
            ASSERT_EQ(o.object->RefCount(), o.handles);
            uint32_t asked = m.key == HANDLE_KEY_ANY ? KEYS[pick(4)] : m.key;
            ASSERT_EQ(HandleGetObject(h, asked), o.object) << "op " << op;
            uint32_t wrong = KEYS[pick(4)];
            // The random key can equal the right one, in which case there is no mismatch to
            // provoke.
            if (m.key != HANDLE_KEY_ANY && wrong != m.key) {
                ASSERT_TRUE(expectAsserts([&] { HandleGetObject(h, wrong); })) << "op " << op;
            }
        } else if (!closed.empty()) {
            auto it = closed.begin();
            // Set iterators advance one step at a time, so the choice is limited to the first 64
            // records.
            std::advance(it, pick(std::min<size_t>(closed.size(), 64)));
            HandleRec * stale = *it;
            ASSERT_TRUE(expectAsserts([&] { HandleGetObject(stale, HANDLE_KEY_ANY); })) << "op " << op;
            ASSERT_TRUE(expectAsserts([&] { HandleClose(stale); })) << "op " << op;
        }

        ASSERT_EQ(HandleTestOpenCount(), open.size()) << "op " << op;
        // Blocks hold 256 records and are not given back, so the count follows the peak rounded
        // up: 256 open handles need one block, 257 need two. Blocks present before the test set
        // the lower bound.
        ASSERT_EQ(HandleTestBlockCount(), std::max<uint32_t>(blocksBefore, uint32_t((peak + 255) / 256)))
            << "op " << op;
    }
    std::printf("handle model: %zu objects, peak %zu open handles\n", objects.size(), peak);
    // Makes sure the run was large enough to fill two blocks of 256 records.
    EXPECT_GE(peak, 512u);

    for (HandleRec * h : open)
        HandleClose(h);
    for (const ModelObject & o : objects)
        EXPECT_EQ(o.destroyed, 1);
    EXPECT_EQ(HandleTestOpenCount(), 0u);
}
