// The game's prop calls turned into calls on the keyed props of the current map; development
// builds also trace each call for the game-model tests.
#include "Engine/Map/MapProp.h"
#include "Const/ConstColor.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapPropPath.h"
#include "Engine/Map/Props.h"

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>

namespace IMapProp {

#ifdef OV_DEV
// Null means no trace: Record then returns before it builds a line.
MapDevPropHook                       s_hook;
// Holds the painter last passed for a key, null painters and keys no prop has included, until the
// hook is set to null.
std::map<uint32_t, MapPropTextureFn> s_callbacks;
#endif

// Joins the arguments with ", ", so key 7 and slot 2 give "MapPreparePropTexture(7, 2)". Callers
// build the argument strings before this runs, even without a hook or without OV_DEV.
void Record(const char name[], std::initializer_list<std::string> arguments) {
#ifdef OV_DEV
    if (!s_hook)
        return;
    std::string line = name;
    line += '(';
    bool first = true;
    for (const std::string & argument : arguments) {
        if (!first)
            line += ", ";
        first = false;
        line += argument;
    }
    line += ')';
    s_hook(line);
#else
    (void)name, (void)arguments;
#endif
}

std::string U(uint32_t value) {
    return std::to_string(value);
}

// The five values as "[a b c d e]", each to three decimals.
std::string Colour(const ConstColorTransform * c) {
    // snprintf cuts the text to 127 characters plus the terminator, so huge values shorten the
    // line instead of overrunning the buffer.
    char text[128];
    std::snprintf(text, sizeof text, "[%.3f %.3f %.3f %.3f %.3f]", c->offset, c->scale, c->hue, c->saturation,
                  c->lightness);
    return text;
}

// The current map's props and the index of the keyed prop; null when there is none.
Props * Keyed(uint32_t key, uint32_t * index) {
    // The index is written only on success, so callers may use it only after a non-null result.
    MapObject * map = MapGetCurrent();
    if (!map || !map->props)
        return nullptr;
    // The result is signed because a negative value means no prop has the key; it must be tested
    // before it is made unsigned.
    const int32_t found = PropsFindByKey(map->props, key);
    if (found < 0)
        return nullptr;
    *index = uint32_t(found);
    return map->props;
}

} // namespace IMapProp

using namespace IMapProp;

void MapPlayPropSequence(uint32_t key, uint32_t sequence, uint32_t flags) {
    // Traced before the lookup, so a call with an unknown key or without a map still shows up.
    Record("MapPlayPropSequence", {U(key), U(sequence), U(flags)});
    uint32_t index = 0;
    if (Props * props = Keyed(key, &index))
        PropsPlaySequence(props, index, sequence, flags);
}

void MapSetPropColorAdjust(uint32_t key, const ConstColorTransform * color) {
    // Colour reads through the pointer before the lookup, so color must not be null even when no
    // prop has the key.
    Record("MapSetPropColorAdjust", {U(key), Colour(color)});
    uint32_t index = 0;
    if (Props * props = Keyed(key, &index)) {
        // PropsSetColourAdjust takes a plain array, so the order of the five values matters; it is
        // the order the trace prints.
        const float values[5] = {color->offset, color->scale, color->hue, color->saturation, color->lightness};
        PropsSetColourAdjust(props, index, values);
    }
}

void MapPreparePropTexture(uint32_t key, uint32_t slot) {
    Record("MapPreparePropTexture", {U(key), U(slot)});
    uint32_t index = 0;
    if (Props * props = Keyed(key, &index))
        PropsPrepareTexture(props, index, slot);
}

void MapSetPropTexturePainter(uint32_t key, uint32_t user, MapPropTextureFn painter) {
#ifdef OV_DEV
    // Stored before the trace and the lookup, so the hook can already ask for the new painter
    // while it handles the line.
    s_callbacks[key] = painter;
#endif
    Record("MapSetPropTexturePainter", {U(key), U(user), painter ? "callback" : "null"});
    uint32_t index = 0;
    if (Props * props = Keyed(key, &index))
        PropsSetTexturePainter(props, index, user, painter);
}

void MapSetPropPathEnabled(uint32_t key, uint32_t part, uint32_t enabled) {
    Record("MapSetPropPathEnabled", {U(key), U(part), U(enabled)});
    uint32_t index = 0;
    // The lookup only turns the key into an index: the path data is addressed by prop index, not
    // by key.
    if (Keyed(key, &index))
        MapPathSetPropPathEnabled(index, part, enabled != 0);
}

// Stands in for the sight data's instances until they are built.
void MapSetSightInstanceValue(uint32_t prop, uint32_t value) {
    Record("MapSetSightInstanceValue", {U(prop), U(value)});
}

void MapTogglePropDebug() {
    Record("MapTogglePropDebug", {});
    MapObject * map = MapGetCurrent();
    if (map && map->props)
        PropsCycleDebugMode(map->props);
}

#ifdef OV_DEV
void MapDevSetPropHook(MapDevPropHook hook) {
    s_hook = hook;
    // Taking the hook away also forgets the painters, so one test's callbacks do not reach the
    // next.
    if (!hook)
        s_callbacks.clear();
}

MapPropTextureFn MapDevPropTextureCallback(uint32_t key) {
    auto found = s_callbacks.find(key);
    // Null answers both for a key never given a painter and for one whose painter was set to null.
    return found == s_callbacks.end() ? nullptr : found->second;
}
#endif
