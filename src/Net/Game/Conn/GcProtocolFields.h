// Descriptor words of the field tokens the protocol tables are written with.
#pragma once
#include "Net/Msg/Msg.h"

#include <cstdint>

namespace IGcFields {

constexpr uint32_t U8 = MsgField(MSG_FIELD_INT, 0, 1);
constexpr uint32_t U16 = MsgField(MSG_FIELD_INT, 0, 2);
// The last argument is the width in bytes, so the three integer tokens differ only there: 1, 2 and
// 4.
constexpr uint32_t U32 = MsgField(MSG_FIELD_INT, 0, 4);
constexpr uint32_t AGENT = MsgField(MSG_FIELD_RAW32, 1, 0);
constexpr uint32_t RAW32_5 = MsgField(MSG_FIELD_RAW32, 5, 0);
constexpr uint32_t POINT = MsgField(MSG_FIELD_DWORD2, 1, 0);
constexpr uint32_t DWORD3 = MsgField(MSG_FIELD_DWORD3, 0, 0);
// Follows every count word.
constexpr uint32_t LIST = MsgField(MSG_FIELD_ARRAY, 0, 0);

constexpr uint32_t Blob(uint32_t n) {
    return MsgField(MSG_FIELD_BLOB, 0, n);
}
constexpr uint32_t Blob2(uint32_t n) {
    return MsgField(MSG_FIELD_BLOB2, 0, n);
}
constexpr uint32_t Str(uint32_t n) {
    return MsgField(MSG_FIELD_STRING, 1, n);
}
constexpr uint32_t U8List(uint32_t m) {
    return MsgField(MSG_FIELD_COUNT, 0, m);
}
constexpr uint32_t U16List(uint32_t m) {
    return MsgField(MSG_FIELD_COUNT, 1, m);
}
// The second argument is the power of two of the element size: 0 for 1 byte, 1 for 2 bytes, 2 for
// 4 bytes. The array token LIST comes after it in a format.
constexpr uint32_t U32List(uint32_t m) {
    return MsgField(MSG_FIELD_COUNT, 2, m);
}
constexpr uint32_t Group(uint32_t m) {
    return MsgField(MSG_FIELD_GROUP, 0, m);
}

} // namespace IGcFields

// The format must be a real array, not a pointer, because its length comes from sizeof: a format
// of three words yields 3.
#define GC_OUT(format) {format, uint32_t(sizeof(format) / sizeof(format[0]))}
#define GC_IN(format, handler) {format, uint32_t(sizeof(format) / sizeof(format[0])), handler}
