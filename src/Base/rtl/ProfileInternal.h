// The profile object shared by the store, the parser, the writer and the file reader.
#pragma once
#include "Base/rtl/Profile.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct ProfKey {
    std::wstring                             name;
    std::vector<std::optional<std::wstring>> values;  // nullopt: never set
};

namespace IProfile {

// Names compare and hash without regard to ASCII case.
struct NameHash {
    size_t operator()(const std::wstring & name) const;
};
struct NameEqual {
    bool operator()(const std::wstring & a, const std::wstring & b) const;
};

// Items in order of creation, found by name.
template <class T>
struct NamedList {
    std::vector<std::unique_ptr<T>>                                  items;
    std::unordered_map<std::wstring, T *, NameHash, NameEqual>       byName;

    T * Find(const wchar_t name[]) const {
        auto found = byName.find(name);
        return found == byName.end() ? nullptr : found->second;
    }
    T * FindOrAdd(const wchar_t name[]) {
        if (T * item = Find(name))
            return item;
        items.push_back(std::make_unique<T>());
        items.back()->name = name;
        byName.emplace(items.back()->name, items.back().get());
        return items.back().get();
    }
};

struct Section {
    std::wstring       name;
    NamedList<ProfKey> keys;
};

class CProfile : public CRefCounted {
public:
    NamedList<Section>                     sections;
    std::vector<std::vector<wchar_t>>      pending;  // queued texts, parsed on the next query
};

// The profile behind a handle; asserts on anything else.
CProfile * GetProfile(HProfile profile);
// Reads a text file whole into UTF-16 in machine order (a byte-swapped file is turned).
bool ReadTextFile(const wchar_t path[], std::vector<wchar_t> * text);
bool WriteTextFile(const wchar_t path[], const wchar_t text[], size_t chars);

}  // namespace IProfile
