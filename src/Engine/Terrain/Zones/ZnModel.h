// The models that zone definitions name: full models (objects of level 1 and up) with the sizes
// and fade distance their files give, and cluster models (level 0) with their texture sizes.
#pragma once
#include "Base/rtl/Str.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

constexpr float ZN_MODEL_FADE = 3000.0f;
constexpr float ZN_MODEL_FADE_MAX = 16000.0f;
constexpr uint32_t ZN_MODEL_NO_SEE_THROUGH = 0x40;  // in the model's geometry flag word

struct ZnModel {
    std::wstring name;
    float collisionRadius = 0.0f;  // 0 when the model has none
    float footprintRadius = 0.0f;  // 0 until known
    float fadeDistance = ZN_MODEL_FADE;
    bool  noSeeThrough = false;
};

struct ZnCluster {
    std::wstring name;
    uint32_t     index = 0;  // 1-based, in creation order
    uint32_t     width = 0;  // of its texture
    uint32_t     height = 0;
};

// Names compare and hash without regard to case.
struct ZnNameHash {
    size_t operator()(const std::wstring & name) const { return StrHashIW(name.c_str()); }
};
struct ZnNameEqual {
    bool operator()(const std::wstring & a, const std::wstring & b) const { return !StrCmpIW(a.c_str(), b.c_str()); }
};

struct ZnModelSet {
    std::unordered_map<std::wstring, std::unique_ptr<ZnModel>, ZnNameHash, ZnNameEqual> models{8};
    std::unordered_map<std::wstring, ZnCluster, ZnNameHash, ZnNameEqual>                 clusters{8};
};

using ZnSize = std::pair<uint32_t, uint32_t>;  // width, height

// The record of a model file, read on first use (a file that cannot be read keeps the defaults).
ZnModel * ZnModelFindOrLoad(ZnModelSet * set, const wchar_t name[]);
const ZnCluster * ZnClusterFind(const ZnModelSet * set, const wchar_t name[]);
// Replaces the cluster records: one per distinct name, numbered in order.
void ZnClusterSetCreate(ZnModelSet * set, uint32_t count, const wchar_t * const names[], const ZnSize sizes[]);
// The texture sizes of named cluster records, which must exist.
void ZnClusterSizes(const ZnModelSet * set, uint32_t count, const wchar_t * const names[], ZnSize sizes[]);
// The texture size of a 4-bit code: 8 x 8, 16 x 8, 16 x 16, ... 2048 x 1024.
ZnSize ZnClusterTextureSize(uint32_t code);
