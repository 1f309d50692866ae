// The image control: a texture drawn with its fit, the picture's place for converting frame
// positions to image coordinates, and texture transforms on the drawn picture.
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/CtlState.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

#include <vector>

namespace ICtlImg {
namespace {

// Keeps a texture reference, its texture range and the picture's size in per-frame state, and
// draws them on one quad. CtlImgProc routes the messages: creation with a record and the set
// command both go through SetImage, drawing works out the placement with Place and stores the
// picture's rectangle, and the two conversion commands read that rectangle. Conversions therefore
// follow the last draw, not the frame's current size.
constexpr uint32_t LAYER_IMAGE = 5;
constexpr uint32_t BLENDED = 7;
constexpr uint32_t FIT_MASK = CTL_IMG_COVER | CTL_IMG_COVER_ANCHORED | CTL_IMG_LETTERBOX;

struct CState {
    Vec2        imageSize{};
    // Where the whole picture lay at the last draw; beyond the frame when cropped.
    FrRect      imageRect{};
    // An owned reference, taken by SetImage and closed there or in Destroy; while it is null, Draw
    // returns early.
    HandleRec * texture = nullptr;
    // The uncropped texture range runs from textureOffset to textureOffset + textureScale.
    Vec2        textureScale{};
    Vec2        textureOffset{};
    std::vector<CtlImgTransform> transforms;
};

CState & StateOf(const FrameMsg * msg) {
    return CtlStateOf<CState>(msg);
}

void SetImage(const FrameMsg * msg, const CtlImgRecord & record) {
    CState & state = StateOf(msg);
    // The new reference is taken before the old one is closed, so setting the texture already held
    // cannot drop its last reference in between. A null texture empties the control.
    HandleRec * kept = record.texture ? HandleDuplicate(record.texture) : nullptr;
    HandleCloseSafe(state.texture);
    state.texture = kept;
    state.textureScale = record.textureScale;
    state.textureOffset = record.textureOffset;
    state.imageSize = record.imageSize;
    FrInvalidate(msg->frame);
    FrContentSizeChanged(msg->frame);
}

void Create(const FrameMsg * msg, uintptr_t param) {
    CtlStateCreate<CState>(msg);
    FrSetMouseFlags(msg->frame, 0, uint32_t(-1));
    // Without a record the state stays empty until CTL_IMG_SET arrives.
    if (param)
        SetImage(msg, *reinterpret_cast<const CtlImgRecord *>(param));
}

void Destroy(const FrameMsg * msg) {
    CState & state = StateOf(msg);
    HandleCloseSafe(state.texture);
    CtlStateDestroy<CState>(msg);
}

// The quad, its texture range and the picture's place for the fit. Image coordinates grow
// downwards: the texture range's start is at the picture's upper edge.
struct CPlaced {
    FrRect quad;
    float  uvStart[2], uvEnd[2];
    FrRect image;
};

CPlaced Place(const CState & state, uint32_t style, float width, float height) {
    const FrRect frame{0, 0, width, height};
    const Vec2 scale = state.textureScale, offset = state.textureOffset;
    CPlaced placed{frame, {offset.x, offset.y}, {offset.x + scale.x, offset.y + scale.y}, frame};
    const uint32_t fit = style & FIT_MASK;
    // Without a fit bit, or with a height or picture size that gives no usable ratio, the picture
    // stays stretched over the whole frame.
    if (!fit || height <= 0 || state.imageSize.y <= 0 || state.imageSize.x <= 0)
        return placed;
    const float frameAspect = width / height, imageAspect = state.imageSize.x / state.imageSize.y;
    const bool wider = frameAspect > imageAspect;
    // Applies when letterbox is the sole fit bit. A 200 by 100 frame and a square picture have
    // aspects 2 and 1, so w is 200 * 1 / 2 = 100 and the quad spans x 50 to 150 over the full
    // height.
    if (fit == CTL_IMG_LETTERBOX) {
        const float w = wider ? width * imageAspect / frameAspect : width;
        const float h = wider ? height : height * frameAspect / imageAspect;
        placed.quad = {(width - w) / 2, (height - h) / 2, (width + w) / 2, (height + h) / 2};
        placed.image = placed.quad;
        return placed;
    }
    // Cover: the picture enlarged over the frame, the overflow cropped.
    const float factor = wider ? imageAspect / frameAspect : frameAspect / imageAspect;
    // The factor is the visible share of the picture on the cropped axis. For the same 200 by 100
    // frame and square picture it is 0.5 on y: with offset 0 and scale 1 the centred range is 0.25
    // to 0.75, the anchored one 0 to 0.5.
    const int axis = wider ? 1 : 0;
    const float range = (axis ? scale.y : scale.x) * factor;
    const bool centred = style & CTL_IMG_COVER;
    const float start = (axis ? offset.y : offset.x) + (centred ? ((axis ? scale.y : scale.x) - range) / 2 : 0);
    placed.uvStart[axis] = start;
    placed.uvEnd[axis] = start + range;
    if (axis == 0) {
        const float w = width / factor;
        const float x0 = centred ? (width - w) / 2 : 0;
        placed.image = {x0, 0, x0 + w, height};
    } else {
        // Anchored, the picture's upper edge stays on the frame's: the crop is at the far side.
        const float h = height / factor;
        // Continuing that example, h is 100 / 0.5 = 200: centred, the picture spans y -50 to 150;
        // anchored, -100 to 100.
        const float y1 = centred ? (height + h) / 2 : height;
        placed.image = {0, y1 - h, width, y1};
    }
    return placed;
}

void Draw(const FrameMsg * msg, const FrContentRecord & record) {
    CState & state = StateOf(msg);
    if (!state.texture || !(record.layers & (1u << LAYER_IMAGE)))
        return;
    const CPlaced placed = Place(state, msg->style, record.width, record.height);
    state.imageRect = placed.image;
    // A material is drawn as it is; a texture is blended.
    HandleRec * texture = state.texture;
    HGrMaterial material = GrMaterialIsHandle(texture)
                               ? HandleDuplicate(texture)
                               : GrMaterialCreate(1, &texture, &BLENDED, nullptr, nullptr, nullptr, 0, 0);
    HandleRec * model = nullptr;
    FrDrawQuad(msg->frame, placed.quad, material, placed.uvStart, placed.uvEnd, LAYER_IMAGE, &model);
    // Both branches above gave a reference owned here, so one close serves a duplicated material
    // and a created one.
    HandleClose(material);
    for (const CtlImgTransform & transform : state.transforms) {
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        // Starting from identity keeps the transforms independent: none is multiplied onto the one
        // before it.
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformMultMatrix(GR_TRANSFORM_TEXTURE, transform.rows[0], transform.rows[1], transform.rows[2]);
        GrModelSetTextureTransform(model, transform.stage);
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
    }
    FrContentSizeChanged(msg->frame);
}

// The image size, made smaller uniformly until it fits the width, then the height.
void Measure(const CState & state, const FrMeasureRecord & record) {
    Vec2 size = state.imageSize;
    // A 400 by 200 image offered 100 by 20 becomes 100 by 50 here, then 40 by 20 below. A size
    // that already fits is not enlarged.
    if (size.x > record.width && size.x > 0)
        size = {record.width, size.y * record.width / size.x};
    if (size.y > record.height && size.y > 0)
        size = {size.x * record.height / size.y, record.height};
    *record.result = size;
}

void Command(const FrameMsg * msg, uintptr_t data) {
    CState & state = StateOf(msg);
    const FrRect & r = state.imageRect;
    switch (msg->message) {
    // Image points run from 0 to 1 with y downwards, frame points have y upwards, hence 1 - y.
    // With the picture at {0, -50, 200, 150}, the point (0.5, 0.25) lands on (100, 100).
    case CTL_IMG_TO_FRAME: {
        const auto & point = *reinterpret_cast<const CtlImgPoint *>(data);
        *point.out = {r.x0 + (r.x1 - r.x0) * point.x, r.y0 + (1 - point.y) * (r.y1 - r.y0)};
        break;
    }
    case CTL_IMG_FROM_FRAME: {
        const auto & point = *reinterpret_cast<const CtlImgPoint *>(data);
        // A rectangle without extent, as before the first draw, would divide by zero.
        if (r.x1 == r.x0 || r.y1 == r.y0)
            *point.out = {0, 0};
        else
            *point.out = {(point.x - r.x0) / (r.x1 - r.x0), 1 - (point.y - r.y0) / (r.y1 - r.y0)};
        break;
    }
    case CTL_IMG_SET:
        SetImage(msg, *reinterpret_cast<const CtlImgRecord *>(data));
        break;
    case CTL_IMG_SET_TRANSFORMS: {
        const auto & set = *reinterpret_cast<const CtlImgTransforms *>(data);
        // Replaces the whole list with a copy, so the sender's array need last only for the call;
        // a count of 0 removes the transforms.
        state.transforms.assign(set.transforms, set.transforms + set.count);
        FrInvalidate(msg->frame);
        break;
    }
    default:
        break;
    }
}

} // namespace
} // namespace ICtlImg

void CtlImgProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlImg;
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        CtlSetBaseDefProc(data);
        return;
    case FR_MSG_CREATE:
        Create(msg, *reinterpret_cast<const uintptr_t *>(data));
        break;
    case FR_MSG_DESTROY:
        Destroy(msg);
        break;
    case FR_MSG_DRAW_CONTENT:
        Draw(msg, *reinterpret_cast<const FrContentRecord *>(data));
        break;
    case FR_MSG_MEASURE:
        Measure(StateOf(msg), *reinterpret_cast<const FrMeasureRecord *>(data));
        return;
    default:
        // The command ids are tested as one range, so a new one must lie between these two to
        // reach Command. Ids in the range skip the mouse notification and the default procedure.
        if (msg->message >= CTL_IMG_TO_FRAME && msg->message <= CTL_IMG_SET_TRANSFORMS) {
            Command(msg, data);
            return;
        }
        ICtlImage::NotifyMouse(msg, data);
        break;
    }
    FrDefaultProc(msg, data, result);
}

void CtlImgSetTexture(FrameId frame, HandleRec * texture, Vec2 imageSize, Vec2 textureScale, Vec2 textureOffset) {
    // The record is on the stack and passed by address, so it has to be handled before the send
    // returns. SetImage duplicates the texture handle; the caller keeps its own reference.
    const CtlImgRecord record{texture, textureScale, textureOffset, imageSize};
    FrSendMessage(frame, CTL_IMG_SET, reinterpret_cast<uintptr_t>(&record), 0);
}
