// Part files of composite instances from the archive: the parts combined and built, link-location
// records kept by key, and files that take no parts left alone.
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/MdlDebug.h"
#include "Engine/Model/MdlLoad.h"
#include "Engine/Model/MdlLoadFixture.h"
#include "Engine/Model/MdlLoadForCheck.h"

#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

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
        EXPECT_EQ(m->geometry->partMaterials, ModelPartMaterialIndexes(m->geometry)) << "kept for the frame update";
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
        ModelSetDebugOverlayKind(model, MODEL_OVERLAY_SIZE_0);
        ModelSetParts(model, 1, pointers, nullptr);
        EXPECT_EQ(GrModelTestLayer(m->renderModel), 1u);
        ASSERT_TRUE(m->overlayModel);
        EXPECT_EQ(GrModelTestLayer(m->overlayModel), 1u) << "the overlay made again goes with the model";
        EXPECT_EQ(m->file->links.size(), flags ? 0u : 2u);
        EXPECT_EQ(m->geometry->meshes.size(), 1u);
        EXPECT_EQ(m->geometry->partMaterials, ModelPartMaterialIndexes(m->geometry)) << "made again for the new parts";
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

// For tools/model_combine_check.py: composites of the catalogue dressed through the part-file
// road. combine.txt lines: "name flags body part-ids... [; part-ids...]", each group of ids one
// dressing of the same instance; the records after each dressing go into combine_out.txt after
// a line "case name dressing".
class MdlPartsForCheck : public CMdlLoadForCheck {};

TEST_F(MdlPartsForCheck, DISABLED_Write) {
    std::ifstream cases(m_base + "combine.txt");
    std::ofstream out(m_base + "combine_out.txt");
    ASSERT_TRUE(cases && out);
    // Animation files are bloated before the bodies that name them, as they would be shipped.
    for (uint32_t id : m_ids) {
        ModelFile * file = nullptr;
        ModelLoad(Name(id).c_str(), nullptr, &file, nullptr);
    }
    for (std::string line; std::getline(cases, line);) {
        std::istringstream words(line);
        std::string name;
        uint32_t flags = 0, body = 0;
        if (!(words >> name >> flags >> body))
            continue;
        HModel model = ModelCreateFromData(Name(body).c_str(), {}, flags, nullptr);
        std::vector<std::vector<uint32_t>> dressings(1);
        for (std::string word; words >> word;) {
            if (word == ";")
                dressings.emplace_back();
            else
                dressings.back().push_back(uint32_t(std::stoul(word)));
        }
        for (size_t d = 0; d < dressings.size(); ++d) {
            ModelLoadPartFiles(model, uint32_t(dressings[d].size()), dressings[d].data(), nullptr);
            std::vector<std::string> lines;
            ModelDevDumpComposite(model, &lines);
            out << "case " << name << " " << d << "\n";
            for (const std::string & l : lines)
                out << l << "\n";
        }
        HandleClose(model);
    }
}

// For tools/model_combine_check.py: seeded damaged part sets from the generator, packed into the
// archive. damage.txt lines: "body part-ids..."; each set dresses a new instance of the body, and
// combine_damage.txt gets a line "placeholder words... | log lines" per set, the level-2 lines
// the dressing wrote joined by " | ".
TEST_F(MdlPartsForCheck, DISABLED_Damaged) {
    std::ifstream cases(m_base + "damage.txt");
    std::ofstream out(m_base + "combine_damage.txt");
    ASSERT_TRUE(cases && out);
    CTestLogLines log;
    ModelSetKeepCache(1);
    for (std::string line; std::getline(cases, line);) {
        std::istringstream words(line);
        uint32_t body = 0;
        std::vector<uint32_t> parts;
        if (!(words >> body))
            continue;
        for (uint32_t id = 0; words >> id;)
            parts.push_back(id);
        const size_t before = log.Lines().size();
        HModel model = ModelCreateFromData(Name(body).c_str(), {}, 0, nullptr);
        ModelLoadPartFiles(model, uint32_t(parts.size()), parts.data(), nullptr);
        out << (ModelFromHandle(model)->placeholder ? 1 : 0);
        for (uint32_t word : ModelDevPartWords())
            out << " " << word;
        out << " |";
        for (size_t i = before; i < log.Lines().size(); ++i)
            out << " " << log.Lines()[i] << " |";
        out << "\n";
        HandleClose(model);
    }
}

}  // namespace
