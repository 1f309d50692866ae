// The default settings and the names the settings hold: interned process-wide, counted by
// reference, so that consumers see a change of texture as a change of pointer.
#include "Engine/Map/EnvInt.h"
#include "Base/rtl/EdError.h"

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace IEnv {
namespace {

// Builds the default settings and keeps the shared table of names. Equal texts share one entry and
// so one pointer, and a mutex guards the table. Settings records copy those pointers without
// counting, so the copying functions add references for the source, release the target's and then
// assign. That order keeps a name held by both from dropping to zero midway. The default record
// holds no names.
EnvSettings MakeDefault() {
    EnvSettings s{};
    s.groupFlags = 0xFFFFFFFF;
    s.cloud = {1.0f, 0.0f, 1600.0f, 4.0f, 0.5f, nullptr};
    s.postProc = {0.0f, 1.0f, 0.0f, {255, 255, 255}};
    s.fog = {{128, 128, 96}, 5000.0f, 15000.0f, -1000.0f, -1000.0f};
    s.lighting = {{255, 200, 200}, 0.7f, {128, 255, 255}, 0.8f};
    s.sunElevation = 0.7853982f;
    s.sky.cloudScale = 1.0f;
    s.water = {1, ENV_REFLECT_AGENTS | ENV_REFLECT_PROPS | ENV_REFLECT_TERRAIN, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
               1.0f, 0.5f, 0.0f, 0.5f, {208, 176, 128, 192}, {128, 128, 128, 96}, nullptr, nullptr};
    return s;
}

// Looked up by the text without a copy of it.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::wstring_view text) const { return std::hash<std::wstring_view>{}(text); }
};

// The key is the shared copy; its count is the references.
struct Names {
    std::mutex                                                              lock;
    // Callers keep c_str() of the key. Map nodes do not move on a rehash, so the pointer holds
    // until the entry is erased.
    std::unordered_map<std::wstring, uint32_t, TextHash, std::equal_to<>> counts;
};

Names & TheNames() {
    static Names names;
    return names;
}

// Every name slot of a settings record.
template <class S, class F> void ForEachName(S & s, F f) {
    f(s.cloud.texture);
    f(s.extraName);
    for (auto & layer : s.sky.layers)
        f(layer);
    f(s.sky.sunTexture);
    f(s.water.baseTexture);
    f(s.water.bumpTexture);
}

} // namespace
} // namespace IEnv

const EnvSettings & EnvDefaultSettings() {
    static const EnvSettings settings = IEnv::MakeDefault();
    return settings;
}

// A new entry starts at 0 and is raised to 1 at once. Null stays null and is not counted.
const wchar_t * EnvNameIntern(const wchar_t name[]) {
    if (!name)
        return nullptr;
    IEnv::Names & names = IEnv::TheNames();
    std::lock_guard<std::mutex> hold(names.lock);
    auto entry = names.counts.find(std::wstring_view(name));
    if (entry == names.counts.end())
        entry = names.counts.emplace(name, 0).first;
    ++entry->second;
    return entry->first.c_str();
}

// Takes the pointer EnvNameIntern gave, not just equal text: the assert compares addresses. The
// last release erases the entry and ends the pointer's life.
void EnvNameRelease(const wchar_t * name) {
    if (!name)
        return;
    IEnv::Names & names = IEnv::TheNames();
    std::lock_guard<std::mutex> hold(names.lock);
    auto entry = names.counts.find(std::wstring_view(name));
    ASSERT(entry != names.counts.end() && entry->first.c_str() == name && entry->second);
    if (!--entry->second)
        names.counts.erase(entry);
}

size_t EnvNameCount() {
    IEnv::Names & names = IEnv::TheNames();
    std::lock_guard<std::mutex> hold(names.lock);
    return names.counts.size();
}

// The new name is taken before the old is released. Setting the same name again goes from 1 to 2
// and back to 1, and the pointer stays the same.
void EnvNameSet(const wchar_t ** slot, const wchar_t * name) {
    const wchar_t * old = *slot;
    *slot = EnvNameIntern(name);
    EnvNameRelease(old);
}

void EnvSettingsAddRefs(const EnvSettings & settings) {
    IEnv::ForEachName(settings, [](const wchar_t * name) {
        if (name)
            EnvNameIntern(name);
    });
}

// Slots are set to null, so a second release does nothing.
void EnvSettingsRelease(EnvSettings * settings) {
    IEnv::ForEachName(*settings, [](const wchar_t *& name) {
        EnvNameRelease(name);
        name = nullptr;
    });
}

// For a record whose slots point at text it holds no reference to; the old pointers are replaced,
// not released.
void EnvSettingsInternBorrowed(EnvSettings * settings) {
    IEnv::ForEachName(*settings, [](const wchar_t *& name) { name = EnvNameIntern(name); });
}

void EnvSettingsCopyGroups(EnvSettings * to, const EnvSettings & from) {
    if (to == &from)
        return;
    EnvSettingsAddRefs(from);
    EnvSettingsRelease(to);
    // Copied after the release, so its name slots are null and it owes no references.
    const EnvSettings header = *to;
    *to = from;
    to->x = header.x;
    to->y = header.y;
    to->innerRadiusSq = header.innerRadiusSq;
    to->outerRadiusSq = header.outerRadiusSq;
    to->groupFlags = header.groupFlags;
}

void EnvSettingsAssign(EnvSettings * to, const EnvSettings & from) {
    if (to == &from)
        return;
    EnvSettingsAddRefs(from);
    EnvSettingsRelease(to);
    *to = from;
}
