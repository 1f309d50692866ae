// Tests of the Composite folder: composite models: players, monsters, their data file, textures
// and tabards.
// The generator's composite body dressed with a part as a plain composite, holding the
// catalogue's held-item models at its attach points.
#include "CompositeFixture.h"

#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const std::string CONTENT = std::string("Z:") + OV_CONTENT_ROOT + "/models/";

// The file id of a catalogue model: the name of its description file.
uint32_t CatalogueId(const std::string & name) {
    for (const auto & entry : std::filesystem::directory_iterator(CONTENT)) {
        if (entry.path().extension() != ".json")
            continue;
        std::ifstream file(entry.path());
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (text.find("\"name\": \"" + name + "\"") != std::string::npos)
            return uint32_t(std::stoul(entry.path().stem().string()));
    }
    ADD_FAILURE() << name << " is not in the catalogue";
    return 0;
}

MdlBytes CatalogueFile(uint32_t id) {
    std::ifstream file(CONTENT + std::to_string(id) + ".mdl", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

using CompositeCatalogue = CCompositeFixture;

TEST_F(CompositeCatalogue, TheCompositeBodyHoldsTheCataloguesItems) {
    const uint32_t body = CatalogueId("composite_body"), torso = CatalogueId("composite_torso");
    const uint32_t weapon = CatalogueId("held_weapon"), shield = CatalogueId("held_shield");
    for (uint32_t id : {body, torso, weapon, shield})
        ASSERT_TRUE(Store(id, CatalogueFile(id)));
    HModel model = nullptr;
    HComposite composite = CpsCreate(body, torso, {}, &model, nullptr);
    m_open.push_back(composite);
    EXPECT_EQ(ModelIsLoaded(model), 1u) << "dressed with its part";
    HandleClose(model);

    // A weapon of type 32 in both hands, a coloured shield without an armour texture.
    Item(1, weapon, 32);
    Item(2, shield, 24, 0, 0x42, 3);
    CTestLogLines log;
    CpsSetSlotItem(composite, 0, 1, 0);
    CpsSetSlotItem(composite, 1, 2, 0);
    CpsUpdatePending(0);
    EXPECT_EQ(Linked(composite), (std::vector<size_t>{1, 1, 0, 1}));
    char line[160];
    std::snprintf(line, sizeof line,
                  "Linked item specifies a custom color but uses a model file %xthat does not define an armor texture.",
                  shield);
    // (The models' skins are not in the archive: their materials log their own lines.)
    Lines colour;
    std::copy_if(log.Lines().begin(), log.Lines().end(), std::back_inserter(colour),
                 [](const std::string & l) { return l.rfind("Linked item", 0) == 0; });
    EXPECT_EQ(colour, Lines{line}) << "the weapon has the item's own colour, the shield is coloured";
    // The body is 5 units tall: held items at the smallest scale.
    for (HModel held : CpsFromHandle(composite)->attached) {
        if (held) {
            EXPECT_FLOAT_EQ(ModelGetScale(held), 0.8f);
        }
    }
    HModel first = CpsGetSlotModel(composite, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->object, CpsFromHandle(composite)->attached[0]->object);
    HandleClose(first);
    // Both hands empty again.
    CpsSetSlotItem(composite, 0, 0, 0);
    CpsUpdatePending(0);
    EXPECT_EQ(Linked(composite), (std::vector<size_t>{0, 0, 0, 1}));
}

} // namespace
