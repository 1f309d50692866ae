// Children at link locations: linking and unlinking, what children follow, their placement in the
// parent's bone pass, the frame with children, the key-point queries and the models triggers spawn.
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrCloudInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlImpostorInt.h"
#include "Engine/Model/MdlLink.h"
#include "Engine/Model/MdlLoadFixture.h"
#include "Engine/Model/MdlTrigger.h"
#include "Engine/Model/MdlView.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Covers how children hang on a parent's link table: what a link changes, where the child ends up,
// and when it is let go. MdlLinks stores small model images, edits the cached records ModelLoad
// returns, and then builds instances from them, so each edit must come before the ModelCreate that
// is meant to see it. Tests link by key, run frames through Frame(), and look directly at instance
// flags, positions and child lists. MdlLinkTriggers adds a third model that the parent spawns from
// its own trigger table instead of being linked by a call. Handles and links both keep an instance
// alive, and tests check this through the live count.
constexpr uint32_t KEY_A = 0x61, KEY_B = 0x62, KEY_MISSING = 0x99;
constexpr MdlVec3  OFFSET_A = {0, 0, 1}, OFFSET_B = {1, 0, 0};

// The tolerance is needed because the bone's quarter turn is built from sqrt(0.5f), so rotated
// coordinates carry rounding error.
void ExpectVec(const Vec3 & got, const Vec3 & want, const std::string & what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Counts occurrences instead of testing for presence, so a model appended twice in one frame shows
// up as 2 and fails an expectation of 1.
size_t Count(const ModelRenderList & list, HGrModel model) {
    return size_t(std::count(list.begin(), list.end(), model));
}

// Parents of one bone turned a quarter about z at (1, 2, 3) carrying link locations A and B (and
// a second A when asked); children are the plain test model.
class MdlLinks : public CMdlLoadFixture {
protected:
    static constexpr uint32_t PARENT = 0x5e01, CHILD = 0x5e02, EFFECT = 0x5e03;

    void SetUp() override {
        CMdlLoadFixture::SetUp();
        ModelViewChanged(0, 0, 0, 0, 1, 0);
        ASSERT_TRUE(Store(PARENT, Model(Anim())));
        ASSERT_TRUE(Store(CHILD, Model(Anim())));
    }

    // The parent's records, patched before it is built (the cache keeps them for later instances).
    ModelFile * ParentFile(bool secondA = false) {
        // Edits the cached record in place. Only the bone, its links and boneValue are replaced,
        // so triggers or sequences changed earlier survive a second call; each call also appends a
        // fresh key block to the data.
        ModelGeometry * g = nullptr;
        ModelFile * f = nullptr;
        ModelLoad(Name(PARENT).c_str(), &g, &f, nullptr);
        // A rotation by 90 degrees has a half angle of 45, whose sine and cosine are both
        // sqrt(0.5), which gives the quaternion (0, 0, s, s).
        const float s = std::sqrt(0.5f);
        ModelBoneTrack t{};
        const MdlVec3 pivot = {1, 2, 3};
        std::memcpy(t.head.words, &pivot, sizeof(pivot));
        // The offset has to be taken before anything is appended, because it must point at the
        // counts block. That block announces one key, then come its time 0 and its quaternion; a
        // single key holds the same rotation at all times.
        t.keys = uint32_t(f->data.size());
        MdlPut(f->data, MdlKeyCounts{0, 1, 0});
        MdlPut(f->data, int32_t(0));
        MdlPut(f->data, MdlQuat{0, 0, s, s});
        f->boneValue = 1;
        // The links are rebuilt from empty, so calling this twice does not double them. Their
        // order fixes the indices tests pass to At(): 0 is A, 1 is B, and 2 is the second A, which
        // sits at B's offset.
        f->links.clear();
        std::vector<std::pair<uint32_t, MdlVec3>> links = {{KEY_A, OFFSET_A}, {KEY_B, OFFSET_B}};
        if (secondA)
            links.push_back({KEY_A, OFFSET_B});
        for (const auto & [key, offset] : links) {
            MdlLinkLocation link{key, {}};
            std::memcpy(link.data, &offset, sizeof(offset));
            f->links.push_back(link);
        }
        // The fourth head word carries the number of links belonging to the bone, shifted into
        // place above MODEL_BONE_LINK_SHIFT. It must agree with the table just filled: 2 links
        // normally, 3 with the second A.
        t.head.words[3] = uint32_t(links.size()) << MODEL_BONE_LINK_SHIFT;
        f->boneTracks = {t};
        return f;
    }
    HModel Parent(bool secondA = false) {
        ParentFile(secondA);
        return ModelCreate(Name(PARENT).c_str(), {}, MODEL_CREATE_TEXTURES_READY, nullptr);
    }
    // The child's records gain one cloud on no bone with an emitter of the kind at location A.
    void ChildCloud(uint32_t kind) {
        // Changes the cached child record, so it has to run before Child() builds the instance
        // whose clouds the test examines.
        ModelGeometry * g = nullptr;
        ModelFile * f = nullptr;
        ModelLoad(Name(CHILD).c_str(), &g, &f, nullptr);
        AddCloud(g, KEY_A, kind);
        g->recordFlags |= MDL_GEO_ROOT_BONE;
    }
    HModel Child() {
        return ModelCreate(Name(CHILD).c_str(), {}, MODEL_CREATE_TEXTURES_READY, nullptr);
    }
    // Advances the shared clock and animates the model by the same step. Each call starts with an
    // empty list, so the result holds what this one frame appended and nothing from earlier
    // frames.
    static ModelRenderList Frame(HModel model, float seconds, uint32_t flags = 0) {
        ModelRenderList list;
        ModelAdvanceTime(seconds);
        ModelAnimate(model, &list, seconds, flags);
        return list;
    }
    // Returns a reference to the live child list, so its contents change with every link and
    // unlink. The index is the position in the link table, not the key.
    static const std::vector<ModelInstance *> & At(HModel parent, size_t link) {
        return ModelFromHandle(parent)->links[link].children;
    }
};

TEST_F(MdlLinks, LinkingTwiceOrAtAMissingKeyIsLoggedAndLinksNothingMore) {
    HModel parent = Parent();
    HModel child = Child();
    ModelInstance * c = ModelFromHandle(child);
    CTestLogLines log(true);
    ModelLinkByHandle(parent, KEY_A, child, 0);
    ASSERT_EQ(At(parent, 0).size(), 1u);
    EXPECT_TRUE(c->flags & MODEL_FLAG_LINKED);
    // Both repeats are refused, even the one at another key: a child has one parent location at a
    // time. Each refusal is logged, hence the two lines counted below.
    ModelLinkByHandle(parent, KEY_A, child, 0);
    ModelLinkByHandle(parent, KEY_B, child, 0);
    EXPECT_EQ(At(parent, 0).size(), 1u);
    EXPECT_TRUE(At(parent, 1).empty());
    EXPECT_EQ(std::count_if(log.Lines().begin(), log.Lines().end(),
                            [](const std::string & l) {
                                return l == "2 ModelLink(): Trying to link model that is already linked";
                            }),
              2);

    // A missing key: reported once per ten seconds from the same place, nothing linked.
    HModel other = Child();
    // The first report at 1000 ms silences the calls at 6000 and 10999, which fall less than ten
    // seconds later. The call at 11001 comes 10001 ms after it and is reported again, so the
    // running total becomes 2.
    const struct {
        uint32_t ms;
        size_t   reports;
    } calls[] = {{1000, 1}, {6000, 1}, {10999, 1}, {11001, 2}};
    for (const auto & call : calls) {
        LogSetTestTime(true, call.ms);
        ModelLinkByHandle(parent, KEY_MISSING, other, 0);
        const size_t reports = size_t(std::count_if(log.Lines().begin(), log.Lines().end(), [](const std::string & l) {
            return l.rfind("1 Model ", 0) == 0 && l.find("missing link location 0x99 for model") != std::string::npos;
        }));
        EXPECT_EQ(reports, call.reports) << "at " << call.ms << " ms";
    }
    // Hands the log back its normal clock; the fixed test time would otherwise stay in force after
    // this test.
    LogSetTestTime(false, 0);
    EXPECT_FALSE(ModelFromHandle(other)->flags & MODEL_FLAG_LINKED);
    EXPECT_TRUE(At(parent, 0).size() == 1 && At(parent, 1).empty());

    // The child outlives its handle while linked; the parent's end lets it go.
    const uint32_t live = ModelGetLiveCount();
    HandleClose(child);
    EXPECT_EQ(ModelGetLiveCount(), live);
    HandleClose(parent);
    // The count drops by two because closing the parent ends both the parent and the child, whose
    // own handle was closed above. The unlinked model still has its handle and is not part of the
    // drop.
    EXPECT_EQ(ModelGetLiveCount(), live - 2);
    HandleClose(other);
}

TEST_F(MdlLinks, UnlinkingNeedsTheChildAtTheKeysLocation) {
    HModel parent = Parent();
    HModel first = Child(), second = Child();
    ModelLinkByHandle(parent, KEY_A, first, MODEL_LINK_POSITION_ONLY | MODEL_LINK_ALWAYS_ANIMATE);
    ModelLinkByHandle(parent, KEY_A, second, 0);
    ModelInstance * c = ModelFromHandle(first);
    // The rows run in order against the same parent and build on each other. The first two must
    // leave both children in place, the third removes one, and the fourth repeats it to show that
    // unlinking an unlinked child changes nothing.
    const struct {
        uint32_t key;
        HModel   child;
        size_t   left;  // children at A afterwards
    } cases[] = {
        {KEY_B, first, 2},        // linked, but at another location
        {KEY_MISSING, first, 2},  // not in the parent's table
        {KEY_A, first, 1},        // the last child takes its place
        {KEY_A, first, 1},        // no longer linked
    };
    for (const auto & u : cases) {
        ModelUnlink(parent, u.key, u.child);
        EXPECT_EQ(At(parent, 0).size(), u.left) << "key " << u.key;
    }
    // The second child was at index 1 and is now at index 0, so code must not hold an index into
    // the child list across an unlink.
    EXPECT_EQ(At(parent, 0)[0], ModelFromHandle(second));
    // Unlinking clears the follow flags along with the linked flag, so the former parent's later
    // sequence and opacity changes no longer reach this child. The dirty flag stays set so that
    // the child is worked out afresh on its own.
    EXPECT_EQ(c->flags & (MODEL_FLAG_LINKED | MODEL_FLAG_POSITION_ONLY | MODEL_FLAG_FOLLOW_OPACITY |
                          MODEL_FLAG_FOLLOW_SEQUENCE),
              0u);
    EXPECT_TRUE(c->flags & MODEL_FLAG_DIRTY);
    for (HModel model : {first, second, parent})
        HandleClose(model);
}

TEST_F(MdlLinks, ChildrenFollowTheParentsSequenceAndOpacityUnlessTold) {
    HModel parent = Parent();
    ModelSetOpacity(parent, 80);
    // Opacity is copied at the moment of linking as well as on later changes: a follower asks for
    // 80 at once and 30 afterwards, while a child with its own opacity stays at 255. The two own
    // flags act independently, so all four combinations are tried.
    const struct {
        uint32_t flags;
        uint32_t sequence;  // after the parent switches to 6
        uint32_t opacity;   // requested, at the link and after the parent's change to 30
        uint32_t later;
    } cases[] = {
        {0, 6, 80, 30},
        {MODEL_LINK_OWN_SEQUENCE, 5, 80, 30},
        {MODEL_LINK_OWN_OPACITY, 6, 255, 255},
        {MODEL_LINK_OWN_OPACITY | MODEL_LINK_OWN_SEQUENCE, 5, 255, 255},
    };
    std::vector<HModel> children;
    for (const auto & k : cases) {
        children.push_back(Child());
        ModelLinkByHandle(parent, KEY_B, children.back(), k.flags);
        EXPECT_EQ(ModelFromHandle(children.back())->requestedOpacity, k.opacity) << "flags " << k.flags;
    }
    ModelPlaySequence(parent, 6, 0);
    ModelSetOpacity(parent, 30);
    for (size_t i = 0; i < children.size(); ++i) {
        const ModelInstance * c = ModelFromHandle(children[i]);
        EXPECT_EQ(c->primary.sequence->id, cases[i].sequence) << "flags " << cases[i].flags;
        EXPECT_EQ(c->requestedOpacity, cases[i].later) << "flags " << cases[i].flags;
        // Followers switch without a cross-fade.
        EXPECT_EQ(c->blendDuration, 0) << "flags " << cases[i].flags;
    }
    // The frame then applies the followed opacity to the child's parts.
    Frame(parent, 0.001f);
    // Until now only the requested opacity was checked; the current opacity is what the frame
    // actually applied. Child 0 follows the parent and child 2 keeps its own.
    EXPECT_EQ(ModelFromHandle(children[0])->currentOpacity, 30u);
    EXPECT_EQ(ModelFromHandle(children[2])->currentOpacity, 255u);
    for (HModel model : children)
        HandleClose(model);
    HandleClose(parent);
}

TEST_F(MdlLinks, TheBonePassPlacesChildrenAndTheRecords) {
    HModel parent = Parent();
    HModel plain = Child(), positioned = Child();
    ModelLinkByHandle(parent, KEY_A, plain, 0);
    ModelLinkByHandle(parent, KEY_B, positioned, MODEL_LINK_POSITION_ONLY);
    ModelInstance * m = ModelFromHandle(parent);
    // An identity world matrix keeps the parent's own placement out of the result, so the expected
    // numbers come from the bone and the link offset alone. The push and pop leave the transform
    // stack as it was found.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    ModelAnimateBones(m, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    // The bone's matrix: x -> (0, -1, 0), y -> (1, 0, 0), at (1, 2, 3).
    const GrMatrix4x3 & slot = *GrModelObjectGetSlotMatrix(ModelFromHandle(plain)->renderModel, 0);
    // The last column is pivot plus turned offset. A is (0, 0, 1), which a turn about z leaves
    // alone, so (1, 2, 3) becomes (1, 2, 4). The other columns are the bone's rotation.
    const float want[3][4] = {{0, 1, 0, 1}, {-1, 0, 0, 2}, {0, 0, 1, 4}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(slot.m[r][k], want[r][k], 1e-5f) << "row " << r << " column " << k;
    ExpectVec(ModelFromHandle(plain)->position, {0, 0, 1}, "the plain child's position is the offset");
    const ModelInstance * p = ModelFromHandle(positioned);
    // Offset B is (1, 0, 0), which the bone turns into (0, -1, 0); added to the pivot (1, 2, 3)
    // this gives (1, 1, 3). A position-only child gets this as its own position, whereas the plain
    // child keeps the bare offset and receives the bone through its slot matrix.
    ExpectVec(p->position, {1, 1, 3}, "position-only child");
    ExpectVec(p->forward, {1, 0, 0}, "its forward axis");
    ExpectVec(p->up, {0, 0, -1}, "its up axis");
    EXPECT_TRUE((p->flags & MODEL_FLAG_OWN_AXES) && (p->flags & MODEL_FLAG_DIRTY));
    ExpectVec(m->links[1].position, {1, 1, 3}, "record B");
    for (HModel model : {plain, positioned, parent})
        HandleClose(model);
}

TEST_F(MdlLinks, APositionOnlyChildTakesItsImpostorAlong) {
    HModel parent = Parent();
    ModelGeometry * g = nullptr;
    ModelFile * f = nullptr;
    ModelLoad(Name(CHILD).c_str(), &g, &f, nullptr);
    // The flag has to be in the record before Child() runs, since the instance is expected to have
    // its impostor as soon as it is created.
    f->recordFlags |= MDL_FILE_DISTANCE_FADE;
    HModel positioned = Child();
    const ModelInstance * p = ModelFromHandle(positioned);
    ASSERT_NE(p->impostor, 0u);
    ModelLinkByHandle(parent, KEY_B, positioned, MODEL_LINK_POSITION_ONLY);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    ModelAnimateBones(ModelFromHandle(parent), 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    ExpectVec(p->position, {1, 1, 3}, "position-only child");
    ExpectVec(ModelImpostorUseAt(p->impostor).position, {1, 1, 3}, "its impostor");
    f->recordFlags &= ~uint32_t(MDL_FILE_DISTANCE_FADE);
    for (HModel model : {positioned, parent})
        HandleClose(model);
}

// The bone pass stops a child at its link offset before the frame update puts it at the parent's
// position: that is no move, so a child that ends each frame where it stood keeps its level.
TEST_F(MdlLinks, LinkedChildrenKeepTheirLevelOfDetailUntilTheyMove) {
    HModel parent = Parent();
    HModel child = Child();
    ModelLinkByHandle(parent, KEY_A, child, 0);
    ModelInstance * c = ModelFromHandle(child);
    // Reads only the level bits, since the detail word holds other bits that holdFarLevel also
    // takes care to preserve.
    const auto level = [c] { return c->detail & MODEL_DETAIL_LEVEL_MASK; };
    // A level the camera would never choose for it: it stays only while nothing asks again.
    const auto holdFarLevel = [c] { c->detail = (c->detail & ~MODEL_DETAIL_LEVEL_MASK) | MODEL_DETAIL_LEVEL_4; };
    Frame(parent, 0.01f);
    ASSERT_EQ(level(), uint32_t(MODEL_DETAIL_LEVEL_1));
    holdFarLevel();
    for (int frame = 0; frame < 3; ++frame) {
        Frame(parent, 0.01f);
        EXPECT_EQ(level(), uint32_t(MODEL_DETAIL_LEVEL_4)) << "frame " << frame << ": nothing moved";
        ExpectVec(c->position, {0, 0, 0}, "at the parent's position");
    }
    // Moving the parent moves the child's final position from (0, 0, 0) to (10, 0, 0). That is a
    // real move, so the level is chosen again and the held level 4 gives way to level 1.
    ModelSetPositionOnly(parent, {10, 0, 0});
    Frame(parent, 0.01f);
    EXPECT_EQ(level(), uint32_t(MODEL_DETAIL_LEVEL_1)) << "moved with its parent";
    ExpectVec(c->position, {10, 0, 0}, "at the parent's new position");

    // A child of an inactive location stays at its offset, and keeps its level there too.
    ModelFromHandle(child)->file->animFlags = 0;
    ModelFromHandle(parent)->links[0].active = 0;
    // This first inactive frame carries the child from the parent's position to its offset, which
    // is itself a move. The far level is therefore forced only afterwards, and the next frame
    // shows that it holds.
    Frame(parent, 0.01f);
    ExpectVec(c->position, {0, 0, 1}, "left at offset A");
    holdFarLevel();
    Frame(parent, 0.01f);
    ExpectVec(c->position, {0, 0, 1}, "still at offset A");
    EXPECT_EQ(level(), uint32_t(MODEL_DETAIL_LEVEL_4));
    ModelFromHandle(parent)->links[0].active = 1;
    Frame(parent, 0.01f);
    EXPECT_EQ(level(), uint32_t(MODEL_DETAIL_LEVEL_1)) << "active again, at the parent's position";
    ExpectVec(c->position, {10, 0, 0}, "back at the parent");
    HandleClose(child);
    HandleClose(parent);
}

TEST_F(MdlLinks, KeyPointsAreTheInstancePositionUntilTheFirstAnimation) {
    // The record is patched here and the instance created by hand, because Parent() places its
    // model at the origin and this test needs the placement (5, 6, 7) to show up in the results.
    ParentFile(true);
    HModel parent = ModelCreate(Name(PARENT).c_str(), {5, 6, 7}, MODEL_CREATE_TEXTURES_READY, nullptr);
    std::vector<uint32_t> keys;
    ModelListLinks(parent, &keys);
    EXPECT_EQ(keys, (std::vector<uint32_t>{KEY_A, KEY_B, KEY_A}));
    std::vector<Vec3> positions, directions;
    ModelFindKeyPoints(parent, KEY_A, &positions, &directions);
    ASSERT_EQ(positions.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ExpectVec(positions[i], {5, 6, 7}, "before the first animation");
        ExpectVec(directions[i], {0, 1, 0}, "the forward axis");
    }
    // Emptied before each query, so the size checked afterwards counts only the points found by
    // that call.
    positions.clear();
    Frame(parent, 0.001f);
    ModelFindKeyPoints(parent, KEY_A, &positions, nullptr);
    ASSERT_EQ(positions.size(), 2u);
    // Under the bone A lies at (1, 2, 4) and the second A, at B's offset, at (1, 1, 3). Adding the
    // placement (5, 6, 7) gives (6, 8, 11) and (6, 7, 10).
    ExpectVec(positions[0], {6, 8, 11}, "A under the bone, at the placement");
    ExpectVec(positions[1], {6, 7, 10}, "the second A");
    positions.clear();
    ModelFindKeyPoints(parent, KEY_MISSING, &positions, nullptr);
    EXPECT_TRUE(positions.empty());
    // The anchor: kind 2 only, and exactly one location with its key.
    constexpr uint32_t ANCHOR = 0x64B0B3FA;
    ModelFile * f = ModelFromHandle(parent)->file;
    // Only the keys are rewritten; the positions stay as the last frame computed them. The one
    // successful row has the anchor key at index 1, which is B's location, so the point is (6, 7,
    // 10). No anchor, two anchors or another kind all return 0.
    const struct {
        std::vector<uint32_t> keys;
        uint32_t              kind, found;
    } cases[] = {{{KEY_A, KEY_B, KEY_A}, 2, 0}, {{KEY_A, ANCHOR, KEY_A}, 2, 1}, {{KEY_A, ANCHOR, KEY_A}, 1, 0},
                 {{ANCHOR, ANCHOR, KEY_A}, 2, 0}};
    for (const auto & c : cases) {
        for (size_t i = 0; i < 3; ++i)
            f->links[i].key = c.keys[i];
        Vec3 anchor{};
        float value = -1;
        EXPECT_EQ(ModelGetAnchorPoint(parent, c.kind, &anchor, &value), c.found) << c.keys[0] << " kind " << c.kind;
        if (c.found) {
            ExpectVec(anchor, {6, 7, 10}, "the anchor");
            EXPECT_EQ(value, f->sizes[2].x);
        }
    }
    HandleClose(parent);
}

TEST_F(MdlLinks, NotSelfAppendsTheChildrenButNotTheParent) {
    HModel parent = Parent();
    HModel child = Child();
    ModelLinkByHandle(parent, KEY_A, child, 0);
    const HGrModel own = ModelFromHandle(parent)->renderModel, theirs = ModelFromHandle(child)->renderModel;
    // The flag applies to a single call and leaves nothing behind: after two frames without the
    // parent, a plain frame appends both models once again.
    const struct {
        uint32_t flags;
        size_t   own, theirs;
    } cases[] = {{0, 1, 1}, {MODEL_ANIMATE_NOT_SELF, 0, 1}, {MODEL_ANIMATE_NOT_SELF, 0, 1}, {0, 1, 1}};
    for (const auto & k : cases) {
        const ModelRenderList list = Frame(parent, 0.002f, k.flags);
        EXPECT_EQ(Count(list, own), k.own) << "flags " << k.flags;
        EXPECT_EQ(Count(list, theirs), k.theirs) << "flags " << k.flags;
    }
    // An inactive location's children are neither animated nor appended (unless their file asks).
    ModelFromHandle(child)->file->animFlags = 0;
    ModelFromHandle(parent)->links[0].active = 0;
    ModelFromHandle(parent)->flags |= MODEL_FLAG_DIRTY;
    EXPECT_EQ(Count(Frame(parent, 0.002f), theirs), 0u);
    HandleClose(child);
    HandleClose(parent);
}

TEST_F(MdlLinks, EffectChildrenAreUnlinkedOnceTheirEffectsEnd) {
    HModel parent = Parent();
    HModel child = Child();
    ModelLinkByHandle(parent, KEY_A, child, MODEL_LINK_UNTIL_EFFECTS_END);
    ModelInstance * c = ModelFromHandle(child);
    EXPECT_TRUE(c->flags & MODEL_FLAG_UNLINK_AT_END);
    // Linking until the effects end also restarts the sequence to play once. A looping sequence
    // would never finish, and the child would never be let go.
    EXPECT_EQ(c->primary.flags, MODEL_PLAY_NO_FADE | MODEL_PLAY_ONCE);
    const uint32_t live = ModelGetLiveCount();
    // The sequence lasts 10 ms; the child has no clouds to wait for once it has played.
    int frames = 0;
    // Steps of 4 ms reach 4, 8 and 12 ms, so the third frame is the first to pass the 10 ms end.
    // The limit of 20 frames stops the loop if the child is never unlinked.
    while (!At(parent, 0).empty() && frames < 20) {
        Frame(parent, 0.004f);
        ++frames;
    }
    EXPECT_TRUE(At(parent, 0).empty());
    EXPECT_GE(frames, 3) << "unlinked only once the sequence has played";
    EXPECT_FALSE(c->flags & (MODEL_FLAG_LINKED | MODEL_FLAG_UNLINK_AT_END));
    EXPECT_EQ(ModelGetLiveCount(), live) << "the handle still holds it";
    HandleClose(child);
    EXPECT_EQ(ModelGetLiveCount(), live - 1);
    HandleClose(parent);
}

TEST_F(MdlLinks, EffectChildrenWithLiveParticlesAreUnlinkedAndDestroyedOnceTheyDie) {
    // The child gains one ring cloud on no bone whose particles live a second.
    ChildCloud(0);
    HModel parent = Parent();
    HModel child = Child();
    // The cloud handle is fetched while the child is still held by its own handle; after that
    // handle is closed the child can vanish inside any frame.
    HGrCloud cloud = ModelFromHandle(child)->clouds.at(0);
    ModelLinkByHandle(parent, KEY_A, child, MODEL_LINK_UNTIL_EFFECTS_END);
    const uint32_t live = ModelGetLiveCount();
    HandleClose(child);  // the link holds the last reference
    EXPECT_EQ(ModelGetLiveCount(), live);
    // Frames of 10 ms: the 10 ms sequence ends at once, the particles emitted until then live on.
    int frames = 0, lastWithParticles = -1;
    while (!At(parent, 0).empty() && frames < 300) {
        uint32_t particles = 0;
        // The particles are counted before the frame runs, because that frame may unlink and
        // destroy the child together with its cloud.
        GrCloudTestParticles(cloud, &particles);
        if (particles)
            lastWithParticles = frames;
        Frame(parent, 0.01f);
        ++frames;
    }
    EXPECT_TRUE(At(parent, 0).empty());
    // One second at 10 ms a frame is about 100 frames, and 95 leaves room at the edges. The upper
    // bound allows for counting before the frame: if the last particles are seen at index 100,
    // that frame makes the count 101 and the next one, which unlinks, 102.
    EXPECT_GE(lastWithParticles, 95) << "linked while its particles live";
    EXPECT_LE(frames, lastWithParticles + 3) << "unlinked as soon as they die";
    EXPECT_EQ(ModelGetLiveCount(), live - 1) << "and destroyed with the last reference";
    HandleClose(parent);
}

TEST_F(MdlLinks, PlaceholdersAreNotLinkedUntilTheirEffectsEnd) {
    ModelGeometry * g = nullptr;
    ModelFile * f = nullptr;
    ModelLoad(Name(CHILD).c_str(), &g, &f, nullptr);
    f->sequences.clear();  // no sequences: the placeholder cylinder
    HModel parent = Parent();
    HModel child = Child();
    // A placeholder is recognised by the missing built flag. This is asserted first, since the
    // refusal below would prove nothing if the child were an ordinary model.
    ASSERT_FALSE(ModelFromHandle(child)->flags & MODEL_FLAG_BUILT);
    CTestLogLines log;
    ModelLinkByHandle(parent, KEY_A, child, MODEL_LINK_UNTIL_EFFECTS_END);
    EXPECT_TRUE(At(parent, 0).empty());
    EXPECT_TRUE(log.Has(": invalid model file cannot be linked"));
    ModelLinkByHandle(parent, KEY_A, child, 0);
    EXPECT_EQ(At(parent, 0).size(), 1u) << "other links take placeholders";
    HandleClose(child);
    HandleClose(parent);
}

TEST_F(MdlLinks, ChildEmittersOfTheSurfaceKindEmitFromTheParentsGeosets) {
    // The child gains one cloud on no bone whose emitter is of the surface kind.
    ChildCloud(2);
    HModel parent = Parent();
    HModel child = Child();
    ModelInstance * c = ModelFromHandle(child);
    ASSERT_EQ(c->clouds.size(), 1u);
    // This reference points into the child's cloud, so it shows the emitter as linking and
    // unlinking change it. It stays valid because the child's handle is closed only at the end.
    const IGrCloud::Emitter & e = IGrCloud::Cloud(c->clouds[0])->emitters[0];
    ModelLinkByHandle(parent, KEY_B, child, 0);
    ASSERT_NE(e.model, nullptr);
    EXPECT_EQ(IGrModel::Model(e.model), IGrModel::Model(ModelFromHandle(parent)->renderModel));
    EXPECT_EQ(e.parts, (std::vector<uint32_t>{0}));
    // Unlinking has to clear the emitter's model, otherwise the child would go on emitting from
    // the geosets of a parent it no longer belongs to.
    ModelUnlink(parent, KEY_B, child);
    EXPECT_EQ(e.model, nullptr);
    HandleClose(child);
    HandleClose(parent);
}

// Triggers naming the effect model: its file declares link location A.
class MdlLinkTriggers : public MdlLinks {
protected:
    void SetUp() override {
        MdlLinks::SetUp();
        ASSERT_TRUE(Store(EFFECT, Model(Anim())));
    }
    void Effect() {
        ModelGeometry * g = nullptr;
        ModelFile * f = nullptr;
        // The key is declared by the spawned model's file, not by the trigger: it names the
        // location in the parent's table where the new child is to be linked.
        ModelLoad(Name(EFFECT).c_str(), &g, &f, nullptr);
        f->linkKey = KEY_A;
    }
    // The parent's triggers, all spawning the effect model.
    void Triggers(std::vector<uint32_t> times) {
        // Times and entries are parallel arrays and must have the same length. The size is read
        // from the record because the argument has already been moved from.
        ModelFile * f = ParentFile();
        f->spawnNames = {Name(EFFECT)};
        f->triggerTimes = std::move(times);
        f->triggerEntries.assign(f->triggerTimes.size(), {MODEL_TRIGGER_SPAWN, 0});
    }
};

TEST_F(MdlLinkTriggers, ABuildTimeTriggerLinksItsModelForGood) {
    Effect();
    Triggers({MODEL_TRIGGER_AT_BUILD});
    HModel parent = ModelCreate(Name(PARENT).c_str(), {}, MODEL_CREATE_TEXTURES_READY, nullptr);
    // The child is already linked when ModelCreate returns, before any frame has run.
    ASSERT_EQ(At(parent, 0).size(), 1u);
    const ModelInstance * c = At(parent, 0)[0];
    EXPECT_EQ(c->file->name, Name(EFFECT));
    EXPECT_FALSE(c->flags & MODEL_FLAG_UNLINK_AT_END);
    // Five frames of 10 ms go well past the 10 ms sequence. A child spawned at build time lacks
    // the unlink flag and therefore stays.
    for (int frame = 0; frame < 5; ++frame)
        Frame(parent, 0.01f);
    EXPECT_EQ(At(parent, 0).size(), 1u) << "still linked after its sequence played";
    const uint32_t live = ModelGetLiveCount();
    HandleClose(parent);
    EXPECT_EQ(ModelGetLiveCount(), live - 2) << "the link held the only reference";
}

TEST_F(MdlLinkTriggers, AnEffectSpawningItselfAtBuildStopsNestingDeep) {
    ModelGeometry * g = nullptr;
    ModelFile * f = nullptr;
    ModelLoad(Name(EFFECT).c_str(), &g, &f, nullptr);
    // The file names itself as the model to spawn and is its own link target, so each instance
    // creates another during its own build. Only the nesting limit ends this.
    f->spawnNames = {Name(EFFECT)};
    f->triggerTimes = {MODEL_TRIGGER_AT_BUILD};
    f->triggerEntries = {{MODEL_TRIGGER_SPAWN, 0}};
    f->links = {MdlLinkLocation{KEY_A, {}}};
    f->linkKey = KEY_A;
    f->boneTracks.clear();  // the location is never placed; linking needs only the table
    CTestLogLines log;
    HModel effect = ModelCreate(Name(EFFECT).c_str(), {}, MODEL_CREATE_TEXTURES_READY, nullptr);
    EXPECT_TRUE(log.Has(": spawned models nest too deep"));
    // A chain of effects, each linked at its parent's location A.
    size_t depth = 0;
    // Counts links, not instances: the walk stops at the first model without a child, so a depth
    // of 8 means nine models including the outermost. Closing that one handle must release the
    // whole chain.
    for (const ModelInstance * at = ModelFromHandle(effect); at->links[0].children.size() == 1;
         at = at->links[0].children[0])
        ++depth;
    EXPECT_EQ(depth, 8u);
    HandleClose(effect);
    EXPECT_EQ(ModelGetLiveCount(), 0u);
}

TEST_F(MdlLinkTriggers, ATimedTriggerSpawnsInTheFrameWhoseRangeHoldsItsTime) {
    Effect();
    Triggers({500});
    HModel parent = ModelCreate(Name(PARENT).c_str(), {}, MODEL_CREATE_TEXTURES_READY, nullptr);
    // The frames end at 0, 4, 4.9 and 5.1 ms. The child appears only in the last, so time 500
    // corresponds to 5 ms, or 100 units to the millisecond.
    const struct {
        float  seconds;  // the frame covers [before, before + step)
        size_t linked;
    } frames[] = {{0.0f, 0}, {0.004f, 0}, {0.0009f, 0}, {0.0002f, 1}};
    for (const auto & f : frames) {
        Frame(parent, f.seconds);
        EXPECT_EQ(At(parent, 0).size(), f.linked) << "at " << ModelFromHandle(parent)->primary.time;
    }
    ASSERT_EQ(At(parent, 0).size(), 1u);
    // Unlike a build-time spawn, a timed one is linked only until its effects end.
    EXPECT_TRUE(At(parent, 0)[0]->flags & MODEL_FLAG_UNLINK_AT_END);
    HandleClose(parent);
}

// Trigger times lie on the file's time line, not on the sequence's.
TEST_F(MdlLinkTriggers, ATriggerOfASequenceStartingLaterFiresAtItsOwnTime) {
    Effect();
    Triggers({1500});
    ModelSequence & s = ParentFile()->sequences[0];  // the cache forgets the change with the test
    s.start = 1000;
    s.end = 3000;
    HModel parent = ModelCreate(Name(PARENT).c_str(), {}, MODEL_CREATE_TEXTURES_READY, nullptr);
    // Starting at 1000, the frames end at 1000, 1400 and 1600, so the trigger at 1500 fires in the
    // third. Counted from the sequence's start it would be due only after 15 ms, which these
    // frames never reach.
    const struct {
        float  seconds;
        size_t linked;
    } frames[] = {{0.0f, 0}, {0.004f, 0}, {0.002f, 1}};
    for (const auto & f : frames) {
        Frame(parent, f.seconds);
        EXPECT_EQ(At(parent, 0).size(), f.linked) << "at " << ModelFromHandle(parent)->primary.time;
    }
    HandleClose(parent);
}

TEST_F(MdlLinkTriggers, ADamagedEffectFileSpawnsNothing) {
    MdlBytes truncated = Model(Anim());
    truncated.resize(truncated.size() / 2);
    // Its animation declares the link location, its geometry is gone: the placeholder.
    const MdlBytes noGeometry = MdlPackContainer(2, {{MDL_CHUNK_ANIM_PACKED, MdlPackAnim(Anim())}});
    const struct {
        const char * what;
        MdlBytes     image;
        bool         declares;
    } cases[] = {{"truncated", truncated, false}, {"without geometry", noGeometry, true}};
    for (const auto & c : cases) {
        ASSERT_TRUE(Store(EFFECT, c.image));
        // Effect() writes through the record that ModelLoad returns, so it is used only for the
        // image whose animation can still be read.
        if (c.declares)
            Effect();
        Triggers({0});
        const uint32_t live = ModelGetLiveCount();
        CTestLogLines log;
        HModel parent = ModelCreate(Name(PARENT).c_str(), {}, MODEL_CREATE_TEXTURES_READY, nullptr);
        // Restarts the sequence so that the trigger at time 0 lies inside the 2 ms frame that
        // follows.
        ModelPlaySequence(parent, 5, 0);
        Frame(parent, 0.002f);
        EXPECT_TRUE(At(parent, 0).empty()) << c.what;
        // Only the parent may be added to the count: a placeholder spawned from the image without
        // geometry is refused by the link, logged, and must not linger. The truncated image
        // produces no such message.
        EXPECT_EQ(ModelGetLiveCount(), live + 1) << c.what;
        EXPECT_EQ(log.Has(": invalid model file cannot be linked"), c.declares) << c.what;
        HandleClose(parent);
    }
}

}  // namespace
