// Generated vs_1_1 vertex shaders: positions, lighting into the colour outputs, texture
// coordinates from vertex sets or generated vectors, and fog, written as bytecode from a small
// description; with the list of built-in constants the shader reads and their registers.
#include "Engine/Dx9/Dx9ShaderGen.h"
#include "Engine/Dx9/Dx9Int.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx9/Dx9ShaderToken.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>

namespace IDx9Gen {

using namespace IDx9Tok;
using namespace IDx9;

// Builds one vertex shader as a token stream, and beside it the list of constants to load.
// Generate runs the stages in order: declarations, position, colours, texture coordinates, fog.
// They share values such as the world normal, which are computed at first use and stay in a
// temporary for later stages. Constants likewise get registers at first use, while literals carry
// placeholder numbers that are resolved last, when the number of built-in registers is known.
// Running out of constant registers sets a flag that makes Generate return false at the end.
constexpr uint32_t LITERAL_BASE = 512;
// Serves both as the binding id and as the first register of the bone rows, so other constants of
// a skinned shader must stay below c53.
constexpr uint32_t BONES = 53;
// Has bit 3 set like a generated vector, so it must be tested for before the word's fields are
// read.
constexpr uint32_t NO_COORDS = 0xFFFFFFFF;

// The gaps are arrays of eight ids, indexed by light or stage: DIR_DIR + 2 is 17, the direction of
// the third directional light.
enum Builtin : uint32_t {
    VIEW = 1, VIEW_PROJ = 2, WORLD = 3, WORLD_VIEW = 4, WORLD_VIEW_PROJ = 5, AMBIENT = 6, DIR_DIFFUSE = 7,
    DIR_DIR = 15, PT_DIFFUSE = 23, PT_POS = 31, TEX_TRANS = 39, CAMERA = 47, HAZE_HEIGHT = 51, HAZE_PARAMS = 52,
};

// Projections need four rows; the other matrices, texture transforms included, need three. The
// bone block is sized in Const.
uint32_t RegisterCount(uint32_t id) {
    if (id == WORLD_VIEW_PROJ || id == VIEW_PROJ)
        return 4;
    if (id == WORLD || id == WORLD_VIEW || id == VIEW || (id >= TEX_TRANS && id < TEX_TRANS + 8))
        return 3;
    return 1;
}

// One operand: a register with its swizzle (sources) or mask (destinations).
struct Reg {
    uint32_t type;
    uint32_t num;
    // The helpers below return changed copies, so a shared operand such as m_normal can be
    // swizzled or negated without harm.
    uint32_t swizzle = SWIZZLE_XYZW;
    uint32_t mask = 0xF;
    bool     neg = false;
    // Adds the address register to the number, as the bone rows need.
    bool     relative = false;

    Reg S(uint32_t component) const {
        Reg r = *this;
        r.swizzle = Replicate(component);
        return r;
    }
    Reg M(uint32_t m) const {
        Reg r = *this;
        r.mask = m;
        return r;
    }
    Reg operator-() const {
        Reg r = *this;
        r.neg = !r.neg;
        return r;
    }
    // The rows of a matrix lie in consecutive registers.
    Reg Row(uint32_t row) const {
        Reg r = *this;
        r.num += row;
        return r;
    }
};

constexpr uint32_t X = 1, Y = 2, Z = 4, W = 8, XY = 3, XYZ = 7, ZW = 12;

class CGenerator {
public:
    // The generator writes straight into the caller's vectors. Its register tables are not reset,
    // so one object makes one shader.
    CGenerator(std::vector<uint32_t> * tokens, std::vector<uint32_t> * bindings, uint32_t bones)
        : m_tokens(*tokens), m_bindings(*bindings), m_bones(bones) {
        // -1 marks a constant without a register, since 0 is a valid one.
        std::fill(std::begin(m_builtin), std::end(m_builtin), -1);
    }

    bool Generate(uint32_t flags, uint32_t code, uint32_t count, const uint32_t words[]);

private:
    std::vector<uint32_t> & m_tokens;
    std::vector<uint32_t> & m_bindings;
    uint32_t m_bones;
    int32_t  m_builtin[54];
    // Next free constant register; built-ins are packed upwards from c0.
    uint32_t m_nextConst = 0;
    std::vector<float> m_literals;
    std::vector<size_t> m_placeholders;  // token positions of literal operands
    // Bit n is set while temporary n is in use.
    uint32_t m_temps = 0;
    // Set when the constants do not fit. Generation still runs to its end, and the result is then
    // rejected.
    bool     m_failed = false;
    uint32_t m_flags = 0;
    bool     m_skinned = false;
    bool     m_packed = false;
    uint32_t m_sets = 0;
    // These start as vertex inputs; Generate points them at temporaries when the frame is packed.
    Reg      m_tangent{INPUT, 3}, m_binormal{INPUT, 4}, m_normal{INPUT, 2};
    // Temporaries that hold the shared values, -1 until first computed.
    int32_t  m_world = -1, m_view = -1, m_worldNormal = -1, m_eye = -1, m_half = -1, m_cosine = -1, m_clip = -1;

    Reg Temp() {
        ASSERTMSG(m_temps != 0xFFFFFFFF, "Out of temporary registers");
        // Counting the trailing ones gives the lowest free register: with 0, 1 and 3 taken (binary
        // 1011) it is 2.
        const uint32_t n = uint32_t(std::countr_one(m_temps));
        m_temps |= 1u << n;
        return {TEMP, n};
    }
    void Free(const Reg & r) {
        ASSERTMSG(m_temps >> r.num & 1, "Temporary register released twice");
        m_temps &= ~(1u << r.num);
    }
    // A temporary that is none of the kept values goes back.
    void FreeScratch(const Reg & r) {
        const int32_t kept[] = {m_world, m_view, m_worldNormal, m_eye, m_half, m_cosine, m_clip};
        if (r.type != TEMP || std::find(std::begin(kept), std::end(kept), int32_t(r.num)) != std::end(kept))
            return;
        // The unpacked tangent, binormal and normal are read by later stages as well, so they are
        // not scratch.
        if (m_packed && (r.num == m_tangent.num || r.num == m_binormal.num || r.num == m_normal.num))
            return;
        Free(r);
    }
    Reg Const(uint32_t id);
    Reg Literal(float value);
    Reg Bone(uint32_t row) {
        // Called for its side effect: the first use enters the bone block in the bindings.
        Const(BONES);
        Reg r{CONST, BONES + row};
        r.relative = true;
        return r;
    }
    // Rows of the object-to-world matrix: the world matrix, or the bone's rows when skinned.
    Reg WorldRows() { return m_skinned ? Bone(0) : Const(WORLD); }

    void Emit(uint32_t op, Reg dest, std::initializer_list<Reg> sources);
    void Source(const Reg & r);
    void Normalize(const Reg & r) {
        // w serves as scratch and ends up holding 1 / length. For (3, 0, 4) it goes from 25 to
        // 0.2, and xyz becomes (0.6, 0, 0.8).
        Emit(DP3, r.M(W), {r, r});
        Emit(RSQ, r.M(W), {r.S(3)});
        Emit(MUL, r.M(XYZ), {r, r.S(3)});
    }

    Reg WorldPosition();
    Reg ViewPosition();
    Reg WorldNormal();
    Reg Eye();
    Reg Half();
    Reg EyeCosine();
    Reg ToObject(const Reg & x);
    Reg ToTangent(const Reg & y);
    Reg ViewNormal();
    Reg TangentNormal();

    void Declarations(uint32_t code);
    void Colours();
    void Light(const Reg & acc, uint32_t index);
    void PointLight(const Reg & acc, uint32_t index);
    void Coordinates(uint32_t stage, uint32_t word);
    bool Vector(uint32_t word, Reg * out);
    void Fog();
    void Literals();
};

Reg CGenerator::Const(uint32_t id) {
    ASSERT(id < 54);
    if (m_builtin[id] < 0) {
        // The bone block has three rows per bone and a fixed place; everything else takes the next
        // free registers.
        const uint32_t count = id == BONES ? 3 * m_bones : RegisterCount(id);
        uint32_t first = BONES;
        if (id != BONES) {
            first = m_nextConst;
            // With 50 registers used, three rows just fit below c53 and four do not.
            if (first + count > BONES) {
                m_failed = true;  // the cache simplifies the description
                // Register 0 merely lets generation carry on; m_failed already condemns the
                // shader.
                first = 0;
            } else {
                m_nextConst += count;
            }
        }
        m_builtin[id] = int32_t(first);
        // Entered once, in order of first use, as id and register word: three rows from c4 give
        // 0x00030004.
        m_bindings.push_back(id);
        m_bindings.push_back(first | count << 16);
    }
    return {CONST, uint32_t(m_builtin[id])};
}

Reg CGenerator::Literal(float value) {
    uint32_t k = 0;
    // Compared bit by bit, so 0.0 and -0.0 remain separate literals.
    while (k < m_literals.size() && std::memcmp(&m_literals[k], &value, sizeof value) != 0)
        ++k;
    if (k == m_literals.size())
        m_literals.push_back(value);
    // A placeholder above the real registers, which Literals() later replaces with a register and
    // component.
    return {CONST, LITERAL_BASE + k};
}

// Which constant register an operand reads in the end: literals share a register by fours.
uint32_t ConstantKey(const Reg & r) {
    // The high bits keep the three kinds of operand from matching by chance. Literals 0 to 3 share
    // one key and literal 4 starts the next, because Literals() packs them by fours.
    if (r.relative)
        return 0x100000 | r.num;
    if (r.num >= LITERAL_BASE)
        return 0x200000 | (r.num - LITERAL_BASE) / 4;
    return r.num;
}

// vs_1_1 reads at most one constant and one input register per instruction: a second one is
// copied to a temporary first.
void CGenerator::Emit(uint32_t op, Reg dest, std::initializer_list<Reg> sources) {
    // Sources are settled before the instruction is written, because a copy has to stand ahead of
    // it in the stream. A matrix source must not be the second constant, as the copy would take
    // just one of its rows.
    Reg srcs[3];
    uint32_t n = 0;
    Reg copies[3];
    uint32_t copied = 0;
    int64_t constKey = -1, inputKey = -1;
    for (const Reg & s : sources) {
        Reg r = s;
        const bool isConst = r.type == CONST, isInput = r.type == INPUT;
        int64_t & key = isConst ? constKey : inputKey;
        const int64_t mine = isConst ? int64_t(ConstantKey(r)) : int64_t(r.num);
        if ((isConst || isInput) && key >= 0 && key != mine) {
            // The register is copied whole and unnegated; swizzle and sign stay on the operand and
            // apply when the copy is read.
            Reg whole = r;
            whole.swizzle = SWIZZLE_XYZW;
            whole.neg = false;
            const Reg t = Temp();
            // This inner call has a single source, so it cannot need a copy itself.
            Emit(MOV, t, {whole});
            copies[copied++] = t;
            r.type = TEMP;
            r.num = t.num;
            r.relative = false;
        } else if (isConst || isInput) {
            key = mine;
        }
        srcs[n++] = r;
    }
    m_tokens.push_back(op);
    m_tokens.push_back(Dest(dest.type, dest.num, dest.mask));
    for (uint32_t i = 0; i < n; ++i)
        Source(srcs[i]);
    // The copies are needed for this one instruction, so their registers are free for the next.
    for (uint32_t i = 0; i < copied; ++i)
        Free(copies[i]);
}

void CGenerator::Source(const Reg & r) {
    // The index is noted before the push, so it is that of the operand token itself.
    if (r.type == CONST && !r.relative && r.num >= LITERAL_BASE)
        m_placeholders.push_back(m_tokens.size());
    m_tokens.push_back(IDx9Tok::Source(r.type, r.num, r.swizzle, r.neg ? MOD_NEG : 0, r.relative));
}

Reg CGenerator::WorldPosition() {
    if (m_world < 0) {
        const Reg p = Temp();
        m_world = int32_t(p.num);
        Emit(M4X3, p.M(XYZ), {{INPUT, 0}, WorldRows()});
        // M4X3 leaves w alone; it must be 1 for the translation to count in later products.
        Emit(MOV, p.M(W), {Literal(1.0f)});
    }
    return {TEMP, uint32_t(m_world)};
}

Reg CGenerator::ViewPosition() {
    if (m_view < 0) {
        const Reg q = Temp();
        m_view = int32_t(q.num);
        Emit(M4X3, q.M(XYZ), {{INPUT, 0}, Const(WORLD_VIEW)});
        Emit(MOV, q.M(W), {Literal(1.0f)});
    }
    return {TEMP, uint32_t(m_view)};
}

Reg CGenerator::WorldNormal() {
    // A non-negative number means an earlier stage already emitted this code; the stream has no
    // branches, so the value is there to read.
    if (m_worldNormal < 0) {
        const Reg n = Temp();
        m_worldNormal = int32_t(n.num);
        Emit(M3X3, n.M(XYZ), {m_normal, WorldRows()});
        Normalize(n);
    }
    return {TEMP, uint32_t(m_worldNormal)};
}

Reg CGenerator::Eye() {
    if (m_eye < 0) {
        const Reg p = WorldPosition();
        const Reg e = Temp();
        m_eye = int32_t(e.num);
        // Points from the vertex to the camera.
        Emit(ADD, e.M(XYZ), {Const(CAMERA), -p});
        Normalize(e);
    }
    return {TEMP, uint32_t(m_eye)};
}

Reg CGenerator::Half() {
    if (m_half < 0) {
        const Reg e = Eye();
        const Reg h = Temp();
        m_half = int32_t(h.num);
        // DIR_DIR is the way the light travels, so its negation points to the light. The half
        // vector is that of directional light 0.
        Emit(ADD, h.M(XYZ), {e, -Const(DIR_DIR)});
        Normalize(h);
    }
    return {TEMP, uint32_t(m_half)};
}

Reg CGenerator::EyeCosine() {
    if (m_cosine < 0) {
        const Reg e = Eye();
        const Reg n = WorldNormal();
        const Reg k = Temp();
        m_cosine = int32_t(k.num);
        // Not clamped: negative when the normal faces away from the camera.
        Emit(DP3, k.M(X), {e, n});
    }
    return Reg{TEMP, uint32_t(m_cosine)}.S(0);
}

// A constant vector is copied first: the rows are constants too.
Reg CGenerator::ToObject(const Reg & vector) {
    Reg x = vector;
    if (x.type == CONST) {
        x = Temp();
        // The move also applies the operand's sign, so x is read plainly below.
        Emit(MOV, x, {vector});
    }
    const Reg m = WorldRows();
    const Reg y = Temp();
    // Summing the rows weighted by x, y and z multiplies by the transpose, which undoes a
    // rotation. A scale in the matrix is not divided out.
    Emit(MUL, y.M(XYZ), {x.S(0), m});
    Emit(MAD, y.M(XYZ), {x.S(1), m.Row(1), y});
    Emit(MAD, y.M(XYZ), {x.S(2), m.Row(2), y});
    // Releases the copy, or a scratch vector passed in; a kept value such as the eye vector stays.
    FreeScratch(x);
    return y;
}

// Frees the object-space vector it was given when that was a temporary of its own.
Reg CGenerator::ToTangent(const Reg & y) {
    const Reg z = Temp();
    // One dot product per axis of the frame gives the vector's tangent-space coordinates.
    Emit(DP3, z.M(X), {m_tangent, y});
    Emit(DP3, z.M(Y), {m_binormal, y});
    Emit(DP3, z.M(Z), {m_normal, y});
    Normalize(z);
    FreeScratch(y);
    return z;
}

// Unlike WorldNormal this makes a new temporary on each call, which the caller has to free.
Reg CGenerator::ViewNormal() {
    const Reg t = Temp();
    Emit(M3X3, t.M(XYZ), {m_normal, Const(WORLD_VIEW)});
    Normalize(t);
    return t;
}

Reg CGenerator::TangentNormal() {
    const Reg t = Temp();
    // In tangent space the normal is the z axis, (0, 0, 1); w is set to 1 along with z.
    Emit(MOV, t.M(XY), {Literal(0.0f)});
    Emit(MOV, t.M(ZW), {Literal(1.0f)});
    return t;
}

void CGenerator::Declarations(uint32_t code) {
    // A packed frame implies all three frame vectors, whatever the separate bits say.
    const bool packed = code & DX_VS_PACKED_FRAME;
    auto dcl = [this](uint32_t usage, uint32_t index, uint32_t reg) {
        m_tokens.push_back(DCL);
        m_tokens.push_back(DclUsage(usage, index));
        m_tokens.push_back(Dest(INPUT, reg, 0xF));
    };
    // The register numbers are fixed and other methods rely on them: position 0, bone indices 1,
    // normal 2, tangent 3, binormal 4, colour 5, coordinate sets from 7.
    dcl(POSITION, 0, 0);
    if (m_skinned)
        dcl(BLENDINDICES, 0, 1);
    if (packed || (code & DX_VS_NORMAL))
        dcl(NORMAL, 0, 2);
    if (packed || (code & DX_VS_TANGENT))
        dcl(TANGENT, 0, 3);
    if (packed || (code & DX_VS_BINORMAL))
        dcl(BINORMAL, 0, 4);
    if (code & DX_VS_COLOUR)
        dcl(COLOR, 0, 5);
    for (uint32_t n = 0; n < m_sets; ++n)
        dcl(TEXCOORD, n, 7 + n);
}

void CGenerator::Light(const Reg & acc, uint32_t i) {
    const Reg n = WorldNormal();
    // Without the flag k is a blank operand that no instruction reads.
    const Reg k = (m_flags & DX_VS_EYE_COSINE) ? EyeCosine() : Reg{};
    const Reg t = Temp();
    Emit(DP3, t.M(X), {n, -Const(DIR_DIR + i)});
    if (m_flags & DX_VS_EYE_COSINE) {
        // The product is not clamped: it is positive when light and camera are on the same side of
        // the surface, and negative when they are on opposite sides, which then subtracts light.
        Emit(MUL, t.M(X), {t.S(0), k});
    } else if (m_flags & DX_VS_WRAPPED) {
        // Squares half the cosine plus a half, so light reaches past the edge: a cosine of 1 gives
        // 1, 0 gives 0.25 and -1 gives 0.
        Emit(MAD, t.M(X), {t.S(0), Literal(0.5f), Literal(0.5f)});
        Emit(MUL, t.M(X), {t.S(0), t.S(0)});
        Emit(MAX, t.M(X), {t.S(0), Literal(0.0f)});
    } else {
        Emit(MAX, t.M(X), {t.S(0), Literal(0.0f)});
    }
    Emit(MAD, acc, {t.S(0), Const(DIR_DIFFUSE + i), acc});
    Free(t);
}

// The range test reuses the light vector's x once the cosine is taken.
void CGenerator::PointLight(const Reg & acc, uint32_t j) {
    const Reg p = WorldPosition(), n = WorldNormal();
    const Reg k = (m_flags & DX_VS_EYE_COSINE) ? EyeCosine() : Reg{};
    const Reg l = Temp(), t = Temp();
    const Reg pos = Const(PT_POS + j);
    // l becomes the unit vector to the light, with 1 / distance in w.
    Emit(ADD, l.M(XYZ), {pos, -p});
    Emit(DP3, l.M(W), {l, l});
    Emit(RSQ, l.M(W), {l.S(3)});
    Emit(MUL, l.M(XYZ), {l, l.S(3)});
    Emit(DP3, t.M(X), {n, l});
    if (m_flags & DX_VS_EYE_COSINE)
        Emit(MUL, t.M(X), {t.S(0), k});
    else
        Emit(MAX, t.M(X), {t.S(0), Literal(0.0f)});
    // Brightness falls off as pos.w / distance. With pos.w at 4 and a distance of 8, a cosine of 1
    // becomes 0.5.
    Emit(MUL, t.M(X), {t.S(0), l.S(3)});
    // Turns 1 / distance back into the distance for the range test.
    Emit(RCP, l.M(W), {l.S(3)});
    Emit(MUL, t.M(X), {t.S(0), pos.S(3)});
    const Reg diffuse = Const(PT_DIFFUSE + j);
    // diffuse.w is the range: SLT yields 1 when the distance is below it and 0 otherwise, which
    // switches the light off.
    Emit(SLT, l.M(X), {l.S(3), diffuse.S(3)});
    Emit(MUL, t.M(X), {t.S(0), l.S(0)});
    Emit(MAD, acc, {t.S(0), diffuse, acc});
    Free(t);
    Free(l);
}

void CGenerator::Colours() {
    const bool first = m_flags & DX_VS_DIFFUSE, second = m_flags & DX_VS_SPECULAR;
    const bool halve = m_flags & DX_VS_HALVE;
    const Reg oD0{ATTROUT, 0}, oD1{ATTROUT, 1};
    // A vertex colour replaces the lighting altogether and is not halved.
    if (m_flags & DX_VS_HAS_COLOUR) {
        if (first)
            Emit(MOV, oD0, {{INPUT, 5}});
        if (second)
            Emit(MOV, oD1, {{INPUT, 5}});
        return;
    }
    // Without a normal there is nothing to light by, so the outputs are plain white.
    if (!(m_flags & DX_VS_HAS_NORMAL)) {
        if (first)
            Emit(MOV, oD0, {Literal(1.0f)});
        if (second)
            Emit(MOV, oD1, {Literal(1.0f)});
        return;
    }
    const uint32_t d = m_flags & 7, p = m_flags >> 3 & 7;
    const bool both = first && second;
    // With both outputs wanted, a0 collects directional light 0, and a1 the ambient term and the
    // other lights. With one output a single accumulator does.
    const Reg a0 = Temp();
    const Reg a1 = both ? Temp() : a0;
    Emit(MOV, a0, {both ? Literal(0.0f) : Const(AMBIENT)});
    if (both)
        Emit(MOV, a1, {Const(AMBIENT)});
    for (uint32_t i = 0; i < d; ++i) {
        // When just the second output is wanted, the first directional light is left out of it.
        if (i == 0 && !first)
            continue;
        Light(i == 0 || !second ? a0 : a1, i);
    }
    for (uint32_t j = 0; j < p; ++j)
        PointLight(second ? a1 : a0, j);
    if (!both) {
        const Reg out = first ? oD0 : oD1;
        // Colour outputs clamp at 1, so halving lets sums up to 2 through.
        if (halve)
            Emit(MUL, out.M(XYZ), {a0, Literal(0.5f)});
        else
            Emit(MOV, out.M(XYZ), {a0});
        // The lights were added up in all four components, so w is set afresh.
        Emit(MOV, out.M(W), {Literal(1.0f)});
        Free(a0);
        return;
    }
    if (d + p == 1) {
        if (halve)
            Emit(MUL, oD0, {a0, Literal(0.5f)});
        else
            Emit(MOV, oD0, {a0});
    } else {
        const Reg t = Temp();
        // Carries what a1 holds below zero over to the first output, since its own output would
        // clamp it: a0 of 0.7 and a1 of -0.2 give 0.5, while a positive a1 adds nothing.
        Emit(MIN, t, {a1, Literal(0.0f)});
        if (halve) {
            Emit(ADD, t, {a0, t});
            Emit(MUL, oD0, {t, Literal(0.5f)});
        } else {
            Emit(ADD, oD0, {a0, t});
        }
        Free(t);
    }
    if (halve)
        Emit(MUL, oD1.M(XYZ), {a1, Literal(0.5f)});
    else
        Emit(MOV, oD1.M(XYZ), {a1});
    Emit(MOV, oD1.M(W), {Literal(1.0f)});
    Free(a1);
    Free(a0);
}

// The generated vector of a word (vector in bits 0-3, space in bits 4-7); false when the
// combination is not handled.
bool CGenerator::Vector(uint32_t word, Reg * out) {
    const uint32_t vector = word & 0xF, space = word >> 4 & 0xF;
    ASSERTMSG(vector <= 13, "Generated vector beyond 13");
    if (vector == 13) {
        ASSERTMSG(word == 13, "Projected depth with a space or flag");
        // Generate keeps the clip-space position in a temporary when one of the words is 13.
        const Reg c{TEMP, uint32_t(m_clip)};
        const Reg t = Temp();
        // Leaves z / w in x and 1 / w in y.
        Emit(RCP, t.M(Y), {c.S(3)});
        Emit(MUL, t.M(X), {c.S(2), t.S(1)});
        *out = t;
        return true;
    }
    // One case per pair: vector 9 in space 2 is 38. Space 0 is object, 1 tangent, 2 view and 3
    // world.
    switch (vector * 4 + space) {
    case 8 * 4 + 1:
        *out = ToTangent(ToObject(Eye()));
        // Marks the operand negated instead of emitting code; the sign applies where it is read.
        // This vector runs from camera to vertex, opposite to the other two spaces.
        out->neg = true;
        return true;
    case 8 * 4 + 2: {
        // The camera is the origin of view space, so the negated position points to it.
        const Reg q = ViewPosition();
        const Reg t = Temp();
        Emit(DP3, t.M(W), {q, q});
        Emit(RSQ, t.M(W), {t.S(3)});
        Emit(MUL, t.M(XYZ), {-q, t.S(3)});
        *out = t;
        return true;
    }
    case 8 * 4 + 3:
        *out = Eye();
        return true;
    case 9 * 4 + 1:
        *out = ToTangent(ToObject(Half()));
        return true;
    case 9 * 4 + 2: {
        // The world half vector in view space: each row of the view matrix dotted with it.
        const Reg h = Half();
        const Reg view = Const(VIEW);
        const Reg t = Temp();
        Emit(DP3, t.M(X), {h, view});
        Emit(DP3, t.M(Y), {h, view.Row(1)});
        Emit(DP3, t.M(Z), {h, view.Row(2)});
        *out = t;
        return true;
    }
    case 9 * 4 + 3:
        *out = Half();
        return true;
    case 10 * 4 + 0:
        *out = ToObject(-Const(DIR_DIR));
        return true;
    case 10 * 4 + 1:
        *out = ToTangent(ToObject(-Const(DIR_DIR)));
        return true;
    case 10 * 4 + 3:
        *out = -Const(DIR_DIR);
        return true;
    // Returned as it stands: the vertex input, or its unpacked temporary.
    case 11 * 4 + 0:
        *out = m_normal;
        return true;
    case 11 * 4 + 1:
        *out = TangentNormal();
        return true;
    case 11 * 4 + 2:
        *out = ViewNormal();
        return true;
    case 11 * 4 + 3:
        *out = WorldNormal();
        return true;
    case 12 * 4 + 0:
    case 12 * 4 + 1:
        *out = {INPUT, 0};
        return true;
    case 12 * 4 + 2:
        *out = ViewPosition();
        return true;
    case 12 * 4 + 3:
        *out = WorldPosition();
        return true;
    default:
        LogPrintA(LOG_LEVEL_ERROR, "Unhandled vector / space combination %u, %u.", vector, space);
        return false;
    }
}

void CGenerator::Coordinates(uint32_t stage, uint32_t word) {
    const Reg target{TEXCRDOUT, stage};
    // Remembers which temporaries were live, for the clean-up at the end.
    const uint32_t before = m_temps;
    if (word == NO_COORDS) {
        Emit(MOV, target.M(XY), {Literal(0.0f)});
        return;
    }
    // Projected coordinates need all four components for the division; otherwise three or two are
    // written.
    const uint32_t mask = (word & DX_COORD_PROJECTED) ? 0xF : (word & DX_COORD_THREE) ? XYZ : XY;
    Reg source;
    bool generated = false;
    // Bit 3 separates the two kinds: low values 0 to 7 name a vertex coordinate set, 8 and up a
    // generated vector.
    if (!(word & 8)) {
        const uint32_t set = word & 7;
        // A set the vertex does not have has no declared input, so zeroes are written instead of
        // reading it.
        if (set >= m_sets) {
            Emit(MOV, target.M(XY), {Literal(0.0f)});
            return;
        }
        source = {INPUT, 7 + set};
    } else {
        if (!Vector(word, &source)) {
            Emit(MOV, target.M(mask), {Literal(0.0f)});
            return;
        }
        generated = true;
    }
    if (generated && (word & DX_COORD_REFLECT)) {
        const uint32_t space = word >> 4 & 0xF;
        // The normal must be in the same space as the vector being reflected.
        const Reg n = space == 2 ? ViewNormal() : space == 1 ? TangentNormal() : space == 3 ? WorldNormal() : m_normal;
        const Reg t = Temp(), r = Temp();
        // Computes 2(s.n)n - s, the vector mirrored about the normal: s = (1, 0, 1) with n = (0,
        // 0, 1) gives (-1, 0, 1).
        Emit(DP3, t.M(X), {-source, n});
        Emit(ADD, t.M(X), {t.S(0), t.S(0)});
        Emit(MAD, r.M(XYZ), {-t.S(0), n, -source});
        Free(t);
        // Those two spaces have a normal made just for this; the others belong to the vertex or
        // are kept for later stages.
        if (space == 2 || space == 1)
            FreeScratch(n);
        FreeScratch(source);
        source = r;
    }
    if (word & (DX_COORD_TRANSFORM_2 | DX_COORD_TRANSFORM_3)) {
        const Reg t = Temp();
        // The two-component form feeds (x, y, 1, 1) to the matrix, the three-component form (x, y,
        // z, 1).
        if (word & DX_COORD_TRANSFORM_2) {
            Emit(MOV, t.M(XY), {source});
            Emit(MOV, t.M(ZW), {Literal(1.0f)});
        } else {
            Emit(MOV, t.M(XYZ), {source});
            Emit(MOV, t.M(W), {Literal(1.0f)});
        }
        FreeScratch(source);
        const Reg u = Temp();
        const Reg m = Const(TEX_TRANS + stage);
        Emit(DP4, u.M(X), {t, m});
        Emit(DP4, u.M(Y), {t, m.Row(1)});
        // The third row goes to both z and w, so the divisor is there whichever of the two is
        // read.
        if (word & DX_COORD_PROJECTED)
            Emit(DP4, u.M(ZW), {t, m.Row(2)});
        Free(t);
        source = u;
    }
    Emit(MOV, target.M(mask), {source});
    // Temporaries of this stage go back; the lazily computed values stay.
    const uint32_t kept = (m_world >= 0 ? 1u << m_world : 0) | (m_view >= 0 ? 1u << m_view : 0) |
                          (m_worldNormal >= 0 ? 1u << m_worldNormal : 0) | (m_eye >= 0 ? 1u << m_eye : 0) |
                          (m_half >= 0 ? 1u << m_half : 0) | (m_cosine >= 0 ? 1u << m_cosine : 0) |
                          (m_clip >= 0 ? 1u << m_clip : 0);
    // Keeps shared values first computed in this stage and whatever was live before it. If 0 and 1
    // were live, and the stage made a shared value in 2 and scratch in 3, then 0 to 2 remain.
    m_temps = (m_temps & kept) | (before & m_temps);
}

void CGenerator::Fog() {
    // Mode 0 is linear fog, 1 is haze and 2 is none, the mode Simplify falls back to.
    const uint32_t mode = m_flags >> 6 & 3;
    ASSERTMSG(mode != 3, "Fog mode 3");
    if (mode == 2)
        return;
    const Reg fog{RASTOUT, 1};
    const Reg params = Const(HAZE_PARAMS);
    const Reg z = Temp();
    // One row of the combined matrix is enough for the depth. A skinned vertex has to pass through
    // its bone to world space first.
    if (mode == 0 && !m_skinned)
        Emit(DP4, z.M(X), {{INPUT, 0}, Const(WORLD_VIEW).Row(2)});
    else
        Emit(DP4, z.M(X), {WorldPosition(), Const(VIEW).Row(2)});
    if (mode == 0) {
        // Fog is params.w - depth * params.z: with 1.5 and 0.01, a depth of 100 gives 0.5. In
        // Direct3D a factor of 1 means no fog.
        Emit(MAD, fog, {-z.S(0), params.S(2), params.S(3)});
        Free(z);
        return;
    }
    // The three haze terms share the depth's temporary: a in y, b in z, c in w.
    const Reg height = Const(HAZE_HEIGHT);
    // x holds the depth and is read again for the third term, so the results go to the other
    // components.
    Emit(MAD, z.M(Y), {-z.S(0), params.S(2), params.S(3)});
    Emit(MAD, z.M(Z), {-WorldPosition().S(2), height.S(2), height.S(3)});
    Emit(MAD, z.M(W), {-z.S(0), height.S(1), Literal(1.0f)});
    // The result is max(min(a, b), c): a = 0.3, b = 0.6, c = 0.5 gives 0.5, so c is a lower limit.
    Emit(MIN, z.M(Y), {z.S(1), z.S(2)});
    Emit(MAX, fog, {z.S(1), z.S(3)});
    Free(z);
}

// The literals become def registers after the built-ins, inserted after the version token,
// and every placeholder operand reads its register with the component replicated.
void CGenerator::Literals() {
    // A def fills a whole register, so the last group is padded to four values.
    while (m_literals.size() % 4)
        m_literals.push_back(0.0f);
    const uint32_t registers = uint32_t(m_literals.size() / 4);
    const uint32_t base = m_nextConst;
    ASSERTMSG(base + registers <= 512, "More than 512 constant registers");
    // Literals must end below the bone rows: two registers after 52 built-in ones would reach into
    // c53.
    if (m_builtin[BONES] >= 0 && base + registers > BONES)
        m_failed = true;
    std::vector<uint32_t> defs;
    for (uint32_t r = 0; r < registers; ++r) {
        defs.push_back(DEF);
        defs.push_back(Dest(CONST, base + r, 0xF));
        for (uint32_t i = 0; i < 4; ++i) {
            uint32_t bits;
            std::memcpy(&bits, &m_literals[4 * r + i], sizeof bits);
            defs.push_back(bits);
        }
    }
    // The defs go in behind the version token and move everything after it, so the recorded
    // positions shift by their length.
    const size_t shift = defs.size();
    m_tokens.insert(m_tokens.begin() + 1, defs.begin(), defs.end());
    for (size_t at : m_placeholders) {
        uint32_t & token = m_tokens[at + shift];
        // The low 11 bits hold the register number. With base 10, placeholder 518 is literal 6 and
        // becomes c11 with z replicated; the operand's sign and type bits stay.
        const uint32_t k = (token & 0x7FF) - LITERAL_BASE;
        token = (token & ~0x00FF07FFu) | (base + k / 4) | Replicate(k % 4) << 16;
    }
}

bool CGenerator::Generate(uint32_t flags, uint32_t code, uint32_t count, const uint32_t words[]) {
    m_skinned = (code & DX_VS_POSITION_FIELD) == DX_VS_POSITION_BLEND;
    m_sets = code >> 8 & 0xF;
    const bool packed = code & DX_VS_PACKED_FRAME;
    m_packed = packed;
    // What the vertex format holds is added to the flags, so Colours can decide by flags alone.
    m_flags = flags | ((code & DX_VS_COLOUR) ? uint32_t(DX_VS_HAS_COLOUR) : 0u) |
              ((packed || (code & DX_VS_NORMAL)) ? uint32_t(DX_VS_HAS_NORMAL) : 0u);
    m_tokens.push_back(VERSION_VS_1_1);
    Declarations(code);
    if (m_skinned) {
        const Reg t = Temp();
        // 765.01 is just over 3 * 255: a byte index normalised to 0..1 becomes a row offset. Index
        // 5 arrives as 5/255 and gives slightly over 15, which the address register floors to 15;
        // the excess guards against rounding down to 14.
        Emit(MUL, t.M(X), {Reg{INPUT, 1}.S(2), Literal(765.01f)});
        Emit(MOV, Reg{ADDR, 0}.M(X), {t.S(0)});
        Free(t);
    }
    if (packed) {
        for (Reg * input : {&m_tangent, &m_binormal, &m_normal}) {
            const Reg t = Temp();
            // Maps 0..1 to -1..1, so 0.75 becomes 0.5. This must precede the lighting and
            // coordinates, which read the frame through these members.
            Emit(MAD, t.M(XYZ), {*input, Literal(2.0f), Literal(-1.0f)});
            *input = t;
        }
    }
    bool clip = false;
    // Looked for before the position is written, because output registers cannot be read back.
    for (uint32_t i = 0; i < count; ++i)
        clip = clip || words[i] == 13;
    const Reg oPos{RASTOUT, 0};
    Reg position = oPos;
    if (clip) {
        position = Temp();
        m_clip = int32_t(position.num);
    }
    if (m_skinned) {
        const Reg p = Temp();
        // Registers the skinned position as the shared world position, so lighting, coordinates
        // and fog do not compute it again.
        m_world = int32_t(p.num);
        Emit(M4X3, p.M(XYZ), {{INPUT, 0}, Bone(0)});
        Emit(MOV, p.M(W), {Literal(1.0f)});
        Emit(M4X4, position, {p, Const(VIEW_PROJ)});
    } else {
        Emit(M4X4, position, {{INPUT, 0}, Const(WORLD_VIEW_PROJ)});
    }
    if (clip)
        Emit(MOV, oPos, {position});
    if (flags & (DX_VS_DIFFUSE | DX_VS_SPECULAR))
        Colours();
    // Only the lighting weighs by the eye cosine.
    if (m_cosine >= 0) {
        // Gives the register back to the coordinate stages; -1 also stops their clean-up from
        // counting it as kept.
        Free({TEMP, uint32_t(m_cosine)});
        m_cosine = -1;
    }
    for (uint32_t i = 0; i < count; ++i)
        Coordinates(i, words[i]);
    Fog();
    m_tokens.push_back(END);
    // Has to come last: it needs the final number of built-in registers and every placeholder.
    Literals();
    return !m_failed;
}

} // namespace IDx9Gen

bool Dx9ShaderGenerate(std::vector<uint32_t> * tokens, std::vector<uint32_t> * bindings, uint32_t flags,
                       uint32_t code, uint32_t count, const uint32_t words[], uint32_t bones) {
    ASSERT(count <= IDx9::DX_MAX_COORD_WORDS);
    // Only the tokens are cleared here. Bindings are appended, so the caller must pass an empty
    // list, as the cache does.
    tokens->clear();
    tokens->reserve(512);
    IDx9Gen::CGenerator generator(tokens, bindings, bones);
    return generator.Generate(flags, code, count, words);
}

uint32_t FntSumWeights(const uint8_t description[12]) {
    uint32_t sum;
    // Adds the first four bytes, read as one integer in the machine's byte order, to the eight
    // bytes that follow. On a little-endian machine 1, 0, 0, 0 and eight bytes of 2 give 17.
    // memcpy avoids an alignment requirement.
    std::memcpy(&sum, description, sizeof sum);
    for (uint32_t i = 0; i < 8; ++i)
        sum += description[4 + i];
    return sum;
}

bool Dx9ShaderGenTakesCoordWord(uint32_t word) {
    if (word == IDx9Gen::NO_COORDS || !(word & 8))
        return true;
    // Mirrors the assertions in Vector: 13 is accepted without space or flags, so 0x1D is refused,
    // as are 14 and 15. A vector in an unhandled space still passes and produces zero coordinates.
    const uint32_t vector = word & 0xF;
    return vector < 13 || word == 13;
}
