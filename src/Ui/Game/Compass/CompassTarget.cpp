// The compass's agents part and the quest marker it carries. The dots are rebuilt every update;
// the ring, the player arrow and the quest arrow are models shown or hidden as the update finds.
#include "Ui/Game/Compass/CompassTarget.h"
#include "AgentView/Av.h"
#include "AgentView/AvAgent.h"
#include "AgentView/Character/AvChar.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Character/CharCliQuestModel.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstTypes.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/Map/UiMapPanels.h"
#include "Ui/Shell/Services/UiServices.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace ICompassTarget {
namespace {

constexpr PrefNumberId PREF_FIXED_NORTH = 92;
constexpr uint32_t LAYER = 6, DOTS_LAYER = 4, ARROWS_LAYER = 8;
constexpr uint32_t MATERIAL_FLAGS = 992;
constexpr FileId   DOTS_FILE = 50465, RING_FILE = 50466;
constexpr uint32_t DOTS_TEXTURE_FLAGS = 32, DOTS_OP = 7, DOTS_STAGE_FLAGS = 482, DOTS_SORT = 10;
constexpr uint32_t RING_COLOUR = 0xFFFFFF00;
constexpr FileId   ARROW_OBSERVING_FILE = 158487, ARROW_FILE = 23867;
constexpr uint32_t ARROW_TEXTURE_FLAGS = 16, ARROW_OP = 7, ARROW_STAGE_FLAGS = 402, ARROW_SORT = 0;
constexpr FileId   QUEST_FILE = 111829;
constexpr uint32_t QUEST_TEXTURE_FLAGS = 16, QUEST_OP = 7, QUEST_STAGE_FLAGS = 2458, QUEST_SORT = 11;
constexpr FileId   QUEST_SOUND = 122702;
// Fractions of the compass side. On a side of 256 a dot is 12 wide (twice 6), the 32-unit player
// arrow is drawn 19.2 wide and the quest marker's base size is 16.
constexpr float    DOT_HALF = 0.0234375f, ARROW_SCALE = 0.00234375f, QUEST_SCALE = 0.0625f;
// 31/64: a dot's cell stops just short of the texture's vertical middle.
constexpr float    DOT_V = 0.484375f;
// QUEST_TURN is in radians per second, an eighth of pi, so a full turn takes 16 seconds.
constexpr float    QUEST_TURN = 0.3926991f, FULL_TURN = 6.2831855f;
// QUEST_FADE is 255 / QUEST_NEAR, so the alpha climbs evenly from 0 at the centre to 255 at the
// distance QUEST_NEAR.
constexpr float    QUEST_NEAR = 0.1015625f, QUEST_FADE = 2510.7693f;

struct Filter {
    uint32_t        mask;
    CompassDotStyle style;
};
// Dots are appended in this order, so later rows are drawn over earlier ones and are the first to
// lose dots at the quad limit. Nothing removes duplicates: an agent collected by two rows gets two
// dots.
constexpr Filter FILTERS[] = {{0xFC0008, COMPASS_DOT_DIM},       {0x140900, COMPASS_DOT_DIM},
                              {0x40001, COMPASS_DOT_DIM},        {0x1F8D0, COMPASS_DOT_ALTERNATE},
                              {0x1F808, COMPASS_DOT_PLAIN},      {0x5F900, COMPASS_DOT_PLAIN},
                              {0x801, COMPASS_DOT_PLAIN}};

// The player arrow: a 32 x 32 texture's inner 62/64, pointing up.
struct ArrowVertex {
    float x, y, z, u, v;
};
// The arrow turns about the origin, which lies 11.5 units above its lower edge and 20.5 below its
// upper one, not at the middle of the quad.
constexpr ArrowVertex ARROW[4] = {{-16, 20.5f, 0, 1 / 64.0f, 1 / 64.0f},
                                  {16, 20.5f, 0, 63 / 64.0f, 1 / 64.0f},
                                  {-16, -11.5f, 0, 1 / 64.0f, 63 / 64.0f},
                                  {16, -11.5f, 0, 63 / 64.0f, 63 / 64.0f}};
constexpr uint16_t QUAD_INDICES[6] = {0, 1, 2, 2, 1, 3};

HandleRec * Texture(FileId file, uint32_t flags) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    return GrTextureLoad(name, flags);
}

// The caller owns the returned material and closes it once a model uses it. A null transform means
// that the texture has no transform slot.
HGrMaterial Material(FileId file, uint32_t textureFlags, uint32_t op, uint32_t stageFlags, const int32_t * transform,
                     uint32_t sort) {
    HandleRec * texture = Texture(file, textureFlags);
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stageFlags, nullptr, transform, MATERIAL_FLAGS, sort);
    HandleCloseSafe(texture);
    ASSERT(material);
    return material;
}

void PlaySound(FileId file) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    UiPlaySound(name, 0);
}

// Halves red, green and blue and keeps the alpha. The mask drops the bit each channel shifts into
// its neighbour: 0xFFFF8041 becomes 0xFF7F4020.
uint32_t Dim(uint32_t argb) {
    return (argb & 0xFF000000) | ((argb >> 1) & 0x7F7F7F);
}

// Reads a message word as the float whose bits it carries; it does not convert the number.
float Float(uint32_t bits) {
    return std::bit_cast<float>(bits);
}

} // namespace
} // namespace ICompassTarget

// Owns the dots' geometry and four models. The constructor makes them all, Update moves and shows
// them, and quest notices change only which point the quest marker follows.
class CCompassTarget {
public:
    // Indexes m_models and m_shown; MODELS is their length and must stay last.
    enum Model : uint32_t { RING, PLAYER_ARROW, QUEST_ARROW, MODELS };

    CCompassTarget(FrameId compass, const FrRect & rect) : m_frame(compass), m_rect(rect) {
        using namespace ICompassTarget;
        m_dots = GrDynasetCreate(GrFvfCode(COMPASS_VERTEX_FORMAT), 0);
        // Starts the set empty; Update fills it.
        GrDynasetLockVertices(m_dots, 0);
        GrDynasetSetBounds(m_dots, {0, 0, 0}, {256, 256, 256});
        HGrMaterial dots = Material(DOTS_FILE, DOTS_TEXTURE_FLAGS, DOTS_OP, DOTS_STAGE_FLAGS, nullptr, DOTS_SORT);
        m_dotsModel = GrModelCreate(1, &m_dots, &dots, nullptr, nullptr);
        HandleClose(dots);
        GrModelSetLayer(m_dotsModel, LAYER);

        m_models[RING] = GmMapCreateIconModel(RING_FILE);
        GrModelSetColor(m_models[RING], RING_COLOUR);

        // Chosen once: a change of the observing state shows only after the part is created again.
        const FileId arrowFile = MsCliIsObserving() ? ARROW_OBSERVING_FILE : ARROW_FILE;
        HGrMaterial arrow = Material(arrowFile, ARROW_TEXTURE_FLAGS, ARROW_OP, ARROW_STAGE_FLAGS, nullptr, ARROW_SORT);
        HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEX0, ARROW, 6, QUAD_INDICES, 0);
        ASSERT(geoset);
        m_models[PLAYER_ARROW] = GrModelCreate(1, &geoset, &arrow, nullptr, nullptr);
        HandleClose(geoset);
        HandleClose(arrow);
        GrModelSetLayer(m_models[PLAYER_ARROW], LAYER);

        // Gives the quest texture the transform slot that UpdateQuest rewrites to pick one half of
        // the texture.
        const int32_t slot = 0;
        HGrMaterial quest = Material(QUEST_FILE, QUEST_TEXTURE_FLAGS, QUEST_OP, QUEST_STAGE_FLAGS, &slot, QUEST_SORT);
        // Centred on the origin, so the marker pulses and turns about its own middle.
        const float square[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
        m_models[QUEST_ARROW] = GrBuildRectModel(square, 1, 0, quest);
        HandleClose(quest);
        GrModelSetLayer(m_models[QUEST_ARROW], LAYER);
        for (HandleRec * model : m_models)
            ASSERT(model);
        // Comes after the models are made, because it sets the ring's transform.
        SetRect(rect);
        Show(RING, false);
        Show(PLAYER_ARROW, false);

        uint32_t id = 0, value = 0;
        AgPosition marker{};
        // A quest that is already active when the compass appears is shown without burst or sound;
        // those belong to notices.
        if (CharCliQuestGetActiveMarker(&id, &marker, &value) && std::isfinite(marker.x) && std::isfinite(marker.y))
            ShowQuest(id, {marker.x, marker.y}, false);
        else
            HideQuest();
    }

    ~CCompassTarget() {
        for (HandleRec * model : m_models)
            HandleClose(model);
        HandleClose(m_dotsModel);
        HandleClose(m_dots);
    }

    // Only the ring is placed at once. The dots and arrows take the new rectangle at the next
    // Update.
    void SetRect(const FrRect & rect) {
        m_rect = rect;
        SetTransform(m_models[RING], {0, 0}, ICompassTarget::DOT_HALF * Side(), nullptr, 0);
    }

    void AddRecords(FrameId frame, uint32_t layers) const {
        using namespace ICompassTarget;
        // Models are recorded whether shown or not; Show switches their visibility, so a change
        // there needs no new records.
        if (layers & (1u << DOTS_LAYER)) {
            FrAddLayerRecords(frame, DOTS_LAYER, 1, &m_dotsModel);
            FrAddLayerRecords(frame, DOTS_LAYER, 1, &m_models[RING]);
        }
        if (layers & (1u << ARROWS_LAYER)) {
            FrAddLayerRecords(frame, ARROWS_LAYER, 1, &m_models[QUEST_ARROW]);
            FrAddLayerRecords(frame, ARROWS_LAYER, 1, &m_models[PLAYER_ARROW]);
        }
    }

    void Update(Vec2 centre, Vec2 r, Vec2 heading, float dt) {
        using namespace ICompassTarget;
        const uint32_t player = AvGetPlayerAgent();
        // While observing, the ring marks the observed player's own agent instead of the
        // selection.
        const uint32_t highlighted = MsCliIsObserving() ? player : AvGetSelection();
        const bool fixed = PrefGetNumber(PREF_FIXED_NORTH) != 0;
        const float s = Side(), m = DOT_HALF * s;
        // Hidden first and shown again only if the highlighted agent is met below, so the ring
        // vanishes when that agent leaves the compass.
        Show(RING, false);
        m_vertices.clear();
        std::vector<uint32_t> agents;
        for (const Filter & filter : FILTERS) {
            agents.clear();
            AvCollectViews(filter.mask, &agents);
            for (const uint32_t agent : agents) {
                // With north fixed the player is drawn as the arrow, so its dot is left out.
                // Agents without a live view are skipped before their position is read.
                if ((fixed && agent == player) || !AvAgentExists(agent))
                    continue;
                const AgVector at = AgGetAgentPoint(agent);
                const Vec2 d = CompassOffset({at.x, at.y}, centre);
                // Written as a negated comparison so that a NaN position is dropped too; a dot
                // exactly on the ring is kept.
                if (!(d.x * d.x + d.y * d.y <= COMPASS_RING_SQUARED))
                    continue;
                const Vec2 p = Frame(CompassTurn(d, r));
                // The left edge of the dot's cell: the alternate style uses the texture's right
                // half, the others the left.
                const float e = filter.style == COMPASS_DOT_ALTERNATE ? 0.5f : 0.0f;
                // Only characters have a colour of their own; other views get opaque white.
                uint32_t colour = AvGetViewKind(agent) == AV_KIND_CHAR ? AvCharGetColor(agent) : 0xFFFFFFFF;
                if (filter.style == COMPASS_DOT_DIM)
                    colour = Dim(colour);
                // Past the limit the dot is dropped, which keeps the 16-bit indices within range.
                // The ring below is still placed for a highlighted agent.
                if (m_vertices.size() / 4 < COMPASS_MAX_QUADS) {
                    m_vertices.push_back({p.x - m, p.y + m, 0, colour, e, 0});
                    m_vertices.push_back({p.x + m, p.y + m, 0, colour, e + 0.5f, 0});
                    m_vertices.push_back({p.x - m, p.y - m, 0, colour, e, DOT_V});
                    m_vertices.push_back({p.x + m, p.y - m, 0, colour, e + 0.5f, DOT_V});
                }
                if (agent == highlighted) {
                    // On a side of 256, m is 6 and the ring's scale is 18, against the 6 set by
                    // SetRect.
                    SetTransform(m_models[RING], p, 3 * m, nullptr, 0);
                    GrTransformPush(GR_TRANSFORM_TEXTURE);
                    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
                    // Picks the ring texture's cell that matches the dot's style: u runs from e to
                    // e + 0.5, and v over the first half.
                    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {e, 0, 0});
                    GrTransformScale(GR_TRANSFORM_TEXTURE, {0.5f, 0.5f, 1});
                    GrModelSetTextureTransform(m_models[RING], 0);
                    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
                    Show(RING, true);
                }
            }
        }
        // The whole set is rewritten on each update. With no dots the count is 0, which clears
        // those of the previous update.
        const auto quads = uint32_t(m_vertices.size() / 4);
        auto * out = static_cast<CompassVertex *>(GrDynasetLockVertices(m_dots, quads * 4));
        std::copy(m_vertices.begin(), m_vertices.end(), out);
        GrDynasetSetBounds(m_dots, {0, 0, 0}, {256, 256, 256});
        // Rebuilt with the vertices so that both describe the same number of quads.
        CompassQuadIndices(quads, &m_indices);
        GrDynasetSetIndices(m_dots, uint32_t(m_indices.size()), m_indices.data());

        bool arrow = fixed && player && AvAgentExists(player);
        if (arrow) {
            const AgVector at = AgGetAgentPoint(player);
            const Vec2 p = Frame(CompassTurn(CompassOffset({at.x, at.y}, centre), r));
            // Turns the arrow's up direction onto the heading: (0, 1) leaves it upright and (1, 0)
            // points it along +x. The heading is used as given, not turned by r.
            const float rows[2][4] = {{heading.y, heading.x, 0, 0}, {-heading.x, heading.y, 0, 0}};
            // A position that is not finite hides the arrow instead of reaching the transform.
            arrow = std::isfinite(p.x) && std::isfinite(p.y);
            if (arrow)
                SetTransform(m_models[PLAYER_ARROW], p, ARROW_SCALE * s, rows, 0);
        }
        Show(PLAYER_ARROW, arrow);
        UpdateQuest(centre, r, dt);
    }

    void QuestNotice(uint32_t message, const uint32_t * payload) {
        using namespace ICompassTarget;
        // In a payload, word 0 is the quest and words 1 and 2 are the bits of the marker's x and
        // y. Clearing needs no payload, and a removal matters only for the quest being followed.
        switch (message) {
        case UI_MSG_QUEST_ACTIVE_CLEARED: HideQuest(); return;
        case UI_MSG_QUEST_REMOVED:
            if (payload && payload[0] == m_questId)
                HideQuest();
            return;
        default: break;
        }
        if (!payload)
            return;
        uint32_t active = 0, value = 0;
        AgPosition marker{};
        // A notice about another quest than the active one is ignored. When there is no active
        // marker to compare with, the notice is accepted.
        if (CharCliQuestGetActiveMarker(&active, &marker, &value) && active != payload[0])
            return;
        const Vec2 at{Float(payload[1]), Float(payload[2])};
        if (std::isfinite(at.x) && std::isfinite(at.y)) {
            ShowQuest(payload[0], at, true);
            return;
        }
        // Two non-finite coordinates hide the marker quietly; only a half-valid point is logged.
        if (std::isfinite(at.x) || std::isfinite(at.y))
            LogPrintA(LOG_LEVEL_INFO, "Compass: quest %u's marker is not a point, hidden", payload[0]);
        HideQuest();
    }

#ifdef OV_DEV
    const std::vector<CompassVertex> & Dots() const { return m_vertices; }
    HandleRec * TestModel(uint32_t which) const { return m_models[which]; }
    bool        TestShown(uint32_t which) const { return m_shown[which]; }
    void        TestQuest(uint32_t * id, Vec2 * at, float * phase) const {
        *id = m_questId;
        *at = m_questAt;
        *phase = m_phase;
    }
#endif

private:
    // The shorter side, so that sizes derived from it fit the rectangle both ways.
    float Side() const { return std::min(m_rect.x1 - m_rect.x0, m_rect.y1 - m_rect.y0); }
    // A turned offset on the compass rectangle.
    Vec2 Frame(Vec2 q) const {
        // As in CompassWorldToFrame, only y gets the rectangle's offset, because the layout starts
        // at x = 0.
        return {(q.x + 0.5f) * (m_rect.x1 - m_rect.x0), (q.y + 0.5f) * (m_rect.y1 - m_rect.y0) + m_rect.y0};
    }

    // Keeps the flag and the model's visibility in step; going round it would make m_shown wrong.
    void Show(Model which, bool shown) {
        m_shown[which] = shown;
        GrModelSetVisible(m_models[which], shown);
    }

    // Translation to the point, then the rows (a rotation) or an angle about (0, 0, -1), then the scale.
    static void SetTransform(HandleRec * model, Vec2 at, float scale, const float rows[2][4], float angle) {
        // A vertex goes through these steps from last to first: angle, scale, rows, then
        // translation. The point is therefore neither scaled nor turned.
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, {at.x, at.y, 0});
        if (rows)
            GrTransformMultMatrix(GR_TRANSFORM_WORLD, {rows[0][0], rows[0][1], rows[0][2], rows[0][3]},
                                  {rows[1][0], rows[1][1], rows[1][2], rows[1][3]}, {0, 0, 1, 0});
        GrTransformScaleUniform(GR_TRANSFORM_WORLD, scale);
        if (angle != 0)
            GrTransformRotate(GR_TRANSFORM_WORLD, {0, 0, -1}, angle);
        GrModelSetTransform(model, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }

    void ShowQuest(uint32_t id, Vec2 at, bool effect) {
        m_questId = id;
        m_questAt = at;
        Show(QUEST_ARROW, true);
        // At creation the marker just appears; only a notice goes on to the burst and the sound.
        if (!effect)
            return;
        // A burst still running is removed first, so the child lookup finds the new one.
        DestroyBurst();
        const float size = COMPASS_QUEST_EFFECT_SIZE;
        // The size is a local variable: it is read while the create message is handled, and the
        // pointer is useless afterwards.
        const FrameId burst = FrCreate(m_frame, 0, COMPASS_CHILD_QUEST_EFFECT, CompassQuestEffectProc,
                                       reinterpret_cast<uintptr_t>(&size), nullptr);
        FrSetOrderKey(burst, 1);
        FrSetSize(burst, {size, size});
        ICompassTarget::PlaySound(ICompassTarget::QUEST_SOUND);
    }

    // The infinite point is what tells UpdateQuest that there is nothing to follow. The id is left
    // as it was.
    void HideQuest() {
        m_questAt = {INFINITY, INFINITY};
        Show(QUEST_ARROW, false);
        DestroyBurst();
    }

    void DestroyBurst() const {
        // The burst removes itself when it ends, so finding no child is normal.
        if (const FrameId burst = FrGetChild(m_frame, COMPASS_CHILD_QUEST_EFFECT))
            FrDestroy(burst);
    }

    void UpdateQuest(Vec2 centre, Vec2 r, float dt) {
        using namespace ICompassTarget;
        if (!std::isfinite(m_questAt.x) || !std::isfinite(m_questAt.y))
            return;
        // Runs backwards and is brought back into one turn by a single addition, which is enough
        // for steps of up to 16 seconds.
        m_phase -= dt * QUEST_TURN;
        if (m_phase < 0)
            m_phase += FULL_TURN;
        Vec2 d = CompassOffset(m_questAt, centre);
        const Vec2 turned = CompassTurn(d, r);
        // Taken before the point is pulled onto the ring, which changes its distance but not its
        // direction.
        float angle = std::atan2(turned.y, turned.x);
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        // Catches finite coordinates whose squares overflow. It must come before the push below,
        // or the transform stack would be left one deeper.
        if (!std::isfinite(length))
            return;
        float pulse = 0;
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        // Beyond the ring the marker uses the texture's right half, stays opaque and is pulled
        // onto the ring: an offset of (0.6, 0.8) with length 1 becomes 0.6 and 0.8 times
        // COMPASS_RING. The length can't be zero here.
        if (d.x * d.x + d.y * d.y > COMPASS_RING_SQUARED) {
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, {0.5f, 0, 0});
            GrTransformScale(GR_TRANSFORM_TEXTURE, {0.5f, 1, 1});
            d = {d.x * COMPASS_RING / length, d.y * COMPASS_RING / length};
            GrModelSetColor(m_models[QUEST_ARROW], 0xFFFFFFFF);
            // Swings between 1.4 and 1.6. The whole multiple of the phase keeps the sine
            // continuous when the phase wraps.
            pulse = 1.5f + 0.1f * std::sin(12 * m_phase);
        } else {
            GrTransformScale(GR_TRANSFORM_TEXTURE, {0.5f, 1, 1});
            // For example, a length of 0.05 gives 125. The test against QUEST_NEAR keeps the
            // product from passing 255 and spilling out of the alpha byte.
            const uint32_t alpha = length >= QUEST_NEAR ? 255 : uint32_t(std::floor(length * QUEST_FADE));
            GrModelSetColor(m_models[QUEST_ARROW], alpha << 24 | 0xFFFFFF);
            // Inside the ring the marker spins with the phase; outside it the angle only follows
            // the direction.
            angle += m_phase;
            pulse = 1 + 0.2f * std::sin(8 * m_phase);
        }
        GrModelSetTextureTransform(m_models[QUEST_ARROW], 0);
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
        const float s = Side();
        const Vec2 q = CompassTurn(d, r);
        const Vec2 p{(q.x + 0.5f) * s, (q.y + 0.5f) * s + m_rect.y0};
        // On a side of 256 the base is 16, so a pulse of 1.5 draws the marker 24 wide.
        SetTransform(m_models[QUEST_ARROW], p, s * pulse * QUEST_SCALE, nullptr, angle);
        // Keeps the burst's middle on the marker while the compass moves or turns under it.
        if (const FrameId burst = FrGetChild(m_frame, COMPASS_CHILD_QUEST_EFFECT))
            FrMoveTo(burst, {p.x - COMPASS_QUEST_EFFECT_SIZE / 2, p.y - COMPASS_QUEST_EFFECT_SIZE / 2});
    }

    FrameId                    m_frame;
    FrRect                     m_rect;
    // The dots' geometry, also used by m_dotsModel; both handles are closed in the destructor.
    HandleRec *                m_dots = nullptr;
    HandleRec *                m_dotsModel = nullptr;
    HandleRec *                m_models[MODELS] = {};
    bool                       m_shown[MODELS] = {};
    // The dots of the last update, four vertices each; kept as a member so its memory is reused.
    std::vector<CompassVertex> m_vertices;
    std::vector<uint16_t>      m_indices;
    // The quest last shown; UINT32_MAX until there has been one.
    uint32_t                   m_questId = UINT32_MAX;
    // Infinite while no quest is followed.
    Vec2                       m_questAt{INFINITY, INFINITY};
    // In radians; drives both the spin and the pulse, and carries on from quest to quest.
    float                      m_phase = 0;
};

// The caller owns the result and ends it with CompassTargetDestroy.
CCompassTarget * CompassTargetCreate(FrameId compass, const FrRect & rect) {
    return new CCompassTarget(compass, rect);
}

void CompassTargetDestroy(CCompassTarget * target) {
    delete target;
}

void CompassTargetSetRect(CCompassTarget * target, const FrRect & rect) {
    target->SetRect(rect);
}

void CompassTargetAddRecords(CCompassTarget * target, FrameId frame, uint32_t layers) {
    target->AddRecords(frame, layers);
}

// The orientation turns positions on the compass, while the heading turns only the player arrow.
void CompassTargetUpdate(CCompassTarget * target, Vec2 centre, Vec2 orientation, Vec2 heading, float dt) {
    target->Update(centre, orientation, heading, dt);
}

void CompassTargetQuestNotice(CCompassTarget * target, uint32_t message, const uint32_t * payload) {
    target->QuestNotice(message, payload);
}

#ifdef OV_DEV
const CompassVertex * CompassTargetTestDots(const CCompassTarget * target, uint32_t * count) {
    *count = uint32_t(target->Dots().size());
    // The pointer holds until the next update rebuilds the dots.
    return target->Dots().data();
}

// The index is a CCompassTarget::Model value below MODELS; it is not checked.
HandleRec * CompassTargetTestModel(const CCompassTarget * target, uint32_t which) {
    return target->TestModel(which);
}

bool CompassTargetTestShown(const CCompassTarget * target, uint32_t which) {
    return target->TestShown(which);
}

void CompassTargetTestQuest(const CCompassTarget * target, uint32_t * id, Vec2 * at, float * phase) {
    target->TestQuest(id, at, phase);
}
#endif
