// Feeds raw message bytes, as the game server sends them, through the game connection's
// registered incoming tables: each message is decoded and handed to its handler as on a live
// connection (the stream is enciphered and deciphered with a test key on the way).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

struct CMsgConn;

class CGameMsgDriver {
public:
    CGameMsgDriver();
    ~CGameMsgDriver();
    CGameMsgDriver(const CGameMsgDriver &) = delete;
    CGameMsgDriver & operator=(const CGameMsgDriver &) = delete;

    // 1 while the connection goes on, 0 once a message broke it.
    int Feed(const std::vector<uint8_t> & bytes);

private:
    CMsgConn * m_conn;
};

// Little-endian wire fields.
std::vector<uint8_t> GmdU8(uint32_t value);
std::vector<uint8_t> GmdU16(uint32_t value);
std::vector<uint8_t> GmdU32(uint32_t value);
std::vector<uint8_t> GmdCat(std::initializer_list<std::vector<uint8_t>> parts);
