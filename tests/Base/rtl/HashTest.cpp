/*
 * Checks the byte hash and the intrusive hash table built on it. An entry embeds a CHashLink that
 * places it both in a list of all entries, kept in insertion order, and in the chain of one
 * bucket. The caller computes the hash and passes it to HashInsert, so a finder succeeds only if
 * it hashes its key the same way. The table does not own its entries: they live in the tests and
 * leave the table when they are destroyed. A long random run compares the table with a standard
 * multimap.
 */
#include "Base/rtl/Hash.h"
#include "Support/TestAssert.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

struct Entry {
    uint32_t  id = 0;
    uint64_t  wide = 0;
    CHashLink link;
};

// Follows the list through all entries, so the result shows insertion order whatever the buckets
// are.
std::vector<uint32_t> Ids(const THashTable<Entry> & table) {
    std::vector<uint32_t> ids;
    for (Entry * e = table.Head(); e; e = table.Next(e))
        ids.push_back(e->id);
    return ids;
}

// Follows one bucket's chain. ListNext gives the first element when passed null and returns the
// entry itself rather than its link, which makes the cast valid.
std::vector<uint32_t> BucketIds(const THashTable<Entry> & table, uint32_t bucket) {
    std::vector<uint32_t> ids;
    const CListHead * head = &table.buckets[bucket];
    for (void * e = ListNext(head, nullptr); e; e = ListNext(head, e))
        ids.push_back(static_cast<Entry *>(e)->id);
    return ids;
}

} // namespace

TEST(Hash, ByteHash) {
    // Without input the result is the seed itself, and the null pointer is not read.
    EXPECT_EQ(HashBytes(nullptr, 0), 0x325D1EAEu);
    const uint32_t firstRow[8] = {0x2EB3C21D, 0xA6F1D482, 0xBE24628F, 0x35699E30,
                                  0xC87EE224, 0x04BA0097, 0x791F0EAF, 0xA162D466};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(IHash::s_byteTable[i], firstRow[i]);
    EXPECT_EQ(IHash::s_byteTable[255], 0xFE23282Bu);

    // One step by hand: h = seed + (T[b] ^ T[seed >> 24] ^ (seed >> 6)).
    uint8_t byte = 3;
    // The byte is 3, so T[b] is the fourth value of the row above, and 0x32 is the top byte of the
    // seed.
    uint32_t expected = 0x325D1EAE + (0x35699E30 ^ IHash::s_byteTable[0x32] ^ (0x325D1EAEu >> 6));
    EXPECT_EQ(HashBytes(&byte, 1), expected);

    uint32_t key = 0x01020304;
    // The key is hashed as its four bytes with the lowest first, so 0x01020304 is read as 4, 3, 2,
    // 1.
    const uint8_t bytes[4] = {4, 3, 2, 1};
    EXPECT_EQ(HashKey32(key), HashBytes(bytes, 4));

    // Consecutive ids spread over the low bits that pick buckets.
    std::vector<int> buckets(64);
    // 16384 ids over 64 buckets average 256 each. The limits below allow a quarter either way, so
    // more than 192 and fewer than 320.
    for (uint32_t id = 0; id < 64 * 256; ++id)
        ++buckets[HashKey32(id) & 63];
    auto [low, high] = std::minmax_element(buckets.begin(), buckets.end());
    EXPECT_GT(*low, 256 * 3 / 4);
    EXPECT_LT(*high, 256 * 5 / 4);
}

TEST(Hash, SetupRoundsBucketCount) {
    struct Case {
        size_t asked, buckets;
    };
    // Requests round up to a power of two with a minimum of 8: 0 and 5 give 8, 9 gives 16, and
    // 2048 stays even though it exceeds the growth limit, which only restrains automatic growth.
    for (Case c : {Case{0, 8}, Case{5, 8}, Case{8, 8}, Case{9, 16}, Case{2048, 2048}}) {
        THashTable<Entry> table(&Entry::link, c.asked);
        EXPECT_EQ(table.BucketCount(), c.buckets) << c.asked;
        EXPECT_EQ(table.growthLimit, 1024u);
    }

    THashTable<Entry> table(&Entry::link);
    Entry e;
    HashInsert(&table, &e, 1);
    // Setting up again is refused while the table holds an entry.
    EXPECT_EQ(TestCatchAssert([&] { HashSetup(&table, 0, 8); }).file, "Hash.h");
    // 12 is not a power of two. 1 is one, but is refused as well.
    EXPECT_ASSERTS(HashSetBucketCount(&table, 12));
    EXPECT_ASSERTS(HashSetBucketCount(&table, 1));
    // A plain CHashTable knows neither its buckets nor where the link sits in an entry until
    // HashSetup has run.
    CHashTable unset;
    EXPECT_ASSERTS(HashInsert(&unset, &e, 1));
}

TEST(Hash, FifthCollidingEntryDoublesBuckets) {
    THashTable<Entry> table(&Entry::link);
    Entry entries[6];
    // Hashes 3, 11, 19, ... share bucket 3 of 8; in 16 buckets they split into 3 and 11.
    for (uint32_t i = 0; i < 4; ++i) {
        entries[i].id = i;
        HashInsert(&table, &entries[i], 3 + 8 * i);
    }
    EXPECT_EQ(table.BucketCount(), 8u);
    // Four entries in one chain are still tolerated; new ones join at the end.
    EXPECT_EQ(BucketIds(table, 3), (std::vector<uint32_t>{0, 1, 2, 3}));
    entries[4].id = 4;
    HashInsert(&table, &entries[4], 3 + 8 * 4);
    EXPECT_EQ(table.BucketCount(), 16u);
    // Hashes 3, 19 and 35 leave 3 modulo 16, while 11 and 27 leave 11. Both chains keep their
    // earlier relative order.
    EXPECT_EQ(BucketIds(table, 3), (std::vector<uint32_t>{0, 2, 4}));
    EXPECT_EQ(BucketIds(table, 11), (std::vector<uint32_t>{1, 3}));
    // Moving entries to new buckets does not touch the list of all entries.
    EXPECT_EQ(Ids(table), (std::vector<uint32_t>{0, 1, 2, 3, 4}));

    // A growth limit below twice the buckets keeps the count.
    THashTable<Entry> limited(&Entry::link);
    // Doubling 8 buckets would give 16, above this limit, so all six entries stay in one chain.
    limited.growthLimit = 8;
    Entry more[6];
    for (uint32_t i = 0; i < 6; ++i)
        HashInsert(&limited, &more[i], 5);
    EXPECT_EQ(limited.BucketCount(), 8u);
}

TEST(Hash, FindRemoveAndKeys) {
    THashTable<Entry> table(&Entry::link);
    Entry a, b, c;
    a.id = 7, b.id = 8, c.id = 7;
    // b carries the hash of 7 as if its key collided: the finders compare the real keys.
    HashInsert(&table, &b, HashKey32(7));
    HashInsert(&table, &a, HashKey32(7));
    HashInsert(&table, &c, HashKey32(7));
    // FindKey compares hashes alone and therefore returns b, the first entry inserted with that
    // hash. Passing an entry continues the search behind it.
    EXPECT_EQ(table.FindKey(HashKey32(7)), &b);
    EXPECT_EQ(table.FindKey(HashKey32(7), &b), &a);
    EXPECT_EQ(table.FindKey(HashKey32(8)), nullptr);
    // Skips b because its id is 8, and returns a, the earlier of the two entries whose id is 7.
    EXPECT_EQ(HashFindKey4(&table, 7, &Entry::id), &a);
    EXPECT_EQ(HashFindKey4(&table, 9, &Entry::id), nullptr);

    HashRemove(&table, &a);
    EXPECT_EQ(HashFindKey4(&table, 7, &Entry::id), &c);
    EXPECT_EQ(Ids(table), (std::vector<uint32_t>{8, 7}));
    {
        Entry gone;
        gone.id = 1;
        HashInsert(&table, &gone, HashKey32(1));
    }
    EXPECT_EQ(HashFindKey4(&table, 1, &Entry::id), nullptr);  // destroyed entries leave

    // Its id stays 0, which is the 0 in the list expected at the end of this test.
    Entry w;
    w.wide = 0x1122334455667788ull;
    uint64_t key = w.wide;
    // The eight-byte finder hashes the key's bytes in memory, so the insertion must do the same.
    HashInsert(&table, &w, HashBytes(&key, 8));
    EXPECT_EQ(HashFindKey8(&table, 0x1122334455667788ull, &Entry::wide), &w);
    EXPECT_EQ(HashFindKey8(&table, 0x1122334455667789ull, &Entry::wide), nullptr);

    // Reinserting under a new key moves the entry to the end of the entry list.
    HashInsert(&table, &b, HashKey32(100));
    EXPECT_EQ(table.FindKey(HashKey32(100)), &b);
    EXPECT_EQ(Ids(table), (std::vector<uint32_t>{7, 0, 8}));
}

TEST(Hash, EmptyingAndDestroying) {
    THashTable<Entry> table(&Entry::link, 32);
    Entry entries[3];
    for (Entry & e : entries)
        HashInsert(&table, &e, 1);
    // Unlinks the entries but keeps the buckets and the setup, so inserting can go on at once.
    HashInitEmpty(&table);
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(table.BucketCount(), 32u);
    EXPECT_EQ(table.FindKey(1), nullptr);
    HashInsert(&table, &entries[0], 1);
    EXPECT_EQ(table.FindKey(1), &entries[0]);

    // Changed so that the return to the default of 1024 can be seen.
    table.growthLimit = 64;
    // Goes further than HashInitEmpty: buckets, link offset and growth limit return to their
    // initial state, and HashSetup must run before the next insertion.
    HashInit(&table);
    EXPECT_EQ(table.BucketCount(), 0u);
    EXPECT_EQ(table.keyOffset, LIST_OFFSET_UNSET);
    EXPECT_EQ(table.growthLimit, 1024u);
    // An unlinked link points to itself, which shows that the entry no longer refers to the table.
    EXPECT_EQ(entries[0].link.entryLink.prev, &entries[0].link.entryLink);
    EXPECT_EQ(entries[0].link.bucketLink.prev, &entries[0].link.bucketLink);

    HashSetup(&table, offsetof(Entry, link), 8);
    HashInsert(&table, &entries[1], 2);
    // Destroying the table only unlinks the entries; their memory belongs to the test.
    HashDestroy(&table);
    EXPECT_EQ(entries[1].link.entryLink.prev, &entries[1].link.entryLink);
}

// Random inserts, removals and lookups against std::unordered_multimap; keys come from a small
// range, so chains and growth happen, and some entries get colliding hashes on purpose.
TEST(Hash, RandomAgainstUnorderedMultimap) {
    const unsigned seed = 0x4A5B0001;
    std::printf("Hash random seed %#x\n", seed);
    std::mt19937 random(seed);
    constexpr size_t kEntries = 3000;
    std::vector<std::unique_ptr<Entry>> entries(kEntries);
    std::unordered_multimap<uint32_t, Entry *> model;
    std::vector<Entry *> order;  // insertion order
    THashTable<Entry> table(&Entry::link);

    // Must run before the entry's id changes, because it looks the entry up in the model under the
    // current id. Several entries can share an id, so the pointer decides which one goes.
    auto forget = [&](Entry * e) {
        auto range = model.equal_range(e->id);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == e) {
                model.erase(it);
                break;
            }
        order.erase(std::find(order.begin(), order.end(), e));
    };

    for (int step = 0; step < 40000; ++step) {
        size_t slot = random() % kEntries;
        Entry * e = entries[slot].get();
        uint32_t key = random() % 1500;
        switch (random() % 4) {
        case 0:
        case 1:
            // An entry already in the table is inserted again without being removed, so the run
            // also covers moves to a new key. The model has to drop the old position itself.
            if (e)
                forget(e);
            else
                e = (entries[slot] = std::make_unique<Entry>()).get();
            e->id = key;
            // Every eighth key shares its hash with key 0.
            HashInsert(&table, e, key % 8 ? HashKey32(key) : HashKey32(0));
            model.emplace(key, e);
            order.push_back(e);
            break;
        case 2:
            if (e) {
                forget(e);
                // Half of the removals unlink explicitly first, so the destructor also meets
                // entries that are no longer linked.
                if (random() % 2)
                    HashRemove(&table, e);
                entries[slot].reset();  // destruction unlinks as well
            }
            break;
        case 3: {
            auto range = model.equal_range(key);
            std::vector<Entry *> expected;
            for (auto it = range.first; it != range.second; ++it)
                expected.push_back(it->second);
            std::vector<Entry *> found;
            uint32_t hash = key % 8 ? HashKey32(key) : HashKey32(0);
            // Visits each entry with this hash, including those of other keys that share it;
            // comparing the id leaves the real matches.
            for (Entry * f = table.FindKey(hash); f; f = table.FindKey(hash, f))
                if (f->id == key)
                    found.push_back(f);
            // Only membership is compared, since the model promises no order that matches the
            // chain, so both sides are sorted.
            std::sort(expected.begin(), expected.end());
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found, expected) << "step " << step;
            // HashFindKey4 hashes the key itself. Keys such as 8 or 16 were stored under the hash
            // of 0 and cannot be found this way, while key 0 can.
            if (key % 8 || !key) {
                Entry * first = HashFindKey4(&table, key, &Entry::id);
                ASSERT_EQ(first != nullptr, !expected.empty());
                ASSERT_TRUE(!first || first->id == key);
            }
            break;
        }
        }
        if (step % 100 == 0) {
            std::vector<Entry *> listed;
            for (Entry * f = table.Head(); f; f = table.Next(f))
                listed.push_back(f);
            // Pointers are compared in sequence, so this verifies the order of the list as well as
            // its content.
            ASSERT_EQ(listed, order) << "step " << step;
        }
    }
    // The keys sharing one hash form a chain that no doubling can split, so growth runs on to the
    // default limit and stops there.
    EXPECT_EQ(table.BucketCount(), 1024u);
}

namespace {
// Holds only a pointer to the name, so the text must outlive the entry, as the literals below do.
struct Named {
    const wchar_t * name;
    CHashLink       link;
};
} // namespace

TEST(Hash, FindByNames) {
    // One table is filled with case-sensitive hashes and the other with case-folded ones. Each
    // finder must be used on the table whose hashes match its own.
    THashTable<Named> exact(&Named::link);
    THashTable<Named> folded(&Named::link);
    Named upper{L"Prefs"}, lower{L"prefs"}, other{L"Sound"};
    Named upperFolded{L"Prefs"}, otherFolded{L"Sound\u00e9"};
    for (Named * n : {&upper, &lower, &other})
        HashInsert(&exact, n, StrHashW(n->name));
    for (Named * n : {&upperFolded, &otherFolded})
        HashInsert(&folded, n, StrHashIW(n->name));

    // Two names that differ only in case are separate entries here, and a third spelling matches
    // neither.
    EXPECT_EQ(HashFindByName(&exact, L"prefs", &Named::name), &lower);
    EXPECT_EQ(HashFindByName(&exact, L"Prefs", &Named::name), &upper);
    EXPECT_EQ(HashFindByName(&exact, L"PREFS", &Named::name), nullptr);
    EXPECT_EQ(HashFindByWideName(&folded, L"PREFS", &Named::name), &upperFolded);
    EXPECT_EQ(HashFindByWideName(&folded, L"sOUND\u00e9", &Named::name), &otherFolded);
    EXPECT_EQ(HashFindByWideName(&folded, L"Sound", &Named::name), nullptr);
    EXPECT_EQ(HashFindByNarrowName(&folded, "pReFs", &Named::name), &upperFolded);
    // The narrow byte 0xE9 matches the wide character U+00E9, so narrow and wide names meet under
    // the same hash.
    EXPECT_EQ(HashFindByNarrowName(&folded, "sound\xe9", &Named::name), &otherFolded);
    EXPECT_EQ(HashFindByNarrowName(&folded, "", &Named::name), nullptr);
}
