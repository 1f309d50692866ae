// Part files of composite instances from the archive: the parts combined and built, link-location
// records kept by key, and files that take no parts left alone.
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/MdlLoadFixture.h"

#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using MdlParts = CMdlLoadFixture;

constexpr uint32_t COMPOSITE_SECTION = 0x1;
constexpr uint32_t MATRIX_INDEX_SECTION = 0x1;
constexpr uint32_t SECTIONS_AT = 8;

MdlBytes PartModel() {
    MdlBytes geometry = CMdlLoadFixture::Geometry(8, {MdlPackMesh(MdlTestMeshGrid(3))});
    geometry[SECTIONS_AT] |= MATRIX_INDEX_SECTION;
    return MdlPackContainer(2, {{MDL_CHUNK_GEOMETRY_PACKED, geometry}});
}

MdlBytes CompositeModel() {
    MdlTestAnim anim = CMdlLoadFixture::Anim();
    anim.modelSignature = anim.visSignature = 0;  // those of the parts' geometry headers
    MdlBytes packed = MdlPackAnim(anim);
    packed[SECTIONS_AT] |= COMPOSITE_SECTION;
    return MdlPackContainer(2, {{MDL_CHUNK_ANIM_PACKED, packed}});
}

MdlLinkLocation Link(uint32_t key) {
    return {key, {}};  // on bone 0, in no visibility group
}

bool Logged(const CTestLogLines & log, const std::string & text) {
    return std::any_of(log.Lines().begin(), log.Lines().end(),
                       [&](const std::string & line) { return line.find(text) != std::string::npos; });
}

TEST_F(MdlParts, PartsCombineAndLinkRecordsStayByKey) {
    ASSERT_TRUE(Store(0x5c01, CompositeModel()));
    ASSERT_TRUE(Store(0x5c02, PartModel()));
    ASSERT_TRUE(Store(0x5c03, PartModel()));
    ASSERT_TRUE(Store(0x5c04, Model(Anim())));
    // Without the parts-file flag the composite's own locations stay; with it they vanish.
    for (uint32_t flags : {0u, 1u}) {
        SCOPED_TRACE(flags);
        HModel model = ModelCreateFromData(Name(0x5c01).c_str(), {}, flags, nullptr);
        ModelInstance * m = ModelFromHandle(model);
        EXPECT_TRUE(m->placeholder) << "no parts yet";
        ASSERT_TRUE(m->file->clonedFrom);
        m->file->clonedFrom->links = {Link(0xA), Link(0xB)};
        m->file->links = {Link(0xB), Link(0xC)};
        m->links.assign(2, {});
        m->links[0].position = {1, 2, 3};
        m->links[0].active = 0;
        m->links[1].position = {4, 5, 6};
        // Children at 0xB stay linked while the key does; the one at 0xC is let go.
        HModel kept = ModelCreateSimple(Name(0x5c04).c_str(), {});
        HModel gone = ModelCreateSimple(Name(0x5c04).c_str(), {});
        ModelLinkByHandle(model, 0xB, kept, 0);
        ModelLinkByHandle(model, 0xC, gone, 0);
        const uint32_t live = ModelGetLiveCount();

        const uint32_t ids[] = {0x5c02, 0x5c03};
        ModelLoadPartFiles(model, 2, ids, nullptr);
        EXPECT_EQ(bool(ModelFromHandle(kept)->flags & MODEL_FLAG_LINKED), !flags);
        EXPECT_FALSE(ModelFromHandle(gone)->flags & MODEL_FLAG_LINKED);
        HandleClose(gone);
        EXPECT_EQ(ModelGetLiveCount(), live - 1) << "the parent no longer holds it";
        if (!flags) {
            ASSERT_EQ(m->links[1].children.size(), 1u);
            EXPECT_EQ(m->links[1].children[0], ModelFromHandle(kept));
        }
        HandleClose(kept);
        EXPECT_FALSE(m->placeholder);
        EXPECT_TRUE(m->flags & MODEL_FLAG_BUILT);
        ASSERT_EQ(m->geometry->meshes.size(), 1u) << "both parts share one entry";
        EXPECT_EQ(GrModelTestPartCount(m->renderModel), 1u);
        if (flags) {
            EXPECT_TRUE(m->file->links.empty());
            EXPECT_TRUE(m->links.empty());
        } else {
            ASSERT_EQ(m->file->links.size(), 2u);
            ASSERT_EQ(m->links.size(), 2u);
            EXPECT_EQ(m->file->links[0].key, 0xAu);
            EXPECT_EQ(m->links[0].position.x, ModelLinkLocation::FAR) << "0xA is new";
            EXPECT_EQ(m->links[1].position.x, 1.0f) << "0xB's record moved to its new place";
            EXPECT_EQ(m->links[1].active, 1u);
        }
        // Again: the file was reverted first, so the records are the same.
        const std::wstring names[] = {Name(0x5c02)};
        const wchar_t * pointers[] = {names[0].c_str()};
        ModelSetParts(model, 1, pointers, nullptr);
        EXPECT_EQ(m->file->links.size(), flags ? 0u : 2u);
        EXPECT_EQ(m->geometry->meshes.size(), 1u);
        HandleClose(model);
    }
}

TEST_F(MdlParts, FilesThatTakeNoPartsAreLeftAlone) {
    ASSERT_TRUE(Store(0x5c11, Model(Anim())));
    ASSERT_TRUE(Store(0x5c12, PartModel()));
    CTestLogLines log;
    HModel model = ModelCreateSimple(Name(0x5c11).c_str(), {});
    ModelInstance * m = ModelFromHandle(model);
    HGrModel before = m->renderModel;
    const uint32_t ids[] = {0x5c12};
    ModelLoadPartFiles(model, 1, ids, nullptr);
    EXPECT_TRUE(Logged(log, "takes no part files"));
    EXPECT_EQ(m->renderModel, before);
    HandleClose(model);
}

}  // namespace
