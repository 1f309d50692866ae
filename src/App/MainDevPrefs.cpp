// Development runs: a preference change from the command line, as the options window would make
// it, or an override for the run that the "Prefs" file never keeps.
#include "App/MainDev.h"
#ifdef OV_DEV
#include "App/PrApiState.h"
#include "App/PrConst.h"
#include "Base/rtl/Profile.h"
#include "Base/rtl/Str.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace IMainDevPrefs {

// An override as the "Prefs" file writes it: the value before it and the one it set. A run that
// sets another value itself (the options window) keeps that one.
enum class Kind { NUMBER, ENUM, VALUE };
struct Override {
    const wchar_t * name;
    Kind kind;
    uint32_t id, before, set;
};
std::vector<Override> s_overrides;

// As the "Prefs" file writes it.
uint32_t Current(Kind kind, uint32_t id) {
    switch (kind) {
    case Kind::NUMBER: return PrefGetNumber(id);
    case Kind::ENUM: return PrefGetEnumIndex(id);
    default: return PrefGetValue(id);
    }
}

void Remember(const wchar_t * name, Kind kind, uint32_t id, uint32_t before) {
    // A name given twice keeps the value from before its first item.
    for (Override & o : s_overrides) {
        if (o.kind == kind && o.id == id) {
            o.set = Current(kind, id);
            return;
        }
    }
    s_overrides.push_back({name, kind, id, before, Current(kind, id)});
}

bool Named(const wchar_t * name, const std::wstring & wanted) {
    return name && StrCmpIW(name, wanted.c_str()) == 0;
}

// Unmarked, a value is only stored: before the application's event context exists nothing can
// plan the save.
bool SetOne(const std::wstring & text, bool mark) {
    const size_t equals = text.find(L'=');
    if (equals == std::wstring::npos)
        return false;
    const std::wstring name = text.substr(0, equals);
    const uint32_t value = uint32_t(std::wcstoul(text.c_str() + equals + 1, nullptr, 0));
    for (uint32_t id = PrConstNextValue(PREF_GROUP_LOCAL, 0); id < PREF_VALUE_COUNT;
         id = PrConstNextValue(PREF_GROUP_LOCAL, id + 1)) {
        if (Named(PrConstValue(id).name, name)) {
            const uint32_t before = PrefGetValue(id);
            if (mark) {
                PrefSetValue(id, value);
            } else {
                PrefStoreValue(id, value, false);
                Remember(PrConstValue(id).name, Kind::VALUE, id, before);
            }
            return true;
        }
    }
    for (uint32_t id = PrConstNextNumber(PREF_GROUP_LOCAL, 0); id < PREF_NUMBER_COUNT;
         id = PrConstNextNumber(PREF_GROUP_LOCAL, id + 1)) {
        if (Named(PrConstNumber(id).name, name)) {
            const uint32_t before = PrefGetNumber(id);
            if (mark) {
                PrefSetNumber(id, value);
            } else {
                PrefStoreNumber(id, value, false);
                Remember(PrConstNumber(id).name, Kind::NUMBER, id, before);
            }
            return true;
        }
    }
    for (uint32_t id = PrConstNextEnum(PREF_GROUP_LOCAL, 0); id < PREF_ENUM_COUNT;
         id = PrConstNextEnum(PREF_GROUP_LOCAL, id + 1)) {
        const PrefEnumDef & def = PrConstEnum(id);
        if (Named(def.name, name)) {
            const uint32_t before = PrefGetEnumIndex(id);
            if (mark) {
                PrefSetEnum(id, int32_t(value));
            } else {
                PrefStoreEnumIndex(id, IPrApi::EnumPosition(def, int32_t(value)), false);
                Remember(def.name, Kind::ENUM, id, before);
            }
            return true;
        }
    }
    return false;
}

} // namespace IMainDevPrefs

bool MainDevSetPrefValues(const wchar_t list[], bool mark) {
    // The command line keeps one value per option: several preferences share it.
    const std::wstring text(list);
    bool allFound = true;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(L',', start), text.size());
        if (!IMainDevPrefs::SetOne(text.substr(start, end - start), mark))
            allFound = false;
        start = end + 1;
    }
    return allFound;
}

void MainDevKeepOverridesOut(HProfile profile, const wchar_t section[]) {
    for (const IMainDevPrefs::Override & o : IMainDevPrefs::s_overrides)
        if (IMainDevPrefs::Current(o.kind, o.id) == o.set)
            ProfileSetInt(profile, section, o.name, o.before, 0);
}

void MainDevForgetOverrides() {
    IMainDevPrefs::s_overrides.clear();
}
#endif
