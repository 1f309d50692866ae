// Development builds: the records a composite instance's parts were combined into, as text lines
// for the tools that check combining on generated content.
#ifdef OV_DEV
#include "Engine/Gr/GrFvf.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlCombineCloth.h"
#include "Engine/Model/MdlFvf.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlLoadRead.h"
#include "Engine/Model/MdlMeshLayout.h"
#include "Engine/Model/Model.h"

#include <cstdio>
#include <cstring>

namespace {

// Writes a composite model's combined records as tagged text lines, one record to a line, appended
// to the caller's list. ModelDevDumpComposite resolves the handle and goes through the geometry
// and the model file in a fixed order, leaving each mesh to DumpMesh. Records of fixed shape go
// through Line, which cuts its text at 255 characters, while number lists of open length grow in a
// string through Append. Nothing in the model is changed.
template <class... A>
void Line(std::vector<std::string> * lines, const char * format, A... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    lines->push_back(text);
}

// A line of a tag and a list of numbers.
void Append(std::string * line, uint32_t value) {
    // A space, the ten digits of the largest 32-bit value and the terminator take 12 characters,
    // so 16 are enough.
    char text[16];
    std::snprintf(text, sizeof text, " %u", value);
    *line += text;
}

// Copies the bytes out, because a float inside a packed record need not be aligned.
float FloatAt(const uint8_t * at) {
    float f;
    std::memcpy(&f, at, sizeof f);
    return f;
}

// M mesh entry vertices indices; S mesh set deforming-numbers...; V mesh vertex x y z set nx ny nz.
void DumpMesh(const ModelGeometry & g, uint32_t i, std::vector<std::string> * lines) {
    const MdlMeshLayout l = MeshLayoutOf(g.data.data() + g.meshes[i]);
    const MdlMeshHead & h = l.head;
    Line(lines, "M %u %u %u %u", i, h.value, h.vertexCount, h.indexCount);
    // The normal's offset depends on the vertex code and is looked up once per mesh. The position
    // and the set word are read at fixed offsets 0 and 12.
    const uint32_t normal = ModelFvfOffset(GrFvfCode(h.vertexCode), GR_FVF_NORMAL);
    for (uint32_t v = 0; v < h.vertexCount; ++v) {
        const uint8_t * at = l.vertices + size_t(v) * l.vertexSize;
        Line(lines, "V %u %u %g %g %g %u %g %g %g", i, v, double(FloatAt(at)), double(FloatAt(at + 4)),
             double(FloatAt(at + 8)), MdlWordAt(at + 12), double(FloatAt(at + normal)),
             double(FloatAt(at + normal + 4)), double(FloatAt(at + normal + 8)));
    }
    // This pointer runs on from set to set and is not reset, since the slots are stored back to
    // back. With group sizes 2 and 1, set 0 prints slots 0 and 1, and set 1 prints slot 2.
    const uint8_t * numbers = l.slots;
    for (uint32_t s = 0; s < h.groupCount; ++s) {
        std::string set = "S";
        Append(&set, i);
        Append(&set, s);
        for (uint32_t b = MdlWordAt(l.groups + 4 * s); b > 0; --b, numbers += 4)
            Append(&set, MdlWordAt(numbers));
        lines->push_back(set);
    }
}

}  // namespace

// The handle must name a live instance with its geometry and file loaded, as the pointers are
// followed without a test. Lines already in the list stay.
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
        // The first three head words are the pivot's float bits and the fourth holds the flags,
        // the same reading as in CContext's constructor. The z value is therefore copied as bits
        // and not converted from an integer.
        for (size_t b = 0; b < file.boneTracks.size(); ++b) {
            float z;
            std::memcpy(&z, &file.boneTracks[b].head.words[2], sizeof z);
            Line(lines, "%s %zu %g %#x %u", tag, b, double(z), file.boneTracks[b].head.words[3],
                 file.boneTracks[b].keys);
        }
        // Deformer numbers follow their head as count separate words. The tag is joined to the D,
        // so the model file gives DB lines and the animation files DA lines.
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
    // Each animation file counts its bones from 0 again and its lines carry no file number, so
    // only their order tells the files apart.
    for (const ModelFile * part : f.parts)
        bones(*part, "A");
    Line(lines, "P %u", f.boneValue & MODEL_BONE_POP_MASK);
    // A link's data starts with three floats and then has two words. The words are printed ahead
    // of the floats.
    for (size_t i = 0; i < f.links.size(); ++i)
        Line(lines, "K %zu %#x %u %u %g %g %g", i, f.links[i].key, MdlWordAt(f.links[i].data + 12),
             MdlWordAt(f.links[i].data + 16), double(FloatAt(f.links[i].data)), double(FloatAt(f.links[i].data + 4)),
             double(FloatAt(f.links[i].data + 8)));
    for (uint32_t c = 0; c < g.cloudCount; ++c) {
        MdlCloud cloud;
        std::memcpy(&cloud, g.data.data() + g.clouds + c * sizeof cloud, sizeof cloud);
        Line(lines, "C %u %d %u", c, cloud.bone, cloud.material);
    }
    // E emitter key cloud ordinal bone x y z
    for (uint32_t e = 0; e < g.emitterCount; ++e) {
        // Emitters lie behind all the clouds in the same block, so with 2 clouds the first one
        // starts two cloud records in. Its cloud and ordinal come from separate arrays with the
        // same index.
        MdlEmitter emitter;
        std::memcpy(&emitter, g.data.data() + g.clouds + g.cloudCount * sizeof(MdlCloud) + e * sizeof emitter,
                    sizeof emitter);
        Line(lines, "E %u %u %u %u %u %g %g %g", e, emitter.linkKey, g.emitterClouds[e], g.emitterOrdinals[e],
             MdlWordAt(emitter.data), double(FloatAt(emitter.data + 4)), double(FloatAt(emitter.data + 8)),
             double(FloatAt(emitter.data + 12)));
    }
    // O group kind index: the visibility objects, group by group (counted from 1).
    for (size_t v = 0; v < g.visGroups.size(); ++v) {
        // A group is a count followed by items of two words, which puts item k at byte 4 + 8 * k:
        // item 1 has its kind at 12 and its index at 16.
        const uint8_t * at = g.data.data() + g.visGroups[v];
        for (uint32_t k = 0, n = MdlWordAt(at); k < n; ++k)
            Line(lines, "O %zu %u %u", v + 1, MdlWordAt(at + 4 + 8 * k), MdlWordAt(at + 8 + 8 * k));
    }
    // Y cloth entry bone-numbers...
    for (size_t c = 0; c < g.cloth.size(); ++c) {
        // The bone numbers have no fixed place in a cloth record, because the group sizes before
        // them vary in length. ClothLayoutOf works out where they start.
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
