// Character models outside the world over the generated composite character: the hands set
// together, items that do not exist, the stance table and its sequences, and the shared preview
// lights.
#include "Ui/Shell/ModelViews/UiCharModel.h"

#include "Client/Item/ItCliApi.h"
#include "Base/rtl/List.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/MdlTestDevice.h"
#include "Support/TestAssert.h"
#include "Ui/Pregame/Characters/UiChModel.h"
#include "Ui/Pregame/UiPregameSetFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

constexpr uint32_t TWO_HANDED = 10, SWORD = 11, SHIELD = 12, HOOD = 13, MISSING = 999;
// Item types of the stance table: 32 (stance 9), 1 (2), 5 (4), 36 (11).
constexpr uint32_t TYPE_TWO_HANDED = 32, TYPE_SWORD = 1, TYPE_SHIELD = 5, TYPE_STAFF = 36;
// The composite body's idle sequences carry the code 'u' alone of the stance codes.
constexpr uint32_t CODE_U_SEQUENCE = 0x8985FC38;

class UiCharModelTest : public testing::Test {
protected:
    UiCharModelTest() {
        m_handles = HandleTestOpenCount();
        m_files.emplace(false);
        EXPECT_TRUE(m_files->Parsed());
        m_device = MdlTestDevice(m_recorder, 0);
        Item(TWO_HANDED, TYPE_TWO_HANDED, UI_CHAR_MODEL_TWO_HANDED);
        Item(SWORD, TYPE_SWORD, 0);
        Item(SHIELD, TYPE_SHIELD, 0);
        Item(HOOD, 0, 0);
        m_character = UiChModelInit();
        UiChModelSetCharacter(m_character, CUiPregameSetFiles::CharacterWord());
        CpsUpdatePending(0);
    }
    ~UiCharModelTest() override {
        m_character->Release();
        for (uint32_t item : {TWO_HANDED, SWORD, SHIELD, HOOD})
            ItCliItemDestroy(item);
        GrDeviceSetDefault(nullptr);
        HandleClose(m_device);
        m_files.reset();
        EXPECT_EQ(UiCharModelGetLightZone(), nullptr);
        EXPECT_EQ(HandleTestOpenCount(), m_handles);
    }

    static void Item(uint32_t id, uint32_t type, uint32_t itemFlags) {
        ItCliUpdate update = {id, 100 + id, type, 0, 0, 0, 0, itemFlags, 0};
        bool existed = false;
        ItCliItemUpdate(&update, &existed);
    }
    uint32_t Slot(uint32_t slot) const { return CpsGetSlotItem(m_character->composite, slot); }
    // The index of the sequence the model plays, and its play flags.
    uint32_t Playing(uint8_t * flags = nullptr) const {
        const ModelInstance * m = ModelFromHandle(m_character->model);
        if (flags)
            *flags = m->primary.flags;
        return uint32_t(m->primary.sequence - m->file->sequences.data());
    }
    uint32_t Sequence(uint32_t id) const {
        uint32_t count = 0, first = 0;
        ModelGetSequenceInfo(m_character->model, id, &count, &first);
        EXPECT_NE(count, 0u) << std::hex << id;
        return first;
    }

    CGrRecorder                       m_recorder{DDI_BACKEND_DX9};
    std::optional<CUiPregameSetFiles> m_files;
    HGrDevice                         m_device = nullptr;
    uint32_t                          m_handles = 0;
    UiChModel *                       m_character = nullptr;
};

TEST_F(UiCharModelTest, SlotsOfTheHandsAndItemsThatDoNotExist) {
    ASSERT_TRUE(m_character->model);
    const uint32_t idle = Sequence(CODE_U_SEQUENCE);
    ASSERT_NE(idle, 0u);
    struct Case {
        const char * what;
        uint32_t     values[CPS_SLOTS];
        uint32_t     slot, flags;
        uint32_t     want[CPS_SLOTS];
        uint32_t     sequence;  // 0 or the idle 'u' sequence
        uint8_t      playFlags;
    };
    const Case cases[] = {
        {"slot 1 alone with a two-handed item in slot 0 empties slot 1",
         {TWO_HANDED, SHIELD}, 1, 0, {TWO_HANDED, 0}, 1, 16},
        {"a sword and a shield: both hands, the stance follows the sword",
         {SWORD, SHIELD}, 1, UI_CHAR_MODEL_POSE, {SWORD, SHIELD}, 1, 18},
        {"a main hand that does not exist: the stance follows the shield",
         {MISSING, SHIELD}, 1, 0, {0, SHIELD}, 1, 16},
        {"slot 0 given: the stance follows the empty main hand",
         {MISSING, SWORD}, 0, 0, {0, SWORD}, 1, 16},
        {"an item that does not exist empties its slot",
         {0, 0, 0, MISSING}, 3, 0, {0, 0, 0, 0}, 1, 16},
        {"flags 1, 4 and 8 empty slots 4, 7 and 8",
         {0, 0, 0, 0, HOOD, 0, 0, HOOD, HOOD}, 2,
         UI_CHAR_MODEL_EMPTY_SLOT_4 | UI_CHAR_MODEL_EMPTY_SLOT_7 | UI_CHAR_MODEL_EMPTY_SLOT_8, {}, 1, 16},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        // Every slot dressed first, so that an emptied one shows.
        for (uint32_t slot = 0; slot < CPS_SLOTS; ++slot)
            CpsSetSlotItem(m_character->composite, slot, HOOD, 0);
        const uint32_t dyes[CPS_SLOTS] = {3, 4, 5, 6, 7, 8, 9, 10, 11};
        UiCharModelSetSlot(m_character->composite, m_character->model, c.values, dyes, c.slot, c.flags);
        const bool hand = c.slot < 2;
        for (uint32_t slot = 0; slot < CPS_SLOTS; ++slot)
            if (slot == c.slot || (hand && slot < 2) || ((c.flags & UI_CHAR_MODEL_EMPTY_SLOT_4) && slot == 4) ||
                ((c.flags & UI_CHAR_MODEL_EMPTY_SLOT_7) && slot == 7) ||
                ((c.flags & UI_CHAR_MODEL_EMPTY_SLOT_8) && slot == 8))
                EXPECT_EQ(Slot(slot), c.want[slot]) << "slot " << slot;
            else
                EXPECT_EQ(Slot(slot), HOOD) << "untouched slot " << slot;
        if (hand) {
            uint8_t flags = 0;
            EXPECT_EQ(Playing(&flags), c.sequence ? idle : 0u);
            EXPECT_EQ(flags & 0x1F, c.playFlags);
        }
    }
    // Through the pre-game model: its stored slots, a value that names no item empties the slot.
    UiChModelSetSlotItem(m_character, SWORD, 0);
    EXPECT_EQ(Slot(0), SWORD);
    UiChModelSetSlotItem(m_character, MISSING, 0);
    EXPECT_EQ(Slot(0), 0u);
    EXPECT_ASSERTS(UiCharModelSetSlot(m_character->composite, nullptr, m_character->slots, nullptr, 0, 0));
    EXPECT_ASSERTS(UiCharModelSetStance(nullptr, 0, false));
}

TEST_F(UiCharModelTest, StanceTableSequenceIdsAndTheSequencesPlayed) {
    // Sequence ids: 'a' is 0x8985FC25, the table's letters n after it (a 0, b 1, c 2, d 3, h 7,
    // p 14, r 16, s 17, t 18, u 19, w 20, y 22); j and k share 9, v is 15, z 21; others one id.
    constexpr uint32_t A = 0x8985FC25, OTHER = 0x33E46F23;
    const std::pair<char, uint32_t> letters[] = {
        {'a', A},      {'b', A + 1},  {'c', A + 2},  {'d', A + 3},  {'h', A + 7},  {'p', A + 14},
        {'r', A + 16}, {'s', A + 17}, {'t', A + 18}, {'u', A + 19}, {'w', A + 20}, {'y', A + 22},
        {'j', A + 9},  {'k', A + 9},  {'v', A + 15}, {'z', A + 21}, {'A', OTHER},  {0, OTHER},
    };
    for (const auto & [code, id] : letters)
        EXPECT_EQ(UiCharModelSequenceId(uint8_t(code)), id) << code;
    EXPECT_EQ(A + 19, CODE_U_SEQUENCE);
    // The table: every stance's codes in order, zeros after the last.
    const char * const table[UI_CHAR_MODEL_STANCES] = {"usthbcr", "stuhbcr", "wstuhcr", "hbwsucr",
                                                       "bswuhcr", "tsrcubh", "phbuscr", "rswcubh",
                                                       "crswuhb", "dswtuhc", "yhcwsur", "atrswch"};
    for (uint32_t stance = 0; stance < UI_CHAR_MODEL_STANCES; ++stance)
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(UiCharModelStanceCodes(stance)), 12),
                  std::string(table[stance]) + std::string(5, '\0')) << stance;
    EXPECT_ASSERTS(UiCharModelStanceCodes(UI_CHAR_MODEL_STANCES));

    // The stance of each listed item type, and of types outside the table.
    const std::pair<uint32_t, uint32_t> types[] = {
        {1, 2}, {2, 2}, {12, 2}, {27, 2}, {5, 4}, {6, 6}, {15, 3}, {22, 7}, {24, 1}, {26, 8},
        {28, 5}, {32, 9}, {35, 10}, {36, 11}, {0, 0}, {3, 0}, {46, 0}, {255, 0},
    };
    uint32_t id = 500;
    for (const auto & [type, stance] : types) {
        Item(id, type, 0);
        EXPECT_EQ(UiCharModelGetStance(id), stance) << "type " << type;
        ItCliItemDestroy(id++);
    }
    EXPECT_EQ(UiCharModelGetStance(0), 0u) << "no item";
    EXPECT_EQ(UiCharModelGetStance(MISSING), 0u) << "an item that does not exist";

    // The body has 'u' alone: stances that list it play it, stance 11 (a t r s w c h) plays 0.
    const uint32_t idle = Sequence(CODE_U_SEQUENCE);
    const std::pair<uint32_t, uint32_t> played[] = {{0, idle}, {SWORD, idle}, {SHIELD, idle}, {TWO_HANDED, idle}};
    for (const auto & [item, sequence] : played) {
        UiCharModelSetStance(m_character->model, item, false);
        EXPECT_EQ(Playing(), sequence) << item;
    }
    Item(id, TYPE_STAFF, 0);
    UiCharModelSetStance(m_character->model, id, true);
    uint8_t flags = 0;
    EXPECT_EQ(Playing(&flags), 0u) << "none of the staff's sequences";
    EXPECT_EQ(flags & 0x1F, 18);
    ItCliItemDestroy(id);
}

// The zone's two lights: colours in memory order scaled by intensity / 255, at scale k.
void ExpectPreviewLights(HandleRec * zone, float k) {
    const struct {
        float colour[3], colour2[3];
        Vec3  direction;
    } want[] = {
        {{134 * 0.347f / 255, 164 * 0.347f / 255, 209 * 0.347f / 255}, {112.0f / 255, 98.0f / 255, 98.0f / 255},
         {0.219465f, -0.845841f, 0.484308f}},
        {{255 * 0.323232f / 255, 205 * 0.323232f / 255, 125 * 0.323232f / 255}, {0, 0, 0}, {0, -1, 0}},
    };
    const CIGrLightZone * lights = GrLightZoneGet(zone);
    ASSERT_NE(lights, nullptr);
    uint32_t count = 0;
    for (void * node = ListLinkNextNode(&lights->lights.terminator); node;
         node = ListNextNode(node, lights->lights.offset), ++count) {
        const auto * light = static_cast<const CIGrLight *>(node);
        EXPECT_EQ(light->type, uint32_t(GR_LIGHT_DIRECTIONAL));
        const auto & w = want[light->colour[2] > 0.22f * k ? 0 : 1];
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(light->colour[i], w.colour[i] * k, 1e-5f);
            EXPECT_NEAR(light->colour2[i], w.colour2[i] * k, 1e-5f);
        }
        const float length = std::hypot(w.direction.x, w.direction.y, w.direction.z);
        EXPECT_NEAR(light->vector.x, w.direction.x / length, 5e-3f);
        EXPECT_NEAR(light->vector.y, w.direction.y / length, 5e-3f);
        EXPECT_NEAR(light->vector.z, w.direction.z / length, 5e-3f);
    }
    EXPECT_EQ(count, 2u);
}

TEST_F(UiCharModelTest, PreviewLightsAreSharedUntilTheLastRelease) {
    // The character model holds one setup already.
    HandleRec * zone = UiCharModelGetLightZone();
    ASSERT_NE(zone, nullptr);
    const uint32_t open = HandleTestOpenCount();
    UiCharModelSetupLights();
    EXPECT_EQ(UiCharModelGetLightZone(), zone) << "a second screen shares the zone";
    EXPECT_EQ(HandleTestOpenCount(), open);
    UiCharModelRelease();
    EXPECT_EQ(UiCharModelGetLightZone(), zone) << "the zone survives while one user remains";

    ExpectPreviewLights(zone, 1.0f);
    // Attached models take the zone.
    ModelRenderList handles;
    UiChModelTick(m_character, 0.1f, &handles);
    ASSERT_FALSE(handles.empty());
    for (HGrModel handle : handles)
        EXPECT_EQ(GrModelTestZone(handle), GrLightZoneGet(zone));
    HandleArrayClose(uint32_t(handles.size()), handles.data());
    EXPECT_ASSERTS(UiCharModelAttach(0, nullptr));

    // The last release closes the lights and the zone.
    m_character->Release();
    EXPECT_EQ(UiCharModelGetLightZone(), nullptr);
    EXPECT_ASSERTS(UiCharModelRelease());
    EXPECT_ASSERTS(UiCharModelAttach(1, &zone));

    // Under a material mode the lights are half as strong.
    const int32_t mode = ModelGetMaterialMode();
    ModelSetMaterialMode(1);
    m_character = UiChModelInit();
    ExpectPreviewLights(UiCharModelGetLightZone(), 0.5f);
    ModelSetMaterialMode(mode);
}

} // namespace
