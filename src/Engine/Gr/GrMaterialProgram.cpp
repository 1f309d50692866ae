// Material programs: shader token streams with the names of their constants, shared by tokens.
#include "Engine/Gr/GrMaterialInt.h"
#include "Base/rtl/Prop.h"

namespace IGrMat {

TGrInternTable<CGrMaterialProgram> s_programs;

void ProgramGetData(GrObjectKind kind, uint32_t id, uint32_t * size, const void ** tokens, uint32_t * nameCount,
                    const char * const ** names) {
    auto * program = static_cast<CGrMaterialProgram *>(GrObjectFromId(kind, id));
    *size = uint32_t(program->tokens.size());
    *tokens = program->tokens.data();
    *nameCount = uint32_t(program->namePointers.size());
    *names = program->namePointers.data();
}

} // namespace IGrMat

CGrMaterialProgram::~CGrMaterialProgram() {
    IGrMat::s_programs.Remove(key, this);
}

HGrMaterialProgram GrMaterialProgramCreate(uint32_t kind, uint32_t size, const void * tokens, uint32_t nameCount,
                                           const char * const names[]) {
    ASSERT(PropIsInteractive());
    ASSERT(kind <= 1 && size && tokens && (nameCount == 0 || names));
    std::string key(1, char(kind));
    key.append(static_cast<const char *>(tokens), size);
    CGrMaterialProgram * program = IGrMat::s_programs.Find(key);
    if (!program) {
        program = new CGrMaterialProgram(kind ? GR_KIND_VERTEX_PROGRAM : GR_KIND_PIXEL_PROGRAM);
        program->tokens.assign(static_cast<const uint8_t *>(tokens), static_cast<const uint8_t *>(tokens) + size);
        program->names.assign(names, names + nameCount);
        for (const std::string & name : program->names)
            program->namePointers.push_back(name.c_str());
        program->key = key;
        IGrMat::s_programs.Add(key, program);
    }
    return HandleCreate(program, "HGrMaterialProgram", HandleKey("grmp"), nullptr, nullptr);
}

void GrMaterialProgramsCreate(uint32_t sourceCount, const GrMaterialProgramSource sources[], uint32_t nameCount,
                              const char * const names[]) {
    ASSERT(sourceCount && sources);
    for (uint32_t i = 0; i < sourceCount; ++i)
        *sources[i].slot = GrMaterialProgramCreate(sources[i].kind, sources[i].count * 4, sources[i].tokens, nameCount,
                                                   names);
}

void DdiPixelProgramGetData(uint32_t id, uint32_t * size, const void ** tokens, uint32_t * nameCount,
                            const char * const ** names) {
    IGrMat::ProgramGetData(GR_KIND_PIXEL_PROGRAM, id, size, tokens, nameCount, names);
}

void DdiVertexProgramGetData(uint32_t id, uint32_t * size, const void ** tokens, uint32_t * nameCount,
                             const char * const ** names) {
    IGrMat::ProgramGetData(GR_KIND_VERTEX_PROGRAM, id, size, tokens, nameCount, names);
}
