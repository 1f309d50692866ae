// The character client's requests to the game server, one sender per request code. A list
// comes as its count and its first element (a count above the list's room is cut), a text as a
// 0-terminated string (cut to its field). Nothing is sent once the game connection is gone.
#pragma once
#include <cstdint>

struct AgPosition;

void CharMsgSend14(uint32_t value1, uint32_t value2, uint32_t value3);
void CharMsgSend15(uint32_t value1, uint32_t value2, uint32_t value3);
void CharMsgSend18(uint32_t value1);
void CharMsgSend19(uint32_t value1);
void CharMsgSend20();
void CharMsgSend22(uint32_t value1, uint32_t value2);
void CharMsgSend23(uint32_t value1, uint32_t value2);
void CharMsgSend24(uint32_t value1, uint32_t value2);
void CharMsgSend25(uint32_t value1);
void CharMsgSend28(uint32_t value1, uint32_t value2);
void CharMsgSend32(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharMsgSend33(uint32_t value1, uint32_t value2, uint32_t value3);
void CharMsgSend35(uint32_t value1);
void CharMsgSend36(uint32_t value1);
void CharMsgSend37(uint32_t value1);
void CharMsgSend38(uint32_t value1, uint32_t value2);
void CharMsgSend39(uint32_t value1, uint32_t value2);
void CharMsgSend40(uint32_t value1, uint32_t value2);
void CharMsgSend42(uint32_t value1, uint32_t value2);
void CharMsgSend43(uint32_t value1, uint32_t value2, uint32_t value3);
void CharMsgSend44(uint32_t value1, uint32_t value2);
void CharMsgSend45(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharMsgSend46();
void CharMsgSend47(uint32_t value1);
void CharMsgSend50(uint32_t value1, uint32_t value2);
void CharMsgSend52();
void CharMsgSend53(uint32_t value1);
void CharMsgSend56(uint32_t value1);
void CharMsgSend57(uint32_t value1);
void CharMsgSend59(uint32_t value1, uint32_t value2, uint32_t value3);
void CharMsgSend63(uint32_t value1, uint32_t value2);
void CharMsgSend65(uint32_t value1);
void CharMsgSend66(uint32_t value1);
void CharMsgSend69(uint32_t value1, uint32_t value2);
void CharMsgSend70(uint32_t value1, uint32_t value2);
void CharMsgSend71(uint32_t value1, uint32_t value2);
void CharMsgSend72(uint32_t value1);
void CharMsgSend73(uint32_t value1);
void CharMsgSend74(uint32_t value1);
void CharMsgSend76(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharMsgSend79(uint32_t value1);
void CharMsgSend81(uint32_t value1);
void CharMsgSend85(uint32_t value1, uint32_t value2, uint32_t value3);
void CharMsgSend86(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharMsgSend87(uint32_t value1, uint32_t value2);
void CharMsgSend88(uint32_t value1, uint32_t value2);
void CharMsgSend89(uint32_t value1);
void CharMsgSend91(uint32_t value1);
void CharMsgSend92(uint32_t value1, uint32_t value2);
void CharMsgSend93(uint32_t value1, uint32_t value2);
void CharMsgSend94(uint32_t value1);
void CharMsgSend95();
void CharMsgSend96();
void CharMsgSend97(uint32_t value1);
void CharMsgSend98(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharMsgSend100(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5);
void CharMsgSend101(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharMsgSend102(uint32_t value1, uint32_t value2);
// Lists of the same count.
void CharMsgSend16(uint32_t agent, uint32_t count, const uint32_t * first, const uint32_t * second);
void CharMsgSend30(uint32_t agent, const AgPosition * position);
void CharMsgSend31(const AgPosition * position);
// Pairs (first, second) go out as (second << 16) | (first & 0xFFFF).
void CharMsgSend49(uint32_t value, uint32_t count, const int32_t * pairs);
void CharMsgSend58(uint32_t smallValue, uint32_t value, uint32_t count, const uint32_t * list);
void CharMsgSend60(uint32_t value, const wchar_t * text1, const wchar_t * text2);
// The seven fields after the first.
void CharMsgSend62(uint32_t value, const uint32_t * fields);
// The plane of the second position is not sent.
void CharMsgSend67(const AgPosition * first, const AgPosition * second, uint32_t value);
void CharMsgSend68(const AgPosition * position);
void CharMsgSend75(uint32_t count, const uint8_t * bytes);
void CharMsgSend77(const AgPosition * position);
void CharMsgSend78(const AgPosition * position);
// Request 80, or 83 when either flag list is given (a missing one counts as all 1).
void CharMsgSend80(uint32_t smallValue, uint32_t value, uint32_t countA, const uint32_t * listA,
                   const uint32_t * flagsA, uint32_t valueC, uint32_t countB, const uint32_t * listB,
                   const uint32_t * flagsB);
void CharMsgSend82(uint32_t smallValue, uint32_t flag, uint32_t value, uint32_t countA, const uint32_t * listA,
                   uint32_t valueB, uint32_t countB, const uint32_t * listB);
void CharMsgSend84(uint32_t smallValue, const wchar_t * text);
void CharMsgSend99(uint32_t agent, uint32_t count, const uint32_t * list);
void CharMsgSend199(const wchar_t * text, uint32_t smallValue);
