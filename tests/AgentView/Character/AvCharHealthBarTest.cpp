// The health bar over real character views drawn through the recorder's device: its rebuilds and
// vertices, the colours of names, rings and teams, the title in the name tag, the selection
// filter over allegiances, masks, death and instance kinds, and the bar's vertices for
// tools/agent_view_check.py (OV_AV_BAR_DIR).
#include "AgentView/Objects/AvGadgetItemFixture.h"
#include "AgentView/Character/AvCharBar.h"
#include "AgentView/Actions/AvCharEffect.h"
#include "AgentView/AvUtil.h"
#include "Client/Character/CharCli.h"
#include "Client/Mission/MsCliContext.h"
#include "Const/ConstColor.h"
#include "Const/ConstMission.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

#include "Support/TestLog.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// NPC is the view nearly every test works on. PLAYER is made by the title case alone, yet
// EdgeCases destroys both after each case.
constexpr AgentId  NPC = 30, PLAYER = 31;
constexpr uint32_t PLAYER_NUMBER = 4;
// Position and two sets of texture coordinates, the shifted bit being the second set. This must
// match the layout of AvCharBarVertex, because Read has the geometry write straight into an array
// of them.
constexpr GrFvfCode BAR_FORMAT = GR_FVF_POSITION | GR_FVF_TEX0 | (GR_FVF_TEX0 << 1);

using Vertices = std::array<AvCharBarVertex, AV_CHAR_BAR_VERTICES>;

// The bar's vertices as the back end would take them from its geometry.
Vertices Read(HGrDynaset dynaset) {
    Vertices out{};
    auto * geometry = static_cast<CIGrDynGeometry *>(GrGeometryFromHandle(dynaset));
    EXPECT_EQ(geometry->VertexCount(), AV_CHAR_BAR_VERTICES);
    // Sized from the geometry's own index count, so a wrong count shows up in the comparison with
    // the expected list below.
    std::vector<uint16_t> indices(geometry->IndexCount());
    uint32_t transformed = 0;
    geometry->OutputVertices(AV_CHAR_BAR_VERTICES, out.data(), BAR_FORMAT, uint32_t(indices.size()), indices.data(),
                             nullptr, nullptr, &transformed, 0);
    // Four separate quads of four vertices, two triangles each. Quad q starts at vertex 4q and
    // uses the corners 0, 2, 1 and 1, 2, 3, which makes 24 indices over 16 vertices. In order they
    // are the filled part's left end, its middle, its right end, and the empty rest.
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7, 8, 10, 9, 9, 10, 11, 12, 14, 13,
                                              13, 14, 15}));
    return out;
}

// The first map of the tables with team colours.
uint32_t TeamColourMap() {
    for (uint32_t map = 0; map < CONST_MAP_NONE; ++map)
        if (ConstGetMission(map)->flags & 0x40000)
            return map;
    // Returned when no map carries the flag, so the caller has to test for it before using the
    // result as a map.
    return CONST_MAP_NONE;
}

// Scales each colour channel by 192/256, rounding down, and leaves alpha as it is: 0xA0 becomes
// 0x78, and 0xFF becomes 0xBF.
uint32_t Darkened(uint32_t argb) {
    uint32_t out = argb & 0xFF000000;
    for (uint32_t shift : {0u, 8u, 16u})
        out |= ((argb >> shift & 0xFF) * 192 / 256) << shift;
    return out;
}

} // namespace

// Lets a test set the instance, change the NPC's health and find the result among the models of
// the last frame. The drawn models are known only after a frame has run, so Health runs one
// itself, while a test that changes flags directly must call Frames before it looks for the bar.
class AvCharHealthBar : public CAvGadgetItemFixture {
public:
    // The map facts the views read, as at the agent view's start.
    static void Instance(uint32_t kind, uint32_t map = 0) {
        // The context is filled before the hooks are set up, so that they start from the new kind
        // and map.
        MsCliGetContext()->instanceKind = kind;
        MsCliGetContext()->mapId = map;
        AvMapHooksInit();
    }
    // The models the view drew in the last frame.
    static std::vector<HGrModel> DrawnBy(const CAgentView * view) {
        // All views share one list of drawn models, and each view holds only its range in it. The
        // handles are borrowed from that list and are not closed here.
        const ModelRenderList & drawn = AvManagerDrawnModels();
        return {drawn.begin() + view->modelFirst, drawn.begin() + view->modelFirst + view->modelCount};
    }
    // The drawn bar of the view, or null.
    static HGrModel DrawnBar(const CCharView * view) {
        // The bar is recognised by the geometry of its first part and not by its place in the
        // list, so the character's model and the marker are passed over.
        const GrIdObject * bar = GrGeometryFromHandle(view->healthBar.Geometry());
        for (HGrModel model : DrawnBy(view))
            if (GrModelObjectGetPartGeometry(model, 0) == bar)
                return model;
        return nullptr;
    }
    // The record and the view's copy at once, as the bar-value setter does.
    void Health(float value) {
        // Acts on NPC whatever view the test holds. The frame that follows is what takes the new
        // value into the bar, so each call gives the bar one chance to rebuild.
        AvCharSetBarNow(NPC, 1, value);
        Frames(1, 0.02f);
    }
};

// Edge cases of the bar, the colours, the selection mask and the title, each on a fresh scene.
TEST_F(AvCharHealthBar, EdgeCases) {
    struct Case {
        const char * what;
        std::function<void(AvCharHealthBar *)> run;
    };
    const Case cases[] = {
        {"a fraction of 0.004 after 0.0 rebuilds nothing; reaching exactly 0 always does",
         [](AvCharHealthBar * t) {
             CCharView * view = t->Fresh(NPC);
             t->Health(0.0f);
             ASSERT_NE(DrawnBar(view), nullptr);
             const uint32_t builds = view->healthBar.Builds();
             const Vertices empty = Read(view->healthBar.Geometry());
             // A step of 0.004 is too small for a rebuild and one of 0.007 is large enough. The
             // stored fraction therefore stays at 0.0 here, and the next value is measured from
             // 0.0 and not from 0.004.
             t->Health(0.004f);
             EXPECT_EQ(view->healthBar.Builds(), builds);
             EXPECT_EQ(view->healthBar.Fraction(), 0.0f);
             EXPECT_EQ(std::memcmp(Read(view->healthBar.Geometry()).data(), empty.data(), sizeof empty), 0);
             t->Health(0.007f);
             EXPECT_EQ(view->healthBar.Builds(), builds + 1);
             t->Health(0.003f);
             EXPECT_EQ(view->healthBar.Builds(), builds + 1);  // 0.004 from the last one built
             t->Health(0.0f);
             EXPECT_EQ(view->healthBar.Builds(), builds + 2);  // exactly 0, from 0.007
             EXPECT_EQ(view->healthBar.Fraction(), 0.0f);
         }},
        {"the bar at 0.01 has end pieces of 0.005 and no middle",
         [](AvCharHealthBar * t) {
             CCharView * view = t->Fresh(NPC);
             t->Health(0.01f);
             ASSERT_NE(DrawnBar(view), nullptr);
             const Vertices v = Read(view->healthBar.Geometry());
             // The bar is 27 units long and centred on 0, so a fraction f ends at f * 27 - 13.5.
             // For 0.01 the fill ends at -13.23, and its two end pieces meet halfway, at -13.365.
             const float end = 0.005f * 27.0f - 13.5f, fill = 0.01f * 27.0f - 13.5f;
             EXPECT_FLOAT_EQ(v[0].position[1], -13.5f);
             EXPECT_FLOAT_EQ(v[1].position[1], end);
             // The middle piece shrinks to no width but keeps its four vertices, so the vertex and
             // index counts are the same at any fraction.
             EXPECT_FLOAT_EQ(v[5].position[1] - v[4].position[1], 0.0f);
             EXPECT_FLOAT_EQ(v[8].position[1], end);
             EXPECT_FLOAT_EQ(v[9].position[1], fill);
             EXPECT_FLOAT_EQ(v[13].position[1], 13.5f);
             // The right end's picture is the texture's right end.
             EXPECT_FLOAT_EQ(v[9].uv[0], (0.995f * 252.0f + 2.0f) / 256.0f + 0.005f * 252.0f / 256.0f);
         }},
        {"a dead character in a team battle shows its team colour darkened to 192/256",
         [](AvCharHealthBar * t) {
             const uint32_t map = TeamColourMap();
             ASSERT_NE(map, CONST_MAP_NONE);
             // Replaces the kind 2 set by the loop, as the team colours need both this kind and a
             // map with the flag.
             Instance(1, map);
             CCharView * view = t->Fresh(NPC);
             view->shared->team = 2;
             EXPECT_EQ(view->GetNameColour(false), ConstGetTeamColor(2));
             AvCharEffect18(NPC, AV_CHAR_STATE_DEAD);
             t->Frames(2, 0.02f);
             // The darkened colours below depend on this flag; the same call gave the plain team
             // colour while the character was alive.
             ASSERT_TRUE(view->viewFlags & AV_CHAR_DEAD);
             EXPECT_EQ(view->GetNameColour(false), Darkened(ConstGetTeamColor(2)));
             EXPECT_EQ(view->GetNameColour(true), Darkened(ConstGetTeamColor2(2)));
             AvHighlight ring = {};
             view->GetHighlight(1, &ring);
             // The ring takes the darkened name colour but replaces its alpha with 0xC0.
             EXPECT_EQ(ring.color, (Darkened(ConstGetTeamColor(2)) & 0xFFFFFF) | 0xC0000000);
             EXPECT_EQ(ring.ringKind, 1u);
             // Beyond the team table: the neutral grey, with a line.
             CTestLogLines log;
             // The character is still dead, yet the grey comes out undarkened: darkened it would
             // be 0xFF787878. The log is opened just before, so the line counted belongs to this
             // one lookup.
             view->shared->team = CONST_TEAM_COLORS + 1;
             EXPECT_EQ(view->GetNameColour(false), 0xFFA0A0A0);
             EXPECT_EQ(log.Lines().size(), 1u);
         }},
        {"a mask without allegiance bits accepts only directly accepted characters",
         [](AvCharHealthBar * t) {
             CCharView * view = t->Fresh(NPC);
             // 0xDB holds the six allegiance bits 0x1, 0x2, 0x8, 0x10, 0x40 and 0x80. The bits
             // between them, 0x4 and 0x20, belong to direct acceptance, as does 0x100.
             const uint32_t noAllegiance = 0xFFFFFFFF & ~0xDBu;
             for (uint32_t allegiance = 1; allegiance <= 6; ++allegiance) {
                 view->allegiance = allegiance;
                 view->viewFlags &= ~0x2u;
                 EXPECT_FALSE(view->CanSelect(noAllegiance & ~0x4u, nullptr)) << allegiance;
                 view->viewFlags |= 0x2;  // the NPC marker shown: accepted directly by 0x4
                 EXPECT_EQ(view->CanSelect(0x4, nullptr), true) << allegiance;
             }
         }},
        {"the title is given only while the instance kind is 0",
         [](AvCharHealthBar *) {
             const uint32_t rank[2] = {0, 3};
             // The character client is given the track, the player, its agent and its title before
             // the view is recreated under the player's identity, which is the base constant plus
             // the player number.
             CharCliOnTitleTrackAdd(2, rank, nullptr);
             const uint32_t info[8] = {0, 0, 0, Word(1, 0, 0, 3), 0x8, PROFESSION, 0, 0};
             CharCliOnPlayerAdd(PLAYER_NUMBER, PLAYER, info, L"Brannoc");
             CharacterAgent(PLAYER, CHARCLI_IDENTITY_PLAYER + PLAYER_NUMBER);
             CharCliOnPlayerTitle(PLAYER_NUMBER, 2);
             AvRecreateCharView(PLAYER, CHARCLI_IDENTITY_PLAYER + PLAYER_NUMBER, PLAYER_NUMBER);
             CCharView * view = AvCharFindView(PLAYER);
             ASSERT_NE(view, nullptr);
             for (uint32_t kind : {0u, 1u, 2u}) {
                 // Written without setting up the map hooks again: the title has to follow the
                 // context's current kind, on the same view.
                 MsCliGetContext()->instanceKind = kind;
                 AvNameTag tag = {};
                 // The text starts as null, so a pointer found there afterwards was put there by
                 // GetNameTag.
                 AvNameText text = {nullptr, 1, 1};
                 view->GetNameTag(&tag, &text);
                 EXPECT_NE(tag.name, nullptr);
                 EXPECT_EQ(tag.nearColor, (tag.color & 0xFFFFFF) | 0xC0000000);
                 EXPECT_EQ(text.text != nullptr, kind == 0) << kind;
                 if (kind == 0) {
                     const uint32_t c = tag.color;
                     // The title is drawn in the name's colour at three quarters of each channel
                     // with the alpha kept, so 0xA0 gives 0x78.
                     EXPECT_EQ(text.color, (c & 0xFF000000) | ((c >> 16 & 0xFF) * 3 / 4) << 16 |
                                               ((c >> 8 & 0xFF) * 3 / 4) << 8 | (c & 0xFF) * 3 / 4);
                 }
             }
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts in kind 2, because a case may leave another kind behind and no bar is
        // drawn in kind 0.
        Instance(2);
        c.run(this);
        // An ASSERT that fails inside a case returns from its lambda only, so this clean-up still
        // runs and the next case starts without old views.
        AvDestroyCharView(NPC);
        AvDestroyCharView(PLAYER);
    }
}

// The bar draws over the head, facing the camera, wide and with the marker while targeted, and
// not at all for the own character, the dead or in instances of kind 0.
TEST_F(AvCharHealthBar, DrawnOverTheHeadWhereItShows) {
    CCharView * view = Fresh(NPC);
    Frames(1, 0.02f);
    EXPECT_EQ(DrawnBar(view), nullptr);  // full health, not selected
    Health(0.5f);
    HGrModel bar = DrawnBar(view);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(view->healthBar.Mode(), 0u);
    const GrMatrix4x3 * m = GrModelObjectGetSlotMatrix(bar, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->m[0][3], view->position.x);
    EXPECT_FLOAT_EQ(m->m[1][3], view->position.y);
    // Up is -z, so the height and the gap of 16 units above the head are both subtracted.
    EXPECT_FLOAT_EQ(m->m[2][3], view->position.z - view->Height() - 16.0f);
    // The camera looks along +x: the bar's length runs across it.
    const Vec2 c = AvGetCameraDir2D();
    // The second column is where the bar's length axis points. It is the camera direction turned
    // by a right angle: a camera looking along (1, 0) gives (0, -1).
    EXPECT_FLOAT_EQ(m->m[0][1], c.y);
    EXPECT_FLOAT_EQ(m->m[1][1], -c.x);
    EXPECT_EQ(GrModelTestPart(bar, 0).argb, view->GetNameColour(false));
    EXPECT_EQ(DrawnBy(view).size(), 2u);  // the model and the bar

    AvViewSetTargeted(view, true);
    Frames(1, 0.02f);
    // Fetched again after every frame, since the handle comes from the list of the frame before.
    bar = DrawnBar(view);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(view->healthBar.Mode(), 1u);
    // The targeted bar is enlarged 2.25 times; the sign is negative because up is -z in the world.
    EXPECT_FLOAT_EQ(GrModelObjectGetSlotMatrix(bar, 0)->m[2][2], -2.25f);
    EXPECT_EQ(DrawnBy(view).size(), 3u);  // and the marker
    AvViewSetTargeted(view, false);

    // Health is still 0.5, which would show the bar. Each of the three reasons for hiding it is
    // set on its own and the first two are undone again, so that every missing bar has a single
    // cause.
    view->viewFlags |= AV_CHAR_OWN;
    Frames(1, 0.02f);
    EXPECT_EQ(DrawnBar(view), nullptr);
    view->viewFlags &= ~AV_CHAR_OWN;
    Instance(0);
    Frames(1, 0.02f);
    EXPECT_EQ(DrawnBar(view), nullptr);
    Instance(2);
    AvCharEffect18(NPC, AV_CHAR_STATE_DEAD);
    Frames(2, 0.02f);
    EXPECT_EQ(DrawnBar(view), nullptr);
}

// The device receives the bar as a part of dynamic geometry, as the in-game view draws the list.
TEST_F(AvCharHealthBar, TheDeviceDrawsTheBar) {
    CCharView * view = Fresh(NPC);
    Health(0.5f);
    ASSERT_NE(DrawnBar(view), nullptr);
    const std::vector<HGrModel> models = DrawnBy(view);
    // Drops what the frames run by Health recorded, so the counts below cover this one draw.
    m_recorder.Clear();
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 0.8f, 20000.0f, 4.0f / 3.0f);
    GrTransformLookAt(GR_TRANSFORM_VIEW, AvGetCameraEye(), view->position, {0.0f, 0.0f, -1.0f});
    // The models take the camera's matrices at this call. The transforms can therefore be popped
    // before the render, which leaves the stacks as they were.
    GrModelsBindView(uint32_t(models.size()), models.data());
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrDeviceRenderModels(m_device, uint32_t(models.size()), models.data(), 0);
    GrDevicePresent(m_device);
    char bar[16];
    // The leading space is skipped again where the text is searched. There the id stands between
    // "geometry=" and a space, so that id 1 is not found in 12.
    std::snprintf(bar, sizeof bar, " %u", GrGeometryFromHandle(view->healthBar.Geometry())->Id());
    size_t parts = 0, barParts = 0;
    // Each part a record of the batch line: the model's and the bar's.
    const std::string text = m_recorder.Text();
    for (size_t at = text.find("_PART "); at != std::string::npos; at = text.find("_PART ", at + 1)) {
        ++parts;
        // Records are divided by " | "; the last one has no divider after it and runs to the end
        // of the text.
        const size_t end = text.find(" | ", at);
        const std::string record = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // The 14 characters before "_PART " must spell BATCH_GEOMETRY, so parts of other kinds
        // count in parts but not here.
        barParts += text.compare(at - 14, 14, "BATCH_GEOMETRY") == 0 &&
                    record.find(std::string(" geometry=") + (bar + 1) + " ") != std::string::npos;
    }
    EXPECT_EQ(parts, 2u) << m_recorder.Text();
    EXPECT_EQ(barParts, 1u) << m_recorder.Text();
}

// Every allegiance under every mask bit alone and in pairs, dead and alive, in instances of kinds
// 0 and 1, against the filter's tests written out in their order.
TEST_F(AvCharHealthBar, SelectionFilterFollowsTheOrderOfItsTests) {
    // The filter's steps, one by one.
    auto expected = [](uint32_t a, uint32_t mask, bool dead, uint32_t info, uint32_t viewFlags, uint32_t state,
                       bool player, float * weight) {
        *weight = 0.0f;
        // Comes before everything else, so not even a directly accepted character passes with this
        // bit.
        if (info & 0x10000)
            return false;
        // Direct acceptance replaces only the allegiance test; the tests for death and
        // highlighting below still apply.
        const bool direct = (mask & 0x100 && player) || (mask & 0x20 && info & 0x10) || (mask & 0x4 && viewFlags & 0x2);
        if (!direct) {
            if (!(mask & 219))
                return false;
            // Indexed by allegiance, with entry 0 unused. The range is checked before the table is
            // read, so allegiances 0 and 7 can pass only by direct acceptance.
            const uint32_t needs[] = {0, 0x1, 0x2, 0x8, 0x10, 0x40, 0x80};
            if (a < 1 || a > 6 || !(mask & needs[a]))
                return false;
        }
        if (dead) {
            if (!(info & 0x8))
                return false;
            // One refusing bit for each allegiance of the dead, 0x1F800 being all six together.
            // For example, mask 0x2008 accepts a living character of allegiance 3 through 0x8 but
            // refuses a dead one through 0x2000.
            const uint32_t dying[] = {0, 0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000};
            if (mask & 0x1F800 && a >= 1 && a <= 6 && mask & dying[a])
                return false;
            if (state & 0x4 && mask & 0x20000)
                return false;
            if (mask & 0x4000000)
                *weight = 1.0f;
        } else {
            // The same scheme for the living, six bits further up, so a mask can refuse an
            // allegiance alive and still accept it dead.
            const uint32_t living[] = {0, 0x40000, 0x80000, 0x100000, 0x200000, 0x400000, 0x800000};
            if (mask & 0xFC0000 && a >= 1 && a <= 6 && mask & living[a])
                return false;
        }
        if (mask & 0x2000000 && viewFlags & AV_CHAR_HIGHLIGHTED)
            return false;
        // Sets the weight without refusing anyone, and independently of the weight given to the
        // dead.
        if (mask & 0x8000000 && a == 6)
            *weight = 1.0f;
        return true;
    };
    CCharView * view = Fresh(NPC);
    // No bits, the allegiance bits, and all bits; then each of the 28 bits alone, with allegiance
    // 3's bit, and with those of 1 and 6. The added bits let characters through the allegiance
    // test, so that the later refusals are reached. That makes 87 masks.
    std::vector<uint32_t> masks = {0, 219, 0xFFFFFFFF};
    for (uint32_t i = 0; i < 28; ++i) {
        masks.push_back(1u << i);
        masks.push_back(1u << i | 0x8);
        masks.push_back(1u << i | 0x1 | 0x80);
    }
    size_t accepted = 0, cases = 0;
    for (uint32_t kind : {0u, 1u}) {
        // The expected result takes no kind, so the filter has to answer alike in both.
        Instance(kind);
        for (uint32_t a = 0; a <= 7; ++a) {
            for (bool dead : {false, true}) {
                for (uint32_t variant = 0; variant < 4; ++variant) {
                    // Variant 0 is plain; 1 has info 0x8 and the marker flag; 2 has info 0x18, the
                    // highlight and state 0x4; 3 has info 0x10000 and must always be refused.
                    const uint32_t info = variant == 1 ? 0x8u : variant == 2 ? 0x10u | 0x8u : variant == 3 ? 0x10000u : 0u;
                    const uint32_t flags = (variant & 1 ? 0x2u : 0u) | (variant == 2 ? AV_CHAR_HIGHLIGHTED : 0u);
                    const uint32_t state = variant >= 2 ? 0x4u : 0u;
                    view->allegiance = a;
                    view->infoFlags = info;
                    // Only the bits under test are replaced. No frame runs between this and
                    // CanSelect, so nothing recomputes the flags in between.
                    view->viewFlags = (view->viewFlags & ~(0x2u | AV_CHAR_HIGHLIGHTED | AV_CHAR_DEAD)) | flags |
                                      (dead ? AV_CHAR_DEAD : 0u);
                    view->data.stateFlags = state;
                    for (uint32_t mask : masks) {
                        // The filter gives weights of 0 or 1, so a weight left unwritten shows up
                        // as -1. Weights are compared for accepted characters only.
                        float want = -1.0f, got = -1.0f;
                        const bool result = expected(a, mask, dead, info, flags, state, false, &want);
                        ASSERT_EQ(view->CanSelect(mask, &got), result)
                            << "kind " << kind << " allegiance " << a << " dead " << dead << " variant " << variant
                            << " mask " << std::hex << mask;
                        if (result) {
                            EXPECT_EQ(got, want) << std::hex << mask;
                        }
                        accepted += result;
                        ++cases;
                    }
                }
            }
        }
    }
    std::printf("selection filter: %zu of %zu cases accepted\n", accepted, cases);
    // Of the 11136 cases more than 556 must be accepted, so the test cannot pass on refusals
    // alone.
    EXPECT_GT(accepted, cases / 20);
    view->viewFlags &= ~AV_CHAR_DEAD;
}

// GoogleTest skips a test with this prefix unless disabled tests are asked for. This one writes
// the bar's vertices to a file and needs the folder in the environment.
TEST_F(AvCharHealthBar, DISABLED_Vertices) {
    const char * folder = std::getenv("OV_AV_BAR_DIR");
    ASSERT_NE(folder, nullptr);
    std::ofstream dump(std::filesystem::path(folder) / "bar.txt", std::ios::binary);
    CCharView * view = Fresh(NPC);
    // A full bar shows only on a selected character.
    for (bool targeted : {false, true}) {
        AvViewSetTargeted(view, targeted);
        for (float fraction : {1.0f, 0.5f, 0.01f, 0.0f}) {
            // Untargeted, a full bar is not drawn and the assertion below would fail, so the file
            // has seven lines: three untargeted and four targeted.
            if (fraction == 1.0f && !targeted)
                continue;
            Health(fraction);
            ASSERT_NE(DrawnBar(view), nullptr);
            // Each line holds the fraction, the mode and then 16 vertices of seven numbers. The
            // numbers are hexadecimal floats, which lose no bits, and the stream returns to its
            // default format so that the next fraction is written in decimal.
            dump << fraction << ' ' << view->healthBar.Mode();
            for (const AvCharBarVertex & v : Read(view->healthBar.Geometry()))
                for (float x : {v.position[0], v.position[1], v.position[2], v.uv[0], v.uv[1], v.uv2[0], v.uv2[1]})
                    dump << ' ' << std::hexfloat << x << std::defaultfloat;
            dump << '\n';
        }
    }
}
