// The streak list: creation on a model's streak key point pair with the kind's texture and
// material, the per-frame sampling into new segments, and the end of a streak once its segments
// have faded.
#include "AgentView/Objects/AvItem.h"
#include "AgentView/Ground/AvStreakObject.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Const/ConstColor.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"

#include <cmath>
#include <limits>
#include <string>

namespace IAvStreak {

// Turns the path of two key points on a model into a ribbon of fading segments. AvStreakCreate
// stores the first edge and links the streak into the list, which holds its own reference.
// AvStreakDraw then runs Update on each streak: it locks the vertices, fades the old segments,
// samples the model and emits the segments that have come due. A finished streak is unlinked and
// released. Fade fills s_freeSlots and Emit uses it up within the same Update, so one streak has
// to be completed before the next begins.
constexpr uint32_t VERTEX_FORMAT = GR_FVF_POSITION | GR_FVF_COLOUR | GR_FVF_TEX0;
static_assert(VERTEX_FORMAT == 265);
constexpr uint32_t TEXTURE_FLAGS = 64, SOLID_COLOUR = 0xFFC04040;
constexpr uint32_t MATERIAL_OP = 7, MATERIAL_STAGE = 66, MATERIAL_FLAGS = 194;
constexpr uint32_t RENDER_LAYER = 2;
constexpr float    INF = std::numeric_limits<float>::infinity();

size_t                s_live;
TList<CStreak>        s_list{&CStreak::link};
std::vector<uint32_t> s_freeSlots;  // scratch of the streak being drawn

CStreak::CStreak() {
    ++s_live;
}

CStreak::~CStreak() {
    HandleCloseSafe(model);
    HandleCloseSafe(dynaset);
    HandleCloseSafe(source);
    --s_live;
}

// The key has to equal the one AvStreakCreate gives to HandleCreate.
CStreak * Object(HStreak handle) {
    return static_cast<CStreak *>(HandleGetObject(handle, HandleKey("strk")));
}

// The caller owns the returned texture and closes it, as BuildModel does.
HGrTexture KindTexture(const ConstStreak & kind) {
    HGrTexture texture = nullptr;
    if (kind.texture) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(kind.texture, name);
        texture = GrTextureLoad(name, TEXTURE_FLAGS);
    } else {
        texture = GrBuildSolidTextureEx(SOLID_COLOUR, TEXTURE_FLAGS);
    }
    int8_t bytes[3];
    for (int i = 0; i < 3; ++i)
        bytes[i] = int8_t(kind.colorShift[i]);
    const ConstColorShift shift = ConstDecodeColorShift(bytes);
    GrTextureAdjustColor(texture, 0.0f, 1.0f, shift.angle, shift.scale1, shift.scale2);
    return texture;
}

// The texture and material handles are closed once they have been passed on, while the dynaset
// stays open in the streak because Update locks its vertices every frame.
void BuildModel(CStreak * streak) {
    streak->dynaset = GrDynasetCreate(GrFvfCode(VERTEX_FORMAT), 0);
    HGrTexture texture = KindTexture(*streak->kind);
    const uint32_t op = MATERIAL_OP, stage = MATERIAL_STAGE;
    HandleRec * material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, MATERIAL_FLAGS, 0);
    HandleClose(texture);
    streak->model = GrModelCreate(1, &streak->dynaset, &material, nullptr, nullptr);
    HandleClose(material);
    GrModelObjectResetTransform(streak->model, 0);
    GrModelSetLayer(streak->model, RENDER_LAYER);
}

// Splits the way from the last sampled edge to the new one into m segments, each starting where
// the one before ended. With m = 4 the parameters are 0.25, 0.5, 0.75 and 1.
void Emit(CStreak * streak, Vertex * vertices, uint32_t m, const Vec3 sample[2]) {
    if (streak->emitted == 0) {
        Widen(streak, sample[0]);
        Widen(streak, sample[1]);
    }
    for (uint32_t k = 1; k <= m; ++k) {
        uint32_t slot = 0;
        // Dead slots are reused first, so the vertex data grows only when none is left.
        if (!s_freeSlots.empty()) {
            slot = s_freeSlots.back();
            s_freeSlots.pop_back();
        } else {
            slot = streak->slotCount++;
        }
        BuildSegment(streak, vertices, slot, float(k) / float(m), sample[0], sample[1]);
        streak->lastSegment = int32_t(slot);
        ++streak->emitted;
    }
    // The edges move on only after the loop, because every segment of this sample is blended from
    // the same three edges.
    streak->prevP1 = streak->lastP1;
    streak->prevP2 = streak->lastP2;
    streak->lastP1 = sample[0];
    streak->lastP2 = sample[1];
}

// False when the streak is finished.
bool Update(CStreak * streak, float elapsed) {
    auto * vertices = static_cast<Vertex *>(GrDynasetLockVertices(streak->dynaset, streak->slotCount * SLOT_VERTICES));
    // Runs before any emission: it finds the free slots and clears lastSegment if that segment has
    // died.
    bool running = Fade(streak, vertices, elapsed, &s_freeSlots);
    streak->age += elapsed;
    // With 20 points over 2 s the rate is 10 per second, so at age 0.55 s 5 segments are due; if 3
    // exist, 2 are made now. The cap stops emission at the kind's point count, after which the
    // streak only fades.
    const float due = std::floor(std::min(float(streak->kind->points), streak->segmentRate * streak->age));
    if (running && due > float(streak->emitted)) {
        Vec3 sample[2];
        // The source model's file is content: losing the pair ends the streak.
        if (!AvModelGetKeyPoints(streak->source, AV_STREAK_KEY_POINTS, 2, sample)) {
            AvLogPrintf(2, L"Streak model lost its key points");
            running = false;
        } else if (sample[1].x == INF) {
            // An infinite x marks a pair without its second point, which AvStreakCreate refuses as
            // well.
            running = false;
        } else {
            const uint32_t m = uint32_t(due) - streak->emitted;
            if (m > s_freeSlots.size()) {
                // More slots: a longer lock keeps the vertices written so far.
                GrDynasetSetBounds(streak->dynaset, streak->boundsMin, streak->boundsMax);
                // With 5 slots, 1 of them free, and 3 segments to make, the lock must cover 7
                // slots. The subtraction cannot wrap, since m is larger than the free count here.
                const uint32_t slots = streak->slotCount + m - uint32_t(s_freeSlots.size());
                vertices = static_cast<Vertex *>(GrDynasetLockVertices(streak->dynaset, slots * SLOT_VERTICES));
            }
            Emit(streak, vertices, m, sample);
        }
    }
    GrDynasetSetBounds(streak->dynaset, streak->boundsMin, streak->boundsMax);
    return running;
}

} // namespace IAvStreak

using namespace IAvStreak;

// A null result does not always mean failure: with AV_STREAK_NO_HANDLE the streak is created and
// null is still returned.
HStreak AvStreakCreate(uint32_t kind, HModel model, float duration, uint32_t flags) {
    // Kinds and durations come from skills, effect content and server effects.
    if (kind >= AV_STREAK_KINDS || !(duration < AV_STREAK_MAX_DURATION) || std::isnan(duration)) {
        AvLogPrintf(2, L"Streak of kind %u for %g s refused", kind, double(duration));
        return nullptr;
    }
    const ConstStreak * row = ConstGetStreak(kind);
    // A kind without segments would never finish.
    if (!model || !(duration > 0.0f) || row->points == 0)
        return nullptr;
    Vec3 points[2];
    if (!AvModelGetKeyPoints(model, AV_STREAK_KEY_POINTS, 2, points) || points[1].x == INF)
        return nullptr;
    auto * streak = new CStreak;
    streak->kind = row;
    streak->startAlpha = row->count;
    // Segments per second; the check above keeps the divisor over 0.
    streak->segmentRate = float(row->points) / duration;
    streak->fadeTime = row->duration;
    // Alpha steps per second: a start alpha of 200 and a fade time of 0.5 s give 400, so a new
    // edge is gone after half a second.
    streak->fadeRate = float(row->count) / row->duration;
    // The box starts inside out, so the first point passed to Widen becomes both its corners.
    streak->boundsMax = {-INF, -INF, -INF};
    streak->boundsMin = {INF, INF, INF};
    // No movement is known yet, so both earlier edges of the curve start at the same place.
    streak->prevP1 = streak->lastP1 = points[0];
    streak->prevP2 = streak->lastP2 = points[1];
    // The streak samples the model every frame and needs its own handle, independent of when the
    // caller closes his; the destructor closes it.
    streak->source = HandleDuplicate(model);
#ifdef OV_DEV
    AvDevCall("AvStreakCreate(" + std::to_string(kind) + ", " + std::to_string(duration) + ")");
#endif
    BuildModel(streak);
    // This reference belongs to the list; AvStreakDraw or AvStreakShutdown releases it after
    // unlinking.
    streak->AddRef();
    ListLink(&s_list, streak, LIST_LINK_AFTER, nullptr);
    if (flags & AV_STREAK_NO_HANDLE)
        return nullptr;
    return HandleCreate(streak, "HStreak", HandleKey("strk"), nullptr, nullptr);
}

void AvStreakAttach(HModel model, uint32_t kind, float seconds) {
    AvStreakCreate(kind, model, seconds, AV_STREAK_NO_HANDLE);
}

bool AvStreakDraw(ModelRenderList * models, float elapsed) {
    ASSERT(models);
    // The negated comparison also catches NaN. Such a frame counts as no time, which keeps age and
    // the fade amount usable.
    if (!(elapsed >= 0.0f) || !std::isfinite(elapsed))
        elapsed = 0.0f;
    // The list may already hold other models; only those added from here on are bound below.
    const size_t before = models->size();
    for (CStreak * streak = s_list.Head(); streak;) {
        // Fetched first, because Release may destroy the streak together with its link.
        CStreak * next = s_list.Next(streak);
        if (Update(streak, elapsed)) {
            models->push_back(streak->model);
        } else {
            ListUnlink(&streak->link);
            streak->Release();
        }
        streak = next;
    }
    if (models->size() > before)
        GrModelsBindView(uint32_t(models->size() - before), models->data() + before);
    return models->size() > before;
}

void AvStreakShutdown() {
    while (CStreak * streak = s_list.Head()) {
        ListUnlink(&streak->link);
        streak->Release();
    }
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<uint32_t>().swap(s_freeSlots);
}

size_t AvStreaksLive() {
    return s_live;
}

#ifdef OV_DEV
HandleRec * AvStreakDevDynaset(HStreak streak) {
    return Object(streak)->dynaset;
}

uint32_t AvStreakDevSlots(HStreak streak) {
    return Object(streak)->slotCount;
}
#endif
