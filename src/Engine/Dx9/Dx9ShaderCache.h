// The device's shader objects: stored pixel and vertex shaders shared by content, and generated
// vertex shaders kept under the description they were made from. Nothing is evicted.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct IDirect3DDevice9;
struct IDirect3DPixelShader9;
struct IDirect3DVertexShader9;
struct DdiCallbacks;

namespace IDx9 {

// A stored shader as material data brings it: its tokens, and per named constant its register
// word (first register | count << 16) and name.
struct DxShaderRecordView {
    const uint32_t *    tokens;
    uint32_t            tokenCount;
    uint32_t            nameCount;
    const uint32_t *    registers;
    const char * const * names;
};

struct DxGenKey {
    uint32_t flags;
    uint32_t code;
    int32_t  handle;  // stored vertex shader, -1 generated
    uint32_t count;
    uint32_t words[8];
};

struct DxGenEntry {
    DxGenKey key;
    uint32_t hash;
    std::vector<uint32_t> bindings;
    IDirect3DVertexShader9 * shader = nullptr;
};

struct DxStoredShader {
    std::atomic<uint32_t> refs{0};
    uint32_t handle = 0;
    uint32_t hash = 0;
    bool     pixel = false;
    std::vector<uint32_t> tokens;
    std::vector<uint32_t> registers;
    std::vector<std::string> names;
    IDirect3DPixelShader9 * pixelShader = nullptr;
    std::vector<uint32_t> bindings;
    bool     bound = false;
    std::vector<DxGenEntry *> variants;  // vertex shaders made from it
};

struct DxShaderCache {
    std::vector<uint32_t> scratch;
    IDirect3DDevice9 * device;
    const DdiCallbacks * callbacks;
    std::unordered_multimap<uint32_t, DxGenEntry *> generated;
    std::vector<DxStoredShader *> records;  // by handle
    std::vector<uint32_t> freeHandles;
    std::unordered_multimap<uint32_t, DxStoredShader *> pixelTable;
    std::unordered_multimap<uint32_t, DxStoredShader *> vertexTable;
};

} // namespace IDx9

IDx9::DxShaderCache * Dx9ShaderCacheCreate(IDirect3DDevice9 * device, const DdiCallbacks * callbacks);
void     Dx9ShaderCacheDestroy(IDx9::DxShaderCache * cache);
uint32_t Dx9ShaderCacheRegister(IDx9::DxShaderCache * cache, const IDx9::DxShaderRecordView & record);
void     Dx9ShaderCacheRelease(IDx9::DxShaderCache * cache, uint32_t handle);
IDirect3DPixelShader9 * Dx9ShaderCacheGetPixelShader(IDx9::DxShaderCache * cache, uint32_t handle,
                                                     const std::vector<uint32_t> ** bindings);
IDirect3DVertexShader9 * Dx9ShaderCacheGetVertexShader(IDx9::DxShaderCache * cache,
                                                       const std::vector<uint32_t> ** bindings, int32_t handle,
                                                       uint32_t flags, uint32_t code, uint32_t count,
                                                       const uint32_t words[], uint32_t bones);
