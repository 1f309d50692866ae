// The looks the game sets on props (sequences, colour adjustments, texture painters, prepared
// textures), kept for props whose model is not built yet, and the debug display modes.
#include "Engine/Map/PropsInt.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/Model.h"

#include <algorithm>
#include <cstring>

namespace IPropsLook {
namespace {

// Modes run from 0 to 6. TextureSet gives an overlay of its own only to modes 0 to 4; mode 5 works
// through the model's texture mode instead, and 6 shows neither.
constexpr uint32_t DEBUG_MODES = 7;
constexpr size_t   TABLE_LIMIT = 0x10000;  // a prop's index into a table is 16 bits wide

IProps::Prop * PropAt(Props * props, uint32_t index) {
    ASSERT(props && index < props->props.size());
    return props->props[index];
}

// XOR of the five bit patterns, a quick first test only. Order does not count and equal pairs
// cancel, so {1, 2, 0, 0, 0} and {2, 1, 0, 0, 0} share a hash, and a match must still compare the
// values.
uint32_t Hash(const float values[5]) {
    uint32_t hash = 0;
    for (uint32_t i = 0; i < 5; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        hash ^= bits;
    }
    return hash;
}

// The model's texture of slot 2, else of slot 1, prepared afresh from the model's own (a new
// reference); none when neither slot has one.
HandleRec * PreparedTexture(HandleRec * model, uint32_t * slot) {
    // Slot 2 is preferred, and `slot` is written only when a texture is returned. The caller owns
    // that reference and has to close it.
    for (uint32_t s : {2u, 1u}) {
        HandleRec * texture = nullptr;
        ModelGetTexture(model, s, &texture, nullptr);
        if (texture) {
            ModelPrepareTexture(model, s);
            *slot = s;
            return texture;
        }
    }
    return nullptr;
}

// Needs a built model. Entry 0 of the table stands for no adjustment; the texture is then prepared
// and left at that.
void ApplyColour(const Props * props, const IProps::Prop * prop) {
    uint32_t slot = 0;
    HandleRec * texture = PreparedTexture(prop->model, &slot);
    if (!texture)
        return;
    if (prop->colourAdjust) {
        const float * v = props->colourAdjusts[prop->colourAdjust].values;
        GrTextureAdjustColor(texture, v[0], v[1], v[2], v[3], v[4]);
    }
    HandleClose(texture);
}

// With entry 0 the painter call is skipped but the texture is still prepared, which is how
// PropsSetTexturePainter takes a painter's work off again.
void ApplyPainter(const Props * props, const IProps::Prop * prop) {
    uint32_t slot = 0;
    HandleRec * texture = PreparedTexture(prop->model, &slot);
    if (!texture)
        return;
    if (prop->texturePainter) {
        const IProps::Painter & p = props->painters[prop->texturePainter];
        // The last argument tells the painter which slot it was given: true for 2, false for 1.
        p.painter(texture, p.user, slot == 2);
    }
    HandleClose(texture);
}

// The overlay kind for a debug mode and a prop's flags. In mode 2, for example, a prop with
// neither flag gets 3, while PROP_MARKED or PROP_NO_OUTLINE brings it to 0.
uint32_t TextureSet(uint32_t mode, uint32_t flags) {
    const bool outline = !(flags & PROP_NO_OUTLINE), marked = flags & PROP_MARKED;
    switch (mode) {
    case 0: return outline ? 2 : 0;
    case 1: return marked ? 0 : 1;
    case 2: return outline && !marked ? 3 : 0;
    case 3: return 9;
    case 4: return 10;
    default: return 0;
    }
}

} // namespace
} // namespace IPropsLook

using namespace IPropsLook;

// A painter takes precedence and the two looks are not combined. A prop with neither is left
// untouched, without preparing its texture.
void PropsApplyLook(Props * props, IProps::Prop * prop) {
    if (prop->texturePainter)
        ApplyPainter(props, prop);
    else if (prop->colourAdjust)
        ApplyColour(props, prop);
}

// The model must exist. Mode 5 is the only one that changes the texture mode, so leaving it has to
// restore 0 before the new mode is applied.
void PropsApplyDebugMode(IProps::Prop * prop, uint32_t mode, uint32_t previous) {
    if (previous == 5)
        ModelSetTextureMode(prop->model, 0);
    if (mode == 5)
        ModelSetTextureMode(prop->model, 2);
    ModelSetDebugOverlayKind(prop->model, int32_t(TextureSet(mode, prop->flags)));
}

uint32_t PropsCycleDebugMode(Props * props) {
    ASSERT(props);
    const uint32_t previous = props->debugMode;
    // The mode is kept on the props object and wraps from 6 to 0. Props without a model are passed
    // over below.
    props->debugMode = (previous + 1) % DEBUG_MODES;
    for (IProps::Prop * prop : props->props)
        if (prop->model)
            PropsApplyDebugMode(prop, props->debugMode, previous);
    return previous;
}

// False means that nothing was done. The request is not stored on the prop either.
bool PropsPrepareTexture(Props * props, uint32_t index, uint32_t slot) {
    IProps::Prop * prop = PropAt(props, index);
    if (!prop->model || slot >= MODEL_TEXTURE_SLOTS)
        return false;
    ModelPrepareTexture(prop->model, slot);
    return true;
}

void PropsPlaySequence(Props * props, uint32_t index, uint32_t sequence, uint32_t flags) {
    IProps::Prop * prop = PropAt(props, index);
    // Stored before the model is looked at, so that a sequence requested ahead of the model is not
    // lost.
    prop->sequence[0] = sequence;
    prop->sequence[1] = flags;
    if (prop->model)
        ModelPlaySequence(prop->model, sequence, flags);
}

// Equal adjustments share one table entry, and the prop keeps only its 16-bit index.
void PropsSetColourAdjust(Props * props, uint32_t index, const float values[5]) {
    IProps::Prop * prop = PropAt(props, index);
    ASSERT(values);
    const uint32_t hash = Hash(values);
    auto & table = props->colourAdjusts;
    // The search starts at 1 because entry 0 is reserved, so the table must already hold that
    // entry. Without it, begin() + 1 would lie past the end.
    const auto same = std::find_if(table.begin() + 1, table.end(), [&](const IProps::ColourAdjust & e) {
        return e.hash == hash && std::equal(values, values + 5, e.values);
    });
    // Taken before push_back, which may invalidate the iterator. When nothing matched this is the
    // old size, hence the index the new entry gets: 3 for a table of three.
    const size_t entry = size_t(same - table.begin());
    if (same == table.end()) {
        // At 65,536 entries the highest index, 65,535, is the last that fits the prop's field. The
        // prop then keeps its earlier look.
        if (table.size() == TABLE_LIMIT)
            return;
        IProps::ColourAdjust added{hash, {}};
        std::copy(values, values + 5, added.values);
        table.push_back(added);
    }
    if (entry == prop->colourAdjust)
        return;
    prop->colourAdjust = uint16_t(entry);
    if (prop->model)
        ApplyColour(props, prop);
}

// A zero `user` clears the painter. Others are looked up by `user` alone, so the function first
// stored for a user stays in force and `painter` matters only for a new entry. Setting the same
// user again repaints, as there is no early return for an unchanged entry.
void PropsSetTexturePainter(Props * props, uint32_t index, uint32_t user, PropsPainterFn painter) {
    IProps::Prop * prop = PropAt(props, index);
    size_t entry = 0;
    if (user) {
        auto & table = props->painters;
        const auto same = std::find_if(table.begin() + 1, table.end(),
                                       [&](const IProps::Painter & e) { return e.user == user; });
        entry = size_t(same - table.begin());
        if (same == table.end()) {
            if (table.size() == TABLE_LIMIT)
                return;
            ASSERT(painter);
            table.push_back({user, painter});
        }
    }
    prop->texturePainter = uint16_t(entry);
    if (prop->model)
        ApplyPainter(props, prop);
}
