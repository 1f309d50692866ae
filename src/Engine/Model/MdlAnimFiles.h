// Gathering the animation files a model names in chunk 3005 (and those they name in turn,
// depth first): each is read from its bloated form, verified whole, and combined only when its
// signatures and bone count are the model's.
#pragma once
#include "Base/rtl/Riff.h"
#include "Engine/Model/MdlDecompAnim.h"

// At most this many levels of files naming files.
constexpr int MDL_ANIM_MAX_DEPTH = 16;

void MdlGatherAnimFiles(HRiff source, const wchar_t * modelName, const MdlAnimKey & key,
                        std::vector<MdlAnimSource> * list);
// A bloated animation chunk of a file to combine: its header, events and sequences; false when
// any part runs past the chunk or leaves bytes over, or its own sequences cannot be combined.
bool MdlReadAnimFile(const uint8_t * data, size_t size, MdlAnimHeader * header, MdlAnimSource * file);
