// Cases computed by tools/rtl_models.py with a brute-force model of the partition: every object's
// cells recomputed from its rectangle alone. The script runs this program with the case file
// named in OV_RTL_MODELS; without it these tests skip.
#include "PartitionTestUtil.h"
#include "Support/TestCaseFile.h"

#include <map>
#include <memory>
#include <string>

namespace {

// Replays the commands of a case file on a single partition and compares its tags with the
// expected cells given there. The partition, the objects and the map of expected rectangles carry
// over from case to case, so the order of the file matters. A placement or removal checks just the
// object concerned, while clearing and collecting also compare the whole grid through
// CheckAllCells.
float F(const std::string & text) {
    return std::strtof(text.c_str(), nullptr);
}

int I(const std::string & text) {
    return std::stoi(text);
}

// Reads four fields in a row as x0, y0, x1, y1; the end column and row are exclusive.
CellRect RectAt(const TestCase & c, size_t at) {
    return {I(c[at]), I(c[at + 1]), I(c[at + 2]), I(c[at + 3])};
}

// Every cell lists exactly the objects whose expected rectangle covers it.
void CheckAllCells(CPartition * partition, const std::map<int, CellRect> & expected,
                   const std::vector<std::unique_ptr<TestObject>> & objects) {
    for (int row = 0; row < partition->cellsDown; ++row) {
        for (int column = 0; column < partition->cellsAcross; ++column) {
            std::set<int> listed, model;
            PartitionCell * cell = PartitionGetCell(partition, column, row);
            for (void * n = ListNext(&cell->tags, nullptr); n; n = ListNext(&cell->tags, n)) {
                auto * tag = static_cast<IPartition::Tag *>(n);
                EXPECT_EQ(tag->column, column);
                EXPECT_EQ(tag->row, row);
                // The insertion fails if an object is tagged twice in one cell, which comparing
                // the sets alone would hide.
                EXPECT_TRUE(listed.insert(static_cast<TestObject *>(tag->object)->id).second);
            }
            for (auto [id, r] : expected) {
                if (column >= r.x0 && column < r.x1 && row >= r.y0 && row < r.y1)
                    model.insert(id);
            }
            ASSERT_EQ(listed, model) << "cell " << column << "," << row;
        }
    }
    // Looks from the object's side too: one without an expected rectangle must have no tags left
    // in its own list.
    for (const auto & object : objects) {
        if (!expected.count(object->id)) {
            ASSERT_TRUE(object->entry.tags.Empty());
        }
    }
}

} // namespace

TEST(Models, PartitionTagsAgreeWithTheBruteForceModel) {
    const char * path = TestCaseFilePath("OV_RTL_MODELS");
    if (!path)
        GTEST_SKIP() << "run through tools/rtl_models.py";
    auto cases = TestReadCases(path, {"pgrid", "prect", "pcircle", "premove", "pclear", "pcollect"});
    // Guards against a cut-off case file passing with hardly anything tested.
    EXPECT_GT(cases.size(), 5000u);

    CPartition partition;
    TestPartitionInit(&partition);
    std::vector<std::unique_ptr<TestObject>> objects;
    std::map<int, CellRect> expected;  // tagged objects and their cells
    size_t step = 0;
    for (const TestCase & c : cases) {
        SCOPED_TRACE("case " + std::to_string(++step) + ": " + c[0]);
        const std::string & kind = c[0];
        if (kind == "pgrid") {
            // Setting a grid drops the old tags, so the model forgets its rectangles as well.
            expected.clear();
            PartitionSetGrid(&partition, {F(c[1]), F(c[2]), F(c[3]), F(c[4])}, uint32_t(I(c[5])));
            ASSERT_EQ(partition.cellsAcross, I(c[6]));
            ASSERT_EQ(partition.cellsDown, I(c[7]));
            continue;
        }
        if (kind == "pclear") {
            PartitionClear(&partition);
            expected.clear();
            CheckAllCells(&partition, expected, objects);
            continue;
        }
        if (kind == "pcollect") {
            std::vector<std::pair<int, int>> found, model;
            for (PartitionCell * cell : PartitionCollectCells(&partition, RectAt(c, 1))) {
                // Cells lie row by row in one array. With 5 across, index 11 is column 1, row 2.
                size_t index = size_t(cell - PartitionGetCell(&partition, 0, 0));
                found.emplace_back(int(index % size_t(partition.cellsAcross)), int(index / size_t(partition.cellsAcross)));
            }
            // Field 5 holds the count and the column and row pairs follow: pair 1 is in fields 8
            // and 9. Comparing vectors checks the order of the cells too.
            for (int i = 0; i < I(c[5]); ++i)
                model.emplace_back(I(c[6 + 2 * i]), I(c[7 + 2 * i]));
            ASSERT_EQ(found, model);
            CheckAllCells(&partition, expected, objects);
            continue;
        }
        int id = I(c[1]);
        // Ids index the vector, so a first id of 3 creates objects 0 to 3. Holding them by
        // unique_ptr keeps their addresses fixed as the vector grows, which the tags' object
        // pointers depend on.
        while (objects.size() <= size_t(id)) {
            objects.push_back(std::make_unique<TestObject>());
            objects.back()->id = int(objects.size() - 1);
        }
        TestObject * object = objects[size_t(id)].get();
        // Stays empty for a removal, so the checks below serve all three kinds.
        CellRect cells{};
        if (kind == "premove") {
            PartitionRemoveObject(&partition, object);
        } else if (kind == "prect") {
            PartitionPlaceRect(&partition, object, {F(c[2]), F(c[3]), F(c[4]), F(c[5])});
            cells = RectAt(c, 6);
        } else {
            PartitionPlaceCircle(&partition, object, {F(c[2]), F(c[3])}, F(c[4]));
            cells = RectAt(c, 5);
        }
        // A placement that covers no cell counts as untagged, just like a removal.
        if (CellRectIsEmpty(cells))
            expected.erase(id);
        else
            expected[id] = cells;
        ASSERT_EQ(TestEntryRect(*object), cells);
        ASSERT_EQ(TestTagCells(&partition, object), TestRectCells(cells));
        if (CellRectIsEmpty(cells)) {
            ASSERT_EQ(object->entry.marks[0], -1);
            ASSERT_EQ(object->entry.marks[1], -1);
        }
    }
    // The objects are declared after the partition and so are destroyed before it; their tags must
    // go while they still exist.
    PartitionClear(&partition);
}
