/*
 * Checks how id objects get, give back and resolve their ids, and what is logged when a lookup
 * fails. Objects are made directly for a kind, then looked up by id or through a handle. Failed
 * lookups must assert, and a scoped capture gathers the log lines in one shared list, so that
 * their wording can be checked too.
 */
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrId.h"
#include "Support/TestAssert.h"

#include <cwchar>
#include <string>
#include <vector>

namespace {

class CTestObject : public GrIdObject {
public:
    using GrIdObject::GrIdObject;
};

// At namespace scope because the handler is a plain function with no object to write to.
std::vector<std::wstring> s_log;

void Capture(uint32_t, const wchar_t text[]) {
    s_log.emplace_back(text);
}

class CLogCapture {
public:
    CLogCapture() {
        // Emptied first, so lines from an earlier capture can't satisfy this one.
        s_log.clear();
        LogAddHandler(Capture);
    }
    ~CLogCapture() { LogRemoveHandler(Capture); }
    bool Saw(const wchar_t text[]) const {
        for (const std::wstring & line : s_log)
            if (line.find(text) != std::wstring::npos)
                return true;
        return false;
    }
};

} // namespace

TEST(GrIdObject, IdsComeFromTheKindsTableAndReleasedOnesReturnMostRecentFirst) {
    auto * a = new CTestObject(GR_KIND_DYNASET);
    auto * b = new CTestObject(GR_KIND_DYNASET);
    auto * c = new CTestObject(GR_KIND_DYNASET);
    auto * other = new CTestObject(GR_KIND_MODEL);
    EXPECT_NE(a->Id(), 0u);
    // Earlier tests may have released ids of the kind: only distinct ones are promised.
    EXPECT_NE(b->Id(), 0u);
    EXPECT_NE(c->Id(), 0u);
    EXPECT_TRUE(a->Id() != b->Id() && b->Id() != c->Id() && a->Id() != c->Id());
    EXPECT_EQ(other->Kind(), GR_KIND_MODEL);
    EXPECT_EQ(GrObjectFromId(GR_KIND_DYNASET, b->Id()), b);
    uint32_t bId = b->Id();
    uint32_t cId = c->Id();
    delete b;
    // Gives up the id but keeps the object alive, so its cleared id and kind can be read; it is
    // deleted with the others at the end.
    GrObjectReleaseId(c);
    EXPECT_EQ(c->Id(), GR_ID_NONE);
    EXPECT_EQ(c->Kind(), GR_KIND_NONE);
    EXPECT_ASSERTS(GrObjectReleaseId(c));
    auto * d = new CTestObject(GR_KIND_DYNASET);
    auto * e = new CTestObject(GR_KIND_DYNASET);
    // b went back first and c after it, so c's id is handed out first.
    EXPECT_EQ(d->Id(), cId);
    EXPECT_EQ(e->Id(), bId);
    auto * plain = new CTestObject(GR_KIND_NONE);
    EXPECT_EQ(plain->Id(), GR_ID_NONE);
    // b is left out, as it was deleted above.
    for (CTestObject * object : {a, c, d, e, other, plain})
        delete object;
}

TEST(GrIdObject, HandlesResolveByTagAndKind) {
    auto * dynaset = new CTestObject(GR_KIND_DYNASET);
    HandleRec * handle = HandleCreate(dynaset, "HGrGeometry", HandleKey("grgm"), nullptr, nullptr);
    EXPECT_EQ(GrObjectFromHandle(GR_KIND_DYNASET, handle), dynaset);
    {
        // Geosets share the tag: the kind tells them apart.
        CLogCapture log;
        EXPECT_ASSERTS(GrObjectFromHandle(GR_KIND_GEOSET, handle));
        // 4 is the geoset kind asked for and 2 the dynaset kind found.
        EXPECT_TRUE(log.Saw(L"Unexpected type on id object.  Expected 4, got 2."));
    }
    EXPECT_ASSERTS(GrObjectFromHandle(GR_KIND_MODEL, handle));   // another tag
    EXPECT_ASSERTS(GrObjectFromHandle(GR_KIND_NONE, handle));
    EXPECT_ASSERTS(GrObjectFromHandle(GR_KIND_DYNASET, nullptr));
    HandleClose(handle);
}

TEST(GrIdObject, AnEmptyIdIsLoggedAndFatal) {
    CLogCapture log;
    EXPECT_ASSERTS(GrObjectFromId(GR_KIND_PERF_GRAPH, 0));
    EXPECT_TRUE(log.Saw(L"Dereferenced id object of type 6 is null."));
    EXPECT_ASSERTS(GrObjectFromId(GR_KIND_COUNT, 1));
    // A stale id and one never issued log the same line.
    auto * gone = new CTestObject(GR_KIND_DYNASET);
    // Read before the delete, since the object can't be asked afterwards.
    const uint32_t stale = gone->Id();
    delete gone;
    for (uint32_t id : {stale, 0xFFFFFF00u}) {
        // Cleared for each id, or the first one's line would also pass the second.
        s_log.clear();
        EXPECT_ASSERTS(GrObjectFromId(GR_KIND_DYNASET, id));
        EXPECT_TRUE(log.Saw(L"Dereferenced id object of type 2 is null.")) << id;
    }
}
