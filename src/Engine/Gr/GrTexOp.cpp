// Writes to writable textures: performed at once or queued on every texture they involve,
// and run in order within a per-frame budget.
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Image/ImgAdj.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgMip.h"
#include "Engine/Image/ImgUnpack.h"

#include <algorithm>
#include <memory>

namespace IGrTex {

// Carries out changes to writable textures: colour adjustment, unpacking, blits, whole copies and
// the removal of a level. The public calls resolve their target through WriteThrough, fill in an
// operation and hand it to Submit, which processes it at once or queues it on both its target and
// its source. A queued operation runs only when it is first in the queue of each texture it
// involves, which keeps reads and writes of a texture in order. RunWorkPass goes through the
// textures with queues until s_budgetUsed reaches s_budgetLimit, and GrTextureResetBudget starts
// the count again.
constexpr uint32_t BUDGET_ON = 60;
uint32_t s_budgetUsed = 0;
uint32_t s_budgetLimit = BUDGET_ON;

// Asked before an operation, not after, so the last one may overshoot: with 59 used, a large
// blended blit still runs and leaves 69.
bool BudgetLeft() {
    return s_budgetUsed < s_budgetLimit;
}

// First in the texture's queue, and the texture can take it.
bool ReadyFor(const CIGrTextureOp * op, const CIGrTexture2dData * texture) {
    // A copy is what fills its target, so the target need not be initialised; every other use of a
    // texture has to wait for its load.
    return !texture->queue.empty() && texture->queue.front() == op &&
           (texture->initialised || (op->type == GR_TEXTURE_OP_COPY && op->target == texture));
}

// The operation must be in the queue, since erasing the end iterator is undefined. A null texture
// stands for an operation without a source.
void Unqueue(CIGrTextureOp * op, CIGrTexture2dData * texture) {
    if (!texture)
        return;
    auto & queue = texture->queue;
    queue.erase(std::find(queue.begin(), queue.end(), op));
    // A texture is on a work list only while it has operations queued.
    if (queue.empty())
        ListUnlink(&texture->workLink);
}

// Only for queued operations, as it undoes what Enqueue did. The source is released last because
// that may destroy it, and its queue must be left before then. The target is not counted, so an
// operation does not keep its target alive.
void FreeOp(CIGrTextureOp * op) {
    Unqueue(op, op->target);
    Unqueue(op, op->source);
    if (op->source)
        op->source->Release();
    delete op;
}

void Enqueue(CIGrTextureOp * op) {
    // With one texture as both ends the operation would stand twice in the same queue.
    ASSERT(op->target && op->source != op->target);
    ASSERT(!(op->target->flags & GR_TEXTURE_RENDER_TARGET));
    if (op->source) {
        ASSERT(!(op->source->flags & GR_TEXTURE_RENDER_TARGET));
        // Keeps the source and its pixels until the operation has run, even if its last handle is
        // closed meanwhile.
        op->source->AddRef();
        op->source->queue.push_back(op);
        ListLinkTail(&WorkList(), op->source);
    }
    op->target->queue.push_back(op);
    ListLinkTail(&WorkList(), op->target);
    op->target->MarkChanged();
}

void CheckWritable(const CIGrTexture2dData * target) {
    ASSERT(target->flags & GR_TEXTURE_WRITABLE);
    ASSERT(!(target->flags & GR_TEXTURE_RENDER_TARGET));
}

// Copies a rectangle from source level levelOffset to target level 0 and does the same for the
// levels below, then generates the target levels the source could not supply. A target or source
// whose load failed is skipped without a message.
void ProcessBlt(const CIGrTextureOp & op) {
    CIGrTexture2dData * target = op.target;
    CIGrTexture2dData * source = op.source;
    if (!target->valid)
        return;
    CheckWritable(target);
    ASSERT(target->initialised);
    bool fresh = false;
    if (!target->pixels) {
        target->pixels = ImgMemAlloc(target->format, target->size, target->levels, nullptr);
        // New storage is cleared unless the rectangle has exactly the target's size, so that
        // pixels the blit does not reach are zero. The open rectangle from GrTextureBlt never
        // matches and is cleared too.
        if (op.rect.right - op.rect.left != target->size.width || op.rect.bottom - op.rect.top != target->size.height)
            for (uint32_t n = 0; n < target->levels; ++n)
                MemZero(target->pixels[n], size_t(ImgCalcLevelSize(target->format, target->size, n)));
        fresh = true;
    }
    // A released source is read again rather than found without pixels.
    source->ReloadIfReleased();
    ASSERT(source->pixels && source->initialised);
    if (!source->valid)
        return;
    uint32_t offset = op.levelOffset;
    if (!target->levels || offset >= source->levels) {
        LogPrintA(LOG_LEVEL_ERROR, "ProcessBlt(): Level offset beyond available level data");
        return;
    }
    uint32_t wt = std::max(target->size.width, 1u), ht = std::max(target->size.height, 1u);
    // Dimensions of the chosen source level, at least 1: a 256x2 source at offset 3 gives 32x1.
    uint32_t ws = std::max(source->size.width >> offset, 1u), hs = std::max(source->size.height >> offset, 1u);
    uint32_t x = std::min(op.x, wt), y = std::min(op.y, ht);
    ImgRect r = op.rect;
    r.right = std::min(r.right, ws);
    r.bottom = std::min(r.bottom, hs);
    // Cuts the rectangle to the room right of x: with a target width of 256, x 200 and left 0, a
    // right edge of 128 becomes 56. The sum is taken in 64 bits because a large left would
    // overflow 32.
    r.right = uint32_t(std::min<uint64_t>(r.right, uint64_t(wt) - x + r.left));
    r.bottom = uint32_t(std::min<uint64_t>(r.bottom, uint64_t(ht) - y + r.top));
    if (r.left >= r.right || r.top >= r.bottom) {
        LogPrintA(LOG_LEVEL_ERROR, "ProcessBlt(): Rectangle entirely outside bounds");
        return;
    }
    // Levels the source can supply: 9 target levels from a 9-level source at offset 2 give 7, and
    // the last two are generated below.
    uint32_t n = std::min(target->levels, source->levels - offset);
    // x and y need no test here: if either were above 0, the clipping would have cut the rectangle
    // short of the full size.
    if (wt == ws && ht == hs && r.left == 0 && r.top == 0 && r.right == ws && r.bottom == hs) {
        if (!IGrImage::ConvertChain(target->pixels, nullptr, target->format, source->pixels + offset, nullptr,
                                    source->format, {ws, hs}, n, op.mode, nullptr))
            return;
    } else {
        if (!IGrImage::CanConvert(target->format, source->format, op.mode, true))
            return;
        // Levels beyond this cap are left to the mip generation below.
        n = std::min(n, IMG_BLT_MAX_LEVELS);
        ImgBltConvertRect(target->pixels, nullptr, target->format, x, y, target->size, nullptr, source->pixels + offset,
                          nullptr, source->format, r, {ws, hs}, nullptr, n, op.mode, nullptr);
    }
    // A format without a mip kernel keeps its remaining levels as they were.
    if (n < target->levels && ImgMipHasKernel(target->format))
        ImgMipGenerate(target->pixels, target->format, target->size, nullptr, n, target->levels);
    // New storage counts as a change of the whole texture. Otherwise the dirty rectangle is in
    // target coordinates: source columns 10 to 42 placed at x 100 give 100 to 132.
    if (fresh)
        target->MarkChanged();
    else if (offset)
        target->AddDirty({0, 0, wt, ht});
    else
        target->AddDirty({x, y, x + r.right - r.left, y + r.bottom - r.top});
    // Only blended blits use up budget: 10 units when the source is over 64 in either direction,
    // else 1.
    if (op.mode & IMG_BLT_BLEND)
        s_budgetUsed += source->size.width > 64 || source->size.height > 64 ? 10 : 1;
}

void ProcessRemoveLevel(CIGrTexture2dData * target, bool notify) {
    if (!target->valid)
        return;
    CheckWritable(target);
    ImgSize block = ImgFmtGetBlockSize(target->format);
    // Neither side may shrink below one block of the format, and one level must remain.
    if (target->levels <= 1 || target->size.width == block.width || target->size.height == block.height) {
        LogPrintA(LOG_LEVEL_ERROR, "ProcessRemoveLevel(): Attempted to remove last level");
        return;
    }
    // Count and size are lowered first because ImgMemRemoveLevel is given the new values: 256x128
    // with 9 levels becomes 128x64 with 8.
    --target->levels;
    target->size = ImgCalcLevelDims(target->size, 1);
    if (target->pixels)
        target->pixels = ImgMemRemoveLevel(target->pixels, target->format, target->size, target->levels);
    if (notify)
        target->MarkChanged();
}

// The pixels a per-pixel write works on; none for a failed load or a texture never filled.
ImgBuffer * PixelsToRewrite(CIGrTexture2dData * target) {
    if (!target->valid)
        return nullptr;
    CheckWritable(target);
    target->ReloadIfReleased();
    return target->pixels;
}

// Shared end of the per-pixel writes: the whole of level 0 is dirty, and the write costs one unit
// whatever its size.
void ChangedWhole(CIGrTexture2dData * target) {
    target->AddDirty({0, 0, std::max(target->size.width, 1u), std::max(target->size.height, 1u)});
    ++s_budgetUsed;
}

void ProcessAdjustColor(const CIGrTextureOp & op) {
    CIGrTexture2dData * target = op.target;
    ImgBuffer * pixels = PixelsToRewrite(target);
    if (!pixels)
        return;
    const float * c = op.colour;
    ImgAdjParams params;
    ImgAdjParamsInit(&params);
    // 0 and 1 are the neutral values here, as are 0, 1 and 1 for the next group; a group left
    // neutral keeps the values from ImgAdjParamsInit.
    if (c[0] != 0 || c[1] != 1)
        ImgAdjSetBrightnessContrast(&params, c[0], c[1]);
    if (c[2] != 0 || c[3] != 1 || c[4] != 1)
        ImgAdjSetHueSaturation(&params, c[2], c[3], c[4]);
    ImgAdjApply(pixels, target->format, target->size, target->levels, &params);
    ChangedWhole(target);
}

void ProcessUnpack(const CIGrTextureOp & op) {
    CIGrTexture2dData * target = op.target;
    ImgBuffer * pixels = PixelsToRewrite(target);
    if (!pixels)
        return;
    ImgUnpackApply(pixels, target->format, target->size, target->levels, op.key);
    ChangedWhole(target);
}

// Does not free the operation: Submit's unique_ptr does that for one run at once, and RunQueue
// calls FreeOp for a queued one.
void Process(const CIGrTextureOp & op) {
    switch (op.type) {
    case GR_TEXTURE_OP_ADJUST_COLOR: ProcessAdjustColor(op); break;
    case GR_TEXTURE_OP_BLT: ProcessBlt(op); break;
    case GR_TEXTURE_OP_COPY: op.target->CopyFrom(op.source); break;
    case GR_TEXTURE_OP_REMOVE_LEVEL: ProcessRemoveLevel(op.target, op.notify); break;
    case GR_TEXTURE_OP_UNPACK: ProcessUnpack(op); break;
    default: FATAL("unknown texture operation");
    }
}

// Performs the operation now when its textures are ready and the budget allows, else queues it.
void Submit(std::unique_ptr<CIGrTextureOp> op, bool budgeted) {
    bool ready = op->target->IsReady() && (!op->source || op->source->IsReady());
    // Once queued, the operation belongs to the queues, and FreeOp deletes it.
    if (ready && (!budgeted || BudgetLeft()))
        Process(*op);
    else
        Enqueue(op.release());
}

#ifdef OV_DEV
GrTextureAdjustHook s_adjustHook;
#endif

} // namespace IGrTex

TList<CIGrTexture2dData> & IGrTex::WorkList() {
    static TList<CIGrTexture2dData> s_list(&CIGrTexture2dData::workLink);
    return s_list;
}

// Goes past Submit, so the copy is queued even when both textures are ready.
void IGrTex::QueueCopy(CIGrTexture2dData * target, CIGrTexture2dData * source) {
    auto * op = new CIGrTextureOp;
    op->type = GR_TEXTURE_OP_COPY;
    op->target = target;
    op->source = source;
    Enqueue(op);
}

// Runs operations from the front until one is not ready or the budget is spent. With force the
// budget is ignored, and the other texture of an operation is brought up to date instead of waited
// for. A front operation that this texture itself cannot take ends the call in both cases.
void IGrTex::RunQueue(CIGrTexture2dData * texture, bool force) {
    if (texture->queue.empty() || !ReadyFor(texture->queue.front(), texture))
        return;
    if (!force && !BudgetLeft())
        return;
    // Freeing an operation releases its source, which may be this texture, so it is held until the
    // loop is over.
    texture->AddRef();
    while (!texture->queue.empty()) {
        if (!force && !BudgetLeft())
            break;
        CIGrTextureOp * op = texture->queue.front();
        if (!ReadyFor(op, texture))
            break;
        CIGrTexture2dData * other = op->source == texture ? op->target : op->source;
        if (other && !ReadyFor(op, other)) {
            if (!force)
                break;
            // A device is waiting: the other texture's load and earlier work are done first.
            other->AddRef();
            FinishLoad(other);
            // Finishing the load may already have run and deleted op. It is therefore compared
            // with the front of the queue before ReadyFor reads it, and that order of tests must
            // stay.
            if (!texture->queue.empty() && texture->queue.front() == op && !ReadyFor(op, other))
                RunQueue(other, true);
            // If neither the load nor the earlier work helped, another round would not either, and
            // the loop would never end.
            bool stuck = !texture->queue.empty() && texture->queue.front() == op && !ReadyFor(op, other);
            other->Release();
            if (stuck)
                break;
            continue;
        }
        // FreeOp drops the operation's hold on its source, and the other texture is still needed
        // for the call after it.
        if (other)
            other->AddRef();
        Process(*op);
        FreeOp(op);
        if (other) {
            // With this operation gone, the next one in the other texture's queue may have become
            // ready.
            RunQueue(other, force);
            other->Release();
        }
    }
    texture->Release();
}

// Drops the newest operations whose results nobody can see: writes to this texture, and last
// writes to a target without references. It stops at the first one that matters, because that one
// may depend on the writes queued before it.
void IGrTex::DiscardUnobserved(CIGrTexture2dData * texture) {
    while (!texture->queue.empty()) {
        CIGrTextureOp * op = texture->queue.back();
        bool unobserved = op->target == texture ||
                          (op->target->queue.back() == op && op->target->refCount == 0);
        if (!unobserved)
            break;
        FreeOp(op);
    }
}

// Frees the operations without performing them; each FreeOp takes its operation off the queue,
// which ends the loop.
void IGrTex::DropQueue(CIGrTexture2dData * texture) {
    while (!texture->queue.empty())
        FreeOp(texture->queue.front());
}

void IGrTex::RunWorkPass() {
    TList<CIGrTexture2dData> & list = WorkList();
    // Textures that cannot go on move here, so each is tried once and the loop does not circle on
    // a waiting head.
    TList<CIGrTexture2dData> aside(&CIGrTexture2dData::workLink);
    while (CIGrTexture2dData * texture = list.Head()) {
        RunQueue(texture, false);
        if (!BudgetLeft())
            break;
        // When the queue was emptied the texture has left the list and may be gone, so only the
        // pointer is compared.
        if (list.Head() == texture)
            ListLinkTail(&aside, texture);
    }
    // The waiting textures go back ahead of those not reached, so they keep their earlier place
    // for the next pass.
    ListMoveBefore(&list, &aside, list.Head());
}

void GrTextureResetBudget() {
    IGrTex::s_budgetUsed = 0;
}

// True applies the normal budget. False raises the limit to 0xffffffff, so writes wait only for
// their textures to be ready.
void GrTextureSetImmediateWork(bool on) {
    IGrTex::s_budgetLimit = on ? IGrTex::BUDGET_ON : 0xffffffff;
}

void GrTextureAdjustColor(HGrTexture texture, float brightness, float contrast, float hue, float saturation,
                          float greyScale) {
    const float colour[5] = {brightness, contrast, hue, saturation, greyScale};
#ifdef OV_DEV
    // An installed hook replaces the operation: the texture is neither resolved nor changed.
    if (IGrTex::s_adjustHook) {
        IGrTex::s_adjustHook(texture, colour);
        return;
    }
#endif
    auto op = std::make_unique<CIGrTextureOp>();
    op->type = GR_TEXTURE_OP_ADJUST_COLOR;
    op->target = IGrTex::WriteThrough(texture);
    std::copy(colour, colour + 5, op->colour);
    IGrTex::Submit(std::move(op), true);
}

void GrTextureUnpack(HGrTexture texture, uint32_t key) {
    auto op = std::make_unique<CIGrTextureOp>();
    op->type = GR_TEXTURE_OP_UNPACK;
    op->target = IGrTex::WriteThrough(texture);
    op->key = key;
    IGrTex::Submit(std::move(op), true);
}

void GrTextureBlt(HGrTexture target, uint32_t x, uint32_t y, HGrTexture source, ImgBltMode mode) {
    // The open right and bottom edges are cut to the source's size in ProcessBlt, which may not be
    // known before its load ends.
    GrTextureBltRect(target, x, y, source, {0, 0, 0xffffffff, 0xffffffff}, 0, mode);
}

void GrTextureBltRect(HGrTexture target, uint32_t x, uint32_t y, HGrTexture source, ImgRect rect,
                      uint32_t levelOffset, ImgBltMode mode) {
    CIGrTexture2dData * from = IGrTex::Resolve2d(source, nullptr);
    auto op = std::make_unique<CIGrTextureOp>();
    op->type = GR_TEXTURE_OP_BLT;
    // WriteThrough may move the target handle to a copy of a texture that both handles share; the
    // source stays on the old one, so the operation has two distinct textures.
    op->target = IGrTex::WriteThrough(target);
    op->source = from;
    op->x = x;
    op->y = y;
    op->rect = rect;
    op->levelOffset = levelOffset;
    op->mode = mode;
    IGrTex::Submit(std::move(op), true);
}

void GrTextureRemoveLevel(HGrTexture texture, bool notify) {
    auto op = std::make_unique<CIGrTextureOp>();
    op->type = GR_TEXTURE_OP_REMOVE_LEVEL;
    op->target = IGrTex::WriteThrough(texture);
    op->notify = notify;
    // Not budgeted: with ready textures a removal runs at once even when the frame's budget is
    // spent.
    IGrTex::Submit(std::move(op), false);
}

#ifdef OV_DEV
uint32_t GrTextureTestBudgetUsed() {
    return IGrTex::s_budgetUsed;
}

uint32_t GrTextureTestQueueLength(HGrTexture texture) {
    return uint32_t(IGrTex::Resolve2d(texture, nullptr)->queue.size());
}

void GrTextureTestSetAdjustHook(GrTextureAdjustHook hook) {
    IGrTex::s_adjustHook = hook;
}
#endif
