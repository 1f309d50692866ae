// Character attachments on the generated fighters (with attach points) and the generator's carried
// models: link objects and their fading, the file scale, weapon stances, bundles, footsteps, the
// sound classes of a hit's impact and of a hit reaction, the flinch, NPC markers, ground ghosts,
// water splashes and the wading ripple, ghosts that wait for their model file, and a long random run.
#include "AvCharAnimFixture.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Actions/AvCharEffect.h"
#include "AgentView/Character/AvCharLink.h"
#include "AgentView/Ground/AvFootprint.h"
#include "AgentView/Effects/AvGhost.h"
#include "Base/rtl/Rand.h"
#include "Client/Item/ItCliModel.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapNav.h"
#include "Engine/Model/MdlAnimEffects.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlPreload.h"

#include "Const/ConstView.h"

#include "Support/TestFolder.h"
#include "Support/TestLog.h"
#include "Support/TestMap.h"
#include "Support/TestPreloadHold.h"

#include <bit>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t HAND = 0x5F19EA9B, BACK = 0x0932B878, BUNDLE = 0x002AE38F;
constexpr uint32_t TRIGGER_FOOTSTEP = 10, TRIGGER_LINK_END = 21;
constexpr uint32_t ITEM_0 = 9001, ITEM_1 = 9002;
constexpr float    NO_WATER = 1.0e30f;  // far below everything
constexpr uint32_t SWORD = 2, AXE = 5, TWO_HANDED = 6, BOW = 15, OFF_HAND = 24, STAFF = 22, SCYTHE = 36;

struct Hit {
    uint32_t kind;
    uint32_t variants;
    float    range;
    bool     critical;
    bool     fatal;
};
struct Step {
    uint32_t foot;
    uint32_t groundClass;
};
struct Reaction {
    uint32_t weaponClass;
    uint32_t armourClass;
    uint32_t kind;
};
std::vector<AvCharGhostRequest> g_ghosts;
std::vector<std::wstring>       g_ghostFiles;  // the ghosts' model files
std::vector<Hit>                g_hits;
std::vector<Reaction>           g_reactions;
std::vector<Step>               g_steps;
std::vector<std::wstring>       g_swings;  // the weapon models' files

std::wstring FileOf(HModel model);

void KeepGhost(const AvCharGhostRequest & request) {
    g_ghosts.push_back(request);
    g_ghostFiles.push_back(FileOf(request.model));
    HandleClose(request.model);
}

void KeepReaction(uint32_t weaponClass, uint32_t armourClass, uint32_t kind, const Vec3 &, bool) {
    g_reactions.push_back({weaponClass, armourClass, kind});
}

void KeepHit(HModel, uint32_t kind, uint32_t variants, const Vec3 &, float range, bool critical, bool fatal, bool) {
    g_hits.push_back({kind, variants, range, critical, fatal});
}

void KeepStep(HModel, uint32_t foot, uint32_t, uint32_t groundClass, const Vec3 &, bool) {
    g_steps.push_back({foot, groundClass});
}

void KeepSwing(HModel weapon, const Vec3 &, bool) {
    g_swings.push_back(FileOf(weapon));
}

std::wstring Name(uint32_t file) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    return name;
}

// The generator's model written into the test's archive; its file name.
std::wstring Put(const std::string & name) {
    return Name(AvTestPutCatalogueFile(name));
}

// The generator's model written into the test's archive as another file, which the program names;
// a model of it stays open so that it counts as loaded.
HModel PutAs(const std::string & name, uint32_t file) {
    const uint32_t id = AvTestCatalogueId(name);
    EXPECT_TRUE(AvTestPutFile(file, TestReadFile(AvTestCatalogueFolder() / (std::to_string(id) + ".mdl"))));
    return ModelCreateSimple(Name(file).c_str(), {});
}

std::vector<const IAgentView::LinkObject *> Links(const CCharView * view) {
    std::vector<const IAgentView::LinkObject *> out;
    for (auto * o = static_cast<const IAgentView::LinkObject *>(ListNext(&view->links, nullptr)); o;
         o = static_cast<const IAgentView::LinkObject *>(ListNext(&view->links, o)))
        out.push_back(o);
    return out;
}

std::wstring FileOf(HModel model) {
    wchar_t name[64] = {};
    ModelGetFileName(model, 64, name);
    return name;
}

size_t ChildrenAt(HModel parent, uint32_t key) {
    const ModelLinkLocation * link = ModelFindLink(ModelFromHandle(parent), key);
    return link ? link->children.size() : 0;
}

} // namespace

class AvCharLinkTest : public CAvCharAnimFixture {
protected:
    static constexpr AgentId FIGHTER = 80, TARGET = 81;
    void SetUp() override {
        CAvCharAnimFixture::SetUp();
        AvCharInitialize();
        AvCharSetLinkHooks({KeepGhost, KeepHit, KeepStep, KeepSwing, KeepReaction});
        g_ghosts.clear();
        g_ghostFiles.clear();
        g_hits.clear();
        g_reactions.clear();
        g_steps.clear();
        g_swings.clear();
        LoadModel("char_link_fighter");
    }
    void TearDown() override {
        m_views.clear();
        for (HModel model : m_kept)
            HandleClose(model);
        AvCharShutdown();
        EXPECT_EQ(AvCharLinksLive(), 0u);
        EXPECT_EQ(AvCharPendingGhosts(), 0u);
        AvCharSetLinkHooks({});
        TestPreloadHold::Reset();
        ModelPreloadShutdown();
        MapDevSetGround({0.0f, 0.0f, -1.0f}, 4);
        MapDevSetWater(NO_WATER, 0);
        ItCliReset();
        CAvCharAnimFixture::TearDown();
    }
    // With its details (and so its modifiers' defaults) known unless asked.
    static void Item(uint32_t id, uint32_t type, bool details = true) {
        ItCliItem * item = ItCliItemGet(id) ? ItCliItemGet(id) : ItCliItemAlloc(id);
        item->info.type = uint8_t(type);
        item->clientFlags = details ? uint32_t(ITCLI_CLIENT_DETAILS) : 0u;
    }
    // Equipped through the action hook, as the character client's equipment message does.
    static void Equip(CCharView * view, uint32_t slot, uint32_t item) {
        AvCharGetActionHooks().equip(view, slot, item);
    }
    // The models of the files stay loaded for the test.
    void Keep(const std::string & name, std::initializer_list<uint32_t> files) {
        for (uint32_t file : files)
            if (file)
                m_kept.push_back(PutAs(name, file));
    }
    void Fresh() {
        for (CCharView * old : std::vector<CCharView *>(m_views))
            Remove(old);
        g_ghosts.clear();
        g_ghostFiles.clear();
        g_hits.clear();
        g_reactions.clear();
    }
    // The generator's splashes and ripples, at the files the program names.
    void KeepWater() {
        for (const char * name : {"water_splash_0", "water_splash_1", "water_ripple_0", "water_ripple_1",
                                  "water_ripple_2"})
            m_kept.push_back(ModelCreateSimple(Put(name).c_str(), {}));
    }
    std::vector<HModel> m_kept;
    // One hit on `target` through the action hook; the hit sound the hook heard.
    Hit Impact(CCharView * attacker, CCharView * target, uint32_t flags) {
        g_hits.clear();
        AvCharGetActionHooks().showImpact(attacker, target->agent, flags, 0);
        EXPECT_EQ(g_hits.size(), 1u);
        return g_hits.empty() ? Hit{} : g_hits[0];
    }
};

TEST_F(AvCharLinkTest, AnAuraAttachedTwiceIsOneObjectAndFadesUntilItsTrigger) {
    const std::wstring aura = Put("effects");
    CCharView * view = View(FIGHTER);
    for (int i = 0; i < 2; ++i)
        view->AttachLink(1, 7, aura.c_str(), 0.0f, AV_LINK_UNIQUE | AV_LINK_UNCHECKED);
    ASSERT_EQ(Links(view).size(), 1u);
    // Without the flag a second one comes.
    view->AttachLink(1, 7, aura.c_str(), 0.0f, AV_LINK_UNCHECKED);
    EXPECT_EQ(Links(view).size(), 2u);
    view->DetachLink(1, 7);
    EXPECT_TRUE(Links(view).empty());

    // Its particles live: detached, it stays until trigger 21.
    view->AttachLink(1, 7, aura.c_str(), 0.0f, AV_LINK_UNIQUE | AV_LINK_UNCHECKED);
    ModelRenderList list;
    for (int i = 0; i < 20; ++i) {
        ModelAdvanceTime(0.05f);
        ModelAnimate(view->model, &list, 0.05f, 0);
        list.clear();
    }
    const float left = ModelEndEffects(Links(view)[0]->models[0], 0);
    ASSERT_GT(left, 0.0f);
    view->DetachLink(1, 7);
    ASSERT_EQ(Links(view).size(), 1u);
    EXPECT_EQ(Links(view)[0]->ending, 1u);
    ASSERT_EQ(Pending(view, TRIGGER_LINK_END).size(), 1u);
    // An ending one is no duplicate.
    view->AttachLink(1, 7, aura.c_str(), 0.0f, AV_LINK_UNIQUE | AV_LINK_UNCHECKED);
    EXPECT_EQ(Links(view).size(), 2u);
    Frame(left * 0.5f);
    EXPECT_EQ(Links(view).size(), 2u);
    Frame(left);
    ASSERT_EQ(Links(view).size(), 1u);
    EXPECT_EQ(Links(view)[0]->ending, 0u);
}

TEST_F(AvCharLinkTest, TheFileScaleScalesEveryAttachmentAtItsKindsPoints) {
    const std::wstring sword = Put("link_sword");
    struct Row {
        uint32_t kind;
        uint32_t points[2];
    };
    // Kinds 1 and 6 take the sword's own link location (the hand); 2 and 3 have no such point on
    // the fighters but for 3's fallback.
    const Row rows[] = {{0, {HAND, 0}},    {1, {HAND, 0}},     {2, {0x9A20, 0}},  {3, {0x8EBF, 0}},
                        {4, {BACK, HAND}}, {5, {BACK, HAND}},  {6, {HAND, 0}},    {7, {BACK, HAND}},
                        {8, {BACK, 0}},    {9, {HAND, 0}},     {10, {BUNDLE, 0}}};
    for (const char * fighter : {"char_link_fighter", "char_link_giant"}) {
        LoadModel(fighter);
        const std::wstring name = Put("link_sword");
        const float want = std::string(fighter) == "char_link_giant" ? 1.5f : 0.5f;
        CCharView * view = View(FIGHTER);
        for (const Row & row : rows) {
            view->AttachLink(row.kind, 1, name.c_str(), 0.5f, AV_LINK_UNCHECKED);
            const auto links = Links(view);
            ASSERT_FALSE(links.empty());
            const IAgentView::LinkObject * o = links.back();
            for (uint32_t i = 0; i < 2; ++i) {
                SCOPED_TRACE(std::string(fighter) + " kind " + std::to_string(row.kind) + " model " + std::to_string(i));
                ASSERT_EQ(o->models[i] != nullptr, row.points[i] != 0);
                if (!o->models[i])
                    continue;
                EXPECT_EQ(o->points[i], row.points[i]);
                EXPECT_FLOAT_EQ(ModelGetScale(o->models[i]), want);
                EXPECT_GE(ChildrenAt(view->model, row.points[i]), 1u);
            }
        }
        view->DetachAllLinks(true, AV_LINK_KEEP_NONE);
        EXPECT_TRUE(Links(view).empty());
        EXPECT_EQ(ChildrenAt(view->model, HAND), 0u);
        EXPECT_EQ(AvCharLinksLive(), 0u);
    }
    (void)sword;
}

TEST_F(AvCharLinkTest, AMissingOrUnloadedFileMakesNoLinkObject) {
    CCharView * view = View(FIGHTER);
    const std::wstring missing = Name(0x01777777);
    view->AttachLink(4, 0, missing.c_str(), 0.0f, AV_LINK_UNCHECKED);
    view->AttachLink(0, 0, missing.c_str(), 0.0f, 0);
    EXPECT_TRUE(Links(view).empty());
    // Held back in the file cache: without flag 0x2 nothing is attached.
    const std::wstring sword = Put("link_sword");
    TestPreloadHold::Hold();
    view->AttachLink(0, 0, sword.c_str(), 0.0f, 0);
    EXPECT_TRUE(Links(view).empty());
    TestPreloadHold::Release();
    view->AttachLink(0, 0, sword.c_str(), 0.0f, 0);
    EXPECT_EQ(Links(view).size(), 1u);
}

TEST_F(AvCharLinkTest, WeaponStancesAndHitSoundsFollowTheItemTypesOfBothHands) {
    struct Row {
        uint32_t type0;  // 0: slot empty
        uint32_t type1;
        uint32_t stance;
        uint32_t sound;
    };
    const uint32_t staffSound = AvSoundKindOfType(14);  // modifier 587's default
    const Row rows[] = {{AXE, OFF_HAND, 1, 1},        {SCYTHE, OFF_HAND, 11, 6}, {STAFF, OFF_HAND, 7, staffSound},
                        {0, OFF_HAND, 1, 0},          {SWORD, 0, 2, 2},          {AXE, 0, 4, 1},
                        {TWO_HANDED, 0, 6, 0},        {BOW, 0, 3, 3},            {STAFF, 0, 7, staffSound},
                        {26, 0, 8, staffSound},       {27, 0, 2, 7},             {28, 0, 5, 0},
                        {42, 0, 5, 0},                {32, 0, 9, 4},             {35, 0, 10, 5},
                        {SCYTHE, 0, 11, 6},           {0, 0, 0, 0},              {99, 0, 0, 0}};
    CCharView * view = View(FIGHTER);
    CCharView * target = View(TARGET);
    for (const Row & row : rows) {
        SCOPED_TRACE(std::to_string(row.type0) + " + " + std::to_string(row.type1));
        Equip(view, 0, 0);
        Equip(view, 1, 0);
        if (row.type0) {
            Item(ITEM_0, row.type0);
            Equip(view, 0, ITEM_0);
        }
        if (row.type1) {
            Item(ITEM_1, row.type1);
            Equip(view, 1, ITEM_1);
        }
        EXPECT_EQ(view->weaponStance, row.stance);
        EXPECT_EQ(Impact(view, target, 0).kind, row.sound);
    }
    // An item the item client never reported changes nothing.
    Equip(view, 0, 4242);
    EXPECT_EQ(view->weapons[0], ITEM_0);
    EXPECT_EQ(view->weaponStance, 0u);
}

TEST_F(AvCharLinkTest, SheathedWeaponsAndBundlesAttachTheirParts) {
    for (int i = 0; i < 16; ++i)
        Put("link_part_" + std::to_string(i));
    struct Part {
        uint32_t kind;
        uint32_t file;
    };
    struct Row {
        uint32_t          state;  // the state flags' bundle and sheath bits
        uint32_t          type0;  // 0: no weapon
        std::vector<Part> parts;
        uint32_t          stance;
    };
    const Row rows[] = {
        {AV_CHAR_STATE_SHEATHED, SWORD, {{9, 0x01025B14}}, 2},
        {AV_CHAR_STATE_SHEATHED, BOW, {{8, 0x01025B1A}}, 3},
        {AV_CHAR_STATE_SHEATHED, 32, {{7, 0x010285B0}}, 9},
        {AV_CHAR_STATE_SHEATHED, TWO_HANDED, {}, 6},
        {AV_CHAR_STATE_SHEATHED, 0, {}, 0},
        {1 << 16, SWORD, {{9, 0x0105A8CF}}, 11},
        {2 << 16, SWORD, {{9, 0x0105A8CE}, {10, 0x0105A8CB}}, 1},
        {3 << 16, SWORD, {{9, 0x01003937}}, 1},
        {3 << 16, 27, {{9, 0x01003937}}, 1},
        // Bundle 3 with a bow: nothing, and the sheathed bow goes.
        {3 << 16 | AV_CHAR_STATE_SHEATHED, BOW, {}, 3},
        {4 << 16, SWORD, {{9, 0x01003937}, {8, 0x01026DB9}}, 9},
        {5 << 16, 0, {{9, 0x01003937}}, 2},
        {1 << 16 | 1 << 24, SWORD, {{9, 0x0105A8CF}, {8, 0x0102B20C}}, 11},
        {1 << 16 | 2 << 24, SWORD, {{9, 0x0105A8CF}, {8, 0x0103892C}}, 9},
        {1 << 16 | 2 << 24, BOW, {{9, 0x0105A8CF}}, 11},
        {6 << 16, SWORD, {}, 2},
    };
    for (const Row & row : rows) {
        SCOPED_TRACE(std::to_string(row.state >> 16) + " " + std::to_string(row.type0));
        for (CCharView * old : std::vector<CCharView *>(m_views))
            Remove(old);
        CCharView * view = View(FIGHTER);
        // The sheathed model of a bow is there before the bundle comes.
        view->data.stateFlags = AV_CHAR_STATE_SHEATHED;
        if (row.type0) {
            Item(ITEM_0, row.type0);
            Equip(view, 0, ITEM_0);
        }
        view->data.stateFlags = row.state;
        if (row.state & AV_CHAR_STATE_BUNDLE)
            view->ApplyBundle();
        else
            view->ApplySheathed();
        const auto links = Links(view);
        ASSERT_EQ(links.size(), row.parts.size());
        for (size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(links[i]->kind, row.parts[i].kind);
            EXPECT_EQ(FileOf(links[i]->models[0]), Name(row.parts[i].file));
        }
        EXPECT_EQ(view->weaponStance, row.stance);
        // Unequipped, a sheathed weapon goes; a bundle of 5 stays.
        Equip(view, 0, 0);
        EXPECT_EQ(Links(view).size(), (row.state >> 16) == 5 ? 1u : 0u);
    }
}

// With the default hooks the attachments' ghosts are the ghost module's: a ghost with flag 0x8
// follows its agent and is found by it until its time is up; the profession ghost goes when the
// frame finds the view outside its emote slots, or with its view.
TEST_F(AvCharLinkTest, GhostsReachTheGhostModuleAndTheProfessionGhostEndsWithItsEmote) {
    AvCharSetLinkHooks({});
    CCharView * view = View(FIGHTER);
    const std::wstring sword = Put("link_sword");
    // Its model's data arrives on the next frame.
    TestPreloadHold::Hold();
    view->AttachEffectGhost(sword.c_str(), 0, 0x10, 0.5f, 0x8);
    TestPreloadHold::Release();
    AvCharUpdatePendingGhosts();
    EXPECT_EQ(AvCharPendingGhosts(), 0u);
    ASSERT_EQ(AvGhostsLive(), 1u);
    const CGhost * ghost = AvGhostFind(FIGHTER);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->owner, FIGHTER);
    EXPECT_TRUE(ghost->flags & AV_GHOST_FLAG_FOLLOWS);
    for (int i = 0; i < 60; ++i)
        Frame(0.01f);
    EXPECT_EQ(AvGhostsLive(), 0u);
    EXPECT_EQ(AvGhostFind(FIGHTER), nullptr);

    EXPECT_FALSE(view->ShowProfessionGhost(6));
    EXPECT_TRUE(view->ShowProfessionGhost(7));
    EXPECT_TRUE(view->ShowProfessionGhost(7));  // shown already
    EXPECT_TRUE(view->viewFlags & AV_CHAR_PROF_GHOST);
    EXPECT_EQ(AvGhostsLive(), 1u);
    // Outside the emote slots the frame lets it go; it ends on the next.
    Frame(0.01f);
    EXPECT_FALSE(view->viewFlags & AV_CHAR_PROF_GHOST);
    Frame(0.01f);
    EXPECT_EQ(AvGhostsLive(), 0u);
    EXPECT_FALSE(view->viewFlags & AV_CHAR_PROF_GHOST);
    EXPECT_TRUE(view->ShowProfessionGhost(8));
    Remove(view);
    Frame(0.01f);
    EXPECT_EQ(AvGhostsLive(), 0u);
    AvGhostShutdown();
}

// Ghosts placed on their owner each frame (a part without a link location: the owner's position,
// lifted by half its height with flag 0x1, on the water with 0x8), turned to a target or with the
// owner, and kept where they were once the owner has gone.
TEST_F(AvCharLinkTest, GhostsFollowTheirOwnerAndTurnToTheirTarget) {
    constexpr float WATER = -30.0f;
    MapDevSetWater(WATER, 0);
    CCharView * owner = View(FIGHTER);
    CCharView * target = View(TARGET);
    owner->position = {100.0f, 200.0f, -1.0f};
    owner->facing = {0.0f, -1.0f};
    target->position = {100.0f, 260.0f, -1.0f};
    HModel part = ModelCreateSimple(Put("link_part_0").c_str(), {});
    CGhost * lifted = AvGhostCreateFromModel(part, 0x10, AV_GHOST_FOREVER, {0, 0, 0}, AV_GHOST_FLAG_HALF_HEIGHT);
    CGhost * wet = AvGhostCreateFromModel(part, 0x10, AV_GHOST_FOREVER, {0, 0, 0}, AV_GHOST_FLAG_WATER);
    HandleClose(part);
    ASSERT_TRUE(lifted && wet);
    AvGhostAttach(lifted, FIGHTER);
    AvGhostAttach(wet, FIGHTER);
    AvGhostSetFaceTarget(wet, TARGET);
    ModelRenderList models;
    AvGhostDraw(&models, 0.01f);
    EXPECT_EQ(lifted->position.x, 100.0f);
    EXPECT_EQ(lifted->position.y, 200.0f);
    EXPECT_FLOAT_EQ(lifted->position.z, -1.0f - owner->Height() * 0.5f);
    EXPECT_EQ(lifted->facing.y, -1.0f);  // the owner's
    EXPECT_EQ(wet->position.z, WATER - 0.5f);
    EXPECT_FLOAT_EQ(wet->facing.y, 1.0f);  // toward the target
    EXPECT_EQ(AvGhostFind(FIGHTER), wet);
    // The owner walks on; then it goes and the ghosts stay where they were.
    owner->position.x = 150.0f;
    AvGhostDraw(&models, 0.01f);
    EXPECT_EQ(lifted->position.x, 150.0f);
    Remove(owner);
    AvGhostDraw(&models, 0.01f);
    EXPECT_EQ(lifted->position.x, 150.0f);
    AvGhostShutdown();
}

TEST_F(AvCharLinkTest, TheAuraEmoteShowsTheProfessionAuraUntilTheEmoteEnds) {
    constexpr uint32_t EMOTE = 5, AURA_FLAG = 0x1, SLOT_EMOTE = 12;
    Put("link_part_19");
    CCharView * view = View(FIGHTER);
    for (int i = 0; i < 2; ++i) {
        IAgentView::ActionChar * emote = view->QueueAction(EMOTE);
        emote->params[0] = SlotId(2, 0);
        emote->params[1] = AURA_FLAG;
        Frame(0.01f);
    }
    // Two models at the back and the hand, once.
    auto links = Links(view);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->kind, 5u);
    EXPECT_EQ(links[0]->points[0], BACK);
    EXPECT_EQ(links[0]->points[1], HAND);
    EXPECT_TRUE(view->viewFlags & AV_CHAR_AURA);
    EXPECT_EQ(view->slot, int32_t(SLOT_EMOTE));
    // The emote's sequence (a second) ends: the aura goes with it.
    for (int i = 0; i < 150 && view->slot == int32_t(SLOT_EMOTE); ++i)
        Frame(0.01f);
    Frame(0.01f);
    EXPECT_NE(view->slot, int32_t(SLOT_EMOTE));
    EXPECT_TRUE(Links(view).empty());
    EXPECT_FALSE(view->viewFlags & AV_CHAR_AURA);
}

TEST_F(AvCharLinkTest, AHealthLossFlashesTheCharacterForAMoment) {
    constexpr uint32_t BAR_CHANGE = 11, HEALTH = 1, TRIGGER_FLASH_END = 13;
    CCharView * view = View(FIGHTER);
    struct Row {
        float delta;
        bool  flashes;
    };
    for (const Row & row : {Row{-0.25f, true}, Row{0.25f, false}, Row{0.0f, false}}) {
        SCOPED_TRACE(row.delta);
        IAgentView::EffectChar * change = view->QueueEffect(BAR_CHANGE);
        change->params[0] = TARGET;
        change->params[1] = HEALTH;
        change->params[2] = std::bit_cast<uint32_t>(row.delta);
        Frame(0.01f);
        EXPECT_EQ((view->viewFlags & AV_CHAR_HIT_FLASH) != 0, row.flashes);
        EXPECT_EQ(Pending(view, TRIGGER_FLASH_END).size(), row.flashes ? 1u : 0u);
        Frame(0.2f);
        EXPECT_FALSE(view->viewFlags & AV_CHAR_HIT_FLASH);
    }
}

TEST_F(AvCharLinkTest, ASwingSoundsFromTheBodyOnceTheModelHasBeenDrawn) {
    constexpr uint32_t TRIGGER_SWING = 18;
    CCharView * view = View(FIGHTER);
    view->AddTrigger(0.0f, TRIGGER_SWING, 0, 0);
    Frame(0.01f);
    EXPECT_TRUE(g_swings.empty());
    ModelRenderList list;
    view->Animate(false, 0.01f, &list);
    ASSERT_TRUE(view->flags & AV_VIEW_ANIMATED);
    view->AddTrigger(0.0f, TRIGGER_SWING, 0, 0);
    Frame(0.01f);
    // No weapon: the body's own model.
    ASSERT_EQ(g_swings.size(), 1u);
    EXPECT_EQ(g_swings[0], FileOf(view->model));
}

TEST_F(AvCharLinkTest, FootstepsTakeTheGroundClassOfTheirTrigger) {
    struct Row {
        uint32_t ground;
        uint32_t plane;
        uint32_t water;  // view flags
        uint32_t groundClass;
    };
    const Row rows[] = {{0, 0, 0, 1},  {0, 2, 0, 3},  {4, 0, 0, 1}, {8, 0, 0, 2},
                        {20, 1, 0, 5}, {0, 0, AV_CHAR_IN_WATER, 8},
                        {0, 0, AV_CHAR_IN_WATER | AV_CHAR_DEEP_WATER, 9}};
    CCharView * view = View(FIGHTER);
    for (const Row & row : rows) {
        SCOPED_TRACE(std::to_string(row.ground) + " on plane " + std::to_string(row.plane));
        MapDevSetGround({0.0f, 0.0f, -1.0f}, row.ground);
        // The view stands at z 0 (down is +z): a surface above it puts it in water, more than 24
        // units above deep in it.
        MapDevSetWater(row.water == 0 ? NO_WATER : (row.water & AV_CHAR_DEEP_WATER) ? -30.0f : -10.0f, 0);
        view->plane = row.plane;
        view->position.z = 0.0f;
        Frame(0.01f);
        EXPECT_EQ(view->viewFlags & (AV_CHAR_IN_WATER | AV_CHAR_DEEP_WATER), row.water);
        for (uint32_t foot : {0u, 1u}) {
            g_steps.clear();
            view->AddTrigger(0.0f, TRIGGER_FOOTSTEP, foot, 0);
            Frame(0.01f);
            ASSERT_EQ(g_steps.size(), 1u);
            EXPECT_EQ(g_steps[0].foot, foot);
            EXPECT_EQ(g_steps[0].groundClass, row.groundClass);
        }
    }
}

// A footstep lays a footprint of the view's style: kinds 2 and 3 (the left column pair) without the
// sex flag, 0 and 1 with it; each under the view on the map.
TEST_F(AvCharLinkTest, FootstepsLayFootprintsOfTheirStyle) {
    MapDevSetRect(0.0f, 0.0f, 10000.0f, 10000.0f);
    MapDevSetTerrain(TestLevelGround);
    MapDevSetGround({0.0f, 0.0f, -1.0f}, 4);
    MapDevSetWater(NO_WATER, 0);
    AvFootprintInitialize();
    CCharView * view = View(FIGHTER);
    const struct {
        uint32_t sex;
        float    x;
        float    uLow;
    } rows[] = {{0, 1010.0f, 0.0f}, {AV_CHAR_SEX_1, 1110.0f, 0.5f}};
    uint32_t laid = 0;
    for (const auto & row : rows) {
        view->viewFlags = (view->viewFlags & ~AV_CHAR_SEX_1) | row.sex;
        for (uint32_t foot : {0u, 1u}) {
            view->position = {row.x + 40.0f * float(foot), 1030.0f, -1.0f};
            view->plane = 0;
            view->AddTrigger(0.0f, TRIGGER_FOOTSTEP, foot, 0);
            Frame(0.01f);
            ++laid;
            auto * set = static_cast<CIGrDynGeometry *>(GrGeometryFromHandle(AvFootprintDevCellVertices(0, 0)));
            ASSERT_GE(set->VertexCount(), 4 * laid);
            std::vector<float> vertices(set->VertexCount() * 5);
            std::vector<uint16_t> indices(set->IndexCount());
            uint32_t transformed = 0;
            set->OutputVertices(set->VertexCount(), vertices.data(), 257, set->IndexCount(), indices.data(), nullptr,
                                nullptr, &transformed, 0);
            // The newest footprint's corners: around the foot, in its style's column pair.
            const size_t first = vertices.size() - 4 * 5;
            for (size_t k = first; k < vertices.size(); k += 5) {
                EXPECT_NEAR(vertices[k], view->position.x, 10.0f);
                EXPECT_GE(vertices[k + 3], row.uLow);
                EXPECT_LE(vertices[k + 3], row.uLow + 0.5f);
            }
        }
    }
    AvFootprintShutdown();
    MapDevReset();
}

TEST_F(AvCharLinkTest, AnImpactSoundsWithTheTargetsArmourClassAndSparksTowardTheAttacker) {
    // The armour bits of a part's flag word and the sound class bits they give.
    const uint32_t rows[][2] = {{0x1, 0x1},      {0x8, 0x40},    {0x10, 0x20}, {0x80, 0x80},
                                {0x100, 0x100},  {0x400, 0x4},   {0x800, 0x2}, {0x2000, 0x10},
                                {0x4000, 0x200}, {0x0, 0x8},     {0x1000, 0x8}, {0x4801, 0x203},
                                {0xFFFFFFFF, 0x3F7}};
    AvSoundTableBuild();
    for (const auto & [flags, sound] : rows) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(AvCharArmourClass(flags), sound);
        // Each class names a sound of the agent table for a kind that has its row.
        if (std::popcount(sound) == 1) {
            EXPECT_NE(AvSoundTableName(1, sound), nullptr);
        }
    }
    AvSoundTableFree();
    // The sparks' models already loaded: they show at once.
    std::vector<HModel> sparks;
    for (int i = 0; i < 3; ++i)
        sparks.push_back(ModelCreateSimple(Put("link_part_" + std::to_string(16 + i)).c_str(), {}));
    CCharView * view = View(FIGHTER);
    CCharView * target = View(TARGET);
    view->position = {0.0f, 0.0f, -1.0f};
    target->position = {30.0f, 40.0f, -1.0f};
    target->bounds[1] = {10.0f, 100.0f};
    Item(ITEM_0, AXE);
    Equip(view, 0, ITEM_0);
    // The fighter's own model flags (no armour bits) give class 8.
    const uint32_t armour = AvCharArmourClass(ModelGetFileFlags(target->model));
    Hit hit = Impact(view, target, 0);
    EXPECT_EQ(hit.kind, 1u);
    EXPECT_EQ(hit.variants, armour);
    EXPECT_EQ(hit.range, 0.0f);
    EXPECT_FALSE(hit.critical);
    ASSERT_EQ(g_ghosts.size(), 1u);
    // The spark of kind 0 stands half the target's radius toward the attacker.
    EXPECT_TRUE(g_ghosts[0].atPoint);
    EXPECT_NEAR(g_ghosts[0].point.x, 30.0f - 0.6f * 5.0f, 1e-3f);
    EXPECT_NEAR(g_ghosts[0].point.y, 40.0f - 0.8f * 5.0f, 1e-3f);
    EXPECT_NEAR(g_ghosts[0].point.z, -1.0f - 45.0f, 1e-3f);
    // Critical: kind 2; highlighted with an axe, a range.
    view->viewFlags |= AV_CHAR_HIGHLIGHTED;
    g_ghosts.clear();
    hit = Impact(view, target, 0x1);
    EXPECT_TRUE(hit.critical);
    EXPECT_EQ(hit.range, 1000.0f);
    ASSERT_EQ(g_ghosts.size(), 1u);
    EXPECT_EQ(g_ghosts[0].flags & 0x4, 0x4u);
    // Silent: no sound, the spark still.
    g_hits.clear();
    g_ghosts.clear();
    AvCharGetActionHooks().showImpact(view, TARGET, 0x40000, 0);
    EXPECT_TRUE(g_hits.empty());
    EXPECT_EQ(g_ghosts.size(), 1u);
    // A target without a view: nothing.
    AvCharGetActionHooks().showImpact(view, 999, 0, 0);
    EXPECT_TRUE(g_hits.empty());
    for (HModel spark : sparks)
        HandleClose(spark);
}

TEST_F(AvCharLinkTest, AGhostWaitsForItsModelFileAndAModelLinkLinks) {
    CCharView * view = View(FIGHTER);
    const std::wstring sword = Put("link_sword");
    TestPreloadHold::Hold();
    view->AttachEffectGhost(sword.c_str(), 0, 0x10, 1.0f, 0);
    EXPECT_EQ(AvCharPendingGhosts(), 1u);
    for (int i = 0; i < 3; ++i)
        Frame(0.01f), AvCharUpdatePendingGhosts();
    EXPECT_TRUE(g_ghosts.empty());
    // The data arrives: the ghost comes on that frame, once.
    TestPreloadHold::Release();
    AvCharUpdatePendingGhosts();
    ASSERT_EQ(g_ghosts.size(), 1u);
    EXPECT_EQ(g_ghosts[0].agent, FIGHTER);
    EXPECT_EQ(g_ghosts[0].sequence, 0x10u);
    EXPECT_FALSE(g_ghosts[0].atPoint);
    EXPECT_EQ(AvCharPendingGhosts(), 0u);
    for (int i = 0; i < 3; ++i)
        AvCharUpdatePendingGhosts();
    EXPECT_EQ(g_ghosts.size(), 1u);

    // An effect model (mode 0x1) whose file names a link location is linked there instead. (The
    // ghost's model went: its file's data is asked for anew.)
    g_ghosts.clear();
    ModelPreloadShutdown();
    ModelFlushCaches();
    TestPreloadHold::Hold();
    view->AttachEffectModel(sword.c_str(), 0);
    EXPECT_EQ(AvCharPendingGhosts(), 1u);
    TestPreloadHold::Release();
    AvCharUpdatePendingGhosts();
    EXPECT_TRUE(g_ghosts.empty());
    EXPECT_EQ(ChildrenAt(view->model, HAND), 1u);

    // A view that goes takes its waiting ghosts along.
    const std::wstring part = Put("link_part_0");
    TestPreloadHold::Hold();
    view->AttachEffectGhost(part.c_str(), 0, 0x10, 1.0f, 0);
    EXPECT_EQ(AvCharPendingGhosts(), 1u);
    Remove(view);
    EXPECT_EQ(AvCharPendingGhosts(), 0u);
}

// A hit makes its target flinch over the running animation: slot 53 (54 in state 0x4000), longer
// and heavier for a critical hit; not with flag 0x10000, nor while down or dead.
TEST_F(AvCharLinkTest, AHitMakesItsTargetFlinch) {
    LoadModel("char_anim_armed");  // every keyed slot in the bow stance
    constexpr uint32_t NONE = AV_CHAR_SLOT_NONE, BOW_STANCE = 4;
    struct Row {
        const char * what;
        uint32_t     flags;  // of the impact
        uint32_t     state;
        uint32_t     anim;
        uint32_t     view;
        uint32_t     slot;
        int32_t      length, fadeIn, fadeOut;  // in the model's units of 10 microseconds
        float        weight;
    };
    const Row rows[] = {
        {"a plain hit", 0, 0, 0, 0, 53, 25000, 5000, 20000, 0.5f},
        {"a critical hit", 0x1, 0, 0, 0, 53, 40000, 10000, 30000, 0.8f},
        {"in state 0x4000", 0, AV_CHAR_STATE_4000, 0, 0, 54, 25000, 5000, 20000, 0.5f},
        {"critical in state 0x4000", 0x1, AV_CHAR_STATE_4000, 0, 0, 54, 40000, 10000, 30000, 0.8f},
        {"flag 0x10000", 0x10000 | 0x1, 0, 0, 0, NONE, 0, 0, 0, 0.0f},
        {"down", 0x1, 0, AV_ANIM_DOWN, 0, NONE, 0, 0, 0, 0.0f},
        {"dead", 0x1, 0, 0, AV_CHAR_DEAD, NONE, 0, 0, 0, 0.0f},
    };
    for (const Row & row : rows) {
        SCOPED_TRACE(row.what);
        Fresh();
        CCharView * attacker = View(FIGHTER);
        CCharView * target = View(TARGET);
        const ModelInstance * m = ModelFromHandle(target->model);
        // The views of every row share the model: the last row's overlay has run out.
        ASSERT_FALSE(m->flags & MODEL_FLAG_OVERLAY);
        target->data.stateFlags = row.state;
        target->animState |= row.anim;
        target->viewFlags |= row.view;
        AvCharGetActionHooks().showImpact(attacker, TARGET, row.flags, 0);
        ASSERT_EQ((m->flags & MODEL_FLAG_OVERLAY) != 0, row.slot != NONE);
        if (row.slot != NONE) {
            EXPECT_EQ(m->secondary.sequence->id, SlotId(row.slot, BOW_STANCE));
            EXPECT_EQ(m->blendDuration, row.length);
            EXPECT_EQ(m->fadeIn, row.fadeIn);
            EXPECT_EQ(m->fadeOut, row.fadeOut);
            EXPECT_FLOAT_EQ(m->blendFactor, row.weight);
        }
        Frame(0.5f);
    }
    // The fighters have no flinch: a hit shows none.
    LoadModel("char_link_fighter");
    CCharView * attacker = View(FIGHTER);
    CCharView * target = View(TARGET);
    AvCharGetActionHooks().showImpact(attacker, TARGET, 0x1, 0);
    EXPECT_FALSE(ModelFromHandle(target->model)->flags & MODEL_FLAG_OVERLAY);
}

// A hit reaction bound to an attack sounds when the attack lands, with the attacker's weapon
// class against the struck part's armour class and the reaction's kind; unbound it is silent.
TEST_F(AvCharLinkTest, AHitReactionSoundsTheAttackersWeaponAgainstTheStruckArmour) {
    Item(ITEM_0, AXE);
    CCharView * attacker = View(FIGHTER);
    CCharView * target = View(TARGET);
    AvCharEffect7(TARGET, FIGHTER, 1);
    Frame(0.01f);
    EXPECT_TRUE(g_reactions.empty());
    EXPECT_TRUE(target->viewFlags & AV_CHAR_ALERT);
    for (uint32_t kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        Fresh();
        attacker = View(FIGHTER);
        target = View(TARGET);
        attacker->SetAttackTiming(1.0f, 1.0f);
        Equip(attacker, 0, ITEM_0);
        AvCharAction3(FIGHTER, TARGET, 0);
        AvCharAction0(FIGHTER);
        AvCharEffect7(TARGET, FIGHTER, kind);
        Frame(0.01f);
        EXPECT_TRUE(g_reactions.empty()) << "before the hit";
        for (int i = 0; i < 300 && g_reactions.empty(); ++i)
            Frame(0.01f);
        ASSERT_EQ(g_reactions.size(), 1u);
        EXPECT_EQ(g_reactions[0].weaponClass, 1u);  // the axe's
        // The fighter's own model flags: no armour bits.
        EXPECT_EQ(g_reactions[0].armourClass, AvCharArmourClass(ModelGetFileFlags(target->model)));
        EXPECT_EQ(g_reactions[0].kind, kind);
        EXPECT_TRUE(attacker->viewFlags & AV_CHAR_ALERT);
        EXPECT_TRUE(target->viewFlags & AV_CHAR_ALERT);
    }
}

// The projectile message's ground ghost: the effect's model standing at the point on the ground of
// its plane, with the packed scale (at most 255) and value; an effect outside the table shows none.
TEST_F(AvCharLinkTest, AGroundGhostStandsOnTheGroundWithItsScaleAndValue) {
    uint32_t effect = 0;
    while (effect < CONST_EFFECT_NONE && !AvCharEffectFile(effect))
        ++effect;
    ASSERT_LT(effect, CONST_EFFECT_NONE);
    Keep("link_part_0", {AvCharEffectFile(effect)});
    struct Row {
        uint32_t scale, value2;
        uint32_t wantScale;
    };
    for (const Row & row : {Row{3, 7, 3}, Row{300, 0x1FF, 255}}) {
        g_ghosts.clear();
        AgPosition point = {};
        point.x = 120.0f;
        point.y = -40.0f;
        point.plane = 2;
        AvCharEffect10(&point, 5, effect, row.scale, row.value2);
        ASSERT_EQ(g_ghosts.size(), 1u);
        const AvCharGhostRequest & ghost = g_ghosts[0];
        EXPECT_EQ(g_ghostFiles[g_ghostFiles.size() - 1], Name(AvCharEffectFile(effect)));
        EXPECT_TRUE(ghost.atPoint);
        EXPECT_EQ(ghost.agent, 0u);  // the view of no particular character
        EXPECT_EQ(ghost.point.x, 120.0f);
        EXPECT_EQ(ghost.point.y, -40.0f);
        EXPECT_EQ(ghost.point.z, 0.0f);  // the stand-in's ground
        EXPECT_EQ(ghost.value2, row.wantScale);
    }
    CTestLogLines log(true);
    g_ghosts.clear();
    const AgPosition point = {};
    AvCharEffect10(&point, 5, CONST_EFFECT_NONE + 1, 1, 1);
    EXPECT_TRUE(g_ghosts.empty());
    EXPECT_TRUE(log.Has("Effect " + std::to_string(CONST_EFFECT_NONE + 1) + " unknown"));
}

// Into the water: the highlighted character's splash (following it) and ripple (registered under
// its agent, its sequence by whether it was moving) of the map's water kind; others none.
TEST_F(AvCharLinkTest, WaterEntrySplashesByTheWaterKindForTheHighlightedCharacter) {
    constexpr uint32_t SPLASHES[4] = {0, 0x0100A922, 0x0101233E, 0};
    constexpr uint32_t RIPPLES[4] = {0, 0x0100A786, 0x0101233D, 0x010234AD};
    KeepWater();
    for (uint32_t kind = 0; kind < 4; ++kind)
        for (uint32_t way = 0; way < 3; ++way) {  // not highlighted, standing, moving
            SCOPED_TRACE("kind " + std::to_string(kind) + " way " + std::to_string(way));
            Fresh();
            CCharView * view = View(FIGHTER);
            view->position.z = 0.0f;
            MapDevSetWater(NO_WATER, kind);
            Frame(0.01f);
            view->SetHighlighted(way != 0);
            // What the movement slot of the frame before holds.
            if (way == 2)
                view->animState |= AV_ANIM_MOVING;
            MapDevSetWater(-10.0f, kind);
            Frame(0.01f);
            ASSERT_TRUE(view->viewFlags & AV_CHAR_IN_WATER);
            std::vector<std::wstring> want;
            if (way != 0 && SPLASHES[kind])
                want.push_back(Name(SPLASHES[kind]));
            if (way != 0 && RIPPLES[kind])
                want.push_back(Name(RIPPLES[kind]));
            ASSERT_EQ(g_ghostFiles, want);
            for (size_t i = 0; i < g_ghosts.size(); ++i) {
                const AvCharGhostRequest & ghost = g_ghosts[i];
                EXPECT_FALSE(ghost.atPoint);
                EXPECT_TRUE(ghost.follows);
                EXPECT_EQ(ghost.agent, FIGHTER);
                const bool ripple = g_ghostFiles[i] == Name(RIPPLES[kind]);
                EXPECT_EQ((ghost.flags & AV_GHOST_FLAG_WATER) != 0, ripple);
                if (ripple) {
                    EXPECT_EQ(ghost.sequence, way == 2 ? AV_CHAR_SEQ_WADE : AV_CHAR_SEQ_STILL_WATER);
                    EXPECT_EQ(ghost.time, AV_GHOST_FOREVER);
                }
            }
        }
}

// The ripple is the ghost registered for the agent: it plays the wading sequence while the
// character moves and the still one while it stands, and ends when the character leaves the
// water, and when its view goes while in the water.
TEST_F(AvCharLinkTest, TheWadingRippleFollowsThePaceAndEndsOutOfTheWaterAndWithItsView) {
    AvCharSetLinkHooks({});
    LoadModel("char_anim_unarmed");  // it walks
    KeepWater();
    ModelRenderList list;
    auto frame = [&] {
        Frame(0.01f);
        AvGhostDraw(&list, 0.01f);
        list.clear();
    };
    auto playing = [](const CGhost * ghost) { return ModelFromHandle(ghost->model)->primary.sequence->id; };
    CCharView * view = View(FIGHTER);
    view->position.z = 0.0f;
    view->facing = {1.0f, 0.0f};
    view->SetHighlighted(true);
    MapDevSetWater(-10.0f, 1);
    frame();
    CGhost * ripple = AvGhostFind(FIGHTER);
    ASSERT_NE(ripple, nullptr);
    EXPECT_EQ(playing(ripple), AV_CHAR_SEQ_STILL_WATER);
    // The frame's movement step, as the agent's velocity gives it.
    view->velocity = {100.0f, 0.0f, 0.0f};
    AvCharAnimMovementStep(view);
    EXPECT_EQ(view->slot, 17);
    EXPECT_EQ(playing(ripple), AV_CHAR_SEQ_WADE);
    view->velocity = {};
    AvCharAnimMovementStep(view);
    EXPECT_EQ(playing(ripple), AV_CHAR_SEQ_STILL_WATER);
    for (bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "the view goes" : "out of the water");
        MapDevSetWater(-10.0f, 1);
        frame();
        ASSERT_NE(AvGhostFind(FIGHTER), nullptr);
        if (removed)
            Remove(view);
        else
            MapDevSetWater(NO_WATER, 1);
        frame();
        frame();
        EXPECT_EQ(AvGhostFind(FIGHTER), nullptr);
    }
    EXPECT_EQ(AvGhostsLive(), 0u);
    AvGhostShutdown();
}

// The NPC marker of a number in the look the character info's flags choose (0x40 the second,
// else 0x80 the third), one at a time, marking the view for the name tags while it shows.
TEST_F(AvCharLinkTest, NpcMarkersTakeTheLookOfTheCharactersInfo) {
    for (uint32_t n = 0; n < CONST_NPC_BANGS; ++n) {
        const ConstNpcBang * bang = ConstGetNpcBang(n);
        Keep("link_part_0", {bang->files[0], bang->files[1], bang->files[2]});
    }
    constexpr uint32_t MARKED = 0x4;  // the selection mask of marked characters
    AvManagerSetTagMaskA(MARKED);
    const uint32_t rows[][2] = {{0, 0}, {0x40, 1}, {0x80, 2}, {0xC0, 1}};
    for (const auto & [info, look] : rows) {
        SCOPED_TRACE(info);
        Fresh();
        CCharView * view = View(FIGHTER, 0, info);
        for (uint32_t marker : {1u, 1u, 2u}) {
            AvCharShowNpcMarker(FIGHTER, marker);
            const auto links = Links(view);
            ASSERT_EQ(links.size(), 1u);
            EXPECT_EQ(links[0]->kind, 3u);
            EXPECT_EQ(links[0]->key, marker);
            EXPECT_EQ(links[0]->points[0], 0x8EBFu);
            EXPECT_EQ(FileOf(links[0]->models[0]), Name(ConstGetNpcBang(marker)->files[look]));
            EXPECT_TRUE(view->viewFlags & AV_CHAR_NPC_MARKER);
            EXPECT_TRUE(view->flags & AV_VIEW_TAG_MASK_A);
        }
        {
            CTestLogLines log(true);
            AvCharShowNpcMarker(FIGHTER, CONST_NPC_BANGS);
            EXPECT_TRUE(log.Has("NPC marker " + std::to_string(CONST_NPC_BANGS) + " unknown"));
            ASSERT_EQ(Links(view).size(), 1u);
            EXPECT_EQ(Links(view)[0]->key, 2u);
        }
        AvCharHideNpcMarker(FIGHTER);
        EXPECT_TRUE(Links(view).empty());
        EXPECT_FALSE(view->viewFlags & AV_CHAR_NPC_MARKER);
        EXPECT_FALSE(view->flags & AV_VIEW_TAG_MASK_A);
    }
    // Without a character view: nothing.
    AvCharShowNpcMarker(999, 1);
    AvCharHideNpcMarker(999);
    AvManagerSetTagMaskA(0);
}

TEST_F(AvCharLinkTest, RandomEquipsBundlesEffectsAndLinksLeaveNothingBehind) {
    std::vector<std::wstring> names;
    for (int i = 0; i < 20; ++i)
        names.push_back(Put("link_part_" + std::to_string(i)));
    names.push_back(Put("link_sword"));
    names.push_back(Put("effects"));
    names.push_back(Name(0x01777777));  // never there
    const uint32_t seed = 187;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    RandSeed(seed, seed);
    auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
    const uint32_t types[] = {0, SWORD, AXE, TWO_HANDED, BOW, STAFF, OFF_HAND, 26, 27, 28, 32, 35, 36, 42, 46, 99, 255};
    for (uint32_t id = 1; id <= 8; ++id)
        Item(ITEM_0 + id, types[id % std::size(types)]);
    std::vector<CCharView *> views = {View(FIGHTER), View(TARGET)};
    for (uint32_t n = 0; n < CONST_NPC_BANGS; ++n)
        for (uint32_t k = 0; k < 2; ++k)
            Keep("link_part_" + std::to_string(n), {ConstGetNpcBang(n)->files[k]});
    for (int n = 0; n < 50000; ++n) {
        CCharView * view = views[pick(2)];
        switch (pick(14)) {
        case 11:
            if (pick(3))
                view->ShowNpcMarker(pick(CONST_NPC_BANGS + 2));
            else
                view->ClearNpcMarker();
            break;
        case 12: {
            // A ground ghost at a point of any plane, of any effect; now and then a point refused.
            AgPosition point = {};
            point.x = pick(20) ? float(pick(2000)) - 1000.0f : std::numeric_limits<float>::quiet_NaN();
            point.y = float(pick(2000)) - 1000.0f;
            point.plane = uint32_t(rng());
            AvCharEffect10(&point, rng(), pick(4) ? rng() % 2200 : rng(), rng() % 400, rng());
            break;
        }
        case 0:
            Item(ITEM_0 + 1 + pick(8), types[pick(std::size(types))], pick(2) != 0);
            break;
        case 1:
            Equip(view, pick(10), pick(4) ? ITEM_0 + pick(10) : 0);
            break;
        case 2:
            view->data.stateFlags = pick(2) ? uint32_t(rng()) & 0x7FFF8000 : pick(8) << 16 | pick(4) << 24;
            pick(2) ? view->ApplyBundle() : view->ApplySheathed();
            break;
        case 3:
            view->AttachEffectFile(AvCharEffectFile(rng() % 2200), rng());
            break;
        case 4:
            view->AttachLink(pick(AV_LINK_KINDS), pick(3), names[pick(uint32_t(names.size()))].c_str(),
                             float(pick(4)) * 0.5f, pick(4));
            break;
        case 5:
            view->DetachLink(pick(AV_LINK_KINDS), pick(3));
            break;
        case 6:
            view->DetachAllLinks(pick(2) != 0, pick(12));
            break;
        case 7:
            AvCharGetActionHooks().showImpact(view, views[pick(2)]->agent, rng(), rng() % 4000);
            break;
        case 8:
            view->AttachEffectGhost(names[pick(uint32_t(names.size()))].c_str(), rng(), rng(), float(pick(3)), rng());
            break;
        case 9:
            if (pick(50) == 0) {
                const size_t i = pick(2);
                const AgentId agent = views[i]->agent;
                Remove(views[i]);
                views[i] = View(agent);
            }
            break;
        case 10:
            if (pick(200) == 0) {
                const uint32_t id = FileNameToId(names[pick(uint32_t(names.size()))].c_str());
                FileArchiveDelete(nullptr, id);
            }
            break;
        default:
            Frame(float(pick(20)) * 0.01f);
            AvCharUpdatePendingGhosts();
            break;
        }
    }
    EXPECT_GT(AvCharLinksLive() + g_ghosts.size(), 0u);
}
