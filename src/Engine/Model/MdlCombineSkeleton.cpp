// Link locations and the pruned skeleton of a composite: bones nothing uses are dropped, kept
// ancestors write no transform slot, and the bone and deformer records of the file and its
// animation files are renumbered. The skeleton is the composite's own file data: what breaks the
// format's limits is reported (the composite becomes the placeholder) instead of asserted.
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlCombineData.h"
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/MdlLoadRead.h"

#include <algorithm>
#include <cstring>

namespace MdlCombine {

namespace {

constexpr uint32_t MAX_POPS = 255;
constexpr uint32_t MAX_BONE_LINKS = 30;
constexpr uint32_t MAX_STACK = 255;
constexpr uint32_t MAX_LINK_KEY = 255;
constexpr uint32_t KEPT_SOURCE_FLAGS = MODEL_BONE_FACE_CAMERA | MODEL_BONE_VERTICAL_AXIS;

// Each record is a head followed by head.count words holding bone numbers counted from 1,
// rewritten in place. With three bones numbered 0, -1 and 1 after pruning, a word of 3 becomes 2
// and a word of 2, the dropped bone, becomes 0. A word past the skeleton also becomes 0.
void RenumberDeformers(ModelFile * f, const std::vector<BoneUse> & bones) {
    for (uint32_t offset : f->deformers) {
        uint8_t * at = f->data.data() + offset;
        MdlDeformerHead head;
        std::memcpy(&head, at, sizeof(head));
        for (uint32_t i = 0; i < head.count; ++i) {
            uint8_t * word = at + sizeof(head) + 4 * i;
            const uint32_t b = MdlWordAt(word);
            const uint32_t renumbered = b >= 1 && b <= bones.size() ? uint32_t(bones[b - 1].number + 1) : 0;
            std::memcpy(word, &renumbered, 4);
        }
    }
}

// Tracks and bones are read by the same index, so both must describe the same skeleton;
// PruneSkeleton checks this for the animation files before it calls here. The kept tracks stay in
// order, so a track's new position equals its bone's number.
void RebuildBones(ModelFile * f, const std::vector<BoneUse> & bones, uint32_t stack) {
    std::vector<ModelBoneTrack> kept;
    for (size_t b = 0; b < bones.size(); ++b) {
        if (bones[b].number < 0)
            continue;
        ModelBoneTrack track = f->boneTracks[b];
        std::memcpy(track.head.words, bones[b].pivot, sizeof(bones[b].pivot));
        track.head.words[3] = bones[b].flags;
        kept.push_back(track);
    }
    f->boneTracks = std::move(kept);
    f->boneValue = (f->boneValue & ~MODEL_BONE_POP_MASK) | stack;
    RenumberDeformers(f, bones);
}

}  // namespace

bool Refuse(const CContext * c, const char * what) {
    LogPrintA(LOG_LEVEL_ERROR, "Model: combining '%ls' gives %s; drawn as the placeholder",
              MdlShowName(c->file->name.c_str()).c_str(), what);
    return false;
}

// Must run before PruneSkeleton: it marks the bones that carry links as kept and counts the links
// that go into their flags. In an entry, word 0 is the key, word 4 the bone and word 5 the
// visibility track.
bool BuildLinks(CContext * c) {
    const uint32_t boneCount = uint32_t(c->bones.size());
    if (!(c->geometry->recordFlags & MDL_GEO_PARTS_FILE))
        for (const MdlLinkLocation & l : c->file->links) {
            LinkEntry e{{l.key}, -1};
            std::memcpy(&e.words[1], l.data, 20);
            // Bones count from 0 but visibility tracks from 1, so a track number equal to the
            // track count is still the last valid one.
            if (e.words[4] >= boneCount || e.words[5] > c->file->visTracks.size())
                return Refuse(c, "a link location off its skeleton");
            c->links.push_back(e);
        }
    int32_t ordinal = 0;
    for (MaterialGroup * g : c->groups)
        for (SourceCloud & cloud : g->clouds)
            for (const MdlEmitter & emitter : cloud.emitters) {
                LinkEntry e{{0}, ordinal};
                std::memcpy(&e.words[1], emitter.data + 4, 12);
                e.words[4] = MdlWordAt(emitter.data);
                e.words[5] = 0;
                c->links.push_back(e);
                // A provisional value: the emitter's ordinal in gathering order, replaced below by
                // the position its link has after the sort.
                cloud.emitterEntries.push_back(uint32_t(ordinal++));
            }
    for (const LinkEntry & e : c->links) {
        BoneUse & bone = c->bones[e.words[4]];
        ++bone.links;
        if (bone.state == BONE_UNUSED)
            bone.state = BONE_KEPT;
    }
    // The stable sort keeps the file's own links ahead of emitters on the same bone. With file
    // links on bones 5 and 2 and one emitter on bone 2, the order becomes link, emitter, link, and
    // the emitter's entry becomes 1.
    std::stable_sort(c->links.begin(), c->links.end(),
                     [](const LinkEntry & a, const LinkEntry & b) { return a.words[4] < b.words[4]; });
    std::vector<uint32_t> positions(static_cast<size_t>(ordinal));
    for (size_t i = 0; i < c->links.size(); ++i)
        if (c->links[i].emitter >= 0) {
            if (i > MAX_LINK_KEY)
                return Refuse(c, "emitter keys past 255");
            positions[size_t(c->links[i].emitter)] = uint32_t(i);
        }
    for (MaterialGroup * g : c->groups)
        for (SourceCloud & cloud : g->clouds)
            for (uint32_t & entry : cloud.emitterEntries)
                entry = positions[entry];
    c->file->links.resize(c->links.size());
    for (size_t i = 0; i < c->links.size(); ++i) {
        c->file->links[i].key = c->links[i].words[0];
        std::memcpy(c->file->links[i].data, &c->links[i].words[1], 20);
    }
    return true;
}

bool PruneSkeleton(CContext * c) {
    std::vector<BoneUse> & bones = c->bones;
    const size_t n = bones.size();
    // Going from the last bone to the first lets one pass carry the mark up a whole chain, as long
    // as parents stand before their children. The low bits of the flags still hold the parent
    // here, counted from 1, with 0 for a root.
    for (size_t j = n; j-- > 0;) {
        const uint32_t parent = bones[j].flags & MODEL_BONE_POP_MASK;
        if (bones[j].state == BONE_UNUSED || !parent)
            continue;
        if (parent > n)
            return Refuse(c, "a bone without its parent");
        if (bones[parent - 1].state == BONE_UNUSED)
            bones[parent - 1].state = BONE_KEPT;
    }
    std::vector<uint32_t> stack;
    int32_t number = 0, deforming = 0;
    for (size_t j = 0; j < n; ++j) {
        BoneUse & b = bones[j];
        if (b.state == BONE_UNUSED)
            continue;
        const uint32_t parent = b.flags & MODEL_BONE_POP_MASK;
        size_t keep = 0;
        if (parent) {
            // The stack holds the chain of bones from the root to the last one written. With bones
            // 0, 2 and 5 on it and 2 as the parent, two entries stay and one is popped. A parent
            // already popped is refused like a missing one, so the bones must come in depth-first
            // order.
            const auto it = std::find(stack.rbegin(), stack.rend(), parent - 1);
            if (it == stack.rend())
                return Refuse(c, "a bone without its parent");
            keep = size_t(stack.rend() - it);
        }
        const size_t pops = stack.size() - keep;
        if (pops > MAX_POPS || b.links > MAX_BONE_LINKS)
            return Refuse(c, pops > MAX_POPS ? "more than 255 bones popped" : "more than 30 link locations on a bone");
        b.deforming = b.state == BONE_USED ? deforming++ : -1;
        b.number = number++;
        // The low bits change meaning here, from the parent's number to the count of bones popped,
        // so the parent has to be read before this.
        b.flags = uint32_t(pops) | b.links << MODEL_BONE_LINK_SHIFT |
                  (b.state == BONE_KEPT ? uint32_t(MODEL_BONE_NO_SLOT) : 0u) | (b.flags & KEPT_SOURCE_FLAGS);
        stack.resize(keep);
        stack.push_back(uint32_t(j));
    }
    // The depth left at the end is what RebuildBones stores in boneValue; depths reached on the
    // way are not limited here.
    if (stack.size() > MAX_STACK)
        return Refuse(c, "256 or more bones on the stack");
    // All animation files are checked before the first track is rebuilt, so a refusal leaves the
    // bone tracks as they were.
    for (const ModelFile * part : c->file->parts)
        if (part->boneTracks.size() != n)
            return Refuse(c, "an animation file of another skeleton");
    RebuildBones(c->file, bones, uint32_t(stack.size()));
    for (ModelFile * part : c->file->parts)
        RebuildBones(part, bones, uint32_t(stack.size()));
    c->deformingCount = uint32_t(deforming);
    return true;
}

}  // namespace MdlCombine
