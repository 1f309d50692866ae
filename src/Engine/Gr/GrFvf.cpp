/*
 * Converts vertex arrays between element layouts described by bit codes, and transforms positions,
 * directions and texture coordinates inside them. Sizes and offsets are derived from the code
 * alone, so one loop can serve each pair of layouts. ConvertFvf copies equal layouts; otherwise it
 * looks up destination, source and transform flag in a registry and falls back to the generic loop
 * when no entry matches. The registry is filled by static converter objects whose codes are
 * template constants, and these end in a vector kernel or in the same loop with its tests folded
 * away.
 */
#include "Engine/Gr/GrFvf.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrFvfVector.h"

#include <bit>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

namespace IGrFvf {

constexpr uint32_t TEX_BITS = 0xFF00;

// Elements in vertex order with their sizes.
struct Element {
    uint32_t bit;
    uint32_t size;
};
constexpr Element ELEMENTS[] = {
    {GR_FVF_POSITION, 12}, {GR_FVF_MATRIX_INDEX, 4}, {GR_FVF_NORMAL, 12},       {GR_FVF_COLOUR, 4},
    {GR_FVF_TANGENT, 12},  {GR_FVF_BINORMAL, 12},    {GR_FVF_PACKED_FRAME, 12}, {0x100, 8},
    {0x200, 8},            {0x400, 8},               {0x800, 8},                {0x1000, 8},
    {0x2000, 8},           {0x4000, 8},              {0x8000, 8},
};

constexpr uint32_t Size(GrFvfCode code) {
    uint32_t size = 0;
    for (const Element & e : ELEMENTS)
        size += code & e.bit ? e.size : 0;
    return size;
}

// Masking with bit - 1 keeps just the elements that lie before this one, so `bit` must be a single
// bit. For code 0x107 and the normal's 0x4 that leaves 0x3, which is 12 + 4 = 16.
constexpr uint32_t Offset(GrFvfCode code, uint32_t bit) {
    return Size(code & (bit - 1));
}

inline Vec3 Read(const uint8_t * p) {
    Vec3 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void Write(uint8_t * p, const Vec3 & v) {
    std::memcpy(p, &v, sizeof(v));
}

// One element of one vertex: carried over, transformed, zero-filled or packed.
[[gnu::always_inline]] inline void ConvertElement(const Element & e, uint8_t * d, GrFvfCode dst, const uint8_t * s,
                                                  GrFvfCode src, const GrMatrix4x3 * m, bool transform) {
    if (!(dst & e.bit))
        return;
    uint8_t * out = d + Offset(dst, e.bit);
    if (e.bit == GR_FVF_PACKED_FRAME && !(src & GR_FVF_PACKED_FRAME)) {
        // The words stay zero when the source lacks one of the three directions; a partial frame
        // is not packed.
        uint32_t words[3] = {};
        constexpr uint32_t FRAME = GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BINORMAL;
        if ((src & FRAME) == FRAME) {
            const uint32_t bits[3] = {GR_FVF_NORMAL, GR_FVF_TANGENT, GR_FVF_BINORMAL};
            for (int k = 0; k < 3; ++k) {
                Vec3 v = Read(s + Offset(src, bits[k]));
                words[k] = GrFvfPackDirection(transform ? GrMatrixApplyDirection(*m, v) : v);
            }
        }
        std::memcpy(out, words, sizeof(words));
        return;
    }
    // Elements the source lacks are cleared, so the destination keeps no leftover bytes from its
    // buffer in them.
    if (!(src & e.bit)) {
        std::memset(out, 0, e.size);
        return;
    }
    const uint8_t * in = s + Offset(src, e.bit);
    if (transform && e.bit == GR_FVF_POSITION)
        Write(out, GrMatrixApplyPoint(*m, Read(in)));
    else if (transform && (e.bit == GR_FVF_NORMAL || e.bit == GR_FVF_TANGENT || e.bit == GR_FVF_BINORMAL))
        Write(out, GrMatrixApplyDirection(*m, Read(in)));
    else
        std::memcpy(out, in, e.size);
}

// Every element in turn, unrolled, so that constant codes leave only the elements present.
template <size_t... I>
[[gnu::always_inline]] inline void ConvertElements(std::index_sequence<I...>, uint8_t * d, GrFvfCode dst,
                                                   const uint8_t * s, GrFvfCode src, const GrMatrix4x3 * m,
                                                   bool transform) {
    (ConvertElement(ELEMENTS[I], d, dst, s, src, m, transform), ...);
}

// One conversion loop for the generic path and every fast converter: the fast ones call it with
// constant codes, so that the element tests fold away and both write the same bytes.
[[gnu::always_inline]] inline void Convert(uint8_t * d, GrFvfCode dst, const uint8_t * s, GrFvfCode src,
                                           uint32_t count, const GrMatrix4x3 * palette, bool transform) {
    const uint32_t dstSize = Size(dst), srcSize = Size(src);
    for (uint32_t i = 0; i < count; ++i, d += dstSize, s += srcSize) {
        const GrMatrix4x3 * m = nullptr;
        if (transform) {
            // Without an index element the index stays 0 and the whole array uses palette[0]. The
            // mask keeps the lookup within 256 matrices.
            uint32_t index = 0;
            if (src & GR_FVF_MATRIX_INDEX)
                std::memcpy(&index, s + Offset(src, GR_FVF_MATRIX_INDEX), 4);
            m = &palette[index & 0xFF];
        }
        ConvertElements(std::make_index_sequence<std::size(ELEMENTS)>{}, d, dst, s, src, m, transform);
    }
}

class CIGrFvfConverter;

// Keyed by (destination, source, transform); filled by the static converters before main.
std::map<std::tuple<GrFvfCode, GrFvfCode, bool>, CIGrFvfConverter *> & Registry() {
    // A local static exists from the first call on, so converters can register during static
    // construction in whatever order they run. It is complete before the first converter's
    // constructor ends and is therefore destroyed after the converters, which keeps the erase in
    // their destructors valid.
    static std::map<std::tuple<GrFvfCode, GrFvfCode, bool>, CIGrFvfConverter *> registry;
    return registry;
}

class CIGrFvfConverter {
public:
    CIGrFvfConverter(GrFvfCode dst, GrFvfCode src, bool transform) : m_key(dst, src, transform) {
        // ConvertFvf turns the transform on whenever indices would be lost, so a converter keyed
        // without it could not be found.
        ASSERT(transform || !(src & GR_FVF_MATRIX_INDEX) || (dst & GR_FVF_MATRIX_INDEX));
        Registry()[m_key] = this;
    }
    virtual ~CIGrFvfConverter() { Registry().erase(m_key); }
    CIGrFvfConverter(const CIGrFvfConverter &) = delete;
    CIGrFvfConverter & operator=(const CIGrFvfConverter &) = delete;

    virtual void Convert(uint8_t * begin, uint8_t * end, const uint8_t * src, uint32_t count,
                         const GrMatrix4x3 * palette) const = 0;

private:
    std::tuple<GrFvfCode, GrFvfCode, bool> m_key;
};

template <GrFvfCode DST, GrFvfCode SRC, bool TRANSFORM>
class CFast final : public CIGrFvfConverter {
public:
    CFast() : CIGrFvfConverter(DST, SRC, TRANSFORM) {}
    // The branch is settled at compile time from the template codes. PackFrame is left out without
    // texture sets because its 16-byte accesses at the binormal and at the packed words reach 4
    // bytes beyond the frame; the first set must be there to take them.
    void Convert(uint8_t * begin, uint8_t * end, const uint8_t * src, uint32_t count,
                 const GrMatrix4x3 * palette) const override {
#if defined(__SSE2__)
        // A transformed position and normal followed by texture sets the source also holds.
        constexpr GrFvfCode SHAPE = SRC & ~TEX_BITS;
        // The kernel copies the leading texture bytes, so the destination's sets must be the
        // lowest ones of the source. 0x105 from 0x305 copies 8 of 16 bytes; 0x705 from 0x105 needs
        // two cleared sets and takes the loop.
        if constexpr (TRANSFORM && (DST & ~TEX_BITS) == 0x05 && (SHAPE == 0x05 || SHAPE == 0x07) &&
                      (DST & TEX_BITS & ~SRC) == 0)
            TransformPositionNormal<Size(SRC & TEX_BITS), Size(DST & TEX_BITS), SHAPE == 0x07>(begin, src, count,
                                                                                                 palette);
        // The frame packed from its three directions, the same texture sets on both sides.
        else if constexpr (!TRANSFORM && (DST & ~TEX_BITS) == 0x41 && SHAPE == 0x35 &&
                           (DST & TEX_BITS) == (SRC & TEX_BITS) && (SRC & TEX_BITS) != 0)
            PackFrame<Size(SRC & TEX_BITS)>(begin, src, count);
        else
#endif
            IGrFvf::Convert(begin, DST, src, SRC, count, palette, TRANSFORM);
        ASSERT(begin + size_t(count) * Size(DST) == end);
    }
};

// The families over the texture-set part T.
template <GrFvfCode T>
struct CSetFamilies {
    CFast<T | 0x01, T | 0x05, false> dropNormal;
    CFast<T | 0x05, T | 0x01, false> addNormal;
    CFast<T | 0x05, T | 0x07, true>  skin;
};

// T must not be 0: dropSets would then be a plain copy, which ConvertFvf handles before the
// lookup, and skinDropSets would share its key with the `skin` of s_set0.
template <GrFvfCode T>
struct CTexturedFamilies {
    CFast<T | 0x05, T | 0x05, true>  rigid;
    CFast<0x005, T | 0x05, false>    dropSets;
    CFast<0x005, T | 0x07, true>     skinDropSets;
    CFast<T | 0x41, T | 0x35, false> pack;
};

template <GrFvfCode T>
struct CFrameFamilies {
    CFast<T | 0x41, T | 0x37, true>  skinPack;
    CFast<T | 0x43, T | 0x37, false> packKeepIndex;
};

CSetFamilies<0>     s_set0;
CSetFamilies<0x100> s_set1;
CSetFamilies<0x300> s_set2;
CSetFamilies<0x700> s_set3;
CSetFamilies<0xF00> s_set4;

CTexturedFamilies<0x100> s_textured1;
CTexturedFamilies<0x300> s_textured2;
CTexturedFamilies<0x700> s_textured3;
CTexturedFamilies<0xF00> s_textured4;

CFrameFamilies<0x300> s_frame2;
CFrameFamilies<0x700> s_frame3;
CFrameFamilies<0xF00> s_frame4;

CFast<0x101, 0x103, true>  s_skinNoNormal;
// Going from one set to three clears the two added ones; going from two to one, as in s_sets21,
// drops the second.
CFast<0x705, 0x105, false> s_sets13;
CFast<0x705, 0x105, true>  s_sets13Transform;
CFast<0x705, 0x305, false> s_sets23;
CFast<0x705, 0x305, true>  s_sets23Transform;
CFast<0x105, 0x305, false> s_sets21;
CFast<0x105, 0x305, true>  s_sets21Transform;

} // namespace IGrFvf

uint32_t GrFvfGetVertexSize(GrFvfCode code) {
    return IGrFvf::Size(code);
}

// Goes by the highest bit and not by the number of bits: 0x500 has bit width 11 and gives 3. Zero
// is handled apart because 0 - 8 would wrap.
uint32_t GrFvfGetTexSetCount(GrFvfCode code) {
    uint32_t sets = code & IGrFvf::TEX_BITS;
    return sets ? uint32_t(std::bit_width(sets)) - 8 : 0;
}

// `sets` runs from 0 to 8. With a normal, two sets and four matrices the code is 0x307 and the
// size 12 + 4 + 12 + 16 = 44.
void GrFvfBuildCode(bool normal, uint32_t sets, uint32_t matrixCount, GrFvfCode * code, uint32_t * size) {
    *code = GR_FVF_POSITION | (normal ? GR_FVF_NORMAL : 0u) | (matrixCount > 1 ? GR_FVF_MATRIX_INDEX : 0u) |
            (((1u << sets) - 1) << 8);
    *size = GrFvfGetVertexSize(*code);
}

uint32_t GrFvfPackDirection(const Vec3 & v) {
    constexpr float FACTOR = 1048575.0f / 2097152.0f;
    auto byte = [](float c) {
        float sum = c * FACTOR + 1.5f;
        return (std::bit_cast<uint32_t>(sum) >> 15) & 0xFF;
    };
    return byte(v.x) << 16 | byte(v.y) << 8 | byte(v.z);
}

void GrFvfConvertGeneric(void * dst, GrFvfCode dstCode, const void * src, GrFvfCode srcCode, uint32_t count,
                         const GrMatrix4x3 * palette, bool transform) {
    IGrFvf::Convert(static_cast<uint8_t *>(dst), dstCode, static_cast<const uint8_t *>(src), srcCode, count, palette,
                    transform);
}

void ConvertFvf(void * dst, uint32_t dstStart, GrFvfCode dstCode, const void * src, GrFvfCode srcCode, uint32_t count,
                const GrMatrix4x3 * palette, bool transform) {
    const uint32_t stride = GrFvfGetVertexSize(dstCode);
    uint8_t * begin = static_cast<uint8_t *>(dst) + size_t(dstStart) * stride;
    uint8_t * end = begin + size_t(count) * stride;
    if (dstCode == srcCode && !transform) {
        if (count)
            std::memcpy(begin, src, size_t(count) * stride);
        return;
    }
    // The destination cannot name a matrix any more, so it has to be applied now. 0x105 from 0x107
    // thus finds the `skin` converter even when the caller passed false.
    if ((srcCode & GR_FVF_MATRIX_INDEX) && !(dstCode & GR_FVF_MATRIX_INDEX))
        transform = true;
    ASSERT(!(transform && (dstCode & GR_FVF_MATRIX_INDEX)));
    auto found = IGrFvf::Registry().find({dstCode, srcCode, transform});
    if (found != IGrFvf::Registry().end()) {
        found->second->Convert(begin, end, static_cast<const uint8_t *>(src), count, palette);
        return;
    }
    // No fast path for this triple: the rare formats take the element-by-element walk.
    GrFvfConvertGeneric(begin, dstCode, src, srcCode, count, palette, transform);
}

void GrFvfConvertVertices(void * dst, GrFvfCode dstCode, const void * src, GrFvfCode srcCode, uint32_t count,
                          const GrMatrix4x3 * palette) {
    ConvertFvf(dst, 0, dstCode, src, srcCode, count, palette, false);
}

void GrFvfTransformTexCoords(void * buffer, uint32_t start, GrFvfCode code, uint32_t set, uint32_t count,
                             const GrMatrix4x3 & matrix) {
    ASSERT(set < GrFvfGetTexSetCount(code));
    const auto & m = matrix.m;
    // Flags of 0 mean that only the translation column counts; with that zero too, nothing would
    // change.
    if (matrix.flags == 0 && m[0][3] == 0.0f && m[1][3] == 0.0f)
        return;
    const uint32_t stride = GrFvfGetVertexSize(code);
    // The sets below `set` must all be present, as each is counted with 8 bytes.
    uint8_t * p = static_cast<uint8_t *>(buffer) + size_t(start) * stride + IGrFvf::Offset(code, 0x100) + 8 * set;
    for (uint32_t i = 0; i < count; ++i, p += stride) {
        float uv[2];
        std::memcpy(uv, p, sizeof(uv));
        float u = uv[0], v = uv[1];
        if (matrix.flags == 0) {
            uv[0] = u + m[0][3];
            uv[1] = v + m[1][3];
        } else if (matrix.flags == GR_MATRIX_SCALE) {
            uv[0] = u * m[0][0] + m[0][3];
            uv[1] = v * m[1][1] + m[1][3];
        } else {
            uv[0] = m[0][0] * u + m[0][1] * v + m[0][3];
            uv[1] = m[1][0] * u + m[1][1] * v + m[1][3];
        }
        std::memcpy(p, uv, sizeof(uv));
    }
}

// The index is used unmasked, so `planes` needs an entry for each index in the vertices, or a
// single one when the format has no indices.
void GrFvfTransformVertices(float out[], const void * src, GrFvfCode code, uint32_t count, const float planes[][4]) {
    const uint32_t stride = GrFvfGetVertexSize(code);
    const auto * p = static_cast<const uint8_t *>(src);
    for (uint32_t i = 0; i < count; ++i, p += stride) {
        uint32_t index = 0;
        if (code & GR_FVF_MATRIX_INDEX)
            std::memcpy(&index, p + 12, 4);
        Vec3 v = IGrFvf::Read(p);
        const float * plane = planes[index];
        out[i] = v.x * plane[0] + v.y * plane[1] + v.z * plane[2] + plane[3];
    }
}

std::vector<GrFvfTriple> GrFvfFastTriples() {
    std::vector<GrFvfTriple> triples;
    for (const auto & [key, converter] : IGrFvf::Registry())
        triples.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key)});
    return triples;
}
