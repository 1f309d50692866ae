// Attributes and the professions they belong to.
#pragma once
#include "Const/ConstTypes.h"

struct ConstAttribute {
    uint32_t profession;   // 1-10; CONST_PROFESSION_ANY for attributes of no profession
    uint32_t id;
    TextId   name;
    TextId   description;
    uint32_t flags;        // 1: the profession's primary attribute
};

// The next attribute of a profession from a cursor that starts at 0; CONST_ATTRIBUTE_NONE at the end.
uint32_t ConstNextProfessionAttribute(uint32_t profession, uint32_t * cursor);
uint32_t ConstGetAttributeFlags(uint32_t attribute);
uint32_t ConstGetAttributeProfession(uint32_t attribute);
TextId   ConstGetAttributeNameText(uint32_t attribute);
TextId   ConstGetAttributeDescText(uint32_t attribute);
