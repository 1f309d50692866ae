// The character group's receive glue: one routine per server message (three serve two codes)
// that turns the decoded record into the character client handler's arguments.
#pragma once
#include "Engine/Agent/Agent.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Reads fields of a decoded record by their byte offset.
class CCharRecord {
public:
    // Only the address is kept, with no length, so each offset a routine passes must lie inside
    // the record of its own message. The record has to outlive this object and any pointer
    // obtained from it. Because the constructor is explicit, a plain pointer does not turn into a
    // reader unnoticed.
    explicit CCharRecord(const void * record) : m_p(static_cast<const uint8_t *>(record)) {}

    // The offset counts bytes, not words, so neighbouring word fields are read as Word(4), Word(8)
    // and Word(12).
    uint32_t Word(size_t offset) const {
        uint32_t value;
        // Copying the four bytes, instead of dereferencing a cast pointer, makes the read valid at
        // any alignment. The bytes are taken in the machine's own order, with no swapping.
        std::memcpy(&value, m_p + offset, sizeof value);
        return value;
    }
    // Gives a pointer into the record, not a copy: Words(12)[2] is the word at offset 20. Unlike
    // Word, it needs the address to be aligned for a word. The number of entries must come from
    // another field or from the message's fixed layout, and the pointer is good only as long as
    // the record is.
    const uint32_t * Words(size_t offset) const { return reinterpret_cast<const uint32_t *>(m_p + offset); }
    // The bytes are reinterpreted as floats, not converted from integers, so the field must
    // already hold floating point values. Lifetime and alignment are as for Words.
    const float *    Floats(size_t offset) const { return reinterpret_cast<const float *>(m_p + offset); }
    // Points at characters stored in place. No terminator is added or looked for, and the size of
    // a text field in bytes depends on the width of wchar_t: the 256 bytes between offsets 8 and
    // 264 in message 126 are 128 characters where it is two bytes wide.
    const wchar_t *  Text(size_t offset) const { return reinterpret_cast<const wchar_t *>(m_p + offset); }
    // Needs no cast and has no alignment demand, so it suits data that is not made of whole words.
    const uint8_t *  Bytes(size_t offset) const { return m_p + offset; }
    // x and y of a point field, the plane from another field.
    AgPosition Position(size_t point, size_t plane) const {
        // Starting from a zeroed value means that any member not filled below is zero and not
        // indeterminate.
        AgPosition position{};
        // The eight bytes land at the very start of AgPosition, so this relies on x and y being
        // its first members, in the record's order. Reordering that structure would break it
        // without a compile error. For example, Position(8, 16) takes bytes 8 to 15 for the point
        // and the word at 16 for the plane.
        std::memcpy(&position, m_p + point, 8);
        position.plane = Word(plane);
        return position;
    }

private:
    // Borrowed from the caller of the receive routine; nothing here frees it or writes through it.
    const uint8_t * m_p;
};

// All the routines share this signature. The number in a name is the message's code, and the
// sequence skips 79, 85, 127, 142, 216, 228 and 250, so a routine's place in the list cannot be
// computed from its code. The ones defined in CharMsgRecvSpecial.cpp ignore user, read their first
// field at offset 4 and return 1 even when they drop the message's list.
int CharMsgRecv49(const void * record, void * user);
int CharMsgRecv50(const void * record, void * user);
int CharMsgRecv51(const void * record, void * user);
int CharMsgRecv52(const void * record, void * user);
int CharMsgRecv53(const void * record, void * user);
int CharMsgRecv54(const void * record, void * user);
int CharMsgRecv55(const void * record, void * user);
int CharMsgRecv56(const void * record, void * user);
int CharMsgRecv57(const void * record, void * user);
int CharMsgRecv58(const void * record, void * user);
// The word at 8 is the total length of three equally long arrays that lie back to back from offset
// 12.
int CharMsgRecv59(const void * record, void * user);
int CharMsgRecv60(const void * record, void * user);
int CharMsgRecv61(const void * record, void * user);
int CharMsgRecv62(const void * record, void * user);
int CharMsgRecv63(const void * record, void * user);
int CharMsgRecv64(const void * record, void * user);
int CharMsgRecv65(const void * record, void * user);
int CharMsgRecv66(const void * record, void * user);
int CharMsgRecv67(const void * record, void * user);
int CharMsgRecv68(const void * record, void * user);
int CharMsgRecv69(const void * record, void * user);
int CharMsgRecv70(const void * record, void * user);
int CharMsgRecv71(const void * record, void * user);
int CharMsgRecv72(const void * record, void * user);
int CharMsgRecv73(const void * record, void * user);
int CharMsgRecv74(const void * record, void * user);
int CharMsgRecv75(const void * record, void * user);
int CharMsgRecv76(const void * record, void * user);
int CharMsgRecv77(const void * record, void * user);
int CharMsgRecv78(const void * record, void * user);
int CharMsgRecv80(const void * record, void * user);
int CharMsgRecv81(const void * record, void * user);
int CharMsgRecv82(const void * record, void * user);
int CharMsgRecv83(const void * record, void * user);
int CharMsgRecv84(const void * record, void * user);
int CharMsgRecv86(const void * record, void * user);
// Has its count at 8 and up to eight entries from 12. A larger count is logged and the handler is
// not called.
int CharMsgRecv87(const void * record, void * user);
int CharMsgRecv88(const void * record, void * user);
// Builds an eight-word player record from the words at 12, 16 and 20 plus a profession derived
// from the appearance. The text starts at 28.
int CharMsgRecv89(const void * record, void * user);
int CharMsgRecv90(const void * record, void * user);
int CharMsgRecv91(const void * record, void * user);
int CharMsgRecv92(const void * record, void * user);
int CharMsgRecv93(const void * record, void * user);
int CharMsgRecv94(const void * record, void * user);
int CharMsgRecv95(const void * record, void * user);
int CharMsgRecv96(const void * record, void * user);
int CharMsgRecv97(const void * record, void * user);
int CharMsgRecv98(const void * record, void * user);
int CharMsgRecv99(const void * record, void * user);
int CharMsgRecv100(const void * record, void * user);
int CharMsgRecv101(const void * record, void * user);
int CharMsgRecv102(const void * record, void * user);
int CharMsgRecv103(const void * record, void * user);
int CharMsgRecv104(const void * record, void * user);
int CharMsgRecv105(const void * record, void * user);
int CharMsgRecv106(const void * record, void * user);
int CharMsgRecv107(const void * record, void * user);
int CharMsgRecv108(const void * record, void * user);
int CharMsgRecv109(const void * record, void * user);
int CharMsgRecv110(const void * record, void * user);
int CharMsgRecv111(const void * record, void * user);
int CharMsgRecv112(const void * record, void * user);
int CharMsgRecv113(const void * record, void * user);
int CharMsgRecv114(const void * record, void * user);
// Passes on the eight words from 4 to 32 and fills the handler's remaining arguments with zeros
// and a null pointer.
int CharMsgRecv115(const void * record, void * user);
int CharMsgRecv116(const void * record, void * user);
int CharMsgRecv117(const void * record, void * user);
int CharMsgRecv118(const void * record, void * user);
int CharMsgRecv119(const void * record, void * user);
// Expands each 20-byte entry, starting at offset 12, into a larger record for the handler. The
// count is at 8.
int CharMsgRecv120(const void * record, void * user);
int CharMsgRecv121(const void * record, void * user);
int CharMsgRecv122(const void * record, void * user);
int CharMsgRecv123(const void * record, void * user);
int CharMsgRecv124(const void * record, void * user);
int CharMsgRecv125(const void * record, void * user);
// Its last field is at 268, so the record must be at least 272 bytes long.
int CharMsgRecv126(const void * record, void * user);
int CharMsgRecv128(const void * record, void * user);
int CharMsgRecv129(const void * record, void * user);
int CharMsgRecv130(const void * record, void * user);
int CharMsgRecv131(const void * record, void * user);
int CharMsgRecv132(const void * record, void * user);
int CharMsgRecv133(const void * record, void * user);
int CharMsgRecv134(const void * record, void * user);
int CharMsgRecv135(const void * record, void * user);
int CharMsgRecv136(const void * record, void * user);
int CharMsgRecv137(const void * record, void * user);
int CharMsgRecv138(const void * record, void * user);
int CharMsgRecv139(const void * record, void * user);
int CharMsgRecv140(const void * record, void * user);
int CharMsgRecv141(const void * record, void * user);
int CharMsgRecv143(const void * record, void * user);
int CharMsgRecv144(const void * record, void * user);
int CharMsgRecv145(const void * record, void * user);
// Has its count at 12 and up to 16 packed words from 16. Each word becomes two signed values, so
// the handler gets twice as many integers as the count it is given.
int CharMsgRecv146(const void * record, void * user);
// Carries a single packed word at 4, split in the same way as the entries of message 146.
int CharMsgRecv147(const void * record, void * user);
int CharMsgRecv148(const void * record, void * user);
int CharMsgRecv149(const void * record, void * user);
int CharMsgRecv150(const void * record, void * user);
int CharMsgRecv151(const void * record, void * user);
int CharMsgRecv152(const void * record, void * user);
int CharMsgRecv153(const void * record, void * user);
int CharMsgRecv154(const void * record, void * user);
int CharMsgRecv155(const void * record, void * user);
int CharMsgRecv156(const void * record, void * user);
int CharMsgRecv157(const void * record, void * user);
int CharMsgRecv158(const void * record, void * user);
int CharMsgRecv159(const void * record, void * user);
int CharMsgRecv160(const void * record, void * user);
int CharMsgRecv161(const void * record, void * user);
int CharMsgRecv162(const void * record, void * user);
int CharMsgRecv163(const void * record, void * user);
int CharMsgRecv164(const void * record, void * user);
int CharMsgRecv165(const void * record, void * user);
int CharMsgRecv166(const void * record, void * user);
int CharMsgRecv167(const void * record, void * user);
int CharMsgRecv168(const void * record, void * user);
int CharMsgRecv169(const void * record, void * user);
int CharMsgRecv170(const void * record, void * user);
int CharMsgRecv171(const void * record, void * user);
int CharMsgRecv172(const void * record, void * user);
int CharMsgRecv173(const void * record, void * user);
int CharMsgRecv174(const void * record, void * user);
int CharMsgRecv175(const void * record, void * user);
int CharMsgRecv176(const void * record, void * user);
int CharMsgRecv177(const void * record, void * user);
int CharMsgRecv178(const void * record, void * user);
int CharMsgRecv179(const void * record, void * user);
int CharMsgRecv180(const void * record, void * user);
int CharMsgRecv181(const void * record, void * user);
int CharMsgRecv182(const void * record, void * user);
int CharMsgRecv183(const void * record, void * user);
int CharMsgRecv184(const void * record, void * user);
int CharMsgRecv185(const void * record, void * user);
int CharMsgRecv186(const void * record, void * user);
int CharMsgRecv187(const void * record, void * user);
int CharMsgRecv188(const void * record, void * user);
int CharMsgRecv189(const void * record, void * user);
int CharMsgRecv190(const void * record, void * user);
int CharMsgRecv191(const void * record, void * user);
int CharMsgRecv192(const void * record, void * user);
int CharMsgRecv193(const void * record, void * user);
int CharMsgRecv194(const void * record, void * user);
int CharMsgRecv195(const void * record, void * user);
int CharMsgRecv196(const void * record, void * user);
int CharMsgRecv197(const void * record, void * user);
int CharMsgRecv198(const void * record, void * user);
int CharMsgRecv199(const void * record, void * user);
// Laid out like message 146, with the count at 12 and up to 16 entries from 16, but the entries
// are passed on as whole words.
int CharMsgRecv200(const void * record, void * user);
int CharMsgRecv201(const void * record, void * user);
int CharMsgRecv202(const void * record, void * user);
int CharMsgRecv203(const void * record, void * user);
int CharMsgRecv204(const void * record, void * user);
int CharMsgRecv205(const void * record, void * user);
int CharMsgRecv206(const void * record, void * user);
int CharMsgRecv207(const void * record, void * user);
int CharMsgRecv208(const void * record, void * user);
int CharMsgRecv209(const void * record, void * user);
int CharMsgRecv210(const void * record, void * user);
int CharMsgRecv211(const void * record, void * user);
int CharMsgRecv212(const void * record, void * user);
int CharMsgRecv213(const void * record, void * user);
int CharMsgRecv214(const void * record, void * user);
int CharMsgRecv215(const void * record, void * user);
int CharMsgRecv217(const void * record, void * user);
int CharMsgRecv218(const void * record, void * user);
// Holds two lists of eight slots, from 12 and from 48, with the second one's count at 44 and a
// last word at 80. An oversized second count is cut to eight and the handler still runs.
int CharMsgRecv219(const void * record, void * user);
int CharMsgRecv220(const void * record, void * user);
int CharMsgRecv221(const void * record, void * user);
int CharMsgRecv222(const void * record, void * user);
int CharMsgRecv223(const void * record, void * user);
int CharMsgRecv224(const void * record, void * user);
// Turns the word at 4 into a flag that is 1 for the value 2 and 0 for any other.
int CharMsgRecv225(const void * record, void * user);
int CharMsgRecv226(const void * record, void * user);
int CharMsgRecv227(const void * record, void * user);
int CharMsgRecv229(const void * record, void * user);
int CharMsgRecv230(const void * record, void * user);
int CharMsgRecv231(const void * record, void * user);
int CharMsgRecv232(const void * record, void * user);
int CharMsgRecv233(const void * record, void * user);
int CharMsgRecv234(const void * record, void * user);
int CharMsgRecv235(const void * record, void * user);
int CharMsgRecv236(const void * record, void * user);
int CharMsgRecv237(const void * record, void * user);
int CharMsgRecv238(const void * record, void * user);
int CharMsgRecv239(const void * record, void * user);
int CharMsgRecv240(const void * record, void * user);
int CharMsgRecv241(const void * record, void * user);
int CharMsgRecv242(const void * record, void * user);
int CharMsgRecv243(const void * record, void * user);
int CharMsgRecv244(const void * record, void * user);
int CharMsgRecv245(const void * record, void * user);
int CharMsgRecv246(const void * record, void * user);
int CharMsgRecv247(const void * record, void * user);
int CharMsgRecv248(const void * record, void * user);
int CharMsgRecv249(const void * record, void * user);
int CharMsgRecv251(const void * record, void * user);
int CharMsgRecv252(const void * record, void * user);
int CharMsgRecv253(const void * record, void * user);
int CharMsgRecv254(const void * record, void * user);
