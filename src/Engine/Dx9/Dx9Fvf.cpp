// The back end's vertex codes: the renderer's vertex formats in Direct3D's flexible-format bits
// plus three private bits; codes with private bits get a declaration cached per device.
#include "Engine/Dx9/Dx9Int.h"
#include "Base/rtl/EdError.h"

#include <d3d9.h>

#include <algorithm>
#include <bit>
#include <vector>

namespace IDx9Fvf {

using namespace IDx9;

// Direct3D does not know these bits, so a code with one of them must go through a declaration and
// never reach SetFVF.
constexpr uint32_t PRIVATE_BITS = DX_FVF_TANGENT | DX_FVF_BINORMAL | DX_FVF_PACKED_FRAME;

struct Pair {
    uint32_t from, to;
};
// The order matters: 0x3 must come before 0x1. The code 0x3 then becomes a blended position and
// both bits are used up. With 0x1 first, bit 0x2 would remain and fail the assertion at the end.
constexpr Pair PAIRS[] = {{0x3, DX_FVF_POSITION_BLEND}, {0x1, D3DFVF_XYZ},        {0x4, D3DFVF_NORMAL},
                          {0x10, DX_FVF_TANGENT},       {0x20, DX_FVF_BINORMAL}, {0x8, D3DFVF_DIFFUSE},
                          {0x40, DX_FVF_PACKED_FRAME}};

// Describes one element in stream 0; offset is in bytes from the start of the vertex.
D3DVERTEXELEMENT9 Element(uint32_t offset, uint32_t type, uint32_t usage, uint32_t index = 0) {
    return {0, WORD(offset), BYTE(type), D3DDECLMETHOD_DEFAULT, BYTE(usage), BYTE(index)};
}

} // namespace IDx9Fvf

using namespace IDx9;

uint32_t Dx9FvfFromGrFvf(uint32_t code) {
    ASSERTMSG(!((code & 0x40) && (code & 0x34)), "Packed frame with separate normal, tangent or binormal");
    uint32_t result = 0;
    if (code & 0xFF00) {
        // The highest set bit of the second byte gives the number of texture sets. For 0x0200 the
        // width is 10, so the count is 2 and the result 0x200; 0x8000 gives 8 sets, or 0x800.
        result = uint32_t(std::bit_width(code & 0xFF00) - 1 - 7) << 8;
        code &= ~0xFF00u;
    }
    for (const IDx9Fvf::Pair & pair : IDx9Fvf::PAIRS) {
        if ((code & pair.from) == pair.from) {
            // Translated bits are removed, so whatever is left after the loop is a bit the table
            // does not cover.
            code &= ~pair.from;
            result |= pair.to;
        }
    }
    ASSERTMSG(!code, "Vertex format without a translation");
    return result;
}

// Builds the layout for a code, packed without gaps. The caller owns the returned reference; null
// means Direct3D refused the layout.
IDirect3DVertexDeclaration9 * Dx9FvfCreateDeclaration(IDx9::DxDevice * device, uint32_t code) {
    using IDx9Fvf::Element;
    std::vector<D3DVERTEXELEMENT9> elements;
    uint32_t offset = 0;
    // Each call places its element at the running offset, so the order of the calls is the byte
    // order of the vertex data and must match it.
    auto add = [&](uint32_t type, uint32_t usage, uint32_t size, uint32_t index = 0) {
        elements.push_back(Element(offset, type, usage, index));
        offset += size;
    };
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 12);
    // The position bits form a number, not separate flags: XYZB1 contains the bit of plain XYZ, so
    // they are compared under the mask.
    if ((code & D3DFVF_POSITION_MASK) == D3DFVF_XYZB1) {
        // Generated shaders read the index as a normalised colour byte.
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 4);
    }
    if (code & D3DFVF_NORMAL)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 12);
    // Vertex data holds the colour before the tangent and binormal.
    if (code & D3DFVF_DIFFUSE)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 4);
    if (code & DX_FVF_TANGENT)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 12);
    if (code & DX_FVF_BINORMAL)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 12);
    // The packed frame takes 4 bytes a vector, 12 in all, where three float vectors would take 36.
    if (code & DX_FVF_PACKED_FRAME) {
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_NORMAL, 4);
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_TANGENT, 4);
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BINORMAL, 4);
    }
    const uint32_t sets = (code & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // With position, normal, colour and two sets, the sets start at bytes 28 and 36 and the vertex
    // is 44 bytes long.
    for (uint32_t set = 0; set < sets; ++set)
        add(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 8, set);
    // CreateVertexDeclaration finds the end of the array by this marker, as it is given no count.
    elements.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
    IDirect3DVertexDeclaration9 * declaration = nullptr;
    if (FAILED(device->device->CreateVertexDeclaration(elements.data(), &declaration)))
        return nullptr;
    return declaration;
}

// Makes a vertex code current. SetFVF and SetVertexDeclaration replace each other's setting in
// Direct3D 9, so the two paths can be mixed from draw to draw.
void Dx9FvfApply(IDx9::DxDevice * device, uint32_t code) {
    if (!(code & IDx9Fvf::PRIVATE_BITS)) {
        DX9_CHECK(device->device->SetFVF(code));
        return;
    }
    ASSERTMSG(!((code & DX_FVF_PACKED_FRAME) && (code & (D3DFVF_NORMAL | DX_FVF_TANGENT | DX_FVF_BINORMAL))),
              "Packed frame with separate normal, tangent or binormal");
    auto & cache = device->declarations;
    auto found = std::find_if(cache.begin(), cache.end(), [code](const auto & entry) { return entry.first == code; });
    if (found == cache.end()) {
        IDirect3DVertexDeclaration9 * declaration = Dx9FvfCreateDeclaration(device, code);
        // A refused layout leaves the previous one; it is asked for again next time.
        if (!declaration)
            return;
        // The cache takes over the reference, which is held until Dx9FvfReleaseAll.
        cache.emplace_back(code, declaration);
        // Adding an entry may move the storage, so the iterator from the search cannot be used any
        // more.
        found = cache.end() - 1;
    }
    DX9_CHECK(device->device->SetVertexDeclaration(found->second));
}

void Dx9FvfReleaseAll(IDx9::DxDevice * device) {
    // Balances the reference that creating each declaration gave. The list is emptied afterwards
    // so that no released pointer is found again.
    for (auto & entry : device->declarations)
        entry.second->Release();
    device->declarations.clear();
}
