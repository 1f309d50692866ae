// Three texts per chapter.
#include "Const/ConstChar.h"
#include "Base/rtl/EdError.h"

namespace IConstChapter {

// Finds a chapter's text ids: each public getter fixes one of the three rows and the chapter picks
// the column.
const TextId TEXTS[3][CONST_CHAPTERS] = {
    {41844, 41845, 41846, 41847, 57896, 72577},
    {2153, 2155, 40924, 40926, 57897, 72578},
    {2154, 40923, 40925, 40927, 57898, 72579},
};

// Row numbers come only from the getters below, as literals 0-2, so just the chapter is asserted.
TextId Text(uint32_t which, uint32_t chapter) {
    ASSERT(chapter < CONST_CHAPTERS);
    return TEXTS[which][chapter];
}

} // namespace IConstChapter

TextId ConstGetChapterText1(uint32_t chapter) { return IConstChapter::Text(0, chapter); }
TextId ConstGetChapterText2(uint32_t chapter) { return IConstChapter::Text(1, chapter); }
TextId ConstGetChapterText3(uint32_t chapter) { return IConstChapter::Text(2, chapter); }
