// Models: instances of model files behind "HModel" handles, the model system's switches, and
// the bloating of model files.
#pragma once
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/MdlFrameHead.h"
#include "Engine/Model/MdlView.h"

#include <cstdint>
#include <string>
#include <vector>

using HModel = HandleRec *;

// Creation flags (the low bits of an instance's flags word).
enum : uint32_t {
    MODEL_CREATE_NO_IMPOSTOR   = 0x2,
    MODEL_CREATE_NO_SOUNDS     = 0x4,
    MODEL_CREATE_SOUND_2000    = 0x8,
    MODEL_CREATE_HIGH_DETAIL   = 0x10,
    MODEL_CREATE_TEXTURES_READY = 0x20,
    MODEL_CREATE_IMPOSTOR_FLAG = 0x40,  // passed on to the impostor
    MODEL_CREATE_OPAQUE_ONLY   = 0x1000,
};

constexpr uint32_t MODEL_TEXTURE_SLOTS = 6;

// `textures` (optional) gives the six slot textures; each non-null one is duplicated.
HModel   ModelCreate(const wchar_t * name, const Vec3 & position, uint32_t flags, HandleRec * const * textures);
HModel   ModelCreateSimple(const wchar_t * name, const Vec3 & position);
// A composite: a private copy of the name's file, an empty geometry (parts come later).
HModel   ModelCreateFromData(const wchar_t * name, const Vec3 & position, uint32_t flags,
                             HandleRec * const * textures);
// New part files for a composite (its file has record flag 0x4; others are logged and left):
// the parts are combined into the instance's geometry and its render objects built again. The
// scratch buffer is optional.
void     ModelSetParts(HModel model, uint32_t n, const wchar_t * const names[], void * scratch);
void     ModelLoadPartFiles(HModel model, uint32_t n, const uint32_t ids[], void * scratch);

// Invalid axes (squared length off 1 by 0.01 or more) are logged; ModelSetPosition then uses
// the default axes, ModelSetPositionForward keeps the forward axis given.
void     ModelSetPosition(HModel model, const Vec3 & position, const Vec3 & forward, const Vec3 & up);
void     ModelSetPositionForward(HModel model, const Vec3 & position, const Vec3 & forward);
void     ModelSetPositionOnly(HModel model, const Vec3 & position);
float    ModelGetScale(HModel model);
void     ModelSetScale(HModel model, float scale);  // 0 < scale < 10000
// The three rows of the placement matrix of an instance with these values.
void     ModelComputePlacement(const Vec3 & position, const Vec3 & forward, const Vec3 & up, float scale,
                               float row0[4], float row1[4], float row2[4]);

void     ModelSetOpacity(HModel model, uint32_t opacity);
void     ModelSetLayer(HModel model, uint32_t layer);
void     ModelSetFadeDistance(HModel model, float distance);

uint32_t ModelIsPrepared(HModel model);
uint32_t ModelIsLoaded(HModel model);
void     ModelGetFileName(HModel model, uint32_t length, wchar_t * buffer);
uint32_t ModelGetFileHeaderFlags(HModel model);
uint32_t ModelGetFileFlags(HModel model);
uint32_t ModelGetLinkLocation(HModel model);
float    ModelGetFileScale(HModel model);
// Size record n (0-2): kind 0, 1 and 2 of the file; (36, 72, 0) when it has none.
void     ModelGetSizeRecord(HModel model, uint32_t n, float * x, float * y, float * z);

// Links: a child instance at a link location of a parent (by key), placed, animated and drawn
// by the parent from then on. Link flags:
enum : uint32_t {
    MODEL_LINK_UNTIL_EFFECTS_END = 0x1,  // unlinked by the parent once its effects have ended
    MODEL_LINK_OWN_OPACITY       = 0x2,  // else the child follows the parent's opacity
    MODEL_LINK_ALWAYS_ANIMATE    = 0x4,  // also while its link location is inactive
    MODEL_LINK_POSITION_ONLY     = 0x8,  // placed by position and axes; its owner animates it
    MODEL_LINK_OWN_SEQUENCE      = 0x10, // else the child follows the parent's sequence
};
void     ModelLinkByHandle(HModel parent, uint32_t key, HModel child, uint32_t flags);
// Nothing unless the child is linked at the location of `key`.
void     ModelUnlink(HModel parent, uint32_t key, HModel child);
// Appends the key of every link location of the file, in table order.
void     ModelListLinks(HModel model, std::vector<uint32_t> * keys);
// For a built instance, every link location with the key: its world position (and direction)
// after the last animation, or the instance's position (and forward axis) before the first.
void     ModelFindKeyPoints(HModel model, uint32_t key, std::vector<Vec3> * positions, std::vector<Vec3> * directions);
// Kind 2 only: the single anchor link location and the first value of size record 2; 0 when
// there is not exactly one.
uint32_t ModelGetAnchorPoint(HModel model, uint32_t kind, Vec3 * position, float * value);

// Material effects (ids 1-255, up to four at once) and texture slots of a built instance; the
// texture parameter records 0-3 (four floats each).
void     ModelAddMaterialEffect(HModel model, uint32_t id);
void     ModelRemoveMaterialEffect(HModel model, uint32_t id);
void     ModelSetTexture(HModel model, uint32_t slot, HandleRec * texture);
// Slot 0-5: duplicated handles (null for none) of the instance's slot texture and of the
// geometry's second-table texture for the slot; either output may be null.
void     ModelGetTexture(HModel model, uint32_t slot, HandleRec ** texture, HandleRec ** geometryTexture);
// Copies the geometry's first-table texture of the slot into the instance's slot texture.
void     ModelPrepareTexture(HModel model, uint32_t slot);
void     ModelSetTextureParams(HModel model, uint32_t index, const float values[4]);
// Debug views: texture mode 0 normal, 1 mip levels tinted, 2 one colour by the part count
// (others change nothing); overlay kinds 1-10 (1 returned; 0 and others close it, 0 returned).
void     ModelSetTextureMode(HModel model, int32_t mode);
uint32_t ModelSetDebugOverlayKind(HModel model, int32_t kind);
// True while textures may be drawn before they are ready, else when the opaque materials are.
bool     ModelMaterialsReady(HModel model);

// Sequence play flags.
enum : uint32_t {
    MODEL_PLAY_FROM_END   = 0x1,
    MODEL_PLAY_NO_FADE    = 0x2,
    MODEL_PLAY_ONCE       = 0x4,
    MODEL_PLAY_HOLD       = 0x8,
    MODEL_PLAY_KEEP       = 0x10,  // the primary already: only its flags change
};

// Sequences by id (unknown ids fall back through the alias table, then to the first sequence)
// or by index; an overlay of record `index` over `duration` seconds with its fades and weight
// (0 < weight <= 1).
void     ModelPlaySequence(HModel model, uint32_t id, uint32_t flags);
// The same at `speed` times the sequence's own pace (0-100).
constexpr float MODEL_SPEED_MAX = 100.0f;
void     ModelPlaySequenceEx(HModel model, uint32_t id, float speed, uint32_t flags);
void     ModelPlaySequenceIndex(HModel model, uint32_t index, uint32_t flags);
void     ModelPlaySequenceRange(HModel model, uint32_t index, float offset, float duration, float fadeIn,
                                float fadeOut, float weight);
// The record ModelPlaySequence plays for the id (aliases followed, else the first); -1 without any.
int32_t  ModelGetSequenceById(HModel model, uint32_t id);
// The number of records with the id and the index of the first.
void     ModelGetSequenceInfo(HModel model, uint32_t id, uint32_t * count, uint32_t * first);
// The record's id, its length in seconds and its timing word.
void     ModelGetSequenceTiming(HModel model, uint32_t index, uint32_t * id, float * length, uint32_t * word);
void     ModelListSequences(HModel model, std::vector<uint32_t> * ids);
// The (key number, time in seconds) pairs of record `index`; none for an index out of range.
struct ModelSequenceKey {
    uint32_t key;
    float    time;
};
void     ModelGetSequenceByIndex(HModel model, uint32_t index, std::vector<ModelSequenceKey> * keys);
// Layered sequences: the first record of the id drives the bones its deformer record lists with
// the weight (clamped to 0-1); stopping removes them; the phase (0-1) sets their time.
void     ModelPlayLayeredSequence(HModel model, uint32_t id, float weight, uint32_t flags);
void     ModelStopLayeredSequence(HModel model, uint32_t id);
void     ModelSetLayeredSequencePhase(HModel model, uint32_t id, float fraction);
// The weight (clamped to 0-1) of the id's layered sequence while it plays.
void     ModelSetSequenceWeight(HModel model, uint32_t id, float weight);
// (id, fallback id) pairs, once; a fallback of -1 ends the search.
void     ModelLoadSequenceAliases(uint32_t n, const uint32_t pairs[][2]);

// A (key, value) for the scripts of the instance's sounds; sent when it changes.
void     ModelSetSoundValue(HModel model, uint32_t key, uint32_t value);

// Keeps model caches when the last model instance is destroyed.
void     ModelSetKeepCache(uint32_t flag);
// Raise (1) or lower (0) the counters that suspend distance fading / force full detail.
void     ModelSuspendFading(uint32_t raise);
void     ModelForceHighDetail(uint32_t raise);
uint32_t ModelGetKeepCache();
// While above zero: opacity requests apply at once / every instance draws at full detail.
int32_t  ModelGetFadingSuspended();
int32_t  ModelGetHighDetail();
void     ModelToggleFlag();
void     ModelSetWind(const Vec3 & wind);
// Deletes every released model record at once.
void     ModelFlushCaches();
// Frees every cached model record that no instance holds.
void     ModelShutdown();
uint32_t ModelGetLiveCount();

// The frame: the application moves the model clock once a frame; owners animate their instances
// into render lists (in drawing order) for GrDeviceRenderModels.
using ModelRenderList = std::vector<HGrModel>;
enum : uint32_t {
    MODEL_ANIMATE_IMPOSTOR_ONLY = 0x1,  // with an impostor drawn, no fade opacity from it
    MODEL_ANIMATE_KEEP_DETAIL   = 0x2,
    MODEL_ANIMATE_HIDE_CLOUDS   = 0x4,
    MODEL_ANIMATE_NOT_SELF      = 0x8,  // the instance's own render models are not appended
    MODEL_ANIMATE_UNPICKABLE    = 0x10,
};
void     ModelAdvanceTime(float seconds);
// The frame of every instance that `ModelAnimate` does not finish inline.
uint32_t ModelAnimateFrame(HModel model, ModelRenderList * list, float seconds, uint32_t flags);
// Advances the instance by `seconds` and appends its render models to `list` (none: only the
// sequences advance). Returns the instance's flags. Inline for the frame's most common case, an
// instance that has only its render model to append, as its last frame under this view found.
inline uint32_t ModelAnimate(HModel model, ModelRenderList * list, float seconds, uint32_t flags) {
    constexpr uint32_t PART_FLAGS = MODEL_ANIMATE_HIDE_CLOUDS | MODEL_ANIMATE_UNPICKABLE;
    if (ModelIsLiveHandle(model) && !(flags & PART_FLAGS)) {
        const ModelFrameHead * m = static_cast<const ModelFrameHead *>(model->object);
        const uint32_t state = m->flags;
        if (!(state & MODEL_FLAGS_FULL_FRAME) && m->plainStamp == ModelViewStamp()) {
            if (list && !(flags & MODEL_ANIMATE_NOT_SELF))
                list->push_back(m->renderModel);
            return state;
        }
    }
    return ModelAnimateFrame(model, list, seconds, flags);
}
// With `stop`, the geoset parts of the instance and its children are hidden from now on. The
// longest time their clouds still need, in seconds.
float    ModelEndEffects(HModel model, uint32_t stop);
// The camera of the top view entry; a camera looking straight up or down keeps the billboard
// matrices. Views drawn inside another push a copy of the top first and pop it after.
void     ModelViewChanged(float x, float y, float z, float forwardX, float forwardY, float forwardZ);
void     ModelViewPushTop();
void     ModelViewPop();
#ifdef OV_DEV
// Test seam: the model clock starts over at `clock` (1e-5 s).
void     ModelDevSetClock(int64_t clock);
// The word each part file of the last `ModelSetParts` gave (0: left out), and the records a
// composite instance's parts were combined into, as text lines.
const std::vector<uint32_t> & ModelDevPartWords();
void     ModelDevDumpComposite(HModel model, std::vector<std::string> * lines);
// Off: combining leaves seam vertices unwelded (each part's own position and bones).
void     ModelDevSetSeamWelding(bool on);
#endif

// Expands the archive copy of a model (chunk-container types 2 and 5) into its bloated and
// collision streams (and the picture streams of type 5). With a holder, a type-5 file returns
// after streams 2 and 11 with the holder set, and the same call again (same data) finishes it.
// 0 when a chunk failed to expand (reported in the log); a file that is no model, or streams
// that do not open, give 1 with nothing written.
bool ModelBloatFile(uint32_t fileId, uint32_t size, const void * data, void ** holder);
// The collision stream of an archive model (bloated again once when it is missing), or a loose
// file itself; null (logged, with the file layer's error) when it cannot be opened.
HandleRec * ModelOpenCollision(const wchar_t * name, uint32_t * error);
