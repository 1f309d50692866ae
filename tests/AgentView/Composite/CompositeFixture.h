// Composites on small models of a temporary archive: bodies of three heights with the four attach
// points, a model for held items, a body that takes part files and nine parts for it; items of the
// item client; a composite class that records its slot calls and builds.
#pragma once
#include "AgentView/Av.h"
#include "AgentView/Objects/AvItem.h"
#include "AgentView/Composite/Composite.h"
#include "AgentView/Composite/CpsData.h"
#include "Base/rtl/Rand.h"
#include "Client/Character/CharCliAgentRecords.h"
#include "Client/Item/ItCliModel.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgContext.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstColor.h"
#include "Engine/Model/MdlAnimEffects.h"
#include "Engine/Model/MdlLoadFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>


using Lines = std::vector<std::string>;

// Random picks (0 .. n - 1) of a mutation run, its fixed seed printed first.
class CMutationPicks {
public:
    CMutationPicks(const char what[], uint32_t seed, uint32_t steps) {
        std::printf("%s: seed %#x, %u steps\n", what, seed, steps);
        RandMinStdSeed(&m_rng, seed);
    }
    uint32_t operator()(uint32_t n) { return RandMinStdRange(&m_rng, 0, n - 1); }

private:
    RandMinStd m_rng;
};

constexpr uint32_t ATTACH_KEYS[CPS_ATTACH_POINTS] = {0x0932B878, 0x5F19EA9B, 0x00009A20, 0x002AE38F};
constexpr uint32_t BODY = 0x6c01, BODY_40 = 0x6c02, BODY_108 = 0x6c03, HELD = 0x6c04, MISSING = 0x6c05;
constexpr uint32_t NPC_BODY = 0x6c06, NPC_PART = 0x6c10;  // parts 0x6c10-0x6c18
constexpr uint32_t PROFESSION = 3;
constexpr uint32_t DYE = 0x5A, COLOR = 0x1234;

// Sizes (kind, radius, top, bottom): the body's height is top minus bottom.
inline MdlBytes Body(float height) {
    MdlTestAnim anim = CMdlLoadFixture::Anim({{0, {20, height, 0}}});
    anim.links.assign(std::begin(ATTACH_KEYS), std::end(ATTACH_KEYS));
    return CMdlLoadFixture::Model(anim);
}

// A composite body that takes part files, and a part for it.
inline MdlBytes NpcBody() {
    MdlTestAnim anim = CMdlLoadFixture::Anim();
    anim.modelSignature = anim.visSignature = 0;
    MdlBytes packed = MdlPackAnim(anim);
    packed[8] |= 0x1;  // the composite section
    return MdlPackContainer(2, {{MDL_CHUNK_ANIM_PACKED, packed}});
}

inline MdlBytes NpcPart() {
    MdlBytes geometry = CMdlLoadFixture::Geometry(8, {MdlPackMesh(MdlTestMeshGrid(3))});
    geometry[8] |= 0x1;  // matrix indexes
    return MdlPackContainer(2, {{MDL_CHUNK_GEOMETRY_PACKED, geometry}});
}

// A composite of a profession that records its slot calls and builds.
class CRecordingComposite : public CIComposite {
public:
    CRecordingComposite(HModel model, uint32_t profession, Lines * calls)
        : CIComposite(model), m_profession(profession), m_calls(calls) {}
    void OnSlotSet(uint32_t slot) override {
        m_calls->push_back("set " + std::to_string(slot));
        CIComposite::OnSlotSet(slot);
    }
    void OnSlotRefresh(uint32_t slot) override {
        m_calls->push_back("refresh " + std::to_string(slot));
        CIComposite::OnSlotRefresh(slot);
    }
    uint32_t Build() override {
        m_calls->push_back("build");
        return CIComposite::Build();
    }
    uint32_t GetProfession() override { return m_profession; }

private:
    uint32_t m_profession;
    Lines *  m_calls;
};

inline std::vector<std::string> * g_devCalls;

inline void OnDevCall(const std::string & line) {
    if (g_devCalls)
        g_devCalls->push_back(line);
}

class CCompositeFixture : public CMdlLoadFixture {
protected:
    void SetUp() override {
        CMdlLoadFixture::SetUp();
        ASSERT_TRUE(Store(BODY, Body(60)));
        ASSERT_TRUE(Store(BODY_40, Body(40)));
        ASSERT_TRUE(Store(BODY_108, Body(108)));
        ASSERT_TRUE(Store(HELD, Model(Anim())));
        ASSERT_TRUE(Store(NPC_BODY, NpcBody()));
        for (uint32_t i = 0; i < 9; ++i)
            ASSERT_TRUE(Store(NPC_PART + i, NpcPart()));
        m_handles = HandleTestOpenCount();
        m_models = ModelGetLiveCount();
        g_devCalls = &m_devCalls;
        AvDevSetHook(OnDevCall);
    }
    void TearDown() override {
        for (HandleRec * handle : m_open)
            HandleClose(handle);
        CpsShutdown();
        EXPECT_EQ(CpsLiveCount(), 0u);
        EXPECT_EQ(CpsPendingCount(), 0u);
        EXPECT_EQ(ModelGetLiveCount(), m_models);
        EXPECT_EQ(HandleTestOpenCount(), m_handles);
        AvDevSetHook(nullptr);
        g_devCalls = nullptr;
        ItCliReset();
        MsCliReset();
        CpsDataParse(nullptr, 0);
        CMdlLoadFixture::TearDown();
    }

    // Item id with the model file, type, flags, colour id (default: the item's own colour) and dye.
    static void Item(uint32_t id, uint32_t file, uint32_t type, uint32_t flags = 0,
                     uint32_t colorId = CONST_ITEM_COLOR_DEFAULT, uint32_t dye = 0) {
        ItCliItem * item = ItCliItemGet(id) ? ItCliItemGet(id) : ItCliItemAlloc(id);
        item->info.file = file;
        item->info.type = uint8_t(type);
        item->info.infoByte = uint8_t(dye);
        item->info.infoWord = uint16_t(colorId);
        item->info.itemFlags = flags;
    }
    HComposite Plain(uint32_t file = BODY) {
        HComposite handle = CpsCreate(file, 0, {}, nullptr, nullptr);
        m_open.push_back(handle);
        return handle;
    }
    HComposite Recording(uint32_t profession, uint32_t file = BODY) {
        auto * composite = new CRecordingComposite(ModelCreate(Name(file).c_str(), {}, 0, nullptr), profession, &m_calls);
        HComposite handle = CpsCreateHandle(composite, "HComposite");
        m_open.push_back(handle);
        return handle;
    }
    void Close(HComposite handle) {
        m_open.erase(std::find(m_open.begin(), m_open.end(), handle));
        HandleClose(handle);
    }
    Lines TakeCalls() { return std::exchange(m_calls, {}); }
    // The children linked at each attach point of the composite's model.
    static std::vector<size_t> Linked(HComposite handle) {
        const ModelInstance * m = ModelFromHandle(CpsFromHandle(handle)->model);
        std::vector<size_t> counts;
        for (uint32_t key : ATTACH_KEYS) {
            const ModelLinkLocation * link = ModelFindLink(m, key);
            counts.push_back(link ? link->children.size() : 99);
        }
        return counts;
    }
    // A character agent of the NPC class (defined by the test) in both agent tables.
    static void NpcAgent(AgentId agent, uint32_t npc) { CharacterAgent(agent, CHARCLI_IDENTITY_NPC + npc); }
    static void CharacterAgent(AgentId agent, uint32_t identity) { PlaceAgent(agent, identity, 1, 100.0f, 100.0f, 20.0f); }
    // An agent of the kind standing at (x, y) in both tables.
    static void PlaceAgent(AgentId agent, uint32_t identity, AgentKind kind, float x, float y, float radius) {
        for (uint32_t table : {uint32_t(AG_CLOCK_AUTH), uint32_t(AG_CLOCK_DISPLAY)}) {
            AgCreateInfo create = {};
            create.id = agent;
            create.identity = identity;
            create.kind = kind;
            create.position = {{x, y, 0, 0}};
            create.facing[0] = 1;
            create.radius = radius;
            create.stateTime = AgGetContext()->tables[table].clock.now;
            AgAgentInit(table, &create);
        }
        AgAdvanceTime(0);
    }
    static void SetCostumeRefreshFix(uint32_t value) {
        // The configuration message as the mission client's table hands it over.
        struct {
            uint32_t code;
            wchar_t  name[128];
            uint32_t value;
        } msg = {393, {}, value};
        std::wcscpy(msg.name, L"CostumeRefreshFix");
        MsCliOnMsg393(&msg, nullptr);
    }

    Lines                    m_calls;
    Lines                    m_devCalls;
    std::vector<HandleRec *> m_open;
    uint32_t                 m_handles = 0;
    uint32_t                 m_models = 0;
};
