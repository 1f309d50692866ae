// Stands in for the map's props until they are built: records each call.
#include "Engine/Map/MapProp.h"
#include "Const/ConstColor.h"

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>

namespace IMapProp {

#ifdef OV_DEV
// This has external linkage and the same name as in MapProp.cpp, as have Record, U and Colour, so
// a program can link only one of the two files.
MapDevPropHook                       s_hook;
std::map<uint32_t, MapPropTextureFn> s_callbacks;
#endif

void Record(const char name[], std::initializer_list<std::string> arguments) {
#ifdef OV_DEV
    // Without a hook the call leaves no line behind.
    if (!s_hook)
        return;
    std::string line = name;
    line += '(';
    // The separator goes before each argument but the first, so one argument gives "Name(1)" and
    // two give "Name(1, 2)".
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
    char text[128];
    // The five members are read without a check, so callers must pass a colour that is not null.
    std::snprintf(text, sizeof text, "[%.3f %.3f %.3f %.3f %.3f]", c->offset, c->scale, c->hue, c->saturation,
                  c->lightness);
    return text;
}

} // namespace IMapProp

using namespace IMapProp;

void MapPlayPropSequence(uint32_t prop, uint32_t key, uint32_t mode) {
    Record("MapPlayPropSequence", {U(prop), U(key), U(mode)});
}

void MapSetPropModel(uint32_t prop, const ConstColorTransform * color) {
    // The colour is formatted before Record looks at the hook, so color is needed even when
    // nothing is traced.
    Record("MapSetPropModel", {U(prop), Colour(color)});
}

void MapPreparePropTexture(uint32_t prop, uint32_t layer) {
    Record("MapPreparePropTexture", {U(prop), U(layer)});
}

void MapSetPropTexture(uint32_t prop, uint32_t file, MapPropTextureFn callback) {
#ifdef OV_DEV
    // Stored before Record runs, so a hook can fetch the callback while it handles this call's
    // line.
    s_callbacks[prop] = callback;
#endif
    Record("MapSetPropTexture", {U(prop), U(file), callback ? "callback" : "null"});
}

void MapSetPropPathEnabled(uint32_t prop, uint32_t path, uint32_t enabled) {
    Record("MapSetPropPathEnabled", {U(prop), U(path), U(enabled)});
}

void MapSetSightInstanceValue(uint32_t prop, uint32_t value) {
    Record("MapSetSightInstanceValue", {U(prop), U(value)});
}

#ifdef OV_DEV
void MapDevSetPropHook(MapDevPropHook hook) {
    s_hook = hook;
    // Dropping the hook also drops the kept callbacks; replacing it with another hook keeps them.
    if (!hook)
        s_callbacks.clear();
}

MapPropTextureFn MapDevPropTextureCallback(uint32_t prop) {
    auto found = s_callbacks.find(prop);
    // An unknown prop and a prop whose callback was null both give null.
    return found == s_callbacks.end() ? nullptr : found->second;
}
#endif
