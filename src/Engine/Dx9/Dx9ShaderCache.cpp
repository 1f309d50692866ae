// Stored shaders are shared by content: two materials with the same bytecode and constant names
// use one Direct3D object. Generated vertex shaders are made once per description; a description
// Direct3D refuses is simplified (fewer point lights, then directional ones, then no fog) and
// the simpler shader stays filed under the description first asked for.
#include "Engine/Dx9/Dx9ShaderCache.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx9/Dx9Int.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Engine/Dx9/Dx9ShaderGen.h"

#include <d3d9.h>

#include <algorithm>
#include <cstring>

namespace IDx9Cache {

using namespace IDx9;

// Hands out handles for stored shaders, and Direct3D objects together with the constant bindings
// to load for them. Registering finds or makes a reference-counted record; the device object is
// made later, when it is first asked for. Vertex shaders, stored or generated, share one table of
// entries searched by key, and a record lists the entries made from it so that they go when it
// goes. Hashes only narrow a search; a full comparison decides. Bindings are returned as pointers
// into a record or entry and last no longer than it does.
constexpr uint32_t PIXEL_VERSION = 0xFFFF0000;

// The byte hash run on over more bytes.
uint32_t HashMore(uint32_t h, const void * buffer, size_t length) {
    const auto * bytes = static_cast<const uint8_t *>(buffer);
    // h carries over from the buffer before, so several buffers hash like one run of bytes.
    for (size_t i = 0; i < length; ++i)
        h += IHash::s_byteTable[bytes[i]] ^ IHash::s_byteTable[h >> 24] ^ (h >> 6);
    return h;
}

// Names go in without their terminators, so "ab", "c" and "a", "bc" hash alike when the rest
// agrees; SameContent tells such records apart.
uint32_t ContentHash(const DxShaderRecordView & r) {
    uint32_t h = HashBytes(r.tokens, size_t(r.tokenCount) * 4);
    h = HashMore(h, r.registers, size_t(r.nameCount) * 4);
    for (uint32_t i = 0; i < r.nameCount; ++i)
        h = HashMore(h, r.names[i], std::strlen(r.names[i]));
    return h;
}

bool SameContent(const DxStoredShader & s, const DxShaderRecordView & r) {
    // Sizes come first because std::equal takes its length from the stored side and would read
    // past a shorter view. The registers were filled with nameCount elements too, so the names'
    // size covers them.
    if (s.tokens.size() != r.tokenCount || s.names.size() != r.nameCount)
        return false;
    if (!std::equal(s.tokens.begin(), s.tokens.end(), r.tokens) ||
        !std::equal(s.registers.begin(), s.registers.end(), r.registers))
        return false;
    for (uint32_t i = 0; i < r.nameCount; ++i) {
        if (s.names[i] != r.names[i])
            return false;
    }
    return true;
}

// A released handle has a null slot until a later registration takes the number over; from then on
// the old handle would reach the new shader.
DxStoredShader * Record(DxShaderCache * cache, uint32_t handle) {
    ASSERTMSG(handle < cache->records.size() && cache->records[handle], "Unknown shader handle");
    DxStoredShader * record = cache->records[handle];
    ASSERTMSG(record->handle == handle, "Shader handle does not match its record");
    return record;
}

// Built-in ids first (ascending), then material constants.
void BuildBindings(DxShaderCache * cache, DxStoredShader * record, std::vector<uint32_t> * out) {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (size_t i = 0; i < record->names.size(); ++i) {
        const char * name = record->names[i].c_str();
        uint32_t id = Dx9ShaderConstantKind(name);
        // Material constants share one kind, so the callback's number is added to tell them apart.
        // The callback gets the register count from the upper half of the word: 0x00020005 passes
        // 2.
        if (id == DX_FIRST_KEYED_CONSTANT)
            id += cache->callbacks->matConstRegister(name, record->registers[i] >> 16);
        pairs.emplace_back(id, record->registers[i]);
    }
    // Stable, so constants with equal ids keep the order of the record's names.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto & a, const auto & b) { return a.first < b.first; });
    out->clear();
    for (const auto & [id, word] : pairs) {
        out->push_back(id);
        out->push_back(word);
    }
}

// XOR ignores order, so the same words on swapped stages collide and SameKey has to separate them.
// A stored shader's key is zero elsewhere and hashes to its handle.
uint32_t KeyHash(const DxGenKey & key) {
    uint32_t h = key.flags ^ key.code ^ uint32_t(key.handle);
    for (uint32_t i = 0; i < key.count; ++i)
        h ^= key.words[i];
    return h;
}

bool SameKey(const DxGenKey & a, const DxGenKey & b) {
    return a.flags == b.flags && a.code == b.code && a.handle == b.handle && a.count == b.count &&
           std::equal(a.words, a.words + a.count, b.words);
}

// Does not touch a record's variants list, so a caller that holds one must drop the pointer there
// itself.
void DestroyEntry(DxShaderCache * cache, DxGenEntry * entry) {
    auto [first, last] = cache->generated.equal_range(entry->hash);
    for (auto it = first; it != last; ++it) {
        // Other entries can share the hash, so the pointer picks the right one; erase invalidates
        // the iterator, hence the break.
        if (it->second == entry) {
            cache->generated.erase(it);
            break;
        }
    }
    if (entry->shader)
        entry->shader->Release();
    delete entry;
}

// The variants go first, each leaving the generated table, which would otherwise keep entries for
// a dead handle. The slot in cache->records is left to the caller.
void DestroyRecord(DxShaderCache * cache, DxStoredShader * record) {
    for (DxGenEntry * entry : record->variants)
        DestroyEntry(cache, entry);
    record->variants.clear();
    auto & table = record->pixel ? cache->pixelTable : cache->vertexTable;
    auto [first, last] = table.equal_range(record->hash);
    for (auto it = first; it != last; ++it) {
        if (it->second == record) {
            table.erase(it);
            break;
        }
    }
    if (record->pixelShader)
        record->pixelShader->Release();
    delete record;
}

// One step simpler: a point light less, else a directional light less, else no fog; false when
// nothing is left to drop.
bool Simplify(uint32_t * flags) {
    // Bits 0-2 count directional lights, bits 3-5 point lights, bits 6-7 hold the fog mode. Flags
    // of 0x0A, one point and two directional lights, go to 0x02, 0x01, 0x00, then 0x80, and the
    // next call returns false.
    const uint32_t points = *flags >> 3 & 7, directional = *flags & 7, fog = *flags >> 6 & 3;
    if (points) {
        *flags -= 1u << 3;
    } else if (directional) {
        *flags -= 1;
    } else if (fog == 2) {
        return false;
    } else {
        *flags = (*flags & ~0xFFu) | 0x80;
    }
    return true;
}

} // namespace IDx9Cache

// The device and callbacks are kept as plain pointers with no reference taken, so both must
// outlive the cache.
IDx9::DxShaderCache * Dx9ShaderCacheCreate(IDirect3DDevice9 * device, const DdiCallbacks * callbacks) {
    auto * cache = new IDx9::DxShaderCache;
    cache->device = device;
    cache->callbacks = callbacks;
    return cache;
}

void Dx9ShaderCacheDestroy(IDx9::DxShaderCache * cache) {
    if (!cache)
        return;
    // Records are destroyed whatever their reference count. They go before the loop below, which
    // then finds just the entries that belong to no record.
    for (IDx9::DxStoredShader *& record : cache->records) {
        if (record)
            IDx9Cache::DestroyRecord(cache, record);
        record = nullptr;
    }
    // DestroyEntry erases the entry from the table, which is what ends this loop.
    while (!cache->generated.empty())
        IDx9Cache::DestroyEntry(cache, cache->generated.begin()->second);
    delete cache;
}

uint32_t Dx9ShaderCacheRegister(IDx9::DxShaderCache * cache, const IDx9::DxShaderRecordView & view) {
    // In Direct3D 9 a pixel shader's version token starts with 0xFFFF and a vertex shader's with
    // 0xFFFE: ps_2_0 is 0xFFFF0200 and passes, vs_1_1 is 0xFFFE0101 and does not. An empty token
    // list counts as a vertex shader.
    const bool pixel = view.tokenCount && view.tokens[0] >= IDx9Cache::PIXEL_VERSION;
    auto & table = pixel ? cache->pixelTable : cache->vertexTable;
    const uint32_t hash = IDx9Cache::ContentHash(view);
    IDx9::DxStoredShader * record = nullptr;
    auto [first, last] = table.equal_range(hash);
    for (auto it = first; it != last && !record; ++it) {
        if (IDx9Cache::SameContent(*it->second, view))
            record = it->second;
    }
    if (!record) {
        record = new IDx9::DxStoredShader;
        record->pixel = pixel;
        record->hash = hash;
        // Tokens, registers and names are copied, so the view's memory need not outlive the call.
        record->tokens.assign(view.tokens, view.tokens + view.tokenCount);
        record->registers.assign(view.registers, view.registers + view.nameCount);
        record->names.assign(view.names, view.names + view.nameCount);
        // The handle freed last is reused first; otherwise the table grows by one slot, whose
        // index is the new handle.
        if (!cache->freeHandles.empty()) {
            record->handle = cache->freeHandles.back();
            cache->freeHandles.pop_back();
        } else {
            record->handle = uint32_t(cache->records.size());
            cache->records.push_back(nullptr);
        }
        cache->records[record->handle] = record;
        table.emplace(hash, record);
    }
    // A new record starts at 0, so new or found, each registration adds one reference and needs
    // one release.
    record->refs.fetch_add(1);
    return record->handle;
}

void Dx9ShaderCacheRelease(IDx9::DxShaderCache * cache, uint32_t handle) {
    IDx9::DxStoredShader * record = IDx9Cache::Record(cache, handle);
    const uint32_t refs = record->refs.load();
    ASSERTMSG(refs > 0, "Shader reference count already 0");
    // The slot is emptied and the handle freed here because DestroyRecord does neither.
    if (refs == 1) {
        cache->records[handle] = nullptr;
        cache->freeHandles.push_back(handle);
    }
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (record->refs.fetch_sub(1) == 1)
        IDx9Cache::DestroyRecord(cache, record);
}

IDirect3DPixelShader9 * Dx9ShaderCacheGetPixelShader(IDx9::DxShaderCache * cache, uint32_t handle,
                                                     const std::vector<uint32_t> ** bindings) {
    IDx9::DxStoredShader * record = IDx9Cache::Record(cache, handle);
    ASSERTMSG(record->pixel, "Pixel shader asked of a vertex shader");
    // After a failure the pointer stays null, so the caller gets null and the next call tries
    // again.
    if (!record->pixelShader) {
        IDirect3DPixelShader9 * shader = nullptr;
        if (SUCCEEDED(cache->device->CreatePixelShader(reinterpret_cast<const DWORD *>(record->tokens.data()),
                                                        &shader)))
            record->pixelShader = shader;
    }
    // A flag is needed because a shader without named constants has an empty list even once it is
    // built.
    if (!record->bound) {
        IDx9Cache::BuildBindings(cache, record, &record->bindings);
        record->bound = true;
    }
    *bindings = &record->bindings;
    return record->pixelShader;
}

IDirect3DVertexShader9 * Dx9ShaderCacheGetVertexShader(IDx9::DxShaderCache * cache,
                                                       const std::vector<uint32_t> ** bindings, int32_t handle,
                                                       uint32_t flags, uint32_t code, uint32_t count,
                                                       const uint32_t words[], uint32_t bones) {
    IDx9::DxGenKey key{};
    // A stored shader is looked up by handle alone; flags, code and words stay zero in its key.
    if (handle >= 0) {
        key.handle = handle;
    } else {
        ASSERT(count <= IDx9::DX_MAX_COORD_WORDS);
        key = {flags, code, -1, count, {}};
        std::copy(words, words + count, key.words);
    }
    const uint32_t hash = IDx9Cache::KeyHash(key);
    auto [first, last] = cache->generated.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        // A hit may hold a null shader: a description that failed down to its simplest form is not
        // tried again.
        if (IDx9Cache::SameKey(it->second->key, key)) {
            *bindings = &it->second->bindings;
            return it->second->shader;
        }
    }
    auto * entry = new IDx9::DxGenEntry;
    // The entry is filed before any shader exists, under the flags as asked for. Simplify later
    // changes just the local copy, so the same request finds the simpler shader.
    entry->key = key;
    entry->hash = hash;
    cache->generated.emplace(hash, entry);
    *bindings = &entry->bindings;
    if (handle >= 0) {
        IDx9::DxStoredShader * record = IDx9Cache::Record(cache, uint32_t(handle));
        ASSERTMSG(!record->pixel, "Vertex shader asked of a pixel shader");
        record->variants.push_back(entry);
        IDx9Cache::BuildBindings(cache, record, &entry->bindings);
        if (SUCCEEDED(cache->device->CreateVertexShader(reinterpret_cast<const DWORD *>(record->tokens.data()),
                                                         &entry->shader)))
            return entry->shader;
        // Stored bytecode comes from a file: one the device refuses gives way to a generated
        // shader for the same pass.
        entry->shader = nullptr;
        LogPrintA(LOG_LEVEL_ERROR, "Failed to create stored vertex shader %d; generating one.\n", handle);
    }
    // Each round starts with empty buffers, since a refused attempt, or the stored shader above,
    // has left bindings behind. With at most 7 point lights, 7 directional lights and the fog to
    // drop, the loop ends after 16 attempts.
    for (;;) {
        cache->scratch.clear();
        entry->bindings.clear();
        const bool made = Dx9ShaderGenerate(&cache->scratch, &entry->bindings, flags, code, count, words, bones);
        IDirect3DVertexShader9 * shader = nullptr;
        if (made && SUCCEEDED(cache->device->CreateVertexShader(reinterpret_cast<const DWORD *>(cache->scratch.data()),
                                                                &shader))) {
            entry->shader = shader;
            return shader;
        }
        LogPrintA(LOG_LEVEL_ERROR, "Failed to create vertex shader, reducing complexity.\n");
        if (!IDx9Cache::Simplify(&flags))
            return nullptr;
    }
}
