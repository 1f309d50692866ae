// Guild-cape emblems, patterns and shapes; numbers past the end answer the first entry.
#include "Const/ConstData.h"

FileId ConstGetTabardEmblemFile(uint32_t emblem) {
    return IConst::TABARD_EMBLEMS[emblem < CONST_TABARD_EMBLEMS ? emblem : 0];
}

uint32_t ConstGetTabardEmblemCount() {
    return CONST_TABARD_EMBLEMS;
}

uint32_t ConstGetTabardEmblemLast() {
    // One below the highest index the file lookup accepts: with 10 emblems this answers 8, while
    // emblem 9 still has its own file.
    return CONST_TABARD_EMBLEMS - 2;
}

const FileId * ConstGetTabardPatternFiles(uint32_t pattern) {
    // Answers the pattern's row of files inside the static table, so the caller must not free it.
    return IConst::TABARD_PATTERNS[pattern < CONST_TABARD_PATTERNS ? pattern : 0];
}

uint32_t ConstGetTabardPatternCount() {
    return CONST_TABARD_PATTERNS;
}

FileId ConstGetTabardShapeFile(uint32_t shape) {
    return IConst::TABARD_SHAPES[shape < CONST_TABARD_SHAPES ? shape : 0];
}

uint32_t ConstGetTabardShapeCount() {
    return CONST_TABARD_SHAPES;
}
