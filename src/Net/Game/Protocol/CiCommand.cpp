// The cinematic command table, filled at start-up (constant data here).
#include "Net/Game/Protocol/CiCommand.h"

#include "Base/rtl/Log.h"

namespace {

// Turns the command number of a cinematic script into the list that says which arguments follow
// it, which slots they fill and how they are encoded. CiCommandGet checks the number, then returns
// a pointer from CiCommandTable to one of the constant lists, and several numbers may lead to the
// same list. The data is constant, so no set-up call has to come before the first lookup. The
// table holds bare pointers without lengths: this end element is the mark a reader stops at, so
// each list must close with it.
constexpr CiCommandArg kEnd = {CI_ARG_END, CI_ARG_END, CI_ARG_NONE};

// Commands 1, 27 and 54 share this list, so an edit changes all three. Apart from kCmd8 and kCmd9,
// the lists open with this same head: slots 0, 23, 1 and 2, as byte, byte, byte and dword.
// Position 23 stands second, so the elements are not sorted by position, and a search that stopped
// at the first larger position would miss 1 and 2. Position and slot are separate numbers: after
// the head, position 3 fills slot 16.
constexpr CiCommandArg kCmd1_27_54[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 2}, kEnd};
// This list lacks the common head: positions jump from 0 to 3, and slots 1, 2 and 23 get no
// element. The slot is the position plus 16, so 3 gives 19 and 6 gives 22.
constexpr CiCommandArg kCmd8[] = {{0, 0, 0}, {3, 19, 0}, {4, 20, 2}, {5, 21, 2}, {6, 22, 2}, kEnd};
// The list of command 8 without its last dword, so slot 22 gets no element.
constexpr CiCommandArg kCmd9[] = {{0, 0, 0}, {3, 19, 0}, {4, 20, 2}, {5, 21, 2}, kEnd};
constexpr CiCommandArg kCmd10_11_82_85[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 1}, kEnd};
constexpr CiCommandArg kCmd12[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 1}, {4, 17, 0}, kEnd};
// Positions 3, 4 and 5 fill slots 16, 17 and 18, the position plus 13. Several lists use these
// same slots and differ in the encodings alone, so compare the third numbers before sharing a
// list.
constexpr CiCommandArg kCmd13[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 0}, {4, 17, 0},
                                  {5, 18, 1}, kEnd};
// Same as kCmd44 except that slot 16 is read as CI_ARG_DWORD_B instead of CI_ARG_DWORD, so the two
// lists cannot be merged.
constexpr CiCommandArg kCmd14_16_18[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 4}, {4, 17, 0}, kEnd};
// Here the CI_ARG_DWORD_B argument is one place later, in slot 17, behind a plain dword in slot
// 16.
constexpr CiCommandArg kCmd15_17_19[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 2}, {4, 17, 4},
                                        {5, 18, 0}, kEnd};
constexpr CiCommandArg kCmd20[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 1}, {4, 17, 1},
                                  {5, 18, 1}, kEnd};
constexpr CiCommandArg kCmd21[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 0}, {4, 17, 2}, kEnd};
constexpr CiCommandArg kCmd22[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 0}, {4, 17, 0},
                                  {5, 18, 2}, kEnd};
// After the head the slot is the position plus 4: 3 gives 7 and 6 gives 10.
constexpr CiCommandArg kCmd23[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 7, 1}, {4, 8, 1}, {5, 9, 0},
                                  {6, 10, 0}, kEnd};
// Slot 10 is filled from position 3 here but from position 6 in kCmd23, so a slot cannot be worked
// out from the position without the list.
constexpr CiCommandArg kCmd24[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 10, 0}, kEnd};
constexpr CiCommandArg kCmd25[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 11, 0}, {4, 12, 0}, kEnd};
constexpr CiCommandArg kCmd26[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 12, 0}, kEnd};
// The head alone. It still differs from a null entry, because the command has four arguments to
// read.
constexpr CiCommandArg kCmd28[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, kEnd};
// The slots run backwards, 14 before 13. Both are bytes, so sorting the elements by slot would
// swap two arguments without any error.
constexpr CiCommandArg kCmd29_30[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 14, 0}, {4, 13, 0}, kEnd};
constexpr CiCommandArg kCmd31[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 14, 0}, {4, 13, 0},
                                  {5, 15, 0}, kEnd};
constexpr CiCommandArg kCmd32[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 13, 0}, kEnd};
constexpr CiCommandArg kCmd33[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 14, 0}, kEnd};
constexpr CiCommandArg kCmd34[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 3}, {4, 17, 0}, kEnd};
constexpr CiCommandArg kCmd37[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 2}, {4, 17, 0},
                                  {5, 18, 1}, kEnd};
constexpr CiCommandArg kCmd40[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 2}, {4, 17, 3}, kEnd};
constexpr CiCommandArg kCmd41[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 2}, {4, 17, 3},
                                  {5, 18, 3}, kEnd};
constexpr CiCommandArg kCmd44[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 2}, {4, 17, 0}, kEnd};
constexpr CiCommandArg kCmd50_51_55_56_58[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 2},
                                              {4, 17, 2}, kEnd};
constexpr CiCommandArg kCmd52_53[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 2}, {4, 17, 2},
                                     {5, 18, 2}, kEnd};
constexpr CiCommandArg kCmd57[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 2}, {4, 17, 2},
                                  {5, 18, 0}, kEnd};
constexpr CiCommandArg kCmd76[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 3}, {4, 17, 3},
                                  {5, 18, 1}, kEnd};
constexpr CiCommandArg kCmd83_89_90[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 0}, kEnd};
constexpr CiCommandArg kCmd84[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 0}, {4, 17, 0}, kEnd};
constexpr CiCommandArg kCmd86[] = {{0, 0, 0}, {23, 23, 0}, {1, 1, 0}, {2, 2, 2}, {3, 16, 0}, {4, 17, 0},
                                  {5, 18, 0}, kEnd};

} // namespace

// Entries are matched to commands by place alone; the numbers in the comments are not checked by
// the compiler. An entry added or removed in the middle shifts all later commands, and a table
// left short is filled up with nulls. The extern declaration in the header gives this const array
// external linkage, so the include must stay.
const CiCommandArg * const CiCommandTable[CI_COMMANDS] = {
    /* 0 */ nullptr,
    /* 1 */ kCmd1_27_54,
    /* 2 */ nullptr,
    /* 3 */ nullptr,
    /* 4 */ nullptr,
    /* 5 */ nullptr,
    /* 6 */ nullptr,
    /* 7 */ nullptr,
    /* 8 */ kCmd8,
    /* 9 */ kCmd9,
    /* 10 */ kCmd10_11_82_85,
    /* 11 */ kCmd10_11_82_85,
    /* 12 */ kCmd12,
    /* 13 */ kCmd13,
    /* 14 */ kCmd14_16_18,
    /* 15 */ kCmd15_17_19,
    /* 16 */ kCmd14_16_18,
    /* 17 */ kCmd15_17_19,
    /* 18 */ kCmd14_16_18,
    /* 19 */ kCmd15_17_19,
    /* 20 */ kCmd20,
    /* 21 */ kCmd21,
    /* 22 */ kCmd22,
    /* 23 */ kCmd23,
    /* 24 */ kCmd24,
    /* 25 */ kCmd25,
    /* 26 */ kCmd26,
    /* 27 */ kCmd1_27_54,
    /* 28 */ kCmd28,
    /* 29 */ kCmd29_30,
    /* 30 */ kCmd29_30,
    /* 31 */ kCmd31,
    /* 32 */ kCmd32,
    /* 33 */ kCmd33,
    /* 34 */ kCmd34,
    /* 35 */ nullptr,
    /* 36 */ nullptr,
    /* 37 */ kCmd37,
    /* 38 */ nullptr,
    /* 39 */ nullptr,
    /* 40 */ kCmd40,
    /* 41 */ kCmd41,
    /* 42 */ nullptr,
    /* 43 */ nullptr,
    /* 44 */ kCmd44,
    /* 45 */ nullptr,
    /* 46 */ nullptr,
    /* 47 */ nullptr,
    /* 48 */ nullptr,
    /* 49 */ nullptr,
    /* 50 */ kCmd50_51_55_56_58,
    /* 51 */ kCmd50_51_55_56_58,
    /* 52 */ kCmd52_53,
    /* 53 */ kCmd52_53,
    /* 54 */ kCmd1_27_54,
    /* 55 */ kCmd50_51_55_56_58,
    /* 56 */ kCmd50_51_55_56_58,
    /* 57 */ kCmd57,
    /* 58 */ kCmd50_51_55_56_58,
    /* 59 */ nullptr,
    /* 60 */ nullptr,
    /* 61 */ nullptr,
    /* 62 */ nullptr,
    /* 63 */ nullptr,
    /* 64 */ nullptr,
    /* 65 */ nullptr,
    /* 66 */ nullptr,
    /* 67 */ nullptr,
    /* 68 */ nullptr,
    /* 69 */ nullptr,
    /* 70 */ nullptr,
    /* 71 */ nullptr,
    /* 72 */ nullptr,
    /* 73 */ nullptr,
    /* 74 */ nullptr,
    /* 75 */ nullptr,
    /* 76 */ kCmd76,
    /* 77 */ nullptr,
    /* 78 */ nullptr,
    /* 79 */ nullptr,
    /* 80 */ nullptr,
    /* 81 */ nullptr,
    /* 82 */ kCmd10_11_82_85,
    /* 83 */ kCmd83_89_90,
    /* 84 */ kCmd84,
    /* 85 */ kCmd10_11_82_85,
    /* 86 */ kCmd86,
    /* 87 */ nullptr,
    /* 88 */ nullptr,
    /* 89 */ kCmd83_89_90,
    /* 90 */ kCmd83_89_90,
    /* 91 */ nullptr,
    /* 92 */ nullptr,
    /* 93 */ nullptr,
    /* 94 */ nullptr,
};

// Null has two causes here, and only the number beyond the table is logged. A caller that must
// tell them apart has to compare the number with CI_COMMANDS itself.
const CiCommandArg * CiCommandGet(uint32_t command) {
    // The number is unsigned, so one comparison covers the whole range: 94 is the last to pass, 95
    // the first to be refused.
    if (command >= CI_COMMANDS) {
        LogPrintA(LOG_LEVEL_ERROR, "Cinematic script command %u is beyond the command table: script ended", command);
        return nullptr;
    }
    return CiCommandTable[command];
}
