// Shader constants by name: every name gets one small id for the life of the program, so that
// the modules that set values and the shaders that read them agree without knowing each other.
#pragma once
#include <cstdint>

// The name's id, registering it with `registers` four-float registers when new. A name given
// again with another count logs it and keeps the smaller count.
uint32_t     GrMatConstRegister(const char name[], uint32_t registers);
// GrMatConstRegister(name, 1).
uint32_t     GrMatConstGetRegister(const char name[]);
// The name registered under the id; an empty text when none is.
const char * GrMatConstGetName(uint32_t id);
