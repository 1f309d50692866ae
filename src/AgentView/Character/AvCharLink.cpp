// Link objects: models attached to a character's model at the attach point of their kind, and
// their removal, at once or once the particles they still show have faded (trigger 21).
#include "AgentView/Character/AvCharLink.h"
#include "AgentView/Character/AvCharAnim.h"
#include "AgentView/AvTrigger.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Engine/Model/MdlPreload.h"

#include <algorithm>

namespace IAvCharLink {

using IAgentView::LinkObject;

// Keeps a list of link objects on the view, with one or two models apiece, found by kind and key.
// AttachLink creates and lists them; the detach methods free an object at once, or stop its
// effects, mark it as ending and add a trigger for the time its particles need. RemoveEndingLinks
// then frees what was marked. An ending object no longer counts as attached, so the same kind and
// key can be attached again while it fades.
constexpr uint32_t CREATE_FLAGS = MODEL_CREATE_NO_IMPOSTOR;
constexpr uint32_t RENDER_LAYER = 2;
constexpr uint32_t OWN_POINT = 0;  // the attached model's own link location
// One row for a kind. A second point that is not 0 means two copies of the model: row 4 puts one
// on the back and one in the hand, row 0 just one in the hand. A 0 in the first column takes the
// location from the attached model.
constexpr uint32_t POINTS[AV_LINK_KINDS][2] = {
    {AV_LINK_HAND, 0},          {OWN_POINT, 0}, {0x9A20, 0},   {0x8EBF, 0},
    {AV_LINK_BACK, AV_LINK_HAND}, {AV_LINK_BACK, AV_LINK_HAND}, {OWN_POINT, 0},
    {AV_LINK_BACK, AV_LINK_HAND}, {AV_LINK_BACK, 0}, {AV_LINK_HAND, 0}, {0x002AE38F, 0}};
constexpr uint32_t KIND_AURA = 1, KIND_MAP = 2, KIND_PROFESSION = 5;
constexpr uint32_t PROFESSION_AURAS[11] = {0x0102388B, 0x0102388C, 0x0102388D, 0x0102388B, 0x0102388A, 0x01023887,
                                           0x0102AFE9, 0x0102AFE8, 0x0102AFEE, 0x0104374D, 0x0104374C};
constexpr uint32_t SECOND_AURAS[2] = {0x01042D73, 0x01042D6E};  // professions 9 and 10
constexpr uint32_t MAP_EFFECT = 0x01003B51;
constexpr uint32_t MAP_TYPES[2] = {3, 19};
constexpr uint32_t SHOWN = AV_LINK_UNIQUE | AV_LINK_UNCHECKED;
// A file scale outside these is damaged content and counts as 1.
constexpr float FILE_SCALE_MIN = 0.05f, FILE_SCALE_MAX = 20.0f;

size_t s_live;
AvCharLinkHooks s_hooks;

uint32_t ModelCount(uint32_t kind) {
    return POINTS[kind][1] ? 2 : 1;
}

LinkObject * Next(const CCharView * view, const LinkObject * after) {
    return static_cast<LinkObject *>(ListNext(&view->links, after));
}

uint32_t AttachPoint(const CCharView * view, uint32_t kind, uint32_t index, HModel child) {
    uint32_t point = POINTS[kind][index];
    if (point == OWN_POINT)
        point = ModelGetLinkLocation(child);
    const CCharAnimData * anim = view->AnimData();
    // A location of 0, or one the character's animation data does not have, becomes the fallback
    // point. Without animation data the point is taken unchecked.
    if (point == 0 || (anim && !anim->HasLink(point)))
        point = AV_LINK_FALLBACK_POINT;
    return point;
}

float FileScale(HModel model) {
    if (!ModelIsLoaded(model))
        return 1.0f;
    const float scale = ModelGetFileScale(model);
    // Both bounds are exclusive, and a NaN fails the comparisons, so it counts as 1 too.
    return scale > FILE_SCALE_MIN && scale < FILE_SCALE_MAX ? scale : 1.0f;
}

// The longest time the object's particles still need; `stop` hides its parts from now on.
float EffectTime(const LinkObject * object, bool stop) {
    float longest = 0.0f;
    for (HModel m : object->models)
        if (m)
            longest = std::max(longest, ModelEndEffects(m, stop ? 1 : 0));
    return longest;
}

void Free(CCharView * view, LinkObject * object) {
    ListRemove(&view->links, object);
    for (HModel & m : object->models) {
        // An object can be freed half built, when AttachLink fails on one of its models, so empty
        // places are passed over.
        if (!m)
            continue;
        // Unlinking needs the point stored at attach time; the pointer difference gives the
        // model's index, which is the point's index too.
        if (view->model)
            ModelUnlink(view->model, object->points[&m - object->models], m);
        HandleClose(m);
        m = nullptr;
    }
    delete object;
    --s_live;
}

} // namespace IAvCharLink

using namespace IAvCharLink;

size_t AvCharLinksLive() {
    return s_live;
}

void AvCharSetLinkHooks(const AvCharLinkHooks & hooks) {
    s_hooks = hooks;
}

const AvCharLinkHooks & AvCharGetLinkHooks() {
    return s_hooks;
}

void CCharView::AttachLink(uint32_t kind, uint32_t key, const wchar_t name[], float scale, uint32_t flags) {
    ASSERT(kind < AV_LINK_KINDS && name);
    if (!agent || !model || (viewFlags & AV_CHAR_DEAD))
        return;
    // A file that is not there yet means no attachment: unlike the ghosts, nothing is queued for
    // later. AV_LINK_UNCHECKED skips the test and goes straight to creation.
    if (!(flags & AV_LINK_UNCHECKED) && !ModelPreload(name))
        return;
    if (flags & AV_LINK_UNIQUE)
        for (const LinkObject * o = Next(this, nullptr); o; o = Next(this, o))
            if (o->kind == kind && o->key == key && !o->ending)
                return;
    // This is the character model's scale, not the attachment's, and it replaces the caller's:
    // with a file scale of 2 and a scale of 0.5 the attachment gets 2.
    const float fileScale = FileScale(model);
    if (fileScale != 1.0f)
        scale = fileScale;
    auto * object = new LinkObject;
    ++s_live;
    object->kind = kind;
    object->key = key;
    // Listed before its models exist, because Free takes it off the list if one of them fails.
    ListLinkTail(&links, object);
    for (uint32_t i = 0; i < ModelCount(kind); ++i) {
        HModel m = ModelCreate(name, {}, CREATE_FLAGS, nullptr);
        // Content: a missing or damaged file shows nothing.
        if (!ModelIsLoaded(m)) {
            AvLogPrintf(2, L"Agent %u: attachment %s could not be created", agent, name);
            HandleClose(m);
            // This also releases a first copy already attached, so a pair is shown whole or not at
            // all.
            Free(this, object);
            return;
        }
        // A scale of 0 asks for no scaling and leaves the model as created, as do negative values
        // and those from 10000 up.
        if (scale != 0.0f && scale != 1.0f && scale > 0.0f && scale < 10000.0f)
            ModelSetScale(m, scale);
        ModelSetLayer(m, RENDER_LAYER);
        object->points[i] = AttachPoint(this, kind, i, m);
        object->models[i] = m;
        ModelLinkByHandle(model, object->points[i], m, MODEL_LINK_OWN_OPACITY);
    }
}

void CCharView::AttachLinkFile(uint32_t kind, uint32_t key, uint32_t file, float scale, uint32_t flags) {
    if (file < 1 || file > FILE_MAX_ID)
        return;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    AttachLink(kind, key, name, scale, flags);
}

void CCharView::DetachLink(uint32_t kind, uint32_t key) {
    for (LinkObject * o = Next(this, nullptr); o;) {
        // Taken before the object can be freed, since Free deletes it.
        LinkObject * next = Next(this, o);
        if (o->kind == kind && o->key == key && !o->ending) {
            const float left = EffectTime(o, true);
            // A flush adds no triggers: what would wait goes at once.
            if (left > 0.0f && agent && !m_flushing) {
                o->ending = 1;
                // The trigger carries kind and key instead of a pointer, as the object may be
                // freed before it fires.
                AddTrigger(left, AV_TRIGGER_LINK_END, kind, key);
            } else {
                Free(this, o);
            }
        }
        o = next;
    }
}

// Objects of the kind `keep` are left alone. With `now` the others are freed without waiting for
// particles, including those already ending; without it, ending ones are left to their trigger.
void CCharView::DetachAllLinks(bool now, uint32_t keep) {
    for (LinkObject * o = Next(this, nullptr); o;) {
        LinkObject * next = Next(this, o);
        if (o->kind != keep && !o->ending) {
            const float left = now ? 0.0f : EffectTime(o, true);
            if (left > 0.0f && agent && !m_flushing) {
                o->ending = 1;
                AddTrigger(left, AV_TRIGGER_LINK_END, o->kind, o->key);
            } else {
                Free(this, o);
            }
        } else if (now && o->kind != keep) {
            Free(this, o);
        }
        o = next;
    }
}

void CCharView::RemoveEndingLinks(uint32_t kind, uint32_t key) {
    for (LinkObject * o = Next(this, nullptr); o;) {
        LinkObject * next = Next(this, o);
        if (o->ending && o->kind == kind && o->key == key)
            Free(this, o);
        o = next;
    }
}

void CCharView::AttachProfessionAura(uint32_t profession) {
    if (appearanceData || (viewFlags & AV_CHAR_AURA))
        return;
    // Professions above 10 use entry 0. The bit below is set whether or not the link was made, so
    // later calls do nothing while it stays set.
    AttachLinkFile(KIND_PROFESSION, 0, PROFESSION_AURAS[profession <= 10 ? profession : 0], 1.0f, SHOWN);
    viewFlags |= AV_CHAR_AURA;
}

bool CCharView::AttachProfessionAura2(uint32_t profession) {
    if (appearanceData || (profession != 9 && profession != 10))
        return false;
    // Profession 9 takes entry 0 and 10 takes entry 1.
    AttachLinkFile(KIND_AURA, 0, SECOND_AURAS[profession - 9], 0.0f, SHOWN);
    viewFlags |= AV_CHAR_AURA;
    return true;
}

void CCharView::AttachMapEffect() {
    const uint32_t type = AvMapGetType();
    if (IsPlayer() && (type == MAP_TYPES[0] || type == MAP_TYPES[1]))
        AttachLinkFile(KIND_MAP, 0, MAP_EFFECT, 0.0f, SHOWN);
}
