// Objects and tag inspection shared by the partition tests.
#pragma once
#include "Engine/Services/Partition.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

struct TestObject {
    int            id = 0;
    PartitionEntry entry;
};

using CellSet = std::set<std::pair<int, int>>;

// The entry's offset ties the partition to this type. It is not zero, since id comes first, so a
// mix-up of object and entry addresses would show.
inline void TestPartitionInit(CPartition * partition) {
    PartitionInit(partition, offsetof(TestObject, entry));
}

// The cells the object's tags name, checked to be distinct and to list the object in their cells.
inline CellSet TestTagCells(CPartition * partition, TestObject * object) {
    CellSet cells;
    // A null node asks for the first tag, and a null result ends the walk.
    for (void * node = ListNext(&object->entry.tags, nullptr); node; node = ListNext(&object->entry.tags, node)) {
        auto * tag = static_cast<IPartition::Tag *>(node);
        EXPECT_EQ(tag->object, object);
        EXPECT_TRUE(cells.emplace(tag->column, tag->row).second) << "two tags in one cell";
        PartitionCell * cell = PartitionGetCell(partition, tag->column, tag->row);
        // The same node must also hang on the cell's list; addresses are compared, so an equal
        // copy would not count.
        bool listed = false;
        for (void * n = ListNext(&cell->tags, nullptr); n && !listed; n = ListNext(&cell->tags, n))
            listed = n == node;
        EXPECT_TRUE(listed);
    }
    return cells;
}

// x1 and y1 are exclusive: {1, 2, 3, 4} gives columns 1 and 2 in rows 2 and 3. Pairs are column
// first, as in TestTagCells, so the two sets compare directly.
inline CellSet TestRectCells(const CellRect & r) {
    CellSet cells;
    for (int row = r.y0; row < r.y1; ++row) {
        for (int column = r.x0; column < r.x1; ++column)
            cells.emplace(column, row);
    }
    return cells;
}

inline CellRect TestEntryRect(const TestObject & object) {
    const uint8_t * r = object.entry.rect;
    return {r[0], r[1], r[2], r[3]};
}
