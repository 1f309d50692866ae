/*
 * Checks a table that hands out small integer ids for object pointers. Ids index the objects
 * array, and released ones wait in freeIds until IdMgrAdd takes them again, the latest first. An
 * optional lock lets several threads share a table.
 */
#include "Base/rtl/IdMgr.h"
#include "Support/TestAssert.h"

#include <thread>
#include <vector>

TEST(IdMgr, ReusesMostRecentlyReleasedId) {
    TIdMgr<int> ids;
    int objects[5] = {};
    EXPECT_EQ(IdMgrAdd(&ids, &objects[0]), 0u);
    EXPECT_EQ(IdMgrAdd(&ids, &objects[1]), 1u);
    EXPECT_EQ(IdMgrAdd(&ids, &objects[2]), 2u);
    IdMgrRelease(&ids, 1);
    IdMgrRelease(&ids, 2);
    // 1 and then 2 were released, so 2 returns first and 1 second. With no free id left, the next
    // is the new id 3.
    EXPECT_EQ(IdMgrAdd(&ids, &objects[3]), 2u);
    EXPECT_EQ(IdMgrAdd(&ids, &objects[4]), 1u);
    EXPECT_EQ(IdMgrAdd(&ids, &objects[0]), 3u);
    EXPECT_EQ(IdMgrGet(&ids, 1), &objects[4]);
    EXPECT_EQ(IdMgrGet(&ids, 2), &objects[3]);

    IdMgrRelease(&ids, 0);
    EXPECT_EQ(IdMgrGet(&ids, 0), nullptr);  // id 0 may be empty
}

TEST(IdMgr, Assertions) {
    TIdMgr<int> ids;
    int object = 0;
    EXPECT_EQ(TestCatchAssert([&] { IdMgrAdd(&ids, static_cast<int *>(nullptr)); }).file, "IdMgr.h");
    IdMgrAdd(&ids, &object);
    // The same object may be added twice and gets a separate id, here 1.
    IdMgrAdd(&ids, &object);
    EXPECT_ASSERTS(IdMgrGet(&ids, 2));
    EXPECT_ASSERTS(IdMgrRelease(&ids, 2));
    IdMgrRelease(&ids, 1);
    // Id 1 is within the array but released, which asserts just like the unknown id 2.
    EXPECT_ASSERTS(IdMgrGet(&ids, 1));
    EXPECT_ASSERTS(IdMgrRelease(&ids, 1));
}

TEST(IdMgr, LockedTableAcrossThreads) {
    TIdMgr<int> ids(true);
    ASSERT_NE(ids.lock, nullptr);
    int objects[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                uint32_t id = IdMgrAdd(&ids, &objects[t]);
                if (IdMgrGet(&ids, id) != &objects[t])
                    ADD_FAILURE() << "id " << id << " lost its object";
                IdMgrRelease(&ids, id);
            }
        });
    }
    for (std::thread & thread : threads)
        thread.join();
    // At most one id per thread was ever in use at once.
    EXPECT_LE(ids.objects.Count(), 4u);
    // Each id was released, so all of them must be waiting in the free list.
    EXPECT_EQ(ids.freeIds.Count(), ids.objects.Count());
}
