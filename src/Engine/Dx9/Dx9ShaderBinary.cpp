// Stored shaders: a material's "DX9S" chunk offers techniques of passes with precompiled pixel
// (and optionally vertex) shaders, render states and sampler states. The chunk comes from the
// archive, so every offset, index and count is checked before anything is built from it.
#include "Engine/Dx9/Dx9Shader.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx9/Dx9ShaderCache.h"
#include "Engine/Dx9/Dx9ShaderGen.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrId.h"

#include <d3d9.h>

#include <bit>
#include <cstring>
#include <optional>

namespace IDx9Binary {

using namespace IDx9;

// Tags are compared as little-endian words: the bytes D, X, 9, S in the chunk read as 0x53395844.
constexpr uint32_t CHUNK_DX9S = 0x53395844;
constexpr uint32_t MAGIC_TECH = 0x48434554;
constexpr uint32_t MAGIC_PASS = 0x53534150;
constexpr uint32_t MAX_SAMPLERS = 7;
// Program flags that come with the chunk from the material; in Build the cull flags overrule what
// a pass asks for.
constexpr uint32_t PROG_CULL_CCW = 0x4, PROG_CULL_CW = 0x8, PROG_CULL_NONE = 0x10, PROG_VERTEX_HALVE = 0x1000;

// Bounded reads of one chunk: positions are byte offsets from its start.
class CChunk {
public:
    CChunk(const uint8_t * data, uint32_t end) : m_data(data), m_end(end) {}
    // Subtracting from the end instead of adding to the position keeps large values from wrapping.
    // With an end of 40, four bytes fit at 36 but not at 37, and a position past the end fails
    // before the subtraction.
    bool Has(uint64_t pos, uint64_t bytes) const { return pos <= m_end && bytes <= m_end - pos; }
    // Copied bytewise because nothing makes the positions in a chunk aligned.
    std::optional<uint32_t> U32(uint64_t pos) const {
        if (!Has(pos, 4))
            return std::nullopt;
        uint32_t v;
        std::memcpy(&v, m_data + pos, 4);
        return v;
    }
    // Does no check of its own: the caller must already have tested the range with Has.
    uint16_t U16(uint32_t pos) const {
        uint16_t v;
        std::memcpy(&v, m_data + pos, 2);
        return v;
    }
    // The target of the self-relative offset stored at `pos`, inside the chunk.
    std::optional<uint32_t> Rel(uint64_t pos) const {
        const auto word = U32(pos);
        if (!word)
            return std::nullopt;
        // The offset is signed and counts from its own word, so 16 stored at position 12 leads to
        // 28. The sum is made in 64 bits so that a negative or huge result is seen as such. A
        // target equal to the end is refused, even where nothing would be read from it.
        const int64_t target = int64_t(pos) + int32_t(*word);
        if (target < 0 || target >= int64_t(m_end))
            return std::nullopt;
        return uint32_t(target);
    }
    // A zero-terminated name inside the chunk.
    const char * Name(uint32_t pos) const {
        // The search stops at the end of the chunk, so an unterminated name gives null. The
        // position must lie inside the chunk, which Rel ensures for its results.
        const void * zero = std::memchr(m_data + pos, 0, m_end - pos);
        return zero ? reinterpret_cast<const char *>(m_data + pos) : nullptr;
    }
    const uint8_t * At(uint32_t pos) const { return m_data + pos; }
    // The caller must have checked the range, and with it the size of the allocation made here.
    // The copy also gives aligned words.
    std::vector<uint32_t> Words(uint32_t pos, uint32_t count) const {
        std::vector<uint32_t> out(count);
        std::memcpy(out.data(), m_data + pos, size_t(count) * 4);
        return out;
    }

private:
    const uint8_t * m_data;
    uint32_t m_end;
};

// Entry i of registers and of names describe the same constant; the register word holds the first
// register in its low half and the count in its high half. The names point into the chunk, so they
// last only as long as its memory does.
struct Shader {
    std::vector<uint32_t> tokens, registers;
    std::vector<const char *> names;
};

struct SamplerBlock {
    uint32_t texture;
    std::vector<uint32_t> words;
};

// coords has its own count, while transforms runs parallel to samplers. A vertex index outside the
// shader list means that the pass brings no vertex shader.
struct Pass {
    std::vector<uint32_t> render;
    std::vector<uint32_t> samplers;  // indices into the sampler blocks
    uint32_t pixel, vertex;
    std::vector<int32_t> coords;
    std::vector<int32_t> transforms;
    uint32_t vertexFlags, options;
};

struct Technique {
    const char * name;
    uint16_t minPixel, minVertex;
    std::vector<Pass> passes;
};

struct Parsed {
    std::vector<SamplerBlock> samplers;
    std::vector<Shader> shaders;
    std::vector<Technique> techniques;
};

// A block is its mask words followed by the state values, and its size must match the masks
// exactly. The first test makes sure that the mask words exist before Dx9ShaderBlockWords reads
// them.
bool BlockFits(const std::vector<uint32_t> & words, uint32_t masks, int64_t (*fallback)(uint32_t)) {
    if (words.size() < masks || words.size() != Dx9ShaderBlockWords(words.data(), masks))
        return false;
    for (uint32_t m = 0; m < masks; ++m) {
        for (uint32_t bits = words[m]; bits; bits &= bits - 1) {
            // Bit 5 of the second mask word is state 37. A state without a default is refused
            // because the appliers could not return it to one later.
            if (fallback(32 * m + uint32_t(std::countr_zero(bits))) == DX_NO_DEFAULT)
                return false;
        }
    }
    return true;
}

int64_t SamplerDefault(uint32_t state) {
    return Dx9ShaderSamplerDefault(state);
}

// A table: count at `pos`, offset at `pos + 4`; the entries' positions.
std::optional<std::vector<uint32_t>> Table(const CChunk & c, uint32_t pos, uint32_t limit) {
    const auto count = c.U32(pos);
    const auto base = c.Rel(pos + 4);
    // The count is held against the limit before any entry is read. An empty table is accepted,
    // but its offset must still lead into the chunk.
    if (!count || !base || *count > limit || !c.Has(*base, uint64_t(*count) * 4))
        return std::nullopt;
    std::vector<uint32_t> entries;
    for (uint32_t i = 0; i < *count; ++i) {
        // Each entry is relative to its own slot, not to the start of the table.
        const auto entry = c.Rel(*base + 4ull * i);
        if (!entry)
            return std::nullopt;
        entries.push_back(*entry);
    }
    return entries;
}

// Constant registers a shader of this version token can address: pixel shaders by their
// version, vertex shaders those of the device.
uint32_t RegisterLimit(uint32_t version, uint32_t vertexRegisters) {
    // The high half of the version token tells the kind: 0xFFFE for vertex, 0xFFFF for pixel
    // shaders.
    if (version >> 16 == 0xFFFE)
        return vertexRegisters;
    const uint32_t major = version >> 8 & 0xFF;
    // The major version is the second byte: 0xFFFF0200 gives 2 and so 32 registers.
    return major >= 3 ? 224 : major == 2 ? 32 : 8;
}

std::optional<Shader> ReadShader(const CChunk & c, uint32_t pos, uint32_t vertexRegisters) {
    const auto count = c.U32(pos + 8);
    const auto tokens = c.Rel(pos + 12);
    const auto names = c.U32(pos + 16);
    // At least two tokens, so that the version token and the end token are separate words.
    if (!count || !tokens || !names || *count < 2 || !c.Has(*tokens, uint64_t(*count) * 4))
        return std::nullopt;
    Shader s;
    s.tokens = c.Words(*tokens, *count);
    const uint32_t kind = s.tokens[0] >> 16;
    if ((kind != 0xFFFF && kind != 0xFFFE) || s.tokens.back() != 0x0000FFFF)
        return std::nullopt;
    // Without named constants the two table offsets are not looked at and may hold anything.
    if (*names) {
        const auto registers = c.Rel(pos + 20);
        const auto nameTable = c.Rel(pos + 24);
        if (!registers || !nameTable || !c.Has(*registers, uint64_t(*names) * 4) ||
            !c.Has(*nameTable, uint64_t(*names) * 4))
            return std::nullopt;
        s.registers = c.Words(*registers, *names);
        for (uint32_t i = 0; i < *names; ++i) {
            const auto name = c.Rel(*nameTable + 4ull * i);
            // The word 0x0004000A takes four registers from 10 on, so the limit must be at least
            // 14. Both halves are 16 bits wide, so their sum cannot wrap.
            const uint32_t first = s.registers[i] & 0xFFFF, count = s.registers[i] >> 16;
            if (!name || !c.Name(*name) || count == 0 || first + count > RegisterLimit(s.tokens[0], vertexRegisters))
                return std::nullopt;
            s.names.push_back(c.Name(*name));
        }
    }
    return s;
}

std::optional<Pass> ReadPass(const CChunk & c, uint32_t pos, const Parsed & parsed) {
    // The 52 bytes cover each fixed field up to the options word at 48, which is why the reads of
    // those fields below are dereferenced without a test.
    if (c.U32(pos) != MAGIC_PASS || !c.Has(pos, 52))
        return std::nullopt;
    Pass p;
    const uint32_t renderWords = *c.U32(pos + 8);
    const auto render = c.Rel(pos + 12);
    if (!render || !c.Has(*render, uint64_t(renderWords) * 4))
        return std::nullopt;
    p.render = c.Words(*render, renderWords);
    if (!BlockFits(p.render, 2, Dx9ShaderRenderDefault))
        return std::nullopt;
    const uint32_t samplers = *c.U32(pos + 16);
    if (samplers > MAX_SAMPLERS)
        return std::nullopt;
    if (samplers) {
        const auto indices = c.Rel(pos + 20);
        if (!indices || !c.Has(*indices, samplers * 4ull))
            return std::nullopt;
        p.samplers = c.Words(*indices, samplers);
        // The sampler blocks and shaders must be parsed before the passes, as the indices are
        // checked against those lists here.
        for (uint32_t index : p.samplers) {
            if (index >= parsed.samplers.size())
                return std::nullopt;
        }
    }
    p.pixel = *c.U32(pos + 24);
    p.vertex = *c.U32(pos + 28);
    // A pixel shader is required. ReadShader lets only two kinds through, so comparing with
    // 0xFFFF0000 is enough to tell them apart.
    if (p.pixel >= parsed.shaders.size() || parsed.shaders[p.pixel].tokens[0] < 0xFFFF0000)
        return std::nullopt;
    // An index past the list is allowed and stands for no vertex shader; one inside it must not
    // name a pixel shader.
    if (p.vertex < parsed.shaders.size() && parsed.shaders[p.vertex].tokens[0] >= 0xFFFF0000)
        return std::nullopt;
    const uint32_t coords = *c.U32(pos + 32);
    if (coords > DX_MAX_COORD_WORDS)
        return std::nullopt;
    if (coords) {
        const auto words = c.Rel(pos + 36);
        if (!words || !c.Has(*words, coords * 4ull))
            return std::nullopt;
        for (uint32_t w : c.Words(*words, coords)) {
            // Refusing words the shader generator does not take here means Build can copy the rest
            // unchanged.
            if (!Dx9ShaderGenTakesCoordWord(w))
                return std::nullopt;
            p.coords.push_back(int32_t(w));
        }
    }
    // There is one transform word per sampler, so the sampler count sizes this table too.
    if (samplers) {
        const auto transforms = c.Rel(pos + 40);
        if (!transforms || !c.Has(*transforms, samplers * 4ull))
            return std::nullopt;
        for (uint32_t w : c.Words(*transforms, samplers))
            p.transforms.push_back(int32_t(w));
    }
    // Only the low five bits are kept; Build can add 0x10 for the whole program.
    p.vertexFlags = *c.U32(pos + 44) & 0x1F;
    p.options = *c.U32(pos + 48);
    return p;
}

// Everything the chunk refers to, or nothing when any of it breaks the rules.
std::optional<Parsed> Parse(const uint8_t * chunk, uint32_t vertexRegisters) {
    // The size word sits at 4 and does not count the eight bytes of tag and size. It is read
    // before any bound is known, so the caller must pass at least those eight bytes.
    uint32_t size;
    std::memcpy(&size, chunk + 4, 4);
    // Keeps the addition of 8 below from wrapping to a tiny end.
    if (size > 0xFFFFFFF0u - 8)
        return std::nullopt;
    const CChunk c(chunk, size + 8);
    // The 32 bytes are the tag, the size and three pairs of count and offset at 8, 16 and 24.
    if (c.U32(0) != CHUNK_DX9S || !c.Has(0, 32))
        return std::nullopt;
    Parsed parsed;
    const auto samplers = Table(c, 8, 0x10000);
    const auto shaders = Table(c, 16, 0x10000);
    const auto techniques = Table(c, 24, 0x10000);
    if (!samplers || !shaders || !techniques)
        return std::nullopt;
    for (uint32_t pos : *samplers) {
        const auto texture = c.U32(pos);
        const auto words = c.U32(pos + 4);
        const auto block = c.Rel(pos + 8);
        if (!texture || !words || !block || !c.Has(*block, uint64_t(*words) * 4))
            return std::nullopt;
        SamplerBlock entry{*texture, c.Words(*block, *words)};
        if (!BlockFits(entry.words, 1, SamplerDefault))
            return std::nullopt;
        parsed.samplers.push_back(std::move(entry));
    }
    for (uint32_t pos : *shaders) {
        auto shader = ReadShader(c, pos, vertexRegisters);
        if (!shader)
            return std::nullopt;
        parsed.shaders.push_back(std::move(*shader));
    }
    for (uint32_t pos : *techniques) {
        // The 28 bytes also cover the two unchecked 16-bit reads at 24 and 26.
        if (c.U32(pos) != MAGIC_TECH || !c.Has(pos, 28))
            return std::nullopt;
        const auto name = c.Rel(pos + 8);
        if (!name || !c.Name(*name))
            return std::nullopt;
        Technique t{c.Name(*name), c.U16(pos + 24), c.U16(pos + 26), {}};
        // This table sits inside the technique record, and a technique may have at most 64 passes.
        const auto passes = Table(c, pos + 16, 64);
        if (!passes)
            return std::nullopt;
        for (uint32_t passPos : *passes) {
            auto pass = ReadPass(c, passPos, parsed);
            if (!pass)
                return std::nullopt;
            t.passes.push_back(std::move(*pass));
        }
        parsed.techniques.push_back(std::move(t));
    }
    return parsed;
}

// A sampler block raised to anisotropic filtering unless it pins its own filtering.
std::vector<uint32_t> Raise(const std::vector<uint32_t> & block, uint32_t level) {
    // Spread out by state number, so that states can be added without working out where their
    // values belong in the packed block.
    std::vector<uint32_t> values(32, 0);
    uint32_t mask = block[0];
    const uint32_t * v = block.data() + 1;
    for (uint32_t bits = mask; bits; bits &= bits - 1)
        values[uint32_t(std::countr_zero(bits))] = *v++;
    // Pinned means a point minification filter, a mip filter of none or point, or a higher
    // anisotropy of its own than the level. A state the block does not list pins nothing.
    const bool pinned = ((mask >> D3DSAMP_MINFILTER & 1) && values[D3DSAMP_MINFILTER] == D3DTEXF_POINT) ||
                        ((mask >> D3DSAMP_MIPFILTER & 1) && values[D3DSAMP_MIPFILTER] <= D3DTEXF_POINT) ||
                        ((mask >> D3DSAMP_MAXANISOTROPY & 1) && values[D3DSAMP_MAXANISOTROPY] > level);
    if (pinned)
        return block;
    // A block listing only D3DSAMP_ADDRESSU has mask 0x2 and two words; raised, it has mask 0x4C2
    // and five words.
    mask |= 1u << D3DSAMP_MINFILTER | 1u << D3DSAMP_MIPFILTER | 1u << D3DSAMP_MAXANISOTROPY;
    values[D3DSAMP_MINFILTER] = D3DTEXF_ANISOTROPIC;
    values[D3DSAMP_MIPFILTER] = D3DTEXF_LINEAR;
    values[D3DSAMP_MAXANISOTROPY] = level;
    std::vector<uint32_t> out{mask};
    // Values must follow in ascending order of their bits, the order in which they were unpacked
    // above.
    for (uint32_t bits = mask; bits; bits &= bits - 1)
        out.push_back(values[uint32_t(std::countr_zero(bits))]);
    return out;
}

} // namespace IDx9Binary


namespace IDx9Binary {

// The result is the cache's number for the shader. The pass keeps it, and the destructor of the
// state gives it back.
uint32_t Register(DxShaderCache * cache, const Shader & s) {
    return Dx9ShaderCacheRegister(cache, {s.tokens.data(), uint32_t(s.tokens.size()), uint32_t(s.names.size()),
                                          s.registers.data(), s.names.data()});
}

// Turns the chosen technique into the passes ApplyPass works from. The chunk must still be in
// memory, since the shader names handed to the cache point into it.
void Build(DxDevice * device, DxBinaryProgram * state, const Parsed & parsed, const Technique & technique,
           uint32_t programFlags, uint32_t transformCount, const uint32_t * transforms) {
    // Level 0 leaves the sampler blocks as stored. Otherwise the highest anisotropy among the
    // device's capability bits is taken, and only when the filter option is 1.
    uint32_t level = 0;
    if (OptionOr(device, GR_OPT_FILTER, 0) == 1) {
        const uint32_t caps = OptionOr(device, GR_OPT_CAPS, 0);
        level = (caps & DX_CAP_ANISO_16) ? 16 : (caps & DX_CAP_ANISO_8) ? 8 : (caps & DX_CAP_ANISO_4) ? 4 : 0;
    }
    for (const Pass & p : technique.passes) {
        DxBinaryPass built{};
        // The program's flags come first, and the pass options count only when none of the three
        // is set. If several are set, the first one tested wins.
        if (programFlags & PROG_CULL_CCW)
            built.cull = D3DCULL_CCW;
        else if (programFlags & PROG_CULL_CW)
            built.cull = D3DCULL_CW;
        else if (programFlags & PROG_CULL_NONE)
            built.cull = D3DCULL_NONE;
        else
            built.cull = (p.options & 1) ? D3DCULL_CCW : (p.options & 2) ? D3DCULL_CW : D3DCULL_NONE;
        built.options = p.options;
        built.render = p.render;
        built.coords = p.coords;
        for (uint32_t index : p.samplers) {
            const SamplerBlock & block = parsed.samplers[index];
            built.textures.push_back(int32_t(block.texture));
            built.samplers.push_back(level ? Raise(block.words, level) : block.words);
        }
        for (int32_t word : p.transforms) {
            const uint32_t low = uint32_t(word) & 0xFF;
            // The low byte picks one of the material's transforms and bit 0x100 is carried over:
            // 0x102 with three transforms becomes transforms[2] with 0x100 set. The test for -1 is
            // needed because its low byte, 255, would be a usable index in a list of 256 or more.
            if (word == -1 || low >= transformCount)
                built.transforms.push_back(-1);
            else
                built.transforms.push_back(int32_t(transforms[low] | (uint32_t(word) & 0x100)));
        }
        built.pixel = Register(device->shaderCache, parsed.shaders[p.pixel]);
        built.vertex = p.vertex < parsed.shaders.size() ? int32_t(Register(device->shaderCache, parsed.shaders[p.vertex]))
                                                         : -1;
        built.vertexFlags = p.vertexFlags | ((programFlags & PROG_VERTEX_HALVE) ? 0x10 : 0);
        // The order of passes is that of the technique, so pass numbers index this list directly.
        state->passes.push_back(std::move(built));
    }
}

// The technique a device of this quality and these shader versions uses; -1 for none.
int32_t Choose(const DxDevice * device, const Parsed & parsed, uint32_t program) {
    const uint32_t quality = device->shaderQuality;
    if (quality == 0)
        return -1;
    // The low half holds major and minor version, so 0xFFFF0300 is compared as 0x0300 with the
    // technique's minimum.
    const uint32_t pixel = device->adapter.pixelShaderVersion & 0xFFFF;
    const uint32_t vertex = device->adapter.vertexShaderVersion & 0xFFFF;
    int32_t fitting = -1;
    for (size_t i = 0; i < parsed.techniques.size(); ++i) {
        const Technique & t = parsed.techniques[i];
        if (t.minPixel > pixel || t.minVertex > vertex)
            continue;
        // Remembered before the name is judged, so if no name suits the quality, the last
        // technique the device can run is used. With h, m and l at quality 2 the search passes h
        // and stops at m; with h alone at quality 1 the result is still h.
        fitting = int32_t(i);
        const char first = t.name[0];
        if (first == 'h' || first == 'm' || first == 'l') {
            if ((first == 'h' && quality == 3) || (first == 'm' && quality >= 2) || (first == 'l' && quality >= 1))
                break;
            continue;
        }
        // An unknown first letter is reported, yet the technique is used and ends the search.
        LogPrintA(LOG_LEVEL_ERROR, "Invalid shader technique name for %u.", program);
        break;
    }
    return fitting;
}

} // namespace IDx9Binary

IDx9::DxShaderState * Dx9ShaderStoredCreate(IDx9::DxDevice * device, uint32_t program) {
    if (!device->callbacks->materialIsCompiled || !device->callbacks->materialIsCompiled(program))
        return nullptr;
    auto * state = new IDx9::DxBinaryProgram(device, program);
    // Registered before anything is built, because the destructor expects to find the state under
    // its program, also when it is deleted below.
    device->shaderStates[program] = state;
    uint32_t flags = 0, transformCount = 0;
    const uint32_t * transforms = nullptr;
    const auto * chunk = static_cast<const uint8_t *>(device->callbacks->materialGetChunk(
        program, IDx9Binary::CHUNK_DX9S, &flags, &transformCount, &transforms));
    if (chunk) {
        // A device that reports no vertex constants is held to the minimum count.
        const uint32_t vertexRegisters =
            device->adapter.vertexConstants ? device->adapter.vertexConstants : IDx9::DX_VS_MIN_CONSTANTS;
        const auto parsed = IDx9Binary::Parse(chunk, vertexRegisters);
        if (!parsed) {
            LogPrintA(LOG_LEVEL_ERROR, "Invalid shader data for %u.", program);
        } else {
            const int32_t chosen = IDx9Binary::Choose(device, *parsed, program);
            if (chosen >= 0) {
                IDx9Binary::Build(device, state, *parsed, parsed->techniques[size_t(chosen)], flags, transformCount,
                                  transforms);
                // A technique without passes leaves technique at -1, so the state counts as
                // invalid and is dropped.
                if (!state->passes.empty()) {
                    state->technique = chosen;
                    state->passCount = uint32_t(state->passes.size());
                    // Reported only once the state is usable; a program without stored shaders is
                    // not marked here.
                    device->callbacks->idSetResident(device->slot, GR_KIND_MATERIAL_OBJECT, program);
                }
            }
        }
    }
    if (state->IsValid())
        return state;
    // The destructor clears the program's slot, which leaves it free for another kind of state.
    delete state;
    ASSERTMSG(!device->shaderStates[program], "Stored-shader state still registered");
    return nullptr;
}

// Undoes the registrations of Build one for one: a pixel shader for each pass and a vertex shader
// where the pass has one. The shader cache must therefore still exist.
IDx9::DxBinaryProgram::~DxBinaryProgram() {
    ASSERTMSG(program < device->shaderStates.size() && device->shaderStates[program] == this,
              "Shader state is not the one registered for its program");
    device->shaderStates[program] = nullptr;
    for (const DxBinaryPass & p : passes) {
        Dx9ShaderCacheRelease(device->shaderCache, p.pixel);
        if (p.vertex >= 0)
            Dx9ShaderCacheRelease(device->shaderCache, uint32_t(p.vertex));
    }
}

// Returns 0 for a pass that does not exist, leaving the device and out untouched. Otherwise out
// receives pointers into this state's own vectors, which end with the state.
uint32_t IDx9::DxBinaryProgram::ApplyPass(uint32_t pass, DxPassOutputs * out) {
    if (pass >= passes.size())
        return 0;
    const DxBinaryPass & p = passes[pass];
    const uint32_t stages = uint32_t(p.samplers.size());
    Dx9ShaderApplyRenderBlock(device, uint32_t(p.render.size()), p.render.data());
    // Set after the block, since applying a block returns states it does not list to their
    // defaults and could undo the culling.
    Dx9ShaderSetRenderState(device, D3DRS_CULLMODE, p.cull);
    for (uint32_t i = 0; i < stages; ++i) {
        // Bit 0x100 of the coordinate word asks for projected texture coordinates. The word -1 has
        // that bit set too, so it must be ruled out first.
        const bool projected = i < p.coords.size() && p.coords[i] != -1 && (uint32_t(p.coords[i]) & 0x100);
        const uint32_t stageBlock[] = {1u << D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED};
        const uint32_t empty[] = {0};
        if (projected)
            Dx9ShaderApplyStageBlock(device, i, 2, stageBlock);
        else
            Dx9ShaderApplyStageBlock(device, i, 1, empty);
        Dx9ShaderApplySamplerBlock(device, i, uint32_t(p.samplers[i].size()), p.samplers[i].data());
    }
    const std::vector<uint32_t> * bindings = nullptr;
    IDirect3DPixelShader9 * shader = Dx9ShaderCacheGetPixelShader(device->shaderCache, p.pixel, &bindings);
    // The pointer alone does not prove what the device holds, so the flag must be set as well. It
    // stays false for a null shader, which is therefore set again each time.
    if (shader != device->pixelShader || !device->pixelShaderSet) {
        DX9_CHECK(device->device->SetPixelShader(shader));
        device->pixelShader = shader;
        device->pixelShaderSet = shader != nullptr;
    }
    // A pass can replace the device's fog colour with black, mid grey or white; the first option
    // bit found wins. Without fog the colour is left alone, and fogColourSet keeps an unchanged
    // one from being sent again.
    if (device->fogOn) {
        const uint32_t colour = (p.options & 0x80)    ? 0x00000000u
                                : (p.options & 0x100) ? 0xFF7F7F7Fu
                                : (p.options & 0x200) ? 0xFFFFFFFFu
                                                      : device->fogArgb;
        if (colour != device->fogColourSet) {
            DX9_CHECK(device->device->SetRenderState(D3DRS_FOGCOLOR, colour));
            device->fogColourSet = colour;
        }
    }
    *out = {bindings, stages, p.textures.data(), uint32_t(p.coords.size()), p.coords.data(), p.transforms.data(),
            p.options};
    return 1;
}

// Reads the pass without touching the device. Unlike ApplyPass it has no result for a missing
// pass, so the caller must pass a number below the pass count. The coordinate words stay owned by
// the state.
void IDx9::DxBinaryProgram::GetVertexInfo(uint32_t pass, int32_t * vertexShader, uint32_t * vertexFlags,
                                          uint32_t * coordCount, const int32_t ** coordSources) const {
    ASSERT(pass < passes.size());
    const DxBinaryPass & p = passes[pass];
    *vertexShader = p.vertex;
    *vertexFlags = p.vertexFlags;
    *coordCount = uint32_t(p.coords.size());
    *coordSources = p.coords.data();
}
