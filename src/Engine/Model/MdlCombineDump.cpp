// Development builds: the records a composite instance's parts were combined into, as text lines
// for the tools that check combining on generated content.
#ifdef OV_DEV
#include "Engine/Gr/GrFvf.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlCombineCloth.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlLoadRead.h"
#include "Engine/Model/Model.h"

#include <cstdio>
#include <cstring>

namespace {

template <class... A>
void Line(std::vector<std::string> * lines, const char * format, A... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    lines->push_back(text);
}

// A line of a tag and a list of numbers.
void Append(std::string * line, uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, " %u", value);
    *line += text;
}

float FloatAt(const uint8_t * at) {
    float f;
    std::memcpy(&f, at, sizeof f);
    return f;
}

// M mesh entry vertices indices; S mesh set deforming-numbers...; V mesh vertex x y z set.
void DumpMesh(const ModelGeometry & g, uint32_t i, std::vector<std::string> * lines) {
    const uint8_t * at = g.data.data() + g.meshes[i];
    MdlMeshHead h;
    std::memcpy(&h, at, sizeof h);
    Line(lines, "M %u %u %u %u", i, h.value, h.vertexCount, h.indexCount);
    at += sizeof h;
    const uint32_t counts[3] = {h.indexCount, h.lodIndexCount1, h.lodIndexCount2};
    for (uint32_t level = 0; level < 3; ++level)
        if (!level || counts[level] != counts[level - 1])
            at += size_t(counts[level]) * 2;
    const uint32_t size = GrFvfGetVertexSize(h.vertexCode);
    for (uint32_t v = 0; v < h.vertexCount; ++v, at += size)
        Line(lines, "V %u %u %g %g %g %u", i, v, double(FloatAt(at)), double(FloatAt(at + 4)),
             double(FloatAt(at + 8)), MdlWordAt(at + 12));
    const uint8_t * numbers = at + size_t(h.groupCount) * 4;
    for (uint32_t s = 0; s < h.groupCount; ++s) {
        std::string set = "S";
        Append(&set, i);
        Append(&set, s);
        for (uint32_t b = MdlWordAt(at + 4 * s); b > 0; --b, numbers += 4)
            Append(&set, MdlWordAt(numbers));
        lines->push_back(set);
    }
}

}  // namespace

void ModelDevDumpComposite(HModel model, std::vector<std::string> * lines) {
    const ModelInstance * m = ModelFromHandle(model);
    const ModelGeometry & g = *m->geometry;
    const ModelFile & f = *m->file;
    std::string words = "W";
    for (uint32_t word : ModelDevPartWords())
        Append(&words, word);
    lines->push_back(words);
    Line(lines, "G %u %u %zu %zu %u %u %zu", m->placeholder ? 1u : 0u, g.boneCount, g.textures.size(),
         g.materials.size(), g.cloudCount, g.emitterCount, g.cloth.size());
    for (size_t i = 0; i < g.textureNames.size(); ++i)
        Line(lines, "N %zu %ls", i, g.textureNames[i].c_str());
    for (uint32_t i = 0; i < g.meshes.size(); ++i)
        DumpMesh(g, i, lines);
    // B bone pivot-z flags track, for the file and each of its animation files (A index first).
    const auto bones = [&](const ModelFile & file, const char * tag) {
        for (size_t b = 0; b < file.boneTracks.size(); ++b) {
            float z;
            std::memcpy(&z, &file.boneTracks[b].head.words[2], sizeof z);
            Line(lines, "%s %zu %g %#x %u", tag, b, double(z), file.boneTracks[b].head.words[3],
                 file.boneTracks[b].keys);
        }
        for (uint32_t offset : file.deformers) {
            MdlDeformerHead d;
            std::memcpy(&d, file.data.data() + offset, sizeof d);
            std::string line = "D";
            line += tag;
            Append(&line, d.sequenceId);
            for (uint32_t k = 0; k < d.count; ++k)
                Append(&line, MdlWordAt(file.data.data() + offset + sizeof d + 4 * k));
            lines->push_back(line);
        }
    };
    bones(f, "B");
    for (const ModelFile * part : f.parts)
        bones(*part, "A");
    Line(lines, "P %u", f.boneValue & MODEL_BONE_POP_MASK);
    for (size_t i = 0; i < f.links.size(); ++i)
        Line(lines, "K %zu %#x %u %u", i, f.links[i].key, MdlWordAt(f.links[i].data + 12),
             MdlWordAt(f.links[i].data + 16));
    for (uint32_t c = 0; c < g.cloudCount; ++c) {
        MdlCloud cloud;
        std::memcpy(&cloud, g.data.data() + g.clouds + c * sizeof cloud, sizeof cloud);
        Line(lines, "C %u %d %u", c, cloud.bone, cloud.material);
    }
    for (uint32_t e = 0; e < g.emitterCount; ++e) {
        MdlEmitter emitter;
        std::memcpy(&emitter, g.data.data() + g.clouds + g.cloudCount * sizeof(MdlCloud) + e * sizeof emitter,
                    sizeof emitter);
        Line(lines, "E %u %u %u %u", e, emitter.linkKey, g.emitterClouds[e], g.emitterOrdinals[e]);
    }
    // Y cloth entry bone-numbers...
    for (size_t c = 0; c < g.cloth.size(); ++c) {
        const uint8_t * at = g.data.data() + g.cloth[c];
        const MdlCombine::ClothLayout l = MdlCombine::ClothLayoutOf(at);
        std::string line = "Y";
        Append(&line, uint32_t(c));
        Append(&line, MdlWordAt(at + 8));
        for (uint32_t b = 0; b < l.boneCount; ++b)
            Append(&line, MdlWordAt(at + l.boneNumbers + 4 * b));
        lines->push_back(line);
    }
}
#endif
